#include <zlib.h>

#include "image.h"

Sommes CalculerSommes(std::span<const std::uint8_t> octets) {
  Sommes s;
  std::uint32_t somme = 0;
  for (std::uint8_t o : octets) somme += o;
  s.Somme32 = somme;
  s.Somme16 = static_cast<std::uint16_t>(somme);
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB a call; an image is far smaller.
  crc = crc32(crc, octets.data(), static_cast<uInt>(octets.size()));
  s.Crc32 = static_cast<std::uint32_t>(crc);
  return s;
}
