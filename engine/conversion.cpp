#include "conversion.h"

#include <unistd.h>

#include <cstdint>
#include <limits>

#include "analyse.h"
#include "apercu.h"
#include "bloc.h"
#include "ecriture.h"
#include "faconnage.h"
#include "fichiers_eprom.h"
#include "lecture.h"
#include "selection.h"
#include "valeurs.h"

namespace eprom {

namespace {

constexpr const char* kErreurConversion = " Erreur de conversion :";

}  // namespace

bool FaconnerWav(Fenetre& f, Run& run, std::optional<Bloc>& tampon) {
  const EtatSelection& etat = f.Selection();

  if (!etat.FichierValide) {
    run.Erreurs |= bits::kAucuneSelection;
    f.BoiteMessage(
        "Vous devez d'abord sélectionner un fichier\r\nWAV valide avec le bouton [Ouvrir "
        "WAV]\r\n\r\nIl doit avoir le format suivant :\r\nWAV, PCM, 8 bits, non signé, non "
        "compressé.",
        kErreurConversion);
    return false;
  }
  const std::string nom = etat.NomFichierWav;
  const std::uint32_t TailleMem = etat.TailleMem;

  // Anything but a regular file (FIFO, socket, device) cannot be opened as a source.
  const Descripteur fichier = OuvrirOrdinaire(nom);
  if (!fichier) {
    run.Erreurs |= bits::kOuverture;
    f.BoiteMessage("Impossible d'ouvrir le fichier !", kErreurConversion);
    return false;
  }

  const off_t fin = ::lseek(fichier.Fd(), 0, SEEK_END);
  // A length that cannot be found (a /proc file) means the file cannot be read as it is.
  if (fin < 0) {
    run.Erreurs |= bits::kLecture;
    f.BoiteMessage("Impossible de charger le fichier en mémoire !", kErreurConversion);
    return false;
  }
  // A length that does not fit 32 bits cannot be held in one block.
  if (static_cast<std::uint64_t>(fin) > std::numeric_limits<std::uint32_t>::max()) {
    run.Erreurs |= bits::kMemoire;
    f.BoiteMessage("Impossible de réserver assez de mémoire !", kErreurConversion);
    return false;
  }
  run.TailleFichier = static_cast<std::uint32_t>(fin);
  if (run.TailleFichier < 1024) {
    run.Erreurs |= bits::kTropPetit;
    f.BoiteMessage("Le fichier est trop petit (moins de 1ko)\r\nor la mémoire fait " +
                       Ko(TailleMem) + " ko, elle serait donc\r\npresque vide !",
                   " Conversion abandonnée :");
    EffacerSelection(f);
    return false;
  }

  ::lseek(fichier.Fd(), 0, SEEK_SET);
  tampon.emplace(run.TailleFichier);
  if (!*tampon) {
    run.Erreurs |= bits::kMemoire;
    f.BoiteMessage("Impossible de réserver assez de mémoire !", kErreurConversion);
    return false;
  }
  std::uint64_t lu = 0;
  if (!LireTout(fichier.Fd(), tampon->Donnees(), run.TailleFichier, lu) ||
      lu != run.TailleFichier) {
    run.Erreurs |= bits::kLecture;
    f.BoiteMessage("Impossible de charger le fichier en mémoire !", kErreurConversion);
    return false;
  }
  run.Tampon = {tampon->Donnees(), run.TailleFichier};

  f.FermerEcoute();
  f.EffacerRapport();
  AnalyserWav(run, nom, f);
  DessinerApercu(CalculerApercu(run.Tampon, run.DebutDonnees, run.NbEchantillons, TailleMem),
                 f.Apercu());
  if (run.Erreurs != 0) {
    SignalerRefus(f);
    return false;
  }

  if (f.Option(OptionRun::Tronquer)) TronquerDonnees(run, TailleMem, f);
  if (f.Option(OptionRun::VolIn)) EtablirVolume(run, f);
  if (f.Option(OptionRun::VolOut)) DecroitreVolume(run, f);
  return true;
}

std::uint32_t ConvertirWav(Fenetre& f) {
  Run run;
  // The memory chosen when the click came, whatever the window does meanwhile.
  const std::uint32_t TailleMem = f.Selection().TailleMem;
  std::optional<Bloc> tampon;
  if (!FaconnerWav(f, run, tampon)) {
    // No lot will come to the image's folder: what a dead run left there is put right now.
    Reprendre(".");
    return run.Erreurs;
  }
  if (!EcrireFichiersEprom(run, TailleMem, f.Option(OptionRun::Ajouter), f)) return run.Erreurs;
  f.OuvrirEcoute();
  return run.Erreurs;
}

}  // namespace eprom
