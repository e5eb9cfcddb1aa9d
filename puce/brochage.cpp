/*
 * Turns a line number into a package pin by table lookup. The size, which must be one TypeDeTaille
 * knows, alone decides between the 28-pin and the 32-pin tables.
 */
#include "brochage.h"

#include <bit>

#include "memoires.h"

namespace eprom::puce {

namespace {

// A0 to A15, then D0 to D7.
constexpr int kAdresses28[] = {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 27, 1};
constexpr int kDonnees28[] = {11, 12, 13, 15, 16, 17, 18, 19};
// A0 to A19, then D0 to D7.
constexpr int kAdresses32[] = {12, 11, 10, 9,  8,  7, 6, 5,  27, 26,
                               23, 25, 4,  28, 29, 3, 2, 30, 31, 1};
constexpr int kDonnees32[] = {13, 14, 15, 17, 18, 19, 20, 21};

constexpr std::uint64_t kPlusGrandeDip28 = 65536;

}  // namespace

std::optional<std::string> Boitier(std::uint64_t taille) {
  if (!eprom::TypeDeTaille(taille)) return std::nullopt;
  return taille <= kPlusGrandeDip28 ? "DIP-28" : "DIP-32";
}

std::optional<int> BrocheAdresse(std::uint64_t taille, int ligne) {
  if (!eprom::TypeDeTaille(taille) || ligne < 0 || ligne >= std::countr_zero(taille))
    return std::nullopt;
  return taille <= kPlusGrandeDip28 ? kAdresses28[ligne] : kAdresses32[ligne];
}

std::optional<int> BrocheDonnee(std::uint64_t taille, int bit) {
  if (!eprom::TypeDeTaille(taille) || bit < 0 || bit > 7) return std::nullopt;
  return taille <= kPlusGrandeDip28 ? kDonnees28[bit] : kDonnees32[bit];
}

}  // namespace eprom::puce
