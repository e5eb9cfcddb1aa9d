// A push button that Enter and Return click as well as Space, outside dialogs too.
#pragma once

#include <QKeyEvent>
#include <QPushButton>

namespace eprom::ui {

class Bouton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == 0) {
      animateClick();
      return;
    }
    QPushButton::keyPressEvent(e);
  }
};

}  // namespace eprom::ui
