// The preview when no audio output exists: the error box, and the run's files stay written.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "application.h"
#include "automate.h"
#include "tform1.h"

using namespace eprom::ui;

// Runs one full conversion through the real window, with the demo sound as source, and checks that
// a failed preview leaves the player closed while the conversion itself counts as a success. It
// then converts again in the same window to see the same box.
class TestSansSon : public QObject {
  Q_OBJECT

 private slots:
  void ouvertureImpossible() {
    QTemporaryDir dossier;
    QDir::setCurrent(dossier.path());
    const QString source = dossier.filePath("accueil.wav");
    QVERIFY(QFile::copy(QStringLiteral(WAV2EPROM_DEMO), source));
    TForm1 f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));

    ChoisirDansDialogue(source);
    QTest::mouseClick(f.BoutonOuvrir, Qt::LeftButton);
    BoiteVue erreur;
    // Armed before the click: a modal box opened by the click would block the test until something
    // closed it.
    FermerBoite(erreur);
    QTest::mouseClick(f.BoutonConvertir, Qt::LeftButton);
    QTRY_VERIFY(erreur.vue);
    QCOMPARE(erreur.icone, QMessageBox::Critical);
    QCOMPARE(erreur.texte, QStringLiteral("Aucun périphérique de sortie audio n'est disponible."));
    QVERIFY(f.STpos->isHidden());
    QVERIFY(!f.Timer1->isActive());
    QCOMPARE(f.MediaPlayer1->Mode(), mpNotReady);
    QVERIFY(f.Memo->toPlainText().contains("Conversion du fichier réussie !"));
    QCOMPARE(QFileInfo(dossier.filePath("EPROM.BIN")).size(), 65536);
    // The WAV is the 65,536-byte image plus 56 bytes, 65,592 in all.
    QCOMPARE(QFileInfo(dossier.filePath("EPROM.WAV")).size(), 65536 + 56);
    // The window goes on: the next Convert works the same way.
    BoiteVue encore;
    FermerBoite(encore);
    QTest::mouseClick(f.BoutonConvertir, Qt::LeftButton);
    QTRY_VERIFY(encore.vue);
    QCOMPARE(encore.texte, erreur.texte);
  }
};

int main(int argc, char** argv) {
  Application app(argc, argv);
  TestSansSon t;
  // The number of failed tests becomes the exit status, so zero means success.
  return QTest::qExec(&t, argc, argv);
}

#include "sans_son_test.moc"
