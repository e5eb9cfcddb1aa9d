// zlib's CRC-32 for the page, which has no zlib: the reflected polynomial 0xEDB88320,
// one byte at a time from a table, the value inverted before and after.
#include <array>

#include "crc32.h"

namespace eprom::puce {

namespace {

constexpr std::array<std::uint32_t, 256> Table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

constexpr std::array<std::uint32_t, 256> kTable = Table();

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> octets) {
  crc = ~crc;
  for (const std::uint8_t o : octets) crc = kTable[(crc ^ o) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

}  // namespace eprom::puce
