/*
 * Computes a CRC-32 over a byte span by carrying a 32-bit register through one or two loops. On
 * x86-64 with carry-less multiplication, the folding loop takes the longest prefix that is a
 * multiple of 16 bytes, and the table loop finishes the tail from the register it returns. Both
 * loops take and give the register in the same uninverted form, which is what lets them be
 * chained. The public functions start it at all ones and invert it at the end.
 */
#include "crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Entry t[0][i] is the effect of byte i on the register, and t[k][i] is the effect of the same
// byte followed by k zero bytes.
constexpr Tables FaireTables() {
  Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch. For i = 128, seven shifts leave 1 and the eighth step yields
    // 0xEDB88320.
    for (int b = 0; b < 8; ++b) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    t[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}
constexpr Tables kTables = FaireTables();

// `etat` is the running register, complemented at both ends by the callers.
std::uint32_t AvancerTables(const std::uint8_t* p, std::size_t n, std::uint32_t etat) {
  // The register is XORed with the first four bytes as one word, which is right only when the
  // lowest byte comes first; other machines use the byte loop alone.
  if constexpr (std::endian::native == std::endian::little) {
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      const std::uint32_t bas = etat ^ static_cast<std::uint32_t>(v);
      const auto haut = static_cast<std::uint32_t>(v >> 32);
      // The first of the eight bytes has seven after it and so uses table 7; the last uses table
      // 0.
      etat = kTables[7][bas & 0xFF] ^ kTables[6][(bas >> 8) & 0xFF] ^
             kTables[5][(bas >> 16) & 0xFF] ^ kTables[4][bas >> 24] ^ kTables[3][haut & 0xFF] ^
             kTables[2][(haut >> 8) & 0xFF] ^ kTables[1][(haut >> 16) & 0xFF] ^
             kTables[0][haut >> 24];
    }
  }
  for (; n > 0; ++p, --n) etat = (etat >> 8) ^ kTables[0][(etat ^ *p) & 0xFF];
  return etat;
}

#if defined(__x86_64__)
// Folds 64 bytes a step in four 128-bit lanes, then reduces with Barrett's method
// (Gopal et al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ",
// Intel, 2009). The constants are x^n mod P for the bit-reflected polynomial.
// `n` is at least 64 and a multiple of 16.
#define AVEC_PCLMUL __attribute__((target("pclmul")))

AVEC_PCLMUL inline __m128i Lire(const std::uint8_t* q) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
}
AVEC_PCLMUL inline __m128i Plier(__m128i x, __m128i k, __m128i suivant) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), suivant),
                       _mm_clmulepi64_si128(x, k, 0x11));
}

AVEC_PCLMUL std::uint32_t AvancerPclmul(const std::uint8_t* p, std::size_t n, std::uint32_t etat) {
  const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
  const __m128i polynome = _mm_set_epi64x(0x1f7011641, 0x1db710641);
  const __m128i masque = _mm_setr_epi32(-1, 0, -1, 0);
  // The incoming register is mixed into the first four bytes, just as the table loop does.
  __m128i x1 = _mm_xor_si128(Lire(p), _mm_cvtsi32_si128(static_cast<int>(etat)));
  __m128i x2 = Lire(p + 16);
  __m128i x3 = Lire(p + 32);
  __m128i x4 = Lire(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x1 = Plier(x1, k1k2, Lire(p));
    x2 = Plier(x2, k1k2, Lire(p + 16));
    x3 = Plier(x3, k1k2, Lire(p + 32));
    x4 = Plier(x4, k1k2, Lire(p + 48));
  }
  // The lanes are merged in file order, x1 holding the earliest bytes, since each fold moves x1
  // forward by 16 bytes.
  x1 = Plier(x1, k3k4, x2);
  x1 = Plier(x1, k3k4, x3);
  x1 = Plier(x1, k3k4, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = Plier(x1, k3k4, Lire(p));

  // 128 bits to 64, then to 32.
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, masque), k5, 0x00));
  __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, masque), polynome, 0x10);
  q = _mm_clmulepi64_si128(_mm_and_si128(q, masque), polynome, 0x00);
  x1 = _mm_xor_si128(x1, q);
  // After the reduction the register lies in the second 32-bit word, hence the 4-byte shift.
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

// One CPUID when first needed, rather than the runtime's feature scan at every start.
bool AvecPclmul() {
  static const bool oui = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_PCLMUL) != 0;
  }();
  return oui;
}
#endif

}  // namespace

std::uint32_t Crc32ParTables(std::span<const std::uint8_t> octets) {
  return ~AvancerTables(octets.data(), octets.size(), 0xFFFFFFFFu);
}

std::uint32_t Crc32(std::span<const std::uint8_t> octets) {
#if defined(__x86_64__)
  // Under 64 bytes the four initial loads would read past the end of the span.
  if (octets.size() >= 64 && AvecPclmul()) {
    // Rounds down to a multiple of 16: 100 bytes give 96 to fold and 4 for the tables.
    const std::size_t plie = octets.size() & ~std::size_t{15};
    const std::uint32_t etat = AvancerPclmul(octets.data(), plie, 0xFFFFFFFFu);
    return ~AvancerTables(octets.data() + plie, octets.size() - plie, etat);
  }
#endif
  return Crc32ParTables(octets);
}
