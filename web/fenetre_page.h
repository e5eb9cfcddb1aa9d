// The window a run of the page talks to, on the page or in its worker: everything the
// run shows goes to the script as it happens (`Module.page.evenement`), which shows it
// in order, each box holding the rest back until it is closed, as a modal box holds the
// window. The options are the script's (`Module.page.option`).
#pragma once

#include <cstdint>
#include <string>

#include "apercu.h"
#include "ecriture_memoire.h"
#include "fenetre.h"

namespace eprom::web {

// The overview grid, sent to the page whenever the page may show it: before a box, and
// when the run ends.
class SurfacePage final : public SurfaceApercu {
 public:
  void Remplir() override;
  void CouleurTrait(Couleur c) override { grille_.CouleurTrait(c); }
  void DeplacerVers(int x, int y) override { grille_.DeplacerVers(x, y); }
  void TracerVers(int x, int y) override;
  void Envoyer();

 private:
  GrilleApercu grille_;
  bool change_ = false;
};

class FenetrePage final : public Fenetre {
 public:
  EtatSelection& Selection() override { return etat_; }
  void EffacerRapport() override;
  void AjouterLigne(const std::string& ligne) override;
  void BoiteMessage(const std::string& texte, const std::string& titre) override;
  bool Option(OptionRun option) override;
  void AfficherNom(const std::string& texte) override;
  SurfaceApercu* Apercu() override { return &surface_; }
  void FermerEcoute() override;
  void OuvrirEcoute() override;
  Ecrivain& Ecriture() override { return fichiers_; }
  void FinDuRun() { surface_.Envoyer(); }
  // The files the runs placed, which the page offers as downloads.
  const EcrivainMemoire& Fichiers() const { return fichiers_; }

 private:
  EcrivainMemoire fichiers_;
  EtatSelection etat_;
  SurfacePage surface_;
};

FenetrePage& FenetreDeLaPage();

// The checksum block of the last run that wrote its files.
std::string& Resume();

}  // namespace eprom::web
