// The preview file read back for listening: the header the engine wrote, then the bytes.
#pragma once

#include <QByteArray>
#include <QString>

namespace eprom::ui {

struct SonWav {
  int Frequence = 0;
  QByteArray Echantillons;  // unsigned 8-bit mono
};

// Throws std::runtime_error with a French message when the file is not a preview the
// engine wrote. A file cut short plays what it holds.
SonWav LireSonWav(const QString& chemin);

}  // namespace eprom::ui
