/*
 * Keeps the window's selection state in step with the name it shows. ChoisirSource displays the
 * path and tests it, then either records it or hands over to EffacerSelection, which resets both
 * state and display.
 */
#include "selection.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "texte.h"

namespace eprom {

void OublierSelection(EtatSelection& s) {
  s.FichierValide = false;
  s.NomFichierWav.clear();
  s.Contenu.reset();
}

void EffacerSelection(Fenetre& fenetre) {
  OublierSelection(fenetre.Selection());
  fenetre.AfficherNom(kAucunFichier);
}

bool CheminReserve(const std::string& chemin) {
  std::string haut = chemin;
  // Only ASCII letters matter for the reserved name; UTF-8 bytes above 0x7F stay as they are.
  std::transform(haut.begin(), haut.end(), haut.begin(),
                 [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; });
  // The whole path is searched, so a folder named "eprom.wav" makes every file under it reserved
  // too.
  return haut.find("EPROM.WAV") != std::string::npos;
}

std::string NomPrepare(const std::string& source, const TypeMemoire& memoire) {
  // stem() drops the last extension only: "a.b.mp3" for the 27c256 gives "a.b-27c256.wav".
  return std::filesystem::path(source).stem().string() + "-" + std::string(NomCourt(memoire)) +
         ".wav";
}

void ChoisirSource(Fenetre& fenetre, const std::string& chemin,
                   std::shared_ptr<const std::vector<std::uint8_t>> contenu) {
  EtatSelection& s = fenetre.Selection();
  fenetre.AfficherNom(Echapper(chemin));
  struct stat st {};
  // Bytes given by the caller make the disk test needless. This must come before the move below,
  // which empties `contenu`.
  s.FichierValide = contenu || (::stat(chemin.c_str(), &st) == 0 && !S_ISDIR(st.st_mode));
  s.Contenu = std::move(contenu);
  if (CheminReserve(chemin)) {
    s.FichierValide = false;
    fenetre.AjouterLigne("");
    fenetre.AjouterLigne(" Erreur :");
    fenetre.AjouterLigne(" Le fichier EPROM.WAV est réservé au programme !");
    fenetre.AjouterLigne("");
  }
  if (s.FichierValide) {
    s.NomFichierWav = chemin;
  } else {
    // Also drops the contents stored above and replaces the path already displayed.
    EffacerSelection(fenetre);
  }
}

}  // namespace eprom
