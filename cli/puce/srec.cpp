/*
 * Writes an image as Motorola S-records: a header, the data, a record count and a terminator whose
 * type matches the address width used for the data.
 */
#include "srec.h"

#include <cstdint>
#include <span>

#include "blocs.h"

namespace {

// Record `type` with an address on `octetsAdresse` bytes; the checksum is the ones'
// complement of the sum of the count, address and data bytes.
void Enregistrement(std::string& sortie, char type, std::uint32_t adresse, int octetsAdresse,
                    std::span<const std::uint8_t> donnees) {
  std::uint8_t somme = 0;
  auto octet = [&](std::uint8_t b) {
    AjouterHex(sortie, b);
    somme = static_cast<std::uint8_t>(somme + b);
  };
  sortie += 'S';
  sortie += type;
  // The count covers the address, the data and the checksum byte: 16 data bytes with a 2-byte
  // address give 19, or 0x13.
  octet(static_cast<std::uint8_t>(octetsAdresse + donnees.size() + 1));
  for (int k = octetsAdresse - 1; k >= 0; --k) octet(static_cast<std::uint8_t>(adresse >> (8 * k)));
  for (std::uint8_t b : donnees) octet(b);
  AjouterHex(sortie, static_cast<std::uint8_t>(~somme));
  sortie += "\r\n";
}

}  // namespace

std::string MotorolaSrec(const eprom::ImageEprom& image) {
  // At 65536 bytes the last address is 0xFFFF, so two address bytes suffice; a larger image uses
  // three throughout.
  const bool court = image.TailleBin() <= 0x10000;
  const int octetsAdresse = court ? 2 : 3;
  std::string sortie;
  sortie.reserve(image.TailleBin() / 16 * 46 + 64);
  static constexpr std::uint8_t kEntete[] = {'w', 'a', 'v', '2', 'e', 'p', 'r', 'o', 'm'};
  Enregistrement(sortie, '0', 0, 2, kEntete);
  std::uint32_t enregistrements = 0;
  ParBlocsDe16(image, [&](std::size_t pos, std::span<const std::uint8_t> bloc) {
    Enregistrement(sortie, court ? '1' : '2', static_cast<std::uint32_t>(pos), octetsAdresse, bloc);
    ++enregistrements;
  });
  // An S5 count has 16 bits. A 1 MiB image makes 65536 data records, one too many, and takes the
  // 24-bit S6.
  if (enregistrements <= 0xFFFF)
    Enregistrement(sortie, '5', enregistrements, 2, {});
  else
    Enregistrement(sortie, '6', enregistrements, 3, {});
  Enregistrement(sortie, court ? '9' : '8', 0, octetsAdresse, {});
  return sortie;
}
