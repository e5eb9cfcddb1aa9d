// The writer's interface. Every file the program writes goes through a Lot: its files
// are written whole, then placed together by Valider, all or none. After a failure the
// targets keep what they held. Two writers implement it: the disk's (ecriture_disque.h),
// durable and recoverable after a crash, and the memory's (ecriture_memoire.h), for the
// page, which a browser gives no folder. Both keep the first failure the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace eprom {

class Lot;

// One file of a lot, a temporary until the lot is placed. Writes after a failure do
// nothing and give false; the lot remembers the first failure.
class FichierDuLot {
 public:
  virtual ~FichierDuLot() = default;
  FichierDuLot(const FichierDuLot&) = delete;
  FichierDuLot& operator=(const FichierDuLot&) = delete;

  virtual bool Ecrire(std::span<const std::uint8_t> octets) = 0;
  bool Ecrire(std::string_view texte);
  virtual bool Repeter(std::uint8_t octet, std::uint64_t nombre) = 0;
  // Overwrites bytes written earlier (a header whose counts are known only at the end);
  // past the end, the gap reads as zeros.
  virtual bool EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets) = 0;
  std::uint64_t Taille() const { return taille_; }

 protected:
  FichierDuLot(Lot& lot, std::string chemin) : lot_(lot), chemin_(std::move(chemin)) {}
  // Notes `erreur` as the lot's failure, when it is the first; gives false.
  bool Echec(int erreur);
  // The lot has failed: nothing more is written.
  bool Arrete() const;

  Lot& lot_;
  std::string chemin_;  // as the caller named it, for messages
  std::uint64_t taille_ = 0;
};

class Lot {
 public:
  virtual ~Lot() = default;  // what was not placed goes
  Lot(const Lot&) = delete;
  Lot& operator=(const Lot&) = delete;

  // A new file to write at `chemin`. Null on failure; Erreur() says why.
  virtual FichierDuLot* Ouvrir(const std::string& chemin) = 0;
  // Places every file, or none. True when every target now holds its new content.
  virtual bool Valider() = 0;
  // An interruption was noted (see interruption.h): a long writer stops early.
  bool Interrompu() const;
  // The first failure: the file's name and the system's reason; empty when none.
  const std::string& Erreur() const { return erreur_; }
  // The same in two parts: the file (empty for an interruption), and the reason.
  const std::string& ErreurFichier() const { return erreurFichier_; }
  const std::string& ErreurRaison() const { return erreurRaison_; }

 protected:
  Lot() = default;
  friend class FichierDuLot;
  void Echouer(const std::string& chemin, int erreur);
  void Echouer(const std::string& chemin, const std::string& raison);

 private:
  std::string erreur_, erreurFichier_, erreurRaison_;
};

// Where a run's files go: its lots, and the putting right of lots that died there.
class Ecrivain {
 public:
  virtual ~Ecrivain() = default;
  virtual std::unique_ptr<Lot> NouveauLot() = 0;
  // Finishes or undoes what lots of this writer left unfinished in `dossier`; a command
  // calls it before anything else, even when it ends up writing nothing.
  virtual void Reprendre(const std::string& dossier) = 0;
};

}  // namespace eprom
