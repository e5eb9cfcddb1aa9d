// Why a run refused its source, in one phrase: the line that ends the command line's
// failure, and the window's report after the box.
#pragma once

#include <cstdint>
#include <string>

namespace eprom {

struct Refus {
  std::string Raison;
  // The file is a sound that preparer reads: a WAV whose format is the problem (bits,
  // channels, rate, compression, layout), or another kind (MP3, M4A, FLAC...).
  bool APreparer = false;

  // The reason, with the way to preparer where it applies, for the source named `nom`.
  std::string Phrase(const std::string& nom) const {
    return Raison + (APreparer
                         ? " ; préparez-le d'abord : wav2eprom-cli preparer " + nom + " SORTIE.wav"
                         : "");
  }
};

// The reason for the run's error bits `erreurs` about the source `chemin`, found again
// from the file itself (its name, its opening, its first bytes).
Refus RefusSource(const std::string& chemin, std::uint32_t erreurs);

// The rate at which the sound `chemin` was recorded, as its header declares it (MP3, ADTS
// AAC, MP4/M4A, FLAC, Ogg Vorbis and Opus); 0 when it does not say, or is another kind.
std::uint32_t FrequenceDuSon(const std::string& chemin);

}  // namespace eprom
