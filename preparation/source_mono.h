// preparer, first stage: any recording libsndfile reads, or else FFmpeg through the
// decoding module, block by block, mixed to mono.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decodeur.h"

namespace eprom::preparation {

class SourceMono {
 public:
  // Opens `chemin`; when that fails, Erreur() holds the sentence to show.
  explicit SourceMono(const std::string& chemin);
  ~SourceMono();
  SourceMono(const SourceMono&) = delete;
  SourceMono& operator=(const SourceMono&) = delete;

  bool Ouverte() const { return fichier_ != nullptr || decodeur_ != nullptr; }
  const std::string& Erreur() const { return erreur_; }
  int Frequence() const { return info_.samplerate; }
  // What the header declares, which a damaged file may not hold.
  std::int64_t TramesAnnoncees() const { return annoncees_; }
  // The count above is the file's own, not an estimate from its duration.
  bool AnnonceExacte() const { return decodeur_ == nullptr; }

  // Up to `max` frames, each the mean of its channels, into `mono` (resized). NaN
  // becomes silence and an infinite value full scale, or silence too when `infiniNul`
  // (to measure the finite signal). 0 at the end; false on a read error (Erreur() says
  // which).
  bool Lire(std::vector<float>& mono, std::size_t max, bool infiniNul = false);
  // Back to the first frame for a second pass, with the counts set to zero.
  bool Rembobiner();
  // From then on, only frames [debut, fin) of the file are given (counted from its
  // first frame, whatever was read already).
  void Restreindre(std::int64_t debut, std::int64_t fin) {
    debut_ = debut;
    fin_ = fin;
  }
  // Frames of the file gone past, kept or not.
  std::int64_t Parcourues() const { return parcourues_; }

  std::int64_t TramesLues() const { return lues_; }
  // Why the reading stopped before the end, when the file is damaged there.
  const std::string& Arret() const { return arret_; }
  std::int64_t NonFinis() const { return nonFinis_; }
  // The largest magnitude among the finite samples read.
  float Crete() const { return crete_; }

  // The file read through libsndfile's virtual callbacks: a WAV whose data size says 0.
  struct Lecteur {
    int Fd = -1;
    std::int64_t Position = 0;
    std::int64_t PositionTaille = 0;  // where the 4 bytes of the data size are
    ~Lecteur();
  };

 private:
  std::int64_t LireBloc(std::size_t max);
  // NaN to silence, an infinity to full scale (or silence), the peak noted.
  void Nettoyer(std::span<float> mono, bool infiniNul);

  std::string chemin_;
  SF_INFO info_{};
  std::unique_ptr<Lecteur> lecteur_;  // before the file, which it outlives
  SNDFILE* fichier_ = nullptr;
  std::unique_ptr<Decodeur> decodeur_;  // when libsndfile cannot read the file
  std::vector<float> entrelace_;
  std::string erreur_;
  std::string arret_;
  std::int64_t annoncees_ = -1;
  std::int64_t lues_ = 0;
  std::int64_t parcourues_ = 0;
  std::int64_t debut_ = 0, fin_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t nonFinis_ = 0;
  float crete_ = 0;
};

}  // namespace eprom::preparation
