// One conversion run: load, analyse, overview, verdict, shaping, files, preview.
#pragma once

#include <cstdint>
#include <optional>

#include "bloc.h"
#include "fenetre.h"
#include "valeurs.h"

namespace eprom {

// The stages of a run before its files: load, analyse, overview, verdict, then the
// shaping the window's options ask for, against the selection's memory size. True when
// the run got that far: the shaped samples are then
// run.Tampon.subspan(run.DebutDonnees, run.NbEchantillons), held in `tampon`.
bool FaconnerWav(Fenetre& fenetre, Run& run, std::optional<Bloc>& tampon);

// Runs the Convert command against a window and gives the run's Erreurs.
std::uint32_t ConvertirWav(Fenetre& fenetre);

}  // namespace eprom
