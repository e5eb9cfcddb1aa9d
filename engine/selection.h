// Choosing a source file: existence, the reserved preview name, clearing.
#pragma once

#include <string>

#include "fenetre.h"

namespace eprom {

inline constexpr const char* kAucunFichier = "Aucun fichier chargé...";

// Drops the selection and shows "Aucun fichier chargé...".
void EffacerSelection(Fenetre& fenetre);

// True when the upper-cased path contains "EPROM.WAV".
bool CheminReserve(const std::string& chemin);

// Takes a path accepted in the file dialog: checks that a file exists there and that
// it is not the reserved preview name, then selects it or clears the selection.
void ChoisirSource(Fenetre& fenetre, const std::string& chemin);

}  // namespace eprom
