// Reading the preview back for listening: the header the engine writes, and the files
// that are not one.
#include "son_wav.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <stdexcept>

#include "fichiers_eprom.h"

using namespace eprom::ui;

namespace {

// A preview as the engine writes it: its header for `declare` bytes at 8000 Hz, then
// `donnees`, which may hold fewer or more bytes.
QByteArray Apercu(const QByteArray& donnees, std::uint32_t declare) {
  eprom::EnteteWav entete;
  eprom::RemplirEnteteWav(entete, declare, 8000);
  QByteArray o(reinterpret_cast<const char*>(entete.data()), static_cast<qsizetype>(entete.size()));
  return o + donnees;
}
QByteArray Apercu(const QByteArray& donnees) {
  return Apercu(donnees, static_cast<std::uint32_t>(donnees.size()));
}

const QByteArray kOctets("\x00\x80\xFF\x10\x7F", 5);

}  // namespace

class TestSonWav : public QObject {
  Q_OBJECT

  QString Ecrire(const QByteArray& contenu) {
    const QString nom = dossier_.filePath(QString::number(++n_) + ".wav");
    QFile f(nom);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size()) return {};
    return nom;
  }

  QTemporaryDir dossier_;
  int n_ = 0;

 private slots:
  void lectures_data() {
    QTest::addColumn<QByteArray>("fichier");
    QTest::addColumn<QByteArray>("attendu");
    QTest::newRow("aperçu") << Apercu(kOctets) << kOctets;
    QTest::newRow("vide") << Apercu({}) << QByteArray();
    // A file cut short plays what it holds; bytes past the declared length are not sound.
    QTest::newRow("coupé") << Apercu(kOctets, 1000) << kOctets;
    QTest::newRow("octets en trop") << Apercu(kOctets + "xyz", 5) << kOctets;
  }
  void lectures() {
    QFETCH(QByteArray, fichier);
    QFETCH(QByteArray, attendu);
    const SonWav son = LireSonWav(Ecrire(fichier));
    QCOMPARE(son.Frequence, 8000);
    QCOMPARE(son.Echantillons, attendu);
  }

  void refus_data() {
    QTest::addColumn<QByteArray>("fichier");
    QByteArray seize = Apercu(kOctets);
    seize[34] = 16;  // 16 bits per sample
    QByteArray simple = Apercu(kOctets);
    simple.remove(36, 12);  // the 44-byte header of a plain WAV, without fact chunk
    simple[4] = static_cast<char>(36 + kOctets.size());
    QTest::newRow("16 bits") << seize;
    QTest::newRow("WAV simple") << simple;
    QTest::newRow("en-tête coupé") << Apercu(kOctets).left(55);
    QTest::newRow("pas RIFF") << QByteArray("RIFX0000WAVEfmt ");
  }
  void refus() {
    QFETCH(QByteArray, fichier);
    const QString nom = Ecrire(fichier);
    try {
      LireSonWav(nom);
      QFAIL("no exception");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QString::fromStdString(e.what()),
               QStringLiteral("Impossible d'ouvrir %1 pour l'écoute : ce n'est pas un aperçu "
                              "écrit par wav2eprom")
                   .arg(nom));
    }
  }

  void absent() {
    const QString nom = dossier_.filePath("absent.wav");
    try {
      LireSonWav(nom);
      QFAIL("no exception");
    } catch (const std::runtime_error& e) {
      QVERIFY(QString::fromStdString(e.what()).startsWith(
          QStringLiteral("Impossible d'ouvrir %1 pour l'écoute : ").arg(nom)));
    }
  }
};

QTEST_GUILESS_MAIN(TestSonWav)
#include "son_wav_test.moc"
