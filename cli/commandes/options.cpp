#include "options.h"

#include <algorithm>
#include <iterator>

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
    "Les fichiers d'une conversion sont remplacés ensemble ou pas du tout : en cas d'échec,\n"
    "chacun garde son contenu antérieur.\n"
    "Code de sortie : 0 si tous les fichiers demandés (EPROM.BIN, EPROM.WAV, et EPROM.HEX\n"
    "ou l'aperçu PNG s'ils sont demandés) ont été écrits et le rapport entièrement imprimé,\n"
    "1 sinon, 2 pour une erreur d'utilisation.\n";

namespace {

// The options that only turn a default off.
struct Interrupteur {
  std::string_view nom;
  bool OptionsConversion::*champ;
  bool valeur;
};
constexpr Interrupteur kInterrupteurs[] = {
    {"--hex", &OptionsConversion::Hex, true},
    {"--sans-troncature", &OptionsConversion::Tronquer, false},
    {"--sans-silence", &OptionsConversion::Ajouter, false},
    {"--sans-fondu-entree", &OptionsConversion::VolIn, false},
    {"--sans-fondu-sortie", &OptionsConversion::VolOut, false},
};

// An option that takes a value; `valeur` is null when it is missing.
std::optional<std::string> OptionAValeur(std::string_view a, const std::string_view* valeur,
                                         OptionsConversion& o) {
  if (a == "--memoire") {
    if (!valeur) return "--memoire attend un type de mémoire";
    const auto type = eprom::TrouverTypeMemoire(*valeur);
    if (!type) return "type de mémoire inconnu : " + std::string(*valeur);
    o.TailleMem = type->Taille;
  } else {
    if (!valeur) return "--apercu attend un nom de fichier PNG";
    o.Apercu = std::string(*valeur);
  }
  return std::nullopt;
}

// The argument at `i`, with its value; a usage error, or nothing.
std::optional<std::string> LireArgument(std::span<const std::string_view> args, std::size_t& i,
                                        OptionsConversion& o, bool& source) {
  const std::string_view a = args[i];
  if (a == "--memoire" || a == "--apercu") {
    const std::string_view* valeur = i + 1 < args.size() ? &args[++i] : nullptr;
    return OptionAValeur(a, valeur, o);
  }
  const auto* inter = std::find_if(std::begin(kInterrupteurs), std::end(kInterrupteurs),
                                   [&](const Interrupteur& x) { return x.nom == a; });
  if (inter != std::end(kInterrupteurs)) {
    o.*(inter->champ) = inter->valeur;
    return std::nullopt;
  }
  if (a.size() > 1 && a[0] == '-' && a != "--") return "option inconnue : " + std::string(a);
  if (a == "--" && ++i >= args.size()) return std::nullopt;
  if (source) return "un seul fichier source est attendu";
  o.Source = std::string(args[i]);
  source = true;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsConversion& o,
                                       Demande& demande) {
  demande = Demande::Convertir;
  bool source = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h" || args[i] == "--version") {
      demande = args[i] == "--version" ? Demande::Version : Demande::Aide;
      return std::nullopt;
    }
    if (auto erreur = LireArgument(args, i, o, source)) return erreur;
  }
  if (!source) return "fichier source manquant";
  return std::nullopt;
}
