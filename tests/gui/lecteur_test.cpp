// The preview player, playing through a real audio server.
#include <signal.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>

#include "application.h"
#include "automate.h"
#include "outils.h"
#include "tform1.h"

using namespace eprom::ui;

namespace {

// 8,000 Hz samples: an 8 KB image lasts 1,024 ms.
QByteArray Source(int n, int frequence = 8000) {
  essai::Wav w;
  w.Frequence = w.OctetsParSeconde = static_cast<std::uint32_t>(frequence);
  w.Echantillons.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    w.Echantillons[i] = static_cast<std::uint8_t>(128 + 100 * ((i / 10) % 2 ? 1 : -1));
  const auto o = w.Construire();
  return QByteArray(reinterpret_cast<const char*>(o.data()), static_cast<qsizetype>(o.size()));
}

// Streams the server is playing right now.
int FluxJoues() {
  QProcess p;
  p.start("pactl", {"list", "short", "sink-inputs"});
  p.waitForFinished(5000);
  return static_cast<int>(p.readAllStandardOutput().count('\n'));
}

// A server of its own, which the test stops, freezes and starts again.
struct Serveur {
  QString dossier = QDir::temp().filePath(
      QStringLiteral("wav2eprom-pulse-perdu-%1").arg(QCoreApplication::applicationPid()));
  QByteArray avant = qgetenv("PULSE_SERVER");
  bool Lancer(const QString& action) {
    return QProcess::execute(QStringLiteral(WAV2EPROM_PULSE_SH), {action, dossier}) == 0;
  }
  qint64 Pid() {
    QFile f(dossier + "/pulse.pid");
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
  }
  Serveur() { qputenv("PULSE_SERVER", ("unix:" + dossier + "/pulse/native").toUtf8()); }
  ~Serveur() {
    if (const qint64 pid = Pid()) ::kill(static_cast<pid_t>(pid), SIGCONT);
    Lancer(QStringLiteral("stop"));
    qputenv("PULSE_SERVER", avant);
  }
};

}  // namespace

class TestLecteur : public EssaiFenetre {
  Q_OBJECT

 private:
  QString Ecrire(const QString& nom, const QByteArray& octets) {
    const QString chemin = dossier.filePath(nom);
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly)) qFatal("write");
    fichier.write(octets);
    return chemin;
  }
  void Ouvrir(const QString& chemin) {
    ChoisirDansDialogue(chemin);
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
  }
  // Chooses and converts a source for the 8 KB memory; the preview is then open.
  void Preparer(int n = 20000, int frequence = 8000, int memoire = 0) {
    f->CBtypemem->setFocus();
    QTest::keyClick(f->CBtypemem, Qt::Key_Home);
    for (int i = 0; i < memoire; ++i) QTest::keyClick(f->CBtypemem, Qt::Key_Down);
    Ouvrir(Ecrire("source.wav", Source(n, frequence)));
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
  }
  void Cliquer(TMPBtnType b) {
    QTest::mouseClick(f->MediaPlayer1, Qt::LeftButton, {}, f->MediaPlayer1->Rectangle(b).center());
  }
  QString Actifs() const {
    QString s;
    for (TMPBtnType b : {btPlay, btPause, btStop}) s += f->MediaPlayer1->Enabled(b) ? '1' : '0';
    return s;
  }
  // The player's lines in the report, each with the reason that follows it.
  QStringList Interruptions() const {
    const QStringList lignes = f->Memo->toPlainText().split('\n');
    QStringList dits;
    for (qsizetype i = 0; i + 1 < lignes.size(); ++i)
      if (lignes[i].startsWith(QStringLiteral(" Écoute"))) dits << lignes[i] + '|' + lignes[i + 1];
    return dits;
  }
  // The player is stopped within a second, the buttons as after an end, one line said.
  void ArretDit(const QString& ligne) {
    QElapsedTimer t;
    t.start();
    QTRY_COMPARE_WITH_TIMEOUT(f->MediaPlayer1->Mode(), mpStopped, 5000);
    QVERIFY2(t.elapsed() <= 1000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(f->MediaPlayer1->Etat(), EtatLecteur::Perdu);
    QCOMPARE(Actifs(), QStringLiteral("100"));
    QCOMPARE(Interruptions(), QStringList{ligne});
    QVERIFY(!QApplication::activeModalWidget());
    QTest::qWait(300);
    QCOMPARE(Interruptions().size(), 1);  // said once
  }

 private slots:
  void init() { QVERIFY(Montrer()); }
  void cleanup() { Fermer(); }

  void textePosition_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("texte");
    QTest::newRow("0") << 0 << "T(s)=0.0";
    QTest::newRow("999") << 999 << "T(s)=0.9";
    QTest::newRow("1024") << 1024 << "T(s)=1.0";
    QTest::newRow("8192") << 8192 << "T(s)=8.1";
    QTest::newRow("65536") << 65536 << "T(s)=65.5";
  }
  void textePosition() {
    QFETCH(int, ms);
    QFETCH(QString, texte);
    QCOMPARE(TForm1::TextePosition(ms), texte);
  }

  void apresUnRunReussi() {
    Preparer();
    QCOMPARE(f->MediaPlayer1->Mode(), mpStopped);
    QCOMPARE(Actifs(), QStringLiteral("100"));
    QVERIFY(f->STpos->isVisible());
    QCOMPARE(f->STpos->text(), QString());  // before the first tick
    QVERIFY(f->Timer1->isActive());
    QTRY_COMPARE(f->STpos->text(), QStringLiteral("T(s)=0.0"));
    QCOMPARE(f->MediaPlayer1->Duree(), 1024);
  }

  void lectureJusquALaFin() {
    Preparer();
    Cliquer(btPlay);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
    QCOMPARE(Actifs(), QStringLiteral("011"));
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(f->STpos->text() != "T(s)=0.0", 10000);
    QTRY_COMPARE_WITH_TIMEOUT(f->MediaPlayer1->Mode(), mpStopped, 20000);
    QCOMPARE(f->MediaPlayer1->Etat(), EtatLecteur::Fini);
    QCOMPARE(Actifs(), QStringLiteral("100"));
    QCOMPARE(f->MediaPlayer1->Position(), 1024);
    QTRY_COMPARE(f->STpos->text(), QStringLiteral("T(s)=1.0"));
    QTest::qWait(200);
    QCOMPARE(f->STpos->text(), QStringLiteral("T(s)=1.0"));  // stays at the end
    // Play again starts from the start.
    Cliquer(btPlay);
    QVERIFY(f->MediaPlayer1->Position() < 500);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
  }

  // Each click moves the player to a state of its table, which gives the buttons and
  // the device's mode: a Play after a resumed pause is a Play again.
  void etatsParLesClics() {
    Preparer(70000, 8000, 3);  // 8 s: nothing ends by itself meanwhile
    const struct {
      int bouton;  // -1: none, the state after the run
      EtatLecteur etat;
      TMPModes mode;
      const char* actifs;
    } pas[] = {
        {-1, EtatLecteur::Arrete, mpStopped, "100"},
        {btPlay, EtatLecteur::Lecture, mpPlaying, "011"},
        {btPause, EtatLecteur::Pause, mpPaused, "111"},
        {btPause, EtatLecteur::Reprise, mpPlaying, "111"},
        {btPlay, EtatLecteur::Lecture, mpPlaying, "011"},
        {btPause, EtatLecteur::Pause, mpPaused, "111"},
        {btStop, EtatLecteur::Arrete, mpStopped, "100"},
        {btPlay, EtatLecteur::Lecture, mpPlaying, "011"},
        {btStop, EtatLecteur::Arrete, mpStopped, "100"},
    };
    for (const auto& p : pas) {
      if (p.bouton >= 0) Cliquer(static_cast<TMPBtnType>(p.bouton));
      QCOMPARE(f->MediaPlayer1->Etat(), p.etat);
      QCOMPARE(f->MediaPlayer1->Mode(), p.mode);
      QCOMPARE(Actifs(), QString::fromLatin1(p.actifs));
    }
    QCOMPARE(f->MediaPlayer1->Position(), 0);  // stopped: rewound by the click
  }

  // "Ended" shows within half a second of the last played sample, however the server
  // stalled before.
  void finVueDansLaDemiSeconde_data() {
    QTest::addColumn<int>("memoire");
    QTest::addColumn<int>("frequence");
    QTest::newRow("8 ko, 8000 Hz, 1 s") << 0 << 8000;
    QTest::newRow("64 ko, 11025 Hz, 5,9 s") << 3 << 11025;
  }
  void finVueDansLaDemiSeconde() {
    QFETCH(int, memoire);
    QFETCH(int, frequence);
    Preparer(70000, frequence, memoire);
    QElapsedTimer t;
    Cliquer(btPlay);
    t.start();
    qint64 derniere = -1, immobile = 0, depuis = 0, precedent = 0;
    while (f->MediaPlayer1->Mode() == mpPlaying && t.elapsed() < 30000) {
      QTest::qWait(10);
      const qint64 p = f->MediaPlayer1->Position(), maintenant = t.elapsed();
      if (p == derniere)
        immobile += maintenant - precedent;
      else
        depuis = maintenant;
      derniere = p;
      precedent = maintenant;
    }
    const qint64 fin = t.elapsed();
    QCOMPARE(f->MediaPlayer1->Mode(), mpStopped);
    QCOMPARE(Actifs(), QStringLiteral("100"));
    QCOMPARE(f->MediaPlayer1->Position(), f->MediaPlayer1->Duree());
    const qint64 tenue = fin - depuis;  // the last still stretch, before "ended"
    QVERIFY2(tenue <= 500, qPrintable(QString::number(tenue)));
    // The sound's length, the time the server stood still, and half a second at most.
    QVERIFY2(fin <= f->MediaPlayer1->Duree() + (immobile - tenue) + 500,
             qPrintable(QStringLiteral("%1 ms, %2 ms still").arg(fin).arg(immobile)));
  }

  void pauseReprendPuisPlayRecommence() {
    Preparer(30000, 8000, 3);  // 64 KB: 8.2 s
    Cliquer(btPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 400, 15000);
    Cliquer(btPause);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPaused);
    QCOMPARE(Actifs(), QStringLiteral("111"));
    const qint64 p1 = f->MediaPlayer1->Position();
    QTest::qWait(300);
    QCOMPARE(f->MediaPlayer1->Position(), p1);  // paused: the position holds
    Cliquer(btPause);                           // a second pause resumes
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
    QCOMPARE(Actifs(), QStringLiteral("111"));
    QVERIFY(f->MediaPlayer1->Position() >= p1);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > p1 + 200, 15000);
    Cliquer(btPause);
    const qint64 p2 = f->MediaPlayer1->Position();
    Cliquer(btPlay);  // play rewinds first: from the start again
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
    QCOMPARE(Actifs(), QStringLiteral("011"));
    QVERIFY(f->MediaPlayer1->Position() < p2);
    QVERIFY(f->MediaPlayer1->Position() < 200);
  }

  void repriseJusquALaFin() {
    Preparer();
    Cliquer(btPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 200, 15000);
    Cliquer(btPause);
    Cliquer(btPause);
    QTRY_COMPARE_WITH_TIMEOUT(f->MediaPlayer1->Mode(), mpStopped, 20000);
    QCOMPARE(f->MediaPlayer1->Etat(), EtatLecteur::Fini);
    QCOMPARE(Actifs(), QStringLiteral("100"));
    QCOMPARE(f->MediaPlayer1->Position(), 1024);
  }

  void leSonEntenduEstLImage() {
    // Records what the null sink plays and compares it with EPROM.BIN.
    f->CBtypemem->setFocus();
    QTest::keyClick(f->CBtypemem, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(f->CBtypemem, Qt::Key_Down);
    const QString source = dossier.filePath("accueil.wav");
    QFile::remove(source);
    QVERIFY(QFile::copy(QStringLiteral(WAV2EPROM_DEMO), source));
    Ouvrir(source);
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QFile bin(dossier.filePath("EPROM.BIN"));
    QVERIFY(bin.open(QIODevice::ReadOnly));
    const QByteArray image = bin.readAll();

    QProcess enregistreur;
    enregistreur.start("parecord", {"--device=nul.monitor", "--rate=11025", "--channels=1",
                                    "--format=u8", "--raw", "--latency-msec=20"});
    QVERIFY(enregistreur.waitForStarted());
    QTest::qWait(1000);
    Cliquer(btPlay);
    QTRY_COMPARE_WITH_TIMEOUT(f->MediaPlayer1->Mode(), mpStopped, 30000);
    QTest::qWait(500);
    enregistreur.terminate();
    QVERIFY(enregistreur.waitForFinished(5000));
    const QByteArray son = enregistreur.readAllStandardOutput();
    QVERIFY(son.size() > image.size());

    auto v = [](const QByteArray& a, qsizetype i) { return double(uchar(a[i])) - 128.0; };
    // Sample i of the image against sample i + decalage of the recording, where both exist.
    auto correlation = [&](qsizetype decalage, qsizetype debut, qsizetype n) {
      double xy = 0, xx = 0, yy = 0;
      const qsizetype de = std::max(debut, -decalage);
      const qsizetype a = std::min(debut + n, son.size() - decalage);
      for (qsizetype i = de; i < a; ++i) {
        const double x = v(son, decalage + i), y = v(image, i);
        xy += x * y;
        xx += x * x;
        yy += y * y;
      }
      return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    };
    // Block by block, each at its own offset, so that a stall of the server that
    // shifts the rest of the sound does not count as a difference.
    auto energie = [&](qsizetype debut) {
      double e = 0;
      for (qsizetype i = debut; i < debut + 1024; ++i) e += v(image, i) * v(image, i);
      return e / 1024;
    };
    int blocs = 0, bons = 0;
    std::optional<qsizetype> decalage;
    double pire = 1;
    for (qsizetype debut = 0; debut + 1024 <= image.size(); debut += 1024) {
      if (energie(debut) < 16) continue;  // near silence says nothing
      // The first loud block is searched everywhere; the next ones near the last offset,
      // and further on only when they do not match there.
      auto chercher = [&](qsizetype de, qsizetype a, double& c) {
        c = -1;
        qsizetype meilleur = de;
        // The recorder may start a little after the sound: keep 512 samples of overlap.
        for (qsizetype d = std::max(de, 512 - 1024 - debut);
             d <= a && debut + d + 1024 <= son.size(); ++d) {
          const double r = correlation(d, debut, 1024);
          if (r > c) c = r, meilleur = d;
        }
        return meilleur;
      };
      double c = -1;
      qsizetype meilleur = 0;
      if (!decalage) {
        meilleur = chercher(-4096, son.size(), c);
      } else {
        meilleur = chercher(*decalage - 64, *decalage + 64, c);
        if (c <= 0.9) meilleur = chercher(*decalage - 64, *decalage + 16384, c);
      }
      decalage = meilleur;
      ++blocs;
      bons += c > 0.9;
      pire = std::min(pire, c);
    }
    qInfo("%d of %d loud blocks correlate above 0.9 (lowest %.3f), last offset %lld", bons, blocs,
          pire, qlonglong(decalage.value_or(0)));
    QVERIFY(blocs >= 20);
    QVERIFY(bons >= blocs * 9 / 10);
  }

  void stopRembobine() {
    Preparer(30000, 8000, 3);
    Cliquer(btPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 200, 15000);
    QTRY_VERIFY(f->STpos->text() != "T(s)=0.0");
    Cliquer(btStop);
    QCOMPARE(f->MediaPlayer1->Mode(), mpStopped);
    QCOMPARE(Actifs(), QStringLiteral("100"));
    QCOMPARE(f->MediaPlayer1->Position(), 0);
    QTRY_COMPARE(f->STpos->text(), QStringLiteral("T(s)=0.0"));
    QTRY_COMPARE(FluxJoues(), 0);
  }

  void boutonsInactifsSansEffet() {
    Cliquer(btPlay);
    QCOMPARE(f->MediaPlayer1->Mode(), mpNotReady);
    Preparer();
    Cliquer(btStop);
    Cliquer(btPause);
    QCOMPARE(f->MediaPlayer1->Mode(), mpStopped);
    QCOMPARE(FluxJoues(), 0);
  }

  void clavierDuLecteur() {
    Preparer(30000, 8000, 3);
    f->MediaPlayer1->setFocus();
    QCOMPARE(f->MediaPlayer1->Focus(), btPlay);
    QTest::keyClick(f->MediaPlayer1, Qt::Key_Right);
    QTest::keyClick(f->MediaPlayer1, Qt::Key_Right);
    QCOMPARE(f->MediaPlayer1->Focus(), btStop);
    QTest::keyClick(f->MediaPlayer1, Qt::Key_Right);
    QCOMPARE(f->MediaPlayer1->Focus(), btStop);
    QTest::keyClick(f->MediaPlayer1, Qt::Key_Left);
    QTest::keyClick(f->MediaPlayer1, Qt::Key_Left);
    QCOMPARE(f->MediaPlayer1->Focus(), btPlay);
    QTest::keyClick(f->MediaPlayer1, Qt::Key_Space);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
    QTest::keyClick(f->MediaPlayer1, Qt::Key_Right);
    QTest::keyClick(f->MediaPlayer1, Qt::Key_Space);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPaused);
  }

  void evenementDeClicAvantLAction() {
    Preparer(30000, 8000, 3);
    QList<TMPBtnType> vus;
    const EMPNotify original = f->MediaPlayer1->OnClick;
    f->MediaPlayer1->OnClick = [&](QObject* s, TMPBtnType b, bool& DoDefault) {
      QCOMPARE(DoDefault, true);
      vus << b;
      original(s, b, DoDefault);
      DoDefault = false;
    };
    Cliquer(btPlay);
    QCOMPARE(vus, QList<TMPBtnType>{btPlay});
    QCOMPARE(f->MediaPlayer1->Mode(), mpStopped);  // the action did not run
    f->MediaPlayer1->OnClick = original;
  }

  void nouveauRunArreteLeSon() {
    const QString source = Ecrire("source.wav", Source(30000));
    f->CBtypemem->setFocus();
    QTest::keyClick(f->CBtypemem, Qt::Key_Down);  // 27c010: 128 KB
    Ouvrir(source);
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    Cliquer(btPlay);
    QTRY_COMPARE(FluxJoues(), 1);
    // The same selection, another good run: the new preview waits at its start.
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QCOMPARE(f->MediaPlayer1->Mode(), mpStopped);
    QCOMPARE(f->MediaPlayer1->Position(), 0);
    QCOMPARE(Actifs(), QStringLiteral("100"));
    QTRY_COMPARE(FluxJoues(), 0);
    // A refused source: once it is read, the preview is closed and stays closed.
    Cliquer(btPlay);
    QTRY_COMPARE(FluxJoues(), 1);
    essai::Wav seize;
    seize.Bits = 16;
    seize.OctetsParSeconde = 2 * seize.Frequence;
    seize.Echantillons.resize(4000);
    const auto o = seize.Construire();
    Ecrire("source.wav", QByteArray(reinterpret_cast<const char*>(o.data()), qsizetype(o.size())));
    bool offre = false;  // to prepare it, declined
    QuandModal([&offre](QWidget* w) {
      auto* b = qobject_cast<QMessageBox*>(w);
      if (!b) return;
      offre = true;
      b->button(QMessageBox::No)->click();
    });
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QVERIFY(offre);
    QVERIFY(f->Memo->toPlainText().contains("la conversion en fichier BIN est impossible !"));
    QCOMPARE(f->MediaPlayer1->Mode(), mpNotReady);
    QVERIFY(f->STpos->isHidden());
    QVERIFY(!f->Timer1->isActive());
    QTRY_COMPARE(FluxJoues(), 0);
  }

  void runInterrompuLaisseJouer() {
    const QString source = Ecrire("source.wav", Source(30000));
    Ouvrir(source);
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);  // 64 KB at 8,000 Hz
    Cliquer(btPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 300, 15000);
    QFile::remove(source);
    BoiteVue vue;
    QString pendant1, pendant2;
    QuandModal([&](QWidget* w) {
      // While the box is up the position text keeps following the sound.
      pendant1 = f->STpos->text();
      QTest::qWait(400);
      pendant2 = f->STpos->text();
      auto* b = qobject_cast<QMessageBox*>(w);
      vue.texte = b->text();
      b->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QCOMPARE(vue.texte, QStringLiteral("Impossible d'ouvrir le fichier !"));
    QVERIFY(pendant1 != pendant2);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
    QVERIFY(f->STpos->isVisible());
    QCOMPARE(FluxJoues(), 1);
  }

  void nouvelleSourceFermeLApercu() {
    Preparer(30000, 8000, 3);
    Cliquer(btPlay);
    ChoisirDansDialogue(QString());
    QTest::mouseClick(f->BoutonOuvrir, Qt::LeftButton);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
    QVERIFY(f->Timer1->isActive());
    Ouvrir(Ecrire("autre.wav", Source(3000)));
    QCOMPARE(f->MediaPlayer1->Mode(), mpNotReady);
    QVERIFY(f->STpos->isHidden());
    QVERIFY(!f->Timer1->isActive());
    QTRY_COMPARE(FluxJoues(), 0);
  }

  void serveurPerduPendantLaLecture() {
    Serveur serveur;
    QVERIFY(serveur.Lancer(QStringLiteral("start")));
    Preparer(30000, 8000, 3);
    Cliquer(btPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 200, 15000);
    QVERIFY(serveur.Lancer(QStringLiteral("stop")));
    ArretDit(QStringLiteral(" Écoute interrompue :| le serveur de son a coupé la liaison."));
    // No server: Play says so the same way.
    Cliquer(btPlay);
    QCOMPARE(f->MediaPlayer1->Mode(), mpStopped);
    QCOMPARE(Interruptions().last(),
             QStringLiteral(" Écoute impossible :| Aucun périphérique de sortie audio n'est "
                            "disponible."));
    // The player's lines fit the report's width: it has no horizontal scroll bar.
    const QFontMetrics m(f->Memo->font());
    for (const QString& dit : Interruptions())
      for (const QString& ligne : dit.split('|'))
        QVERIFY2(m.horizontalAdvance(ligne) <= f->Memo->viewport()->width() - 8, qPrintable(ligne));
    // A new server: Play finds it, and so does the next conversion.
    QVERIFY(serveur.Lancer(QStringLiteral("start")));
    Cliquer(btPlay);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 200, 15000);
    QTest::mouseClick(f->BoutonConvertir, Qt::LeftButton);
    QVERIFY(Interruptions().isEmpty());
    Cliquer(btPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 200, 15000);
  }

  void serveurFigePendantLaLecture() {
    Serveur serveur;
    QVERIFY(serveur.Lancer(QStringLiteral("start")));
    Preparer(30000, 8000, 3);
    Cliquer(btPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 200, 15000);
    QVERIFY(::kill(static_cast<pid_t>(serveur.Pid()), SIGSTOP) == 0);
    ArretDit(QStringLiteral(" Écoute interrompue :| la sortie audio ne joue plus."));
    // Thawed, the server plays the next Play.
    QVERIFY(::kill(static_cast<pid_t>(serveur.Pid()), SIGCONT) == 0);
    Cliquer(btPlay);
    QTRY_VERIFY_WITH_TIMEOUT(f->MediaPlayer1->Position() > 200, 15000);
    QCOMPARE(f->MediaPlayer1->Mode(), mpPlaying);
  }

  void fermerLaFenetrePendantLaLecture() {
    Preparer(30000, 8000, 3);
    Cliquer(btPlay);
    QTRY_COMPARE(FluxJoues(), 1);
    QTest::mouseClick(f->BoutonQuitter, Qt::LeftButton);
    QVERIFY(!f->isVisible());
    f.reset();  // as the program does once its loop ends
    QTRY_COMPARE(FluxJoues(), 0);
  }
};

int main(int argc, char** argv) {
  Application app(argc, argv);
  TestLecteur t;
  return QTest::qExec(&t, argc, argv);
}

#include "lecteur_test.moc"
