// Hostile sources through the real run, and real faults around it.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "conversion.h"
#include "fenetre_memoire.h"
#include "outils.h"
#include "selection.h"
#include "valeurs.h"

namespace {

using essai::DossierTemp;
using essai::Octets;
using essai::Wav;

// Feeds malformed WAV files to ConvertirWav and checks the returned error mask, the report and the
// files left in the folder. A row of kHostiles holds a function that builds its bytes when the
// test runs, mostly by spoiling a well-formed Wav. LeRunResteSage takes each row through a choice
// and a conversion at two memory sizes. The last two tests move the difficulty out of the bytes: a
// source made unreadable after it was chosen, and one larger than 2 GiB.
struct Hostile {
  const char* nom;
  std::function<Octets()> octets;
  std::uint32_t erreurs;  // expected Erreurs
};

// `f` acts before Construire, so it can make the header declare something other than the 3000
// samples that follow.
Octets Avec(std::function<void(Wav&)> f) {
  Wav w;
  w.Echantillons = Octets(3000, 0x90);
  f(w);
  return w.Construire();
}

// The data tag at `p` (from 252 to 255): a LIST chunk pushes it there.
Octets DataA(std::size_t p, std::uint32_t compte) {
  // The payload is p less the 36 bytes before the first extra chunk and the 8 of LIST's own
  // header: for p = 252, 36 + 8 + 208 = 252. At p = 255 the tag takes 255 to 258 and the count 259
  // to 262.
  return Avec([&](Wav& w) {
    w.Chunks = essai::Chunk("LIST", Octets(p - 44, 'x'));
    w.CompteAuto = false;
    w.Compte = compte;
  });
}

// Overwrites the finished file: the 44-byte header, data tag included, and the first 20 samples.
Octets ExtremesAuDebut(std::uint8_t valeur) {
  Octets o = Avec([](Wav&) {});
  std::fill(o.begin(), o.begin() + 64, valeur);
  return o;
}

// The mask must match exactly, so a row lists each bit it expects; 0 stands for a source that
// converts normally.
const Hostile kHostiles[] = {
    {"DataA252", [] { return DataA(252, 100); }, 0},
    {"DataA253", [] { return DataA(253, 100); }, 0},
    {"DataA254", [] { return DataA(254, 100); }, 0},
    {"DataA255LitJusquA262", [] { return DataA(255, 100); }, 0},
    {"DataA255CompteTropGrand", [] { return DataA(255, 0xFFFFFFFF); }, eprom::bits::kNombre},
    {"Compte2Puissance31",
     [] {
       // 2^31 is the first count that turns negative in a signed 32-bit integer.
       return Avec([](Wav& w) {
         w.CompteAuto = false;
         w.Compte = 0x80000000u;
       });
     },
     eprom::bits::kNombre},
    {"DebutPlusCompteDeborde32Bits",
     [] {
       // 44 + 0xFFFFFFD4 is exactly 2^32: taken modulo 2^32 it would look like 0.
       return Avec([](Wav& w) {
         w.CompteAuto = false;
         w.Compte = 0xFFFFFFD4u;
       });
     },
     eprom::bits::kNombre},
    {"MilleVingtQuatreOctetsFF", [] { return Octets(1024, 0xFF); },
     eprom::bits::kRiff | eprom::bits::kWaveFmt | eprom::bits::kPcmMono | eprom::bits::kFrequence |
         eprom::bits::kDonnees},
    {"DataRepete",
     [] {
       // 1600 bytes. Read as a little-endian number, "data" is 0x61746164, or 1635017060, far more
       // than the file holds.
       Octets o;
       for (int i = 0; i < 400; ++i) o.insert(o.end(), {'d', 'a', 't', 'a'});
       return o;
     },
     // The last "data" at or below 255 is at 252: its count is "data" read as a number.
     eprom::bits::kRiff | eprom::bits::kWaveFmt | eprom::bits::kPcmMono | eprom::bits::kFrequence |
         eprom::bits::kNombre},
    {"EnteteRiffSeule",
     [] {
       // 0xF8, 3 is 1016, the right RIFF size for 1024 bytes, so the kRiff bit is not expected.
       Octets o = {'R', 'I', 'F', 'F', 0xF8, 3, 0, 0};
       o.resize(1024, 0);
       return o;
     },
     eprom::bits::kWaveFmt | eprom::bits::kPcmMono | eprom::bits::kFrequence |
         eprom::bits::kDonnees},
    {"FmtTronque",
     [] {
       // Bytes 20 to 23, format and channel count, survive, so kPcmMono is not expected; the rate
       // at 24 and the data tag are lost.
       Octets o = Avec([](Wav&) {});
       std::fill(o.begin() + 24, o.end(), 0);
       return o;
     },
     eprom::bits::kFrequence | eprom::bits::kDonnees},
    {"Premiers64A00", [] { return ExtremesAuDebut(0x00); },
     eprom::bits::kRiff | eprom::bits::kWaveFmt | eprom::bits::kPcmMono | eprom::bits::kFrequence |
         eprom::bits::kDonnees},
    {"Premiers64AFF", [] { return ExtremesAuDebut(0xFF); },
     eprom::bits::kRiff | eprom::bits::kWaveFmt | eprom::bits::kPcmMono | eprom::bits::kFrequence |
         eprom::bits::kDonnees},
};

class Hostiles : public testing::TestWithParam<Hostile> {};

// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Hostile& h, std::ostream* os) {
  *os << h.nom;
}

TEST_P(Hostiles, LeRunResteSage) {
  const Hostile& h = GetParam();
  for (std::uint32_t taille : {8192u, 1048576u}) {
    SCOPED_TRACE(taille);
    // A new folder for each size, so that files of the first run cannot pass for those of the
    // second.
    DossierTemp d;
    essai::DansDossier ici(d.Chemin());
    const Octets source = h.octets();
    essai::Ecrire(d / "h.wav", source);
    eprom::FenetreMemoire f;
    f.Etat.TailleMem = taille;
    eprom::ChoisirSource(f, (d / "h.wav").string());
    EXPECT_EQ(eprom::ConvertirWav(f), h.erreurs);
    // An assertion, not an expectation: the next line indexes the report.
    ASSERT_GE(f.Rapport.size(), 24u);
    EXPECT_EQ(f.Rapport[3], "Taille du fichier WAV : " + std::to_string(source.size()) + " octets");
    if (h.erreurs != 0) {
      EXPECT_EQ(f.Rapport.size(), 28u);
      // A refused source leaves no image behind, not even a partial one.
      EXPECT_EQ(essai::Contenu(d.Chemin()), std::vector<std::string>{"h.wav"});
    } else {
      const Octets bin = essai::Lire("EPROM.BIN");
      const Octets wav = essai::Lire("EPROM.WAV");
      // The samples start after the 56-byte header and must equal the BIN byte for byte.
      EXPECT_EQ(Octets(wav.begin() + 56, wav.end()), bin);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cas, Hostiles, testing::ValuesIn(kHostiles),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(Fautes, SourceIllisibleApresLeChoix) {
  DossierTemp d;
  std::filesystem::permissions(d.Chemin(), std::filesystem::perms(0755));
  essai::Ecrire(d / "son.wav", Wav{}.Construire());
  // Giving up root cannot be undone, so it happens in a child process; the exit code tells which
  // step failed.
  const int code = essai::DansEnfant([&] {
    if (essai::EstRoot() && !essai::DevenirPersonne()) return 10;
    eprom::FenetreMemoire f;
    eprom::ChoisirSource(f, (d / "son.wav").string());
    if (!f.Etat.FichierValide) return 11;
    return 0;
  });
  ASSERT_EQ(code, 0);
  // Chosen while readable, then made unreadable: E2, and the selection stays.
  std::filesystem::permissions(d / "son.wav", std::filesystem::perms::none);
  // The first child's window died with it, so the state of a valid choice is set by hand here.
  EXPECT_EQ(essai::DansEnfant([&] {
              if (essai::EstRoot() && !essai::DevenirPersonne()) return 10;
              eprom::FenetreMemoire f;
              f.Etat.FichierValide = true;
              f.Etat.NomFichierWav = (d / "son.wav").string();
              if (eprom::ConvertirWav(f) != eprom::bits::kOuverture) return 12;
              if (f.Boites.size() != 1 || f.Boites[0].Texte != "Impossible d'ouvrir le fichier !")
                return 13;
              return f.Etat.FichierValide ? 0 : 14;
            }),
            0);
}

// Needs a 2 GiB block and reads 2 GiB: labelled heavy.
TEST(Lourd, SourceDePlusDe2GioLueEnEntier) {
  DossierTemp d;
  const std::uint64_t taille = (std::uint64_t{1} << 31) + 4096;
  {
    std::ofstream f(d / "grand.wav", std::ios::binary);
    const Octets entete = Wav{}.Construire();
    f.write(reinterpret_cast<const char*>(entete.data()), 1024);
  }
  // Lengthens the file with zeros, without writing 2 GiB; 2^31 + 4096 is the 2147487744 in the
  // report.
  std::filesystem::resize_file(d / "grand.wav", taille);
  eprom::FenetreMemoire f;
  eprom::ChoisirSource(f, (d / "grand.wav").string());
  essai::DansDossier ici(d.Chemin());
  // The declared count is small: the run reads everything, then converts the first samples.
  EXPECT_EQ(eprom::ConvertirWav(f), 0u);
  EXPECT_TRUE(f.Boites.empty()) << f.Boites[0].Texte;
  EXPECT_EQ(f.Rapport[3], "Taille du fichier WAV : 2147487744 octets");
}

}  // namespace
