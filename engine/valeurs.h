// The values one conversion run shares between its stages, and its failure bits.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace eprom {

namespace bits {
inline constexpr std::uint32_t kAucuneSelection = 0x0001;
inline constexpr std::uint32_t kOuverture = 0x0002;
inline constexpr std::uint32_t kMemoire = 0x0004;
inline constexpr std::uint32_t kLecture = 0x0008;
inline constexpr std::uint32_t kRiff = 0x0020;
inline constexpr std::uint32_t kWaveFmt = 0x0040;
inline constexpr std::uint32_t kPcmMono = 0x0080;
inline constexpr std::uint32_t k8Bits = 0x0100;
inline constexpr std::uint32_t kFrequence = 0x0200;
inline constexpr std::uint32_t kNombre = 0x0400;
inline constexpr std::uint32_t kDonnees = 0x0800;
inline constexpr std::uint32_t kCreation = 0x1000;
inline constexpr std::uint32_t kTropPetit = 0x2000;
// Every bit that a run can set.
inline constexpr std::uint32_t kTous = 0x3FEF;
}  // namespace bits

// The sample rates a source may have, in Hz.
inline constexpr std::uint32_t kFrequenceMin = 3001;
inline constexpr std::uint32_t kFrequenceMax = 34999;

struct Run {
  std::uint32_t TailleFichier = 0;
  std::uint32_t DebutDonnees = 0;
  std::uint32_t NbEchantillons = 0;
  std::uint32_t FrequenceEch = 0;
  std::uint32_t Erreurs = 0;
  // The whole source file, TailleFichier bytes.
  std::span<std::uint8_t> Tampon;
};

// Memory sizes shown to the user in ko.
inline std::string Ko(std::uint32_t taille) {
  return std::to_string(taille / 1024);
}

}  // namespace eprom
