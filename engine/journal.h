// A lot's journal: what a run is about to change, written and synced before it changes
// anything, so that whoever writes in the folder next can finish or undo the run if it
// died. This file reads and writes journals and takes folder locks; changing names is
// the writer's alone (ecriture.cpp, whose first comment tells the whole protocol).
//
//   wav2eprom journal 2
//   d HEXPATH                   a folder of the lot, by its absolute path; the first is
//                               the journal's own
//   c FOLDER HEXNAME            a target, a plain name in that folder; its temporary is
//                               NomTemporaire(id, k), k the target's rank among the c lines
//   p K SIZE CRC KIND SIZE CRC  target K about to be placed: its new file's size and
//                               CRC-32, then the replaced file's: KIND "f" a regular file,
//                               "l" a symbolic link (its text), "-" none (0 0)
//
// Files are known by their content, never by inode numbers: FAT and exFAT through FUSE
// renumber at every mount, and a folder comes back under another device number.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lecture.h"

namespace eprom {
class Temoin;
}

namespace eprom::journal {

// Which file a name is, within one run and one mount only.
struct Identite {
  dev_t dev = 0;
  ino_t ino = 0;
  bool Existe() const { return ino != 0; }
  friend bool operator==(const Identite&, const Identite&) = default;
};
Identite IdentiteDe(const struct stat& st);
// The name's own identity (a link is not followed); none when there is no such name.
Identite IdentiteDe(int dossier, const std::string& nom);

// What a file holds: its kind, its size and the CRC-32 of its bytes (of its text for a
// symbolic link).
struct Empreinte {
  enum class Sorte : char { Aucune = '-', Fichier = 'f', Lien = 'l' };
  Sorte sorte = Sorte::Aucune;
  std::uint64_t taille = 0;
  std::uint32_t crc = 0;
  bool Existe() const { return sorte != Sorte::Aucune; }
  friend bool operator==(const Empreinte&, const Empreinte&) = default;
};

struct Entree {
  std::size_t dossier = 0;  // rank among the lot's folders
  std::string nom;          // the target's name in its folder
  Empreinte nouveau;        // the new file, known once its p line is written
  Empreinte ancien;         // the replaced file
  bool prevu = false;       // a p line was written: placing may have begun
  // The live run's own checks, never written: two names of one file, and each target
  // holding its own temporary once placed.
  Identite idNouveau, idAncien;
};

std::string NomJournal(const std::string& id);
std::string NomTemporaire(const std::string& id, std::size_t k);
// Where a replaced file waits while its target is placed, on a file system that cannot
// exchange two names.
std::string NomMisDeCote(const std::string& id, std::size_t k);

std::string LigneEntete();
std::string LigneDossier(const std::string& chemin);
std::string LigneCible(const Entree& e);
std::string LignePrevue(std::size_t k, const Entree& e);

// A name the journal may act on: not empty, not "." or "..", no "/" and no NUL.
bool NomSimple(std::string_view nom);

// What a journal says.
struct Contenu {
  std::vector<std::string> chemins;  // the folders, the journal's own first
  std::vector<Entree> entrees;
  bool ancienFormat = false;  // written by an earlier version, which knew files by inode
};

// The id of a journal's name, or nothing when the name is not a journal's.
std::optional<std::string> IdDuJournal(std::string_view nom);

// The names in the folder `fd` that begin like the writer's.
std::vector<std::string> NomsALEcrivain(int fd);

// The journal `nom`, open and locked, when it is a regular file of this user with one link
// that no live run holds; `mode` then gets its permission bits, which the writer checks
// (0600, or what the file system gives every file where it keeps no mode). Empty otherwise.
Descripteur OuvrirAbandonne(int dossier, const std::string& nom, mode_t& mode);

// The content of an open journal; nothing when it is not one the writer wrote, or names
// anything but plain names. A journal cut by a crash ends in a partial line, which is left
// out: lines are written in order, so a missing p line only means its placement had not
// begun.
std::optional<Contenu> Lire(int fd);

// The other folders of an abandoned lot, open and locked, each reached by its recorded
// path and owned by this user; nothing when one of them is not, errno saying why
// (EWOULDBLOCK: a live run holds it, and a later run will finish the lot).
std::optional<std::vector<Descripteur>> AutresDossiers(const Contenu& c);

// Takes the folder's lock, waiting at most `attente`; the witness hears of the wait. 0, or
// ETIMEDOUT past the bound, EINTR when an interruption was noted, or the errno.
int Verrouiller(int fd, Temoin& temoin, std::chrono::seconds attente);

// The folder's absolute path as the system knows it, for messages and journals.
std::string CheminDe(int fd, const std::string& defaut);

// Flushes the folder's names. A file system that cannot sync a directory (EINVAL) has
// nothing more to flush; any other failure, a read-only one included, is a failure.
bool SynchroniserDossier(int fd);

}  // namespace eprom::journal
