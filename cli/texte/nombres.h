// Numbers as the French messages write them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// `valeur` with `decimales` digits after a decimal comma: "95,109".
inline std::string Virgule(double valeur, int decimales) {
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%.*f", decimales, valeur);
  std::string s = tampon;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

// "s" after a word that `n` counts, as French writes it (0 and 1 take none).
inline const char* Pluriel(std::uint64_t n) {
  return n > 1 ? "s" : "";
}

// "1 échantillon", "2 échantillons".
inline std::string Compte(std::uint64_t n, const char* nom) {
  return std::to_string(n) + ' ' + nom + Pluriel(n);
}

// A whole number written in decimal or, after "0x", in hexadecimal; nothing when the
// text is anything else or does not fit 64 bits.
std::optional<std::uint64_t> LireEntier(std::string_view texte);

// A rate in Hz from `min` to `max`; nothing otherwise.
std::optional<std::uint32_t> LireFrequence(std::string_view texte, std::uint32_t min,
                                           std::uint32_t max);
