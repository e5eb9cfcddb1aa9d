// A sound that libsndfile does not read (AAC, ALAC, WMA...), decoded by a module that is
// loaded only for such a file: its libraries would cost every other start 50 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace eprom::preparation {

class Decodeur {
 public:
  virtual ~Decodeur() = default;
  virtual int Canaux() const = 0;
  virtual int Frequence() const = 0;
  // The frames the container announces, an estimate for the progress; -1 when unknown.
  virtual std::int64_t Estimees() const = 0;
  // Up to `max` frames, interleaved, into `trames`: the count, 0 at the end, -1 when the
  // stream cannot be decoded further (Raison() says why).
  virtual std::int64_t Lire(float* trames, std::size_t max) = 0;
  // Back to the first frame; false with Raison() set when it cannot.
  virtual bool Rembobiner() = 0;
  virtual const std::string& Raison() const = 0;
};

// The module's one entry: a decoder for `chemin`, or null with `raison` set.
using FabriqueDecodeur = Decodeur* (*)(const char* chemin, std::string* raison);
inline constexpr const char* kFabriqueDecodeur = "wav2eprom_decodeur";
// Beside preparer's program, in a folder of its own: a private module, not a library
// for the system's loader cache.
inline constexpr const char* kModuleDecodeur = "modules/wav2eprom-ffmpeg.so";

}  // namespace eprom::preparation
