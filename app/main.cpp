// wav2eprom: the window program. It takes no arguments.
#include <QMessageBox>
#include <exception>

#include "affichage.h"
#include "application.h"
#include "descripteurs.h"
#include "signaux.h"
#include "tform1.h"

int main(int argc, char** argv) {
  // Before anything is opened: no file the window writes may take a closed stream's number.
  eprom::OuvrirDescripteursStandard();
  eprom::app::SurveillerDemarrage();
  eprom::ui::Application app(argc, argv);
  eprom::app::FinDuDemarrage();
  eprom::app::QuitterSurSignal(app);
  try {
    eprom::ui::TForm1 Form1;
    Form1.show();
    app.exec();
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("wav2eprom"), QString::fromUtf8(e.what()));
  }
  return 0;
}
