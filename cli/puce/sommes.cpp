/*
 * Computes the sums and the CRC-32 of an image as burnt, without building its trailing silence in
 * memory.
 */
#include "sommes.h"

#include <zlib.h>

#include <array>
#include <numeric>

namespace {
constexpr std::uint8_t kSilence = 0x80;
}

Sommes CalculerSommes(const eprom::ImageEprom& image) {
  const auto& e = image.Echantillons;
  std::uint64_t somme = std::accumulate(e.begin(), e.end(), std::uint64_t{0});
  // The silence is added by multiplication; the 64-bit total is cut to 32 and 16 bits at the end.
  somme += std::uint64_t{kSilence} * image.Silence;
  uLong crc = crc32_z(0, e.data(), e.size());
  static const auto kBloc = [] {
    std::array<Bytef, 65536> b;
    b.fill(kSilence);
    return b;
  }();
  // Feeding the running CRC block by block gives the same value as one pass over the whole image.
  for (std::uint32_t reste = image.Silence; reste > 0;) {
    const std::uint32_t part = std::min<std::uint32_t>(reste, kBloc.size());
    crc = crc32_z(crc, kBloc.data(), part);
    reste -= part;
  }
  Sommes s;
  s.Somme32 = static_cast<std::uint32_t>(somme);
  s.Somme16 = static_cast<std::uint16_t>(somme);
  s.Crc32 = static_cast<std::uint32_t>(crc);
  return s;
}
