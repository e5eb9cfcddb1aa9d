/*
 * Lays out the checksum blocks for an image: ResumeImage prints the image's sums, then extends
 * those same sums with 0xFF and passes them to BlocTampon for the second block.
 */
#include "resume.h"

#include "sommes.h"
#include "texte.h"

namespace eprom::puce {

namespace {

std::string Lignes(const Sommes& s) {
  return "Somme 16 bits : " + eprom::Hex(s.Somme16, 4) +
         "\nSomme 32 bits : " + eprom::Hex(s.Somme32, 8) + "\nCRC-32 : " + eprom::Hex(s.Crc32, 8) +
         '\n';
}

}  // namespace

std::string ResumeImage(const eprom::ImageEprom& image, std::uint32_t tailleMemoire) {
  Sommes s = CalculerSommes(image);
  const std::uint32_t taille = image.TailleBin();
  const std::uint32_t f = image.FrequenceEch;
  // A rate of 0 gives a duration of 0 instead of a division by zero.
  std::string r = "== Image EPROM ==\nTaille : " + std::to_string(taille) +
                  " octets\nDurée : " + Virgule(f ? double(taille) / f : 0.0, 3) + " s à " +
                  std::to_string(f) + " Hz\n" + Lignes(s);
  if (tailleMemoire > taille) {
    // Changes s in place, so the image's own sums must already be in r.
    Prolonger(s, tailleMemoire - taille, 0xFF);
    r += '\n' + BlocTampon(tailleMemoire, s);
  }
  return r;
}

std::string BlocTampon(std::uint64_t taille, const Sommes& s) {
  return "== Tampon du programmateur : l'image et 0xFF jusqu'à " + std::to_string(taille) +
         " octets ==\nTaille : " + std::to_string(taille) + " octets\n" + Lignes(s);
}

}  // namespace eprom::puce
