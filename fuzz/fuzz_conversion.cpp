// Arbitrary bytes through the whole run: analysis, overview, verdict, shaping, files.
// The first byte picks the memory type and the options; the rest is the source file. The
// run's files go to the memory's writer, the page's, behind the writer's interface.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conversion.h"
#include "ecriture_memoire.h"
#include "fenetre_memoire.h"
#include "memoires.h"
#include "selection.h"
#include "valeurs.h"

namespace {

std::string g_dossier;
std::string g_source;

void Nettoyer() {
  ::unlink(g_source.c_str());
  ::rmdir(g_dossier.c_str());
}

std::uint32_t Lu32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

void Verifier(bool condition, const char* quoi) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", quoi);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A private folder for the source, in memory when the system offers it.
  char modele[] = "/dev/shm/wav2eprom-fuzz-XXXXXX";
  char repli[] = "/tmp/wav2eprom-fuzz-XXXXXX";
  char* dossier = ::mkdtemp(modele);
  if (!dossier) dossier = ::mkdtemp(repli);
  if (!dossier || ::chdir(dossier) != 0) std::abort();
  g_dossier = dossier;
  g_source = g_dossier + "/source.wav";
  std::atexit(Nettoyer);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t choix = data[0];
  {
    const int fd = ::open(g_source.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    if (size > 1 && ::write(fd, data + 1, size - 1) != static_cast<ssize_t>(size - 1)) std::abort();
    ::close(fd);
  }
  eprom::EcrivainMemoire ecrivain;
  eprom::FenetreMemoire f;
  f.AutreEcrivain = &ecrivain;
  // Small memories most of the time, so that runs stay quick; any type one time in eight.
  const int type = (choix & 0xE0) == 0xE0 ? (choix & 7) : (choix & 1);
  f.Etat.TailleMem = eprom::kTypesMemoire[type].Taille;
  f.Tronquer = choix & 0x08;
  f.VolIn = choix & 0x10;
  f.VolOut = choix & 0x20;
  f.Ajouter = choix & 0x40;
  eprom::ChoisirSource(f, g_source);
  const std::uint32_t erreurs = eprom::ConvertirWav(f);

  Verifier((erreurs & ~eprom::bits::kTous) == 0, "no bit outside the table");
  const std::size_t taille = size - 1;
  if (taille < 1024) {
    Verifier(erreurs == eprom::bits::kTropPetit, "a short file is E3");
    return 0;
  }
  Verifier(f.Rapport.size() >= 24, "the report has the 24-line section");
  Verifier(f.Rapport[0].empty() && f.Rapport[1].rfind("Analyse du fichier ", 0) == 0 &&
               f.Rapport[23].empty(),
           "the section's frame");
  Verifier(f.Grille.Pixel(512, 0) == eprom::kNavy && f.Grille.Pixel(513, 128) == eprom::kNavy,
           "columns 512 and 513 stay navy");
  if (erreurs != 0) {
    Verifier((erreurs & ~0x0FE0u) == 0, "only analysis bits at a refusal");
    Verifier(f.Rapport.size() == 28, "four summary lines");
    Verifier(ecrivain.Noms().empty(), "no file after a refusal");
    return 0;
  }
  Verifier(ecrivain.Fichier("EPROM.BIN") && ecrivain.Fichier("EPROM.WAV"), "both files placed");
  const auto& bin = *ecrivain.Fichier("EPROM.BIN");
  const auto& wav = *ecrivain.Fichier("EPROM.WAV");
  Verifier(wav.size() == bin.size() + 56, "EPROM.WAV is the header and the image");
  Verifier(bin.empty() || std::memcmp(wav.data() + 56, bin.data(), bin.size()) == 0,
           "EPROM.WAV from byte 56 equals EPROM.BIN");
  // The declared count, then truncation and fill as the options say.
  const std::uint8_t* s = data + 1;
  std::uint32_t p = 0;
  for (std::uint32_t i = 0; i <= 255; ++i)
    if (std::memcmp(s + i, "data", 4) == 0) p = i;
  std::uint32_t n = Lu32(s + p + 4);
  if (f.Tronquer && n > f.Etat.TailleMem) n = f.Etat.TailleMem;
  const std::uint32_t TailleBin = (f.Ajouter && n < f.Etat.TailleMem) ? f.Etat.TailleMem : n;
  Verifier(bin.size() == TailleBin, "TailleBin is TailleMem or NbEchantillons");
  Verifier(Lu32(wav.data() + 52) == TailleBin && Lu32(wav.data() + 4) == TailleBin + 48,
           "header lengths");
  return 0;
}
