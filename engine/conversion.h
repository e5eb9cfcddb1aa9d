// One conversion run: load, analyse, overview, verdict, shaping, files, preview.
#pragma once

#include <cstdint>
#include <memory>

#include "fenetre.h"
#include "fichiers_eprom.h"
#include "valeurs.h"

namespace eprom {

// The stages of a run before its files: loads the selected source whole, analyses it,
// draws its overview where the window shows one, gives the verdict, then shapes the
// samples for a memory of TailleMem bytes with the window's options. Gives the block
// that holds the file, the shaped samples being
// run.Tampon.subspan(run.DebutDonnees, run.NbEchantillons); none when the run stopped,
// its Erreurs saying why.
std::unique_ptr<std::uint8_t[]> ChargerAnalyserFaconner(Fenetre& fenetre, Run& run,
                                                        std::uint32_t TailleMem);

// Runs the Convert command against a window, with the caller's own files, if any, in
// the lot of the image; gives the run's Erreurs.
std::uint32_t ConvertirWav(Fenetre& fenetre, AjoutsAuLot* ajouts = nullptr);

}  // namespace eprom
