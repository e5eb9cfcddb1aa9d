// wav2eprom-cli: the headless converter, for scripts and batch work.
#include <clocale>
#include <string_view>
#include <vector>

#include "convertir.h"
#include "options.h"
#include "preparer.h"
#include "puces.h"
#include "sortie.h"
#include "version.h"

int main(int argc, char** argv) {
  // The system's reasons in the user's language; numbers keep the C locale.
  std::setlocale(LC_MESSAGES, "");
  if (argc >= 2) {
    const std::string_view commande = argv[1];
    if (commande == "preparer") return Preparer(argc, argv);
    if (commande == "extraire") return Extraire(argc, argv);
    if (commande == "verifier") return Verifier(argc, argv);
    if (commande == "assembler") return Assembler(argc, argv);
  }
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  OptionsConversion options;
  Demande demande;
  if (const auto erreur = LireOptions(args, options, demande)) return ErreurUsage(*erreur);
  switch (demande) {
    case Demande::Aide:
      Dire(stdout, kUsage);
      return Terminer(0, "wav2eprom-cli");
    case Demande::Version:
      Dire(stdout, "wav2eprom-cli " WAV2EPROM_VERSION "\n");
      return Terminer(0, "wav2eprom-cli");
    case Demande::Convertir:
      break;
  }
  return Convertir(options);
}
