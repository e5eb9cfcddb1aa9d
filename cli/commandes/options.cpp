/*
 * Holds the converter's help text and turns its arguments into an OptionsConversion. LireOptions
 * builds a table whose entries write straight into the caller's structure, lets LireArguments go
 * through the arguments with it, then checks what no single option can show: the number of file
 * names and the options that need or exclude each other. A returned text is a usage error's
 * message. Without one, the caller looks at `demande` before it uses the options, because a
 * request for help or the version returns ahead of those checks.
 */
#include "options.h"

namespace eprom::cli {

// The default memory is plain text here, while its value comes from kTypeMemoireInitial through
// OptionsConversion: the two change together. The same goes for the option names, which are
// spelled again in the table of LireOptions.
const char* const kUsage =
    "Usage : wav2eprom-cli [OPTIONS] SOURCE.WAV\n"
    "        wav2eprom-cli --preparer [--frequence HZ] [--normaliser] [--rogner] SON\n"
    "Convertit un fichier WAV PCM 8 bits mono en image d'EPROM : EPROM.BIN et EPROM.WAV\n"
    "sont écrits dans le répertoire courant.\n"
    "\n"
    "  --memoire TYPE        type de mémoire : 27c64 27c128 27c256 27c512 27c010 27c020\n"
    "                        27c040 27c080, ou sa taille en ko (8 ... 1024) ; 27c512 par défaut\n"
    "  --sans-troncature     ne pas tronquer les données à la taille de la mémoire\n"
    "  --sans-silence        ne pas compléter avec du silence jusqu'à la taille de la mémoire\n"
    "  --sans-fondu-entree   ne pas établir progressivement le volume\n"
    "  --sans-fondu-sortie   ne pas faire décroître progressivement le volume à la fin\n"
    "  --apercu FICHIER.png  écrire l'aperçu de l'amplitude (514 x 129) en PNG\n"
    "  --hex                 écrire aussi EPROM.HEX, l'image au format Intel HEX\n"
    "  --srec                écrire aussi EPROM.S19, l'image en Motorola S-record\n"
    "  -h, --help            cette aide ; --version : le numéro de version\n"
    "\n"
    "  --preparer            prépare d'abord SOURCE, un enregistrement quelconque (MP3, M4A,\n"
    "                        FLAC, WAV 16 bits stéréo... voir preparer --help), pour la\n"
    "                        mémoire : SOURCE-27c256.wav est écrit avec EPROM.BIN et EPROM.WAV\n"
    "                        (remplacé s'il existe) et le rapport est le sien. Avec lui :\n"
    "    --frequence HZ      l'horloge du circuit ; sinon la plus haute fréquence à laquelle\n"
    "                        tout le son tient dans la mémoire (--ajuster)\n"
    "    --normaliser, --tramage, --rogner   comme pour preparer\n"
    "\n"
    "Une option s'écrit « --memoire 27c256 » ou « --memoire=27c256 », avant ou après les\n"
    "fichiers ; « -- » termine les options (pour un nom qui commence par « - »).\n"
    "\n"
    "       wav2eprom-cli preparer SOURCE SORTIE.wav [...]   (voir preparer --help)\n"
    "prépare n'importe quel enregistrement (16 bits, stéréo, toute fréquence...) en WAV\n"
    "8 bits mono accepté par la conversion.\n"
    "       wav2eprom-cli extraire CONTENU SORTIE.wav [...]  (voir extraire --help)\n"
    "fait du contenu lu sur une puce un WAV à écouter.\n"
    "       wav2eprom-cli verifier CONTENU [IMAGE]          (voir verifier --help)\n"
    "compare une puce programmée à son image.\n"
    "       wav2eprom-cli assembler --memoire TYPE DOSSIER MSG1.wav MSG2.wav [...]\n"
    "met plusieurs messages sur une puce, un par banque (voir assembler --help).\n"
    "\n"
    "Le rapport va sur la sortie standard, les messages d'erreur sur la sortie d'erreur.\n"
    "Après une conversion réussie, le rapport (qui finit par une ligne vide) est suivi de la\n"
    "ligne \"== Image EPROM ==\" et de ces lignes :\n"
    "  Taille : N octets\n"
    "  Durée : S s à F Hz\n"
    "  Somme 16 bits : XXXX        (somme des octets modulo 2^16, hexadécimal)\n"
    "  Somme 32 bits : XXXXXXXX    (somme des octets modulo 2^32)\n"
    "  CRC-32 : XXXXXXXX           (CRC-32 de zlib)\n"
    "Une image plus courte que la mémoire (--sans-silence) est suivie d'un second bloc,\n"
    "\"== Tampon du programmateur : ... ==\" : les sommes qu'affiche le programmateur, qui\n"
    "complète l'image par des 0xFF jusqu'à la taille de la mémoire. Une image plus grande que\n"
    "la mémoire (--sans-troncature) est signalée par une ligne « attention : » sur la sortie\n"
    "d'erreur.\n"
    "Les fichiers d'une conversion sont remplacés ensemble ou pas du tout : en cas d'échec,\n"
    "chacun garde son contenu antérieur.\n"
    "Code de sortie : 0 si tous les fichiers demandés (EPROM.BIN, EPROM.WAV, et EPROM.HEX,\n"
    "EPROM.S19 ou l'aperçu PNG s'ils sont demandés) ont été écrits et le rapport entièrement\n"
    "imprimé, 1 sinon, 2 pour une erreur d'utilisation.\n";

std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsConversion& o,
                                       Demande& demande) {
  // The four --sans options store false, since Tronquer, Ajouter, VolIn and VolOut start true; the
  // other switches store true over a false default. --memoire keeps only the type's size, which
  // ConvertirPrepare turns back into a type with TypeDeTaille.
  const OptionCommande options[] = {
      OptionMemoire([&](const eprom::TypeMemoire& type) { o.TailleMem = type.Taille; }),
      OptionApercu(o.Apercu),
      {"hex", "", Poser(o.Hex, true)},
      {"srec", "", Poser(o.Srec, true)},
      {"sans-troncature", "", Poser(o.Tronquer, false)},
      {"sans-silence", "", Poser(o.Ajouter, false)},
      {"sans-fondu-entree", "", Poser(o.VolIn, false)},
      {"sans-fondu-sortie", "", Poser(o.VolOut, false)},
      {"preparer", "", Poser(o.Preparer, true)},
      OptionFrequence(o.Frequence),
      {"ajuster", "", Poser(o.Ajuster, true)},
      {"normaliser", "", Poser(o.Normaliser, true)},
      {"tramage", "", Poser(o.Tramage, true)},
      {"rogner", "", Poser(o.Rogner, true)},
  };
  Lecture lecture;
  if (auto erreur = LireArguments(args, options, lecture)) return erreur;
  demande = lecture.Quoi;
  // Returning here, before the file names are counted, lets --help alone succeed instead of being
  // told that the source is missing.
  if (demande != Demande::Executer) return std::nullopt;
  if (lecture.Positionnels.empty()) return "fichier source manquant";
  if (lecture.Positionnels.size() > 1) return "un seul fichier source est attendu";
  o.Source = lecture.Positionnels[0];
  // Frequence counts by its presence, not its value. The test waits until the whole line is read,
  // so --preparer may come before or after the settings it allows; `--normaliser son.wav` without
  // it is refused rather than converted with the setting ignored.
  const bool reglage = o.Frequence || o.Ajuster || o.Normaliser || o.Tramage || o.Rogner;
  if (reglage && !o.Preparer)
    return "--frequence, --ajuster, --normaliser, --tramage et --rogner vont avec --preparer";
  // Both options choose the rate, one by giving it and the other by deriving it from the memory.
  // ConvertirPrepare adjusts whenever --frequence is absent, so --ajuster only spells out that
  // default.
  if (o.Frequence && o.Ajuster) return "--frequence et --ajuster s'excluent";
  return std::nullopt;
}

}  // namespace eprom::cli
