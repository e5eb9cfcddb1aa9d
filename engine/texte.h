// Text helpers shared by the report, the boxes and the messages: escapes, numbers as
// French writes them, the columns of tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eprom {

// A path as it may be shown on one line: control characters become C escapes ("\n",
// "\x1B"), so no name can break a report line or fake one.
std::string Echapper(std::string_view texte);

// `valeur` in upper-case hexadecimal, at least `chiffres` digits.
std::string Hex(std::uint32_t valeur, int chiffres);

// `valeur` with `decimales` digits after a decimal comma: "95,109".
std::string Virgule(double valeur, int decimales);

// "s" after a word that `n` counts, as French writes it (0 and 1 take none).
inline const char* Pluriel(std::uint64_t n) {
  return n > 1 ? "s" : "";
}

// "1 échantillon", "2 échantillons".
inline std::string Compte(std::uint64_t n, const char* nom) {
  return std::to_string(n) + ' ' + nom + Pluriel(n);
}

// The characters of a UTF-8 text, which a column counts, not its bytes.
std::size_t Caracteres(std::string_view texte);

// `texte` followed by spaces up to `largeur` characters.
std::string Aligner(std::string texte, std::size_t largeur);

// Each line of `texte` broken at spaces into lines of `largeur` characters at most.
std::string Replier(std::string_view texte, std::size_t largeur = 90);

}  // namespace eprom
