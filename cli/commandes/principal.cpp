#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "descripteurs.h"
#include "principal.h"
#include "signaux.h"
#include "sortie.h"

#if defined(__has_feature)
#define WAV2EPROM_ASAN_CLANG __has_feature(address_sanitizer)
#else
#define WAV2EPROM_ASAN_CLANG 0
#endif

namespace eprom::cli {

int Principal(int argc, char** argv, int (*lancer)(int, char**)) {
  // Before anything is opened: no output may take the number of a closed stream.
  if (eprom::OuvrirDescripteursStandard() & 2u) SortieStandardFermee();
  NoterLesSignaux();
  int code = 1;
  try {
    code = lancer(argc, argv);
  } catch (const std::bad_alloc&) {
    Dire(stderr, "wav2eprom-cli : mémoire insuffisante\n");
  } catch (const std::exception& e) {
    Dire(stderr, std::string("wav2eprom-cli : ") + e.what() + '\n');
  }
  code = FinirSurSignal(code);
  // Only the flush is left: the libraries' destructors and the freeing of memory are the
  // system's work at exit. A sanitizer's build ends as usual, for its leak check.
  std::fflush(nullptr);
#if !defined(__SANITIZE_ADDRESS__) && !WAV2EPROM_ASAN_CLANG
  ::_exit(code);
#endif
  return code;
}

std::string CheminPreparateur() {
  // Found beside this program's own file, never through PATH or the arguments.
  std::error_code erreur;
  const std::filesystem::path moi = std::filesystem::read_symlink("/proc/self/exe", erreur);
  if (erreur) {
    errno = erreur.value();
    return {};
  }
  return (moi.parent_path() / WAV2EPROM_PREPARATEUR).lexically_normal().string();
}

namespace {
int erreurLancement = 0;
}  // namespace

int ErreurLancement() {
  return erreurLancement;
}

void LancerPreparateur(int argc, char** argv, bool conversion) {
  const std::string chemin = CheminPreparateur();
  if (chemin.empty()) {
    erreurLancement = errno;
    return;
  }
  std::vector<char*> args{const_cast<char*>(conversion ? kNomConversion : chemin.c_str())};
  args.insert(args.end(), argv + (conversion ? 1 : 2), argv + argc);
  args.push_back(nullptr);
  ::execv(chemin.c_str(), args.data());
  erreurLancement = errno;
}

}  // namespace eprom::cli
