/*
 * Makes an 8-bit WAV from all or part of the contents read from a chip, with an optional PNG of
 * its amplitude. LireOptions checks the syntax and the file names, but --debut and --longueur can
 * be checked only in Executer, once the contents are decoded and their size is known. Executer
 * prepares the whole report as text, writes the files as one lot, then prints the report before it
 * names any write failure. Reported addresses count from the start of the contents, while the WAV
 * and the overview know only the extract.
 */
#include "extraire.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apercu.h"
#include "apercu_png.h"
#include "chemins.h"
#include "ecrivain_commandes.h"
#include "fichiers_eprom.h"
#include "puce.h"
#include "resume.h"
#include "sortie.h"
#include "texte.h"

namespace eprom::cli {

namespace {

constexpr const char* kProgramme = "wav2eprom-cli extraire";
constexpr std::uint32_t kFrequenceMin = 1000;
constexpr std::uint32_t kFrequenceMax = 200000;

constexpr const char* kUsage =
    "Usage : wav2eprom-cli extraire CONTENU SORTIE.wav [--frequence HZ] [--debut ADR]\n"
    "                      [--longueur N] [--apercu FICHIER.png]\n"
    "Fait d'un contenu lu sur une puce (binaire brut, Intel HEX ou Motorola S-record, reconnu\n"
    "à son contenu) un WAV 8 bits mono non signé, pour l'écouter ou le garder.\n"
    "\n"
    "  --frequence HZ        fréquence d'horloge de la puce, de 1000 à 200000 Hz ; 8000 par "
    "défaut\n"
    "  --debut ADR           première adresse extraite (décimal, ou hexadécimal en 0x...) ; 0\n"
    "  --longueur N          nombre d'octets extraits ; par défaut jusqu'à la fin\n"
    "  --apercu FICHIER.png  écrire l'aperçu de l'amplitude (514 x 129) en PNG\n"
    "  -h, --help            cette aide ; --version : le numéro de version\n"
    "\n"
    "Sont imprimés la taille du contenu, ses sommes de contrôle (comme après une conversion)\n"
    "et la fin du son : le début des derniers octets de silence (0x80) ou vierges (0xFF).\n"
    "Les fichiers sont écrits ensemble ou pas du tout.\n"
    "Code de sortie : 0 si tout a été écrit ; 1 si rien ne l'a été (écriture impossible,\n"
    "--debut ou --longueur hors du contenu) ; 2 si le contenu ne peut pas être lu ou décodé,\n"
    "ou pour une erreur d'utilisation.\n";

constexpr Commande kCommande{kProgramme, kUsage};

}  // namespace

std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsExtraire& o,
                                       Demande& demande) {
  const OptionCommande options[] = {
      {"frequence", "une fréquence en Hz",
       [&](std::string_view v) -> std::optional<std::string> {
         const auto f = LireFrequence(v, kFrequenceMin, kFrequenceMax);
         if (!f) return "fréquence refusée : " + std::string(v) + " (de 1000 à 200000 Hz)";
         o.Frequence = *f;
         return std::nullopt;
       }},
      {"debut", "une adresse", OptionNombre("--debut", o.Debut)},
      {"longueur", "un nombre d'octets",
       [&](std::string_view v) -> std::optional<std::string> {
         // Longueur is optional and OptionNombre fills a plain number, so the value goes through
         // `n`. Left unset, it means up to the end; an explicit 0 is kept and refused in Executer.
         std::uint64_t n = 0;
         if (auto erreur = OptionNombre("--longueur", n)(v)) return erreur;
         o.Longueur = n;
         return std::nullopt;
       }},
      OptionApercu(o.Apercu),
  };
  Lecture lecture;
  if (auto erreur = LireArguments(args, options, lecture)) return erreur;
  demande = lecture.Quoi;
  if (demande != Demande::Executer) return std::nullopt;
  if (lecture.Positionnels.size() != 2) return "CONTENU et SORTIE.wav sont attendus";
  o.Contenu = lecture.Positionnels[0];
  o.Destination = lecture.Positionnels[1];
  if (MemeFichier(o.Destination, o.Contenu)) return "SORTIE.wav ne peut pas être le contenu lu";
  // The two outputs need different names, and neither may replace the contents being read.
  if (o.Apercu && (MemeFichier(*o.Apercu, o.Contenu) || MemeFichier(*o.Apercu, o.Destination)))
    return "--apercu ne peut pas désigner " + eprom::Echapper(*o.Apercu);
  return std::nullopt;
}

namespace {

std::string Duree(std::uint64_t octets, std::uint32_t frequence) {
  return Virgule(static_cast<double>(octets) / frequence, 3) + " s";
}

int Executer(const OptionsExtraire& o) {
  EcrivainDesCommandes().Reprendre(DossierDe(o.Destination));
  if (o.Apercu) EcrivainDesCommandes().Reprendre(DossierDe(*o.Apercu));
  std::string erreur;
  const auto contenu = puce::LireContenuPuce(o.Contenu, erreur);
  if (!contenu) {
    kCommande.Signaler(erreur);
    return 2;
  }
  const std::vector<std::uint8_t>& tout = contenu->Octets;
  // Also refuses empty contents, since even address 0 is then out of range, and keeps the
  // subtraction that follows from wrapping below zero.
  if (o.Debut >= tout.size()) {
    kCommande.Signaler("--debut " + puce::Adresse(o.Debut, 4) +
                       " est au-delà du contenu, qui fait " + std::to_string(tout.size()) +
                       " octets");
    return 1;
  }
  const std::uint64_t reste = tout.size() - o.Debut;
  // Comparing with what remains avoids adding --debut and --longueur, a sum that could overflow 64
  // bits. For 8192 bytes from 0x1000, 1 to 4096 are accepted.
  if (o.Longueur && (*o.Longueur == 0 || *o.Longueur > reste)) {
    kCommande.Signaler("--longueur " + std::to_string(*o.Longueur) + " : de 1 à " +
                       std::to_string(reste) + " octets à partir de " + puce::Adresse(o.Debut, 4));
    return 1;
  }
  // A view into the decoded bytes, not a copy: `contenu` must stay alive as long as it is used.
  const std::span<const std::uint8_t> extrait(tout.data() + o.Debut,
                                              static_cast<std::size_t>(o.Longueur.value_or(reste)));
  const int chiffres = puce::ChiffresAdresse(tout.size());
  // Counted from the start of the extract, so Debut is added wherever an address is shown: with
  // --debut 0x1000, a `fin` of 100 is address 0x1064.
  const std::size_t fin = puce::FinDuSon(extrait);

  std::string rapport = "Contenu : " + eprom::Echapper(o.Contenu) + " (" +
                        puce::Description(*contenu) + "), " + std::to_string(tout.size()) +
                        " octets\n";
  // Said only when the extract begins in the blank part before the first data. Data from 0x0400
  // leaves 0x0000 to 0x03FF blank.
  if (contenu->Premiere > 0 && o.Debut < contenu->Premiere)
    rapport += "Aucune donnée de " + puce::Adresse(0, chiffres) + " à " +
               puce::Adresse(contenu->Premiere - 1, chiffres) + " (0xFF) : --debut " +
               puce::Adresse(contenu->Premiere, 4) + " n'extrait que les données\n";
  if (extrait.size() != tout.size())
    rapport += "Extrait : " + puce::Adresse(o.Debut, chiffres) + " à " +
               puce::Adresse(o.Debut + extrait.size() - 1, chiffres) + ", " +
               std::to_string(extrait.size()) + " octets (" + Duree(extrait.size(), o.Frequence) +
               ")\n";
  // The extract has at least one byte, so the first two cases cannot both hold. In the last one
  // the address is that of the contents, but the duration runs from the start of the extract.
  if (fin == 0)
    rapport += "Fin du son : aucun son, rien que du silence (0x80) ou des octets vierges (0xFF)\n";
  else if (fin == extrait.size())
    rapport += "Fin du son : à la fin, sans silence final\n";
  else
    rapport += "Fin du son : " + puce::Adresse(o.Debut + fin, chiffres) + " (" +
               Duree(fin, o.Frequence) + ")\n";
  rapport += '\n';
  // The summary covers the whole contents even when only a part is extracted, so its checksums are
  // those of the chip.
  rapport += puce::ResumeImage(eprom::ImageEprom{tout, 0, o.Frequence});

  // The WAV is the same file the converter gives for listening: the 56-byte header, then
  // the bytes as they are.
  eprom::EnteteWav entete;
  // The header announces the length of the extract, not that of the contents.
  eprom::RemplirEnteteWav(entete, static_cast<std::uint32_t>(extrait.size()), o.Frequence);
  const std::unique_ptr<eprom::Lot> lot = EcrivainDesCommandes().NouveauLot();
  eprom::FichierDuLot* wav = lot->Ouvrir(o.Destination);
  // The order of the tests is the order in the file, header first; a failed opening or write stops
  // the rest.
  bool ok = wav && wav->Ecrire(entete) && wav->Ecrire(extrait);
  if (ok && o.Apercu) {
    eprom::GrilleApercu grille;
    const auto taille = static_cast<std::uint32_t>(extrait.size());
    // Everything here is relative to the extract: it starts at 0 whatever --debut is.
    eprom::DessinerApercu(
        eprom::CalculerApercu(extrait, 0, static_cast<std::uint32_t>(fin), taille), grille);
    eprom::FichierDuLot* png = lot->Ouvrir(*o.Apercu);
    ok = png && EcrirePng(grille, *png);
  }
  ok = ok && lot->Valider();
  // Printed even when the writing failed, because what it says of the contents still holds.
  Dire(stdout, rapport);
  if (!ok) {
    kCommande.EchecEcriture(*lot, o.Apercu.value_or(""));
    return 1;
  }
  return 0;
}

}  // namespace

int Extraire(std::span<char* const> args) {
  return kCommande.Lancer<OptionsExtraire>(args, LireOptions, Executer);
}

}  // namespace eprom::cli
