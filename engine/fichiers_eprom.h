// Writing the image "EPROM.BIN" and its preview "EPROM.WAV".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "fenetre.h"
#include "image.h"
#include "valeurs.h"

namespace eprom {

inline constexpr const char* kFichierBin = "EPROM.BIN";
inline constexpr const char* kFichierWav = "EPROM.WAV";
inline constexpr std::uint8_t kSilence = 0x80;

using EnteteWav = std::array<std::uint8_t, 56>;

// RIFF, fmt (16 bytes, PCM mono 8 bits), fact (4 bytes), data.
void RemplirEnteteWav(EnteteWav& entete, std::uint32_t TailleBin, std::uint32_t FrequenceEch);

// What the header of a preview file declares.
struct EnteteLue {
  std::uint32_t TailleBin = 0;
  std::uint32_t FrequenceEch = 0;
};
// The header of `fichier` when its first 56 bytes are exactly what RemplirEnteteWav
// writes for the length and the rate they declare; none otherwise.
std::optional<EnteteLue> LireEnteteWav(std::span<const std::uint8_t> fichier);

class Lot;

// A caller's own files for the lot of a run (the command line's HEX and overview).
struct AjoutsAuLot {
  // Called once the image and its preview are written as temporaries, before anything
  // is placed: files added to `lot` are placed with them, or none is. False fails the
  // run as a file that cannot be written does.
  std::function<bool(const ImageEprom&, Lot&)> Ajouter;
  // Set when the files of the run could not be written: the file (empty for an
  // interruption) and the reason.
  std::string CauseFichier, CauseRaison;
};

// Adds EPROM.BIN (the image, then its silence) and EPROM.WAV (the 56-byte header, then
// the same bytes) to `lot`, in `dossier`, or in the current directory when it is empty.
bool AjouterImage(Lot& lot, const ImageEprom& image, const std::string& dossier = {});

// Writes both files into the current directory, filled with silence up to TailleMem
// when `ajouter` is on, with the caller's own files, if any, in the same lot. All are
// replaced together or not at all: on any failure the earlier files stay as they were,
// bit 0x1000 is set, the box is shown and false comes back.
bool EcrireFichiersEprom(Run& run, std::uint32_t TailleMem, bool ajouter, Fenetre& fenetre,
                         AjoutsAuLot* ajouts = nullptr);

}  // namespace eprom
