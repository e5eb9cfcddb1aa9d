// wav2eprom-cli: the headless converter, for scripts and batch work.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assembler.h"
#include "convertir.h"
#include "extraire.h"
#include "options.h"
#include "principal.h"
#include "raisons.h"
#include "sortie.h"
#include "texte.h"
#include "verifier.h"

namespace eprom::cli {
namespace {

int PreparateurIntrouvable(std::span<char* const>) {
  const std::string chemin = CheminPreparateur();
  Dire(stderr, "wav2eprom-cli preparer : ne peut pas être lancé" +
                   (chemin.empty() ? std::string() : " (" + eprom::Echapper(chemin) + ")") + " : " +
                   eprom::RaisonSysteme(ErreurLancement()) + '\n');
  return 1;
}

struct SousCommande {
  std::string_view Nom, Accentue;
  int (*Lancer)(std::span<char* const>);
};
constexpr SousCommande kCommandes[] = {
    {"preparer", "préparer", PreparateurIntrouvable},
    {"extraire", "extraire", Extraire},
    {"verifier", "vérifier", Verifier},
    {"assembler", "assembler", Assembler},
};

// Edits (insert, delete, replace) from `a` to `b`, byte by byte.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> ligne(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) ligne[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonale = ligne[0];
    ligne[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t haut = ligne[j];
      ligne[j] = std::min({ligne[j] + 1, ligne[j - 1] + 1, diagonale + (a[i - 1] != b[j - 1])});
      diagonale = haut;
    }
  }
  return ligne[b.size()];
}

// The sub-command a mistyped word was meant to be, when the word names no file.
const SousCommande* Proche(std::string_view mot) {
  struct stat st {};
  if (mot.size() < 4 || mot.front() == '-' || mot.find_first_of("./") != std::string_view::npos ||
      ::stat(std::string(mot).c_str(), &st) == 0)
    return nullptr;
  for (const SousCommande& c : kCommandes)
    if (Distance(mot, c.Nom) <= 2 || Distance(mot, c.Accentue) <= 2) return &c;
  return nullptr;
}

int Lancer(int argc, char** argv) {
  const std::span<char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
  if (!args.empty()) {
    const std::string_view mot = args[0];
    for (const SousCommande& c : kCommandes)
      if (mot == c.Nom || mot == c.Accentue) return c.Lancer(args.subspan(1));
    if (const SousCommande* c = Proche(mot))
      return ErreurUsage("« " + std::string(mot) + " » n'est ni une commande ni un fichier ; " +
                         "vouliez-vous dire « " + std::string(c->Nom) + " » ?");
  }
  return LancerConversion(args);
}

// A conversion with --preparer, whose arguments read without error: preparer's program
// runs it, with the process as it was started.
bool DemandePreparation(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  OptionsConversion o;
  Demande demande = Demande::Executer;
  return !LireOptions(args, o, demande) && demande == Demande::Executer && o.Preparer;
}

}  // namespace
}  // namespace eprom::cli

int main(int argc, char** argv) {
  // preparer gets the process as it was started: its descriptors, its signals.
  if (argc > 1) {
    const std::string_view mot = argv[1];
    if (mot == eprom::cli::kCommandes[0].Nom || mot == eprom::cli::kCommandes[0].Accentue)
      eprom::cli::LancerPreparateur(argc, argv);
    else if (eprom::cli::DemandePreparation(argc, argv))
      eprom::cli::LancerPreparateur(argc, argv, true);
  }
  return eprom::cli::Principal(argc, argv, eprom::cli::Lancer);
}
