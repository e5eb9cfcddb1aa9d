// The command line's chip commands in the page: verifier, extraire and assembler, run as
// they are, on files the page puts in its in-memory file system, their output read from
// the standard streams and their files kept in memory.
#include <emscripten.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "apercu_png.h"
#include "assembler.h"
#include "ecriture_disque.h"
#include "ecriture_memoire.h"
#include "ecrivain_commandes.h"
#include "extraire.h"
#include "verifier.h"

namespace eprom {

// The in-memory file system tells case apart and has no other folder for a name:
// MemeFichier's own comparison of inodes and full names is the whole answer.
bool PeutEtreLeMemeFichier(const std::string&, const std::string&) {
  return false;
}

}  // namespace eprom

namespace eprom::cli {

namespace {
eprom::EcrivainMemoire& Memoire() {
  static eprom::EcrivainMemoire memoire;
  return memoire;
}
}  // namespace

eprom::Ecrivain& EcrivainDesCommandes() {
  return Memoire();
}

// The page has no PNG writer, and asks for no overview file.
bool EcrirePng(const eprom::GrilleApercu&, eprom::FichierDuLot&) {
  return false;
}

}  // namespace eprom::cli

extern "C" {

// Runs one command, argv[0] its name, the rest its arguments; gives its exit code, its
// output being on the standard streams, flushed.
EMSCRIPTEN_KEEPALIVE int PageCommande(int argc, char** argv) {
  const std::string_view nom = argc > 0 ? argv[0] : "";
  const std::span<char* const> args(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0));
  int code = 2;
  try {
    if (nom == "verifier")
      code = eprom::cli::Verifier(args);
    else if (nom == "extraire")
      code = eprom::cli::Extraire(args);
    else if (nom == "assembler")
      code = eprom::cli::Assembler(args);
  } catch (const std::bad_alloc&) {
    std::fputs("wav2eprom-cli : mémoire insuffisante\n", stderr);
    code = 1;
  }
  std::fflush(nullptr);
  return code;
}

// A file a command placed, by its path: its bytes and, in *taille, its length; null when
// there is none.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* PageFichierCommande(const char* nom,
                                                             std::uint32_t* taille) {
  const std::vector<std::uint8_t>* f = eprom::cli::Memoire().Fichier(nom);
  *taille = f ? static_cast<std::uint32_t>(f->size()) : 0;
  return f ? f->data() : nullptr;
}

}  // extern "C"
