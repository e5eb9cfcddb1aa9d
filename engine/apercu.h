// The 512-column amplitude overview of the samples.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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

// Sum of |octet - centre| over the bytes: with centre 128, a column's height before
// scaling.
std::uint64_t SommeEcarts(std::span<const std::uint8_t> octets, std::uint8_t centre);

// An in-memory 514 x 129 image, navy until drawn on. Its pixels are allocated on the
// first drawing.
class GrilleApercu final : public SurfaceApercu {
 public:
  void Remplir() override;
  void CouleurTrait(Couleur c) override { trait_ = Paquet(c); }
  void DeplacerVers(int x, int y) override {
    x_ = x;
    y_ = y;
  }
  void TracerVers(int x, int y) override;

  Couleur Pixel(int x, int y) const {
    if (!pixels_) return kNavy;
    const std::uint32_t p = pixels_[y * kLargeurImage + x];
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p)};
  }
  // Rows of RGB bytes, top first.
  std::vector<std::uint8_t> Rgb() const;
  // Rows of 0xFFRRGGBB words, top first (a QImage's Format_RGB32); null while the grid
  // has never been drawn on, and is all navy.
  const std::uint32_t* Pixels() const { return pixels_.get(); }

  static constexpr std::uint32_t Paquet(Couleur c) {
    return 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
  }

 private:
  static constexpr std::size_t kPixels = std::size_t{kLargeurImage} * kHauteurImage;
  std::unique_ptr<std::uint32_t[]> pixels_;
  std::uint32_t trait_ = Paquet(kNavy);
  int x_ = 0;
  int y_ = 0;
};

}  // namespace eprom
