// wav2eprom-cli preparer's own program, the only one that loads libsndfile and libsoxr.
// wav2eprom-cli runs it with the arguments that follow the command's name.
#include <cstddef>
#include <span>

#include "preparer.h"
#include "principal.h"

int main(int argc, char** argv) {
  return eprom::cli::Principal(argc, argv, [](int n, char** args) {
    return eprom::cli::Preparer(std::span<char* const>(args + 1, static_cast<std::size_t>(n - 1)));
  });
}
