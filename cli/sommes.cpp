#include "apercu.h"
#include "crc32.h"
#include "image.h"

Sommes CalculerSommes(std::span<const std::uint8_t> octets) {
  Sommes s;
  s.Crc32 = Crc32(octets);  // the first pass brings the image into the cache
  s.Somme32 = static_cast<std::uint32_t>(eprom::SommeEcarts(octets, 0));  // modulo 2^32
  s.Somme16 = static_cast<std::uint16_t>(s.Somme32);
  return s;
}
