// The conversion's window on a terminal: the report on standard output as it comes, each
// box on standard error, the options from the command line, and the overview drawn only
// when a file of it is asked for.
#pragma once

#include <optional>
#include <string>

#include "apercu.h"
#include "ecrivain_commandes.h"
#include "fenetre.h"

namespace eprom::cli {

class FenetreConsole final : public eprom::Fenetre {
 public:
  eprom::EtatSelection Etat;
  bool Tronquer = true, VolIn = true, VolOut = true, Ajouter = true;
  // Set when the overview is wanted: it is then drawn there.
  std::optional<eprom::GrilleApercu> Grille;
  // The run got as far as the overview.
  bool ApercuDessine = false;

  eprom::EtatSelection& Selection() override { return Etat; }
  void EffacerRapport() override {}
  void AjouterLigne(const std::string& ligne) override;
  void BoiteMessage(const std::string& texte, const std::string& titre) override;
  bool Option(eprom::OptionRun option) override;
  void AfficherNom(const std::string&) override {}
  eprom::SurfaceApercu* Apercu() override {
    ApercuDessine = true;
    return Grille ? &*Grille : nullptr;
  }
  void FermerEcoute() override {}
  void OuvrirEcoute() override {}
  eprom::Ecrivain& Ecriture() override { return EcrivainDesCommandes(); }
};

}  // namespace eprom::cli
