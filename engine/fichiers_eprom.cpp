#include "fichiers_eprom.h"

#include <cstring>
#include <string>

#include "ecriture.h"
#include "octets.h"

namespace eprom {

namespace {

bool Ecrire(Run& run, std::uint32_t TailleMem, bool ajouter, Fenetre& f, bool& rempli) {
  const std::uint32_t n = run.NbEchantillons;
  rempli = ajouter && n < TailleMem;
  const ImageEprom image{run.Tampon.subspan(run.DebutDonnees, n), rempli ? TailleMem - n : 0,
                         run.FrequenceEch};
  Lot lot;
  const bool ok = AjouterImage(lot, image) && f.CompleterLot(image, lot) && lot.Valider();
  if (!ok) f.CauseEchec(lot.Erreur());
  return ok;
}

}  // namespace

namespace {
// RIFF, then a 16-byte fmt chunk of 8-bit mono PCM: the 36 bytes both headers share.
void PoserDebut(std::span<std::uint8_t> e, std::uint32_t longueurRiff, std::uint32_t frequence) {
  PoserTag(e, 0, "RIFF");
  Poser32(e, 4, longueurRiff);
  PoserTag(e, 8, "WAVEfmt ");
  Poser32(e, 16, 16);
  Poser16(e, 20, 1);
  Poser16(e, 22, 1);
  Poser32(e, 24, frequence);
  Poser32(e, 28, frequence);
  Poser16(e, 32, 1);
  Poser16(e, 34, 8);
}
}  // namespace

void RemplirEnteteWavSimple(EnteteWavSimple& e, std::uint32_t n, std::uint32_t frequence) {
  PoserDebut(e, 36 + n + (n & 1), frequence);
  PoserTag(e, 36, "data");
  Poser32(e, 40, n);
}

void RemplirEnteteWav(EnteteWav& e, std::uint32_t TailleBin, std::uint32_t FrequenceEch) {
  PoserDebut(e, TailleBin + 48, FrequenceEch);
  PoserTag(e, 36, "fact");
  Poser32(e, 40, 4);
  Poser32(e, 44, TailleBin);
  PoserTag(e, 48, "data");
  Poser32(e, 52, TailleBin);
}

bool AjouterImage(Lot& lot, const ImageEprom& image, const std::string& dossier) {
  const auto dans = [&](const char* nom) { return dossier.empty() ? nom : dossier + '/' + nom; };
  EnteteWav entete;
  RemplirEnteteWav(entete, image.TailleBin(), image.FrequenceEch);
  Sortie* bin = lot.Ouvrir(dans(kFichierBin));
  Sortie* wav = bin ? lot.Ouvrir(dans(kFichierWav)) : nullptr;
  return wav && bin->Ecrire(image.Echantillons) && bin->Repeter(kSilence, image.Silence) &&
         wav->Ecrire(entete) && wav->Ecrire(image.Echantillons) &&
         wav->Repeter(kSilence, image.Silence);
}

bool EcrireFichiersEprom(Run& run, std::uint32_t TailleMem, bool ajouter, Fenetre& f) {
  bool rempli = false;
  if (!Ecrire(run, TailleMem, ajouter, f, rempli)) {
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
