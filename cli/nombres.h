// Numbers as the French messages write them.
#pragma once

#include <cstdio>
#include <string>

// `valeur` with `decimales` digits after a decimal comma: "95,109".
inline std::string Virgule(double valeur, int decimales) {
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%.*f", decimales, valeur);
  std::string s = tampon;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}
