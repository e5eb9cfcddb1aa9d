// wav2eprom-cli: the headless converter, for scripts and batch work.
#include <clocale>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "assembler.h"
#include "convertir.h"
#include "descripteurs.h"
#include "extraire.h"
#include "options.h"
#include "preparer.h"
#include "signaux.h"
#include "sortie.h"
#include "verifier.h"
#include "version.h"

namespace {

int Lancer(int argc, char** argv) {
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

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: no output may take the number of a closed stream.
  if (eprom::OuvrirDescripteursStandard() & 2u) SortieStandardFermee();
  NoterLesSignaux();
  // The system's reasons in the user's language; numbers keep the C locale.
  std::setlocale(LC_MESSAGES, "");
  int code = 1;
  try {
    code = Lancer(argc, argv);
  } catch (const std::exception& e) {
    Dire(stderr, std::string("wav2eprom-cli : ") + e.what() + '\n');
  }
  return FinirSurSignal(code);
}
