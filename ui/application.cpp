#include "application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <exception>

namespace {

// Positions, sizes and font heights are screen pixels whatever the screen's DPI; this
// must be set before the application object exists.
int& SansMiseALEchelle(int& argc) {
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  return argc;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(SansMiseALEchelle(argc), argv) {
  const QLocale francais(QLocale::French, QLocale::France);
  QLocale::setDefault(francais);
  // The dialogs' buttons and labels, the report's context menu.
  if (traduction_.load(francais, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(&traduction_);
}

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
