/*
 * Writes an image as Motorola S-records. MotorolaSrec chooses the address width once, from the
 * image's size, and that choice sets the type of the data records and of the end record that
 * matches them. Ecrire appends each record to one string.
 */
#include "srec.h"

#include <cstdint>
#include <span>

#include "blocs.h"

namespace eprom::puce {

namespace {

// Record `type` with an address on `octetsAdresse` bytes; the checksum is the ones'
// complement of the sum of the count, address and data bytes.
void Ecrire(std::string& sortie, char type, std::uint32_t adresse, int octetsAdresse,
            std::span<const std::uint8_t> donnees) {
  const char debut[] = {'S', type};
  Enregistrement e(std::string_view(debut, 2));
  // The count includes the checksum byte: a full S1 record has 2 + 16 + 1 = 19, written 13.
  e.Octet(static_cast<std::uint8_t>(octetsAdresse + donnees.size() + 1));
  for (int k = octetsAdresse - 1; k >= 0; --k)
    e.Octet(static_cast<std::uint8_t>(adresse >> (8 * k)));
  e.Octets(donnees);
  e.Finir(sortie, static_cast<std::uint8_t>(~e.Somme()));
}

}  // namespace

std::string MotorolaSrec(const eprom::ImageEprom& image) {
  const bool court = image.TailleBin() <= 0x10000;
  const int octetsAdresse = court ? 2 : 3;
  std::string sortie;
  // A full S2 record takes 2 + 2 + 6 + 32 + 2 + 2 = 46 characters.
  sortie.reserve(image.TailleBin() / 16 * 46 + 64);
  static constexpr std::uint8_t kEntete[] = {'w', 'a', 'v', '2', 'e', 'p', 'r', 'o', 'm'};
  Ecrire(sortie, '0', 0, 2, kEntete);
  std::uint32_t enregistrements = 0;
  ParBlocsDe16(image, [&](std::size_t pos, std::span<const std::uint8_t> bloc) {
    Ecrire(sortie, court ? '1' : '2', static_cast<std::uint32_t>(pos), octetsAdresse, bloc);
    ++enregistrements;
  });
  // The number of data records travels in the address field, hence the 16-bit limit.
  if (enregistrements <= 0xFFFF)
    Ecrire(sortie, '5', enregistrements, 2, {});
  else
    Ecrire(sortie, '6', enregistrements, 3, {});
  Ecrire(sortie, court ? '9' : '8', 0, octetsAdresse, {});
  return sortie;
}

}  // namespace eprom::puce
