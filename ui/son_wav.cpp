#include "son_wav.h"

#include <QFile>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "octets.h"

namespace {

[[noreturn]] void Refus(const QString& chemin, const char* raison) {
  throw std::runtime_error(QStringLiteral("Impossible d'ouvrir %1 pour l'écoute : %2")
                               .arg(chemin, raison)
                               .toStdString());
}

}  // namespace

SonWav LireSonWav(const QString& chemin) {
  QFile f(chemin);
  if (!f.open(QIODevice::ReadOnly)) Refus(chemin, f.errorString().toUtf8().constData());
  const QByteArray o = f.readAll();
  if (o.size() < 12 || std::memcmp(o.constData(), "RIFF", 4) != 0 ||
      std::memcmp(o.constData() + 8, "WAVE", 4) != 0)
    Refus(chemin, "ce n'est pas un fichier WAV");

  int format = 0, canaux = 0, frequence = 0, bits = 0;
  const char* donnees = nullptr;
  qsizetype taille = 0;
  const std::span<const std::uint8_t> u(reinterpret_cast<const std::uint8_t*>(o.constData()),
                                        static_cast<std::size_t>(o.size()));
  for (qsizetype pos = 12; pos + 8 <= o.size();) {
    const char* tag = o.constData() + pos;
    const auto p = static_cast<std::size_t>(pos);
    const qsizetype longueur = eprom::Lire32(u, p + 4);
    const qsizetype reste = o.size() - pos - 8;
    if (std::memcmp(tag, "fmt ", 4) == 0 && longueur >= 16 && reste >= 16) {
      format = eprom::Lire16(u, p + 8);
      canaux = eprom::Lire16(u, p + 10);
      frequence = static_cast<int>(eprom::Lire32(u, p + 12));
      bits = eprom::Lire16(u, p + 22);
    } else if (std::memcmp(tag, "data", 4) == 0) {
      donnees = tag + 8;
      taille = std::min(longueur, reste);  // a short last chunk plays what is there
      break;
    }
    pos += 8 + longueur + (longueur & 1);
  }
  if (format != 1) Refus(chemin, "format PCM attendu");
  if (canaux < 1 || frequence < 1 || bits < 8 || bits > 32 || bits % 8 != 0)
    Refus(chemin, "format PCM non pris en charge");
  if (!donnees) Refus(chemin, "pas de données");

  SonWav son;
  son.Frequence = frequence;
  const int octets = bits / 8;
  const qsizetype trame = qsizetype{octets} * canaux;
  const qsizetype n = taille / trame;
  if (trame == 1) {  // already unsigned 8-bit mono, as EPROM.WAV
    son.Echantillons = QByteArray(donnees, n);
    return son;
  }
  son.Echantillons.resize(n);
  for (qsizetype i = 0; i < n; ++i) {
    // Mix the channels on the most significant byte of each sample.
    int somme = 0;
    for (int c = 0; c < canaux; ++c) {
      const auto haut = static_cast<unsigned char>(donnees[i * trame + c * octets + octets - 1]);
      somme += octets == 1 ? haut : static_cast<signed char>(haut) + 128;
    }
    son.Echantillons[i] = static_cast<char>(somme / canaux);
  }
  return son;
}
