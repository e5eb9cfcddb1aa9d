// The checksums the CLI prints, against their definition, over images with and
// without a silence tail.
#include "sommes.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace eprom::puce;

namespace {

std::vector<std::uint8_t> Hasard(std::size_t n) {
  std::mt19937 g(20261222);
  std::vector<std::uint8_t> v(n);
  for (auto& o : v) o = static_cast<std::uint8_t>(g());
  return v;
}

TEST(Sommes, ValeurDeControleDuCrc) {
  const std::uint8_t texte[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(CalculerSommes({texte, 0, 8000}).Crc32, 0xCBF43926u);
  EXPECT_EQ(CalculerSommes({{}, 0, 8000}).Crc32, 0u);
}

// The samples then the silence count as one block of bytes, whatever the split; the
// silence tail is longer than one 64 KiB step in some cases.
TEST(Sommes, SelonLaDefinitionAvecEtSansSilence) {
  const auto bruit = Hasard(70000);
  for (const std::size_t n : {0u, 1u, 15u, 16u, 17u, 1000u, 65537u, 70000u}) {
    for (const std::uint32_t silence : {0u, 1u, 65536u, 200000u}) {
      SCOPED_TRACE(std::to_string(n) + " samples, " + std::to_string(silence) + " silence");
      std::vector<std::uint8_t> image(bruit.begin(), bruit.begin() + static_cast<long>(n));
      image.resize(n + silence, 0x80);
      std::uint64_t somme = 0;
      for (std::uint8_t o : image) somme += o;
      const Sommes r = CalculerSommes({{bruit.data(), n}, silence, 8000});
      EXPECT_EQ(r.Somme32, static_cast<std::uint32_t>(somme));
      EXPECT_EQ(r.Somme16, static_cast<std::uint16_t>(somme));
      EXPECT_EQ(r.Crc32, crc32_z(0, image.data(), image.size()));
    }
  }
}

// 17,000,000 bytes of 0xFF add up past 2^32.
TEST(Sommes, Somme32Modulo) {
  const std::vector<std::uint8_t> plein(17000000, 0xFF);
  EXPECT_EQ(CalculerSommes({plein, 0, 8000}).Somme32,
            static_cast<std::uint32_t>(0xFFull * plein.size()));
}

}  // namespace
