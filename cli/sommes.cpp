#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "crc32.h"
#include "image.h"

namespace {

// PSADBW against zero adds 16 bytes an instruction.
std::uint32_t SommeOctets(std::span<const std::uint8_t> octets) {
  const std::uint8_t* p = octets.data();
  std::size_t n = octets.size();
  std::uint64_t somme = 0;
#if defined(__SSE2__)
  // Four sums in flight: one would wait on each addition.
  const __m128i zero = _mm_setzero_si128();
  __m128i c0 = zero, c1 = zero, c2 = zero, c3 = zero;
  auto lire = [&](std::size_t i) {
    return _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero);
  };
  for (; n >= 64; p += 64, n -= 64) {
    c0 = _mm_add_epi64(c0, lire(0));
    c1 = _mm_add_epi64(c1, lire(16));
    c2 = _mm_add_epi64(c2, lire(32));
    c3 = _mm_add_epi64(c3, lire(48));
  }
  for (; n >= 16; p += 16, n -= 16) c0 = _mm_add_epi64(c0, lire(0));
  const __m128i cumul = _mm_add_epi64(_mm_add_epi64(c0, c1), _mm_add_epi64(c2, c3));
  somme = static_cast<std::uint64_t>(_mm_cvtsi128_si64(cumul)) +
          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(cumul, cumul)));
#endif
  for (; n > 0; ++p, --n) somme += *p;
  return static_cast<std::uint32_t>(somme);
}

}  // namespace

Sommes CalculerSommes(std::span<const std::uint8_t> octets) {
  Sommes s;
  s.Crc32 = Crc32(octets);  // the first pass brings the image into the cache
  s.Somme32 = SommeOctets(octets);
  s.Somme16 = static_cast<std::uint16_t>(s.Somme32);
  return s;
}
