/*
 * Sums an image whose samples are stored but whose final silence is only a count, which Prolonger
 * adds as if the bytes were there.
 */
#include "sommes.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "crc32.h"

namespace eprom::puce {

namespace {
constexpr std::uint8_t kSilence = 0x80;
}

void Prolonger(Sommes& s, std::uint64_t n, std::uint8_t valeur) {
  // One block of at most 65,536 bytes serves for the whole run, so memory stays bounded whatever n
  // is.
  const std::vector<std::uint8_t> bloc(static_cast<std::size_t>(std::min<std::uint64_t>(n, 65536)),
                                       valeur);
  std::uint32_t crc = s.Crc32;
  for (std::uint64_t reste = n; reste > 0;) {
    const auto part = static_cast<std::size_t>(std::min<std::uint64_t>(reste, bloc.size()));
    crc = Crc32(crc, {bloc.data(), part});
    reste -= part;
  }
  s.Somme32 = static_cast<std::uint32_t>(s.Somme32 + n * valeur);
  // The low 16 bits of a sum modulo 2^32 are the sum modulo 2^16.
  s.Somme16 = static_cast<std::uint16_t>(s.Somme32);
  s.Crc32 = crc;
}

Sommes CalculerSommes(const eprom::ImageEprom& image) {
  const auto& e = image.Echantillons;
  Sommes s;
  s.Somme32 = static_cast<std::uint32_t>(std::accumulate(e.begin(), e.end(), std::uint64_t{0}));
  s.Crc32 = Crc32(0, e);
  Prolonger(s, image.Silence, kSilence);
  return s;
}

}  // namespace eprom::puce
