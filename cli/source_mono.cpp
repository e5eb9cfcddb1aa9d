/*
 * Reads an audio file in blocks, mixed down to mono, while tracking the frames read, the peak and
 * the non-finite samples. A failed open leaves fichier_ null and a message in erreur_. Rembobiner
 * allows a second pass from the start.
 */
#include "source_mono.h"

#include <cmath>

#include "texte.h"

SourceMono::SourceMono(const std::string& chemin) : chemin_(chemin) {
  fichier_ = sf_open(chemin.c_str(), SFM_READ, &info_);
  if (!fichier_) {
    erreur_ = "impossible de lire " + eprom::Echapper(chemin) + " : " + sf_strerror(nullptr);
  } else if (info_.channels < 1 || info_.samplerate < 1) {
    erreur_ = eprom::Echapper(chemin) + " : format inutilisable";
    sf_close(fichier_);
    // Null keeps the destructor from closing the file a second time.
    fichier_ = nullptr;
  }
}

SourceMono::~SourceMono() {
  if (fichier_) sf_close(fichier_);
}

bool SourceMono::Lire(std::vector<float>& mono, std::size_t max) {
  const auto canaux = static_cast<std::size_t>(info_.channels);
  entrelace_.resize(max * canaux);
  const sf_count_t n = sf_readf_float(fichier_, entrelace_.data(), static_cast<sf_count_t>(max));
  // Reading nothing without an error is the end of the file: mono comes back empty and the result
  // is true.
  if (n <= 0 && sf_error(fichier_) != SF_ERR_NO_ERROR) {
    erreur_ = "erreur de lecture dans " + eprom::Echapper(chemin_) + " : " + sf_strerror(fichier_);
    mono.clear();
    return false;
  }
  mono.resize(static_cast<std::size_t>(std::max<sf_count_t>(n, 0)));
  for (std::size_t i = 0; i < mono.size(); ++i) {
    float somme = 0;
    for (std::size_t c = 0; c < canaux; ++c) somme += entrelace_[i * canaux + c];
    float v = somme / static_cast<float>(canaux);
    // NaN becomes silence and infinity becomes full scale of the same sign. Both are counted but
    // kept out of the peak.
    if (std::isnan(v)) {
      v = 0;
      ++nonFinis_;
    } else if (std::isinf(v)) {
      v = std::copysign(1.0f, v);
      ++nonFinis_;
    } else {
      crete_ = std::max(crete_, std::fabs(v));
    }
    mono[i] = v;
  }
  lues_ += static_cast<std::int64_t>(mono.size());
  return true;
}

bool SourceMono::Rembobiner() {
  // The statistics restart with the file, otherwise a second pass would count everything twice.
  lues_ = nonFinis_ = 0;
  crete_ = 0;
  if (sf_seek(fichier_, 0, SEEK_SET) == 0) return true;
  erreur_ = "impossible de relire " + eprom::Echapper(chemin_) + " : " + sf_strerror(fichier_);
  return false;
}
