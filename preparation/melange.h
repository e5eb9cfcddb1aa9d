// preparer's mix to mono, in loops the compiler vectorises.
#pragma once

#include <cstddef>
#include <span>

namespace eprom::preparation {

// Each frame's mean, its channels summed in order from zero, from `entrelace` (frames of
// `canaux` samples) into `mono`, one per frame.
void Melanger(const float* entrelace, std::size_t canaux, std::span<float> mono);

// The largest magnitude in `v`, or -1 when it holds a NaN or an infinity.
float CreteSiFini(std::span<const float> v);

}  // namespace eprom::preparation
