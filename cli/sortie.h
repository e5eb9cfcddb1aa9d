// Text for the standard streams, through stdio: starting the C++ streams would cost a
// quarter of a millisecond, a tenth of a whole conversion.
#pragma once

#include <cstdio>
#include <string_view>

inline void Dire(std::FILE* flux, std::string_view texte) {
  std::fwrite(texte.data(), 1, texte.size(), flux);
}
