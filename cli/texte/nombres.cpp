/*
 * Parses numbers strictly: the whole text must be consumed, so trailing characters or an overflow
 * give nothing.
 */
#include "nombres.h"

#include <charconv>

std::optional<std::uint64_t> LireEntier(std::string_view texte) {
  int base = 10;
  // "0x1F" is read as 31. A bare "0x" is too short for the prefix, so decimal parsing stops at the
  // x and refuses it.
  if (texte.size() > 2 && texte[0] == '0' && (texte[1] == 'x' || texte[1] == 'X')) {
    texte.remove_prefix(2);
    base = 16;
  }
  // from_chars takes a sign; a count does not.
  if (texte.empty() || texte[0] == '-' || texte[0] == '+') return std::nullopt;
  std::uint64_t valeur = 0;
  const auto [fin, erreur] =
      std::from_chars(texte.data(), texte.data() + texte.size(), valeur, base);
  if (erreur != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
  return valeur;
}

std::optional<std::uint32_t> LireFrequence(std::string_view texte, std::uint32_t min,
                                           std::uint32_t max) {
  std::uint32_t hz = 0;
  const auto [fin, erreur] = std::from_chars(texte.data(), texte.data() + texte.size(), hz);
  if (texte.empty() || erreur != std::errc() || fin != texte.data() + texte.size() || hz < min ||
      hz > max)
    return std::nullopt;
  return hz;
}
