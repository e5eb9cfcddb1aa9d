// Every file the program writes goes through a Lot: each file is written whole into a
// temporary beside its target; a journal beside the first target names the temporaries
// and, before any target changes, the contents of each new file and of what it replaces;
// then all the files of the lot are placed together under a lock on their folders, the
// folders are synced, the replaced files removed and the journal last. After a failure the
// lot puts back what it placed; after a crash or a power cut, the next lot in the folder
// (or Reprendre) finishes or undoes it from the journal, by the contents it records.
// Every target then holds its old content or its new one, and the lot's files go
// together. Only the names a journal of this program lists are ever removed or renamed,
// and only when they hold a content it recorded. ecriture.cpp tells the protocol.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal.h"
#include "temoin.h"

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
  // The CRC-32 of what was written, as the journal records it.
  std::uint32_t Crc32() const { return crc_; }

  ~FichierDuLot();
  FichierDuLot(const FichierDuLot&) = delete;
  FichierDuLot& operator=(const FichierDuLot&) = delete;

 private:
  friend class Lot;
  FichierDuLot(Lot& lot, std::size_t rang, std::string chemin);
  bool Echec(int erreur);
  void Suivre(std::span<const std::uint8_t> octets);

  Lot& lot_;
  std::size_t rang_;    // its entry in the lot's journal
  std::string chemin_;  // as the caller named it, for messages
  int fd_ = -1;
  std::uint64_t taille_ = 0;
  // The CRC-32 of what was written, and the file's first bytes, which EcrireA may change.
  std::uint32_t crc_ = 0;
  static constexpr std::size_t kDebut = 4096;
  std::vector<std::uint8_t> debut_;
};

class Lot {
 public:
  // `temoin` hears of waits and of lots left as they were; the standard one when null.
  explicit Lot(Temoin* temoin = nullptr);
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
  static std::string CheminAbsolu(const Dossier& d);

  std::vector<Dossier> dossiers_;
  std::vector<std::unique_ptr<FichierDuLot>> fichiers_;
  std::vector<journal::Entree> entrees_;
  Temoin& temoin_;
  std::string id_;
  int journal_ = -1;
  bool conclu_ = false;
  std::string erreur_, erreurFichier_, erreurRaison_;
};

// Finishes or undoes the lots of this user that died writing in `dossier`, when no live
// run holds the folder; what it cannot put right it keeps, and tells `temoin` (the
// standard witness when null). A command calls it before anything else, even when it
// ends up writing nothing.
void Reprendre(const std::string& dossier, Temoin* temoin = nullptr);

// Two paths that may name one file: the same file, or the same name but for case in the
// same folder, by lower or by upper case (exFAT, FAT and others ignore case).
bool PeutEtreLeMemeFichier(const std::string& a, const std::string& b);

// The prefix of every name the writer gives its journals and temporaries.
inline constexpr std::string_view kPrefixeTemporaire = ".wav2eprom~";

}  // namespace eprom
