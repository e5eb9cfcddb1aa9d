#include "tableau.h"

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
