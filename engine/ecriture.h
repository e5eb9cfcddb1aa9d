// Every file the program writes goes through a Lot: each file is written whole into a
// temporary beside its target; a journal beside the first target names the temporaries
// and, once they are synced, what each one replaces; then all the files of the lot are
// placed together under a lock on their folders, the folders are synced and the journal
// removed. After a failure the lot puts back what it placed; after a crash or a power
// cut, the next lot in the folder (or Reprendre) finishes or undoes it from the journal.
// Every target then holds its old content or its new one, and the lot's files go
// together. Only what a journal of this user lists is ever removed or renamed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal.h"

namespace eprom {

class Lot;

// One file of a lot, a temporary until the lot is placed. Writes after a failure do
// nothing and give false; the lot remembers the first failure.
class FichierDuLot {
 public:
  bool Ecrire(std::span<const std::uint8_t> octets);
  bool Ecrire(std::string_view texte);
  bool Repeter(std::uint8_t octet, std::uint64_t nombre);
  // Overwrites bytes written earlier (a header whose counts are known only at the end).
  bool EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets);
  std::uint64_t Taille() const { return taille_; }

  ~FichierDuLot();
  FichierDuLot(const FichierDuLot&) = delete;
  FichierDuLot& operator=(const FichierDuLot&) = delete;

 private:
  friend class Lot;
  FichierDuLot(Lot& lot, std::size_t rang, std::string chemin);
  bool Echec(int erreur);

  Lot& lot_;
  std::size_t rang_;    // its entry in the lot's journal
  std::string chemin_;  // as the caller named it, for messages
  int fd_ = -1;
  std::uint64_t taille_ = 0;
};

class Lot {
 public:
  Lot();
  ~Lot();  // removes whatever was not placed, and the journal
  Lot(const Lot&) = delete;
  Lot& operator=(const Lot&) = delete;

  // A new file to write at `chemin`. The target, when it exists, must be a regular file
  // with a write bit set (or a symbolic link, which is replaced, never followed).
  // Null on failure; Erreur() says why.
  FichierDuLot* Ouvrir(const std::string& chemin);
  // Flushes every file, then places them all or none. True when every target now holds
  // its new content, durably. A replaced file's mode, owner, group, ACL and extended
  // attributes pass to the file that replaces it, where the system allows.
  bool Valider();
  // An interruption was noted (see interruption.h): a long writer stops early.
  bool Interrompu() const;
  // The first failure: the file's name and the system's reason; empty when none.
  const std::string& Erreur() const { return erreur_; }
  // The same in two parts: the file (empty for an interruption), and the reason.
  const std::string& ErreurFichier() const { return erreurFichier_; }
  const std::string& ErreurRaison() const { return erreurRaison_; }

 private:
  friend class FichierDuLot;
  struct Dossier {
    std::string chemin;
    int fd = -1;
    journal::Identite id;
  };
  void Echouer(const std::string& chemin, int erreur);
  void Echouer(const std::string& chemin, const std::string& raison);
  int DossierDe(const std::string& chemin, std::string& nom);
  // `chemin`: the target that brings the folder in, for messages.
  bool Joindre(Dossier& d, const std::string& chemin);
  bool CreerJournal(const Dossier& d, const std::string& chemin);
  bool Noter(const std::string& ligne);
  bool CibleAcceptable(const std::string& chemin, std::size_t dossier, const std::string& nom);
  bool Verrouiller();
  bool Verrouiller(const Dossier& d);
  bool Relever(std::size_t k);
  bool Preparer();
  bool PlacerTout();
  bool SynchroniserDossiers();
  void Conclure(bool enAvant);
  std::vector<int> Descripteurs() const;

  std::vector<Dossier> dossiers_;
  std::vector<std::unique_ptr<FichierDuLot>> fichiers_;
  std::vector<journal::Entree> entrees_;
  std::string id_;
  int journal_ = -1;
  bool conclu_ = false;
  std::string erreur_, erreurFichier_, erreurRaison_;
};

// Finishes or undoes the lots of this user that died writing in `dossier`, when no live
// run holds the folder. A command calls it before anything else, even when it ends up
// writing nothing.
void Reprendre(const std::string& dossier);

// Two paths that may name one file: the same file, or the same name but for case in the
// same folder (exFAT, FAT and others ignore case).
bool PeutEtreLeMemeFichier(const std::string& a, const std::string& b);

// The prefix of every name the writer gives its journals and temporaries.
inline constexpr std::string_view kPrefixeTemporaire = ".wav2eprom~";

}  // namespace eprom
