// Choosing a source file: existence, the reserved preview name, clearing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fenetre.h"

namespace eprom {

inline constexpr const char* kAucunFichier = "Aucun fichier chargé...";

// Drops the selection and shows "Aucun fichier chargé...".
void EffacerSelection(Fenetre& fenetre);
// Drops the selection without showing anything: what EffacerSelection keeps.
void OublierSelection(EtatSelection& selection);

// True when the upper-cased path contains "EPROM.WAV".
bool CheminReserve(const std::string& chemin);

// Takes a path accepted in the file dialog: checks that a file exists there and that
// it is not the reserved preview name, then selects it or clears the selection. With
// `contenu`, those bytes are the source, named `chemin`, which need not exist.
// The name of the WAV that a preparation of `source` for `memoire` is written under:
// "message-27c256.wav" for "enregistrements/message.m4a", without a folder. (Not
// "-eprom.wav": a name holding EPROM.WAV is reserved.)
std::string NomPrepare(const std::string& source, const TypeMemoire& memoire);

void ChoisirSource(Fenetre& fenetre, const std::string& chemin,
                   std::shared_ptr<const std::vector<std::uint8_t>> contenu = nullptr);

}  // namespace eprom
