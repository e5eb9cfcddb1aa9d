// The page's writer. A browser gives a page no folder to write into, no lock and no
// fsync: a lot's files are held in memory, then placed together among the page's files,
// which the page offers as downloads. All or none, as on disk: a lot that fails places
// nothing and the files of the last run that succeeded stay as they were.
#include <cerrno>
#include <map>
#include <new>

#include "ecriture.h"
#include "fichiers_places.h"

namespace eprom {

namespace {

using Octets = std::vector<std::uint8_t>;

// What each file of a lot not yet placed holds.
std::map<const FichierDuLot*, Octets>& Contenus() {
  static std::map<const FichierDuLot*, Octets> contenus;
  return contenus;
}

std::map<std::string, Octets>& Places() {
  static std::map<std::string, Octets> places;
  return places;
}

}  // namespace

const std::vector<std::uint8_t>* FichierPlace(const std::string& nom) {
  const auto i = Places().find(nom);
  return i == Places().end() ? nullptr : &i->second;
}

// --- FichierDuLot ---

FichierDuLot::FichierDuLot(Lot& lot, std::size_t rang, std::string chemin)
    : lot_(lot), rang_(rang), chemin_(std::move(chemin)) {}

FichierDuLot::~FichierDuLot() {
  Contenus().erase(this);
}

bool FichierDuLot::Ecrire(std::span<const std::uint8_t> octets) {
  return EcrireA(taille_, octets);
}

bool FichierDuLot::Ecrire(std::string_view texte) {
  return Ecrire({reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()});
}

bool FichierDuLot::Repeter(std::uint8_t octet, std::uint64_t nombre) {
  if (!lot_.erreur_.empty()) return false;
  Octets& c = Contenus()[this];
  if (nombre > c.max_size() - c.size()) return Echec(EFBIG);
  try {
    c.insert(c.end(), static_cast<std::size_t>(nombre), octet);
  } catch (const std::bad_alloc&) {
    return Echec(ENOMEM);
  }
  taille_ = c.size();
  return true;
}

bool FichierDuLot::EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets) {
  if (!lot_.erreur_.empty()) return false;
  Octets& c = Contenus()[this];
  if (position > c.max_size() || octets.size() > c.max_size() - position) return Echec(EFBIG);
  try {
    const std::size_t fin = static_cast<std::size_t>(position) + octets.size();
    if (fin > c.size()) c.resize(fin);
  } catch (const std::bad_alloc&) {
    return Echec(ENOMEM);
  }
  std::copy(octets.begin(), octets.end(), c.begin() + static_cast<std::ptrdiff_t>(position));
  taille_ = c.size();
  return true;
}

// --- Lot ---

Lot::Lot(Temoin* temoin) : temoin_(temoin ? *temoin : TemoinStandard()) {}

Lot::~Lot() = default;  // the files not placed go with their FichierDuLot

FichierDuLot* Lot::Ouvrir(const std::string& chemin) {
  if (!erreur_.empty()) return nullptr;
  try {
    auto s = std::unique_ptr<FichierDuLot>(new FichierDuLot(*this, fichiers_.size(), chemin));
    Contenus()[s.get()];
    fichiers_.push_back(std::move(s));
  } catch (const std::bad_alloc&) {
    Echouer(chemin, ENOMEM);
    return nullptr;
  }
  return fichiers_.back().get();
}

bool Lot::Valider() {
  if (!erreur_.empty() || conclu_) return false;
  // Every name gets its place first; only then are the contents swapped in, which
  // cannot fail: so either every file is placed or none is.
  try {
    for (const auto& s : fichiers_) Places().try_emplace(s->chemin_);
  } catch (const std::bad_alloc&) {
    Echouer({}, ENOMEM);
    return false;
  }
  for (const auto& s : fichiers_) Places()[s->chemin_].swap(Contenus()[s.get()]);
  conclu_ = true;
  return true;
}

// No journal is ever left in memory.
void Reprendre(const std::string&, Temoin*) {}

}  // namespace eprom
