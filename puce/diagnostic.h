// What a chip read back says when it differs from its image.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace eprom::puce {

// The sentences that follow the differences: first the sizes (shorter, longer and blank or
// not beyond the image, or copies of itself as a chip read as a larger one), then the fault
// the differences point to, each with its evidence. The patterns are tried from the most
// particular: one value everywhere (blank, or nothing read), programming stopped, data
// lines stuck, burnt without erasing; differences that follow none of them are said to.
std::string Diagnostiquer(std::span<const std::uint8_t> puce, std::span<const std::uint8_t> image);

}  // namespace eprom::puce
