// The overview as a PNG file.
#pragma once

#include "apercu.h"
#include "ecriture.h"

namespace eprom::cli {

// Writes the grid as an 8-bit RGB PNG into `fichier`; false when libpng or the write
// fails (the lot then says why, when the write did).
bool EcrirePng(const eprom::GrilleApercu& grille, eprom::FichierDuLot& fichier);

}  // namespace eprom::cli
