// Reading WAV files for listening: every PCM layout the reader takes, and its refusals.
#include "son_wav.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdint>
#include <stdexcept>

namespace {

void Poser32(QByteArray& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.append(static_cast<char>(v >> (8 * i)));
}
void Poser16(QByteArray& o, std::uint16_t v) {
  o.append(static_cast<char>(v));
  o.append(static_cast<char>(v >> 8));
}

// A RIFF file: "fmt " chunk, optional chunks before "data", then the data chunk, whose
// declared length may differ from what follows.
QByteArray Wav(std::uint16_t format, std::uint16_t canaux, std::uint16_t bits,
               const QByteArray& donnees, const QByteArray& avant = {}, qint64 declare = -1) {
  QByteArray o("RIFF");
  Poser32(o, 0);
  o.append("WAVEfmt ");
  Poser32(o, 16);
  Poser16(o, format);
  Poser16(o, canaux);
  Poser32(o, 8000);
  Poser32(o, 8000u * canaux * (bits / 8));
  Poser16(o, static_cast<std::uint16_t>(canaux * (bits / 8)));
  Poser16(o, bits);
  o.append(avant);
  o.append("data");
  Poser32(o, static_cast<std::uint32_t>(declare < 0 ? donnees.size() : declare));
  o.append(donnees);
  return o;
}

QByteArray Octets(std::initializer_list<int> v) {
  QByteArray o;
  for (int x : v) o.append(static_cast<char>(x));
  return o;
}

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
  void dispositions_data() {
    QTest::addColumn<QByteArray>("fichier");
    QTest::addColumn<QByteArray>("attendu");
    QTest::newRow("8 bits mono") << Wav(1, 1, 8, Octets({0x00, 0x80, 0xFF, 0x10, 0x7F}))
                                 << Octets({0x00, 0x80, 0xFF, 0x10, 0x7F});
    QTest::newRow("8 bits stereo")
        << Wav(1, 2, 8, Octets({0x00, 0x80, 0xFF, 0x81})) << Octets({64, 192});
    // Signed 16-bit: the high byte, shifted to unsigned.
    QTest::newRow("16 bits mono") << Wav(1, 1, 16,
                                         Octets({0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x01}))
                                  << Octets({0, 128, 255, 129});
    QTest::newRow("16 bits stereo")
        << Wav(1, 2, 16, Octets({0x00, 0x80, 0xFF, 0x7F})) << Octets({(0 + 255) / 2});
    // An odd-length chunk before the data is followed by its pad byte.
    QByteArray liste("LIST");
    Poser32(liste, 3);
    liste.append("abc");
    liste.append('\0');
    QTest::newRow("chunk impair avant")
        << Wav(1, 1, 8, Octets({1, 2, 3}), liste) << Octets({1, 2, 3});
    QTest::newRow("données tronquées")
        << Wav(1, 1, 8, Octets({9, 8, 7}), {}, 1000) << Octets({9, 8, 7});
    QTest::newRow("trame incomplète")
        << Wav(1, 2, 16, Octets({0, 0x10, 0, 0x20, 0, 0x30})) << Octets({(0x90 + 0xA0) / 2});
  }
  void dispositions() {
    QFETCH(QByteArray, fichier);
    QFETCH(QByteArray, attendu);
    const SonWav son = LireSonWav(Ecrire(fichier));
    QCOMPARE(son.Frequence, 8000);
    QCOMPARE(son.Echantillons, attendu);
  }

  void refus_data() {
    QTest::addColumn<QByteArray>("fichier");
    QTest::addColumn<QString>("raison");
    QTest::newRow("pas RIFF") << QByteArray("RIFX0000WAVEfmt ") << "ce n'est pas un fichier WAV";
    QTest::newRow("flottant") << Wav(3, 1, 32, Octets({0, 0, 0, 0})) << "format PCM attendu";
    QTest::newRow("12 bits") << Wav(1, 1, 12, Octets({0, 0})) << "format PCM non pris en charge";
    QByteArray sansDonnees = Wav(1, 1, 8, {});
    sansDonnees.chop(8);
    QTest::newRow("sans données") << sansDonnees << "pas de données";
  }
  void refus() {
    QFETCH(QByteArray, fichier);
    QFETCH(QString, raison);
    const QString nom = Ecrire(fichier);
    try {
      LireSonWav(nom);
      QFAIL("no exception");
    } catch (const std::runtime_error& e) {
      QCOMPARE(QString::fromStdString(e.what()),
               QStringLiteral("Impossible d'ouvrir %1 pour l'écoute : %2").arg(nom, raison));
    }
  }
};

QTEST_GUILESS_MAIN(TestSonWav)
#include "son_wav_test.moc"
