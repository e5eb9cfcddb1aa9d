// The status bar: three sunken panels of fixed width with centred texts, no size grip.
#pragma once

#include <QStringList>
#include <QWidget>

class BarreEtat : public QWidget {
 public:
  BarreEtat(QWidget* parent, QStringList textes, QList<int> largeurs);
  const QStringList& Textes() const { return textes_; }
  // The rectangle of panel i; the last one runs to the right end.
  QRect Panneau(int i) const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList textes_;
  QList<int> largeurs_;
};
