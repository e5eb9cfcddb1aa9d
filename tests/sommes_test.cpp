#include "crc32.h"
#include "image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::uint32_t Reference(const std::uint8_t* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), p, static_cast<uInt>(n)));
}

std::vector<std::uint8_t> Hasard(std::size_t n) {
  std::mt19937 g(20261222);
  std::vector<std::uint8_t> v(n);
  for (auto& o : v) o = static_cast<std::uint8_t>(g());
  return v;
}

TEST(Crc32, ValeurDeControle) {
  const std::uint8_t texte[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(texte), 0xCBF43926u);
  EXPECT_EQ(Crc32ParTables(texte), 0xCBF43926u);
  EXPECT_EQ(Crc32({}), 0u);
}

// Every length around the folding steps (64-byte lanes, 16-byte tail, table rest),
// at every alignment.
TEST(Crc32, CommeZlibPourToutesLongueursEtAlignements) {
  const auto v = Hasard(1200);
  for (std::size_t debut = 0; debut < 16; ++debut) {
    for (std::size_t n = 0; debut + n <= 1100; ++n) {
      const std::span<const std::uint8_t> s(v.data() + debut, n);
      const std::uint32_t attendu = Reference(s.data(), n);
      ASSERT_EQ(Crc32(s), attendu) << "offset " << debut << ", " << n << " bytes";
      ASSERT_EQ(Crc32ParTables(s), attendu) << "offset " << debut << ", " << n << " bytes";
    }
  }
}

TEST(Crc32, ImagesEntieres) {
  const auto bruit = Hasard(1 << 20);
  const std::vector<std::uint8_t> silence(1 << 20, 0x80);
  const std::vector<std::uint8_t> blanc(8192, 0xFF);
  for (const auto* v : {&bruit, &silence, &blanc}) {
    const std::uint32_t attendu = Reference(v->data(), v->size());
    EXPECT_EQ(Crc32(*v), attendu);
    EXPECT_EQ(Crc32ParTables(*v), attendu);
  }
}

// The sums the CLI prints: modulo 2^16 and 2^32, over lengths that leave a tail
// past the last 16-byte step, and with enough 0xFF to wrap 16 bits many times.
TEST(Sommes, SelonLaDefinition) {
  const auto bruit = Hasard(70000);
  for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 1000u, 65537u, 70000u}) {
    SCOPED_TRACE(n);
    const std::span<const std::uint8_t> s(bruit.data(), n);
    std::uint64_t somme = 0;
    for (std::uint8_t o : s) somme += o;
    const Sommes r = CalculerSommes(s);
    EXPECT_EQ(r.Somme32, static_cast<std::uint32_t>(somme));
    EXPECT_EQ(r.Somme16, static_cast<std::uint16_t>(somme));
    EXPECT_EQ(r.Crc32, Reference(s.data(), n));
  }
  // 17,000,000 bytes of 0xFF add up past 2^32.
  const std::vector<std::uint8_t> plein(17000000, 0xFF);
  EXPECT_EQ(CalculerSommes(plein).Somme32, static_cast<std::uint32_t>(0xFFull * plein.size()));
}

}  // namespace
