// The values one conversion run shares between its stages, and its failure bits.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace eprom {

// A run that stops early leaves by one of six exits, E1 to E6, each with its box and its
// bit below; the analysis bits (0x0020 to 0x0800) end it at the verdict instead.
namespace bits {
inline constexpr std::uint32_t kAucuneSelection = 0x0001;  // E1: no usable source selected
inline constexpr std::uint32_t kOuverture = 0x0002;        // E2: the source cannot be opened
inline constexpr std::uint32_t kMemoire = 0x0004;          // E4: no block for the whole file
inline constexpr std::uint32_t kLecture = 0x0008;          // E5: the file cannot be read whole
inline constexpr std::uint32_t kRiff = 0x0020;
inline constexpr std::uint32_t kWaveFmt = 0x0040;
inline constexpr std::uint32_t kPcmMono = 0x0080;
inline constexpr std::uint32_t k8Bits = 0x0100;
inline constexpr std::uint32_t kFrequence = 0x0200;
inline constexpr std::uint32_t kNombre = 0x0400;
inline constexpr std::uint32_t kDonnees = 0x0800;
inline constexpr std::uint32_t kCreation = 0x1000;   // E6: the image's files cannot be written
inline constexpr std::uint32_t kTropPetit = 0x2000;  // E3: the file is under 1,024 bytes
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
  std::uint32_t NbTronques = 0;  // samples the truncation to the memory left out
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
