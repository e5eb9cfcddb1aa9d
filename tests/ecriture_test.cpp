// The writing mechanism and the files around a run: odd sources, side files that would
// replace the source or the image, strays of killed runs, honest exit codes.
#include "ecriture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "conversion.h"
#include "fenetre_memoire.h"
#include "outils.h"
#include "selection.h"

namespace {

using essai::DossierTemp;
using essai::Executer;
using essai::Octets;

const std::string kCli = WAV2EPROM_CLI;
const std::string kDemo = WAV2EPROM_DEMO;

Octets Texte(const std::string& s) {
  return Octets(s.begin(), s.end());
}

TEST(Lot, PlaceToutEnsembleOuRien) {
  DossierTemp d;
  essai::DansDossier ici(d.Chemin());
  essai::Ecrire("a", Texte("ancien a"));
  {
    eprom::Lot lot;
    eprom::Sortie* a = lot.Ouvrir("a");
    eprom::Sortie* b = lot.Ouvrir("b");
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->Ecrire(std::string_view("nouveau a")));
    EXPECT_TRUE(b->Repeter('b', 3));
    // Not placed until validated: the old file is still there, the new one is not.
    EXPECT_EQ(essai::Lire("a"), Texte("ancien a"));
    EXPECT_FALSE(std::filesystem::exists("b"));
    ASSERT_TRUE(lot.Valider()) << lot.Erreur();
  }
  EXPECT_EQ(essai::Lire("a"), Texte("nouveau a"));
  EXPECT_EQ(essai::Lire("b"), Texte("bbb"));
  EXPECT_EQ(essai::Contenu(d.Chemin()), (std::vector<std::string>{"a", "b"}));

  {
    eprom::Lot lot;  // abandoned: nothing changes, nothing stays behind
    lot.Ouvrir("a")->Ecrire(std::string_view("perdu"));
  }
  EXPECT_EQ(essai::Lire("a"), Texte("nouveau a"));
  EXPECT_EQ(essai::Contenu(d.Chemin()), (std::vector<std::string>{"a", "b"}));
}

TEST(Lot, EnTeteRecritALaFin) {
  DossierTemp d;
  eprom::Lot lot;
  eprom::Sortie* s = lot.Ouvrir((d / "f").string());
  ASSERT_TRUE(s);
  s->Ecrire(std::string_view("....corps"));
  s->EcrireA(0, Texte("TETE"));
  EXPECT_EQ(s->Taille(), 9u);
  ASSERT_TRUE(lot.Valider());
  EXPECT_EQ(essai::Lire(d / "f"), Texte("TETEcorps"));
}

TEST(Lot, CiblesRefusees) {
  DossierTemp d;
  essai::DansDossier ici(d.Chemin());
  std::filesystem::create_directory("dossier");
  essai::Ecrire("lecture", Texte("x"));
  std::filesystem::permissions("lecture", std::filesystem::perms(0444));
  struct Cas {
    const char* cible;
    const char* raison;
  } cas[] = {
      {"dossier", "dossier : "},
      {"lecture", "lecture : "},
      {"absent/f", "absent/f : "},
      {"dossier/..", "dossier/.. : "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.cible);
    eprom::Lot lot;
    EXPECT_EQ(lot.Ouvrir(c.cible), nullptr);
    EXPECT_EQ(lot.Erreur().rfind(c.raison, 0), 0u) << lot.Erreur();
    EXPECT_FALSE(lot.Valider());
  }
  eprom::Lot deux;
  ASSERT_TRUE(deux.Ouvrir("f"));
  EXPECT_EQ(deux.Ouvrir("./f"), nullptr) << "one target twice in a lot";
  EXPECT_EQ(essai::Lire("lecture"), Texte("x"));
}

// A symbolic link at a target is replaced; what it points to is never written.
TEST(Lot, LienRemplaceJamaisSuivi) {
  DossierTemp d;
  essai::Ecrire(d / "victime", Texte("garde"));
  std::filesystem::create_symlink(d / "victime", d / "vue.png");
  eprom::Lot lot;
  lot.Ouvrir((d / "vue.png").string())->Ecrire(std::string_view("png"));
  ASSERT_TRUE(lot.Valider());
  EXPECT_FALSE(std::filesystem::is_symlink(d / "vue.png"));
  EXPECT_EQ(essai::Lire(d / "vue.png"), Texte("png"));
  EXPECT_EQ(essai::Lire(d / "victime"), Texte("garde"));
}

// What killed runs leave: temporaries (removed), an old file set aside while its target
// is gone (put back) or while its target exists (removed). Another run's live
// temporary, which it holds locked, stays.
TEST(Lot, RestesDesRunsTuesNettoyes) {
  DossierTemp d;
  essai::DansDossier ici(d.Chemin());
  essai::Ecrire(".wav2eprom~EPROM.BIN~0badf00d", Texte("reste"));
  essai::Ecrire(".wav2eprom~EPROM.WAV.ancien", Texte("ancien wav"));
  essai::Ecrire("EPROM.HEX", Texte("hex"));
  essai::Ecrire(".wav2eprom~EPROM.HEX.ancien", Texte("plus ancien"));
  essai::Ecrire(".autre~fichier", Texte("pas a nous"));
  eprom::Lot vivant;
  ASSERT_TRUE(vivant.Ouvrir("autre"));
  {
    eprom::Lot lot;
    lot.Ouvrir("sortie")->Ecrire(std::string_view("s"));
    ASSERT_TRUE(lot.Valider());
  }
  const auto noms = essai::Contenu(d.Chemin());
  EXPECT_EQ(
      std::count_if(noms.begin(), noms.end(),
                    [](const std::string& n) { return n.rfind(".wav2eprom~autre~", 0) == 0; }),
      1)
      << "the live run's temporary stays";
  std::vector<std::string> autres;
  for (const auto& n : noms)
    if (n.rfind(".wav2eprom~autre~", 0) != 0) autres.push_back(n);
  EXPECT_EQ(autres,
            (std::vector<std::string>{".autre~fichier", "EPROM.HEX", "EPROM.WAV", "sortie"}));
  EXPECT_EQ(essai::Lire("EPROM.WAV"), Texte("ancien wav"));
  EXPECT_EQ(essai::Lire("EPROM.HEX"), Texte("hex"));
}

// A source that is not a regular file is refused at once with E2; one whose length
// cannot be found gives E5, never the false E4.
TEST(SourcesEtranges, RefuseesSansBloquer) {
  DossierTemp d;
  const auto fifo = d / "tube.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Cas {
    std::string chemin;
    std::uint32_t erreurs;
  } cas[] = {
      {fifo.string(), 0x0002},        // no writer: open must not block
      {"/dev/zero", 0x0002},          // a device
      {"/proc/self/status", 0x0008},  // its end cannot be sought
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.chemin);
    eprom::FenetreMemoire f;
    f.Etat.NomFichierWav = c.chemin;
    f.Etat.FichierValide = true;
    EXPECT_EQ(eprom::ConvertirWav(f), c.erreurs);
    ASSERT_EQ(f.Boites.size(), 1u);
    EXPECT_NE(f.Boites[0].Texte, "Impossible de réserver assez de mémoire !");
  }
  // A pipe on standard input, through the CLI.
  const auto r = Executer({"/bin/sh", "-c", "echo RIFF | \"$0\" /dev/stdin", kCli}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Erreurs.find("Impossible d'ouvrir le fichier !"), std::string::npos) << r.Erreurs;
}

// A newline or an escape sequence in a name cannot break or fake report lines.
TEST(SourcesEtranges, CaracteresDeControleEchappes) {
  DossierTemp d;
  const std::string nom = "faux\nConversion du fichier réussie !\x1B[2J.wav";
  std::filesystem::copy_file(kDemo, d / nom);
  const auto r = Executer({kCli, nom}, d.Chemin());
  EXPECT_EQ(r.Code, 0) << r.Erreurs;
  EXPECT_NE(r.Sortie.find("Analyse du fichier " + (d.Chemin() / "").string() +
                          "faux\\nConversion du fichier réussie !\\x1B[2J.wav :\n"),
            std::string::npos)
      << r.Sortie;
}

TEST(Cli, SortieStandardPerdueDonne1) {
  DossierTemp d;
  for (const char* redirection : {">/dev/full", ">&-"}) {
    SCOPED_TRACE(redirection);
    const auto r =
        Executer({"/bin/sh", "-c", std::string("exec \"$0\" \"$1\" ") + redirection, kCli, kDemo},
                 d.Chemin());
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Erreurs.find("wav2eprom-cli : la sortie standard n'a pas pu être écrite : "),
              std::string::npos)
        << r.Erreurs;
  }
}

// --apercu naming the source or the image's files is a usage error that touches
// nothing; so is preparer writing over its own source, under any spelling.
TEST(Cli, FichiersAnnexesQuiRemplaceraientLesAutres) {
  DossierTemp d;
  std::filesystem::copy_file(kDemo, d / "src.wav");
  std::filesystem::create_hard_link(d / "src.wav", d / "lien.wav");
  essai::Ecrire(d / "EPROM.BIN", Texte("bin"));
  const Octets source = essai::Lire(d / "src.wav");
  const std::vector<std::vector<std::string>> cas = {
      {kCli, "--apercu", "src.wav", "src.wav"},
      {kCli, "--apercu", "./lien.wav", "src.wav"},
      {kCli, "--apercu", "EPROM.BIN", "src.wav"},
      {kCli, "--apercu", (d / "EPROM.WAV").string(), "src.wav"},
      {kCli, "--apercu", "EPROM.HEX", "src.wav"},
      {kCli, "preparer", "src.wav", "src.wav"},
      {kCli, "preparer", "src.wav", "lien.wav"},
      {kCli, "preparer", "src.wav", "../" + d.Chemin().filename().string() + "/src.wav"},
  };
  for (const auto& args : cas) {
    SCOPED_TRACE(testing::PrintToString(args));
    const auto r = Executer(args, d.Chemin());
    EXPECT_EQ(r.Code, 2) << r.Erreurs;
    EXPECT_EQ(essai::Lire(d / "src.wav"), source);
    EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), Texte("bin"));
    EXPECT_EQ(essai::Contenu(d.Chemin()),
              (std::vector<std::string>{"EPROM.BIN", "lien.wav", "src.wav"}));
  }
}

TEST(Cli, HexAncienSignale) {
  DossierTemp d;
  ASSERT_EQ(Executer({kCli, "--hex", kDemo}, d.Chemin()).Code, 0);
  const Octets hex = essai::Lire(d / "EPROM.HEX");
  const auto r = Executer({kCli, "--memoire", "27c64", kDemo}, d.Chemin());
  EXPECT_EQ(r.Code, 0);
  EXPECT_NE(r.Erreurs.find("EPROM.HEX appartient à une image antérieure"), std::string::npos)
      << r.Erreurs;
  EXPECT_EQ(essai::Lire(d / "EPROM.HEX"), hex) << "warned about, not removed";
}

// A failing side file leaves the whole set as it was, the HEX with the image.
TEST(Cli, ApercuOuHexEnEchecRienNeChange) {
  DossierTemp d;
  ASSERT_EQ(Executer({kCli, "--hex", "--apercu", "vue.png", kDemo}, d.Chemin()).Code, 0);
  const auto avant = essai::Contenu(d.Chemin());
  std::vector<Octets> contenus;
  for (const auto& n : avant) contenus.push_back(essai::Lire(d / n));
  for (const char* lectureSeule : {"EPROM.HEX", "vue.png"}) {
    SCOPED_TRACE(lectureSeule);
    std::filesystem::permissions(d / lectureSeule, std::filesystem::perms(0444));
    const auto r =
        Executer({kCli, "--hex", "--apercu", "vue.png", "--memoire", "27c64", kDemo}, d.Chemin());
    std::filesystem::permissions(d / lectureSeule, std::filesystem::perms(0644));
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Erreurs.find(std::string("impossible d'écrire ") + lectureSeule + " : "),
              std::string::npos)
        << r.Erreurs;
    EXPECT_EQ(essai::Contenu(d.Chemin()), avant);
    for (std::size_t i = 0; i < avant.size(); ++i)
      EXPECT_EQ(essai::Lire(d / avant[i]), contenus[i]);
  }
}

}  // namespace
