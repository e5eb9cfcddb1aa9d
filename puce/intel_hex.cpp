/*
 * Turns an image into Intel HEX text: ParBlocsDe16 hands over the blocks in turn and Ecrire
 * appends one record for each to a single string.
 */
#include "intel_hex.h"

#include <span>

#include "blocs.h"

namespace eprom::puce {

namespace {

void Ecrire(std::string& sortie, std::uint16_t adresse, std::uint8_t type,
            std::span<const std::uint8_t> donnees) {
  Enregistrement e(":");
  e.Octet(static_cast<std::uint8_t>(donnees.size()));
  e.Octet(static_cast<std::uint8_t>(adresse >> 8));
  e.Octet(static_cast<std::uint8_t>(adresse));
  e.Octet(type);
  e.Octets(donnees);
  // Two's complement, so all the bytes of a record, checksum included, add up to 0 modulo 256.
  e.Finir(sortie, static_cast<std::uint8_t>(-e.Somme()));
}

}  // namespace

std::string IntelHex(const eprom::ImageEprom& image) {
  std::string sortie;
  sortie.reserve(image.TailleBin() / 16 * 45 + 64);
  ParBlocsDe16(image, [&](std::size_t pos, std::span<const std::uint8_t> bloc) {
    // Must precede the data: at pos 0x10000 the 16-bit address field wraps to 0, and this record
    // supplies the upper half, 00 01.
    if (pos % 0x10000 == 0 && pos > 0) {
      const std::uint8_t haut[2] = {static_cast<std::uint8_t>(pos >> 24),
                                    static_cast<std::uint8_t>(pos >> 16)};
      Ecrire(sortie, 0, 0x04, haut);
    }
    Ecrire(sortie, static_cast<std::uint16_t>(pos), 0x00, bloc);
  });
  Ecrire(sortie, 0, 0x01, {});
  return sortie;
}

}  // namespace eprom::puce
