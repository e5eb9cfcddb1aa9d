// Driving the window from a test: a fresh window per test, boxes and the file dialog.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "tform1.h"

// A test class whose every test gets a new window, shown, in a scratch folder that is
// the current one meanwhile.
class EssaiFenetre : public QObject {
 protected:
  bool Montrer() {
    depart = QDir::currentPath();
    QDir::setCurrent(dossier.path());
    f = std::make_unique<eprom::ui::TForm1>();
    f->show();
    return QTest::qWaitForWindowExposed(f.get());
  }
  void Fermer() {
    f.reset();
    QDir::setCurrent(depart);
  }

  std::unique_ptr<eprom::ui::TForm1> f;
  QTemporaryDir dossier;
  QString depart;
};

// What a message box showed.
struct BoiteVue {
  QString titre;
  QString texte;
  QMessageBox::Icon icone = QMessageBox::NoIcon;
  int boutons = 0;
  bool vue = false;
};

// Runs `action` on the next modal window once it is shown, from the event loop.
inline void QuandModal(std::function<void(QWidget*)> action, QWidget* exclure = nullptr) {
  auto* t = new QTimer;
  t->setInterval(10);
  auto essais = std::make_shared<int>(0);
  QObject::connect(t, &QTimer::timeout, [t, action, essais, exclure] {
    QWidget* m = QApplication::activeModalWidget();
    if (m && m != exclure && m->isVisible()) {
      t->stop();
      t->deleteLater();
      action(m);
    } else if (++*essais > 1000) {
      t->stop();
      t->deleteLater();
    }
  });
  t->start();
}

// Reads the next message box and presses its OK button.
inline void FermerBoite(BoiteVue& vue) {
  QuandModal([&vue](QWidget* w) {
    auto* b = qobject_cast<QMessageBox*>(w);
    if (!b) return;
    vue.vue = true;
    vue.titre = b->windowTitle();
    vue.texte = b->text();
    vue.icone = b->icon();
    vue.boutons = static_cast<int>(b->buttons().size());
    QAbstractButton* ok = b->button(QMessageBox::Ok);
    if (ok)
      ok->click();
    else
      b->buttons().first()->click();
  });
}

// Types a file name into the next file dialog and accepts it; an empty name cancels.
inline void ChoisirDansDialogue(const QString& nom, QString* dossierVu = nullptr) {
  QuandModal([nom, dossierVu](QWidget* w) {
    auto* d = qobject_cast<QFileDialog*>(w);
    if (!d) return;
    if (dossierVu) *dossierVu = d->directory().absolutePath();
    if (nom.isEmpty()) {
      d->reject();
      return;
    }
    // Go to the file's folder, type its name, press Open.
    d->setDirectory(QFileInfo(nom).absolutePath());
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* ouvrir = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                       ->button(QDialogButtonBox::Open);
    edit->setText(QFileInfo(nom).fileName());
    if (!QTest::qWaitFor([&] { return ouvrir->isEnabled(); }, 10000)) qWarning("Open disabled");
    ouvrir->click();
    // A dialog that did not take the name is closed, so that the test fails rather than hangs.
    if (!QTest::qWaitFor([d] { return !d->isVisible(); }, 10000)) d->reject();
  });
}
