/*
 * Shortens and fades a run's samples in place: truncation only lowers the count, while each ramp
 * scales up to 512 bytes around the midpoint 128. The final ramp finds its end through
 * NbEchantillons, so truncation has to come before it.
 */
#include "faconnage.h"

#include <algorithm>

namespace eprom {

void TronquerDonnees(Run& run, std::uint32_t TailleMem, Fenetre& f) {
  if (TailleMem < run.NbEchantillons) {
    run.NbTronques = run.NbEchantillons - TailleMem;
    run.NbEchantillons = TailleMem;
    f.AjouterLigne("Les données seront tronquées à " + Ko(TailleMem) + " ko.");
  }
}

void EtablirVolume(Run& run, Fenetre& f) {
  f.AjouterLigne("Etablissement progressif du volume.");
  std::uint8_t* s = run.Tampon.data() + run.DebutDonnees;
  // A shorter block stops the ramp early: with 100 samples the last gain is 99/512.
  const std::uint32_t fin = std::min<std::uint32_t>(512, run.NbEchantillons);
  for (std::uint32_t k = 0; k < fin; ++k) s[k] = AppliquerGain(s[k], k);
}

void DecroitreVolume(Run& run, Fenetre& f) {
  f.AjouterLigne("Diminution progressive du volume final.");
  std::uint8_t* s = run.Tampon.data() + run.DebutDonnees;
  const std::uint32_t n = run.NbEchantillons;
  // i = 512 .. 1 with k = n - i; positions before the block are skipped.
  for (std::uint32_t i = std::min<std::uint32_t>(512, n); i >= 1; --i)
    s[n - i] = AppliquerGain(s[n - i], i);
}

}  // namespace eprom
