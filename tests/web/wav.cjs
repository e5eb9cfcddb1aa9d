// Small 8-bit mono PCM WAV files for the page's tests and its benchmark.
"use strict";

// A 44-byte PCM header, then the samples; `modifier` breaks one field of it.
function Wav(echantillons, frequence, modifier) {
  const b = Buffer.alloc(44 + echantillons.length);
  b.write("RIFF", 0, "latin1");
  b.writeUInt32LE(36 + echantillons.length, 4);
  b.write("WAVEfmt ", 8, "latin1");
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(frequence, 24);
  b.writeUInt32LE(frequence, 28);
  b.writeUInt16LE(1, 32);
  b.writeUInt16LE(8, 34);
  b.write("data", 36, "latin1");
  b.writeUInt32LE(echantillons.length, 40);
  Buffer.from(echantillons).copy(b, 44);
  if (modifier) modifier(b);
  return b;
}

// A 440 Hz tone whose level rises, so that every column of the overview differs.
function Son(n, frequence) {
  const e = new Uint8Array(n);
  for (let i = 0; i < n; ++i)
    e[i] = 128 + Math.round((100 * i / n) * Math.sin((2 * Math.PI * 440 * i) / frequence));
  return e;
}

module.exports = {Wav, Son};
