// The window as a user meets it every day: typing in the dialog, French texts, long paths,
// dropped files, the report's keys, no scaling from the screen's resolution.
#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include "application.h"
#include "automate.h"
#include "tform1.h"

using namespace eprom::ui;

namespace {

// Drives the main window through synthetic clicks, keys and drag events, then compares what its
// label, report, focus and dialogs show. A modal dialog blocks the click that opens it, so a test
// registers its handler first, with QuandModal or ChoisirDansDialogue, and clicks afterwards. The
// handler runs while the click is still waiting and has to close the dialog, or the test hangs.
// Results seen inside a handler go into locals of the test and are checked once the click has
// returned. The window `f` is shown by init and closed by cleanup around each data row, so rows
// share no state.
QString SansAcces(QString texte) {
  // Drops the mnemonic marks and what follows a tab, where Qt puts a menu entry's shortcut:
  // "&Copier\tCtrl+C" gives "Copier". A doubled "&&" would vanish too.
  texte.remove('&');
  return texte.section('\t', 0, 0);
}

}  // namespace

// `f`, `dossier`, Montrer and Fermer are inherited. Qt Test runs the private slots as tests,
// taking rows from the slot of the same name ending in _data; the helpers stay out of that section
// so that they are not run as tests.
class TestUsage : public EssaiFenetre {
  Q_OBJECT

 private:
  // Puts a copy of the demo WAV under the test's folder and returns its full path. `nom` may
  // contain subfolders, which are created. A failure aborts the program, since QVERIFY cannot
  // return from a function that has a result.
  QString Copier(const QString& nom) {
    const QString chemin = dossier.filePath(nom);
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    // QFile::copy refuses to overwrite, so a copy left by an earlier call has to go first.
    QFile::remove(chemin);
    if (!QFile::copy(QStringLiteral(WAV2EPROM_DEMO), chemin)) qFatal("copy");
    return chemin;
  }
  // Types `texte` into the dialog's name field key by key, as a user does, then Enter or
  // a click on Open.
  void Taper(const QString& dossierDialogue, const QString& texte, bool souris = false) {
    // The captures are by value, and the handler is in place before the click at the end of this
    // function, which does not return while the dialog is open.
    QuandModal([dossierDialogue, texte, souris](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      if (!d) return;
      d->setDirectory(dossierDialogue);
      auto* vue = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      // The file model lists a folder asynchronously. Without this wait the keys could arrive
      // before there is any name to complete.
      QTRY_VERIFY_WITH_TIMEOUT(vue->model()->rowCount(vue->rootIndex()) > 0, 5000);
      auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      edit->setFocus();
      QTest::keyClicks(edit, texte, Qt::NoModifier, 20);
      QTest::qWait(300);  // the completion list shows up meanwhile
      if (souris) {
        QPushButton* ouvrir = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                                  ->button(QDialogButtonBox::Open);
        // The click that closes the completion list reaches the button under X, not here.
        while (QWidget* liste = QApplication::activePopupWidget()) liste->close();
        QTest::qWait(200);  // the dialog's own updates of the button come first
        if (!ouvrir->isEnabled()) qWarning("Open stays grey");
        QTest::mouseClick(ouvrir, Qt::LeftButton);
      } else {
        // Enter goes to whatever holds the focus at that moment, as a real key press would, and
        // not to the name field by force.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      }
      // A refused name keeps the dialog: close it so that the test fails, not hangs.
      QTimer::singleShot(3000, d, [d] {
        // A refusal box lies over the dialog and is modal itself, so it closes first. The dialog
        // is also the timer's context object: once it is destroyed, the timer no longer fires.
        if (QWidget* boite = QApplication::activeModalWidget(); boite && boite != d) boite->close();
        d->reject();
      });
    });
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
  }
  // Sends a drag of `urls` over the window, then the drop when it was accepted.
  bool Deposer(const QList<QUrl>& urls) {
    // The data can live on the stack because sendEvent delivers both events before it returns.
    QMimeData donnees;
    donnees.setUrls(urls);
    const QPoint ici(200, 150);
    QDragEnterEvent entree(ici, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &entree);
    // A window that ignores the enter event gets no drop from Qt, so the sequence stops here too.
    // The result is true when both steps were accepted.
    if (!entree.isAccepted()) return false;
    QDropEvent depot(ici, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.get(), &depot);
    return depot.isAccepted();
  }

 private slots:
  // Focus and key checks need an active window, and activation is granted asynchronously, hence
  // the wait.
  void init() {
    QVERIFY(Montrer());
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
  }
  // Qt Test calls this after a failed row as well, so a window left by a failure does not reach
  // the next row.
  void cleanup() { Fermer(); }

  // Five ways of typing a name, first confirmed with Enter, then with a click on Open: ten rows.
  // The " (clic)" suffix keeps the row tags distinct, which matters because they also name
  // folders.
  void nomTapePuisUnSeulClic_data() {
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("tape");
    QTest::addColumn<bool>("souris");
    for (const bool souris : {false, true}) {
      const char* par = souris ? " (clic)" : "";
      QTest::addRow("nom entier%s", par) << "accueil.wav"
                                         << "accueil.wav" << souris;
      QTest::addRow("sans extension, .wav%s", par) << "accueil.wav"
                                                   << "accueil" << souris;
      QTest::addRow("sans extension, .WAV%s", par) << "VOIX.WAV"
                                                   << "VOIX" << souris;
      QTest::addRow("sans extension, .Wav%s", par) << "son.Wav"
                                                   << "son" << souris;
      QTest::addRow("autre casse%s", par) << "voix8.wav"
                                          << "VOIX8.Wav" << souris;
    }
  }
  void nomTapePuisUnSeulClic() {
    QFETCH(QString, fichier);
    QFETCH(QString, tape);
    QFETCH(bool, souris);
    // The row's tag serves as a subfolder, so the completion list sees a single WAV and no
    // EPROM.BIN from another row can be there.
    const QString source = Copier(QStringLiteral("%1/%2").arg(QTest::currentDataTag(), fichier));
    Taper(QFileInfo(source).absolutePath(), tape, souris);
    // The label has to show the name as it is on disk, not as typed: "VOIX" gives VOIX.WAV, and
    // "VOIX8.Wav" gives voix8.wav.
    QCOMPARE(f->STnom->text(), source);
    QVERIFY(f->Selection().FichierValide);
    // Nothing of the dialog stays over the window, which has the focus back.
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // The window system hands the activation back with a delay, so this one is retried; the focus
    // is checked after it.
    QTRY_COMPARE(QApplication::activeWindow(), f.get());
    QCOMPARE(QApplication::focusWidget(), f->BoutonOuvrir);
    // One click, one run.
    const QString image = QFileInfo(source).absolutePath() + "/EPROM.BIN";
    // Checked before the click, so that the image found below can come from this run alone.
    QVERIFY(!QFile::exists(image));
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QVERIFY(f->Memo->toPlainText().contains("Taille du fichier WAV : "));
    QVERIFY(QFile::exists(image));
  }

  void nomInconnuRefuseParLeDialogue() {
    Copier(QStringLiteral("refus/accueil.wav"));
    QString message;
    bool resteOuvert = false;
    // Two handlers are nested: the outer one serves the file dialog, the inner one the box that
    // refuses the name. The inner one is registered before Enter, for the key click may not return
    // while that box is open.
    QuandModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      d->setDirectory(dossier.filePath("refus"));
      auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      edit->setFocus();
      QTest::keyClicks(edit, QStringLiteral("absent"));
      QuandModal(
          [&message](QWidget* boite) {
            if (auto* b = qobject_cast<QMessageBox*>(boite)) message = b->text();
            boite->close();
          },
          d);
      QTest::keyClick(edit, Qt::Key_Return);
      QTRY_VERIFY(!message.isEmpty());
      // Noted before the reject, which is there to let the outer click return.
      resteOuvert = d->isVisible();
      d->reject();
    });
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    QVERIFY(resteOuvert);
    // The typed name was "absent": the message shows that the dialog added its default extension
    // before looking for the file.
    QVERIFY2(message.contains(QStringLiteral("absent.WAV")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("introuvable")), qPrintable(message));
    QCOMPARE(f->STnom->text(), QStringLiteral("Aucun fichier chargé..."));
  }

  void textesDeQtEnFrancais() {
    QStringList boutons, etiquettes;
    QuandModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      auto* bb = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      for (QAbstractButton* b : bb->buttons()) boutons << SansAcces(b->text());
      for (const char* nom : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
        etiquettes << SansAcces(d->findChild<QLabel*>(QString::fromLatin1(nom))->text());
      d->reject();
    });
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    // Sorted so that the order in which the box lists its buttons does not matter.
    boutons.sort();
    QCOMPARE(boutons, (QStringList{"Annuler", "Ouvrir"}));
    QCOMPARE(etiquettes, (QStringList{"Voir dans :", "Nom de fichier :", "Fichiers de type :"}));

    f->AjouterLigne("rapport");
    // The caller owns the menu that createStandardContextMenu returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(f->Memo->createStandardContextMenu());
    QStringList actions;
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) actions << SansAcces(a->text());
    QVERIFY2(actions.contains(QStringLiteral("Copier")), qPrintable(actions.join('|')));
    QVERIFY2(actions.contains(QStringLiteral("Tout sélectionner")), qPrintable(actions.join('|')));
  }

  // The boxes whose caption is longer than their text (E2, E6).
  void boiteAssezLargePourSonTitre_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("titre");
    QTest::newRow("E2") << "Impossible d'ouvrir le fichier !"
                        << " Erreur de conversion :";
    QTest::newRow("E6") << "Impossible d'enregistrer le fichier BIN ou WAV !"
                        << " Erreur de création du .BIN et du .WAV :";
  }
  void boiteAssezLargePourSonTitre() {
    QFETCH(QString, texte);
    QFETCH(QString, titre);
    int largeur = 0;
    QString vu;
    // The caption and width are read while the box is still on screen; closing it lets
    // BoiteMessage return.
    QuandModal([&](QWidget* w) {
      vu = w->windowTitle();
      largeur = w->width();
      w->close();
    });
    f->BoiteMessage(texte.toStdString(), titre.toStdString());
    QCOMPARE(vu, titre);
    QFont gras = QApplication::font();
    gras.setBold(true);
    // The caption in a bold title font, plus three title-bar buttons of 24 pixels.
    QVERIFY2(largeur >= QFontMetrics(gras).horizontalAdvance(titre) + 72,
             qPrintable(QString::number(largeur)));
  }

  void longCheminGardeLeNomDuFichier_data() {
    QTest::addColumn<QString>("dossiers");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("elide");
    QTest::newRow("court") << "a"
                           << "accueil.wav" << false;
    // Eight times the 16 characters of "/dossier de sons", less the leading slash, make 127
    // characters in eight nested folders: the path is too long, the file name is not.
    QTest::newRow("long") << QString("/dossier de sons").repeated(8).mid(1) << "accueil.wav"
                          << true;
    // The reverse case: a short folder with a name of 124 characters, which has to be cut itself.
    QTest::newRow("long nom") << "b" << QString("x").repeated(120) + ".wav" << true;
  }
  void longCheminGardeLeNomDuFichier() {
    QFETCH(QString, dossiers);
    QFETCH(QString, nom);
    QFETCH(bool, elide);
    const QString source = Copier(dossiers + '/' + nom);
    ChoisirDansDialogue(source);
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    QVERIFY(f->Selection().FichierValide);
    const QString vu = f->STnom->text();
    // Measured in the label's own font against the area inside its margins, so a change of either
    // is taken into account.
    const int largeur = QFontMetrics(f->STnom->font()).horizontalAdvance(vu);
    QVERIFY2(largeur <= f->STnom->contentsRect().width(), qPrintable(vu));
    QCOMPARE(f->STnom->alignment(), Qt::AlignCenter);
    // A path that fits is shown whole, and the tooltip, which would repeat it, stays empty.
    if (!elide) {
      QCOMPARE(vu, source);
      QCOMPARE(f->STnom->toolTip(), QString());
      return;
    }
    // U+2026 is the ellipsis. A shortened path keeps its first eight characters, and the tooltip
    // carries the full path.
    QVERIFY(vu.contains(QChar(0x2026)));
    QCOMPARE(f->STnom->toolTip(), source);
    QVERIFY(vu.startsWith(source.left(8)));
    // A short name has to survive whole after its slash. The 124-character one keeps at least its
    // last ten characters, "xxxxxx.wav".
    if (nom.size() < 40)
      QVERIFY2(vu.endsWith('/' + nom), qPrintable(vu));
    else
      QVERIFY2(vu.endsWith(nom.right(10)), qPrintable(vu));
  }

  void fichierDeposeChoisiCommeParLeDialogue_data() {
    QTest::addColumn<QString>("nom");
    QTest::newRow("bon") << "depot/accueil.wav";
    QTest::newRow("réservé") << "depot/Eprom.Wav";
  }
  // Makes the choice through the dialog, keeps what it left behind as the expected result, then
  // drops the same file on a new window. No outcome is written down, so the "réservé" row holds
  // whatever the dialog decides for that name.
  void fichierDeposeChoisiCommeParLeDialogue() {
    QFETCH(QString, nom);
    const QString source = Copier(nom);
    ChoisirDansDialogue(source);
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    const QString rapport = f->Memo->toPlainText(), etiquette = f->STnom->text();
    const bool valide = f->Selection().FichierValide;
    const QString courant = QDir::currentPath();

    Fermer();
    QVERIFY(Montrer());
    // The choice in the dialog may already have changed the current folder. Moving it away makes
    // the comparison below depend on the drop.
    QDir::setCurrent(QDir::tempPath());
    QVERIFY(Deposer({QUrl::fromLocalFile(source)}));
    QCOMPARE(f->Memo->toPlainText(), rapport);
    QCOMPARE(f->STnom->text(), etiquette);
    QCOMPARE(f->Selection().FichierValide, valide);
    QCOMPARE(QDir::currentPath(), courant);
    // The dialog then opens on the dropped file, as after a choice in it.
    QString dossierVu;
    // Run again to learn, through the pointer, which folder the dialog opens on.
    ChoisirDansDialogue(QString(), &dossierVu);
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    QCOMPARE(dossierVu, QFileInfo(source).absolutePath());
  }

  void depotsRefuses() {
    const QString a = Copier("a.wav"), b = Copier("b.wav");
    const struct {
      const char* cas;
      QList<QUrl> urls;
    } table[] = {
        {"deux fichiers", {QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)}},
        {"dossier", {QUrl::fromLocalFile(dossier.path())}},
        {"absent", {QUrl::fromLocalFile(dossier.filePath("absent.wav"))}},
        {"distant", {QUrl(QStringLiteral("https://example.invalid/a.wav"))}},
        {"rien", {}},
    };
    // All five cases use the same window without a reset, so a refused drop that left a trace
    // would also show in the cases after it.
    for (const auto& c : table) {
      QVERIFY2(!Deposer(c.urls), c.cas);
      QCOMPARE(f->STnom->text(), QStringLiteral("Aucun fichier chargé..."));
      QCOMPARE(f->Memo->toPlainText(), QString());
    }
  }

  void debutEtFinDuRapport() {
    ChoisirDansDialogue(Copier("accueil.wav"));
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QScrollBar* barre = f->Memo->verticalScrollBar();
    // Without something to scroll, the minimum, maximum and value would be equal and the key
    // checks below would prove nothing.
    QVERIFY(barre->maximum() > 0);
    QCOMPARE(barre->value(), barre->maximum());  // a run ends at the bottom
    f->Memo->setFocus();
    const struct {
      Qt::Key touche;
      Qt::KeyboardModifiers mods;
      bool haut;
    } table[] = {{Qt::Key_Home, Qt::ControlModifier, true},
                 {Qt::Key_End, Qt::ControlModifier, false},
                 {Qt::Key_Home, Qt::NoModifier, true},
                 {Qt::Key_End, Qt::NoModifier, false}};
    // The table alternates top and bottom, starting from the bottom, so each key has to move the
    // view to pass.
    for (const auto& c : table) {
      QTest::keyClick(f->Memo, c.touche, c.mods);
      QCOMPARE(barre->value(), c.haut ? barre->minimum() : barre->maximum());
    }
    QVERIFY(f->Memo->isReadOnly());
  }

  // Run with a forced resolution of 144 DPI (see the test list): nothing grows.
  void aucuneMiseALEchelle() {
    QCOMPARE(f->windowHandle()->devicePixelRatio(), 1.0);
    QCOMPARE(f->size(), QSize(547, 391));
    // A grab is measured in device pixels: at a scale factor of 2 it would be 1094 by 782.
    QCOMPARE(f->grab().size(), QSize(547, 391));
    QCOMPARE(QFontInfo(f->font()).pixelSize(), 13);
    QCOMPARE(QFontInfo(f->STnom->font()).pixelSize(), 17);
    QCOMPARE(QFontInfo(f->Memo->font()).pixelSize(), 13);
    QCOMPARE(f->BoutonConvertir->geometry(), QRect(456, 267, 89, 25));
    // When a resolution is forced, this confirms that Qt took it; otherwise the fixed sizes above
    // would pass without having been put to the test.
    if (const QByteArray dpi = qgetenv("QT_FONT_DPI"); !dpi.isEmpty())
      QCOMPARE(f->screen()->logicalDotsPerInch(), dpi.toDouble());
  }

  // Under a window manager, run twice by captures_ppp.sh: what the X server shows of the
  // window, the file dialog and a box, written to $CAPTURES, or compared with the
  // pictures of $CAPTURES_REFERENCE taken at another resolution.
  void capturesAToutesResolutions() {
    const QString dossierCaptures = qEnvironmentVariable("CAPTURES");
    if (dossierCaptures.isEmpty()) QSKIP("captures_ppp.sh runs this one");
    const QString reference = qEnvironmentVariable("CAPTURES_REFERENCE");
    QDir().mkpath(dossierCaptures);
    QApplication::setCursorFlashTime(0);  // the caret does not blink
    QMap<QString, QImage> vues;
    // Taken once the window manager has placed the window for good: active (the main
    // window centred on the screen, as cadreCentre checks), then shown whole there.
    auto prendre = [&](const QString& nom, QWidget* w) {
      QTRY_VERIFY2_WITH_TIMEOUT(
          w->isActiveWindow(),
          qPrintable(QStringLiteral("%1 : %2, active %3, active window %4")
                         .arg(nom)
                         .arg(QDebug::toString(w->frameGeometry()))
                         .arg(w->isActiveWindow())
                         .arg(QApplication::activeWindow()
                                  ? QApplication::activeWindow()->metaObject()->className()
                                  : "none")),
          10000);
      if (w == f.get())
        QTRY_COMPARE_WITH_TIMEOUT(w->frameGeometry().center(),
                                  w->screen()->availableGeometry().center(), 10000);
      // Both sides of the comparison below are turned into RGB32, so a difference in alpha or
      // storage format does not count.
      const auto saisir = [w] {
        return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
      };
      QImage vue;
      // What the X server shows of it is what it paints itself: the whole window, in
      // place, on screen.
      const auto stable = [&] {
        // Each try repaints, photographs the screen and compares with an off-screen rendering. A
        // covered or half-drawn window fails and is retried. `vue` is refreshed each time, so
        // after success it holds the picture that matched.
        w->repaint();
        vue = saisir();
        return vue == w->grab().toImage().convertToFormat(QImage::Format_RGB32);
      };
      QTRY_VERIFY_WITH_TIMEOUT(stable(), 10000);
      vues[nom] = vue;
      vues[nom].save(QStringLiteral("%1/%2.png").arg(dossierCaptures, nom));
    };
    prendre(QStringLiteral("fenetre"), f.get());
    QuandModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      // The same folder and places at every resolution.
      d->setSidebarUrls({QUrl(QStringLiteral("file:")),
                         QUrl::fromLocalFile(qEnvironmentVariable("CAPTURES_DOSSIER"))});
      d->setDirectory(qEnvironmentVariable("CAPTURES_DOSSIER"));
      auto* vue = d->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
      // The folder in CAPTURES_DOSSIER must hold exactly three entries; waiting for them avoids a
      // picture of a half-filled list.
      QTRY_VERIFY_WITH_TIMEOUT(vue->model()->rowCount(vue->rootIndex()) == 3, 5000);
      prendre(QStringLiteral("dialogue"), d);
      d->reject();
    });
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    QuandModal([&](QWidget* w) {
      prendre(QStringLiteral("boite"), w);
      w->close();
    });
    // No source has been chosen in this window, so a click on Convert is expected to bring up a
    // box.
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    // A failed wait inside `prendre` leaves that lambda alone and the test goes on, so the count
    // reveals a missing picture.
    QCOMPARE(vues.size(), 3);
    if (reference.isEmpty()) return;
    for (auto it = vues.cbegin(); it != vues.cend(); ++it) {
      const QImage avant = QImage(QStringLiteral("%1/%2.png").arg(reference, it.key()))
                               .convertToFormat(QImage::Format_RGB32);
      // Equal sizes keep the pixel loop inside both images. A reference that cannot be loaded has
      // size 0 by 0 and fails here.
      QCOMPARE(it.value().size(), avant.size());
      int differents = 0;
      for (int y = 0; y < avant.height(); ++y)
        for (int x = 0; x < avant.width(); ++x)
          differents += it.value().pixel(x, y) != avant.pixel(x, y);
      // A few anti-aliased pixels at most.
      QVERIFY2(differents <= 8,
               qPrintable(QStringLiteral("%1 : %2 pixels differ").arg(it.key()).arg(differents)));
    }
  }

  // Under a window manager (see the test list): the whole frame is centred.
  void cadreCentre() {
    // With no frame drawn, the outer and inner geometries have the same size and there is nothing
    // to centre.
    if (f->frameGeometry().size() == f->geometry().size()) QSKIP("no window manager draws a frame");
    QTRY_COMPARE(f->frameGeometry().center(), f->screen()->availableGeometry().center());
  }
};

// Written out in place of QTEST_MAIN so that the tests run under the program's own Application.
// `app` is declared first and so destroyed last: widgets must not outlive it.
int main(int argc, char** argv) {
  Application app(argc, argv);
  TestUsage t;
  return QTest::qExec(&t, argc, argv);
}

#include "usage_test.moc"
