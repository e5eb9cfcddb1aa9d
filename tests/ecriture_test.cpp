// The writing mechanism and the files around a run: odd sources, side files that would
// replace the source or the image, strays of killed runs, honest exit codes.
#include "ecriture.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "conversion.h"
#include "fenetre_memoire.h"
#include "journal.h"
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
    eprom::FichierDuLot* a = lot.Ouvrir("a");
    eprom::FichierDuLot* b = lot.Ouvrir("b");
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
  eprom::FichierDuLot* s = lot.Ouvrir((d / "f").string());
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
  for (const char* autre : {"./f", "F"}) {
    eprom::Lot deux;
    ASSERT_TRUE(deux.Ouvrir("f"));
    EXPECT_EQ(deux.Ouvrir(autre), nullptr) << "one target twice in a lot";
    EXPECT_EQ(deux.Erreur(), std::string(autre) + " : nommé deux fois");
  }
  EXPECT_EQ(essai::Lire("lecture"), Texte("x"));
}

// A target that became a folder between its opening and the placing stays a folder.
TEST(Lot, CibleDevenueDossierRefusee) {
  DossierTemp d;
  essai::Ecrire(d / "EPROM.BIN", Texte("ancien"));
  eprom::Lot lot;
  eprom::FichierDuLot* s = lot.Ouvrir((d / "EPROM.BIN").string());
  ASSERT_TRUE(s && s->Ecrire(std::string_view("nouveau")));
  std::filesystem::remove(d / "EPROM.BIN");
  std::filesystem::create_directory(d / "EPROM.BIN");
  EXPECT_FALSE(lot.Valider());
  EXPECT_EQ(lot.Erreur().rfind((d / "EPROM.BIN").string() + " : ", 0), 0u) << lot.Erreur();
  EXPECT_TRUE(std::filesystem::is_directory(d / "EPROM.BIN"));
  EXPECT_EQ(essai::Contenu(d.Chemin()), (std::vector<std::string>{"EPROM.BIN"}));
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

// A run that died at some point of its lot, as its journal and files show it. The next
// run in the folder finishes the lot when every target holds its new file, and undoes
// it otherwise; it removes only what the journal names.
class Abandon {
 public:
  explicit Abandon(const std::filesystem::path& d) : d_(d) {}

  // A target with an old content (or none), and its temporary with the new one.
  void Cible(const std::string& nom, const char* ancien, const std::string& nouveau) {
    eprom::journal::Entree e;
    e.nom = nom;
    if (ancien) {
      essai::Ecrire(d_ / nom, Texte(ancien));
      e.ancien = Id(nom);
    }
    const std::string temp = Temp(entrees_.size());
    essai::Ecrire(d_ / temp, Texte(nouveau));
    e.nouveau = Id(temp);
    e.prevu = true;
    entrees_.push_back(e);
  }
  // The placements the dead run made, each one a single step of the writer.
  void Echanger(std::size_t k) {
    ASSERT_EQ(::renameat2(AT_FDCWD, (d_ / Temp(k)).c_str(), AT_FDCWD,
                          (d_ / entrees_[k].nom).c_str(), RENAME_EXCHANGE),
              0);
  }
  void MettreDeCote(std::size_t k) {
    std::filesystem::rename(d_ / entrees_[k].nom, d_ / eprom::journal::NomMisDeCote(kId, k));
  }
  void Renommer(std::size_t k) { std::filesystem::rename(d_ / Temp(k), d_ / entrees_[k].nom); }
  // The journal as the run left it; `prevues`: how many p lines it had written, and
  // without its c lines when a power cut took them.
  void Journal(std::size_t prevues, bool cibles = true) {
    struct stat st {};
    ASSERT_EQ(::stat(d_.c_str(), &st), 0);
    std::string texte = eprom::journal::LigneEntete() +
                        eprom::journal::LigneDossier(eprom::journal::IdentiteDe(st), d_.string());
    for (const auto& e : entrees_) texte += cibles ? eprom::journal::LigneCible(e) : "";
    for (std::size_t k = 0; k < prevues; ++k) texte += eprom::journal::LignePrevue(k, entrees_[k]);
    essai::Ecrire(d_ / eprom::journal::NomJournal(kId), Texte(texte));
  }
  std::string Temp(std::size_t k) const { return eprom::journal::NomTemporaire(kId, k); }

  static constexpr const char* kId = "00112233aabbccdd";

 private:
  eprom::journal::Identite Id(const std::string& nom) const {
    return eprom::journal::IdentiteDe(AT_FDCWD, (d_ / nom).string());
  }
  std::filesystem::path d_;
  std::vector<eprom::journal::Entree> entrees_;
};

TEST(Lot, RunMortRepris) {
  struct Cas {
    const char* nom;
    std::function<void(Abandon&)> mort;
    const char* bin;  // what EPROM.BIN and EPROM.WAV hold afterwards (null: absent)
    const char* wav;
  } cas[] = {
      {"tué avant sa première mise en place", [](Abandon& a) { a.Journal(2); }, "ancien bin",
       "ancien wav"},
      {"tué avant d'écrire ses lignes p", [](Abandon& a) { a.Journal(0); }, "ancien bin",
       "ancien wav"},
      {"coupure : ses lignes c perdues, ses temporaires sur disque",
       [](Abandon& a) { a.Journal(0, false); }, "ancien bin", "ancien wav"},
      {"BIN échangé, WAV pas encore",
       [](Abandon& a) {
         a.Journal(2);
         a.Echanger(0);
       },
       "ancien bin", "ancien wav"},
      {"BIN échangé, WAV mis de côté (sans échange), pas encore remplacé",
       [](Abandon& a) {
         a.Journal(2);
         a.Echanger(0);
         a.MettreDeCote(1);
       },
       "ancien bin", "ancien wav"},
      {"tout placé, anciens pas encore retirés",
       [](Abandon& a) {
         a.Journal(2);
         a.Echanger(0);
         a.MettreDeCote(1);
         a.Renommer(1);
       },
       "nouveau bin", "nouveau wav"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemp d;
    Abandon a(d.Chemin());
    a.Cible("EPROM.BIN", "ancien bin", "nouveau bin");
    a.Cible("EPROM.WAV", "ancien wav", "nouveau wav");
    c.mort(a);
    eprom::Reprendre(d.Chemin().string());
    EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), Texte(c.bin));
    EXPECT_EQ(essai::Lire(d / "EPROM.WAV"), Texte(c.wav));
    EXPECT_EQ(essai::Contenu(d.Chemin()), (std::vector<std::string>{"EPROM.BIN", "EPROM.WAV"}));
  }
  // A new file placed by the dead run goes when the lot is undone.
  DossierTemp d;
  Abandon a(d.Chemin());
  a.Cible("EPROM.BIN", nullptr, "nouveau bin");
  a.Cible("EPROM.WAV", nullptr, "nouveau wav");
  a.Journal(2);
  a.Renommer(0);
  eprom::Reprendre(d.Chemin().string());
  EXPECT_TRUE(essai::Contenu(d.Chemin()).empty());
}

// Only what a journal of this user lists, and only when no live run holds it.
TEST(Lot, RienQueLeSien) {
  DossierTemp d;
  essai::DansDossier ici(d.Chemin());
  const std::vector<std::string> sosies = {
      ".wav2eprom~EPROM.BIN~0badf00d", ".wav2eprom~passwd.ancien", ".wav2eprom~notes",
      ".wav2eprom~0123456789abcdef.journal",  // not a journal: no header
      std::string(".wav2eprom~0123456789abcdef~0")};
  for (const auto& n : sosies) essai::Ecrire(n, Texte("pas à nous"));
  // A journal that a live run holds: its temporary stays.
  Abandon vivant(d.Chemin());
  vivant.Cible("vivant", "ancien", "nouveau");
  vivant.Journal(1);
  const int verrou = ::open(eprom::journal::NomJournal(Abandon::kId).c_str(), O_RDONLY);
  ASSERT_GE(verrou, 0);
  ASSERT_EQ(::flock(verrou, LOCK_EX), 0);
  {
    eprom::Lot lot;
    lot.Ouvrir("sortie")->Ecrire(std::string_view("s"));
    ASSERT_TRUE(lot.Valider()) << lot.Erreur();
  }
  for (const auto& n : sosies) EXPECT_EQ(essai::Lire(n), Texte("pas à nous")) << n;
  EXPECT_EQ(essai::Lire(vivant.Temp(0)), Texte("nouveau"));
  EXPECT_FALSE(std::filesystem::exists("passwd"));
  ::close(verrou);
  // Its run gone, the next lot undoes it.
  {
    eprom::Lot lot;
    lot.Ouvrir("sortie")->Ecrire(std::string_view("t"));
    ASSERT_TRUE(lot.Valider()) << lot.Erreur();
  }
  EXPECT_FALSE(std::filesystem::exists(vivant.Temp(0)));
  EXPECT_EQ(essai::Lire("vivant"), Texte("ancien"));
  EXPECT_EQ(essai::Lire("sortie"), Texte("t"));
}

// Root finishes no one else's lot: another account's journal is left as it is.
TEST(Lot, JournalDUnAutreIgnore) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another account";
  DossierTemp d;
  Abandon a(d.Chemin());
  a.Cible("EPROM.BIN", "ancien", "nouveau");
  a.Journal(1);
  a.Echanger(0);
  for (const auto& n : essai::Contenu(d.Chemin()))
    ASSERT_EQ(::lchown((d / n).c_str(), 65534, 65534), 0);
  eprom::Reprendre(d.Chemin().string());
  EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), Texte("nouveau"));
  EXPECT_EQ(essai::Contenu(d.Chemin()).size(), 3u);
}

TEST(Lot, MemeFichierPossible) {
  DossierTemp d;
  essai::DansDossier ici(d.Chemin());
  std::filesystem::create_directory("sous");
  essai::Ecrire("a", Texte("a"));
  std::filesystem::create_hard_link("a", "sous/lien");
  struct Cas {
    const char* a;
    const char* b;
    bool meme;
  } cas[] = {
      {"EPROM.BIN", "eprom.bin", true},  {"sous/Vue.PNG", "./sous/vue.png", true},
      {"été.png", "ÉTÉ.PNG", true},      {"sous/lien", "a", true},
      {"EPROM.BIN", "EPROM.WAV", false}, {"sous/a", "a", false},
      {"e\xFF.png", "E\xFF.PNG", true},  {"EPROM.BIN", "EPROM.BIN~", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(eprom::PeutEtreLeMemeFichier(c.a, c.b), c.meme);
  }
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
      {kCli, "--apercu", "eprom.s19", "src.wav"},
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

TEST(Cli, HexEtSrecAnciensSignales) {
  DossierTemp d;
  ASSERT_EQ(Executer({kCli, "--hex", "--srec", kDemo}, d.Chemin()).Code, 0);
  const Octets hex = essai::Lire(d / "EPROM.HEX"), srec = essai::Lire(d / "EPROM.S19");
  auto r = Executer({kCli, "--memoire", "27c64", kDemo}, d.Chemin());
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(essai::Lignes(r.Erreurs),
            (std::vector<std::string>{
                "wav2eprom-cli : attention : EPROM.HEX appartient à une image antérieure ; il n'a "
                "pas été remplacé (--hex le récrit)",
                "wav2eprom-cli : attention : EPROM.S19 appartient à une image antérieure ; il n'a "
                "pas été remplacé (--srec le récrit)"}));
  EXPECT_EQ(essai::Lire(d / "EPROM.HEX"), hex) << "warned about, not removed";
  EXPECT_EQ(essai::Lire(d / "EPROM.S19"), srec) << "warned about, not removed";
  // Written again with its option, it is this image's.
  r = Executer({kCli, "--memoire", "27c64", "--srec", kDemo}, d.Chemin());
  EXPECT_EQ(essai::Lignes(r.Erreurs).size(), 1u) << r.Erreurs;
  EXPECT_EQ(Executer({kCli, "verifier", "EPROM.S19"}, d.Chemin()).Code, 0);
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
    EXPECT_NE(r.Erreurs.find(std::string(lectureSeule) + " : écriture impossible : "),
              std::string::npos)
        << r.Erreurs;
    EXPECT_EQ(essai::Contenu(d.Chemin()), avant);
    for (std::size_t i = 0; i < avant.size(); ++i)
      EXPECT_EQ(essai::Lire(d / avant[i]), contenus[i]);
  }
}

}  // namespace
