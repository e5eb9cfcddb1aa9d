// The disk's writer. Each file of a lot is written whole into a temporary beside its
// target; a journal beside the first target names the temporaries and, before any target
// changes, the contents of each new file and of what it replaces; then all the files of the lot are
// placed together under a lock on their folders, the folders are synced, the replaced files removed
// and the journal last. After a failure the lot puts back what it placed; after a crash or a power
// cut, the next lot in the folder (or Reprendre) finishes or undoes it from the journal, by the
// contents it records. Every target then holds its old content or its new one, and the lot's files
// go together. Only the names a journal of this program lists are ever removed or renamed, and only
// when they hold a content it recorded. ecriture.cpp tells the protocol.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ecriture.h"
#include "journal.h"
#include "temoin.h"

namespace eprom {

class LotDisque;

class FichierDisque final : public FichierDuLot {
 public:
  bool Ecrire(std::span<const std::uint8_t> octets) override;
  using FichierDuLot::Ecrire;
  bool Repeter(std::uint8_t octet, std::uint64_t nombre) override;
  bool EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets) override;
  // The CRC-32 of what was written, as the journal records it.
  std::uint32_t Crc32() const { return crc_; }
  ~FichierDisque() override;

 private:
  friend class LotDisque;
  FichierDisque(LotDisque& lot, std::size_t rang, std::string chemin);
  void Suivre(std::span<const std::uint8_t> octets);

  std::size_t rang_;  // its entry in the lot's journal
  int fd_ = -1;
  // The CRC-32 of what was written, and the file's first bytes, which EcrireA may change.
  std::uint32_t crc_ = 0;
  static constexpr std::size_t kDebut = 4096;
  std::vector<std::uint8_t> debut_;
};

// How long a lot waits for a folder that another run holds, unless told otherwise.
inline constexpr std::chrono::seconds kAttenteVerrou{30};

class LotDisque final : public Lot {
 public:
  // `temoin` hears of waits and of lots left as they were; the standard one when null.
  // `attente`: the longest wait for a folder's lock.
  explicit LotDisque(Temoin* temoin = nullptr, std::chrono::seconds attente = kAttenteVerrou);
  ~LotDisque() override;  // removes whatever was not placed, and the journal

  // The target, when it exists, must be a regular file with a write bit set (or a
  // symbolic link, which is replaced, never followed).
  FichierDisque* Ouvrir(const std::string& chemin) override;
  // Flushes every file, then places them all or none, durably. A replaced file's mode,
  // owner, group, ACL and extended attributes pass to the file that replaces it, where
  // the system allows.
  bool Valider() override;

 private:
  friend class FichierDisque;
  struct Dossier {
    std::string chemin;
    int fd = -1;
    journal::Identite id;
  };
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
  std::vector<std::unique_ptr<FichierDisque>> fichiers_;
  std::vector<journal::Entree> entrees_;
  Temoin& temoin_;
  std::chrono::seconds attente_;
  std::string id_;
  int journal_ = -1;
  bool conclu_ = false;
};

// Finishes or undoes the lots of this user that died writing in `dossier`, when no live
// run holds the folder; what it cannot put right it keeps, and tells `temoin` (the
// standard witness when null). A command calls it before anything else, even when it
// ends up writing nothing.
void Reprendre(const std::string& dossier, Temoin* temoin = nullptr);

// Lots on disk, each with `temoin` (the standard witness when null) and `attente`.
class EcrivainDisque final : public Ecrivain {
 public:
  explicit EcrivainDisque(Temoin* temoin = nullptr, std::chrono::seconds attente = kAttenteVerrou)
      : temoin_(temoin), attente_(attente) {}
  std::unique_ptr<Lot> NouveauLot() override;
  void Reprendre(const std::string& dossier) override;

 private:
  Temoin* temoin_;
  std::chrono::seconds attente_;
};

// Two paths that may name one file: the same file, or the same name but for case in the
// same folder, by lower or by upper case (exFAT, FAT and others ignore case).
bool PeutEtreLeMemeFichier(const std::string& a, const std::string& b);

// The prefix of every name the writer gives its journals and temporaries.
inline constexpr std::string_view kPrefixeTemporaire = ".wav2eprom~";

}  // namespace eprom
