// The status bar: three sunken panels of fixed width with centred texts, no size grip.
#pragma once

#include <QStringList>
#include <QWidget>

namespace eprom::ui {

class BarreEtat : public QWidget {
 public:
  BarreEtat(QWidget* parent, QStringList textes, QList<int> largeurs);
  const QStringList& Textes() const { return textes_; }
  // The rectangle of panel i; the last one runs to the right end.
  QRect Panneau(int i) const;
  // A text shown across the whole bar in place of the panels, until it is set empty.
  void Message(const QString& texte);
  const QString& Message() const { return message_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList textes_;
  QList<int> largeurs_;
  QString message_;
};

}  // namespace eprom::ui
