// The page's side of the engine: the window interface over the page's elements, and the
// calls the page's script makes. Everything a run shows goes to the script as it
// happens, which shows it in order, each box holding the rest back until it is closed,
// as a modal box holds the window.
#include <emscripten.h>

#include <cstdint>
#include <new>
#include <string>

#include "apercu.h"
#include "conversion.h"
#include "ecriture.h"
#include "ecriture_memoire.h"
#include "fenetre.h"
#include "fichiers_eprom.h"
#include "intel_hex.h"
#include "resume.h"
#include "selection.h"

// clang-format off
EM_JS(void, PageEffacerRapport, (), { Module.page.evenement({quoi: "effacer"}); });
EM_JS(void, PageLigne, (const char* l), {
  Module.page.evenement({quoi: "ligne", texte: UTF8ToString(l)});
});
EM_JS(void, PageBoite, (const char* t, const char* c), {
  Module.page.evenement({quoi: "boite", texte: UTF8ToString(t), titre: UTF8ToString(c)});
});
EM_JS(int, PageOption, (int i), { return Module.page.option(i) ? 1 : 0; });
EM_JS(void, PageNom, (const char* t), {
  Module.page.evenement({quoi: "nom", texte: UTF8ToString(t)});
});
// The overview as it is now: 514 x 129 words 0xFFRRGGBB, top row first.
EM_JS(void, PageImage, (const std::uint32_t* p, int n), {
  Module.page.evenement({quoi: "image", pixels: HEAPU32.slice(p >> 2, (p >> 2) + n)});
});
EM_JS(void, PageFermerEcoute, (), { Module.page.evenement({quoi: "fermer"}); });
EM_JS(void, PageOuvrirEcoute, (), { Module.page.evenement({quoi: "ouvrir"}); });
// clang-format on

namespace eprom::web {
namespace {

// The overview grid, sent to the page whenever the page may show it: before a box, and
// when the run ends.
class SurfacePage final : public eprom::SurfaceApercu {
 public:
  void Remplir() override {
    grille_.Remplir();
    change_ = true;
  }
  void CouleurTrait(eprom::Couleur c) override { grille_.CouleurTrait(c); }
  void DeplacerVers(int x, int y) override { grille_.DeplacerVers(x, y); }
  void TracerVers(int x, int y) override {
    grille_.TracerVers(x, y);
    change_ = true;
  }
  void Envoyer() {
    if (!change_ || !grille_.Pixels()) return;
    change_ = false;
    PageImage(grille_.Pixels(), eprom::kLargeurImage * eprom::kHauteurImage);
  }

 private:
  eprom::GrilleApercu grille_;
  bool change_ = false;
};

class FenetrePage final : public eprom::Fenetre {
 public:
  eprom::EtatSelection& Selection() override { return etat_; }
  void EffacerRapport() override { PageEffacerRapport(); }
  void AjouterLigne(const std::string& ligne) override { PageLigne(ligne.c_str()); }
  void BoiteMessage(const std::string& texte, const std::string& titre) override {
    surface_.Envoyer();
    PageBoite(texte.c_str(), titre.c_str());
  }
  bool Option(eprom::OptionRun option) override {
    return PageOption(static_cast<int>(option)) != 0;
  }
  void AfficherNom(const std::string& texte) override { PageNom(texte.c_str()); }
  eprom::SurfaceApercu* Apercu() override { return &surface_; }
  void FermerEcoute() override { PageFermerEcoute(); }
  void OuvrirEcoute() override {
    surface_.Envoyer();
    PageOuvrirEcoute();
  }
  eprom::Ecrivain& Ecriture() override { return fichiers_; }
  void FinDuRun() { surface_.Envoyer(); }
  // The files the runs placed, which the page offers as downloads.
  const eprom::EcrivainMemoire& Fichiers() const { return fichiers_; }

 private:
  eprom::EcrivainMemoire fichiers_;
  eprom::EtatSelection etat_;
  SurfacePage surface_;
};

FenetrePage& Fenetre() {
  static FenetrePage fenetre;
  return fenetre;
}

// The checksum block of the last run that wrote its files.
std::string& Resume() {
  static std::string resume;
  return resume;
}

}  // namespace
}  // namespace eprom::web

using eprom::web::Fenetre;
using eprom::web::FenetrePage;
using eprom::web::Resume;

extern "C" {

// A file accepted by the file input or dropped on the page, by the name under which the
// script put it in the current directory.
EMSCRIPTEN_KEEPALIVE void PageChoisir(const char* nom) {
  eprom::ChoisirSource(Fenetre(), nom);
}

// Whether a name is the preview file's, which a run keeps for itself.
EMSCRIPTEN_KEEPALIVE int PageReserve(const char* nom) {
  return eprom::CheminReserve(nom) ? 1 : 0;
}

// The memory type picked in the list, or the one already set for any other index; gives
// its size in ko.
EMSCRIPTEN_KEEPALIVE std::uint32_t PageTypeMemoire(int index) {
  if (index >= 0 && index < static_cast<int>(eprom::kTypesMemoire.size()))
    Fenetre().Selection().TailleMem = eprom::kTypesMemoire[static_cast<std::size_t>(index)].Taille;
  return Fenetre().Selection().TailleMem / 1024;
}

// The Convert button: the run, with EPROM.HEX in its lot. Gives the run's Erreurs.
EMSCRIPTEN_KEEPALIVE std::uint32_t PageConvertir() {
  FenetrePage& f = Fenetre();
  const std::uint32_t taille = f.Selection().TailleMem;
  std::string resume;
  eprom::AjoutsAuLot ajouts;
  ajouts.Ajouter = [&](const eprom::ImageEprom& image, eprom::Lot& lot) {
    try {
      eprom::FichierDuLot* hex = lot.Ouvrir(eprom::puce::kFichierHex);
      if (!hex || !hex->Ecrire(eprom::puce::IntelHex(image))) return false;
      resume = eprom::puce::ResumeImage(image, taille);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  std::uint32_t erreurs = 0;
  try {
    erreurs = eprom::ConvertirWav(f, &ajouts);
  } catch (const std::bad_alloc&) {
    // What the run could not hold; nothing was placed.
    erreurs = eprom::bits::kMemoire;
    f.BoiteMessage("Impossible de réserver assez de mémoire !", " Erreur de conversion :");
  }
  f.FinDuRun();
  if (erreurs == 0) Resume() = std::move(resume);
  return erreurs;
}

// The checksum block of the last successful run, as the command line prints it.
EMSCRIPTEN_KEEPALIVE const char* PageResume() {
  return Resume().c_str();
}

// A file the runs placed: its bytes and, in *taille, its length; null when there is none.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PageFichier(const char* nom, std::uint32_t* taille) {
  const std::vector<std::uint8_t>* f = Fenetre().Fichiers().Fichier(nom);
  *taille = f ? static_cast<std::uint32_t>(f->size()) : 0;
  return f ? f->data() : nullptr;
}

// The header of a preview file at p, n bytes long: its rate, or 0 when the header is not
// what a run writes.
EMSCRIPTEN_KEEPALIVE std::uint32_t PageFrequenceWav(const std::uint8_t* p, std::uint32_t n) {
  const auto e = eprom::LireEnteteWav({p, n});
  return e ? e->FrequenceEch : 0;
}

}  // extern "C"
