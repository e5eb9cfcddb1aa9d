// The file-open dialog: on a disk that tells letter case apart, a typed name finds its
// file whatever the case of its extension, as the name filter does. Its columns are in
// French and wide enough for their texts.
#pragma once

#include <QFileDialog>

namespace eprom::ui {

class DialogueWav : public QFileDialog {
 public:
  explicit DialogueWav(QWidget* parent);

  // The existing file that a typed `chemin` designates: itself, or the one file of its
  // folder whose name differs only in letter case ("accueil.WAV" finds "accueil.wav").
  static QString Retrouver(const QString& chemin);

 public slots:
  void accept() override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* objet, QEvent* e) override;

 private:
  // The file that the name typed now would open, or an empty text.
  QString FichierTape() const;
  void Amenager();

  bool amenage_ = false;
};

}  // namespace eprom::ui
