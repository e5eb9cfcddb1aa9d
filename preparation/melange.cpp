#include "melange.h"

#include <algorithm>
#include <cstdint>

namespace eprom::preparation {

void Melanger(const float* entrelace, std::size_t canaux, std::span<float> mono) {
  const std::size_t n = mono.size();
  if (canaux == 1) {
    for (std::size_t i = 0; i < n; ++i) mono[i] = 0.0f + entrelace[i];
  } else if (canaux == 2) {
    for (std::size_t i = 0; i < n; ++i)
      mono[i] = (0.0f + entrelace[2 * i] + entrelace[2 * i + 1]) / 2.0f;
  } else {
    const auto diviseur = static_cast<float>(canaux);
    for (std::size_t i = 0; i < n; ++i) {
      float somme = 0;
      for (std::size_t c = 0; c < canaux; ++c) somme += entrelace[i * canaux + c];
      mono[i] = somme / diviseur;
    }
  }
}

// Magnitudes are compared as the integers their bits make, which orders them as numbers
// and puts NaN and the infinities above every finite value.
// (__builtin_bit_cast: the page's compiler has no std::bit_cast.)
float CreteSiFini(std::span<const float> v) {
  std::uint32_t plus = 0;
  for (const float x : v) plus = std::max(plus, __builtin_bit_cast(std::uint32_t, x) & 0x7FFFFFFFu);
  return plus < 0x7F800000u ? __builtin_bit_cast(float, plus) : -1.0f;
}

}  // namespace eprom::preparation
