// CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320).
#pragma once

#include <cstdint>
#include <span>

// With carry-less multiplication where the processor has it.
std::uint32_t Crc32(std::span<const std::uint8_t> octets);
// Eight bytes a step through tables; any processor.
std::uint32_t Crc32ParTables(std::span<const std::uint8_t> octets);
