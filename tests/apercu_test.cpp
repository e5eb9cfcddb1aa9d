// The overview, pixel by pixel on the in-memory grid.
#include "apercu.h"

#include <gtest/gtest.h>

#include "conversion.h"
#include "fenetre_memoire.h"
#include "outils.h"
#include "selection.h"

namespace {

using essai::Octets;

// A column as text, top row first: N navy, L lime, R red, ? anything else.
std::string Colonne(const eprom::GrilleApercu& g, int x) {
  std::string s;
  for (int y = 0; y < eprom::kHauteurImage; ++y) {
    const eprom::Couleur c = g.Pixel(x, y);
    s += c == eprom::kNavy ? 'N' : c == eprom::kLime ? 'L' : c == eprom::kRouge ? 'R' : '?';
  }
  return s;
}

std::string Vide() {
  return std::string(129, 'N');
}
std::string Barre(int v) {
  std::string s = Vide();
  for (int y = std::max(0, 64 - v); y <= std::min(128, 64 + v); ++y) s[y] = 'L';
  return s;
}
std::string Marqueur() {
  return "N" + std::string(128, 'R');
}

struct Dessin {
  eprom::Apercu apercu;
  eprom::GrilleApercu grille;
};

Dessin Dessiner(const Octets& echantillons, std::uint32_t taille_mem,
                std::uint32_t nombre = UINT32_MAX) {
  Dessin d;
  if (nombre == UINT32_MAX) nombre = static_cast<std::uint32_t>(echantillons.size());
  d.apercu = eprom::CalculerApercu(echantillons, 0, nombre, taille_mem);
  eprom::DessinerApercu(d.apercu, d.grille);
  return d;
}

// Bars of height v in columns [0, bars), the marker in `marqueur` (or none), navy elsewhere.
void Verifier(const Dessin& d, int bars, int v, int marqueur) {
  for (int x = 0; x < eprom::kLargeurImage; ++x) {
    SCOPED_TRACE("column " + std::to_string(x));
    const std::string attendu = x < bars ? Barre(v) : x == marqueur ? Marqueur() : Vide();
    ASSERT_EQ(Colonne(d.grille, x), attendu);
  }
}

TEST(Apercu, LimitesDesColonnes) {
  // 64 KB: 128 samples a column. Samples of 0 give v = 64, the full height.
  struct Cas {
    const char* nom;
    std::size_t n;
    int bars;
    int marqueur;
  } cas[] = {
      {"aucun", 0, 0, 0},
      {"moins d'une colonne", 127, 0, 0},
      {"k*w - 1", 3 * 128 - 1, 2, 2},
      {"k*w", 3 * 128, 3, 3},
      {"k*w + 1", 3 * 128 + 1, 3, 3},
      {"k*w + r", 3 * 128 + 100, 3, 3},
      {"derniere colonne incomplete", 65535, 511, 511},
      {"TailleMem", 65536, 512, -1},
      {"plus que TailleMem", 70000, 512, -1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const Dessin d = Dessiner(Octets(c.n, 0), 65536);
    EXPECT_EQ(d.apercu.LargeurColonne, 128u);
    EXPECT_EQ(d.apercu.NbColonnes, static_cast<std::uint32_t>(c.bars));
    EXPECT_EQ(d.apercu.ColonneFin.has_value(), c.marqueur >= 0);
    Verifier(d, c.bars, 64, c.marqueur);
  }
}

TEST(Apercu, LesEchantillonsAuDelaDeLaMemoireNeComptentPas) {
  Octets o(65536, 0x80);
  o.resize(65536 + 5000, 0x00);
  Verifier(Dessiner(o, 65536), 512, 0, -1);
}

TEST(Apercu, SilenceDonneUneLigneSurLaRangee64) {
  Verifier(Dessiner(Octets(10 * 128, 0x80), 65536), 10, 0, 10);
}

TEST(Apercu, Ecarts) {
  // 1 MB columns hold 2,048 samples: deviations of 1 give v = 8.
  struct Cas {
    std::uint8_t s;
    std::uint32_t v;
  } cas[] = {{0, 1024}, {255, 1016}, {127, 8}, {129, 8}, {126, 16}, {130, 16}, {128, 0}};
  for (const auto& c : cas) {
    SCOPED_TRACE(int{c.s});
    const Dessin d = Dessiner(Octets(2048, c.s), 1048576);
    EXPECT_EQ(d.apercu.Hauteurs[0], c.v);
  }
}

// Column heights against their definition, on noise, for column widths that are and
// are not multiples of 16 and data that start at any offset.
TEST(Apercu, HauteursSelonLaDefinition) {
  std::uint32_t graine = 12345;
  Octets bruit(1048576 + 64);
  for (auto& o : bruit) o = static_cast<std::uint8_t>((graine = graine * 1103515245 + 12345) >> 23);
  for (const std::uint32_t taille : {8192u, 65536u, 1048576u, 9216u, 102400u, 1047552u}) {
    for (const std::uint32_t debut : {0u, 1u, 44u, 63u}) {
      SCOPED_TRACE(std::to_string(taille) + " at " + std::to_string(debut));
      const std::uint32_t w = taille / 512;
      const eprom::Apercu a = eprom::CalculerApercu(bruit, debut, taille, taille);
      ASSERT_EQ(a.NbColonnes, 512u);
      for (std::uint32_t x = 0; x < 512; ++x) {
        std::uint32_t somme = 0;
        for (std::uint32_t j = 0; j < w; ++j) somme += std::abs(bruit[debut + x * w + j] - 128);
        ASSERT_EQ(a.Hauteurs[x], somme / 256) << "column " << x;
      }
    }
  }
}

TEST(Apercu, UnSeulEchantillonFortResteAuCentre) {
  Octets o(256, 0x80);
  o[5] = 0;  // column 0: sum 128, v = 0
  o[130] = 0;
  o[131] = 0;  // column 1: sum 256, v = 1
  const Dessin d = Dessiner(o, 65536);
  EXPECT_EQ(Colonne(d.grille, 0), Barre(0));
  EXPECT_EQ(Colonne(d.grille, 1), Barre(1));
  EXPECT_EQ(Colonne(d.grille, 2), Marqueur());
}

TEST(Apercu, PleineEchelleSelonLaMemoire) {
  struct Cas {
    std::uint32_t taille;
    int haut, bas;
  } cas[] = {{8192, 56, 72},   {16384, 48, 80},  {32768, 32, 96},  {65536, 0, 128},
             {131072, 0, 128}, {262144, 0, 128}, {524288, 0, 128}, {1048576, 0, 128}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.taille);
    const Dessin d = Dessiner(Octets(c.taille, 0), c.taille);
    std::string attendu = Vide();
    for (int y = c.haut; y <= c.bas; ++y) attendu[y] = 'L';
    for (int x = 0; x < 512; ++x) ASSERT_EQ(Colonne(d.grille, x), attendu) << x;
    EXPECT_EQ(Colonne(d.grille, 512), Vide());
    EXPECT_EQ(Colonne(d.grille, 513), Vide());
  }
}

TEST(Apercu, UnMegaOctetEcartDeDeux) {
  const Dessin d = Dessiner(Octets(2048 * 4, 130), 1048576);
  EXPECT_EQ(d.apercu.Hauteurs[0], 16u);
  Verifier(d, 4, 16, 4);
  EXPECT_EQ(Colonne(d.grille, 0).find('L'), 48u);
  EXPECT_EQ(Colonne(d.grille, 0).rfind('L'), 80u);
}

TEST(Apercu, RedessinerEffaceLApercuPrecedent) {
  eprom::GrilleApercu g;
  eprom::DessinerApercu(eprom::CalculerApercu(Octets(65536, 0), 0, 65536, 65536), g);
  eprom::DessinerApercu(eprom::CalculerApercu(Octets(128, 0x80), 0, 128, 65536), g);
  EXPECT_EQ(Colonne(g, 0), Barre(0));
  EXPECT_EQ(Colonne(g, 1), Marqueur());
  EXPECT_EQ(Colonne(g, 300), Vide());
}

// Records the drawing calls, to check what the surface is asked for.
struct Traceur final : eprom::SurfaceApercu {
  std::vector<std::string> appels;
  void Remplir() override { appels.push_back("remplir"); }
  void CouleurTrait(eprom::Couleur c) override {
    appels.push_back(c == eprom::kLime ? "lime" : c == eprom::kRouge ? "rouge" : "?");
  }
  void DeplacerVers(int x, int y) override {
    appels.push_back("de " + std::to_string(x) + "," + std::to_string(y));
  }
  void TracerVers(int x, int y) override {
    appels.push_back("a " + std::to_string(x) + "," + std::to_string(y));
  }
};

TEST(Apercu, OperationsDemandeesALaSurface) {
  Octets o(2048 * 2, 0);
  Traceur t;
  eprom::DessinerApercu(eprom::CalculerApercu(o, 0, 2048 * 2, 1048576), t);
  EXPECT_EQ(t.appels,
            (std::vector<std::string>{"lime", "remplir", "de 0,1088", "a 0,-961", "de 1,1088",
                                      "a 1,-961", "rouge", "de 2,128", "a 2,0"}));
}

// A run on a file, with the overview from the real analysis.
eprom::FenetreMemoire Executer(const Octets& fichier, std::uint32_t taille_mem) {
  essai::DossierTemp d;
  essai::DansDossier ici(d.Chemin());
  essai::Ecrire(d / "source.wav", fichier);
  eprom::FenetreMemoire f;
  f.Etat.TailleMem = taille_mem;
  eprom::ChoisirSource(f, (d / "source.wav").string());
  eprom::ConvertirWav(f);
  return f;
}

TEST(Apercu, DonneesIntrouvablesMontrentToutLeFichier) {
  // No "data" tag: 3,000 bytes from offset 0, header included; the marker at 3000 / 128.
  Octets o(3000, 0x80);
  o[0] = 0;  // the first byte of the file counts in column 0
  o[1] = 0;
  const auto f = Executer(o, 65536);
  EXPECT_EQ(Colonne(f.Grille, 0), Barre(1));
  EXPECT_EQ(Colonne(f.Grille, 22), Barre(0));
  EXPECT_EQ(Colonne(f.Grille, 23), Marqueur());
}

TEST(Apercu, CompteAuDelaDuFichierSArreteALaFinDuFichier) {
  // Declared 100,000 samples, 2,956 present: bars for the 23 complete columns, marker in 23.
  essai::Wav w;
  w.Echantillons = Octets(3000 - 44, 0);
  w.CompteAuto = false;
  w.Compte = 100000;
  const auto f = Executer(w.Construire(), 65536);
  EXPECT_EQ(f.Rapport[22], "nombre d'échantillons       : indéterminé !");
  for (int x = 0; x < 23; ++x) ASSERT_EQ(Colonne(f.Grille, x), Barre(64)) << x;
  EXPECT_EQ(Colonne(f.Grille, 23), Marqueur());
  EXPECT_EQ(Colonne(f.Grille, 24), Vide());
}

TEST(Apercu, CompteAuDelaNeLitRienHorsDuTampon) {
  // The block is exactly the file: the sanitizer build catches any read past it.
  std::vector<std::uint8_t> tampon(1024, 0);
  const auto a = eprom::CalculerApercu(tampon, 1000, 0xFFFFFFFF, 8192);
  EXPECT_EQ(a.NbColonnes, 1u);
  EXPECT_EQ(a.ColonneFin, 1u);
}

}  // namespace
