// The command line's failures in French under any locale: the last line names the file
// and the reason, with the system's reasons in French and their accents.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "outils.h"

namespace {

using essai::DossierTemp;
using essai::Executer;
using essai::Lignes;
using essai::Octets;

// Runs the command-line program on missing, unreadable, unrecognised and unwritable files, and
// compares its exit code and last error line with exact French texts. One folder is prepared with
// the needed permissions, a locally built French locale and, where root can mount it, a read-only
// file system. The whole table of cases then runs under three locales and must give the same
// lines. The programs run without root's rights, since root would pass the permission checks.
const std::string kCli = WAV2EPROM_CLI;
const std::string kDemo = WAV2EPROM_DEMO;

TEST(Langue, RaisonsEnFrancaisDansToutesLesLocales) {
  DossierTemp d;
  // The unprivileged user must be able to write here, so that a refusal comes from the file or
  // folder a case names.
  std::filesystem::permissions(d.Chemin(), std::filesystem::perms::all);
  // A French locale of our own, so that nothing is needed from the machine but its data.
  const std::filesystem::path locales = d / "locales";
  std::filesystem::create_directory(locales);
  // Zero means the locale was built. Otherwise the failure is recorded, the French round is
  // skipped and the other two still run.
  const bool francais = std::system(("localedef -i fr_FR -f UTF-8 '" +
                                     (locales / "fr_FR.UTF-8").string() + "' 2>/dev/null")
                                        .c_str()) == 0;
  EXPECT_TRUE(francais) << "localedef from the locales package";

  essai::Ecrire(d / "demo.wav", essai::Lire(kDemo));
  essai::Ecrire(d / "prive.wav", essai::Lire(kDemo));
  essai::Ecrire(d / "texte.wav", Octets(2000, 'a'));
  std::filesystem::permissions(d / "prive.wav", std::filesystem::perms::none);
  std::filesystem::create_directory(d / "ro");
  // 0555 lets the user enter and list the folder but not create files in it.
  std::filesystem::permissions(d / "ro", std::filesystem::perms(0555));

  struct Cas {
    std::vector<std::string> args;
    std::string ligne;
    int code = 1;  // 2 for a chip's file that cannot be read
  };
  // Names are relative to the test folder, where the programs run. Accented commands are accepted,
  // and the message gives them without accents: "préparer" answers as "preparer".
  std::vector<Cas> cas = {
      {{"absent.wav"}, "wav2eprom-cli : absent.wav : Aucun fichier ou dossier de ce type"},
      {{"prive.wav"}, "wav2eprom-cli : prive.wav : Permission non accordée"},
      {{"texte.wav"},
       "wav2eprom-cli : texte.wav : ce n'est pas un fichier WAV (il ne commence pas par « RIFF » "
       "« WAVE »)"},
      {{"--hex", "--apercu", "ro/v.png", "demo.wav"},
       "wav2eprom-cli : ro/v.png : écriture impossible : Permission non accordée"},
      {{"préparer", "absent.wav", "o.wav"},
       "wav2eprom-cli preparer : absent.wav : Aucun fichier ou dossier de ce type"},
      {{"preparer", "texte.wav", "o.wav"},
       "wav2eprom-cli preparer : texte.wav : format de son non reconnu"},
      {{"preparer", "demo.wav", "ro/o.wav"},
       "wav2eprom-cli preparer : ro/o.wav : écriture impossible : Permission non accordée"},
      {{"extraire", "prive.wav", "x.wav"},
       "wav2eprom-cli extraire : prive.wav : Permission non accordée",
       2},
      {{"vérifier", "absent.bin"},
       "wav2eprom-cli verifier : absent.bin : Aucun fichier ou dossier de ce type",
       2},
      {{"assembler", "--memoire", "27c64", "ro", "demo.wav"},
       "wav2eprom-cli assembler : ro/EPROM.BIN : écriture impossible : Permission non accordée"},
  };
  // A read-only file system, where root may mount one.
  struct Montage {
    // `monte` becomes true after a successful mount, so the destructor undoes just that, even when
    // an assertion leaves the test early. Being declared after `d`, it unmounts before the folder
    // is removed.
    std::filesystem::path dossier;
    bool monte = false;
    ~Montage() {
      if (monte && std::system(("umount '" + dossier.string() + "'").c_str()) != 0)
        ADD_FAILURE() << "umount " << dossier;
    }
  } rofs{d / "rofs"};
  std::filesystem::create_directory(rofs.dossier);
  rofs.monte =
      essai::EstRoot() &&
      std::system(
          ("mount -t tmpfs -o ro tmpfs '" + rofs.dossier.string() + "' 2>/dev/null").c_str()) == 0;
  // Without the mount the folder would be an ordinary one and the expected reason would be wrong,
  // so the case is added here and not in the table.
  if (rofs.monte)
    cas.push_back({{"--apercu", "rofs/v.png", "demo.wav"},
                   "wav2eprom-cli : rofs/v.png : écriture impossible : Système de fichiers "
                   "accessible en lecture seulement"});
  // The user the cases run as reaches the programs and the suppressions there.
  const std::string cli = essai::ProgrammesPourTous(kCli, d / "programmes");
  const std::filesystem::path supp = d / "programmes/lsan_locpath.supp";
  std::filesystem::copy_file(WAV2EPROM_LSAN_LOCPATH, supp);
  // The copy must be readable by the user the programs run as, whatever the mode of the original.
  std::filesystem::permissions(supp, std::filesystem::perms(0644));
  for (const std::string locale : {"C.UTF-8", "fr_FR.UTF-8", "POSIX"}) {
    if (locale == "fr_FR.UTF-8" && !francais) continue;
    for (const auto& c : cas) {
      SCOPED_TRACE(locale + " " + testing::PrintToString(c.args));
      std::vector<std::string> args = {cli};
      args.insert(args.end(), c.args.begin(), c.args.end());
      // The lambda sets the environment and drops root for the program being run. If root cannot
      // be dropped it exits with 125, which no case expects, so the failure shows as a wrong code.
      const auto r = Executer(args, d.Chemin(), [&] {
        ::setenv("LOCPATH", locales.c_str(), 1);
        ::setenv("LSAN_OPTIONS", ("print_suppressions=0:suppressions=" + supp.string()).c_str(), 1);
        ::setenv("LC_ALL", locale.c_str(), 1);
        // Root reads and writes anything: the refusals are a user's.
        if (essai::EstRoot() && !essai::DevenirPersonne()) ::_exit(125);
      });
      EXPECT_EQ(r.Code, c.code) << r.Erreurs;
      // An assertion, because back() on an empty list is undefined.
      ASSERT_FALSE(Lignes(r.Erreurs).empty());
      EXPECT_EQ(Lignes(r.Erreurs).back(), c.ligne) << r.Erreurs;
      // A question mark is what an accent commonly becomes when converted to a character set
      // without it, the risk under POSIX.
      EXPECT_EQ(r.Erreurs.find('?'), std::string::npos) << r.Erreurs;
      EXPECT_EQ(r.Erreurs.find("preparer SOURCE"), std::string::npos) << "no hint: " << r.Erreurs;
    }
  }
  // Failed commands must not leave an output file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(d / "o.wav"));
  EXPECT_FALSE(std::filesystem::exists(d / "EPROM.BIN"));
}

}  // namespace
