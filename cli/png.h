#pragma once

#include <string>

#include "apercu.h"

// Writes the grid as an 8-bit RGB PNG; false when the file cannot be written.
bool EcrirePng(const eprom::GrilleApercu& grille, const std::string& chemin);
