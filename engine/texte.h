// Text helpers shared by the report, the boxes and the command-line messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eprom {

// A path as it may be shown on one line: control characters become C escapes ("\n",
// "\x1B"), so no name can break a report line or fake one.
std::string Echapper(std::string_view texte);

// `valeur` in upper-case hexadecimal, at least `chiffres` digits.
std::string Hex(std::uint32_t valeur, int chiffres);

}  // namespace eprom
