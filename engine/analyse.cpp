/*
 * Checks the header of a loaded WAV at fixed offsets and reports each result in the window. A
 * failed check sets its bit in run.Erreurs and the analysis goes on, so one pass shows every
 * problem and the section keeps the same number of lines. The data position, sample count and rate
 * are stored in run for later use.
 */
#include "analyse.h"

#include <cstring>

#include "octets.h"
#include "texte.h"
#include "valeurs.h"

namespace eprom {

void AnalyserWav(Run& run, const std::string& NomFichierWav, Fenetre& f) {
  // Every read below lies in the first 263 bytes; the run guarantees 1,024.
  std::span<const std::uint8_t> t = run.Tampon;

  f.AjouterLigne("");
  f.AjouterLigne("Analyse du fichier " + Echapper(NomFichierWav) + " :");
  f.AjouterLigne("");
  f.AjouterLigne("Taille du fichier WAV : " + std::to_string(run.TailleFichier) + " octets");
  f.AjouterLigne("");
  f.AjouterLigne("Affichage des 128 premiers octets du fichier :");
  for (int i = 0; i < 8; ++i) {
    std::string ligne = "L" + std::to_string(i) + " :";
    for (int j = 0; j < 16; ++j) ligne += " " + Hex(t[16 * i + j], 2);
    f.AjouterLigne(ligne);
  }
  f.AjouterLigne("");

  auto verifier = [&](const char* label, bool ok, const char* bon, std::uint32_t bit) {
    if (!ok) run.Erreurs |= bit;
    f.AjouterLigne(std::string(label) + (ok ? bon : "Erreur !"));
  };
  static constexpr std::uint8_t kPcmMono[] = {1, 0, 1, 0};
  verifier("Identification chaine 'RIFF'     : ", EstTag(t, 0, "RIFF"), "Correcte.", bits::kRiff);
  verifier("Identification chaine 'WAVEfmt ' : ", EstTag(t, 8, "WAVEfmt "), "Correcte.",
           bits::kWaveFmt);
  verifier("Format PCM classique mono        : ", std::memcmp(t.data() + 20, kPcmMono, 4) == 0,
           "Correct.", bits::kPcmMono);
  // For mono PCM the byte rate is the sample rate times the bytes per sample, so equality means
  // one byte per sample. At 11025 Hz, 16-bit data would show 22050 here.
  verifier("Format de données 8 bits         : ", Lire32(t, 24) == Lire32(t, 28), "Correct.",
           bits::k8Bits);
  f.AjouterLigne("");

  const std::uint32_t frequence = Lire32(t, 24);
  if (frequence >= kFrequenceMin && frequence <= kFrequenceMax) {
    run.FrequenceEch = frequence;
    f.AjouterLigne("Fréquence d'échantillonnage : " + std::to_string(frequence) + " Hz, Correcte.");
  } else {
    // FrequenceEch keeps its previous value when the rate is out of range.
    run.Erreurs |= bits::kFrequence;
    f.AjouterLigne("Fréquence d'échantillonnage : Erreur !");
  }

  // The highest offset from 0 to 255 holding "data" wins; below 32 counts as not found.
  std::uint32_t p = 0;
  // The last possible tag starts at 255 and its size field ends at 262, which sets the 263-byte
  // reach of the reads.
  for (std::uint32_t pos = 0; pos <= 255; ++pos) {
    if (EstTag(t, pos, "data")) p = pos;
  }
  if (p >= 32) {
    // The samples follow the 4-byte tag and the 4-byte size: with a plain header the tag is at 36
    // and the samples start at 44.
    run.DebutDonnees = p + 8;
    run.NbEchantillons = Lire32(t, p + 4);
    f.AjouterLigne("Début des données           : $" + Hex(run.DebutDonnees, 4) + ", Correct.");
    // The sum is made in 64 bits because a huge declared size would wrap in 32 and seem to fit. On
    // failure the declared count stays in run with the error bit set.
    if (std::uint64_t{run.DebutDonnees} + run.NbEchantillons > run.TailleFichier) {
      run.Erreurs |= bits::kNombre;
      f.AjouterLigne("nombre d'échantillons       : indéterminé !");
    } else {
      f.AjouterLigne("Nombre d'échantillons       : " + std::to_string(run.NbEchantillons) +
                     " Correct.");
    }
  } else {
    // Without a data tag the whole file is taken as samples, header included, and the error bit
    // marks the result.
    run.DebutDonnees = 0;
    run.NbEchantillons = run.TailleFichier;
    run.Erreurs |= bits::kDonnees;
    f.AjouterLigne("Début des données           : introuvable !");
    f.AjouterLigne("nombre d'échantillons       : indéterminé !");
  }
  f.AjouterLigne("");
}

void SignalerRefus(Fenetre& f) {
  f.AjouterLigne("L'analyse indique une erreur dans le Fichier WAV");
  f.AjouterLigne("Celui-ci n'est pas compatible : ");
  f.AjouterLigne("Son format doit être : WAV, PCM, 8 bits, non signé.");
  f.AjouterLigne("la conversion en fichier BIN est impossible !");
}

}  // namespace eprom
