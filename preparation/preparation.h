// A whole preparation: any recording read, mixed to mono, resampled, quantised and
// written as an 8-bit mono WAV into a lot, with the passes its settings need first. The
// front end gives the lot, hears the warnings and the progress, and places the lot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ecriture.h"
#include "memoires.h"

namespace eprom::preparation {

struct Reglages {
  // The rate of the output; the source's when it is within the converter's range, else
  // 11025 Hz, when none is given.
  std::optional<std::uint32_t> Frequence;
  // The highest rate at which the whole sound fits `Memoire`.
  bool Ajuster = false;
  bool Normaliser = false, Tramage = false;
  // The leading and trailing silence cut (see kSeuilRogner).
  bool Rogner = false;
  TypeMemoire Memoire = kTypesMemoire[kTypeMemoireInitial];
};

// What a preparation says as it goes.
class Suivi {
 public:
  virtual ~Suivi() = default;
  // A warning, or the sentence that ends a failure.
  virtual void Signaler(const std::string& message) = 0;
  // The share of the work done, from 0 to 1.
  virtual void Avancer(double fait) = 0;
  // The lot could not take the output (never called for an interruption).
  virtual void EchecEcriture(const Lot& lot) = 0;
};

struct Resultat {
  std::uint32_t Frequence = 0;
  std::uint64_t Echantillons = 0;
  // The silence cut by Rogner, in seconds, at each end.
  double RogneDebut = 0, RogneFin = 0;
  // The output's peak: the largest distance of a sample from 0x80 (0 to 128).
  int Crete = 0;
};

// Rogner keeps what lies between the first and the last block of 256 frames whose peak
// reaches 1 % (-40 dB) of the recording's, with 0.1 s more on each side.
inline constexpr float kSeuilRogner = 0.01f;
inline constexpr double kMargeRogner = 0.1;

// What a preparation says once done: the silence cut (with Rogner), then the rate, the
// duration, the samples and the memory's fill; one line each.
std::string Resume(const Reglages& reglages, const Resultat& resultat);
// The warning for an output `nom` longer than the memory; empty when it fits.
std::string Depassement(const std::string& nom, const Reglages& reglages, const Resultat& resultat);

// The sentence that says what Normaliser would gain, when the output's peak is below
// -3 dBFS and it was not asked; empty otherwise.
std::string ConseilNormaliser(const Reglages& reglages, const Resultat& resultat);

// Prepares `source` into `destination`, a file of `lot`; true once the lot holds the
// whole output and is placed. On failure the reason has gone to `suivi`, except for an
// interruption, which the front end says.
bool Preparer(const std::string& source, const std::string& destination, const Reglages& reglages,
              Lot& lot, Suivi& suivi, Resultat& resultat);

}  // namespace eprom::preparation
