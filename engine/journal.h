// A lot's journal: what a run is about to change, written and synced before it changes
// anything, so that whoever writes in the folder next can finish or undo the run if it
// died. This file reads and writes journals and takes folder locks; changing names is
// the writer's alone (ecriture.cpp).
//
//   wav2eprom journal 1
//   d DEV INO HEXPATH           a folder of the lot; the first holds the journal
//   c FOLDER HEXNAME            a target; its temporary is NomTemporaire(id, k), k the
//                               target's rank among the c lines
//   p K NDEV NINO ODEV OINO     target K about to be placed: the temporary's identity and
//                               the replaced file's (0 0 when there is none)
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lecture.h"

namespace eprom::journal {

struct Identite {
  dev_t dev = 0;
  ino_t ino = 0;
  bool Existe() const { return ino != 0; }
  friend bool operator==(const Identite&, const Identite&) = default;
};
Identite IdentiteDe(const struct stat& st);
// The name's own identity (a link is not followed); none when there is no such name.
Identite IdentiteDe(int dossier, const std::string& nom);

struct Entree {
  std::size_t dossier = 0;  // rank among the lot's folders
  std::string nom;          // the target's name in its folder
  Identite nouveau;         // the temporary, unknown to a reader without a p line
  Identite ancien;          // the replaced file
  bool prevu = false;       // a p line was written: placing may have begun
};

std::string NomJournal(const std::string& id);
std::string NomTemporaire(const std::string& id, std::size_t k);
// Where a replaced file waits while its target is placed, on a file system that cannot
// exchange two names.
std::string NomMisDeCote(const std::string& id, std::size_t k);

std::string LigneEntete();
std::string LigneDossier(const Identite& dossier, const std::string& chemin);
std::string LigneCible(const Entree& e);
std::string LignePrevue(std::size_t k, const Entree& e);

// What a journal says.
struct Contenu {
  std::vector<Identite> dossiers;
  std::vector<std::string> chemins;
  std::vector<Entree> entrees;
};

// The id of a journal's name, or nothing when the name is not a journal's.
std::optional<std::string> IdDuJournal(std::string_view nom);

// The names in the folder `fd` that begin like the writer's.
std::vector<std::string> NomsALEcrivain(int fd);

// The journal `nom`, open and locked, when it is a regular file of this user that no live
// run holds; an empty descriptor otherwise.
Descripteur OuvrirAbandonne(int dossier, const std::string& nom);

// The content of an open journal; nothing when it is not one the writer wrote. A journal
// cut by a crash ends in a partial line, which is left out: lines are written in order,
// so a missing p line only means its placement had not begun.
std::optional<Contenu> Lire(int fd);

// True when every target holds its new file. `dossiers` holds the folders' descriptors
// by rank.
bool ToutPlace(const std::vector<Entree>& entrees, const std::vector<int>& dossiers);

// The other folders of an abandoned lot, open and locked; nothing when one of them is out
// of reach or busy: a later run will finish the lot.
std::optional<std::vector<Descripteur>> AutresDossiers(const Contenu& c);

// Takes the folder's lock, waiting at most 30 s and saying so on stderr after a second.
// 0, or ETIMEDOUT past the bound, EINTR when an interruption was noted, or the errno.
int Verrouiller(int fd);
inline constexpr int kAttenteMaxSecondes = 30;

// The folder's absolute path as the system knows it, for messages and journals.
std::string CheminDe(int fd, const std::string& defaut);

// A folder whose file system cannot sync a directory has nothing more to flush.
bool SynchroniserDossier(int fd);

}  // namespace eprom::journal
