// The CRC-32 of zlib (and of PKZIP, PNG and the programmers' displays).
#pragma once

#include <cstdint>
#include <span>

namespace eprom::puce {

// The CRC of what gave `crc` followed by `octets`; 0 to start.
std::uint32_t Crc32(std::uint32_t crc, std::span<const std::uint8_t> octets);

}  // namespace eprom::puce
