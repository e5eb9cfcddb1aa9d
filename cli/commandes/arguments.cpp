/*
 * Turns the command line into positional arguments, a help or version request, and calls to each
 * option's own reader. The factories build option descriptions whose closures check a value and
 * hand it to the caller; the parser gives getopt_long one entry per description and maps its
 * result back by index. Errors travel as optional French texts, where an empty optional means
 * success. getopt keeps its state in globals, so two readings must not run at the same time.
 */
#include "arguments.h"

#include <getopt.h>

#include <charconv>
#include <optional>
#include <utility>

#include "valeurs.h"

namespace eprom::cli {

namespace {

constexpr int kAide = 'h';
constexpr int kPositionnel = 1;  // what getopt gives for an argument that is no option
constexpr int kVersion = 2;
// Starts above every char value, so that an option's index can be added and recovered without
// meeting a short option's letter: options[2] is 258.
constexpr int kPremiere = 256;  // getopt's value for options[0]

std::string Nom(std::string_view nom) {
  return "--" + std::string(nom);
}

// The text before "=" of an argument getopt did not take.
std::string_view SansValeur(std::string_view a) {
  return a.substr(0, a.find('='));
}

// Separates an ambiguous prefix from an unknown name. With options debut and duree, "--d=5" loses
// its value, matches both and lists --debut and --duree; fewer than two matches give the unknown
// message.
std::string Inconnue(std::string_view a, std::span<const OptionCommande> options) {
  a = SansValeur(a);
  if (a.size() <= 2 || a.substr(0, 2) != "--") return "option inconnue : " + std::string(a);
  std::string candidats;
  std::size_t n = 0;
  for (const OptionCommande& o : options) {
    if (o.Nom.substr(0, a.size() - 2) != a.substr(2)) continue;
    candidats += (n++ ? ", " : "") + Nom(o.Nom);
  }
  if (n > 1) return "option ambiguë : " + std::string(a) + " (" + candidats + ")";
  return "option inconnue : " + std::string(a);
}

// What getopt could not take: an option without its value (`c` is ':'), an unknown one,
// or a value given to an option without one ('?'); `vu` is the argument.
std::string ErreurLecture(int c, std::string_view vu, std::span<const OptionCommande> options) {
  const auto option = [&]() -> const OptionCommande& {
    return options[static_cast<std::size_t>(optopt - kPremiere)];
  };
  if (c == ':') {
    if (optopt < kPremiere) return Nom(SansValeur(vu).substr(2)) + " attend une valeur";
    return Nom(option().Nom) + " attend " + std::string(option().Attendu);
  }
  if (optopt >= kPremiere) return Nom(option().Nom) + " ne prend pas de valeur";
  if (optopt == kAide || optopt == kVersion)
    return std::string(SansValeur(vu)) + " ne prend pas de valeur";
  // A bad short option leaves its letter in optopt, as 'x' for -x, while an unknown or ambiguous
  // long one leaves 0. Known options must be ruled out first, since their values do not fit a
  // char.
  if (optopt != 0) return "option inconnue : -" + std::string(1, static_cast<char>(optopt));
  return Inconnue(vu, options);
}

}  // namespace

OptionCommande OptionMemoire(std::function<void(const eprom::TypeMemoire&)> poser) {
  return {"memoire", "un type de mémoire",
          [poser = std::move(poser)](std::string_view v) -> std::optional<std::string> {
            const auto type = eprom::TrouverTypeMemoire(v);
            if (!type) return "type de mémoire inconnu : " + std::string(v);
            poser(*type);
            return std::nullopt;
          }};
}

// The closure keeps a reference, so `champ` must live as long as the option. A refused value
// leaves it empty.
OptionCommande OptionFrequence(std::optional<std::uint32_t>& champ) {
  return {"frequence", "une fréquence en Hz",
          [&champ](std::string_view v) -> std::optional<std::string> {
            champ = LireFrequence(v, eprom::kFrequenceMin, eprom::kFrequenceMax);
            if (!champ) return "fréquence refusée : " + std::string(v) + " (de 3001 à 34999 Hz)";
            return std::nullopt;
          }};
}

OptionCommande OptionApercu(std::optional<std::string>& champ) {
  return {"apercu", "un nom de fichier PNG",
          [&champ](std::string_view v) -> std::optional<std::string> {
            champ = std::string(v);
            return std::nullopt;
          }};
}

std::optional<std::string> LireArguments(std::span<const std::string_view> args,
                                         std::span<const OptionCommande> options,
                                         Lecture& lecture) {
  // getopt wants writable C strings.
  std::vector<std::string> textes{"wav2eprom-cli"};
  textes.insert(textes.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken once `textes` is complete, because a growing vector would move its
  // strings.
  for (std::string& t : textes) argv.push_back(t.data());
  argv.push_back(nullptr);
  std::vector<std::string> noms;
  // `longues` keeps pointers into these strings; without the reserve, growth would move them and
  // leave those pointers dangling.
  noms.reserve(options.size());
  std::vector<option> longues;
  for (std::size_t k = 0; k < options.size(); ++k) {
    noms.emplace_back(options[k].Nom);
    longues.push_back({noms.back().c_str(),
                       options[k].Attendu.empty() ? no_argument : required_argument, nullptr,
                       kPremiere + static_cast<int>(k)});
  }
  longues.push_back({"help", no_argument, nullptr, kAide});
  longues.push_back({"version", no_argument, nullptr, kVersion});
  longues.push_back({nullptr, 0, nullptr, 0});

  const int argc = static_cast<int>(textes.size());
  opterr = 0;  // the messages are ours, in French
  optind = 0;  // a fresh reading, also when called again
  int c;
  // "-": the other arguments come in their order, whatever POSIXLY_CORRECT says.
  while ((c = getopt_long(argc, argv.data(), "-:h", longues.data(), nullptr)) != -1) {
    if (c == kPositionnel) {
      lecture.Positionnels.emplace_back(optarg);
      continue;
    }
    // Ends the reading at once: what follows --help is not examined, and the options before it
    // have already been applied.
    if (c == kAide || c == kVersion) {
      lecture.Quoi = c == kAide ? Demande::Aide : Demande::Version;
      return std::nullopt;
    }
    // For a long option, optind has already moved past it, so its text is one place back.
    if (c == ':' || c == '?')
      return ErreurLecture(c, argv[static_cast<std::size_t>(optind) - 1], options);
    const OptionCommande& o = options[static_cast<std::size_t>(c - kPremiere)];
    // "--apercu=" gives no name at all.
    if (!o.Attendu.empty() && (!optarg || !*optarg))
      return Nom(o.Nom) + " attend " + std::string(o.Attendu);
    if (auto erreur = o.Lire(optarg ? std::string_view(optarg) : std::string_view())) return erreur;
  }
  // After "--".
  lecture.Positionnels.insert(lecture.Positionnels.end(), argv.begin() + optind, argv.end() - 1);
  return std::nullopt;
}

std::optional<std::uint64_t> LireEntier(std::string_view texte) {
  int base = 10;
  // The size test requires something after the prefix: "0x1F" becomes 1F in base 16, so 31, while
  // "0x" stays decimal and fails at the x. "010" is 10, not octal.
  if (texte.size() > 2 && texte[0] == '0' && (texte[1] == 'x' || texte[1] == 'X')) {
    texte.remove_prefix(2);
    base = 16;
  }
  // from_chars takes a sign; a count does not.
  if (texte.empty() || texte[0] == '-' || texte[0] == '+') return std::nullopt;
  std::uint64_t valeur = 0;
  const auto [fin, erreur] =
      std::from_chars(texte.data(), texte.data() + texte.size(), valeur, base);
  // Refuses a number beyond 64 bits and any text left after the digits, such as "12k".
  if (erreur != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
  return valeur;
}

std::function<std::optional<std::string>(std::string_view)> OptionNombre(const char* nom,
                                                                         std::uint64_t& champ) {
  // Keeps the name's pointer and a reference to the field, so both must outlive the closure; a
  // refused text leaves the field unchanged.
  return [nom, &champ](std::string_view v) -> std::optional<std::string> {
    const auto n = LireEntier(v);
    if (!n) return std::string(nom) + " attend un nombre, décimal ou en 0x... : " + std::string(v);
    champ = *n;
    return std::nullopt;
  };
}

std::optional<std::uint32_t> LireFrequence(std::string_view texte, std::uint32_t min,
                                           std::uint32_t max) {
  std::uint32_t hz = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), hz);
  // Both bounds are accepted. The end check refuses "11025Hz", and a value too large for 32 bits
  // fails through the error code.
  if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size() || hz < min ||
      hz > max)
    return std::nullopt;
  return hz;
}

}  // namespace eprom::cli
