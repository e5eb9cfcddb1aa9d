// What the window and the page show alike, written once: the controls' rectangles in the
// 547 x 391 client area, the status bar's panels, the title and the checkboxes' captions.
// The window is built from it; tests/disposition_test.cpp reads the page against it.
#pragma once

#include <array>
#include <string_view>

#include "fenetre.h"

namespace eprom {

inline constexpr int kLargeurFenetre = 547, kHauteurFenetre = 391;

struct Rectangle {
  std::string_view Nom;  // the control's name, the page's element id
  int X, Y, Largeur, Hauteur;
};

// The controls of both, in the window's order of creation. BoutonQuitter is the window's
// alone: a page is closed with its tab.
inline constexpr std::array<Rectangle, 13> kDisposition{{
    {"BoutonOuvrir", 456, 237, 89, 25},
    {"STnom", 8, 208, 529, 24},
    {"CBajouter", 0, 24, 417, 25},
    {"CBtronquer", 0, 0, 417, 25},
    {"CBvolin", 0, 48, 225, 25},
    {"CBvolout", 232, 48, 313, 25},
    {"BoutonConvertir", 456, 267, 89, 25},
    {"IMG", 16, 74, 514, 129},
    {"Memo", 2, 235, 448, 134},
    {"MediaPlayer1", 458, 296, 85, 20},
    {"STpos", 464, 320, 73, 20},
    {"StatusBar1", 0, 369, 547, 22},
    {"CBtypemem", 421, 8, 124, 24},
}};
inline constexpr Rectangle kBoutonQuitter{"BoutonQuitter", 456, 343, 89, 25};

// The rectangle of the control `nom`; a name that is none does not compile.
consteval const Rectangle& Place(std::string_view nom) {
  for (const Rectangle& r : kDisposition)
    if (r.Nom == nom) return r;
  if (nom == kBoutonQuitter.Nom) return kBoutonQuitter;
  throw "no such control";
}

// The widths of the status bar's first two panels (borders at 160 and 330); the third
// runs to the end. Its first two texts; the third is each front end's own.
inline constexpr std::array<int, 2> kPanneaux{160, 170};
inline constexpr std::array<std::string_view, 2> kTextesBarre{"Accueil vocal sur EPROM",
                                                              "V 1.2 - janvier 2004"};

inline constexpr std::string_view kTitre =
    " Convertisseur de WAV en BIN pour accueil vocal - V 1.2";

// The first two checkboxes' captions end with the memory's size: "… de 64 ko". Each
// caption's first letter is its keyboard mnemonic.
inline constexpr std::string_view kTronquer =
    "Tronquer les données pour obtenir un fichier BIN de ";
inline constexpr std::string_view kAjouter =
    "Ajouter des échantillons nuls afin d'obtenir un fichier BIN de ";

// The checkbox that gives each option of a run, by the value of OptionRun.
inline constexpr std::array<std::string_view, 4> kCasesOptions{"CBtronquer", "CBvolin", "CBvolout",
                                                               "CBajouter"};
static_assert(static_cast<int>(OptionRun::Tronquer) == 0 &&
              static_cast<int>(OptionRun::VolIn) == 1 && static_cast<int>(OptionRun::VolOut) == 2 &&
              static_cast<int>(OptionRun::Ajouter) == 3);

}  // namespace eprom
