// preparer, last stage: the header of the 8-bit mono WAV it writes.
#pragma once

#include <array>
#include <cstdint>

namespace eprom::preparation {

// The plain 44-byte header of an 8-bit mono file of `n` samples, without fact chunk;
// the RIFF length counts the pad byte that follows odd data.
using EnteteWavSimple = std::array<std::uint8_t, 44>;
void RemplirEnteteWavSimple(EnteteWavSimple& entete, std::uint32_t n, std::uint32_t frequence);

}  // namespace eprom::preparation
