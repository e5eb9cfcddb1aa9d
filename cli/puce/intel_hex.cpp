/*
 * Writes an image as Intel HEX: ParBlocsDe16 supplies the blocks in address order, and
 * Enregistrement formats each one while summing its bytes.
 */
#include "intel_hex.h"

#include <span>

#include "blocs.h"

namespace {

void Enregistrement(std::string& sortie, std::uint16_t adresse, std::uint8_t type,
                    std::span<const std::uint8_t> donnees) {
  std::uint8_t somme = 0;
  auto octet = [&](std::uint8_t b) {
    AjouterHex(sortie, b);
    somme = static_cast<std::uint8_t>(somme + b);
  };
  sortie += ':';
  octet(static_cast<std::uint8_t>(donnees.size()));
  octet(static_cast<std::uint8_t>(adresse >> 8));
  octet(static_cast<std::uint8_t>(adresse));
  octet(type);
  for (std::uint8_t b : donnees) octet(b);
  // The two's complement makes all the bytes of a record sum to 0 modulo 256; the end record 00 00
  // 00 01 gets FF.
  AjouterHex(sortie, static_cast<std::uint8_t>(-somme));
  sortie += "\r\n";
}

}  // namespace

std::string IntelHex(const eprom::ImageEprom& image) {
  std::string sortie;
  sortie.reserve(image.TailleBin() / 16 * 45 + 64);
  ParBlocsDe16(image, [&](std::size_t pos, std::span<const std::uint8_t> bloc) {
    // Data records hold 16 address bits, so each later 64 KiB page first announces its upper half:
    // 0x10000 sends 00 01. The first page relies on the default of zero.
    if (pos % 0x10000 == 0 && pos > 0) {
      const std::uint8_t haut[2] = {static_cast<std::uint8_t>(pos >> 24),
                                    static_cast<std::uint8_t>(pos >> 16)};
      Enregistrement(sortie, 0, 0x04, haut);
    }
    Enregistrement(sortie, static_cast<std::uint16_t>(pos), 0x00, bloc);
  });
  Enregistrement(sortie, 0, 0x01, {});
  return sortie;
}
