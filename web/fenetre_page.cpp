#include "fenetre_page.h"

#include <emscripten.h>

#include <new>
#include <vector>

#include "conversion.h"
#include "fichiers_eprom.h"
#include "intel_hex.h"
#include "resume.h"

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

void SurfacePage::Remplir() {
  grille_.Remplir();
  change_ = true;
}

void SurfacePage::TracerVers(int x, int y) {
  grille_.TracerVers(x, y);
  change_ = true;
}

void SurfacePage::Envoyer() {
  if (!change_ || !grille_.Pixels()) return;
  change_ = false;
  PageImage(grille_.Pixels(), kLargeurImage * kHauteurImage);
}

void FenetrePage::EffacerRapport() {
  PageEffacerRapport();
}
void FenetrePage::AjouterLigne(const std::string& ligne) {
  PageLigne(ligne.c_str());
}
void FenetrePage::BoiteMessage(const std::string& texte, const std::string& titre) {
  surface_.Envoyer();
  PageBoite(texte.c_str(), titre.c_str());
}
bool FenetrePage::Option(OptionRun option) {
  return PageOption(static_cast<int>(option)) != 0;
}
void FenetrePage::AfficherNom(const std::string& texte) {
  PageNom(texte.c_str());
}
void FenetrePage::FermerEcoute() {
  PageFermerEcoute();
}
void FenetrePage::OuvrirEcoute() {
  surface_.Envoyer();
  PageOuvrirEcoute();
}

FenetrePage& FenetreDeLaPage() {
  static FenetrePage fenetre;
  return fenetre;
}

std::string& Resume() {
  static std::string resume;
  return resume;
}

}  // namespace eprom::web

using eprom::web::FenetreDeLaPage;
using eprom::web::FenetrePage;
using eprom::web::Resume;

extern "C" {

// The Convert button: the run, with EPROM.HEX in its lot. Gives the run's Erreurs.
EMSCRIPTEN_KEEPALIVE std::uint32_t PageConvertir() {
  FenetrePage& f = FenetreDeLaPage();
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

// Whether a file is selected, which a run then reads; a run that finds it too small drops
// it.
EMSCRIPTEN_KEEPALIVE int PageValide() {
  return FenetreDeLaPage().Selection().FichierValide ? 1 : 0;
}

// The checksum block of the last successful run, as the command line prints it.
EMSCRIPTEN_KEEPALIVE const char* PageResume() {
  return Resume().c_str();
}

// A file the runs placed: its bytes and, in *taille, its length; null when there is none.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PageFichier(const char* nom, std::uint32_t* taille) {
  const std::vector<std::uint8_t>* f = FenetreDeLaPage().Fichiers().Fichier(nom);
  *taille = f ? static_cast<std::uint32_t>(f->size()) : 0;
  return f ? f->data() : nullptr;
}

}  // extern "C"
