// What the text records written for an image share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image.h"

namespace eprom::puce {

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

// One text record built in place, then added to the file's text whole: its leading
// characters, then bytes as pairs of upper-case hexadecimal digits, their sum kept.
class Enregistrement {
 public:
  explicit Enregistrement(std::string_view debut) {
    for (const char c : debut) t_[n_++] = c;
  }
  void Octet(std::uint8_t b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    t_[n_++] = kHex[b >> 4];
    t_[n_++] = kHex[b & 15];
    somme_ = static_cast<std::uint8_t>(somme_ + b);
  }
  void Octets(std::span<const std::uint8_t> b) {
    for (const std::uint8_t o : b) Octet(o);
  }
  std::uint8_t Somme() const { return somme_; }
  // The checksum `controle`, which the sum does not take in, and CR LF.
  void Finir(std::string& sortie, std::uint8_t controle) {
    Octet(controle);
    t_[n_++] = '\r';
    t_[n_++] = '\n';
    sortie.append(t_.data(), n_);
  }

 private:
  std::array<char, 2 + 2 * 256 + 2> t_;  // at most 255 bytes and the count
  std::size_t n_ = 0;
  std::uint8_t somme_ = 0;
};

}  // namespace eprom::puce
