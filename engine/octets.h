// Little-endian fields, as RIFF files store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace eprom {

inline std::uint16_t Lire16(std::span<const std::uint8_t> o, std::size_t pos) {
  return static_cast<std::uint16_t>(o[pos] | o[pos + 1] << 8);
}
inline std::uint32_t Lire32(std::span<const std::uint8_t> o, std::size_t pos) {
  return std::uint32_t{o[pos]} | std::uint32_t{o[pos + 1]} << 8 | std::uint32_t{o[pos + 2]} << 16 |
         std::uint32_t{o[pos + 3]} << 24;
}
inline void Poser16(std::span<std::uint8_t> o, std::size_t pos, std::uint16_t v) {
  o[pos] = static_cast<std::uint8_t>(v);
  o[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Poser32(std::span<std::uint8_t> o, std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// A four-character identifier (or "WAVEfmt "), without terminator.
inline void PoserTag(std::span<std::uint8_t> o, std::size_t pos, const char* tag) {
  std::memcpy(o.data() + pos, tag, std::strlen(tag));
}

// The identifier `tag` at `pos` (the caller checks the bytes are there).
inline bool EstTag(std::span<const std::uint8_t> o, std::size_t pos, const char* tag) {
  return std::memcmp(o.data() + pos, tag, std::strlen(tag)) == 0;
}

}  // namespace eprom
