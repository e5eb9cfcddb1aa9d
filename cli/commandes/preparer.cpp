/*
 * Prepares one recording as a WAV file on disk and reports the result. Preparer gives Lancer a
 * reader and a run: Lancer answers usage errors, help and the version itself, and starts the run
 * only for a checked command line. The run calls Reprendre on the destination's directory, then
 * Executer, where the preparation goes through a LotDisque and a SuiviTerminal. The summary goes
 * to standard output; progress, advice and errors go to standard error.
 */
#include "preparer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "chemins.h"
#include "ecriture_disque.h"
#include "interruption.h"
#include "memoires.h"
#include "preparation.h"
#include "sortie.h"
#include "texte.h"
#include "valeurs.h"

namespace eprom::cli {

namespace {

constexpr const char* kProgramme = "wav2eprom-cli preparer";
constexpr const char* kUsage =
    "Usage : wav2eprom-cli preparer SOURCE SORTIE.wav [--frequence HZ | --ajuster]\n"
    "                       [--memoire TYPE] [--normaliser] [--tramage] [--rogner]\n"
    "Prépare un enregistrement quelconque en WAV PCM 8 bits non signé mono. Sont lus :\n"
    "WAV (8 à 32 bits, flottant, ADPCM, toute fréquence, mono ou non), FLAC, MP3, Ogg\n"
    "Vorbis et Opus, AIFF, CAF, W64 par libsndfile ; AAC et M4A (mémos vocaux des\n"
    "téléphones), ALAC, WMA, AMR, WebM, Matroska, WavPack, AC-3 par FFmpeg.\n"
    "\n"
    "  --frequence HZ  l'horloge du circuit qui jouera la puce, de 3001 à 34999 Hz ; par\n"
    "                  défaut celle de la source si elle est dans cet intervalle, sinon 11025\n"
    "  --ajuster       la plus haute fréquence à laquelle tout le son tient dans la mémoire\n"
    "  --memoire TYPE  type de mémoire (27c64 ... 27c080, ou 8 ... 1024 ko) ; 27c512 par défaut\n"
    "  --normaliser    porte la crête du son final à la pleine échelle\n"
    "  --tramage       ajoute un tramage triangulaire (TPDF) ; sans lui, le silence reste 0x80\n"
    "  --rogner        coupe le silence du début et de la fin (sous 1 % de la crête, en\n"
    "                  gardant 0,1 s de chaque côté)\n"
    "  --progression   une ligne « préparation : N % » à chaque pour cent, sur la sortie\n"
    "                  d'erreur (pour le programme qui le lance ; sur un terminal, la\n"
    "                  progression s'affiche d'elle-même quand le travail dure)\n"
    "  -h, --help      cette aide ; --version : le numéro de version\n"
    "\n"
    "La sortie est écrite en entier ou pas du tout ; elle ne peut pas être la source.\n"
    "Code de sortie : 0 si SORTIE.wav a été écrit, 1 sinon, 2 pour une erreur d'utilisation ;\n"
    "Ctrl-C l'interrompt sans rien écrire (130 pour le shell).\n";

constexpr Commande kCommande{kProgramme, kUsage};

}  // namespace

std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsPreparer& o,
                                       Demande& demande) {
  const OptionCommande options[] = {
      OptionFrequence(o.Frequence),
      OptionMemoire([&](const eprom::TypeMemoire& type) { o.Memoire = type; }),
      {"ajuster", "", Poser(o.Ajuster, true)},
      {"normaliser", "", Poser(o.Normaliser, true)},
      {"tramage", "", Poser(o.Tramage, true)},
      {"rogner", "", Poser(o.Rogner, true)},
      {"progression", "", Poser(o.Progression, true)},
  };
  Lecture lecture;
  if (auto erreur = LireArguments(args, options, lecture)) return erreur;
  demande = lecture.Quoi;
  if (demande != Demande::Executer) return std::nullopt;
  if (lecture.Positionnels.size() != 2) return "SOURCE et SORTIE.wav sont attendus";
  if (o.Frequence && o.Ajuster) return "--frequence et --ajuster s'excluent";
  o.Source = lecture.Positionnels[0];
  o.Destination = lecture.Positionnels[1];
  // Needs both names, so it comes last; a refusal here is a usage error, with code 2, and Executer
  // is not reached.
  if (MemeFichier(o.Destination, o.Source)) return "SORTIE.wav ne peut pas être la source";
  return std::nullopt;
}

namespace {

int Executer(const OptionsPreparer& o) {
  SuiviTerminal suivi(kCommande, o.Progression);
  LotDisque lot;
  preparation::Resultat r;
  if (!preparation::Preparer(o.Source, o.Destination, o, lot, suivi, r)) {
    // Only an interruption gets its message here; for another failure this function adds nothing
    // and just gives 1.
    if (Interruption() != 0)
      suivi.Signaler(Echapper(o.Destination) + " : interrompu ; rien n'a été écrit");
    return 1;
  }
  // Ends a displayed progress line at 100 % with a newline, so that the summary starts on a line
  // of its own.
  suivi.Finir();
  Dire(stdout, preparation::Resume(o, r));
  // Standard output may be buffered while the advice goes to standard error: without this flush
  // the advice could appear ahead of the summary when both reach the same place.
  std::fflush(stdout);
  // An empty text means there is no advice to give. Advice leaves the exit code at 0.
  for (const std::string& avis :
       {preparation::ConseilNormaliser(o, r), preparation::Depassement(o.Destination, o, r)})
    if (!avis.empty()) kCommande.Signaler(avis);
  return 0;
}

}  // namespace

int Preparer(std::span<char* const> args) {
  // options.h is included too, so LireOptions is overloaded here and its bare name could not be
  // deduced as Lancer's template argument; the lambda picks the overload by its parameter types.
  const auto lire = [](std::span<const std::string_view> a, OptionsPreparer& o, Demande& d) {
    return LireOptions(a, o, d);
  };
  return kCommande.Lancer<OptionsPreparer>(args, lire, [](const OptionsPreparer& options) {
    // Caught here, an exception is reported under this command's name; left to Principal, it would
    // be headed by the program's name alone.
    try {
      Reprendre(DossierDe(options.Destination));
      return Executer(options);
    } catch (const std::exception& e) {
      kCommande.Signaler(e.what());
      return 1;
    }
  });
}

}  // namespace eprom::cli
