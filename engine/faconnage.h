// Fitting the samples to the memory: truncation and the two 512-sample ramps.
#pragma once

#include <cstdint>

#include "fenetre.h"
#include "valeurs.h"

namespace eprom {

// 128 + (s - 128) * g / 512, rounded down; s in 0..255, g in 0..512.
constexpr std::uint8_t AppliquerGain(std::uint8_t s, std::uint32_t g) {
  return static_cast<std::uint8_t>(((int{s} - 128) * static_cast<int>(g) + 65536) / 512);
}

// Cuts NbEchantillons to TailleMem; the bytes stay as they are.
void TronquerDonnees(Run& run, std::uint32_t TailleMem, Fenetre& fenetre);
// Gain k/512 on sample k, for k < 512.
void EtablirVolume(Run& run, Fenetre& fenetre);
// Gain (NbEchantillons - k)/512 on the last 512 samples.
void DecroitreVolume(Run& run, Fenetre& fenetre);

}  // namespace eprom
