// What a conversion run needs of a window: report, boxes, options, selection,
// overview surface and preview. The Qt window and the headless window implement it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ecriture.h"
#include "memoires.h"

namespace eprom {

struct Couleur {
  std::uint8_t r, g, b;
  friend bool operator==(Couleur, Couleur) = default;
};

inline constexpr Couleur kNavy{0, 0, 128};
inline constexpr Couleur kLime{0, 255, 0};
inline constexpr Couleur kRouge{255, 0, 0};

// The overview image: 514 x 129 pixels, origin top left.
class SurfaceApercu {
 public:
  virtual ~SurfaceApercu() = default;
  // Fills the whole image with the background colour (navy).
  virtual void Remplir() = 0;
  virtual void CouleurTrait(Couleur c) = 0;
  virtual void DeplacerVers(int x, int y) = 0;
  // One-pixel vertical line from the pen to (x, y), end point left out; the pen stays at
  // (x, y). The overview draws nothing else: x is the pen's.
  virtual void TracerVers(int x, int y) = 0;
};

enum class OptionRun { Tronquer, VolIn, VolOut, Ajouter };

// The selection the window owns and a run reads.
struct EtatSelection {
  std::string NomFichierWav;
  // The file's bytes, when the run has them already (a source prepared in the same run):
  // they are converted under NomFichierWav, which need not exist yet.
  std::shared_ptr<const std::vector<std::uint8_t>> Contenu;
  bool FichierValide = false;
  std::uint32_t TailleMem = kTypesMemoire[kTypeMemoireInitial].Taille;
};

class Fenetre {
 public:
  virtual ~Fenetre() = default;

  virtual EtatSelection& Selection() = 0;

  virtual void EffacerRapport() = 0;
  virtual void AjouterLigne(const std::string& ligne) = 0;
  // Modal box with one OK button and no icon; returns once closed.
  virtual void BoiteMessage(const std::string& texte, const std::string& titre) = 0;
  virtual bool Option(OptionRun option) = 0;
  // Shows a text in the file-name line.
  virtual void AfficherNom(const std::string& texte) = 0;
  // Where the overview is drawn; none when nothing would show it, and it is not computed.
  virtual SurfaceApercu* Apercu() = 0;
  virtual void FermerEcoute() = 0;
  virtual void OuvrirEcoute() = 0;
  // Where the run's files go: the disk, or the memory of a page.
  virtual Ecrivain& Ecriture() = 0;
};

}  // namespace eprom
