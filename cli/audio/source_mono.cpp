/*
 * Reads an audio file through libsndfile in blocks mixed down to one channel, and keeps the
 * running frame count, the peak and the number of non-finite samples. The constructor opens the
 * file and settles the expected frame count; a failure leaves a message and no handle, so reading
 * and rewinding need a successful open. Rewinding clears the tallies for another pass.
 */
#include "source_mono.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <span>

#include "octets.h"
#include "texte.h"

namespace {

// libsndfile trims a WAV's frame count to what the file holds; the count its data chunk
// declares is read here, so that a cut file can be told from a short one.
std::int64_t TramesDeclareesWav(const std::string& chemin, std::int64_t parDefaut) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(chemin.c_str(), "rb"),
                                                          &std::fclose);
  std::uint8_t t[8];
  std::uint32_t alignement = 0;
  // Skips the 12-byte RIFF/WAVE heading; the chunks start after it.
  if (!f || std::fseek(f.get(), 12, SEEK_SET) != 0) return parDefaut;
  while (std::fread(t, 1, 8, f.get()) == 8) {
    const std::uint32_t taille = eprom::Lire32(t, 4);
    if (std::equal(t, t + 4, "fmt ") && taille >= 16) {
      std::uint8_t fmt[16];
      if (std::fread(fmt, 1, 16, f.get()) != 16) break;
      alignement = eprom::Lire16(fmt, 12);
      // Chunks are padded to an even length and 16 bytes are already read: a size of 17 leaves 18
      // - 16 = 2 to skip.
      if (std::fseek(f.get(), static_cast<long>(taille + (taille & 1)) - 16, SEEK_CUR) != 0) break;
    } else if (std::equal(t, t + 4, "data")) {
      // With 400000 declared bytes at 4 per frame the result is 100000, even if libsndfile found
      // only 60000. A data chunk met before fmt has alignment 0 and keeps the default.
      return alignement ? std::max<std::int64_t>(parDefaut, taille / alignement) : parDefaut;
    } else if (std::fseek(f.get(), static_cast<long>(taille + (taille & 1)), SEEK_CUR) != 0) {
      break;
    }
  }
  return parDefaut;
}

}  // namespace

SourceMono::SourceMono(const std::string& chemin) : chemin_(chemin) {
  fichier_ = sf_open(chemin.c_str(), SFM_READ, &info_);
  if (!fichier_) {
    erreur_ = "impossible de lire " + eprom::Echapper(chemin) + " : " + sf_strerror(nullptr);
  } else if (info_.channels < 1 || info_.samplerate < 1) {
    erreur_ = eprom::Echapper(chemin) + " : format inutilisable";
    sf_close(fichier_);
    fichier_ = nullptr;
  } else if ((info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
    annoncees_ = TramesDeclareesWav(chemin, info_.frames);
  }
  if (fichier_ && annoncees_ < 0) annoncees_ = info_.frames;
}

SourceMono::~SourceMono() {
  if (fichier_) sf_close(fichier_);
}

bool SourceMono::Lire(std::vector<float>& mono, std::size_t max) {
  const auto canaux = static_cast<std::size_t>(info_.channels);
  entrelace_.resize(max * canaux);
  const sf_count_t n = sf_readf_float(fichier_, entrelace_.data(), static_cast<sf_count_t>(max));
  // A zero count without an error is the plain end of the file: it falls through and gives an
  // empty block and true.
  if (n <= 0 && sf_error(fichier_) != SF_ERR_NO_ERROR) {
    mono.clear();
    // A damaged end (a cut FLAC): what was read stands, and the caller says so.
    if (lues_ > 0) {
      arret_ = sf_strerror(fichier_);
      return true;
    }
    erreur_ = "erreur de lecture dans " + eprom::Echapper(chemin_) + " : " + sf_strerror(fichier_);
    return false;
  }
  mono.resize(static_cast<std::size_t>(std::max<sf_count_t>(n, 0)));
  for (std::size_t i = 0; i < mono.size(); ++i) {
    float somme = 0;
    for (std::size_t c = 0; c < canaux; ++c) somme += entrelace_[i * canaux + c];
    float v = somme / static_cast<float>(canaux);
    // Non-finite values are replaced and counted but kept out of the peak. Opposite infinities in
    // two channels sum to NaN, so they give 0, while a lone infinity becomes 1 or -1 by its sign.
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
  lues_ = nonFinis_ = 0;
  arret_.clear();
  crete_ = 0;
  if (sf_seek(fichier_, 0, SEEK_SET) == 0) return true;
  erreur_ = "impossible de relire " + eprom::Echapper(chemin_) + " : " + sf_strerror(fichier_);
  return false;
}
