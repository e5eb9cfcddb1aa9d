// The least a Qt Widgets window does: what wav2eprom's first frame is compared with.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel fenetre(QStringLiteral("wav2eprom"));
  fenetre.resize(547, 391);
  fenetre.show();
  return app.exec();
}
