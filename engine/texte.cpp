/*
 * Text helpers that build new strings. Widths are counted in UTF-8 characters: Aligner and Replier
 * both measure with the rule of Caracteres, so accented letters do not shift columns or line ends.
 */
#include "texte.h"

#include <cstdio>

namespace eprom {

std::string Echapper(std::string_view texte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(texte.size());
  for (const char c : texte) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
    if (u >= 0x20 && u != 0x7F) {
      s += c;
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else {
      s += "\\x";
      // High half first: 0x1B gives "1" then "B".
      s += kHex[u >> 4];
      s += kHex[u & 15];
    }
  }
  return s;
}

std::string Hex(std::uint32_t valeur, int chiffres) {
  static constexpr char kChiffres[] = "0123456789ABCDEF";
  std::string s;
  // The body runs at least once, so 0 gives "0" and not an empty text.
  do {
    s.insert(s.begin(), kChiffres[valeur & 0xF]);
    valeur >>= 4;
  } while (valeur != 0);
  // `chiffres` is a minimum: 0x1F with 4 becomes "001F", while a longer value is never cut.
  if (static_cast<int>(s.size()) < chiffres) s.insert(0, chiffres - s.size(), '0');
  return s;
}

std::string Virgule(double valeur, int decimales) {
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%.*f", decimales, valeur);
  std::string s = tampon;
  // The C locale's numeric setting decides the separator; one that already writes a comma passes
  // through unchanged.
  for (char& ch : s)
    if (ch == '.') ch = ',';
  return s;
}

std::size_t Caracteres(std::string_view texte) {
  std::size_t n = 0;
  for (const unsigned char c : texte) n += (c & 0xC0) != 0x80;  // not a continuation byte
  return n;
}

std::string Aligner(std::string texte, std::size_t largeur) {
  const std::size_t n = Caracteres(texte);
  if (n < largeur) texte.append(largeur - n, ' ');
  return texte;
}

namespace {

// A space a line may break at: not the one French puts before ':', ';', '?', '!' and '»'.
bool Coupure(std::string_view ligne, std::size_t k) {
  if (ligne[k] != ' ' || k + 1 >= ligne.size()) return false;
  const char suivant = ligne[k + 1];
  // "»" takes two bytes in UTF-8, hence the two-byte comparison.
  return suivant != ':' && suivant != ';' && suivant != '?' && suivant != '!' &&
         ligne.substr(k + 1, 2) != "»";
}

}  // namespace

std::string Replier(std::string_view texte, std::size_t largeur) {
  std::string sortie;
  while (!texte.empty()) {
    const std::size_t nl = texte.find('\n');
    std::string_view ligne = texte.substr(0, nl);
    texte = nl == std::string_view::npos ? std::string_view{} : texte.substr(nl + 1);
    while (Caracteres(ligne) > largeur) {
      std::size_t coupe = std::string_view::npos, n = 0;
      // `n` counts the characters before `k`, so a space just after `largeur` characters still
      // qualifies: with 5, "abcde fgh" breaks after "abcde". The last fitting space wins.
      for (std::size_t k = 0; k < ligne.size() && n <= largeur; ++k) {
        if (Coupure(ligne, k)) coupe = k;
        n += (static_cast<unsigned char>(ligne[k]) & 0xC0) != 0x80;
      }
      if (coupe == std::string_view::npos) break;  // one word longer than a line
      sortie.append(ligne.substr(0, coupe)) += '\n';
      // The space at the break is dropped, so the next line starts on what follows it.
      ligne = ligne.substr(coupe + 1);
    }
    sortie.append(ligne);
    // A newline is written only where the input had one, so a last line without one stays so.
    if (nl != std::string_view::npos) sortie += '\n';
  }
  return sortie;
}

}  // namespace eprom
