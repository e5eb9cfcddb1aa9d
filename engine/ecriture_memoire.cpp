/*
 * Keeps the files of a lot as byte vectors in memory, and hands them to the writer's table of
 * names when the lot is validated. Repeated, appended and positioned writes all grow a file
 * through Etendre, which charges the growth to one count shared by the writer's lots. Validating
 * or destroying a lot gives its bytes back, so the writer must outlive its lots.
 */
#include "ecriture_memoire.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace eprom {

// --- FichierMemoire ---

FichierMemoire::FichierMemoire(LotMemoire& lot, std::string chemin)
    : FichierDuLot(lot, std::move(chemin)) {}

bool FichierMemoire::Etendre(std::uint64_t fin) {
  if (fin <= octets_.size()) return true;
  EcrivainMemoire& e = static_cast<LotMemoire&>(lot_).ecrivain_;
  const std::uint64_t plus = fin - octets_.size();
  if (fin > octets_.max_size()) return Echec(EFBIG);
  // The inner min keeps the unsigned subtraction from wrapping. With a limit of 100 and 90 in use,
  // growing a file from 10 to 25 bytes asks for 15 where 10 remain, and fails.
  if (plus > e.limite_ - std::min(e.limite_, e.enCours_)) return Echec(ENOMEM);
  try {
    octets_.resize(static_cast<std::size_t>(fin));
  } catch (const std::bad_alloc&) {
    return Echec(ENOMEM);
  }
  // Counted only once the resize has succeeded, so the count matches the bytes the lots really
  // hold.
  e.enCours_ += plus;
  taille_ = fin;
  return true;
}

bool FichierMemoire::Ecrire(std::span<const std::uint8_t> octets) {
  return EcrireA(taille_, octets);
}

bool FichierMemoire::Repeter(std::uint8_t octet, std::uint64_t nombre) {
  if (Arrete()) return false;
  const std::uint64_t debut = taille_;
  if (nombre > std::numeric_limits<std::uint64_t>::max() - debut) return Echec(EFBIG);
  if (!Etendre(debut + nombre)) return false;
  std::fill(octets_.begin() + static_cast<std::ptrdiff_t>(debut), octets_.end(), octet);
  return true;
}

bool FichierMemoire::EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets) {
  if (Arrete()) return false;
  if (octets.size() > std::numeric_limits<std::uint64_t>::max() - position) return Echec(EFBIG);
  // In a 10-byte file, 4 bytes at position 2 change no size; at position 12 they make it 16, with
  // bytes 10 and 11 zero.
  if (!Etendre(std::max<std::uint64_t>(taille_, position + octets.size()))) return false;
  std::copy(octets.begin(), octets.end(), octets_.begin() + static_cast<std::ptrdiff_t>(position));
  return true;
}

// --- LotMemoire ---

FichierMemoire* LotMemoire::Ouvrir(const std::string& chemin) {
  if (!Erreur().empty()) return nullptr;
  try {
    fichiers_.push_back(std::unique_ptr<FichierMemoire>(new FichierMemoire(*this, chemin)));
  } catch (const std::bad_alloc&) {
    Echouer(chemin, ENOMEM);
    return nullptr;
  }
  return fichiers_.back().get();
}

bool LotMemoire::Valider() {
  if (!Erreur().empty() || conclu_) return false;
  // Every name gets its place first; only then are the contents swapped in, which
  // cannot fail: so either every file is placed or none is.
  auto& places = ecrivain_.places_;
  try {
    for (const auto& f : fichiers_) places.try_emplace(f->chemin_);
  } catch (const std::bad_alloc&) {
    Echouer({}, ENOMEM);
    return false;
  }
  for (const auto& f : fichiers_) {
    // Must precede the swap, after which octets_ holds the replaced content, never counted here.
    ecrivain_.enCours_ -= f->octets_.size();
    places[f->chemin_].swap(f->octets_);
    // Emptied so that the destructor subtracts nothing for a placed file.
    f->octets_ = {};
  }
  conclu_ = true;
  return true;
}

LotMemoire::~LotMemoire() {
  for (const auto& f : fichiers_) ecrivain_.enCours_ -= f->octets_.size();
}

// --- EcrivainMemoire ---

std::unique_ptr<Lot> EcrivainMemoire::NouveauLot() {
  return std::make_unique<LotMemoire>(*this);
}

// Sees placed files only; null when the name is absent.
const std::vector<std::uint8_t>* EcrivainMemoire::Fichier(const std::string& nom) const {
  const auto i = places_.find(nom);
  return i == places_.end() ? nullptr : &i->second;
}

std::vector<std::string> EcrivainMemoire::Noms() const {
  std::vector<std::string> noms;
  for (const auto& [nom, octets] : places_) noms.push_back(nom);
  return noms;
}

}  // namespace eprom
