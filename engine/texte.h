// Text helpers shared by the report, the boxes and the command-line messages.
#pragma once

#include <string>
#include <string_view>

namespace eprom {

// A path as it may be shown on one line: control characters become C escapes ("\n",
// "\x1B"), so no name can break a report line or fake one.
std::string Echapper(std::string_view texte);

}  // namespace eprom
