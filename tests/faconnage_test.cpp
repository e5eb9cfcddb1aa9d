// Truncation and the two ramps, against the gain table and an independent formula.
#include "faconnage.h"

#include <gtest/gtest.h>

#include "fenetre_memoire.h"
#include "outils.h"

namespace {

using essai::Octets;

// Gains run from 0 to 512, where 512 leaves a sample as it is and 0 gives the centre value 128.
TEST(Faconnage, TableDesGains) {
  const int g[] = {0, 1, 256, 511, 512};
  // The last step cuts the fraction after 128 has been added, so results go down on both sides of
  // the centre. s=0 with g=1 gives -0.25 + 128 = 127.75, hence 127, while s=129 with g=511 gives
  // 128.998, hence 128.
  const struct {
    int s;
    int attendu[5];
  } table[] = {
      {0, {128, 127, 64, 0, 0}},        {1, {128, 127, 64, 1, 1}},
      {64, {128, 127, 96, 64, 64}},     {127, {128, 127, 127, 127, 127}},
      {128, {128, 128, 128, 128, 128}}, {129, {128, 128, 128, 128, 129}},
      {200, {128, 128, 164, 199, 200}}, {255, {128, 128, 191, 254, 255}},
  };
  for (const auto& ligne : table) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(eprom::AppliquerGain(static_cast<std::uint8_t>(ligne.s), g[i]), ligne.attendu[i])
          << "s=" << ligne.s << " g=" << g[i];
    }
  }
}

// The gain computed in floating point and truncated toward zero.
int GainFlottant(int s, int g) {
  // Dividing by 512.0 is exact in binary, so no rounding error can move a result across an
  // integer. Adding 128 before the cast keeps the value at zero or above, where truncation means
  // rounding down.
  return static_cast<int>((s - 128) * (g / 512.0) + 128);
}

TEST(Faconnage, GainEgalAuCalculFlottantPartout) {
  for (int s = 0; s < 256; ++s)
    for (int g = 0; g <= 512; ++g)
      ASSERT_EQ(eprom::AppliquerGain(static_cast<std::uint8_t>(s), g), GainFlottant(s, g))
          << s << " " << g;
}

// A block of n samples behind 8 guard bytes and before 8 more.
struct Bloc {
  Octets tampon;
  eprom::Run run;
  eprom::FenetreMemoire f;
  // The 0x55 fill leaves 8 guard bytes on each side of the samples, which show a write outside the
  // block.
  Bloc(std::size_t n, std::uint8_t valeur) : tampon(n + 16, 0x55) {
    std::fill(tampon.begin() + 8, tampon.begin() + 8 + n, valeur);
    // Shaping is given run while operator[] reads tampon, so the checks depend on both reaching
    // the same bytes.
    run.Tampon = tampon;
    run.TailleFichier = static_cast<std::uint32_t>(tampon.size());
    run.DebutDonnees = 8;
    run.NbEchantillons = static_cast<std::uint32_t>(n);
  }
  std::uint8_t operator[](std::size_t k) const { return tampon[8 + k]; }
};

TEST(Faconnage, RampesSurDesBlocsDeToutesLongueurs) {
  // The lengths surround the points where the ramps change relation: up to 512 both cover the
  // whole block, below 1024 they overlap, and from 1024 on no sample gets both.
  for (std::size_t n : {0, 1, 2, 300, 511, 512, 513, 700, 1023, 1024, 1025, 3000}) {
    for (std::uint8_t v : {0, 255, 128, 37}) {
      for (int rampes = 1; rampes <= 3; ++rampes) {
        SCOPED_TRACE("n=" + std::to_string(n) + " v=" + std::to_string(v) +
                     " rampes=" + std::to_string(rampes));
        // Bit 0 asks for the fade-in and bit 1 for the fade-out, so 3 applies both.
        const bool entree = rampes & 1, sortie = rampes & 2;
        Bloc b(n, v);
        if (entree) eprom::EtablirVolume(b.run, b.f);
        if (sortie) eprom::DecroitreVolume(b.run, b.f);
        for (std::size_t k = 0; k < n; ++k) {
          int attendu = v;
          if (entree && k < 512) attendu = GainFlottant(attendu, static_cast<int>(k));
          // Writing k + 512 >= n avoids n - 512, which would wrap for short blocks. The gain falls
          // from 512 to 1 at the last sample, and it acts on the already truncated fade-in result.
          if (sortie && k + 512 >= n) attendu = GainFlottant(attendu, static_cast<int>(n - k));
          ASSERT_EQ(b[k], attendu) << "k=" << k;
        }
        for (int i = 0; i < 8; ++i) {
          ASSERT_EQ(b.tampon[i], 0x55);
          ASSERT_EQ(b.tampon[b.tampon.size() - 1 - i], 0x55);
        }
        EXPECT_EQ(b.run.NbEchantillons, n);
        // The report lines are expected even for an empty block.
        std::vector<std::string> lignes;
        if (entree) lignes.push_back("Etablissement progressif du volume.");
        if (sortie) lignes.push_back("Diminution progressive du volume final.");
        EXPECT_EQ(b.f.Rapport, lignes);
      }
    }
  }
}

TEST(Faconnage, ValeursRemarquables) {
  Bloc b(512, 255);
  eprom::EtablirVolume(b.run, b.f);
  EXPECT_EQ(b[0], 128) << "the first sample of a fade-in is always 128";
  // 127 * 256 / 512 + 128 = 191.5, cut to 191.
  EXPECT_EQ(b[256], 191);
  eprom::DecroitreVolume(b.run, b.f);
  // The second ramp starts from 191: 63 * 256 / 512 + 128 = 159.5, cut to 159.
  EXPECT_EQ(b[256], 159) << "fade-out on top of the fade-in, each truncated";
  EXPECT_EQ(b[511], 128);

  Bloc z(2000, 0);
  eprom::DecroitreVolume(z.run, z.f);
  EXPECT_EQ(z[1999], 127) << "the last sample of a fade-out";
  EXPECT_EQ(z[2000 - 512], 0) << "512 places before the end keeps its value";
  EXPECT_EQ(z[2000 - 513], 0);
}

TEST(Faconnage, Troncature) {
  struct Cas {
    std::uint32_t n, mem, apres;
    std::vector<std::string> lignes;
  } cas[] = {
      {70000, 65536, 65536, {"Les données seront tronquées à 64 ko."}},
      {65536, 65536, 65536, {}},
      {100, 65536, 100, {}},
      {9000, 8192, 8192, {"Les données seront tronquées à 8 ko."}},
      {0xFFFFFFFF, 1048576, 1048576, {"Les données seront tronquées à 1024 ko."}},
  };
  for (const auto& c : cas) {
    eprom::Run run;
    // Only the count is set, with no buffer behind it, so even 0xFFFFFFFF samples need no memory
    // here.
    run.NbEchantillons = c.n;
    eprom::FenetreMemoire f;
    eprom::TronquerDonnees(run, c.mem, f);
    EXPECT_EQ(run.NbEchantillons, c.apres);
    EXPECT_EQ(f.Rapport, c.lignes);
  }
}

TEST(Faconnage, FonduDeSortieApresTroncature) {
  Bloc b(9000, 0);
  // The cut must come before the fade, because the fade finds its last 512 samples from
  // NbEchantillons. Here it covers 7680 to 8191.
  eprom::TronquerDonnees(b.run, 8192, b.f);
  eprom::DecroitreVolume(b.run, b.f);
  EXPECT_EQ(b[8192 - 513], 0);
  EXPECT_EQ(b[8192 - 512], 0);
  EXPECT_EQ(b[8191], 127) << "the fade-out ends at the end of the cut block";
  // Truncation lowers the count and leaves the bytes in the buffer, so they can still be read
  // here.
  for (std::size_t k = 8192; k < 9000; ++k) ASSERT_EQ(b[k], 0) << "beyond the cut, untouched";
}

TEST(Faconnage, SansTroncatureLeFonduAgitAuDelaDeLaMemoire) {
  Bloc b(9000, 0);
  // With the count still at 9000 the ramp covers 8488 to 8999, so sample 8191 keeps its value.
  eprom::DecroitreVolume(b.run, b.f);
  EXPECT_EQ(b[8191], 0);
  EXPECT_EQ(b[8999], 127);
}

}  // namespace
