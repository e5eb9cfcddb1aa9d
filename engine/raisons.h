// Why a system call failed, in French whatever the locale.
#pragma once

#include <string>

namespace eprom {

// The text of `erreur` (an errno value): the system's own under a French UTF-8 locale that
// has its translations, otherwise the program's own French text for the reasons a file
// meets; "erreur système N" for any other.
std::string RaisonSysteme(int erreur);

}  // namespace eprom
