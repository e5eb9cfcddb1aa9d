// What the text records written for an image share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "image.h"

// The image in blocks of 16 bytes, the silence after the samples included, the last one
// shorter: `f(adresse, octets)` for each.
template <class F>
void ParBlocsDe16(const eprom::ImageEprom& image, F&& f) {
  const std::size_t taille = image.TailleBin();
  const auto& e = image.Echantillons;
  std::array<std::uint8_t, 16> bloc;
  for (std::size_t pos = 0; pos < taille; pos += 16) {
    const std::size_t n = std::min<std::size_t>(16, taille - pos);
    for (std::size_t k = 0; k < n; ++k) bloc[k] = pos + k < e.size() ? e[pos + k] : 0x80;
    f(pos, std::span<const std::uint8_t>(bloc.data(), n));
  }
}

// `b` as two upper-case hexadecimal digits.
inline void AjouterHex(std::string& sortie, std::uint8_t b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  sortie += kHex[b >> 4];
  sortie += kHex[b & 15];
}
