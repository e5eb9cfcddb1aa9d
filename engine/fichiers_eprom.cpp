/*
 * Builds the image and its playable preview from a run's samples and writes both through one lot.
 * EcrireFichiersEprom reports the outcome; Ecrire does the work, describing the image as a view
 * into the run's buffer, letting AjouterImage fill the two files, then the caller add its own, and
 * validating last. LireEnteteWav recognises a preview by rebuilding its header.
 */
#include "fichiers_eprom.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "ecriture.h"
#include "octets.h"

namespace eprom {

namespace {

bool Ecrire(const Run& run, std::uint32_t TailleMem, bool ajouter, Fenetre& f, AjoutsAuLot* ajouts,
            bool& rempli) {
  const std::uint32_t n = run.NbEchantillons;
  // This test keeps the subtraction below from wrapping: 30000 samples for 32768 bytes leave 2768
  // of silence, and a block that fills the memory gets none.
  rempli = ajouter && n < TailleMem;
  const ImageEprom image{run.Tampon.subspan(run.DebutDonnees, n), rempli ? TailleMem - n : 0,
                         run.FrequenceEch};
  const std::unique_ptr<Lot> lot = f.Ecriture().NouveauLot();
  // The chain stops at the first failure, so Valider is reached only once the image and the
  // caller's additions have succeeded.
  const bool ok = AjouterImage(*lot, image) &&
                  (!ajouts || !ajouts->Ajouter || ajouts->Ajouter(image, *lot)) && lot->Valider();
  if (!ok && ajouts) {
    ajouts->CauseFichier = lot->ErreurFichier();
    ajouts->CauseRaison = lot->ErreurRaison();
  }
  return ok;
}

}  // namespace

void RemplirEnteteWav(EnteteWav& e, std::uint32_t TailleBin, std::uint32_t FrequenceEch) {
  PoserTag(e, 0, "RIFF");
  // The RIFF size leaves out its own tag and length, 8 bytes: 56 of header less 8 give 48.
  Poser32(e, 4, TailleBin + 48);
  PoserTag(e, 8, "WAVEfmt ");
  Poser32(e, 16, 16);
  Poser16(e, 20, 1);
  Poser16(e, 22, 1);
  Poser32(e, 24, FrequenceEch);
  Poser32(e, 28, FrequenceEch);
  Poser16(e, 32, 1);
  Poser16(e, 34, 8);
  PoserTag(e, 36, "fact");
  Poser32(e, 40, 4);
  Poser32(e, 44, TailleBin);
  PoserTag(e, 48, "data");
  Poser32(e, 52, TailleBin);
}

std::optional<EnteteLue> LireEnteteWav(std::span<const std::uint8_t> fichier) {
  if (fichier.size() < std::tuple_size_v<EnteteWav>) return std::nullopt;
  // The size test above keeps these reads in range; the values themselves are proved only by the
  // comparison below.
  const EnteteLue lue{Lire32(fichier, 52), Lire32(fichier, 24)};
  EnteteWav attendu;
  RemplirEnteteWav(attendu, lue.TailleBin, lue.FrequenceEch);
  if (!std::equal(attendu.begin(), attendu.end(), fichier.begin())) return std::nullopt;
  return lue;
}

bool AjouterImage(Lot& lot, const ImageEprom& image, const std::string& dossier) {
  const auto dans = [&](const char* nom) { return dossier.empty() ? nom : dossier + '/' + nom; };
  EnteteWav entete;
  RemplirEnteteWav(entete, image.TailleBin(), image.FrequenceEch);
  FichierDuLot* bin = lot.Ouvrir(dans(kFichierBin));
  // `wav` is null when either file fails to open, so testing it alone covers `bin` too.
  FichierDuLot* wav = bin ? lot.Ouvrir(dans(kFichierWav)) : nullptr;
  return wav && bin->Ecrire(image.Echantillons) && bin->Repeter(kSilence, image.Silence) &&
         wav->Ecrire(entete) && wav->Ecrire(image.Echantillons) &&
         wav->Repeter(kSilence, image.Silence);
}

bool EcrireFichiersEprom(Run& run, std::uint32_t TailleMem, bool ajouter, Fenetre& f,
                         AjoutsAuLot* ajouts) {
  bool rempli = false;
  if (!Ecrire(run, TailleMem, ajouter, f, ajouts, rempli)) {
    run.Erreurs |= bits::kCreation;
    f.BoiteMessage("Impossible d'enregistrer le fichier BIN ou WAV !",
                   " Erreur de création du .BIN et du .WAV :");
    return false;
  }
  if (rempli) f.AjouterLigne("Silence final pour obtenir " + Ko(TailleMem) + " ko.");
  f.AjouterLigne("Conversion du fichier réussie !");
  f.AjouterLigne("");
  f.AjouterLigne("Le fichier créé s'appelle EPROM.BIN, dans le");
  f.AjouterLigne("même répertoire se trouve EPROM.WAV qui simule");
  f.AjouterLigne("le résultat ; pour l'écouter, cliquez sur le bouton");
  f.AjouterLigne("vert du lecteur, à droite ->");
  f.AjouterLigne("");
  return true;
}

}  // namespace eprom
