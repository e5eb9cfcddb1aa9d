#include "application.h"

#include <QMessageBox>
#include <exception>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    QMessageBox::critical(activeWindow(), QStringLiteral("wav2eprom"), QString::fromUtf8(e.what()));
  } catch (...) {
    QMessageBox::critical(activeWindow(), QStringLiteral("wav2eprom"),
                          QStringLiteral("Erreur inattendue."));
  }
  return false;
}
