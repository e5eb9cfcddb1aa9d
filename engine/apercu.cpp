/*
 * Reduces unsigned 8-bit samples to at most 512 column heights and draws them as vertical bars
 * about the middle of a surface. CalculerApercu measures full columns only and notes where the
 * data stop short. DessinerApercu works from that result alone, and GrilleApercu turns its pen
 * moves into packed pixels, which Rgb unpacks.
 */
#include "apercu.h"

#include <algorithm>
#include <cstdlib>

namespace eprom {

std::uint64_t SommeEcarts(std::span<const std::uint8_t> octets, std::uint8_t centre) {
  std::uint64_t somme = 0;
  for (const std::uint8_t o : octets)
    somme += static_cast<std::uint64_t>(std::abs(int{o} - int{centre}));
  return somme;
}

Apercu CalculerApercu(std::span<const std::uint8_t> Tampon, std::uint32_t DebutDonnees,
                      std::uint32_t NbEchantillons, std::uint32_t TailleMem) {
  Apercu a;
  a.LargeurColonne = TailleMem / 512;
  const std::uint32_t w = a.LargeurColonne;
  // Samples actually loaded: a declared count past the end of the file stops there.
  const std::uint64_t presents = DebutDonnees < Tampon.size() ? Tampon.size() - DebutDonnees : 0;
  const std::uint64_t n = std::min<std::uint64_t>(NbEchantillons, presents);
  // A start past the end gives the end pointer; n is then 0, so nothing is read through it.
  const std::uint8_t* s = Tampon.data() + std::min<std::size_t>(DebutDonnees, Tampon.size());
  for (std::uint32_t x = 0; x < 512; ++x) {
    const std::uint64_t debut = std::uint64_t{x} * w;
    // A partly filled column is not measured but becomes the end mark. With w 128 and n 1000,
    // columns 0 to 6 are full and ColonneFin is 7; 512 full columns leave it unset.
    if (debut + w > n) {
      a.ColonneFin = x;
      return a;
    }
    // For 64 KiB of memory w is 128, so the largest sum, 128 * 128, gives 64.
    a.Hauteurs[x] = static_cast<std::uint32_t>(SommeEcarts({s + debut, w}, 0x80) / 256);
    a.NbColonnes = x + 1;
  }
  return a;
}

void DessinerApercu(const Apercu& a, SurfaceApercu& surface) {
  surface.CouleurTrait(kLime);
  surface.Remplir();
  for (std::uint32_t x = 0; x < a.NbColonnes; ++x) {
    const int v = static_cast<int>(a.Hauteurs[x]);
    // In GrilleApercu, height 0 paints row 64 alone and height 64 paints rows 128 to 0.
    surface.DeplacerVers(static_cast<int>(x), 64 + v);
    surface.TracerVers(static_cast<int>(x), 63 - v);
  }
  if (a.ColonneFin) {
    surface.CouleurTrait(kRouge);
    surface.DeplacerVers(static_cast<int>(*a.ColonneFin), 128);
    surface.TracerVers(static_cast<int>(*a.ColonneFin), 0);
  }
}

void GrilleApercu::Remplir() {
  if (!pixels_) pixels_.reset(new std::uint32_t[kPixels]);  // filled just below
  std::fill_n(pixels_.get(), kPixels, Paquet(kNavy));
}

void GrilleApercu::TracerVers(int x, int y) {
  if (!pixels_) Remplir();
  // Vertical lines only (every bar), clipped as a range; the end point left out.
  const int pas = y > y_ ? 1 : -1;
  const int de = y_, a = y - pas;
  if (x == x_ && y != y_ && x >= 0 && x < kLargeurImage) {
    const int lo = std::max(std::min(de, a), 0);
    const int hi = std::min(std::max(de, a), kHauteurImage - 1);
    for (int yy = lo; yy <= hi; ++yy) pixels_[yy * kLargeurImage + x] = trait_;
  }
  // The pen moves even when nothing was painted, as the next stroke starts from it.
  x_ = x;
  y_ = y;
}

std::vector<std::uint8_t> GrilleApercu::Rgb() const {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(kPixels * 3);
  for (std::size_t i = 0; i < kPixels; ++i) {
    const std::uint32_t p = pixels_ ? pixels_[i] : Paquet(kNavy);
    rgb.push_back(static_cast<std::uint8_t>(p >> 16));
    rgb.push_back(static_cast<std::uint8_t>(p >> 8));
    rgb.push_back(static_cast<std::uint8_t>(p));
  }
  return rgb;
}

}  // namespace eprom
