#include "application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSettings>
#include <exception>

#include "sortie_son.h"

namespace eprom::ui {

namespace {

// Set before the application object exists.
int& AvantLApplication(int& argc) {
  // Positions, sizes and font heights are screen pixels whatever the screen's DPI, and
  // so are the style's metrics: check boxes, arrows and scroll bars are drawn at 96 DPI.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
  // Nothing is kept between two starts: the file dialog's history and geometry go to a
  // settings folder that can never exist (/dev/null is not a folder), so they live in
  // memory only.
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/wav2eprom"));
  // Nor a sound cookie; this sets the environment, before any thread exists.
  SortieSon::SansCookieNouveau();
  return argc;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(AvantLApplication(argc), argv) {
  // The dialogs' and boxes' font in pixels too, as 96 DPI would make it from its points.
  QFont police = font();
  if (police.pointSizeF() > 0) {
    police.setPixelSize(qRound(police.pointSizeF() * 96 / 72));
    setFont(police);
  }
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

}  // namespace eprom::ui
