// The main window, driven through its real widgets, dialog and boxes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "application.h"
#include "automate.h"
#include "conversion.h"
#include "fenetre_memoire.h"
#include "memoires.h"
#include "outils.h"
#include "selection.h"
#include "tform1.h"

using namespace eprom::ui;

namespace {

// Path of the sample sound, set at build time through the WAV2EPROM_DEMO macro.
QString Demo() {
  return QStringLiteral(WAV2EPROM_DEMO);
}

// Splitting keeps empty parts, so a report that ends with a newline yields a last empty entry,
// which several tests check, and an empty report yields one empty string, not an empty list.
QStringList LignesMemo(const TForm1& f) {
  return f.Memo->toPlainText().split('\n');
}

// Turns a report held as UTF-8 std::strings into the same shape as LignesMemo, so that the two can
// be compared line by line.
QStringList Lignes(const std::vector<std::string>& l) {
  QStringList r;
  for (const auto& s : l) r << QString::fromStdString(s);
  return r;
}

// True when every pixel is the dark blue (0, 0, 128) of a waveform area with nothing drawn. It
// stops at the first other colour; an image of zero size passes too.
bool ToutNavy(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != QColor(0, 0, 128)) return false;
  return true;
}

}  // namespace

// QtTest runs each private slot between init() and cleanup(), once per row where a matching _data
// slot exists. The window `f` is new each time, but `dossier` belongs to this single object: files
// written by one test are still there for the next. Tests therefore use subfolders, overwrite
// through Copier, or undo what would disturb a later run. A click that opens a modal window
// returns after that window closes, so the helper that answers it must be armed before the click.
class TestFenetre : public EssaiFenetre {
  Q_OBJECT

 private:
  // Accepts `chemin` in the dialog opened by the Open button.
  void Ouvrir(const QString& chemin) {
    // Armed before the click: the dialog runs its own event loop inside mouseClick, and the timer
    // set here is what answers it. When Ouvrir returns, the choice has been handled and the
    // selection can be checked at once.
    ChoisirDansDialogue(chemin);
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
  }
  // For runs that must end with a box. The watch keeps a reference to the local `vue`, so the box
  // has to come and be closed before this returns; ConvertirSansBoite is for the other runs.
  BoiteVue Convertir() {
    BoiteVue vue;
    FermerBoite(vue);
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QCoreApplication::processEvents();
    return vue;
  }
  // Reads a question box, then presses `reponse`; `ensuite` runs just before.
  static void Repondre(QWidget* w, BoiteVue& vue, QMessageBox::StandardButton reponse,
                       const std::function<void()>& ensuite = {}) {
    // Any other modal window is left unanswered and `vue.vue` stays false, which is what the
    // callers check first.
    auto* b = qobject_cast<QMessageBox*>(w);
    if (!b) return;
    vue.vue = true;
    vue.titre = b->windowTitle();
    vue.texte = b->text();
    // Runs while the box is still open and just before the click, so a caller can arm a watch for
    // a second box that the answer brings up. No event is processed between the two calls, so that
    // watch cannot catch this first box.
    if (ensuite) ensuite();
    b->button(reponse)->click();
  }
  // A picture of `w` in $CAPTURES, when it is set: to look at, never compared.
  static void Capturer(QWidget* w, const char* nom) {
    const QString dossierCaptures = qEnvironmentVariable("CAPTURES");
    if (!dossierCaptures.isEmpty())
      w->grab().save(QDir(dossierCaptures).filePath(QString::fromUtf8(nom) + ".png"));
  }
  // Half a second of a tone as 24-bit stereo at 44.1 kHz, which the conversion refuses.
  static void EcrireWav24Stereo(const QString& chemin) {
    // The header fields must agree with one another: 2 channels of 3 bytes make a 6-byte frame,
    // and 44100 frames of 6 bytes make 264600 bytes per second.
    essai::Wav w;
    w.Canaux = 2;
    w.Bits = 24;
    w.Alignement = 6;
    w.Frequence = 44100;
    w.OctetsParSeconde = 44100 * 6;
    // 22050 frames at 44100 Hz last 0.5 s. A step of 0.0627 radian per frame is a tone of about
    // 440 Hz, and the peak of 3000000 stays well under the 24-bit limit of 8388607.
    for (int i = 0; i < 22050; ++i) {
      const auto v = static_cast<std::int32_t>(3000000 * std::sin(i * 0.0627));
      // Both channels get the same sample, low byte first as WAV requires. The shift is by 8 * k
      // bits: 3000000 is 0x2DC6C0 and is written C0, C6, 2D.
      for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 3; ++k) w.Echantillons.push_back(static_cast<std::uint8_t>(v >> 8 * k));
    }
    // encodeName gives the path in the file system's own encoding, since the writer takes a plain
    // std::string.
    essai::Ecrire(QFile::encodeName(chemin).toStdString(), w.Construire());
  }
  // A run that ends without any box.
  void ConvertirSansBoite() {
    // No watch is armed here, so an unexpected box would hold this click until somebody closed it.
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    // A failed QVERIFY returns from this helper alone: the test is marked as failed, but the
    // caller carries on with its next line.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
  // Puts a copy of `source`, the sample sound by default, at `nom` under the scratch folder and
  // returns its full path. `nom` may contain subfolders, which are created.
  QString Copier(const QString& nom, const QString& source = Demo()) {
    const QString chemin = dossier.filePath(nom);
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    // QFile::copy refuses to overwrite, and an earlier test may have left a file of this name in
    // the shared folder.
    QFile::remove(chemin);
    // qFatal aborts the whole run: no later check would mean anything without the source file.
    if (!QFile::copy(source, chemin)) qFatal("copy");
    return chemin;
  }

 private slots:
  void init() {
    QVERIFY(Montrer());
    // Points the window at the preparation program of this build. preparationEnCoursPuisEchec puts
    // a script in its place.
    f->Preparateur(QStringLiteral(WAV2EPROM_PREPARATEUR));
    f->activateWindow();
    // Focus and access keys depend on the window being active, not merely shown; without this wait
    // the keyboard tests would depend on timing.
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
  }
  // QtTest calls this after a failed test as well, so the window goes and the earlier current
  // folder comes back either way.
  void cleanup() { Fermer(); }

  void etatAuDemarrage() {
    QCOMPARE(f->CBtypemem->currentText(), QStringLiteral("EPROM 27c512"));
    QCOMPARE(f->CBtypemem->count(), 8);
    QCOMPARE(f->CBtronquer->text(),
             QStringLiteral("&Tronquer les données pour obtenir un fichier BIN de 64 ko"));
    QCOMPARE(
        f->CBajouter->text(),
        QStringLiteral("&Ajouter des échantillons nuls afin d'obtenir un fichier BIN de 64 ko"));
    for (QCheckBox* c : {f->CBajouter, f->CBtronquer, f->CBvolin, f->CBvolout})
      QVERIFY(c->isChecked());
    // 65536 is 64 x 1024, the same 64 ko that the two check box texts announce.
    QCOMPARE(f->Selection().TailleMem, 65536u);
    QCOMPARE(f->Selection().NomFichierWav, std::string());
    QVERIFY(!f->Selection().FichierValide);
    QCOMPARE(f->Memo->toPlainText(), QString());
    QVERIFY(ToutNavy(f->IMG->grab().toImage()));
    QCOMPARE(f->STnom->text(), QStringLiteral("Aucun fichier chargé..."));
    // isHidden looks at the label's own state, whereas isVisible would also depend on its parents.
    QVERIFY(f->STpos->isHidden());
    QVERIFY(!f->Timer1->isActive());
    QCOMPARE(f->Timer1->interval(), 50);
    QCOMPARE(f->MediaPlayer1->Mode(), mpNotReady);
    for (TMPBtnType b : {btPlay, btPause, btStop}) QVERIFY(!f->MediaPlayer1->Enabled(b));
    // The keyboard starts on Quitter; ordreDeTabulation and entreeEtEspaceSurQuitter rely on it.
    QCOMPARE(QApplication::focusWidget(), f->BoutonQuitter);
  }

  // The file dialog costs the start-up nothing: it is built once the window has painted,
  // before anyone can click Open, on the current folder.
  void dialogueApresLaPremiereImage() {
    // A second window beside `f`, not yet shown, to observe the moment before its first paint.
    // findChild searches the children of `g`, so the dialog of `f` cannot be mistaken for this
    // one.
    TForm1 g;
    QCOMPARE(g.findChild<QFileDialog*>(), nullptr);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // QTRY_VERIFY keeps running the event loop while it waits, which gives the deferred
    // construction its chance to happen.
    QTRY_VERIFY(g.findChild<QFileDialog*>() != nullptr);
    // The accessor must hand back the dialog already built, not create another.
    QCOMPARE(g.findChild<QFileDialog*>(), g.OpenDialogWAV());
    QCOMPARE(g.OpenDialogWAV()->directory().absolutePath(), QDir(dossier.path()).absolutePath());
  }

  void fenetreEtControles() {
    QCOMPARE(f->windowTitle(),
             QStringLiteral(" Convertisseur de WAV en BIN pour accueil vocal - V 1.2"));
    QCOMPARE(f->size(), QSize(547, 391));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(f->minimumSize(), f->maximumSize());
    QVERIFY(!(f->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!f->windowIcon().isNull());
    // Expected geometry of each control, relative to its parent. An empty text means that the text
    // is not checked here; those of CBajouter and CBtronquer follow the memory size and are
    // covered by etatAuDemarrage and typesDeMemoire.
    const struct {
      QWidget* w;
      QRect r;
      QString texte;
    } table[] = {
        {f->BoutonQuitter, {456, 343, 89, 25}, "&Quitter"},
        {f->BoutonOuvrir, {456, 237, 89, 25}, "&Ouvrir WAV"},
        {f->STnom, {8, 208, 529, 24}, "Aucun fichier chargé..."},
        {f->CBajouter, {0, 24, 417, 25}, {}},
        {f->CBtronquer, {0, 0, 417, 25}, {}},
        {f->CBvolin, {0, 48, 225, 25}, "&Etablir progressivement le volume"},
        {f->CBvolout, {232, 48, 313, 25}, "Faire &décroître progressivement le volume à la fin"},
        {f->BoutonConvertir, {456, 267, 89, 25}, "&Convertir"},
        {f->IMG, {16, 74, 514, 129}, {}},
        {f->Memo, {2, 235, 448, 134}, {}},
        {f->MediaPlayer1, {458, 296, 85, 20}, {}},
        {f->STpos, {464, 320, 73, 20}, {}},
        {f->StatusBar1, {0, 369, 547, 22}, {}},
        {f->CBtypemem, {421, 8, 124, 24}, {}},
    };
    for (const auto& c : table) {
      QCOMPARE(c.w->geometry(), c.r);
      if (c.texte.isEmpty()) continue;
      // The text is compared for buttons, check boxes included, and for labels. A row of another
      // kind given a text would pass without any comparison, so leave its text empty.
      if (auto* b = qobject_cast<QAbstractButton*>(c.w)) QCOMPARE(b->text(), c.texte);
      if (auto* l = qobject_cast<QLabel*>(c.w)) QCOMPARE(l->text(), c.texte);
    }
    QVERIFY(f->Memo->isReadOnly());
    QCOMPARE(f->Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(f->Memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(QFontInfo(f->Memo->font()).fixedPitch());
    QVERIFY(QFontInfo(f->Memo->font()).bold());
    QCOMPARE(QFontInfo(f->Memo->font()).pixelSize(), 13);
    QCOMPARE(QFontInfo(f->STnom->font()).pixelSize(), 17);
    QCOMPARE(QFontInfo(f->font()).pixelSize(), 13);
    QCOMPARE(f->STnom->alignment(), Qt::AlignCenter);
    // The three panels join up and fill the bar: 160 + 170 = 330, and 330 + 217 = 547, the width
    // of the window.
    QCOMPARE(f->StatusBar1->Panneau(0), QRect(0, 0, 160, 22));
    QCOMPARE(f->StatusBar1->Panneau(1), QRect(160, 0, 170, 22));
    QCOMPARE(f->StatusBar1->Panneau(2), QRect(330, 0, 217, 22));
    QCOMPARE(f->StatusBar1->Textes().at(1), QStringLiteral("V 1.2 - janvier 2004"));
    QCOMPARE(f->OpenDialogWAV()->nameFilters(),
             (QStringList{"Fichiers WAV PCM 8 bit non compressés (*.WAV)",
                          "Tous les sons (*.wav *.flac *.mp3 *.m4a *.aac *.ogg *.opus)"}));
    // The selected filter comes back as displayed, without the pattern in brackets that
    // nameFilters() includes.
    QCOMPARE(f->OpenDialogWAV()->selectedNameFilter(),
             QStringLiteral("Fichiers WAV PCM 8 bit non compressés"));
    QCOMPARE(f->OpenDialogWAV()->defaultSuffix(), QStringLiteral("WAV"));
    QCOMPARE(f->OpenDialogWAV()->fileMode(), QFileDialog::ExistingFile);
  }

  void ordreDeTabulation() {
    // The focus starts on BoutonQuitter, so the first Tab must wrap round to BoutonOuvrir and the
    // tenth must return to BoutonQuitter, which proves the whole cycle.
    const QList<QWidget*> ordre = {
        f->BoutonOuvrir,    f->CBajouter, f->CBtronquer,   f->CBvolin,   f->CBvolout,
        f->BoutonConvertir, f->Memo,      f->MediaPlayer1, f->CBtypemem, f->BoutonQuitter};
    for (QWidget* attendu : ordre) {
      // Each key goes to whichever widget has the focus now, so one wrong step makes the next
      // comparison fail at that very place.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), attendu);
    }
  }

  void touchesDAcces() {
    QVERIFY(f->CBvolout->isChecked());
    // Sent to the window's handle rather than to a widget, so that the key is resolved as an
    // access key whatever has the focus. Alt+D comes from "Faire &décroître", Alt+C below from
    // "&Convertir".
    QTest::keyClick(f->windowHandle(), Qt::Key_D, Qt::AltModifier);
    QTRY_VERIFY(!f->CBvolout->isChecked());  // the access key clicks after a short animation
    BoiteVue vue;
    // With no file chosen, Convertir answers with an error box; seeing that box is the proof that
    // Alt+C pressed the button.
    FermerBoite(vue);
    QTest::keyClick(f->windowHandle(), Qt::Key_C, Qt::AltModifier);
    QTRY_VERIFY(vue.vue);
    QCOMPARE(vue.titre, QStringLiteral(" Erreur de conversion :"));
  }

  void convertirSansFichierDonneE1() {
    // A line put there beforehand, to show that a refusal for lack of a file does not clear or
    // extend the report.
    f->AjouterLigne("rapport précédent");
    const BoiteVue vue = Convertir();
    QVERIFY(vue.vue);
    QCOMPARE(vue.titre, QStringLiteral(" Erreur de conversion :"));
    QCOMPARE(vue.texte,
             QStringLiteral("Vous devez d'abord sélectionner un fichier\nWAV valide avec "
                            "le bouton [Ouvrir WAV]\n\nIl doit avoir le format suivant "
                            ":\nWAV, PCM, 8 bits, non signé, non compressé."));
    // NoIcon is also the initial value in BoiteVue, so this means something only because `vue.vue`
    // was checked above.
    QCOMPARE(vue.icone, QMessageBox::NoIcon);
    QCOMPARE(vue.boutons, 1);
    QCOMPARE(f->Memo->toPlainText(), QStringLiteral("rapport précédent"));
  }

  // Each filter of the dialog, by what it lists in a folder of its own: the first takes
  // *.WAV in any case, the second every sound that preparer reads.
  void filtresDuDialogue_data() {
    // Columns: index of the filter in the dialog's list, files to create, names expected in the
    // view. Names are given in alphabetical order because the result is sorted before the
    // comparison. "e.wave" is there to show that *.WAV does not match a longer extension.
    QTest::addColumn<int>("filtre");
    QTest::addColumn<QStringList>("fichiers");
    QTest::addColumn<QStringList>("listes");
    QTest::newRow("WAV sans casse")
        << 0 << QStringList{"a.wav", "B.WAV", "c.Wav", "d.txt", "e.wave"}
        << QStringList{"a.wav", "B.WAV", "c.Wav"};
    QTest::newRow("tous les sons")
        << 1 << QStringList{"a.wav",  "b.M4A", "c.mp3", "d.flac", "e.ogg",
                            "f.opus", "g.aac", "h.txt", "i.bin"}
        << QStringList{"a.wav", "b.M4A", "c.mp3", "d.flac", "e.ogg", "f.opus", "g.aac"};
  }
  void filtresDuDialogue() {
    QFETCH(int, filtre);
    QFETCH(QStringList, fichiers);
    QFETCH(QStringList, listes);
    // One folder per filter, named "0" or "1", so that the files of one row do not appear in the
    // other's listing.
    const QDir ici(dossier.filePath(QString::number(filtre)));
    QVERIFY(ici.mkpath("."));
    for (const QString& nom : fichiers) {
      // Opening for writing is enough to create an empty file; the filters look at names, not
      // contents.
      QFile fichier(ici.filePath(nom));
      QVERIFY(fichier.open(QIODevice::WriteOnly));
    }
    QStringList vus;
    QuandModal([&](QWidget* w) {
      auto* d = qobject_cast<QFileDialog*>(w);
      d->setDirectory(ici);
      // Filter 0 is not selected by hand, so the first row also checks that it is the one in force
      // when the dialog opens.
      if (filtre > 0) d->selectNameFilter(d->nameFilters().at(filtre));
      auto* vue = d->findChild<QAbstractItemView*>(QStringLiteral("listView"));
      // The model fills in the background: wait until the folder is listed.
      QTRY_VERIFY_WITH_TIMEOUT(vue->model()->rowCount(vue->rootIndex()) > 0, 5000);
      // The first row in the model does not mean the last has arrived; this pause lets the listing
      // settle before it is read.
      QTest::qWait(200);
      for (int i = 0; i < vue->model()->rowCount(vue->rootIndex()); ++i)
        vus << vue->model()->index(i, 0, vue->rootIndex()).data().toString();
      // Cancelling ends the click below without choosing a file.
      d->reject();
    });
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    // Ignoring case puts "B.WAV" between "a.wav" and "c.Wav", and frees the check from the order
    // used by the view.
    vus.sort(Qt::CaseInsensitive);
    QCOMPARE(vus, listes);
  }

  // A 24-bit stereo WAV: the refusal's report as it always was, then the reason, then the
  // offer. Yes prepares it beside the source through preparer's program and selects it;
  // Convertir then gives the image that the command line's --preparer gives.
  void sonRefusePrepareEtConverti() {
    const QString source = dossier.filePath(QStringLiteral("voix 24.wav"));
    EcrireWav24Stereo(source);
    f->CBtypemem->setCurrentIndex(2);  // 27c256
    // Called by hand because setCurrentIndex does not emit activated(), the signal of a choice by
    // the user; typesDeMemoire shows that the selected size would otherwise stay as it was.
    f->CBtypememChange(f->CBtypemem);
    Ouvrir(source);
    QStringList rapport;
    BoiteVue question;
    QuandModal([&](QWidget* w) {
      // The report is copied while the question is still open, before the answer adds the lines
      // about the preparation.
      rapport = LignesMemo(*f);
      Capturer(w, "question");
      Capturer(f.get(), "refus");
      Repondre(w, question, QMessageBox::Yes);
    });
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QVERIFY(question.vue);
    QCOMPARE(question.titre, QStringLiteral("Préparer l'enregistrement"));
    QVERIFY2(question.texte.contains("pour la 27c256") &&
                 question.texte.contains("Le préparer dans voix 24-27c256.wav, à côté de la "
                                         "source ?"),
             qPrintable(question.texte));
    const qsizetype refus =
        rapport.indexOf(QStringLiteral("L'analyse indique une erreur dans le "
                                       "Fichier WAV"));
    // Above zero, not merely found: the refusal has to come after other lines of the report.
    QVERIFY(refus > 0);
    QCOMPARE(rapport.mid(refus, 4),
             (QStringList{"L'analyse indique une erreur dans le Fichier WAV",
                          "Celui-ci n'est pas compatible : ",
                          "Son format doit être : WAV, PCM, 8 bits, non signé.",
                          "la conversion en fichier BIN est impossible !"}));
    // The reason is wrapped to the width of the report. Joining the lines and collapsing the
    // spaces gives back one sentence, whatever the places of the line breaks.
    QCOMPARE(rapport.mid(refus + 4).join(' ').simplified(),
             QStringLiteral("voix 24.wav : 2 canaux (mono attendu), en 24 bits (8 attendus), "
                            "échantillonné à 44100 Hz (de 3001 à 34999 Hz attendus)"));
    // Selected, the summary in the report, then converted by the usual click.
    const QString prepare = dossier.filePath(QStringLiteral("voix 24-27c256.wav"));
    // The name is that of the source with "-27c256" added before the extension, in the same
    // folder.
    QVERIFY(QFile::exists(prepare));
    QCOMPARE(f->Selection().NomFichierWav, prepare.toStdString());
    const QString apres = f->Memo->toPlainText();
    // The figures follow from the source: 0.5 s at 34999 Hz is 17499.5, hence 17500 samples, and
    // 17500 of the 32768 bytes of a 27c256 make 53.4 %. 34999 Hz is the top of the range quoted in
    // the refusal.
    QVERIFY2(apres.endsWith(" Préparation de voix 24.wav :\n"
                            " Fréquence : 34999 Hz\n"
                            " durée : 0,500 s\n"
                            " échantillons : 17500\n"
                            " mémoire 27c256 (32 ko) remplie à 53,4 %\n"
                            " Cliquez sur Convertir."),
             qPrintable(apres));
    QCOMPARE(f->StatusBar1->Message(), QString());
    Capturer(f.get(), "prepare");
    // The prepared file is now the selection, so the same button must convert it without asking
    // again.
    ConvertirSansBoite();
    QVERIFY(LignesMemo(*f).contains(QStringLiteral("Conversion du fichier réussie !")));
    Capturer(f.get(), "converti");

    // The command line works on its own copy in another folder, so that its output does not
    // replace the window's files before they are compared.
    QTemporaryDir cli;
    QVERIFY(QFile::copy(source, cli.filePath("voix 24.wav")));
    QProcess p;
    p.setWorkingDirectory(cli.path());
    p.start(QStringLiteral(WAV2EPROM_CLI),
            {"--preparer", "--memoire", "27c256", "--normaliser", "voix 24.wav"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // The image, the preview and the prepared sound must match byte for byte the output of a
    // command line run with --normaliser. The file name serves as the failure message.
    for (const char* nom : {"EPROM.BIN", "EPROM.WAV", "voix 24-27c256.wav"}) {
      QFile a(dossier.filePath(nom)), b(cli.filePath(nom));
      QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
      QVERIFY2(a.readAll() == b.readAll(), nom);
    }
  }

  // While preparer runs, its lines of progress show in the status bar; a failure's message
  // goes to the report and the selection stays. preparer is a script here, which waits for
  // the test to have seen 50 % before it ends as each row says.
  void preparationEnCoursPuisEchec_data() {
    // `fin` is the shell text that ends the script, `message` the end of the report expected from
    // it. In the first row the program's own prefix must be gone from the message. In the second
    // the script has written nothing but its progress, which must not be taken for a reason, so
    // the exit code is given instead. The third dies from a signal and has no exit code to show.
    QTest::addColumn<QString>("fin");
    QTest::addColumn<QString>("message");  // with %1 for the source
    QTest::newRow("son illisible")
        << "echo \"wav2eprom-cli preparer : $1 : codage du son non pris en charge\" >&2; exit 1"
        << "%1 : codage du son non pris en charge";
    QTest::newRow("sans un mot") << "exit 3"
                                 << "le programme de préparation a échoué (code 3)";
    QTest::newRow("tué") << "kill -KILL $$"
                         << "le programme de préparation s'est arrêté brutalement";
  }
  void preparationEnCoursPuisEchec() {
    QFETCH(QString, fin);
    QFETCH(QString, message);
    // A folder per row: the final listing must contain the files of this row alone.
    const QDir ici(dossier.filePath(QStringLiteral("progression ") + QTest::currentDataTag()));
    QVERIFY(ici.mkpath("."));
    const QString source = ici.filePath(QStringLiteral("voix.wav"));
    EcrireWav24Stereo(source);
    const QString script = ici.filePath(QStringLiteral("preparer.sh"));
    const QString vu = ici.filePath(QStringLiteral("vu"));
    {
      // This local `f` hides the window until the block ends. Leaving the block flushes and closes
      // the script, which must happen before it is run, as Linux refuses to execute a file still
      // open for writing.
      QFile f(script);
      QVERIFY(f.open(QIODevice::WriteOnly));
      // The script reports 50 %, then loops until the file `vu` exists. The two-argument arg()
      // fills both places in one pass, so a percent sign inside `fin` or the path is not taken for
      // a place marker.
      f.write(QStringLiteral("#!/bin/sh\n"
                             "echo 'préparation : 50 %' >&2\n"
                             "while [ ! -e '%1' ]; do sleep 0.01; done\n"
                             "%2\n")
                  .arg(vu, fin)
                  .toUtf8());
    }
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    f->Preparateur(script);
    Ouvrir(source);
    QString barre;
    QTimer guet;
    guet.setInterval(10);
    // Fires during the click on Convertir, since the window keeps processing events while the
    // program runs.
    connect(&guet, &QTimer::timeout, [&] {
      if (f->StatusBar1->Message().endsWith(QStringLiteral(" : 50 %"))) {
        barre = f->StatusBar1->Message();
        // Creating this empty file releases the script from its loop. The script thus cannot end
        // before the progress has been seen in the status bar.
        QFile(vu).open(QIODevice::WriteOnly);
        guet.stop();
      }
    });
    BoiteVue question;
    QuandModal([&](QWidget* w) {
      // Started once the question is there, just before Yes launches the script.
      guet.start();
      Repondre(w, question, QMessageBox::Yes);
    });
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QCOMPARE(barre, QStringLiteral("Préparation de voix.wav : 50 %"));
    QCOMPARE(f->StatusBar1->Message(), QString());
    const QStringList lignes = LignesMemo(*f);
    // The report ends with a newline, hence a last empty entry.
    QCOMPARE(lignes.last(), QString());
    // The copy is needed because replace() changes the string in place. The second and third rows
    // have no %1 and are compared as they are.
    QVERIFY2(lignes.join(' ').simplified().endsWith(QString(message).replace("%1", source)),
             qPrintable(lignes.join('\n')));
    QCOMPARE(f->Selection().NomFichierWav, source.toStdString());
    // After a failure, neither a prepared file nor a partial one is left: just the source, the
    // script and the signal file.
    QCOMPARE(ici.entryList(QDir::Files), (QStringList{"preparer.sh", "voix.wav", "vu"}));
  }

  // No, or No to replacing a file already there: nothing is written. A refusal that
  // preparer cannot mend (a cut data chunk) gives the reason and no offer.
  void preparationRefuseeOuInutile() {
    const QDir ici(dossier.filePath(QStringLiteral("refus")));
    QVERIFY(ici.mkpath("."));
    const QString source = ici.filePath(QStringLiteral("stereo.wav"));
    EcrireWav24Stereo(source);
    Ouvrir(source);
    // First round: no prepared file exists and the question gets No. Second round: a file with the
    // text "ancien" is in the way, the question gets Yes and the request to replace it gets No.
    for (const QString& existant : {QString(), QStringLiteral("ancien")}) {
      const QString prepare = ici.filePath(QStringLiteral("stereo-27c512.wav"));
      if (!existant.isEmpty()) {
        QFile a(prepare);
        QVERIFY(a.open(QIODevice::WriteOnly) && a.write(existant.toUtf8()) > 0);
      }
      // One slot per possible box; the second keeps `vue` false in the first round, where the box
      // must not appear.
      QList<BoiteVue> vues(2);
      QuandModal([&](QWidget* w) {
        if (existant.isEmpty())
          Repondre(w, vues[0], QMessageBox::No);
        else
          Repondre(w, vues[0], QMessageBox::Yes, [&] {
            // Armed from inside the first answer, since the second box opens as a result of that
            // click.
            QuandModal([&](QWidget* w2) { Repondre(w2, vues[1], QMessageBox::No); });
          });
      });
      QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
      QVERIFY(vues[0].vue);
      QCOMPARE(vues[1].vue, !existant.isEmpty());
      if (!existant.isEmpty()) {
        QCOMPARE(vues[1].texte, QStringLiteral("stereo-27c512.wav existe déjà. Le remplacer ?"));
        QFile a(prepare);
        QVERIFY(a.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), existant.toUtf8());
      } else {
        QVERIFY(!QFile::exists(prepare));
      }
      // Both names in sorted order, as entryList returns them; the first round expects the source
      // alone.
      QStringList attendus{"stereo-27c512.wav", "stereo.wav"};
      if (existant.isEmpty()) attendus.removeFirst();
      QCOMPARE(ici.entryList(QDir::Files), attendus);
      // Chosen again so that the next round does not depend on what the refused conversion left
      // selected.
      Ouvrir(source);
    }
    // A mono default with a false length: the header announces 9000 while 4000 samples follow, so
    // the data chunk runs past the end of the file. CompteAuto is off to keep the announced
    // figure.
    essai::Wav coupe;
    coupe.Echantillons = essai::Octets(4000, 0x80);
    coupe.CompteAuto = false;
    coupe.Compte = 9000;
    essai::Ecrire(QFile::encodeName(dossier.filePath("coupe.wav")).toStdString(),
                  coupe.Construire());
    Ouvrir(dossier.filePath("coupe.wav"));
    // No question must open: preparing could not bring back the samples that are absent.
    ConvertirSansBoite();
    const QStringList lignes = LignesMemo(*f);
    const qsizetype refus =
        lignes.indexOf(QStringLiteral("la conversion en fichier BIN est "
                                      "impossible !"));
    QVERIFY(refus > 0);
    QCOMPARE(lignes.last(), QString());
    QCOMPARE(lignes.mid(refus + 1).join(' ').simplified(),
             QStringLiteral("coupe.wav : tronqué : son bloc « data » dépasse la fin du fichier"));
  }

  void bonFichierChoisiEtConverti() {
    const QString source = Copier("sous dossier/accueil.wav");
    // Moves away first, so that finding the source's folder as the current one afterwards proves
    // that the choice made the change.
    QDir::setCurrent(QDir::tempPath());
    Ouvrir(source);
    QCOMPARE(f->STnom->text(), source);
    QCOMPARE(QDir::currentPath(), QFileInfo(source).absolutePath());
    QVERIFY(f->Selection().FichierValide);
    QCOMPARE(QString::fromStdString(f->Selection().NomFichierWav), source);

    ConvertirSansBoite();

    // The same conversion run straight through the core without a window, used as the expected
    // result for the report and the drawing.
    eprom::FenetreMemoire reference;
    {
      // Output goes to the current folder, so the reference runs in a temporary one and leaves the
      // window's files alone. The current folder is set back before the temporary one is deleted.
      QTemporaryDir ailleurs;
      QDir::setCurrent(ailleurs.path());
      eprom::ChoisirSource(reference, source.toStdString());
      eprom::ConvertirWav(reference);
      QDir::setCurrent(QFileInfo(source).absolutePath());
    }
    QCOMPARE(LignesMemo(*f), Lignes(reference.Rapport));
    const QImage rendu = f->IMG->grab().toImage();
    // Two checks for each pixel of the 514 x 129 area: the stored grid matches the reference, and
    // what is painted on screen matches that grid.
    for (int y = 0; y < 129; ++y) {
      for (int x = 0; x < 514; ++x) {
        const eprom::Couleur c = reference.Grille.Pixel(x, y);
        QCOMPARE(f->IMG->Grille().Pixel(x, y), c);
        QCOMPARE(rendu.pixelColor(x, y), QColor(c.r, c.g, c.b));
      }
    }
    QVERIFY(QFile::exists(dossier.filePath("sous dossier/EPROM.BIN")));
    QVERIFY(QFile::exists(dossier.filePath("sous dossier/EPROM.WAV")));
    // The image fills the 64 ko memory exactly, 65536 bytes.
    QCOMPARE(QFileInfo(dossier.filePath("sous dossier/EPROM.BIN")).size(), 65536);
  }

  // A preview that cannot be replaced: the E6 box, and both earlier files as they were
  // (the image was written first, so it must have been put back).
  void e6LaisseLesFichiersPrecedents() {
    const QString source = Copier("accueil.wav");
    Ouvrir(source);
    ConvertirSansBoite();
    // Closed again after reading, then reopened after the failed run to read what is on the disk
    // at that point.
    QFile bin(dossier.filePath("EPROM.BIN")), wav(dossier.filePath("EPROM.WAV"));
    QVERIFY(bin.open(QIODevice::ReadOnly) && wav.open(QIODevice::ReadOnly));
    const QByteArray ancienBin = bin.readAll(), ancienWav = wav.readAll();
    bin.close();
    wav.close();
    // The folder itself stays writable, so the failure comes from this file's own permissions and
    // not from being unable to create files.
    QVERIFY(wav.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    f->CBtypemem->setCurrentIndex(0);  // another image: 8 ko
    const BoiteVue vue = Convertir();
    QVERIFY(vue.vue);
    QCOMPARE(vue.titre, QStringLiteral(" Erreur de création du .BIN et du .WAV :"));
    QCOMPARE(vue.texte, QStringLiteral("Impossible d'enregistrer le fichier BIN ou WAV !"));
    // Then the report names the file and the reason, with the way out.
    const QStringList lignes = LignesMemo(*f);
    // The notice is recognised by its absolute path, the first report line to begin with a space
    // and a slash.
    const qsizetype avis = lignes.indexOf(QRegularExpression("^ /.*"));
    QVERIFY(avis > 0);
    QCOMPARE(lignes.mid(avis).join(' ').simplified(),
             QDir(dossier.path()).filePath("EPROM.WAV") +
                 " : Permission non accordée ; copiez la source dans un dossier à vous");
    QVERIFY(bin.open(QIODevice::ReadOnly) && wav.open(QIODevice::ReadOnly));
    QCOMPARE(bin.readAll(), ancienBin);
    QCOMPARE(wav.readAll(), ancienWav);
    // QDir::Hidden is required for names that begin with a dot; without it this check would pass
    // whatever was left behind.
    QVERIFY(QDir(dossier.path()).entryList({".wav2eprom~*"}, QDir::Files | QDir::Hidden).isEmpty());
    QVERIFY(!f->STpos->isVisible());
    // Later tests write their preview in this same folder.
    QVERIFY(wav.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  }

  // Another program holds the folder's lock: the run gives up after its bound (a short
  // one here; the command line's test waits out the real 30 s) with the E6 box, and
  // every file stays as it was.
  void verrouTenuDonneE6() {
    // Longer than the 3 s mark at which the watch for the box is armed below, so that the watch is
    // ready when the run gives up.
    f->LimiterAttente(std::chrono::seconds(4));
    const QString source = Copier("accueil.wav");
    Ouvrir(source);
    // A first run that succeeds leaves the image that the blocked run must not touch.
    ConvertirSansBoite();
    QFile bin(dossier.filePath("EPROM.BIN"));
    QVERIFY(bin.open(QIODevice::ReadOnly));
    const QByteArray ancien = bin.readAll();
    bin.close();
    // A lock of its own open description, as another process's would be.
    const int verrou = ::open(QFile::encodeName(dossier.path()).constData(), O_RDONLY);
    QVERIFY(verrou >= 0 && ::flock(verrou, LOCK_EX) == 0);
    f->CBtypemem->setCurrentIndex(0);
    // While the run waits, the status bar says so and the window goes on painting: seen
    // from a timer, which fires only because the wait runs the window's events.
    struct Peintures : QObject {
      int n = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        // Adds 1 for a paint and 0 for any other event. Returning false lets the status bar handle
        // the event as usual.
        n += e->type() == QEvent::Paint;
        return false;
      }
    } peintures;
    QString vu;
    int peinturesVues = 0;
    BoiteVue vue;
    bool arme = false;
    QTimer guet;
    guet.setInterval(50);
    connect(&guet, &QTimer::timeout, [&] {
      const QString m = f->StatusBar1->Message();
      if (m.isEmpty()) return;
      // Installed at the first waiting message, so that paints from before the wait are not
      // counted.
      if (peintures.n == 0) f->StatusBar1->installEventFilter(&peintures);
      // Two seconds into the wait, and painted since the text last changed.
      if (vu.isEmpty() && m.endsWith(QStringLiteral(" : 2 s")) && peintures.n > 1) {
        vu = m;
        peinturesVues = peintures.n;
      }
      // The box's watch, which gives up after ten seconds of ticks, set for its coming.
      if (!arme && m.endsWith(QStringLiteral(" : 3 s"))) {
        arme = true;
        FermerBoite(vue);
      }
    });
    guet.start();
    QElapsedTimer montre;
    montre.start();
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    guet.stop();
    ::close(verrou);
    // The folder appears in its canonical form, with symbolic links resolved, hence
    // canonicalPath() here.
    QCOMPARE(vu, QStringLiteral("Attente du dossier %1, verrouillé par un autre programme : 2 s")
                     .arg(QDir(dossier.path()).canonicalPath()));
    QVERIFY(peinturesVues > 1);
    QVERIFY(f->StatusBar1->Message().isEmpty());
    QVERIFY(vue.vue);
    // At least the full bound has passed: the run really waited instead of failing at once on a
    // held lock.
    QVERIFY(montre.elapsed() >= 4000);
    QCOMPARE(vue.texte, QStringLiteral("Impossible d'enregistrer le fichier BIN ou WAV !"));
    QVERIFY(bin.open(QIODevice::ReadOnly));
    QCOMPARE(bin.readAll(), ancien);
    QVERIFY(QDir(dossier.path()).entryList({".wav2eprom~*"}, QDir::Files | QDir::Hidden).isEmpty());
  }

  // A lot an earlier run left that cannot be put right: the run says so in its report,
  // within the report's width, keeps it, and converts all the same.
  void lotLaisseDitDansLeRapport() {
    const QString source = Copier("accueil.wav");
    const QString journal = dossier.filePath(".wav2eprom~0011223344556677.journal");
    {
      // Closed at the end of the block, so the text is on the disk before the conversion looks at
      // the folder.
      QFile j(journal);
      QVERIFY(j.open(QIODevice::WriteOnly));
      j.write("wav2eprom journal 1\nd 1 2 2f\n");
    }
    QVERIFY(QFile::setPermissions(journal, QFile::ReadOwner | QFile::WriteOwner));
    Ouvrir(source);
    ConvertirSansBoite();
    const QStringList lignes = f->Memo->toPlainText().split('\n');
    const qsizetype debut = lignes.indexOf(QRegularExpression("^ /.*"));
    QVERIFY(debut > 0);
    // A blank line separates the notice from what precedes it; the loop below relies on another
    // one to find its end.
    QCOMPARE(lignes[debut - 1], QString());
    QStringList avis;
    qsizetype i = debut;
    const QFontMetrics m(f->Memo->font());
    for (; !lignes[i].isEmpty(); ++i) {
      // The report does not wrap and has no horizontal scroll bar, so a line wider than the
      // viewport could not be read in full.
      QVERIFY2(m.horizontalAdvance(lignes[i]) <= f->Memo->viewport()->width(),
               qPrintable(lignes[i]));
      // Drops the space that starts each report line, so that joining with single spaces gives
      // back the sentence.
      avis << lignes[i].mid(1);
    }
    QCOMPARE(avis.join(' '),
             QDir(dossier.path()).canonicalPath() +
                 " : une écriture interrompue ne peut être ni achevée ni défaite : ses fichiers "
                 "sont gardés, avec son journal .wav2eprom~0011223344556677.journal");
    // `i` stands on the blank line after the notice: success must be announced further down, so
    // the notice did not stop the run.
    QVERIFY(lignes.indexOf(QStringLiteral("Conversion du fichier réussie !")) > i);
    QVERIFY(QFile::exists(journal));
    QVERIFY(QFile::exists(dossier.filePath("EPROM.BIN")));
    // Left in the shared folder, the journal would add its notice to the reports of later tests.
    QFile::remove(journal);
  }

  void annulerNeChangeRien() {
    const QString source = Copier("accueil.wav");
    Ouvrir(source);
    ConvertirSansBoite();
    QCOMPARE(f->MediaPlayer1->Mode(), mpStopped);
    // Report, drawing and player state are recorded after a full conversion, so that a cancel
    // which reset something would show.
    const QString rapport = f->Memo->toPlainText();
    const QImage image = f->IMG->grab().toImage();
    const TMPModes mode = f->MediaPlayer1->Mode();
    QString dossierVu;
    // An empty name makes the helper cancel the dialog, after noting the folder on which it
    // opened.
    ChoisirDansDialogue(QString(), &dossierVu);
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    QCOMPARE(dossierVu, QFileInfo(source).absolutePath());  // opens on the last path
    QCOMPARE(f->Memo->toPlainText(), rapport);
    QCOMPARE(f->IMG->grab().toImage(), image);
    QCOMPARE(f->STnom->text(), source);
    QVERIFY(f->Selection().FichierValide);
    QCOMPARE(f->MediaPlayer1->Mode(), mode);
  }

  void nomsReserves_data() {
    QTest::addColumn<QString>("nom");
    // Choices that must be refused: the reserved name in lower and mixed case, a longer name that
    // ends with it, and an ordinary file inside a folder bearing that name.
    QTest::newRow("eprom.wav") << "eprom.wav";
    QTest::newRow("Eprom.Wav") << "Eprom.Wav";
    QTest::newRow("MON_EPROM.WAV") << "MON_EPROM.WAV";
    QTest::newRow("dossier Eprom.Wav") << "Eprom.Wav/son.wav";
  }
  void nomsReserves() {
    QFETCH(QString, nom);
    // A good source first: a reserved choice drops it.
    Ouvrir(Copier("bon.wav"));
    QVERIFY(f->Selection().FichierValide);
    ConvertirSansBoite();
    // Checked here so that finding the label hidden further down shows a real change.
    QVERIFY(f->STpos->isVisible());
    // The copy goes into a folder named after the row, so that rows do not share their files.
    Ouvrir(Copier(QStringLiteral("%1/%2").arg(QTest::currentDataTag(), nom)));
    QCOMPARE(
        LignesMemo(*f),
        (QStringList{"", " Erreur :", " Le fichier EPROM.WAV est réservé au programme !", ""}));
    QVERIFY(ToutNavy(f->IMG->grab().toImage()));
    QCOMPARE(f->STnom->text(), QStringLiteral("Aucun fichier chargé..."));
    QVERIFY(!f->Selection().FichierValide);
    QVERIFY(f->STpos->isHidden());
    QCOMPARE(f->MediaPlayer1->Mode(), mpNotReady);
    // The selection is really gone: converting now gives the same box as when no file was ever
    // chosen.
    const BoiteVue vue = Convertir();
    QVERIFY(vue.texte.startsWith("Vous devez d'abord sélectionner un fichier"));
  }

  void fichierTropPetitEffaceLaSelection() {
    const QString chemin = dossier.filePath("court.wav");
    {
      QFile court(chemin);
      QVERIFY(court.open(QIODevice::WriteOnly));
      // 1023 bytes is the largest size still under 1 ko.
      court.write(QByteArray(1023, '\x80'));
    }
    Ouvrir(chemin);
    // Opening accepts the file; the size is judged at conversion, which then drops the selection.
    QVERIFY(f->Selection().FichierValide);
    const BoiteVue vue = Convertir();
    QCOMPARE(vue.titre, QStringLiteral(" Conversion abandonnée :"));
    QCOMPARE(vue.texte,
             QStringLiteral("Le fichier est trop petit (moins de 1ko)\nor la mémoire fait "
                            "64 ko, elle serait donc\npresque vide !"));
    QCOMPARE(f->STnom->text(), QStringLiteral("Aucun fichier chargé..."));
    QVERIFY(!f->Selection().FichierValide);
  }

  void typesDeMemoire() {
    QSignalSpy active(f->CBtypemem, &QComboBox::activated);
    f->CBtypemem->setFocus();
    // End picks the last type, 1024 x 1024 = 1048576 bytes, and Home the first, 8192. Unlike
    // setCurrentIndex, these keys count as the user's choice and emit activated().
    QTest::keyClick(f->CBtypemem, Qt::Key_End);
    QCOMPARE(active.count(), 1);
    QCOMPARE(f->CBtypemem->currentText(), QStringLiteral("EPROM 27c080"));
    QCOMPARE(f->Selection().TailleMem, 1048576u);
    QVERIFY(f->CBtronquer->text().endsWith(" de 1024 ko"));
    QVERIFY(f->CBajouter->text().endsWith(" de 1024 ko"));
    QTest::keyClick(f->CBtypemem, Qt::Key_Home);
    QCOMPARE(f->Selection().TailleMem, 8192u);
    QCOMPARE(f->CBtronquer->text(),
             QStringLiteral("&Tronquer les données pour obtenir un fichier BIN de 8 ko"));
    QCOMPARE(
        f->CBajouter->text(),
        QStringLiteral("&Ajouter des échantillons nuls afin d'obtenir un fichier BIN de 8 ko"));
    QVERIFY(f->CBtronquer->isChecked());
    // A choice made by the program is no pick of the user's.
    f->CBtypemem->setCurrentIndex(5);
    // The list now shows another type, but the size and the texts keep the values set by Home.
    QCOMPARE(f->Selection().TailleMem, 8192u);
    QVERIFY(f->CBtronquer->text().endsWith(" de 8 ko"));
  }

  void entreeEtEspaceSurQuitter_data() {
    QTest::addColumn<int>("touche");
    // Space presses any focused Qt button, whereas Return works on a push button that is default
    // or auto-default, so each key needs its own row.
    QTest::newRow("Entrée") << int(Qt::Key_Return);
    QTest::newRow("Espace") << int(Qt::Key_Space);
  }
  void entreeEtEspaceSurQuitter() {
    QFETCH(int, touche);
    QCOMPARE(QApplication::focusWidget(), f->BoutonQuitter);
    QTest::keyClick(f->BoutonQuitter, static_cast<Qt::Key>(touche));
    // The window is closed, not destroyed: `f` still owns it until cleanup().
    QTRY_VERIFY(!f->isVisible());
  }

  void exceptionDansUnGestionnaire() {
    // An exception escaping a handler reaches the application's error box.
    auto lien = QObject::connect(f->BoutonOuvrir, &QPushButton::pressed, f.get(),
                                 [] { throw std::runtime_error("Panne simulée du gestionnaire"); });
    BoiteVue erreur;
    // Armed first, because the error box opens while the click is being delivered.
    FermerBoite(erreur);
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    QTRY_VERIFY(erreur.vue);
    QCOMPARE(erreur.texte, QStringLiteral("Panne simulée du gestionnaire"));
    // Removed so that the button stops throwing for the rest of the test.
    QObject::disconnect(lien);
    QVERIFY(f->isVisible());
    const BoiteVue vue = Convertir();
    QVERIFY(vue.vue);  // the window goes on
  }
};

int main(int argc, char** argv) {
  // The application object must exist before any widget is created, and it is this class that
  // shows the error box for exceptions escaping a handler.
  Application app(argc, argv);
  TestFenetre t;
  // qExec returns the number of failed tests, so the process ends with 0 when all pass.
  return QTest::qExec(&t, argc, argv);
}

#include "fenetre_test.moc"
