#include "quantification.h"

#include <algorithm>
#include <cmath>

namespace eprom::preparation {

namespace {

// lround, in a form the compiler vectorises: in double, a float plus or minus a half is
// exact, and truncation then rounds half away from zero. Clamped first, so that a
// magnitude beyond any code still clips to its own side.
inline long Arrondi(float v) {
  const double d = std::clamp(static_cast<double>(v), -1e9, 1e9);
  return static_cast<long>(d + std::copysign(0.5, d));
}

}  // namespace

Quantificateur::Quantificateur(float gain, bool tramage) : gain_(gain), tramage_(tramage) {}

void Quantificateur::Traiter(std::span<const float> entree, std::vector<std::uint8_t>& sortie) {
  const std::size_t debut = sortie.size();
  sortie.resize(debut + entree.size());
  std::uint8_t* o = sortie.data() + debut;
  std::uint64_t ecretes = 0;
  const auto ecrire = [&](std::size_t i, float v) {
    const long q = Arrondi(v) + 128;
    ecretes += q < 0 || q > 255;
    o[i] = static_cast<std::uint8_t>(std::clamp(q, 0L, 255L));
  };
  if (tramage_) {
    for (std::size_t i = 0; i < entree.size(); ++i) {
      float v = entree[i] * gain_ * 128.0f;
      v += uniforme_(hasard_) + uniforme_(hasard_);
      ecrire(i, v);
    }
  } else {
    for (std::size_t i = 0; i < entree.size(); ++i) ecrire(i, entree[i] * gain_ * 128.0f);
  }
  ecretes_ += ecretes;
}

}  // namespace eprom::preparation
