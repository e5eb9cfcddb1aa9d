// The writing mechanism and the files around a run: odd sources, side files that would
// replace the source or the image, strays of killed runs, honest exit codes.
#include "ecriture_disque.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

#include "conversion.h"
#include "fenetre_memoire.h"
#include "journal.h"
#include "outils.h"
#include "selection.h"
#include "temoin.h"
#include "texte.h"

namespace {

using essai::DossierTemp;
using essai::Executer;
using essai::Octets;

const std::string kCli = WAV2EPROM_CLI;
const std::string kDemo = WAV2EPROM_DEMO;

Octets Texte(const std::string& s) {
  return Octets(s.begin(), s.end());
}

using essai::TemoinNote;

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
    eprom::LotDisque lot;
    EXPECT_EQ(lot.Ouvrir(c.cible), nullptr);
    EXPECT_EQ(lot.Erreur().rfind(c.raison, 0), 0u) << lot.Erreur();
    EXPECT_FALSE(lot.Valider());
  }
  for (const char* autre : {"./f", "F"}) {
    eprom::LotDisque deux;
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
  eprom::LotDisque lot;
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
  eprom::LotDisque lot;
  lot.Ouvrir((d / "vue.png").string())->Ecrire(std::string_view("png"));
  ASSERT_TRUE(lot.Valider());
  EXPECT_FALSE(std::filesystem::is_symlink(d / "vue.png"));
  EXPECT_EQ(essai::Lire(d / "vue.png"), Texte("png"));
  EXPECT_EQ(essai::Lire(d / "victime"), Texte("garde"));
}

// A run that died at some point of its lot, as its journal and files show it. The next
// run in the folder finishes the lot when every target holds its new file, and undoes
// it otherwise; it removes only what the journal names, known by its content.
class Abandon {
 public:
  explicit Abandon(const std::filesystem::path& d) : d_(d) {}

  // A target with an old content (or none), and its temporary with the new one.
  void Cible(const std::string& nom, const char* ancien, const std::string& nouveau) {
    eprom::journal::Entree e;
    e.nom = nom;
    if (ancien) {
      essai::Ecrire(d_ / nom, Texte(ancien));
      e.ancien = Empreinte(ancien);
    }
    essai::Ecrire(d_ / Temp(entrees_.size()), Texte(nouveau));
    e.nouveau = Empreinte(nouveau);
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
    std::string texte = eprom::journal::LigneEntete() + eprom::journal::LigneDossier(d_.string());
    for (const auto& e : entrees_) texte += cibles ? eprom::journal::LigneCible(e) : "";
    for (std::size_t k = 0; k < prevues; ++k) texte += eprom::journal::LignePrevue(k, entrees_[k]);
    EcrireJournal(d_ / eprom::journal::NomJournal(kId), texte);
  }
  std::string Temp(std::size_t k) const { return eprom::journal::NomTemporaire(kId, k); }

  // As this program writes a journal: a file of the user, mode 0600, one link.
  static void EcrireJournal(const std::filesystem::path& p, const std::string& texte) {
    essai::Ecrire(p, Texte(texte));
    std::filesystem::permissions(p, std::filesystem::perms(0600));
  }
  static eprom::journal::Empreinte Empreinte(const std::string& contenu) {
    return {eprom::journal::Empreinte::Sorte::Fichier, contenu.size(),
            static_cast<std::uint32_t>(
                ::crc32(0, reinterpret_cast<const Bytef*>(contenu.data()), contenu.size()))};
  }

  static constexpr const char* kId = "00112233aabbccdd";

 private:
  std::filesystem::path d_;
  std::vector<eprom::journal::Entree> entrees_;
};

// Every file of the folder given a new inode, as a FAT or exFAT volume mounted again
// does: the names and contents stay, the numbers change.
void Renumeroter(const std::filesystem::path& d) {
  for (const auto& n : essai::Contenu(d)) {
    const auto p = d / n;
    const auto mode = std::filesystem::status(p).permissions();
    const Octets o = essai::Lire(p);
    std::filesystem::remove(p);
    essai::Ecrire(p, o);
    std::filesystem::permissions(p, mode);
  }
}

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
      {"BIN mis de côté, pas encore remplacé",
       [](Abandon& a) {
         a.Journal(2);
         a.MettreDeCote(0);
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
  // Each case as the run left it, then with every inode renumbered (a remount): the
  // contents decide, so the outcome is the same.
  for (const bool renumerote : {false, true}) {
    for (const auto& c : cas) {
      SCOPED_TRACE(std::string(c.nom) + (renumerote ? ", renuméroté" : ""));
      DossierTemp d;
      Abandon a(d.Chemin());
      a.Cible("EPROM.BIN", "ancien bin", "nouveau bin");
      a.Cible("EPROM.WAV", "ancien wav", "nouveau wav");
      c.mort(a);
      if (renumerote) Renumeroter(d.Chemin());
      TemoinNote t;
      eprom::Reprendre(d.Chemin().string(), &t);
      EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), Texte(c.bin));
      EXPECT_EQ(essai::Lire(d / "EPROM.WAV"), Texte(c.wav));
      EXPECT_EQ(essai::Contenu(d.Chemin()), (std::vector<std::string>{"EPROM.BIN", "EPROM.WAV"}));
      EXPECT_TRUE(t.avis.empty()) << t.avis[0];
    }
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

// When a name of the lot holds what the journal does not know, recovery cannot tell
// which way the lot went: it keeps every file and the journal, and says so.
TEST(Lot, RunMortIndecisToutGarde) {
  struct Cas {
    const char* nom;
    std::function<void(Abandon&, const std::filesystem::path&)> apres;
  } cas[] = {
      {"BIN changé depuis par un autre programme",
       [](Abandon& a, const std::filesystem::path& d) {
         a.Echanger(0);
         essai::Ecrire(d / "EPROM.BIN", Texte("autre chose"));
       }},
      {"BIN échangé, son ancien perdu",
       [](Abandon& a, const std::filesystem::path& d) {
         a.Echanger(0);
         essai::Ecrire(d / a.Temp(0), Texte("abîmé"));
       }},
      {"WAV illisible",
       [](Abandon&, const std::filesystem::path& d) {
         std::filesystem::remove(d / "EPROM.WAV");
         std::filesystem::create_directory(d / "EPROM.WAV");
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemp d;
    Abandon a(d.Chemin());
    a.Cible("EPROM.BIN", "ancien bin", "nouveau bin");
    a.Cible("EPROM.WAV", "ancien wav", "nouveau wav");
    a.Journal(2);
    c.apres(a, d.Chemin());
    const auto avant = essai::Contenu(d.Chemin());
    std::vector<Octets> contenus;
    for (const auto& n : avant)
      contenus.push_back(std::filesystem::is_directory(d / n) ? Octets{} : essai::Lire(d / n));
    for (int fois = 0; fois < 2; ++fois) {
      TemoinNote t;
      eprom::Reprendre(d.Chemin().string(), &t);
      ASSERT_EQ(essai::Contenu(d.Chemin()), avant);
      for (std::size_t i = 0; i < avant.size(); ++i) {
        if (!std::filesystem::is_directory(d / avant[i])) {
          EXPECT_EQ(essai::Lire(d / avant[i]), contenus[i]) << avant[i];
        }
      }
      ASSERT_EQ(t.avis.size(), 1u);
      EXPECT_EQ(t.avis[0], d.Chemin().string() +
                               " : une écriture interrompue ne peut être ni achevée ni défaite : "
                               "ses fichiers sont gardés, avec son journal "
                               ".wav2eprom~00112233aabbccdd.journal");
    }
  }
}

// A dead lot's temporary that another account owns (root's run gave it the replaced
// file's owner, then died before its p lines): not plainly the lot's, so it stays, with
// the journal, and is said rather than left behind unnamed.
TEST(Lot, TemporaireDUnAutreProprietaireGarde) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another account";
  DossierTemp d;
  Abandon a(d.Chemin());
  a.Cible("EPROM.BIN", "ancien bin", "nouveau bin");
  a.Cible("EPROM.WAV", "ancien wav", "nouveau wav");
  a.Journal(0);
  ASSERT_EQ(::lchown((d / a.Temp(1)).c_str(), 65534, 65534), 0);
  TemoinNote t;
  eprom::Reprendre(d.Chemin().string(), &t);
  EXPECT_EQ(essai::Contenu(d.Chemin()),
            (std::vector<std::string>{".wav2eprom~00112233aabbccdd.journal",
                                      ".wav2eprom~00112233aabbccdd~1", "EPROM.BIN", "EPROM.WAV"}));
  EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), Texte("ancien bin"));
  EXPECT_EQ(t.avis.size(), 1u);
}

// A journal of the earlier format knew files by inode numbers only, which a remount
// changes: it is kept as it is, with everything it names, and said.
TEST(Lot, JournalAncienGarde) {
  DossierTemp d;
  essai::Ecrire(d / "EPROM.BIN", Texte("nouveau"));
  essai::Ecrire(d / ".wav2eprom~00112233aabbccdd~0", Texte("ancien"));
  Abandon::EcrireJournal(d / ".wav2eprom~00112233aabbccdd.journal",
                         "wav2eprom journal 1\nd 2049 12 2f74\nc 0 455052\n"
                         "p 0 2049 999 2049 998\n");
  const auto avant = essai::Contenu(d.Chemin());
  TemoinNote t;
  eprom::Reprendre(d.Chemin().string(), &t);
  EXPECT_EQ(essai::Contenu(d.Chemin()), avant);
  EXPECT_EQ(essai::Lire(d / ".wav2eprom~00112233aabbccdd~0"), Texte("ancien"));
  EXPECT_EQ(t.avis.size(), 1u);
}

// Journals this program did not write, or that name anything but plain names in folders
// of this user: recovery acts on none of them. Each would, if trusted, take the user's
// EPROM.BIN away (it holds the "new" content the journal gives, with no old file) or the
// file outside the folder.
TEST(Lot, JournauxFabriquesSansEffet) {
  const auto hex = [](const std::string& s) {
    std::string h;
    for (const unsigned char c : s) h += eprom::Hex(c, 2);
    return h;
  };
  const auto p = [](std::size_t k, const std::string& nouveau) {
    eprom::journal::Entree e;
    e.nouveau = Abandon::Empreinte(nouveau);
    return eprom::journal::LignePrevue(k, e);
  };
  const std::string kId = Abandon::kId;
  struct Cas {
    const char* nom;
    // The journal's lines after its header and first folder, and how it is put in place.
    std::function<std::string(const std::filesystem::path& dehors)> lignes;
    std::function<void(const std::filesystem::path& journal)> poser;
    bool racine = false;
  } cas[] = {
      {"nom ..",
       [&](auto&) {
         return "c 0 " + hex("..") + "\nc 0 " + hex("absent") + "\n" + p(0, "") + p(1, "x");
       },
       [](auto&) {}},
      {"chemin qui sort du dossier",
       [&](auto&) {
         return "c 0 " + hex("../dehors/victime") + "\nc 0 " + hex("absent") + "\n" +
                p(0, "à garder") + p(1, "x");
       },
       [](auto&) {}},
      {"chemin absolu",
       [&](const std::filesystem::path& dehors) {
         return "c 0 " + hex((dehors / "victime").string()) + "\nc 0 " + hex("absent") + "\n" +
                p(0, "à garder") + p(1, "x");
       },
       [](auto&) {}},
      {"nom vide",
       [&](auto&) { return "c 0 \nc 0 " + hex("absent") + "\n" + p(0, "") + p(1, "x"); },
       [](auto&) {}},
      {"second dossier d'un autre utilisateur",
       [&](const std::filesystem::path& dehors) {
         return "d " + hex(dehors.string()) + "\nc 1 " + hex("victime") + "\nc 0 " + hex("absent") +
                "\n" + p(0, "à garder") + p(1, "x");
       },
       [](auto&) {}, true},
      {"mode 0664",
       [&](auto&) {
         return "c 0 " + hex("EPROM.BIN") + "\nc 0 " + hex("absent") + "\n" + p(0, "à moi") +
                p(1, "x");
       },
       [](const std::filesystem::path& j) {
         std::filesystem::permissions(j, std::filesystem::perms(0664));
       }},
      {"deux liens",
       [&](auto&) {
         return "c 0 " + hex("EPROM.BIN") + "\nc 0 " + hex("absent") + "\n" + p(0, "à moi") +
                p(1, "x");
       },
       [](const std::filesystem::path& j) {
         std::filesystem::create_hard_link(j, j.parent_path() / "lien");
       }},
      {"lien symbolique vers un journal",
       [&](auto&) {
         return "c 0 " + hex("EPROM.BIN") + "\nc 0 " + hex("absent") + "\n" + p(0, "à moi") +
                p(1, "x");
       },
       [](const std::filesystem::path& j) {
         const auto vrai = j.parent_path() / "vrai.journal";
         std::filesystem::rename(j, vrai);
         std::filesystem::create_symlink(vrai, j);
       }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    if (c.racine && ::geteuid() != 0) continue;  // needs another account's folder
    DossierTemp base;
    const auto d = base / "lot", dehors = base / "dehors";
    std::filesystem::create_directories(d);
    std::filesystem::create_directories(dehors);
    essai::Ecrire(dehors / "victime", Texte("à garder"));
    essai::Ecrire(d / "EPROM.BIN", Texte("à moi"));
    if (c.racine) {
      ASSERT_EQ(::chown(dehors.c_str(), 65534, 65534), 0);
    }
    const auto journal = d / eprom::journal::NomJournal(kId);
    Abandon::EcrireJournal(journal, eprom::journal::LigneEntete() +
                                        eprom::journal::LigneDossier(d.string()) +
                                        c.lignes(dehors));
    c.poser(journal);
    const auto avant = essai::Contenu(d);
    TemoinNote t;
    eprom::Reprendre(d.string(), &t);
    EXPECT_EQ(essai::Lire(dehors / "victime"), Texte("à garder"));
    EXPECT_EQ(essai::Contenu(dehors), (std::vector<std::string>{"victime"}));
    EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), Texte("à moi"));
    EXPECT_EQ(essai::Contenu(d), avant);
  }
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
    eprom::LotDisque lot;
    lot.Ouvrir("sortie")->Ecrire(std::string_view("s"));
    ASSERT_TRUE(lot.Valider()) << lot.Erreur();
  }
  for (const auto& n : sosies) EXPECT_EQ(essai::Lire(n), Texte("pas à nous")) << n;
  EXPECT_EQ(essai::Lire(vivant.Temp(0)), Texte("nouveau"));
  EXPECT_FALSE(std::filesystem::exists("passwd"));
  ::close(verrou);
  // Its run gone, the next lot undoes it.
  {
    eprom::LotDisque lot;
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
      {"EPROM.BIN", "eprom.bin", true},
      {"sous/Vue.PNG", "./sous/vue.png", true},
      {"été.png", "ÉTÉ.PNG", true},
      {"sous/lien", "a", true},
      {"EPROM.BIN", "EPROM.WAV", false},
      {"sous/a", "a", false},
      {"e\xFF.png", "E\xFF.PNG", true},
      {"EPROM.BIN", "EPROM.BIN~", false},
      // exFAT folds by upper case: both sigmas are Σ there.
      {"σ.wav", "ς.wav", true},
      {"ΣΟΦΟΣ.wav", "σοφος.wav", true},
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
