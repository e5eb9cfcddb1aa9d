// Reading a PCM WAV file for listening: any PCM layout becomes unsigned 8-bit mono.
#pragma once

#include <QByteArray>
#include <QString>

struct SonWav {
  int Frequence = 0;
  QByteArray Echantillons;  // unsigned 8-bit mono
};

// Throws std::runtime_error with a French message when the file cannot be used.
SonWav LireSonWav(const QString& chemin);
