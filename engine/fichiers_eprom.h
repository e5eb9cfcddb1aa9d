// Writing the image "EPROM.BIN" and its preview "EPROM.WAV".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fenetre.h"
#include "valeurs.h"

namespace eprom {

inline constexpr const char* kFichierBin = "EPROM.BIN";
inline constexpr const char* kFichierWav = "EPROM.WAV";
inline constexpr std::uint8_t kSilence = 0x80;

using EnteteWav = std::array<std::uint8_t, 56>;

// RIFF, fmt (16 bytes, PCM mono 8 bits), fact (4 bytes), data.
void RemplirEnteteWav(EnteteWav& entete, std::uint32_t TailleBin, std::uint32_t FrequenceEch);

// The plain 44-byte header of an 8-bit mono file of `n` samples, without fact chunk;
// the RIFF length counts the pad byte that follows odd data.
using EnteteWavSimple = std::array<std::uint8_t, 44>;
void RemplirEnteteWavSimple(EnteteWavSimple& entete, std::uint32_t n, std::uint32_t frequence);

// Adds EPROM.BIN (the image, then its silence) and EPROM.WAV (the 56-byte header, then
// the same bytes) to `lot`, in `dossier`, or in the current directory when it is empty.
bool AjouterImage(Lot& lot, const ImageEprom& image, const std::string& dossier = {});

// Writes both files into the current directory, filled with silence up to TailleMem
// when `ajouter` is on, with the window's own files (Fenetre::CompleterLot) in the same
// lot. All are replaced together or not at all: on any failure the earlier files stay
// as they were, bit 0x1000 is set, the box is shown and false comes back.
bool EcrireFichiersEprom(Run& run, std::uint32_t TailleMem, bool ajouter, Fenetre& fenetre);

}  // namespace eprom
