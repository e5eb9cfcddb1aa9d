#include "srec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace {

// Record `type` with an address on `octetsAdresse` bytes; the checksum is the ones'
// complement of the sum of the count, address and data bytes.
void Enregistrement(std::string& sortie, char type, std::uint32_t adresse, int octetsAdresse,
                    std::span<const std::uint8_t> donnees) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::uint8_t somme = 0;
  auto octet = [&](std::uint8_t b) {
    sortie += kHex[b >> 4];
    sortie += kHex[b & 15];
    somme = static_cast<std::uint8_t>(somme + b);
  };
  sortie += 'S';
  sortie += type;
  octet(static_cast<std::uint8_t>(octetsAdresse + donnees.size() + 1));
  for (int k = octetsAdresse - 1; k >= 0; --k) octet(static_cast<std::uint8_t>(adresse >> (8 * k)));
  for (std::uint8_t b : donnees) octet(b);
  octet(static_cast<std::uint8_t>(~somme));
  sortie += "\r\n";
}

}  // namespace

std::string MotorolaSrec(const eprom::ImageEprom& image) {
  const std::size_t taille = image.TailleBin();
  const auto& e = image.Echantillons;
  const bool court = taille <= 0x10000;
  const int octetsAdresse = court ? 2 : 3;
  std::string sortie;
  sortie.reserve(taille / 16 * 46 + 64);
  static constexpr std::uint8_t kEntete[] = {'w', 'a', 'v', '2', 'e', 'p', 'r', 'o', 'm'};
  Enregistrement(sortie, '0', 0, 2, kEntete);
  std::array<std::uint8_t, 16> ligne;
  std::uint32_t enregistrements = 0;
  for (std::size_t pos = 0; pos < taille; pos += 16, ++enregistrements) {
    const std::size_t n = std::min<std::size_t>(16, taille - pos);
    for (std::size_t k = 0; k < n; ++k) ligne[k] = pos + k < e.size() ? e[pos + k] : 0x80;
    Enregistrement(sortie, court ? '1' : '2', static_cast<std::uint32_t>(pos), octetsAdresse,
                   {ligne.data(), n});
  }
  if (enregistrements <= 0xFFFF)
    Enregistrement(sortie, '5', enregistrements, 2, {});
  else
    Enregistrement(sortie, '6', enregistrements, 3, {});
  Enregistrement(sortie, court ? '9' : '8', 0, octetsAdresse, {});
  return sortie;
}
