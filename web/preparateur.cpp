// The page's worker, for what would hold the page too long. The preparation: a
// recording among the worker's files to an 8-bit mono WAV for the memory, by the command
// line's pipeline; the worker's script reads the result through the calls below. And the
// conversion of a large source, by the page's own run (fenetre_page.cpp), on the
// selection the page made.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ecriture_memoire.h"
#include "fenetre_page.h"
#include "memoires.h"
#include "preparation.h"
#include "refus.h"
#include "selection.h"
#include "source_mono.h"
#include "texte.h"

// clang-format off
EM_JS(void, PreparateurAvancer, (int pourMille), { postMessage({avance: pourMille / 1000}); });
// clang-format on

namespace eprom::web {
namespace {

// Says the file by the name the user chose, not by its place in the worker.
class SuiviPage final : public preparation::Suivi {
 public:
  SuiviPage(std::string chemin, std::string nom)
      : chemin_(std::move(chemin)), nom_(std::move(nom)) {}
  void Signaler(const std::string& message) override {
    std::string m = message;
    for (std::size_t i = m.find(chemin_); i != std::string::npos;
         i = m.find(chemin_, i + nom_.size()))
      m.replace(i, chemin_.size(), nom_);
    avis += m + "\n";
  }
  void Avancer(double fait) override {
    const int p = static_cast<int>(fait * 1000);
    if (p == dernier_) return;
    dernier_ = p;
    PreparateurAvancer(p);
  }
  void EchecEcriture(const Lot&) override { avis += "mémoire insuffisante pour le résultat\n"; }
  std::string avis;

 private:
  const std::string chemin_, nom_;
  int dernier_ = -1;
};

struct Sortie {
  std::string Nom, Resume, Avis;
  std::vector<std::uint8_t> Octets;
  std::uint32_t Frequence = 0;  // the rate the header declares, for the browser's decoding
};
Sortie sortie;

}  // namespace
}  // namespace eprom::web

extern "C" {

// Prepares `source` for memory `memoire` (its index) at `frequence` Hz: at the rate that
// fits the memory when -1, at preparer's default when 0; under the name NOM-27cXXX.wav.
// 1 when prepared; 0 on failure, with the reason in PreparationAvis(); 2 when libsndfile
// does not read the file, which the browser then decodes, with libsndfile's reason and
// the rate the file's header declares (PreparationFrequence()).
EMSCRIPTEN_KEEPALIVE int PreparerPage(const char* source, const char* nom, int memoire,
                                      int frequence, int normaliser, int tramage, int rogner) {
  using namespace eprom;
  using namespace eprom::web;
  sortie = {};
  preparation::Reglages r;
  r.Memoire = kTypesMemoire[static_cast<std::size_t>(memoire)];
  if (frequence > 0) r.Frequence = static_cast<std::uint32_t>(frequence);
  r.Ajuster = frequence < 0;
  r.Normaliser = normaliser != 0;
  r.Tramage = tramage != 0;
  r.Rogner = rogner != 0;
  if (const preparation::SourceMono essai(source); !essai.Ouverte()) {
    // libsndfile's reason, without the worker's path, for when the browser fails too.
    const std::string prefixe = Echapper(source) + " : ";
    sortie.Avis = essai.Erreur();
    if (sortie.Avis.starts_with(prefixe)) sortie.Avis.erase(0, prefixe.size());
    sortie.Frequence = FrequenceDuSon(source);
    return 2;
  }

  sortie.Nom = NomPrepare(nom, r.Memoire);
  EcrivainMemoire memoireLot;
  SuiviPage suivi(Echapper(source), Echapper(nom));
  preparation::Resultat resultat;
  bool prepare = false;
  {
    const std::unique_ptr<Lot> lot = memoireLot.NouveauLot();
    prepare = preparation::Preparer(source, sortie.Nom, r, *lot, suivi, resultat);
  }
  if (prepare) {
    sortie.Octets = *memoireLot.Fichier(sortie.Nom);
    sortie.Resume = preparation::Resume(r, resultat);
    for (const std::string& avis : {preparation::ConseilNormaliser(r, resultat),
                                    preparation::Depassement(sortie.Nom, r, resultat)})
      if (!avis.empty()) suivi.avis += avis + "\n";
  }
  sortie.Avis = suivi.avis;
  return prepare ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* PreparationNom() {
  return eprom::web::sortie.Nom.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* PreparationResume() {
  return eprom::web::sortie.Resume.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* PreparationAvis() {
  return eprom::web::sortie.Avis.c_str();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PreparationOctets() {
  return eprom::web::sortie.Octets.data();
}
EMSCRIPTEN_KEEPALIVE std::uint32_t PreparationTaille() {
  return static_cast<std::uint32_t>(eprom::web::sortie.Octets.size());
}
EMSCRIPTEN_KEEPALIVE std::uint32_t PreparationFrequence() {
  return eprom::web::sortie.Frequence;
}
EMSCRIPTEN_KEEPALIVE void PreparationLiberer() {
  eprom::web::sortie = {};
}

// The page's selection, for a conversion here: `nom` in the current folder, valid or not,
// for a memory of `tailleMem` bytes.
EMSCRIPTEN_KEEPALIVE void PageSelectionner(const char* nom, int valide, std::uint32_t tailleMem) {
  eprom::EtatSelection& s = eprom::web::FenetreDeLaPage().Selection();
  s.NomFichierWav = valide ? nom : "";
  s.FichierValide = valide != 0;
  s.TailleMem = tailleMem;
}
}
