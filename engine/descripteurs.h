// Descriptors 0, 1 and 2 are never a file the program writes: a closed one is opened on
// /dev/null before anything else is opened, so that no output can take its number.
#pragma once

namespace eprom {

// Bit n set when descriptor n was closed.
unsigned OuvrirDescripteursStandard() noexcept;

}  // namespace eprom
