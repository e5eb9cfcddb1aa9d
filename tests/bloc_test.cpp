#include "bloc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kMio = std::size_t{1} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSousSanitiseur = true;
#else
constexpr bool kSousSanitiseur = false;
#endif

// Each size must be writable from its first byte to its last, and a mapped block must
// start on a huge-page boundary and end within what it mapped.
TEST(Bloc, TaillesAutourDuSeuil) {
  const std::size_t tailles[] = {
      1,        1024,         eprom::Bloc::kSeuil - 1, eprom::Bloc::kSeuil, 1000044,
      2 * kMio, 2 * kMio + 1, 32 * kMio + 44};
  for (const std::size_t taille : tailles) {
    SCOPED_TRACE(taille);
    const eprom::Bloc b(taille);
    ASSERT_TRUE(b);
    std::memset(b.Donnees(), 0x5A, taille);
    EXPECT_EQ(b.Donnees()[0], 0x5A);
    EXPECT_EQ(b.Donnees()[taille - 1], 0x5A);
    if (kSousSanitiseur || taille < eprom::Bloc::kSeuil) {
      EXPECT_EQ(b.Projete(), 0u) << "from the heap";
      continue;
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.Donnees()) % eprom::Bloc::kEnorme, 0u);
    EXPECT_GE(b.Projete(), taille);
    // Under one huge page, one whole; past it, whole small pages.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(b.Projete(), taille < 2 * kMio ? 2 * kMio : (taille + page - 1) / page * page);
  }
}

TEST(Bloc, TropGrandResteVide) {
  const eprom::Bloc b(SIZE_MAX / 2);
  EXPECT_FALSE(b);
  EXPECT_EQ(b.Donnees(), nullptr);
}

}  // namespace
