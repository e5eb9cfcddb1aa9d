#include "convertir.h"

#include "apercu_png.h"
#include "chemins.h"
#include "console.h"
#include "conversion.h"
#include "ecriture.h"
#include "fichiers_eprom.h"
#include "intel_hex.h"
#include "resume.h"
#include "selection.h"
#include "sortie.h"
#include "texte.h"
#include "valeurs.h"

namespace {

constexpr const char* kProgramme = "wav2eprom-cli";
const Commande kConvertisseur{kProgramme, kUsage};

void Signaler(const std::string& message) {
  kConvertisseur.Signaler(message);
}

// The overview may not take the place of the source or of the image's files.
std::optional<std::string> ConflitApercu(const OptionsConversion& o) {
  for (const std::string& autre : {o.Source, std::string(eprom::kFichierBin),
                                   std::string(eprom::kFichierWav), std::string(kFichierHex)}) {
    if (MemeFichier(*o.Apercu, autre))
      return "--apercu ne peut pas désigner " + eprom::Echapper(autre);
  }
  return std::nullopt;
}

// The overview of a run that wrote no image (a refused source) is still asked for.
bool EcrireApercuSeul(const eprom::GrilleApercu& grille, const std::string& chemin) {
  eprom::Lot lot;
  eprom::FichierDuLot* s = lot.Ouvrir(chemin);
  if (s && EcrirePng(grille, *s) && lot.Valider()) return true;
  Signaler("impossible d'écrire " + eprom::Echapper(lot.Erreur().empty() ? chemin : lot.Erreur()));
  return false;
}

// The command line's own files, in the run's lot.
bool AjouterFichiers(const OptionsConversion& o, const std::optional<eprom::GrilleApercu>& grille,
                     const eprom::ImageEprom& image, eprom::Lot& lot, std::string& echecApercu) {
  if (o.Hex) {
    eprom::FichierDuLot* hex = lot.Ouvrir(kFichierHex);
    if (!hex || !hex->Ecrire(IntelHex(image))) return false;
  }
  if (o.Apercu) {
    eprom::FichierDuLot* png = lot.Ouvrir(*o.Apercu);
    if (!png) return false;
    if (!EcrirePng(*grille, *png)) {
      echecApercu = *o.Apercu;
      return false;
    }
  }
  return true;
}

int Conclure(const OptionsConversion& o, const FenetreConsole& f, std::uint32_t erreurs,
             const std::string& cause, const std::string& resume, const std::string& echecApercu);

}  // namespace

int ErreurUsage(const std::string& message) {
  return kConvertisseur.ErreurUsage(message);
}

int Convertir(const OptionsConversion& o) {
  if (o.Apercu) {
    if (const auto conflit = ConflitApercu(o)) return ErreurUsage(*conflit);
  }
  FenetreConsole f;
  f.Etat.TailleMem = o.TailleMem;
  f.Tronquer = o.Tronquer;
  f.Ajouter = o.Ajouter;
  f.VolIn = o.VolIn;
  f.VolOut = o.VolOut;
  if (o.Apercu) f.Grille.emplace();

  // The HEX, the overview and the summary come from the run's own image, in memory.
  std::string resume;
  std::string echecApercu;
  eprom::AjoutsAuLot ajouts;
  ajouts.Ajouter = [&](const eprom::ImageEprom& image, eprom::Lot& lot) {
    return AjouterFichiers(o, f.Grille, image, lot, echecApercu) &&
           (resume = ResumeImage(image), true);
  };

  eprom::ChoisirSource(f, CheminSource(o.Source));
  const std::uint32_t erreurs = eprom::ConvertirWav(f, &ajouts);
  std::fflush(stdout);  // the report comes before any message of ours on stderr

  return Terminer(Conclure(o, f, erreurs, ajouts.Cause, resume, echecApercu), kProgramme);
}

namespace {

int Conclure(const OptionsConversion& o, const FenetreConsole& f, std::uint32_t erreurs,
             const std::string& cause, const std::string& resume, const std::string& echecApercu) {
  int code = 0;
  if (erreurs == 0) {
    // The report ends with an empty line; the heading follows it.
    Dire(stdout, resume);
    if (!o.Hex && HexAnterieur(kFichierHex)) Signaler(kHexAnterieur);
  } else {
    code = 1;
    if (erreurs & eprom::bits::kCreation) {
      Signaler("impossible d'écrire " + eprom::Echapper(cause.empty() ? echecApercu : cause));
    } else if (o.Apercu && f.ApercuDessine && !EcrireApercuSeul(*f.Grille, *o.Apercu)) {
      code = 1;
    }
    if (erreurs & (eprom::bits::kPcmMono | eprom::bits::k8Bits | eprom::bits::kFrequence))
      Signaler(
          "pour une source en 16 bits, en stéréo ou à une autre fréquence, préparez-la "
          "d'abord : wav2eprom-cli preparer SOURCE SORTIE.wav");
  }
  return code;
}

}  // namespace
