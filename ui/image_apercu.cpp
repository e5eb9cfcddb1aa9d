/*
 * Keeps the drawing in grille_ and shows it by painting Image() at the origin. Calls that change
 * pixels go to the grid, then ask for a repaint.
 */
#include "image_apercu.h"

#include <QImage>
#include <QPainter>

namespace eprom::ui {

ImageApercu::ImageApercu(QWidget* parent) : QWidget(parent) {
  setFixedSize(eprom::kLargeurImage, eprom::kHauteurImage);
  // Qt then skips erasing the background, which holds because the image covers the whole fixed
  // size.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageApercu::Remplir() {
  grille_.Remplir();
  update();
}

void ImageApercu::TracerVers(int x, int y) {
  grille_.TracerVers(x, y);
  update();
}

QImage ImageApercu::Image() const {
  const std::uint32_t* pixels = grille_.Pixels();
  // With no pixels yet, a plain navy image owning its memory stands in.
  if (!pixels) {
    QImage navy(eprom::kLargeurImage, eprom::kHauteurImage, QImage::Format_RGB32);
    navy.fill(eprom::GrilleApercu::Paquet(eprom::kNavy));
    return navy;
  }
  // Shares the grid's words, which stay alive and unchanged while the image is used.
  return QImage(reinterpret_cast<const uchar*>(pixels), eprom::kLargeurImage, eprom::kHauteurImage,
                eprom::kLargeurImage * 4, QImage::Format_RGB32);
}

void ImageApercu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Image());
}

}  // namespace eprom::ui
