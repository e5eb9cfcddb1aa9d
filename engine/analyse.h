// Checks a loaded source file and writes its section of the report.
#pragma once

#include <string>

#include "fenetre.h"
#include "valeurs.h"

namespace eprom {

// Appends the 24-line analysis section; sets DebutDonnees, NbEchantillons,
// FrequenceEch and the analysis bits of Erreurs. Needs TailleFichier >= 1024.
void AnalyserWav(Run& run, const std::string& NomFichierWav, Fenetre& fenetre);

// The four lines that end a refused run.
void SignalerRefus(Fenetre& fenetre);

}  // namespace eprom
