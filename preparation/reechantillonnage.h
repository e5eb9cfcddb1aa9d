// preparer, second stage: libsoxr at its very high quality, one block at a time.
#pragma once

#include <soxr.h>

#include <span>
#include <vector>

namespace eprom::preparation {

class Reechantillonneur {
 public:
  // Throws std::runtime_error with libsoxr's text when it cannot be set up.
  Reechantillonneur(double entree, double sortie);
  ~Reechantillonneur();
  Reechantillonneur(const Reechantillonneur&) = delete;
  Reechantillonneur& operator=(const Reechantillonneur&) = delete;

  // Resamples one block into `sortie` (replaced): what the filter can give so far.
  void Traiter(std::span<const float> entree, std::vector<float>& sortie);
  // The filter's tail once the input has ended, into `sortie` (replaced).
  void Finir(std::vector<float>& sortie);

 private:
  soxr_t soxr_ = nullptr;
  double rapport_;
};

}  // namespace eprom::preparation
