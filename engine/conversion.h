// One conversion run: load, analyse, overview, verdict, shaping, files, preview.
#pragma once

#include <cstdint>

#include "fenetre.h"

namespace eprom {

// Runs the Convert command against a window and gives the run's Erreurs.
std::uint32_t ConvertirWav(Fenetre& fenetre);

}  // namespace eprom
