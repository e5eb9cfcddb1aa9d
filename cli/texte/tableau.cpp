/*
 * Pads and wraps UTF-8 text by counting characters instead of bytes, so that accented letters do
 * not shift the columns.
 */
#include "tableau.h"

std::size_t Caracteres(std::string_view texte) {
  std::size_t n = 0;
  // Each character has exactly one byte that is not a continuation: "é" takes two bytes and counts
  // as 1.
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
      // Keeps the last possible break. The scan goes one character past the width because the
      // space it breaks at is dropped: at width 5, "abcde fgh" still yields "abcde".
      for (std::size_t k = 0; k < ligne.size() && n <= largeur; ++k) {
        if (Coupure(ligne, k)) coupe = k;
        n += (static_cast<unsigned char>(ligne[k]) & 0xC0) != 0x80;
      }
      if (coupe == std::string_view::npos) break;  // one word longer than a line
      sortie.append(ligne.substr(0, coupe)) += '\n';
      ligne = ligne.substr(coupe + 1);
    }
    sortie.append(ligne);
    // A newline is added just where the input had one, so a text without a final newline stays
    // without it.
    if (nl != std::string_view::npos) sortie += '\n';
  }
  return sortie;
}
