// preparer, third stage: unsigned 8-bit samples, 0x80 for silence.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace eprom::preparation {

class Quantificateur {
 public:
  // `gain` scales full scale to ±1; `tramage` adds triangular (TPDF) dither of ±1 LSB.
  Quantificateur(float gain, bool tramage);

  // Appends the 8-bit samples of `entree` to `sortie`.
  void Traiter(std::span<const float> entree, std::vector<std::uint8_t>& sortie);
  // Samples that fell outside the 8-bit range and were clipped.
  std::uint64_t Ecretes() const { return ecretes_; }

 private:
  float gain_;
  bool tramage_;
  std::mt19937 hasard_{12345};  // the same file gives the same bytes
  std::uniform_real_distribution<float> uniforme_{-0.5f, 0.5f};
  std::uint64_t ecretes_ = 0;
};

}  // namespace eprom::preparation
