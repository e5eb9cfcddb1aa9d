// The 512-column amplitude overview of the samples.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fenetre.h"

namespace eprom {

inline constexpr int kLargeurImage = 514;
inline constexpr int kHauteurImage = 129;

struct Apercu {
  std::uint32_t LargeurColonne = 0;
  std::uint32_t NbColonnes = 0;
  std::array<std::uint32_t, 512> Hauteurs{};
  std::optional<std::uint32_t> ColonneFin;
};

// Reads only bytes of Tampon: samples declared past its end count as absent, so the
// data end where the file ends.
Apercu CalculerApercu(std::span<const std::uint8_t> Tampon, std::uint32_t DebutDonnees,
                      std::uint32_t NbEchantillons, std::uint32_t TailleMem);

void DessinerApercu(const Apercu& apercu, SurfaceApercu& surface);

// An in-memory 514 x 129 RGB image.
class GrilleApercu final : public SurfaceApercu {
 public:
  GrilleApercu();

  void Remplir() override;
  void CouleurTrait(Couleur c) override { trait_ = c; }
  void DeplacerVers(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void TracerVers(int x, int y) override;

  Couleur Pixel(int x, int y) const { return pixels_[y * kLargeurImage + x]; }
  // Rows of RGB bytes, top first.
  std::vector<std::uint8_t> Rgb() const;

 private:
  void Poser(int x, int y) {
    if (x >= 0 && x < kLargeurImage && y >= 0 && y < kHauteurImage)
      pixels_[y * kLargeurImage + x] = trait_;
  }

  std::vector<Couleur> pixels_;
  Couleur trait_ = kNavy;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace eprom
