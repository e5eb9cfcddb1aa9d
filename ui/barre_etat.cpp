/*
 * Paints a row of sunken panels or, while message_ is not empty, that one text across the whole
 * bar. Message() only stores the text and asks for a repaint. paintEvent() makes the choice and
 * takes each panel's place from Panneau().
 */
#include "barre_etat.h"

#include <qdrawutil.h>
#include <QPainter>

namespace eprom::ui {

BarreEtat::BarreEtat(QWidget* parent, QStringList textes, QList<int> largeurs)
    : QWidget(parent), textes_(std::move(textes)), largeurs_(std::move(largeurs)) {}

QRect BarreEtat::Panneau(int i) const {
  int gauche = 0;
  for (int j = 0; j < i; ++j) gauche += largeurs_[j];
  // Without a width of its own, a panel takes what is left: with widths {100, 80}, panel 2 starts
  // at 180. i may not exceed the number of widths.
  const int largeur = i < largeurs_.size() ? largeurs_[i] : width() - gauche;
  return QRect(gauche, 0, largeur, height());
}

void BarreEtat::Message(const QString& texte) {
  message_ = texte;
  update();
}

void BarreEtat::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().button());
  if (!message_.isEmpty()) {
    const QRect r = rect().adjusted(0, 2, -2, 0), texte = r.adjusted(4, 0, -4, 0);
    qDrawShadePanel(&p, r, palette(), true, 1);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(texte, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(message_, Qt::ElideMiddle, texte.width()));
    return;
  }
  for (int i = 0; i < textes_.size(); ++i) {
    const QRect r = Panneau(i).adjusted(0, 2, -2, 0);
    qDrawShadePanel(&p, r, palette(), true, 1);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r.adjusted(2, 0, -2, 0), Qt::AlignCenter, textes_[i]);
  }
}

}  // namespace eprom::ui
