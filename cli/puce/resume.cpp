/*
 * Formats the size, duration and checksums of an image as text. The duration covers the trailing
 * silence as well, and a zero rate gives 0 instead of a division by zero.
 */
#include "resume.h"

#include "nombres.h"
#include "sommes.h"
#include "texte.h"

std::string ResumeImage(const eprom::ImageEprom& image) {
  const Sommes s = CalculerSommes(image);
  const std::uint32_t taille = image.TailleBin();
  const std::uint32_t f = image.FrequenceEch;
  return "== Image EPROM ==\nTaille : " + std::to_string(taille) +
         " octets\nDurée : " + Virgule(f ? double(taille) / f : 0.0, 3) + " s à " +
         std::to_string(f) + " Hz\nSomme 16 bits : " + eprom::Hex(s.Somme16, 4) +
         "\nSomme 32 bits : " + eprom::Hex(s.Somme32, 8) + "\nCRC-32 : " + eprom::Hex(s.Crc32, 8) +
         '\n';
}
