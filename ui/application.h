// The application object: no scaling from the screen's resolution, no settings kept
// between two starts, Qt's own texts in French, and what escapes an event handler shown
// in an error box.
#pragma once

#include <QApplication>
#include <QTranslator>

namespace eprom::ui {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator traduction_;
};

}  // namespace eprom::ui
