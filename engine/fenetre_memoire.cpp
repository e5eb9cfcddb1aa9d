#include "fenetre_memoire.h"

namespace eprom {

void FenetreMemoire::AjouterLigne(const std::string& ligne) {
  Rapport.push_back(ligne);
  // Not flushed line by line: before a box, and by the caller once the run is over.
  if (SortieRapport) {
    std::fwrite(ligne.data(), 1, ligne.size(), SortieRapport);
    std::fputc('\n', SortieRapport);
  }
}

void FenetreMemoire::BoiteMessage(const std::string& texte, const std::string& titre) {
  Boites.push_back({texte, titre});
  Journal.push_back("Boite");
  if (!SortieBoites) return;
  if (SortieRapport) std::fflush(SortieRapport);  // the lines before the box come first
  // "\r\n" in a box text is a line break.
  std::string lignes;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte.compare(i, 2, "\r\n") == 0) {
      lignes += '\n';
      ++i;
    } else {
      lignes += texte[i];
    }
  }
  const std::string boite = titre + '\n' + lignes + '\n';
  std::fwrite(boite.data(), 1, boite.size(), SortieBoites);
  std::fflush(SortieBoites);
}

namespace {
class SurfaceNulle final : public SurfaceApercu {
 public:
  void Remplir() override {}
  void CouleurTrait(Couleur) override {}
  void DeplacerVers(int, int) override {}
  void TracerVers(int, int) override {}
};
}  // namespace

SurfaceApercu& FenetreMemoire::Apercu() {
  ApercuDessine = true;
  if (GarderApercu) return Grille;
  static SurfaceNulle nulle;
  return nulle;
}

bool FenetreMemoire::Option(OptionRun option) {
  switch (option) {
    case OptionRun::Tronquer:
      return Tronquer;
    case OptionRun::VolIn:
      return VolIn;
    case OptionRun::VolOut:
      return VolOut;
    case OptionRun::Ajouter:
      return Ajouter;
  }
  return false;
}

}  // namespace eprom
