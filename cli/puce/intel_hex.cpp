#include "intel_hex.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

void Enregistrement(std::string& sortie, std::uint16_t adresse, std::uint8_t type,
                    std::span<const std::uint8_t> donnees) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto octet = [&](std::uint8_t b) {
    sortie += kHex[b >> 4];
    sortie += kHex[b & 15];
  };
  std::uint8_t somme = static_cast<std::uint8_t>(donnees.size() + (adresse >> 8) + adresse + type);
  sortie += ':';
  octet(static_cast<std::uint8_t>(donnees.size()));
  octet(static_cast<std::uint8_t>(adresse >> 8));
  octet(static_cast<std::uint8_t>(adresse));
  octet(type);
  for (std::uint8_t b : donnees) {
    octet(b);
    somme = static_cast<std::uint8_t>(somme + b);
  }
  octet(static_cast<std::uint8_t>(-somme));
  sortie += "\r\n";
}

}  // namespace

std::string IntelHex(const eprom::ImageEprom& image) {
  const std::size_t taille = image.TailleBin();
  const auto& e = image.Echantillons;
  std::string sortie;
  sortie.reserve(taille / 16 * 45 + 64);
  std::array<std::uint8_t, 16> ligne;
  for (std::size_t pos = 0; pos < taille; pos += 16) {
    if (pos % 0x10000 == 0 && pos > 0) {
      const std::uint8_t haut[2] = {static_cast<std::uint8_t>(pos >> 24),
                                    static_cast<std::uint8_t>(pos >> 16)};
      Enregistrement(sortie, 0, 0x04, haut);
    }
    const std::size_t n = std::min<std::size_t>(16, taille - pos);
    for (std::size_t k = 0; k < n; ++k) ligne[k] = pos + k < e.size() ? e[pos + k] : 0x80;
    Enregistrement(sortie, static_cast<std::uint16_t>(pos), 0x00, {ligne.data(), n});
  }
  Enregistrement(sortie, 0, 0x01, {});
  return sortie;
}
