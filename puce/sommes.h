// The checksums printed after a conversion, as programmers show them.
#pragma once

#include <cstdint>

#include "image.h"

namespace eprom::puce {

struct Sommes {
  std::uint16_t Somme16 = 0;  // sum of the bytes modulo 2^16
  std::uint32_t Somme32 = 0;  // modulo 2^32
  std::uint32_t Crc32 = 0;    // zlib's CRC-32
};

Sommes CalculerSommes(const eprom::ImageEprom& image);

// The sums of what `s` summed followed by `n` bytes of `valeur`.
void Prolonger(Sommes& s, std::uint64_t n, std::uint8_t valeur);

}  // namespace eprom::puce
