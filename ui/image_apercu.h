// The overview image: a 514 x 129 surface drawn through the engine's pixel grid.
#pragma once

#include <QWidget>

#include "apercu.h"

namespace eprom::ui {

class ImageApercu : public QWidget, public eprom::SurfaceApercu {
 public:
  explicit ImageApercu(QWidget* parent);

  void Remplir() override;
  void CouleurTrait(eprom::Couleur c) override { grille_.CouleurTrait(c); }
  void DeplacerVers(int x, int y) override { grille_.DeplacerVers(x, y); }
  void TracerVers(int x, int y) override;

  const eprom::GrilleApercu& Grille() const { return grille_; }
  // The grid as an image, without a copy: valid until the grid is next drawn on.
  QImage Image() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  eprom::GrilleApercu grille_;
};

}  // namespace eprom::ui
