// The engine's stages on the largest case, and the whole run at three memory sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "analyse.h"
#include "apercu.h"
#include "conversion.h"
#include "faconnage.h"
#include "fenetre_memoire.h"
#include "fichiers_eprom.h"
#include "selection.h"

namespace {

// An 8-bit mono WAV of n samples of speech-like noise, 44-byte header.
std::vector<std::uint8_t> Source(std::uint32_t n) {
  // The vector starts at zero, so header bytes not set below, such as the high bytes of the 16-bit
  // fields, stay 0.
  std::vector<std::uint8_t> o(44 + n);
  auto poser32 = [&](std::size_t p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) o[p + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  std::copy_n("RIFF", 4, o.begin());
  // RIFF counts what follows this field: the 44 + n bytes of the file less the first 8.
  poser32(4, 36 + n);
  std::copy_n("WAVEfmt ", 8, o.begin() + 8);
  poser32(16, 16);
  o[20] = 1;
  o[22] = 1;
  poser32(24, 11025);
  poser32(28, 11025);
  o[32] = 1;
  o[34] = 8;
  std::copy_n("data", 4, o.begin() + 36);
  poser32(40, n);
  std::uint32_t x = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    // The fixed seed gives the same samples on every run. The top byte modulo 64 puts them between
    // 96 and 159: the first x is 1015568748, whose top byte 60 gives 156.
    x = x * 1664525 + 1013904223;
    o[44 + i] = static_cast<std::uint8_t>(128 + static_cast<int>((x >> 24) % 64) - 32);
  }
  return o;
}

constexpr std::uint32_t kMo = 1048576;

// A private folder, current for the whole benchmark run.
struct Dossier {
  std::filesystem::path chemin;
  Dossier() {
    char modele[] = "/tmp/wav2eprom-bench-XXXXXX";
    chemin = ::mkdtemp(modele);
    // Changes the folder of the whole process, so relative names used later land here.
    std::filesystem::current_path(chemin);
  }
  ~Dossier() { std::filesystem::remove_all(chemin); }
};
// Built on the first call and kept until the process exits, so the benchmarks that call it share
// one folder, which the destructor then removes with its contents.
Dossier& Ici() {
  static Dossier d;
  return d;
}

// Fills the fields by hand, as if the header had been read: 1048620 bytes less 44 leave 1048576
// samples.
eprom::Run RunSur(std::vector<std::uint8_t>& o) {
  eprom::Run run;
  run.Tampon = o;
  run.TailleFichier = static_cast<std::uint32_t>(o.size());
  run.DebutDonnees = 44;
  run.NbEchantillons = static_cast<std::uint32_t>(o.size() - 44);
  run.FrequenceEch = 11025;
  return run;
}

void Analyse(benchmark::State& etat) {
  auto o = Source(kMo);
  for (auto _ : etat) {
    eprom::FenetreMemoire f;
    // Rebuilt each pass, so that none starts from fields the previous one changed.
    eprom::Run run = RunSur(o);
    eprom::AnalyserWav(run, "/tmp/source.wav", f);
    benchmark::DoNotOptimize(run.NbEchantillons);
  }
}
BENCHMARK(Analyse);

void Apercu(benchmark::State& etat) {
  auto o = Source(kMo);
  eprom::GrilleApercu g;
  for (auto _ : etat) {
    eprom::DessinerApercu(eprom::CalculerApercu(o, 44, kMo, kMo), g);
    // Consuming one pixel keeps the optimizer from treating the drawing as unused.
    benchmark::DoNotOptimize(g.Pixel(0, 64));
  }
  etat.SetBytesProcessed(etat.iterations() * kMo);
}
BENCHMARK(Apercu);

void Fondu(benchmark::State& etat, void (*rampe)(eprom::Run&, eprom::Fenetre&)) {
  auto o = Source(kMo);
  eprom::FenetreMemoire f;
  for (auto _ : etat) {
    eprom::Run run = RunSur(o);
    rampe(run, f);
    // The window is shared by all passes; without this, any report text would pile up and weigh on
    // later ones.
    f.Rapport.clear();
  }
}
BENCHMARK_CAPTURE(Fondu, Entree, eprom::EtablirVolume);
BENCHMARK_CAPTURE(Fondu, Sortie, eprom::DecroitreVolume);

void Entete(benchmark::State& etat) {
  eprom::EnteteWav e;
  for (auto _ : etat) {
    eprom::RemplirEnteteWav(e, kMo, 11025);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(Entete);

void EcrireLesDeuxFichiers(benchmark::State& etat) {
  Ici();
  auto o = Source(static_cast<std::uint32_t>(etat.range(0)));
  eprom::FenetreMemoire f;
  for (auto _ : etat) {
    eprom::Run run = RunSur(o);
    benchmark::DoNotOptimize(eprom::EcrireFichiersEprom(run, kMo, true, f));
    f.Rapport.clear();
  }
  // Counts kMo bytes for each of the two files, whatever the source's length, because a short
  // source is padded to the full image.
  etat.SetBytesProcessed(etat.iterations() * 2 * kMo);
}
// A full image, and a short source filled with silence.
BENCHMARK(EcrireLesDeuxFichiers)->Arg(kMo)->Arg(8192);

// The whole run with a headless window: memory size, source of about that size.
void RunComplet(benchmark::State& etat) {
  Ici();
  const auto taille = static_cast<std::uint32_t>(etat.range(0));
  {
    // The inner scope frees the source before the timed loop, which works from the file's path.
    const auto o = Source(taille);
    std::ofstream("source.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(o.data()), static_cast<std::streamsize>(o.size()));
  }
  const std::string chemin = (Ici().chemin / "source.wav").string();
  for (auto _ : etat) {
    eprom::FenetreMemoire f;
    f.Etat.TailleMem = taille;
    eprom::ChoisirSource(f, chemin);
    benchmark::DoNotOptimize(eprom::ConvertirWav(f));
  }
  etat.SetBytesProcessed(etat.iterations() * taille);
}
BENCHMARK(RunComplet)->Arg(8192)->Arg(65536)->Arg(kMo);

}  // namespace

BENCHMARK_MAIN();
