#include "quantification.h"

#include <cmath>

namespace eprom::preparation {

Quantificateur::Quantificateur(float gain, bool tramage) : gain_(gain), tramage_(tramage) {}

void Quantificateur::Traiter(std::span<const float> entree, std::vector<std::uint8_t>& sortie) {
  sortie.reserve(sortie.size() + entree.size());
  for (const float x : entree) {
    float v = x * gain_ * 128.0f;
    if (tramage_) v += uniforme_(hasard_) + uniforme_(hasard_);
    long q = std::lround(v) + 128;
    if (q < 0 || q > 255) {
      ++ecretes_;
      q = q < 0 ? 0 : 255;
    }
    sortie.push_back(static_cast<std::uint8_t>(q));
  }
}

}  // namespace eprom::preparation
