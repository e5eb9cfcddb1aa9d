// A window without a screen, for the tests, the fuzzer and the benchmarks: it records
// the report, the boxes and the preview calls and draws the overview into a pixel grid.
// Its files go to disk, or to the writer it is given.
#pragma once

#include <string>
#include <vector>

#include "apercu.h"
#include "ecriture_disque.h"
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
  int Fermetures = 0;
  int Ouvertures = 0;
  bool ApercuDessine = false;
  // Report clears, boxes and preview calls, in order.
  std::vector<std::string> Journal;
  // Where the files go instead of the disk, when set.
  Ecrivain* AutreEcrivain = nullptr;

  EtatSelection& Selection() override { return Etat; }
  void EffacerRapport() override {
    Rapport.clear();
    Journal.push_back("EffacerRapport");
  }
  void AjouterLigne(const std::string& ligne) override { Rapport.push_back(ligne); }
  void BoiteMessage(const std::string& texte, const std::string& titre) override {
    Boites.push_back({texte, titre});
    Journal.push_back("Boite");
  }
  bool Option(OptionRun option) override;
  void AfficherNom(const std::string& texte) override { Nom = texte; }
  SurfaceApercu* Apercu() override {
    ApercuDessine = true;
    return &Grille;
  }
  void FermerEcoute() override {
    ++Fermetures;
    Journal.push_back("FermerEcoute");
  }
  void OuvrirEcoute() override {
    ++Ouvertures;
    Journal.push_back("OuvrirEcoute");
  }
  Ecrivain& Ecriture() override { return AutreEcrivain ? *AutreEcrivain : disque_; }

 private:
  EcrivainDisque disque_;
};

}  // namespace eprom
