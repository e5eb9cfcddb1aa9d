// EPROM.BIN and EPROM.WAV through the real run, and every way writing them can fail.
#include "fichiers_eprom.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "conversion.h"
#include "faconnage.h"
#include "fenetre_memoire.h"
#include "outils.h"
#include "selection.h"

namespace {

using essai::DossierTemp;
using essai::Octets;

std::string EnHex(const Octets& o) {
  std::string s;
  for (std::uint8_t b : o) {
    // The separator goes before every byte but the first, so the text has no trailing space to
    // upset the comparison.
    if (!s.empty()) s += ' ';
    s += "0123456789ABCDEF"[b >> 4];
    s += "0123456789ABCDEF"[b & 15];
  }
  return s;
}

TEST(Fichiers, EnteteDe56Octets) {
  eprom::EnteteWav e;
  // The literal bytes check the layout independently of the code that builds it. The RIFF size is
  // 65536 + 48 = 0x10030, stored low byte first as 30 00 01 00, and 34999 is 0x88B7, stored as B7
  // 88.
  eprom::RemplirEnteteWav(e, 65536, 34999);
  EXPECT_EQ(EnHex(Octets(e.begin(), e.end())),
            "52 49 46 46 30 00 01 00 57 41 56 45 66 6D 74 20 10 00 00 00 01 00 01 00 B7 88 00 00 "
            "B7 88 00 00 01 00 08 00 66 61 63 74 04 00 00 00 00 00 01 00 64 61 74 61 00 00 01 00");
}

std::uint32_t Lu32(const Octets& o, std::size_t p) {
  // The top byte is widened to unsigned before the shift, since a value of 0x80 or more moved 24
  // places would not fit in an int. The caller must make sure that p + 3 lies inside the data.
  return o[p] | o[p + 1] << 8 | o[p + 2] << 16 | std::uint32_t{o[p + 3]} << 24;
}

const std::vector<std::string> kSucces = {
    "Conversion du fichier réussie !",
    "",
    "Le fichier créé s'appelle EPROM.BIN, dans le",
    "même répertoire se trouve EPROM.WAV qui simule",
    "le résultat ; pour l'écouter, cliquez sur le bouton",
    "vert du lecteur, à droite ->",
    "",
};

// Samples 0, 1, 2 ... so that every byte's place shows.
Octets Rampe(std::size_t n) {
  Octets o(n);
  // The values start 3, 10, 17 and wrap modulo 256. As 7 is odd, all 256 values occur before the
  // pattern repeats, so a shifted or missing sample shows up.
  for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return o;
}

struct Cas {
  const char* nom;
  std::size_t n;
  // The single flag rampes turns on both the fade-in and the fade-out.
  bool tronquer, ajouter, rampes;
  // This is the size of EPROM.BIN; the preview must be exactly 56 bytes longer.
  std::size_t taille_bin;
  std::vector<std::string> lignes;  // after the 24-line analysis
};

class FichiersCas : public testing::TestWithParam<Cas> {};

TEST_P(FichiersCas, ParLeVraiRun) {
  const Cas& c = GetParam();
  DossierTemp d;
  // The outputs are opened by bare names, so the current folder has to be the temporary one before
  // the first of them is written.
  essai::DansDossier ici(d.Chemin());
  // Files of an earlier run, longer than the new ones: they must be replaced.
  essai::Ecrire("EPROM.BIN", Octets(20000, 0xEE));
  essai::Ecrire("EPROM.WAV", Octets(20000, 0xEE));
  essai::Wav w;
  // With one byte per sample and one channel, the byte rate equals the sampling rate.
  w.Frequence = w.OctetsParSeconde = 8000;
  w.Echantillons = Rampe(c.n);
  essai::Ecrire(d / "source.wav", w.Construire());

  eprom::FenetreMemoire f;
  f.Etat.TailleMem = 8192;
  f.Tronquer = c.tronquer;
  f.Ajouter = c.ajouter;
  f.VolIn = f.VolOut = c.rampes;
  // The source goes in with its folder, so finding it does not depend on the current folder.
  eprom::ChoisirSource(f, (d / "source.wav").string());
  // The run must succeed before anything else is examined: the report slice and the file offsets
  // below rely on its complete output.
  ASSERT_EQ(eprom::ConvertirWav(f), 0u);
  EXPECT_TRUE(f.Boites.empty());
  EXPECT_EQ(f.Ouvertures, 1);

  std::vector<std::string> attendu = c.lignes;
  attendu.insert(attendu.end(), kSucces.begin(), kSucces.end());
  // The slice skips the 24 analysis lines and needs a report at least that long.
  EXPECT_EQ(std::vector<std::string>(f.Rapport.begin() + 24, f.Rapport.end()), attendu);

  const Octets bin = essai::Lire("EPROM.BIN");
  const Octets wav = essai::Lire("EPROM.WAV");
  ASSERT_EQ(bin.size(), c.taille_bin);
  ASSERT_EQ(wav.size(), c.taille_bin + 56) << "no pad byte after odd data";
  // The preview carries the same bytes as the image, silence included, right after its header.
  EXPECT_EQ(Octets(wav.begin() + 56, wav.end()), bin);
  eprom::EnteteWav e;
  // The header is compared with the one the program's own function builds; EnteteDe56Octets is
  // what pins that function to literal bytes.
  eprom::RemplirEnteteWav(e, static_cast<std::uint32_t>(c.taille_bin), 8000);
  EXPECT_EQ(Octets(wav.begin(), wav.begin() + 56), Octets(e.begin(), e.end()));
  // Offset 4 counts everything after the first 8 bytes, hence 56 - 8 = 48 more than the data.
  // Offsets 44 and 52 hold the sample count and the data size, which are equal at one byte per
  // sample.
  EXPECT_EQ(Lu32(wav, 4), c.taille_bin + 48);
  EXPECT_EQ(Lu32(wav, 44), c.taille_bin);
  EXPECT_EQ(Lu32(wav, 52), c.taille_bin);

  // The samples as the source had them, shaped when asked, then silence.
  Octets echantillons = Rampe(std::min(c.n, c.tronquer ? std::size_t{8192} : c.n));
  if (c.rampes) {
    const std::size_t n = echantillons.size();
    // The bound on n matters for blocks shorter than the ramp, including the empty one.
    for (std::size_t k = 0; k < n && k < 512; ++k)
      echantillons[k] = eprom::AppliquerGain(echantillons[k], static_cast<std::uint32_t>(k));
    // i is both the distance from the end and the gain, so the last sample gets gain 1. Stopping
    // at 1 keeps the unsigned counter from wrapping, and an empty block gives no pass at all.
    for (std::size_t i = std::min<std::size_t>(512, n); i >= 1; --i)
      echantillons[n - i] =
          eprom::AppliquerGain(echantillons[n - i], static_cast<std::uint32_t>(i));
  }
  // 0x80 is the centre of unsigned 8-bit sound, hence silence. In cases without a silence tail the
  // size already matches and nothing is added.
  echantillons.resize(c.taille_bin, 0x80);
  EXPECT_EQ(bin, echantillons);
  // The listing also proves that no temporary file is left beside the two outputs.
  EXPECT_EQ(essai::Contenu(d.Chemin()),
            (std::vector<std::string>{"EPROM.BIN", "EPROM.WAV", "source.wav"}));
}

const std::string kTronque8 = "Les données seront tronquées à 8 ko.";
const std::string kSilence8 = "Silence final pour obtenir 8 ko.";
const std::string kEntree = "Etablissement progressif du volume.";
const std::string kSortie = "Diminution progressive du volume final.";

// Untruncated data longer than the memory gets no silence although it is asked for, and an empty
// block still reports both fades. The names become test names, so they must be unique and made of
// plain letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cas, FichiersCas,
    testing::Values(
        Cas{"EgalALaMemoire", 8192, true, true, false, 8192, {}},
        Cas{"MoinsAvecSilence", 5000, true, true, false, 8192, {kSilence8}},
        Cas{"MoinsSansSilence", 5000, true, false, false, 5000, {}},
        Cas{"PlusAvecTroncature", 9000, true, true, false, 8192, {kTronque8}},
        Cas{"PlusSansTroncature", 9000, false, true, false, 9000, {}},
        Cas{"BlocVideAvecSilence", 0, true, true, true, 8192, {kEntree, kSortie, kSilence8}},
        Cas{"BlocVideSansSilence", 0, true, false, true, 0, {kEntree, kSortie}},
        Cas{"TailleImpaire", 1001, true, false, false, 1001, {}},
        Cas{"ToutesLesOptions", 9000, true, true, true, 8192, {kTronque8, kEntree, kSortie}},
        Cas{"RampesEtSilence", 3000, true, true, true, 8192, {kEntree, kSortie, kSilence8}}),
    [](const auto& info) { return std::string(info.param.nom); });

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the structure.
void PrintTo(const Cas& c, std::ostream* os) {
  *os << c.nom;
}

// --- Failures: each from a real condition, in a child process. ---

constexpr int kAttendu = 0;

// Runs a conversion in `dossier` inside a child after `preparer`; 0 when the run took
// exit E6 exactly as it should.
int RunE6(const std::filesystem::path& dossier, const std::filesystem::path& source,
          const std::function<bool()>& preparer) {
  // The child keeps the changes of folder, user, signal handling and limits away from the other
  // tests. Each code from 20 to 25 points to the check that failed.
  return essai::DansEnfant([&] {
    if (::chdir(dossier.c_str()) != 0) return 20;
    eprom::FenetreMemoire f;
    f.Etat.TailleMem = 65536;
    eprom::ChoisirSource(f, source.string());
    // The restriction is applied after the source has been chosen and just before the conversion,
    // so that it bears on the run itself.
    if (!preparer()) return 21;
    const std::uint32_t erreurs = eprom::ConvertirWav(f);
    if (erreurs != 0x1000) return 22;
    if (f.Boites.size() != 1 ||
        f.Boites[0].Texte != "Impossible d'enregistrer le fichier BIN ou WAV !" ||
        f.Boites[0].Titre != " Erreur de création du .BIN et du .WAV :")
      return 23;
    // A successful run leaves this count at 1; a failed one must not touch it.
    if (f.Ouvertures != 0) return 24;
    // The analysis and shaping lines stay; no silence line, no success line.
    if (f.Rapport.size() != 26 || f.Rapport[24] != kEntree || f.Rapport[25] != kSortie) return 25;
    return kAttendu;
  });
}

class EchecsEcriture : public testing::Test {
 protected:
  void SetUp() override {
    essai::Wav w;
    // 30,000 samples fit in the 65,536-byte memory, so no truncation line appears and a silence
    // tail is still to be written.
    w.Echantillons = Rampe(30000);
    // Readable by the unprivileged user some cases run as.
    std::filesystem::permissions(d.Chemin(), std::filesystem::perms(0755));
    // The outputs get a folder of their own, so its listing contains nothing but what the run left
    // there.
    std::filesystem::create_directory(sortie);
    essai::Ecrire(source, w.Construire());
    std::filesystem::permissions(source, std::filesystem::perms(0644));
    essai::Ecrire(sortie / "EPROM.BIN", ancienBin);
    essai::Ecrire(sortie / "EPROM.WAV", ancienWav);
  }
  void Intact() {
    EXPECT_EQ(essai::Lire(sortie / "EPROM.BIN"), ancienBin);
    EXPECT_EQ(essai::Lire(sortie / "EPROM.WAV"), ancienWav);
    EXPECT_EQ(essai::Contenu(sortie), (std::vector<std::string>{"EPROM.BIN", "EPROM.WAV"}))
        << "no temporary file may remain";
  }

  // d must stay declared before sortie and source, whose initialisers use it.
  DossierTemp d;
  std::filesystem::path sortie = d / "sortie";
  std::filesystem::path source = d / "source.wav";
  // The two old files differ in length and fill, so mixing them up while restoring would be
  // noticed.
  Octets ancienBin = Octets(100, 0x11);
  Octets ancienWav = Octets(156, 0x22);
};

TEST_F(EchecsEcriture, DossierNonInscriptible) {
  std::filesystem::permissions(sortie, std::filesystem::perms(0555));
  // Root is not stopped by permission bits, so a root child first becomes an unprivileged user.
  EXPECT_EQ(RunE6(sortie, source, [] { return !essai::EstRoot() || essai::DevenirPersonne(); }),
            kAttendu);
  // Write permission comes back because an ordinary user could not delete the folder's entries
  // without it.
  std::filesystem::permissions(sortie, std::filesystem::perms(0755));
  Intact();
}

TEST_F(EchecsEcriture, WavEnLectureSeuleAcoteDUnBinInscriptible) {
  // Renaming over a file needs rights on the folder, not on the file, so the mode of the target
  // alone would not stop a replacement. The run must still refuse, even as root, and leave the
  // writable image alone too.
  std::filesystem::permissions(sortie / "EPROM.WAV", std::filesystem::perms(0444));
  EXPECT_EQ(RunE6(sortie, source, [] { return true; }), kAttendu);
  Intact();
}

TEST_F(EchecsEcriture, BinEnLectureSeule) {
  // The same rule seen from the other side: a protected image also keeps the preview from being
  // replaced.
  std::filesystem::permissions(sortie / "EPROM.BIN", std::filesystem::perms(0444));
  EXPECT_EQ(RunE6(sortie, source, [] { return true; }), kAttendu);
  Intact();
}

TEST_F(EchecsEcriture, LimiteDeTailleDeFichier) {
  // The 64 KB image cannot be written whole under a 40,000-byte limit.
  EXPECT_EQ(RunE6(sortie, source,
                  [] {
                    ::signal(SIGXFSZ, SIG_IGN);
                    const rlimit rl{40000, 40000};
                    return ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
                  }),
            kAttendu);
  Intact();
}

TEST_F(EchecsEcriture, LimiteAtteinteDansLeSilence) {
  // 30,000 samples pass; the limit is reached while the silence tail is written.
  EXPECT_EQ(RunE6(sortie, source,
                  [] {
                    ::signal(SIGXFSZ, SIG_IGN);
                    // The image needs 65,536 bytes, so writing stops 20,000 bytes into the
                    // silence.
                    const rlimit rl{50000, 50000};
                    return ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
                  }),
            kAttendu);
  Intact();
}

TEST_F(EchecsEcriture, WavEstUnDossier) {
  std::filesystem::remove(sortie / "EPROM.WAV");
  // A file cannot be renamed over a directory, so the preview cannot be put in place. Intact does
  // not fit here because the old preview is gone, hence the separate checks.
  std::filesystem::create_directory(sortie / "EPROM.WAV");
  EXPECT_EQ(RunE6(sortie, source, [] { return true; }), kAttendu);
  EXPECT_EQ(essai::Lire(sortie / "EPROM.BIN"), ancienBin);
  EXPECT_TRUE(std::filesystem::is_directory(sortie / "EPROM.WAV"));
  EXPECT_EQ(essai::Contenu(sortie), (std::vector<std::string>{"EPROM.BIN", "EPROM.WAV"}));
}

// In a sticky folder, a file of another user cannot be replaced even when its mode
// lets everyone write: the preview's move fails after the image's has succeeded, and
// the image must go back to what it was (or away, if there was none).
TEST_F(EchecsEcriture, SecondeMiseEnPlaceRefuseeRemetLImage) {
  if (!essai::EstRoot()) GTEST_SKIP() << "needs root to own files for two users";
  for (const bool binAnterieur : {true, false}) {
    SCOPED_TRACE(binAnterieur ? "earlier image" : "no earlier image");
    // The second pass must start without the image that the first one put back.
    std::filesystem::remove(sortie / "EPROM.BIN");
    if (binAnterieur) {
      essai::Ecrire(sortie / "EPROM.BIN", ancienBin);
      // In a sticky folder only the owner of a file, the owner of the folder or root may rename or
      // delete it. The image is handed to uid 65534 so the child can replace it, while the preview
      // stays with root.
      ASSERT_EQ(::chown((sortie / "EPROM.BIN").c_str(), 65534, 65534), 0);
    }
    std::filesystem::permissions(sortie / "EPROM.WAV", std::filesystem::perms(0666));
    // The leading 01 is the sticky bit; 777 lets everyone create files in the folder.
    std::filesystem::permissions(sortie, std::filesystem::perms(01777));
    EXPECT_EQ(RunE6(sortie, source, [] { return essai::DevenirPersonne(); }), kAttendu);
    std::filesystem::permissions(sortie, std::filesystem::perms(0755));
    EXPECT_EQ(essai::Lire(sortie / "EPROM.WAV"), ancienWav);
    if (binAnterieur) {
      Intact();
    } else {
      // With no earlier image to restore, the new one must be removed, not left without its
      // preview.
      EXPECT_EQ(essai::Contenu(sortie), std::vector<std::string>{"EPROM.WAV"});
    }
  }
}

TEST_F(EchecsEcriture, SansFichiersAnterieursRienNApparait) {
  std::filesystem::remove(sortie / "EPROM.BIN");
  std::filesystem::remove(sortie / "EPROM.WAV");
  EXPECT_EQ(RunE6(sortie, source,
                  [] {
                    ::signal(SIGXFSZ, SIG_IGN);
                    const rlimit rl{40000, 40000};
                    return ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
                  }),
            kAttendu);
  // A failed first run leaves the folder empty, with neither a partial image nor a temporary file.
  EXPECT_TRUE(essai::Contenu(sortie).empty());
}

TEST_F(EchecsEcriture, UnRunReussiRemplaceLesDeux) {
  EXPECT_EQ(essai::DansEnfant([&] {
              if (::chdir(sortie.c_str()) != 0) return 1;
              eprom::FenetreMemoire f;
              // No option is set, so this also fixes the defaults: 30,000 samples and 35,536 bytes
              // of silence fill a 65,536-byte memory.
              eprom::ChoisirSource(f, source.string());
              return eprom::ConvertirWav(f) == 0 ? 0 : 2;
            }),
            0);
  EXPECT_EQ(std::filesystem::file_size(sortie / "EPROM.BIN"), 65536u);
  EXPECT_EQ(std::filesystem::file_size(sortie / "EPROM.WAV"), 65536u + 56);
  EXPECT_EQ(essai::Contenu(sortie), (std::vector<std::string>{"EPROM.BIN", "EPROM.WAV"}));
  // New files get the usual permissions, not those of a private temporary.
  struct stat st {};
  ASSERT_EQ(::stat((sortie / "EPROM.BIN").c_str(), &st), 0);
  // The mask can only be read by setting it, so it is cleared and put back at once. With a mask of
  // 022 the expected mode is 0644.
  const mode_t masque = ::umask(0);
  ::umask(masque);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~masque);
}

}  // namespace
