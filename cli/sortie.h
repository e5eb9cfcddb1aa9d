// Text for the standard streams, through stdio.
#pragma once

#include <cstdio>
#include <string_view>

inline void Dire(std::FILE* flux, std::string_view texte) {
  std::fwrite(texte.data(), 1, texte.size(), flux);
}

// The exit code once everything is said: 1 when standard output lost part of what was
// written to it (a full disk, a closed descriptor), whatever `code` was.
int Terminer(int code, const char* programme);
