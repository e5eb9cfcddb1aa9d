#include "convertir.h"

#include "apercu_png.h"
#include "chemins.h"
#include "console.h"
#include "conversion.h"
#include "ecriture_disque.h"
#include "fichiers_eprom.h"
#include "intel_hex.h"
#include "memoires.h"
#include "principal.h"
#include "raisons.h"
#include "refus.h"
#include "resume.h"
#include "selection.h"
#include "sortie.h"
#include "srec.h"
#include "texte.h"
#include "valeurs.h"

namespace eprom::cli {

namespace {

constexpr const char* kProgramme = "wav2eprom-cli";
const Commande kConvertisseur{kProgramme, kUsage};

void Signaler(const std::string& message) {
  kConvertisseur.Signaler(message);
}

// The overview may not take the place of the source or of the image's files.
std::optional<std::string> ConflitApercu(const OptionsConversion& o) {
  const std::string prepare =
      o.Preparer ? NomPrepare(o.Source, *eprom::TypeDeTaille(o.TailleMem)) : o.Source;
  for (const std::string& autre :
       {o.Source, prepare, std::string(eprom::kFichierBin), std::string(eprom::kFichierWav),
        std::string(puce::kFichierHex), std::string(puce::kFichierSrec)}) {
    if (MemeFichier(*o.Apercu, autre))
      return "--apercu ne peut pas désigner " + eprom::Echapper(autre);
  }
  return std::nullopt;
}

// The overview of a run that wrote no image (a refused source) is still asked for.
bool EcrireApercuSeul(const eprom::GrilleApercu& grille, const std::string& chemin) {
  eprom::LotDisque lot;
  eprom::FichierDuLot* s = lot.Ouvrir(chemin);
  if (s && EcrirePng(grille, *s) && lot.Valider()) return true;
  kConvertisseur.EchecEcriture(lot, chemin);
  return false;
}

// The command line's own files, in the run's lot.
bool AjouterFichiers(const OptionsConversion& o, const std::optional<eprom::GrilleApercu>& grille,
                     const eprom::ImageEprom& image, const SourcePreparee* preparee,
                     eprom::Lot& lot) {
  if (preparee) {
    eprom::FichierDuLot* wav = lot.Ouvrir(preparee->Nom);
    if (!wav || !wav->Ecrire(*preparee->Octets)) return false;
  }
  if (o.Hex) {
    eprom::FichierDuLot* hex = lot.Ouvrir(puce::kFichierHex);
    if (!hex || !hex->Ecrire(puce::IntelHex(image))) return false;
  }
  if (o.Srec) {
    eprom::FichierDuLot* srec = lot.Ouvrir(puce::kFichierSrec);
    if (!srec || !srec->Ecrire(puce::MotorolaSrec(image))) return false;
  }
  if (o.Apercu) {
    eprom::FichierDuLot* png = lot.Ouvrir(*o.Apercu);
    if (!png || !EcrirePng(*grille, *png)) return false;
  }
  return true;
}

int Conclure(const OptionsConversion& o, const FenetreConsole& f, std::uint32_t erreurs,
             const eprom::AjoutsAuLot& ajouts, const std::string& resume, std::uint32_t taille,
             const SourcePreparee* preparee);

}  // namespace

int (*PreparerPuisConvertir)(const OptionsConversion& options) = nullptr;

int ErreurUsage(const std::string& message) {
  return kConvertisseur.ErreurUsage(message);
}

int LancerConversion(std::span<char* const> args) {
  return kConvertisseur.Lancer<OptionsConversion>(
      args, LireOptions, [](const OptionsConversion& o) { return Convertir(o); });
}

int Convertir(const OptionsConversion& o, const SourcePreparee* preparee) {
  if (o.Apercu) {
    if (const auto conflit = ConflitApercu(o)) return ErreurUsage(*conflit);
  }
  if (o.Preparer && !preparee) {
    if (PreparerPuisConvertir) return PreparerPuisConvertir(o);
    const int erreur = ErreurLancement();
    const std::string chemin = CheminPreparateur();
    Signaler("--preparer : preparer ne peut pas être lancé" +
             (chemin.empty() ? std::string() : " (" + eprom::Echapper(chemin) + ")") + " : " +
             eprom::RaisonSysteme(erreur));
    return 1;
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
  std::uint32_t taille = 0;
  eprom::AjoutsAuLot ajouts;
  ajouts.Ajouter = [&](const eprom::ImageEprom& image, eprom::Lot& lot) {
    taille = image.TailleBin();
    return AjouterFichiers(o, f.Grille, image, preparee, lot) &&
           (resume = puce::ResumeImage(image, o.TailleMem), true);
  };

  if (preparee)
    eprom::ChoisirSource(f, CheminSource(preparee->Nom), preparee->Octets);
  else
    eprom::ChoisirSource(f, CheminSource(o.Source));
  const std::uint32_t erreurs = eprom::ConvertirWav(f, &ajouts);
  std::fflush(stdout);  // the report comes before any message of ours on stderr

  return Conclure(o, f, erreurs, ajouts, resume, taille, preparee);
}

namespace {

int Conclure(const OptionsConversion& o, const FenetreConsole& f, std::uint32_t erreurs,
             const eprom::AjoutsAuLot& ajouts, const std::string& resume, std::uint32_t taille,
             const SourcePreparee* preparee) {
  if (erreurs == 0) {
    // The report ends with an empty line; the heading follows it.
    Dire(stdout, resume);
    std::fflush(stdout);
    if (taille > o.TailleMem)  // --sans-troncature: what was written does not fit the chip
      Signaler("attention : l'image fait " + std::to_string(taille) + " octets, plus que les " +
               std::to_string(o.TailleMem) + " d'une " +
               std::string(eprom::NomCourt(*eprom::TypeDeTaille(o.TailleMem))) +
               " ; elle ne tient pas sur la puce");
    if (!o.Hex) kConvertisseur.SignalerAnterieur(puce::kFichierHex, puce::kFichierHex, "--hex");
    if (!o.Srec) kConvertisseur.SignalerAnterieur(puce::kFichierSrec, puce::kFichierSrec, "--srec");
    return 0;
  }
  if (erreurs & eprom::bits::kCreation) {
    // No failure of the lot: libpng could not make the overview.
    if (ajouts.CauseRaison.empty())
      kConvertisseur.EchecEcriture(o.Apercu.value_or(""), "l'image PNG n'a pas pu être faite");
    else
      kConvertisseur.EchecEcriture(ajouts.CauseFichier, ajouts.CauseRaison);
    return 1;
  }
  // A refused source: its overview is still written when asked for, then the reason.
  if (o.Apercu && f.ApercuDessine) EcrireApercuSeul(*f.Grille, *o.Apercu);
  if (preparee) {
    // Only its length can be refused: the preparation wrote a WAV that the analysis takes.
    const std::size_t n = preparee->Octets->size();
    kConvertisseur.Signaler(
        eprom::Echapper(preparee->Nom),
        (erreurs & eprom::bits::kTropPetit)
            ? "trop court : " + std::to_string(n) + " octets, moins de 1 ko ; rien n'a été écrit"
            : std::string("refusé à l'analyse ; rien n'a été écrit"));
    return 1;
  }
  kConvertisseur.Signaler(eprom::Echapper(o.Source),
                          RefusSource(o.Source, erreurs).Phrase(eprom::Echapper(o.Source)));
  return 1;
}

}  // namespace

}  // namespace eprom::cli
