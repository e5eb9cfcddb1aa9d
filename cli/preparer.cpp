/*
 * Turns a recording into an 8-bit unsigned mono PCM WAV, holding the whole sound in memory. The
 * samples go through one chain: mix to mono, choose the rate, resample, scale and quantise, then
 * prefix a 44-byte header and write a single buffer. Usage errors return 2 before the source is
 * opened, and later failures return 1. The rate has to be settled before resampling, and the peak
 * is measured after it, because interpolation can move the peak.
 */
#include "preparer.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bibliotheque.h"
#include "image.h"
#include "memoires.h"
#include "sortie.h"

namespace {

constexpr int kFrequenceMin = 3001;
constexpr int kFrequenceMax = 34999;
constexpr int kFrequenceDefaut = 11025;

constexpr const char* kUsage =
    "Usage : wav2eprom-cli preparer SOURCE SORTIE.wav [--frequence HZ | --ajuster]\n"
    "                       [--memoire TYPE] [--normaliser] [--tramage]\n"
    "Prépare un enregistrement quelconque (WAV 16/24/32 bits, flottant, stéréo, toute\n"
    "fréquence, ou tout format que lit libsndfile) en WAV PCM 8 bits non signé mono.\n"
    "\n"
    "  --frequence HZ  fréquence voulue, de 3001 à 34999 Hz ; par défaut celle de la source\n"
    "                  si elle est dans cet intervalle, sinon 11025 Hz\n"
    "  --ajuster       la plus haute fréquence à laquelle tout le son tient dans la mémoire\n"
    "  --memoire TYPE  type de mémoire (27c64 ... 27c080, ou 8 ... 1024 ko) ; 27c512 par défaut\n"
    "  --normaliser    porte le crête à la pleine échelle avant la conversion en 8 bits\n"
    "  --tramage       ajoute un tramage triangulaire (TPDF) ; sans lui, le silence reste 0x80\n";

int ErreurUsage(const std::string& message) {
  Dire(stderr, "wav2eprom-cli preparer : " + message + "\n\n" + kUsage);
  return 2;
}

// Frames that libsamplerate gives for n input frames at this ratio.
long Sorties(long n, int source, int cible) {
  // The product is taken in double, so it cannot overflow a long, and a fraction of a frame is
  // dropped: 1001 frames from 44100 to 11025 Hz give 250.25, hence 250. The rate search, the
  // buffer size and the final trim all use this one count and therefore agree.
  return static_cast<long>(std::floor(static_cast<double>(n) * cible / source));
}

int PreparerAvecBibliotheques(int argc, char** argv);

}  // namespace

int Preparer(int argc, char** argv) {
  // Standard exceptions, a failed allocation for instance, end here as a message and exit code 1
  // instead of terminating the process.
  try {
    return PreparerAvecBibliotheques(argc, argv);
  } catch (const std::exception& e) {
    Dire(stderr, std::string("wav2eprom-cli preparer : ") + e.what() + '\n');
    return 1;
  }
}

namespace {

int PreparerAvecBibliotheques(int argc, char** argv) {
  // Both libraries are opened at run time and their functions are fetched through FONCTION, so
  // these two objects must outlive every call made below.
  Bibliotheque sndfile("libsndfile.so.1");
  Bibliotheque samplerate("libsamplerate.so.0");
  // argv[0] is the program, argv[1] "preparer".
  std::vector<std::string_view> args(argv + 2, argv + argc);
  std::vector<std::string> positionnels;
  std::optional<int> frequence;
  bool ajuster = false, normaliser = false, tramage = false;
  eprom::TypeMemoire memoire = eprom::kTypesMemoire[eprom::kTypeMemoireInitial];
  // Options and paths may come in any order. An option that takes a value advances i itself, and
  // when it is repeated the last value wins.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--help" || a == "-h") {
      Dire(stdout, kUsage);
      return 0;
    } else if (a == "--frequence") {
      if (i + 1 >= args.size()) return ErreurUsage("--frequence attend une fréquence en Hz");
      const std::string v(args[++i]);
      std::size_t fin = 0;
      long hz = 0;
      try {
        hz = std::stol(v, &fin);
      } catch (...) {
        fin = 0;
      }
      // Comparing fin with the length refuses trailing text: "11025Hz" stops at 5 of 7 characters.
      // A failed conversion sets fin to 0, which differs from the length of any non-empty text; an
      // empty one is refused by the range test because hz is still 0.
      if (fin != v.size() || hz < kFrequenceMin || hz > kFrequenceMax)
        return ErreurUsage("fréquence refusée : " + v + " (de 3001 à 34999 Hz)");
      frequence = static_cast<int>(hz);
    } else if (a == "--ajuster") {
      ajuster = true;
    } else if (a == "--memoire") {
      if (i + 1 >= args.size()) return ErreurUsage("--memoire attend un type de mémoire");
      const auto type = eprom::TrouverTypeMemoire(args[++i]);
      if (!type) return ErreurUsage("type de mémoire inconnu : " + std::string(args[i]));
      memoire = *type;
    } else if (a == "--normaliser") {
      normaliser = true;
    } else if (a == "--tramage") {
      tramage = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return ErreurUsage("option inconnue : " + std::string(a));
    } else {
      positionnels.emplace_back(a);
    }
  }
  if (positionnels.size() != 2) return ErreurUsage("SOURCE et SORTIE.wav sont attendus");
  if (frequence && ajuster) return ErreurUsage("--frequence et --ajuster s'excluent");
  const std::string& source = positionnels[0];
  const std::string& sortie = positionnels[1];

  SF_INFO info{};
  SNDFILE* entree = FONCTION(sndfile, sf_open)(source.c_str(), SFM_READ, &info);
  if (!entree) {
    Dire(stderr, "wav2eprom-cli preparer : impossible de lire " + source + " : " +
                     FONCTION(sndfile, sf_strerror)(nullptr) + '\n');
    return 1;
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
    FONCTION(sndfile, sf_close)(entree);
    Dire(stderr, "wav2eprom-cli preparer : " + source + " : format inutilisable\n");
    return 1;
  }
  // libsndfile delivers interleaved frames, so the buffer needs one float per channel for each
  // frame.
  std::vector<float> trames(static_cast<std::size_t>(info.frames) * info.channels);
  const sf_count_t lues = FONCTION(sndfile, sf_readf_float)(entree, trames.data(), info.frames);
  FONCTION(sndfile, sf_close)(entree);
  // Mix the channels down to one.
  std::vector<float> mono(static_cast<std::size_t>(lues));
  for (sf_count_t i = 0; i < lues; ++i) {
    float somme = 0;
    for (int c = 0; c < info.channels; ++c) somme += trames[i * info.channels + c];
    // Averaging instead of summing keeps the mix within the range of its channels: 0.5 and -0.25
    // give 0.125.
    mono[i] = somme / info.channels;
  }
  // Frees the interleaved copy before the resampling buffer is allocated, which lowers the peak
  // memory use.
  trames = {};

  // Without --frequence, a 22050 Hz source keeps its rate, while a 44100 Hz one is out of range
  // and falls back to 11025 Hz.
  int cible = frequence.value_or(
      info.samplerate >= kFrequenceMin && info.samplerate <= kFrequenceMax ? info.samplerate
                                                                           : kFrequenceDefaut);
  if (ajuster) {
    const long n = static_cast<long>(mono.size());
    // Searches downwards in steps of 1 Hz. The frame count never grows as the rate falls, so the
    // first rate that fits is the highest. Ten seconds at 44100 Hz for 65536 bytes: 6554 Hz gives
    // 65540 frames, too many, and 6553 Hz gives 65530, which fits.
    cible = kFrequenceMax;
    while (cible > kFrequenceMin && Sorties(n, info.samplerate, cible) > memoire.Taille) --cible;
    // The loop also stops at the minimum rate without a fit. That is a warning, not a failure: the
    // whole sound is still written at 3001 Hz.
    if (Sorties(n, info.samplerate, cible) > memoire.Taille)
      Dire(stderr, "wav2eprom-cli preparer : même à 3001 Hz, le son ne tient pas dans " +
                       std::string(memoire.Nom.substr(6)) + " (" +
                       std::to_string(memoire.Taille / 1024) +
                       " ko) ; il sera tronqué à la conversion\n");
  }

  std::vector<float> sons;
  // At an unchanged rate the samples are moved across untouched. An empty source skips the
  // resampler too and leads to a WAV with no samples.
  if (cible == info.samplerate) {
    sons = std::move(mono);
  } else if (!mono.empty()) {
    // The 16 spare frames leave the resampler room to round its output length upwards; the resize
    // after the call removes any surplus.
    sons.resize(
        static_cast<std::size_t>(Sorties(static_cast<long>(mono.size()), info.samplerate, cible)) +
        16);
    SRC_DATA d{};
    d.data_in = mono.data();
    d.input_frames = static_cast<long>(mono.size());
    d.data_out = sons.data();
    d.output_frames = static_cast<long>(sons.size());
    d.src_ratio = static_cast<double>(cible) / info.samplerate;
    d.end_of_input = 1;
    if (const int e = FONCTION(samplerate, src_simple)(&d, SRC_SINC_BEST_QUALITY, 1); e != 0) {
      Dire(stderr, std::string("wav2eprom-cli preparer : rééchantillonnage impossible : ") +
                       FONCTION(samplerate, src_strerror)(e) + '\n');
      return 1;
    }
    // Caps the length at the computed count, so that a rate chosen by --ajuster still fits the
    // memory, and drops the unused tail if fewer frames were generated.
    sons.resize(static_cast<std::size_t>(std::min<long>(
        d.output_frames_gen, Sorties(static_cast<long>(mono.size()), info.samplerate, cible))));
  }

  float gain = 1.0f;
  if (normaliser) {
    float crete = 0;
    for (float v : sons) crete = std::max(crete, std::fabs(v));
    // A silent sound has a peak of 0 and keeps a gain of 1, which avoids a division by zero. A
    // peak of 0.25 gives a gain of 4.
    if (crete > 0) gain = 1.0f / crete;
  }
  // The fixed seed makes the dither repeatable: the same source and options produce the same
  // bytes.
  std::mt19937 hasard(12345);
  std::uniform_real_distribution<float> uniforme(-0.5f, 0.5f);
  std::vector<std::uint8_t> octets(44 + sons.size());
  for (std::size_t i = 0; i < sons.size(); ++i) {
    float v = sons[i] * gain * 128.0f;
    // The sum of two independent uniform draws has a triangular distribution between -1 and +1
    // output step.
    if (tramage) v += uniforme(hasard) + uniforme(hasard);
    // Unsigned 8-bit audio is centred on 128: 0 gives 128, 0.5 gives 192 and -1 gives 0. Full
    // scale +1 would give 256, so the clamp brings it to 255 instead of letting it wrap to 0.
    const long q = std::lround(v) + 128;
    octets[44 + i] = static_cast<std::uint8_t>(std::clamp<long>(q, 0, 255));
  }

  // The 44-byte header of an 8-bit mono PCM file, then the samples.
  const std::uint32_t n = static_cast<std::uint32_t>(sons.size());
  auto poser32 = [&](std::size_t p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) octets[p + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  auto poser16 = [&](std::size_t p, std::uint16_t v) {
    octets[p] = static_cast<std::uint8_t>(v);
    octets[p + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  std::copy_n("RIFF", 4, octets.begin());
  // The RIFF size counts everything after its own field, pad included. For 1001 samples it is 36 +
  // 1001 + 1 = 1038, and the file has 1046 bytes.
  poser32(4, 36 + n + (n & 1));
  std::copy_n("WAVEfmt ", 8, octets.begin() + 8);
  poser32(16, 16);
  poser16(20, 1);
  poser16(22, 1);
  poser32(24, static_cast<std::uint32_t>(cible));
  // The byte rate equals the sample rate because a frame is one byte; AnalyserWav tests exactly
  // this equality to recognise 8-bit data.
  poser32(28, static_cast<std::uint32_t>(cible));
  poser16(32, 1);
  poser16(34, 8);
  std::copy_n("data", 4, octets.begin() + 36);
  // The data size leaves out the pad byte, so a reader does not take it for a sample.
  poser32(40, n);
  if (n & 1) octets.push_back(0x80);  // RIFF pad byte after odd data

  if (!RemplacerFichier(sortie, octets)) {
    Dire(stderr, "wav2eprom-cli preparer : impossible d'écrire " + sortie + '\n');
    return 1;
  }
  // The division is sound because each way of choosing cible gives at least 3001.
  const double duree = static_cast<double>(n) / cible;
  Dire(stdout, "Fréquence : " + std::to_string(cible) + " Hz, durée : " + Virgule(duree, 3) +
                   " s, échantillons : " + std::to_string(n) + ", mémoire " +
                   std::string(memoire.Nom.substr(6)) + " (" +
                   std::to_string(memoire.Taille / 1024) + " ko) remplie à " +
                   Virgule(100.0 * n / memoire.Taille, 1) + " %\n");
  return 0;
}

}  // namespace
