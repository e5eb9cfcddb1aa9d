// Arbitrary bytes through the readers of Intel HEX and Motorola S-records; what they
// accept, written again in either format and read back, gives the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

#include "diagnostic.h"
#include "enregistrements.h"
#include "intel_hex.h"
#include "srec.h"

using namespace eprom::puce;

namespace {
// Small, so that a record placing bytes high in memory stays cheap to fill and compare.
constexpr std::size_t kTailleMax = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::span<const std::uint8_t> texte(donnees, taille);
  FormatDe(texte);
  for (const FormatPuce format : {FormatPuce::IntelHex, FormatPuce::Motorola}) {
    Decodage d;
    std::string erreur;
    if (!DecoderEnregistrements(format, texte, kTailleMax, d, erreur)) {
      if (erreur.empty()) std::abort();
      continue;
    }
    if (d.Octets.size() > kTailleMax || (d.Premiere > 0 && d.Premiere >= d.Octets.size()) ||
        (!d.Donnes.empty() && d.Donnes.size() != d.Octets.size()))
      std::abort();
    // A read-back against the decoded image, holes and all: any sentences, never a fault.
    if (!d.Octets.empty()) Diagnostiquer(texte, {d.Octets, d.Donnes, 0});
    // Written again in either format, then read back: the same bytes.
    for (const auto& [ecrit, relire] :
         {std::pair{IntelHex({d.Octets, 0, 8000}), FormatPuce::IntelHex},
          std::pair{MotorolaSrec({d.Octets, 0, 8000}), FormatPuce::Motorola}}) {
      const std::span<const std::uint8_t> t(reinterpret_cast<const std::uint8_t*>(ecrit.data()),
                                            ecrit.size());
      Decodage relu;
      if (FormatDe(t) != relire || !DecoderEnregistrements(relire, t, kTailleMax, relu, erreur) ||
          relu.Octets != d.Octets)
        std::abort();
    }
  }
  return 0;
}
