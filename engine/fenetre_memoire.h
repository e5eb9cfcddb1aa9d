// A window without a screen: it records the report, the boxes and the preview calls,
// draws the overview into a pixel grid, and may echo lines and boxes to streams.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apercu.h"
#include "fenetre.h"

namespace eprom {

struct Boite {
  std::string Texte;
  std::string Titre;
};

class FenetreMemoire final : public Fenetre {
 public:
  EtatSelection Etat;
  std::vector<std::string> Rapport;
  std::vector<Boite> Boites;
  std::string Nom = "Aucun fichier chargé...";
  bool Tronquer = true, VolIn = true, VolOut = true, Ajouter = true;
  GrilleApercu Grille;
  // Off: the overview is computed and drawn nowhere, for a caller that never shows it.
  bool GarderApercu = true;
  int Fermetures = 0;
  int Ouvertures = 0;
  bool ApercuDessine = false;
  // Report clears, boxes and preview calls, in order.
  std::vector<std::string> Journal;
  // Where lines and boxes are echoed as they come, when set.
  std::FILE* SortieRapport = nullptr;
  std::FILE* SortieBoites = nullptr;
  // Adds the caller's own files to a successful run's lot (see Fenetre::CompleterLot).
  std::function<bool(const ImageEprom&, Lot&)> Completer;
  // Why the last run's files could not be written.
  std::string Cause;

  EtatSelection& Selection() override { return Etat; }
  void EffacerRapport() override {
    Rapport.clear();
    Journal.push_back("EffacerRapport");
  }
  void AjouterLigne(const std::string& ligne) override;
  void BoiteMessage(const std::string& texte, const std::string& titre) override;
  bool Option(OptionRun option) override;
  void AfficherNom(const std::string& texte) override { Nom = texte; }
  SurfaceApercu& Apercu() override;
  void FermerEcoute() override {
    ++Fermetures;
    Journal.push_back("FermerEcoute");
  }
  void OuvrirEcoute() override {
    ++Ouvertures;
    Journal.push_back("OuvrirEcoute");
  }
  bool CompleterLot(const ImageEprom& image, Lot& lot) override {
    return !Completer || Completer(image, lot);
  }
  void CauseEchec(const std::string& cause) override { Cause = cause; }
};

}  // namespace eprom
