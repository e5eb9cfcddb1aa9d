// wav2eprom-cli --preparer: a recording prepared for the memory, then converted, in one lot.
#include <memory>
#include <string>
#include <vector>

#include "convertir.h"
#include "ecriture_memoire.h"
#include "interruption.h"
#include "memoires.h"
#include "preparation.h"
#include "preparer.h"
#include "principal.h"
#include "selection.h"
#include "sortie.h"
#include "texte.h"

namespace eprom::cli {

int ConvertirPrepare(const OptionsConversion& o) {
  static constexpr Commande kCommande{kNomConversion, ""};
  preparation::Reglages r;
  r.Memoire = *TypeDeTaille(o.TailleMem);
  r.Frequence = o.Frequence;
  r.Ajuster = !o.Frequence;  // for the memory: the whole sound at the highest rate
  r.Normaliser = o.Normaliser;
  r.Tramage = o.Tramage;
  r.Rogner = o.Rogner;
  SourcePreparee preparee{NomPrepare(o.Source, r.Memoire), nullptr};

  // Prepared in memory: the disk gets it with the image's files, or nothing.
  EcrivainMemoire memoire;
  const std::unique_ptr<Lot> lot = memoire.NouveauLot();
  SuiviTerminal suivi(kCommande);
  preparation::Resultat resultat;
  if (!preparation::Preparer(o.Source, preparee.Nom, r, *lot, suivi, resultat)) {
    if (Interruption() != 0) suivi.Signaler("interrompu ; rien n'a été écrit");
    return 1;
  }
  suivi.Finir();
  preparee.Octets =
      std::make_shared<const std::vector<std::uint8_t>>(*memoire.Fichier(preparee.Nom));
  Dire(stdout, preparation::Resume(r, resultat));
  std::fflush(stdout);
  if (const std::string conseil = preparation::ConseilNormaliser(r, resultat); !conseil.empty())
    kCommande.Signaler(conseil);
  return Convertir(o, &preparee);
}

}  // namespace eprom::cli
