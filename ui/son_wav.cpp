#include "son_wav.h"

#include <QFile>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

std::uint32_t Lu32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | u[1] << 8 | u[2] << 16 | std::uint32_t{u[3]} << 24;
}
std::uint16_t Lu16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(u[0] | u[1] << 8);
}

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
  for (qsizetype pos = 12; pos + 8 <= o.size();) {
    const char* tag = o.constData() + pos;
    const qsizetype longueur = Lu32(tag + 4);
    const qsizetype reste = o.size() - pos - 8;
    if (std::memcmp(tag, "fmt ", 4) == 0 && longueur >= 16 && reste >= 16) {
      format = Lu16(tag + 8);
      canaux = Lu16(tag + 10);
      frequence = static_cast<int>(Lu32(tag + 12));
      bits = Lu16(tag + 22);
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
