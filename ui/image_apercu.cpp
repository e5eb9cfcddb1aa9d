#include "image_apercu.h"

#include <QImage>
#include <QPainter>

ImageApercu::ImageApercu(QWidget* parent) : QWidget(parent) {
  setFixedSize(eprom::kLargeurImage, eprom::kHauteurImage);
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
  const auto rgb = grille_.Rgb();
  return QImage(rgb.data(), eprom::kLargeurImage, eprom::kHauteurImage, eprom::kLargeurImage * 3,
                QImage::Format_RGB888)
      .copy();
}

void ImageApercu::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Image());
}
