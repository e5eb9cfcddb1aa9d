// What a conversion run needs of a window: report, boxes, options, selection,
// overview surface and preview. The Qt window and the headless window implement it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "memoires.h"

namespace eprom {

class Lot;

// The image a successful run is about to write: the samples, then `Silence` bytes of
// 0x80.
struct ImageEprom {
  std::span<const std::uint8_t> Echantillons;
  std::uint32_t Silence = 0;
  std::uint32_t FrequenceEch = 0;
  std::uint32_t TailleBin() const {
    return static_cast<std::uint32_t>(Echantillons.size()) + Silence;
  }
};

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
  // One-pixel line from the pen to (x, y), end point left out; the pen stays at (x, y).
  virtual void TracerVers(int x, int y) = 0;
};

enum class OptionRun { Tronquer, VolIn, VolOut, Ajouter };

// The selection the window owns and a run reads.
struct EtatSelection {
  std::string NomFichierWav;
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
  virtual SurfaceApercu& Apercu() = 0;
  virtual void FermerEcoute() = 0;
  virtual void OuvrirEcoute() = 0;

  // Called once the image and its preview are written as temporaries, before anything
  // is placed: files added to `lot` are placed with them, or none is. False fails the
  // run as a file that cannot be written does.
  virtual bool CompleterLot(const ImageEprom&, Lot&) { return true; }
  // Why the files of a run could not be written: the file and the system's reason.
  virtual void CauseEchec(const std::string&) {}
};

}  // namespace eprom
