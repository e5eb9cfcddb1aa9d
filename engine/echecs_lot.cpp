// How a lot remembers its first failure, the same whether its files go to disk or stay in
// memory.
#include "ecriture.h"
#include "interruption.h"
#include "raisons.h"

namespace eprom {

bool FichierDuLot::Ecrire(std::string_view texte) {
  return Ecrire({reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()});
}

bool FichierDuLot::Arrete() const {
  return !lot_.Erreur().empty();
}

bool FichierDuLot::Echec(int erreur) {
  lot_.Echouer(chemin_, erreur);
  return false;
}

void Lot::Echouer(const std::string& chemin, int erreur) {
  Echouer(chemin, RaisonSysteme(erreur));
}

void Lot::Echouer(const std::string& chemin, const std::string& raison) {
  if (!erreur_.empty()) return;
  erreurFichier_ = chemin;
  erreurRaison_ = raison;
  erreur_ = chemin.empty() ? raison : chemin + " : " + raison;
}

bool Lot::Interrompu() const {
  return Interruption() != 0;
}

}  // namespace eprom
