// The calls the page's script makes of the engine, beside the run's own
// (fenetre_page.cpp): the choice of a file, the memory type, and the files of a run made
// in the worker, placed here as if made here.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "ecriture.h"
#include "fenetre_page.h"
#include "fichiers_eprom.h"
#include "selection.h"

using eprom::web::FenetreDeLaPage;

namespace {

// The lot of a run made in the worker, while its files come in.
std::unique_ptr<eprom::Lot>& LotRecu() {
  static std::unique_ptr<eprom::Lot> lot;
  return lot;
}

}  // namespace

extern "C" {

// A file accepted by the file input or dropped on the page, by the name under which the
// script put it in the current directory.
EMSCRIPTEN_KEEPALIVE void PageChoisir(const char* nom) {
  eprom::ChoisirSource(FenetreDeLaPage(), nom);
}

// Whether a name is the preview file's, which a run keeps for itself.
EMSCRIPTEN_KEEPALIVE int PageReserve(const char* nom) {
  return eprom::CheminReserve(nom) ? 1 : 0;
}

// The selection dropped, without a word: a run in the worker dropped it, and showed it.
EMSCRIPTEN_KEEPALIVE void PageOublier() {
  eprom::OublierSelection(FenetreDeLaPage().Selection());
}

// The memory type picked in the list, or the one already set for any other index; gives
// its size in ko.
EMSCRIPTEN_KEEPALIVE std::uint32_t PageTypeMemoire(int index) {
  eprom::EtatSelection& s = FenetreDeLaPage().Selection();
  if (index >= 0 && index < static_cast<int>(eprom::kTypesMemoire.size()))
    s.TailleMem = eprom::kTypesMemoire[static_cast<std::size_t>(index)].Taille;
  return s.TailleMem / 1024;
}

// The files of a run made in the worker, placed together as its own lot would have
// been: PageLot, PageDansLot for each file, then PagePlacerLot with the run's checksum
// block. Each gives 1, or 0 when memory is short; nothing is placed then.
EMSCRIPTEN_KEEPALIVE int PageLot() {
  try {
    LotRecu() = FenetreDeLaPage().Ecriture().NouveauLot();
  } catch (const std::bad_alloc&) {
    LotRecu().reset();
  }
  return LotRecu() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int PageDansLot(const char* nom, const std::uint8_t* p, std::uint32_t n) {
  try {
    eprom::FichierDuLot* f = LotRecu() ? LotRecu()->Ouvrir(nom) : nullptr;
    return f && f->Ecrire(std::span<const std::uint8_t>(p, n)) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

EMSCRIPTEN_KEEPALIVE int PagePlacerLot(const char* resume) {
  std::unique_ptr<eprom::Lot> lot = std::move(LotRecu());
  try {
    if (!lot || !lot->Valider()) return 0;
    eprom::web::Resume() = resume;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

// The header of a preview file at p, n bytes long: its rate, or 0 when the header is not
// what a run writes.
EMSCRIPTEN_KEEPALIVE std::uint32_t PageFrequenceWav(const std::uint8_t* p, std::uint32_t n) {
  const auto e = eprom::LireEnteteWav({p, n});
  return e ? e->FrequenceEch : 0;
}

}  // extern "C"
