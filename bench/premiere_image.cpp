// Loaded into a Qt program with LD_PRELOAD: the process ends as soon as its first window
// has painted and the event loop has flushed that frame, so that its wall time is the time
// from exec to the first frame.
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class Guet : public QObject {
 protected:
  bool eventFilter(QObject* objet, QEvent* e) override {
    if (e->type() == QEvent::Paint && !vu_ && objet->isWidgetType() &&
        static_cast<QWidget*>(objet)->isWindow()) {
      vu_ = true;
      QTimer::singleShot(0, [] { ::_exit(0); });
    }
    return false;
  }

 private:
  bool vu_ = false;
};

void Guetter() {
  QCoreApplication::instance()->installEventFilter(new Guet);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Guetter)
