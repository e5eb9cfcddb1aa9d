// Arbitrary text through the Intel HEX reader; what it accepts, written again and read
// back, gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "intel_hex.h"

namespace {
// Small, so that a record placing bytes high in memory stays cheap to fill and compare.
constexpr std::size_t kTailleMax = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::span<const std::uint8_t> texte(donnees, taille);
  EstIntelHex(texte);
  std::vector<std::uint8_t> octets;
  std::string erreur;
  if (!LireIntelHex(texte, kTailleMax, octets, erreur)) {
    if (erreur.empty()) std::abort();
    return 0;
  }
  const std::string ecrit = IntelHex({octets, 0, 8000});
  std::vector<std::uint8_t> relu;
  const std::span<const std::uint8_t> t(reinterpret_cast<const std::uint8_t*>(ecrit.data()),
                                        ecrit.size());
  if (!EstIntelHex(t) || !LireIntelHex(t, kTailleMax, relu, erreur) || relu != octets) std::abort();
  return 0;
}
