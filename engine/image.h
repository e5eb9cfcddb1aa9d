// The image a successful run writes: the bytes to burn.
#pragma once

#include <cstdint>
#include <span>

namespace eprom {

// The samples, then `Silence` bytes of 0x80.
struct ImageEprom {
  std::span<const std::uint8_t> Echantillons;
  std::uint32_t Silence = 0;
  std::uint32_t FrequenceEch = 0;
  std::uint32_t TailleBin() const {
    return static_cast<std::uint32_t>(Echantillons.size()) + Silence;
  }
};

}  // namespace eprom
