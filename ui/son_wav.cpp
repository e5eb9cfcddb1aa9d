/*
 * Reads a whole preview file, checks its header, and returns the sampling rate with the samples
 * that follow. A file that cannot be opened and a header that is not recognised both end in the
 * same French exception, differing in the reason given.
 */
#include "son_wav.h"

#include <QFile>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "fichiers_eprom.h"

namespace eprom::ui {

namespace {

[[noreturn]] void Refus(const QString& chemin, const QString& raison) {
  throw std::runtime_error(QStringLiteral("Impossible d'ouvrir %1 pour l'écoute : %2")
                               .arg(chemin, raison)
                               .toStdString());
}

}  // namespace

SonWav LireSonWav(const QString& chemin) {
  QFile f(chemin);
  if (!f.open(QIODevice::ReadOnly)) Refus(chemin, f.errorString());
  const QByteArray o = f.readAll();
  const std::span<const std::uint8_t> octets(reinterpret_cast<const std::uint8_t*>(o.constData()),
                                             static_cast<std::size_t>(o.size()));
  const auto entete = eprom::LireEnteteWav(octets);
  if (!entete) Refus(chemin, QStringLiteral("ce n'est pas un aperçu écrit par wav2eprom"));
  const std::size_t debut = std::tuple_size_v<eprom::EnteteWav>;
  // The smaller of the size announced and the bytes present: 1000 announced with 600 after the
  // header gives 600.
  const auto n =
      static_cast<qsizetype>(std::min<std::uint64_t>(entete->TailleBin, octets.size() - debut));
  return {static_cast<int>(entete->FrequenceEch), o.mid(static_cast<qsizetype>(debut), n)};
}

}  // namespace eprom::ui
