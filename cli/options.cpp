/*
 * Holds the help text and turns the command's arguments into conversion options in one pass from
 * left to right. Each argument sets a field, takes the next argument as its value, names the
 * source, or ends the reading. Fields that no argument touches keep the values the caller gave
 * them.
 */
#include "options.h"

#include <vector>

// This text also sets out the report's lines and the exit codes, so a change to either has to be
// carried over here.
const char* const kUsage =
    "Usage : wav2eprom-cli [OPTIONS] SOURCE.WAV\n"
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
    "  --help, --version\n"
    "\n"
    "       wav2eprom-cli preparer SOURCE SORTIE.wav [...]   (voir preparer --help)\n"
    "prépare n'importe quel enregistrement (16 bits, stéréo, toute fréquence...) en WAV\n"
    "8 bits mono accepté par la conversion.\n"
    "\n"
    "Le rapport va sur la sortie standard, les messages d'erreur sur la sortie d'erreur.\n"
    "Après une conversion réussie, le rapport (qui finit par une ligne vide) est suivi de la\n"
    "ligne \"== Image EPROM ==\" et de ces lignes :\n"
    "  Taille : N octets\n"
    "  Durée : S s à F Hz\n"
    "  Somme 16 bits : XXXX        (somme des octets modulo 2^16, hexadécimal)\n"
    "  Somme 32 bits : XXXXXXXX    (somme des octets modulo 2^32)\n"
    "  CRC-32 : XXXXXXXX           (CRC-32 de zlib)\n"
    "Les fichiers d'une conversion sont remplacés ensemble ou pas du tout : en cas d'échec,\n"
    "chacun garde son contenu antérieur.\n"
    "Code de sortie : 0 si tous les fichiers demandés (EPROM.BIN, EPROM.WAV, et EPROM.HEX\n"
    "ou l'aperçu PNG s'ils sont demandés) ont été écrits et le rapport entièrement imprimé,\n"
    "1 sinon, 2 pour une erreur d'utilisation.\n";

// An empty result means no error, not that a conversion was asked for: the caller must also look
// at `demande`. When a message is returned, `o` may already be partly filled.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsConversion& o,
                                       Demande& demande) {
  demande = Demande::Convertir;
  bool source = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // Advances the loop's own index, so the value is not read again as an option. It is taken
    // whatever it looks like: "--apercu --hex" names a file "--hex".
    auto valeur = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return std::string(args[++i]);
    };
    // Returns at once, so later arguments go unread and a missing source is not reported; an error
    // earlier on the line still wins.
    if (a == "--help" || a == "-h") {
      demande = Demande::Aide;
      return std::nullopt;
    } else if (a == "--version") {
      demande = Demande::Version;
      return std::nullopt;
    } else if (a == "--memoire") {
      const auto v = valeur();
      if (!v) return "--memoire attend un type de mémoire";
      const auto type = eprom::TrouverTypeMemoire(*v);
      if (!type) return "type de mémoire inconnu : " + *v;
      o.TailleMem = type->Taille;
    } else if (a == "--apercu") {
      o.Apercu = valeur();
      if (!o.Apercu) return "--apercu attend un nom de fichier PNG";
    } else if (a == "--hex") {
      o.Hex = true;
    } else if (a == "--sans-troncature") {
      o.Tronquer = false;
    } else if (a == "--sans-silence") {
      o.Ajouter = false;
    } else if (a == "--sans-fondu-entree") {
      o.VolIn = false;
    } else if (a == "--sans-fondu-sortie") {
      o.VolOut = false;
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      // A lone "-" is too short to reach this branch, so it is taken as a source name.
      return "option inconnue : " + std::string(a);
    } else {
      // Steps over "--" and takes the next argument as the source even if it starts with a dash:
      // "-- -a.wav" gives "-a.wav". With nothing after it, the loop ends and the check below
      // decides.
      if (a == "--" && ++i >= args.size()) break;
      if (source) return "un seul fichier source est attendu";
      o.Source = std::string(args[i]);
      source = true;
    }
  }
  // Tested only after the loop, so a faulty option is reported before a missing source.
  if (!source) return "fichier source manquant";
  return std::nullopt;
}
