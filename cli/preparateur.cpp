// wav2eprom-cli preparer's own program, the only one that loads libsndfile and libsoxr.
// wav2eprom-cli runs it with the arguments that follow the command's name, or, for a
// conversion with --preparer, with all of them under the name "wav2eprom-cli".
#include <cstddef>
#include <span>
#include <string_view>

#include "convertir.h"

#include "preparer.h"
#include "principal.h"

int main(int argc, char** argv) {
  // Started for a conversion with --preparer (see LancerPreparateur).
  if (argc > 0 && std::string_view(argv[0]) == eprom::cli::kNomConversion) {
    eprom::cli::PreparerPuisConvertir = eprom::cli::ConvertirPrepare;
    return eprom::cli::Principal(argc, argv, [](int n, char** args) {
      return eprom::cli::LancerConversion(
          std::span<char* const>(args + 1, static_cast<std::size_t>(n - 1)));
    });
  }
  return eprom::cli::Principal(argc, argv, [](int n, char** args) {
    return eprom::cli::Preparer(std::span<char* const>(args + 1, static_cast<std::size_t>(n - 1)));
  });
}
