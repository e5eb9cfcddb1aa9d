// The memory's writer, for the page: a browser gives a page no folder to write into, no
// lock and no fsync. A lot's files are held in memory, then placed together among the
// writer's files, by the names the run gave them. All or none, as on disk: a lot that
// fails places nothing, and the files of the last lot that succeeded stay as they were.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ecriture.h"

namespace eprom {

class EcrivainMemoire;
class LotMemoire;

class FichierMemoire final : public FichierDuLot {
 public:
  bool Ecrire(std::span<const std::uint8_t> octets) override;
  using FichierDuLot::Ecrire;
  bool Repeter(std::uint8_t octet, std::uint64_t nombre) override;
  bool EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets) override;

 private:
  friend class LotMemoire;
  FichierMemoire(LotMemoire& lot, std::string chemin);
  // Makes room for `fin` bytes; false, with the lot's failure noted, when it cannot.
  bool Etendre(std::uint64_t fin);

  std::vector<std::uint8_t> octets_;
};

class LotMemoire final : public Lot {
 public:
  explicit LotMemoire(EcrivainMemoire& ecrivain) : ecrivain_(ecrivain) {}
  ~LotMemoire() override;
  FichierMemoire* Ouvrir(const std::string& chemin) override;
  bool Valider() override;

 private:
  friend class FichierMemoire;
  EcrivainMemoire& ecrivain_;
  std::vector<std::unique_ptr<FichierMemoire>> fichiers_;
  bool conclu_ = false;
};

class EcrivainMemoire final : public Ecrivain {
 public:
  // `limite`: the bytes that the lots not yet placed may hold together; past it a write
  // fails as memory that cannot be had (ENOMEM). The browser's own bound is its heap's.
  explicit EcrivainMemoire(std::uint64_t limite = std::numeric_limits<std::uint64_t>::max())
      : limite_(limite) {}
  std::unique_ptr<Lot> NouveauLot() override;
  // No journal is ever left in memory.
  void Reprendre(const std::string&) override {}

  // The bytes last placed under `nom`; none when no lot placed such a file.
  const std::vector<std::uint8_t>* Fichier(const std::string& nom) const;
  // The names placed so far, sorted.
  std::vector<std::string> Noms() const;

 private:
  friend class LotMemoire;
  friend class FichierMemoire;
  std::map<std::string, std::vector<std::uint8_t>> places_;
  std::uint64_t limite_;
  std::uint64_t enCours_ = 0;  // bytes held by the files of lots not yet placed
};

}  // namespace eprom
