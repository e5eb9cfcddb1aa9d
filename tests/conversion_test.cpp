// The run's exits, each from a real condition, and its order of stages.
#include "conversion.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "fenetre_memoire.h"
#include "outils.h"
#include "selection.h"
#include "valeurs.h"

namespace {

using essai::DossierTemp;
using essai::Octets;
using essai::Wav;

// Titles and texts are compared exactly, so the leading space and the \r\n line ends are part of
// what is expected.
const std::string kErreurConversion = " Erreur de conversion :";
const std::string kTexteE1 =
    "Vous devez d'abord sélectionner un fichier\r\nWAV valide avec le bouton [Ouvrir "
    "WAV]\r\n\r\nIl doit avoir le format suivant :\r\nWAV, PCM, 8 bits, non signé, non "
    "compressé.";

// A window that already shows an earlier report.
eprom::FenetreMemoire Utilisee() {
  // The seeded line is a marker: it survives if a run leaves the report alone and disappears if
  // the report is cleared.
  eprom::FenetreMemoire f;
  f.Rapport = {"rapport précédent"};
  return f;
}

// Selects `chemin` the way the file dialog's choice would.
void Choisir(eprom::FenetreMemoire& f, const std::filesystem::path& chemin) {
  eprom::ChoisirSource(f, chemin.string());
}

// Holds for the exits taken before the analysis starts: the old report stays, the preview is not
// closed and no overview is drawn.
void SansEffet(const eprom::FenetreMemoire& f) {
  EXPECT_EQ(f.Rapport, std::vector<std::string>{"rapport précédent"});
  EXPECT_EQ(f.Fermetures, 0) << "the preview must go on";
  EXPECT_FALSE(f.ApercuDessine);
}

TEST(Conversion, E1SansSelection) {
  eprom::FenetreMemoire f = Utilisee();
  EXPECT_EQ(eprom::ConvertirWav(f), 0x0001u);
  ASSERT_EQ(f.Boites.size(), 1u);
  EXPECT_EQ(f.Boites[0].Texte, kTexteE1);
  EXPECT_EQ(f.Boites[0].Titre, kErreurConversion);
  SansEffet(f);
}

TEST(Conversion, E2FichierSupprimeApresLeChoix) {
  DossierTemp d;
  essai::Ecrire(d / "son.wav", Wav{}.Construire());
  eprom::FenetreMemoire f = Utilisee();
  Choisir(f, d / "son.wav");
  std::filesystem::remove(d / "son.wav");
  // The second pass shows that the selection survived: had it been dropped, the run would return
  // 0x0001 and not 0x0002. Boxes pile up in the window, hence back().
  for (int essai = 0; essai < 2; ++essai) {
    EXPECT_EQ(eprom::ConvertirWav(f), 0x0002u);
    EXPECT_EQ(f.Boites.back().Texte, "Impossible d'ouvrir le fichier !");
    EXPECT_EQ(f.Boites.back().Titre, kErreurConversion);
  }
  EXPECT_TRUE(f.Etat.FichierValide) << "E2 keeps the selection";
  EXPECT_EQ(f.Etat.NomFichierWav, (d / "son.wav").string());
  SansEffet(f);
}

TEST(Conversion, E3FichierTropPetitEffaceLaSelection) {
  DossierTemp d;
  // 1023 bytes is the largest length refused; a later test shows 1024 going through.
  essai::Ecrire(d / "court.wav", essai::Repeter(0x80, 1023));
  eprom::FenetreMemoire f = Utilisee();
  Choisir(f, d / "court.wav");
  EXPECT_EQ(eprom::ConvertirWav(f), 0x2000u);
  ASSERT_EQ(f.Boites.size(), 1u);
  EXPECT_EQ(f.Boites[0].Texte,
            "Le fichier est trop petit (moins de 1ko)\r\nor la mémoire fait 64 ko, elle serait "
            "donc\r\npresque vide !");
  EXPECT_EQ(f.Boites[0].Titre, " Conversion abandonnée :");
  EXPECT_FALSE(f.Etat.FichierValide);
  EXPECT_EQ(f.Etat.NomFichierWav, "");
  EXPECT_EQ(f.Nom, "Aucun fichier chargé...");
  SansEffet(f);
  // This comes last because it adds a box of its own, and the checks above count exactly one.
  EXPECT_EQ(eprom::ConvertirWav(f), 0x0001u) << "a second Convert finds no selection";
}

TEST(Conversion, E3NommeLaMemoireChoisie) {
  DossierTemp d;
  // An empty file takes the same exit as a short one. The box gives the size in ko, 1048576 / 1024
  // = 1024.
  essai::Ecrire(d / "vide.wav", {});
  eprom::FenetreMemoire f = Utilisee();
  f.Etat.TailleMem = 1048576;
  Choisir(f, d / "vide.wav");
  EXPECT_EQ(eprom::ConvertirWav(f), 0x2000u);
  EXPECT_NE(f.Boites[0].Texte.find("or la mémoire fait 1024 ko, elle"), std::string::npos);
}

TEST(Conversion, MilleVingtQuatreOctetsPassentLaTaille) {
  DossierTemp d;
  essai::Ecrire(d / "juste.wav", essai::Repeter('x', 1024));
  eprom::FenetreMemoire f = Utilisee();
  Choisir(f, d / "juste.wav");
  // The file is not a WAV, so analysis bits are expected. Masking them out with kTous leaves the
  // bits of the early exits, and none may be set. The report then has its 24 lines plus the 4 of
  // the refusal.
  EXPECT_EQ(eprom::ConvertirWav(f) & ~eprom::bits::kTous, 0u);
  EXPECT_TRUE(f.Boites.empty());
  EXPECT_EQ(f.Rapport.size(), 24u + 4u);
}

// A sparse file of the given length.
void Creux(const std::filesystem::path& p, std::uint64_t taille) {
  { std::ofstream(p.string()); }
  // resize_file needs an existing file, so the stream above creates an empty one and closes it at
  // once. Growing it writes no data, which keeps files of several GiB cheap.
  std::filesystem::resize_file(p, taille);
}

TEST(Conversion, E4FichierDe4GioOuPlusRefuseAvantAllocation) {
  DossierTemp d;
  // Taken modulo 2^32 this length would look like a 2,048-byte file.
  Creux(d / "enorme.wav", (std::uint64_t{1} << 32) + 2048);
  // 2,048 is above the 1,024-byte minimum, so a length cut to 32 bits would pass the size check
  // unnoticed.
  eprom::FenetreMemoire f = Utilisee();
  Choisir(f, d / "enorme.wav");
  EXPECT_EQ(eprom::ConvertirWav(f), 0x0004u);
  ASSERT_EQ(f.Boites.size(), 1u);
  EXPECT_EQ(f.Boites[0].Texte, "Impossible de réserver assez de mémoire !");
  EXPECT_EQ(f.Boites[0].Titre, kErreurConversion);
  SansEffet(f);
}

// Address space in use by this process, in bytes.
std::uint64_t EspaceUtilise() {
  std::ifstream f("/proc/self/status");
  std::string ligne;
  while (std::getline(f, ligne)) {
    // "VmSize:" is 7 characters long. stoull skips the blanks after it and stops before the unit,
    // which the kernel gives as kB, hence the factor of 1024.
    if (ligne.rfind("VmSize:", 0) == 0) return std::stoull(ligne.substr(7)) * 1024;
  }
  return 0;
}

TEST(Conversion, E4AllocationImpossible) {
  DossierTemp d;
  // 3 GiB stays below the 4 GiB limit on length, so the run gets as far as the allocation.
  Creux(d / "grand.wav", std::uint64_t{3} << 30);
  // The limit on address space would hamper every later test, so it is set in a child process. The
  // outcome comes back as an exit code, with a different number for each check that can fail: 10
  // for the limit itself, 11 for the box, 12 for side effects, 13 for the returned bits.
  const int code = essai::DansEnfant([&] {
    eprom::FenetreMemoire f = Utilisee();
    Choisir(f, d / "grand.wav");
    // Room for the run's small needs, not for a 3 GiB block.
    const rlim_t limite = EspaceUtilise() + (rlim_t{256} << 20);
    const rlimit rl{limite, limite};
    if (::setrlimit(RLIMIT_AS, &rl) != 0) return 10;
    const std::uint32_t erreurs = eprom::ConvertirWav(f);
    if (f.Boites.size() != 1 || f.Boites[0].Texte != "Impossible de réserver assez de mémoire !")
      return 11;
    if (f.Fermetures != 0 || f.Rapport.size() != 1) return 12;
    return erreurs == 0x0004u ? 0 : 13;
  });
  EXPECT_EQ(code, 0);
}

TEST(Conversion, E5LectureCourte) {
  // sysfs gives this attribute a length of 4,096 bytes, and far fewer come back on reading.
  const std::filesystem::path attribut = "/sys/devices/system/cpu/online";
  if (!std::filesystem::exists(attribut)) GTEST_SKIP() << "no sysfs here";
  eprom::FenetreMemoire f = Utilisee();
  Choisir(f, attribut);
  // The announced 4,096 bytes pass the minimum size; the run fails when fewer bytes arrive than
  // the length promised.
  EXPECT_EQ(eprom::ConvertirWav(f), 0x0008u);
  ASSERT_EQ(f.Boites.size(), 1u);
  EXPECT_EQ(f.Boites[0].Texte, "Impossible de charger le fichier en mémoire !");
  EXPECT_EQ(f.Boites[0].Titre, kErreurConversion);
  SansEffet(f);
}

// The header is consistent for 16-bit mono, 22050 * 2 = 44100, so the analysis has one error to
// report and the returned value can be compared with k8Bits alone.
Octets Seize() {
  Wav w;
  w.Frequence = 22050;
  w.OctetsParSeconde = 44100;
  w.Alignement = 2;
  w.Bits = 16;
  w.Echantillons = essai::Repeter(0x10, 4000);
  return w.Construire();
}

TEST(Conversion, VerdictNegatifNEcritRien) {
  DossierTemp d;
  // The run writes EPROM.BIN and EPROM.WAV under relative names, so the current folder must be the
  // temporary one before the first of them is touched.
  essai::DansDossier ici(d.Chemin());
  // Short known contents in both outputs show, once the run has been refused, that neither was
  // rewritten.
  essai::Ecrire("EPROM.BIN", {1, 2, 3});
  essai::Ecrire("EPROM.WAV", {4, 5});
  essai::Ecrire(d / "seize.wav", Seize());
  eprom::FenetreMemoire f = Utilisee();
  Choisir(f, d / "seize.wav");
  EXPECT_EQ(eprom::ConvertirWav(f), eprom::bits::k8Bits);
  ASSERT_EQ(f.Rapport.size(), 28u);
  EXPECT_EQ(f.Rapport[18], "Format de données 8 bits         : Erreur !");
  EXPECT_EQ(f.Rapport[24], "L'analyse indique une erreur dans le Fichier WAV");
  EXPECT_EQ(f.Rapport[27], "la conversion en fichier BIN est impossible !");
  EXPECT_TRUE(f.ApercuDessine);
  EXPECT_EQ(f.Grille.Pixel(0, 64), eprom::kLime) << "the overview is drawn all the same";
  EXPECT_TRUE(f.Boites.empty());
  // The preview is closed and the report cleared before the verdict is known. OuvrirEcoute is
  // absent because there is no new preview to play.
  EXPECT_EQ(f.Journal, (std::vector<std::string>{"FermerEcoute", "EffacerRapport"}));
  EXPECT_EQ(essai::Lire("EPROM.BIN"), (Octets{1, 2, 3}));
  EXPECT_EQ(essai::Lire("EPROM.WAV"), (Octets{4, 5}));
}

TEST(Conversion, DeuxBonsRunsDeSuite) {
  DossierTemp d;
  essai::DansDossier ici(d.Chemin());
  Wav w;
  w.Echantillons = essai::Repeter(0x90, 3000);
  essai::Ecrire(d / "bon.wav", w.Construire());
  eprom::FenetreMemoire f = Utilisee();
  f.Etat.TailleMem = 8192;
  Choisir(f, d / "bon.wav");
  EXPECT_EQ(eprom::ConvertirWav(f), 0u);
  // A copy, since the next run replaces the window's report.
  const auto premier = f.Rapport;
  EXPECT_EQ(eprom::ConvertirWav(f), 0u);
  EXPECT_EQ(f.Rapport, premier) << "the second run starts a fresh report";
  // Each run closes the preview before it writes and opens it again after, so the second run does
  // not find its own EPROM.WAV still in use.
  EXPECT_EQ(f.Journal,
            (std::vector<std::string>{"FermerEcoute", "EffacerRapport", "OuvrirEcoute",
                                      "FermerEcoute", "EffacerRapport", "OuvrirEcoute"}));
  EXPECT_TRUE(f.Etat.FichierValide) << "a good run keeps the selection";
  // 3000 samples do not fill the memory, yet the image has its full 8192 bytes.
  EXPECT_EQ(std::filesystem::file_size("EPROM.BIN"), 8192u);
}

}  // namespace
