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
  __m128i cumul = _mm_setzero_si128();
  for (; n >= 16; p += 16, n -= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    cumul = _mm_add_epi64(cumul, _mm_sad_epu8(v, _mm_setzero_si128()));
  }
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
