// What a chip read back says when it differs from its image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace eprom::puce {

// The image a chip is compared with.
struct Attendu {
  std::span<const std::uint8_t> Octets;
  // 1 where the image's records give the byte; empty when every byte is given. Bytes no
  // record gives (the holes of a sparse HEX) are not compared.
  std::span<const std::uint8_t> Donnes;
  std::size_t Debut = 0;  // the image's address of Octets[0]
};

// The sentences that follow the differences: the sizes, then the fault the bytes point
// to, with its evidence and the next step that can help. Faults are tried from the most
// particular, each in one pass that stops at the first byte ruling it out: one value
// everywhere; the image's data above the chip; the image found at an offset (EPROM.WAV
// programmed, a header, a late start, the upper part of a larger chip); copies of a
// smaller chip; programming stopped; an address line stuck, inverted, swapped with or
// shorted to another, or the chip one pin off in its socket; data lines stuck, swapped or
// shorted; a few isolated bits; bits only raised, or only cleared (not erased first).
// Several faults that explain the bytes equally are all named, never one of them.
std::string Diagnostiquer(std::span<const std::uint8_t> puce, const Attendu& image);

}  // namespace eprom::puce
