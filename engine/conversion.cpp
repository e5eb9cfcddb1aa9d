#include "conversion.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "analyse.h"
#include "apercu.h"
#include "ecriture.h"
#include "faconnage.h"
#include "fichiers_eprom.h"
#include "lecture.h"
#include "selection.h"
#include "valeurs.h"

namespace eprom {

namespace {

constexpr const char* kErreurConversion = " Erreur de conversion :";

// The selected source, whole, into a block of its own: from the disk, or from the bytes
// the selection holds. Null when it cannot be, the box shown and run.Erreurs set.
std::unique_ptr<std::uint8_t[]> Charger(Fenetre& f, Run& run, const EtatSelection& etat,
                                        std::uint32_t TailleMem) {
  const std::vector<std::uint8_t>* contenu = etat.Contenu.get();
  // Anything but a regular file (FIFO, socket, device) cannot be opened as a source.
  const Descripteur fichier = contenu ? Descripteur(-1) : OuvrirOrdinaire(etat.NomFichierWav);
  if (!contenu && !fichier) {
    run.Erreurs |= bits::kOuverture;
    f.BoiteMessage("Impossible d'ouvrir le fichier !", kErreurConversion);
    return nullptr;
  }

  const off_t fin =
      contenu ? static_cast<off_t>(contenu->size()) : ::lseek(fichier.Fd(), 0, SEEK_END);
  // A length that cannot be found (a /proc file) means the file cannot be read as it is.
  if (fin < 0) {
    run.Erreurs |= bits::kLecture;
    f.BoiteMessage("Impossible de charger le fichier en mémoire !", kErreurConversion);
    return nullptr;
  }
  // A length that does not fit 32 bits cannot be held in one block.
  if (static_cast<std::uint64_t>(fin) > std::numeric_limits<std::uint32_t>::max()) {
    run.Erreurs |= bits::kMemoire;
    f.BoiteMessage("Impossible de réserver assez de mémoire !", kErreurConversion);
    return nullptr;
  }
  run.TailleFichier = static_cast<std::uint32_t>(fin);
  if (run.TailleFichier < 1024) {
    run.Erreurs |= bits::kTropPetit;
    f.BoiteMessage("Le fichier est trop petit (moins de 1ko)\r\nor la mémoire fait " +
                       Ko(TailleMem) + " ko, elle serait donc\r\npresque vide !",
                   " Conversion abandonnée :");
    EffacerSelection(f);
    return nullptr;
  }

  std::unique_ptr<std::uint8_t[]> tampon(new (std::nothrow) std::uint8_t[run.TailleFichier]);
  if (!tampon) {
    run.Erreurs |= bits::kMemoire;
    f.BoiteMessage("Impossible de réserver assez de mémoire !", kErreurConversion);
    return nullptr;
  }
  if (contenu) {
    std::copy(contenu->begin(), contenu->end(), tampon.get());
    return tampon;
  }
  ::lseek(fichier.Fd(), 0, SEEK_SET);
  std::uint64_t lu = 0;
  if (!LireTout(fichier.Fd(), tampon.get(), run.TailleFichier, lu) || lu != run.TailleFichier) {
    run.Erreurs |= bits::kLecture;
    f.BoiteMessage("Impossible de charger le fichier en mémoire !", kErreurConversion);
    return nullptr;
  }
  return tampon;
}

}  // namespace

std::unique_ptr<std::uint8_t[]> ChargerAnalyserFaconner(Fenetre& f, Run& run,
                                                        std::uint32_t TailleMem) {
  const EtatSelection& etat = f.Selection();

  if (!etat.FichierValide) {
    run.Erreurs |= bits::kAucuneSelection;
    f.BoiteMessage(
        "Vous devez d'abord sélectionner un fichier\r\nWAV valide avec le bouton [Ouvrir "
        "WAV]\r\n\r\nIl doit avoir le format suivant :\r\nWAV, PCM, 8 bits, non signé, non "
        "compressé.",
        kErreurConversion);
    return nullptr;
  }
  const std::string nom = etat.NomFichierWav;
  std::unique_ptr<std::uint8_t[]> tampon = Charger(f, run, etat, TailleMem);
  if (!tampon) return nullptr;
  run.Tampon = {tampon.get(), run.TailleFichier};

  f.FermerEcoute();
  f.EffacerRapport();
  AnalyserWav(run, nom, f);
  if (SurfaceApercu* surface = f.Apercu())
    DessinerApercu(CalculerApercu(run.Tampon, run.DebutDonnees, run.NbEchantillons, TailleMem),
                   *surface);
  if (run.Erreurs != 0) {
    SignalerRefus(f);
    return nullptr;
  }

  if (f.Option(OptionRun::Tronquer)) TronquerDonnees(run, TailleMem, f);
  if (f.Option(OptionRun::VolIn)) EtablirVolume(run, f);
  if (f.Option(OptionRun::VolOut)) DecroitreVolume(run, f);
  return tampon;
}

std::uint32_t ConvertirWav(Fenetre& f, AjoutsAuLot* ajouts) {
  Run run;
  // The memory chosen when the click came, whatever the window does meanwhile.
  const std::uint32_t TailleMem = f.Selection().TailleMem;
  const std::unique_ptr<std::uint8_t[]> tampon = ChargerAnalyserFaconner(f, run, TailleMem);
  if (!tampon) {
    // No lot will come to the image's folder: what a dead run left there is put right now.
    f.Ecriture().Reprendre(".");
    return run.Erreurs;
  }
  if (!EcrireFichiersEprom(run, TailleMem, f.Option(OptionRun::Ajouter), f, ajouts))
    return run.Erreurs;
  f.OuvrirEcoute();
  return run.Erreurs;
}

}  // namespace eprom
