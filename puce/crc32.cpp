/*
 * Hands the running CRC on to zlib's crc32_z, which takes a size_t length.
 */
#include "crc32.h"

#include <zlib.h>

namespace eprom::puce {

std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> octets) {
  return static_cast<std::uint32_t>(crc32_z(crc, octets.data(), octets.size()));
}

}  // namespace eprom::puce
