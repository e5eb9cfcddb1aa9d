#!/usr/bin/env bash
# preparer runs as a program of its own: the other commands load neither libsndfile nor
# libsoxr, preparer behaves as before through wav2eprom-cli, and a missing program is said.
#   preparateur.sh CLI
set -uo pipefail
cli=$(realpath "$1")
d=$(realpath "$(mktemp -d)")
trap 'rm -rf "$d"' EXIT
echec() { echo "ÉCHEC : $*"; exit 1; }
besoins() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

aide=$(dirname "$cli")/../lib/wav2eprom/wav2eprom-preparer
[ -x "$aide" ] || echec "pas de $aide"
besoins "$cli" | grep -E 'sndfile|soxr' && echec "wav2eprom-cli charge les bibliothèques de preparer"
for b in libsndfile libsoxr; do besoins "$aide" | grep -q "^$b" || echec "preparer sans $b"; done

# Through the command line, under both spellings, with the process as it was started.
python3 - "$d/s.wav" <<'PY'
import math, struct, sys
n = 4410
data = b"".join(struct.pack("<hh", int(8000 * math.sin(i / 7)), 0) for i in range(n))
with open(sys.argv[1], "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 2, 44100, 44100 * 4, 4, 16) + b"data" +
            struct.pack("<I", len(data)) + data)
PY
cd "$d" || exit 1
"$cli" preparer s.wav a.wav --frequence 8000 >sortie || echec "preparer : code $?"
grep -q "échantillons : 800," sortie || echec "preparer a dit : $(cat sortie)"
"$cli" préparer s.wav b.wav --frequence 8000 >/dev/null && cmp -s a.wav b.wav || echec "préparer"
"$cli" preparer --help >&- 2>erreur
[ $? = 1 ] && grep -q "^wav2eprom-cli preparer : la sortie standard n'a pas pu être écrite" erreur ||
  echec "sortie fermée : $(cat erreur)"
"$cli" preparer --frequence 2>erreur
[ $? = 2 ] && grep -q "Essayez « wav2eprom-cli preparer --help »" erreur || echec "usage : $(cat erreur)"

# FFmpeg's libraries load only for a file that libsndfile does not read.
[ -f "$(dirname "$aide")/modules/wav2eprom-ffmpeg.so" ] || echec "pas de module FFmpeg"
besoins "$aide" | grep -E 'libav|libsw' && echec "preparer charge FFmpeg au démarrage"
LD_DEBUG=files "$cli" preparer s.wav f.wav 2>&1 >/dev/null | grep -q libavcodec &&
  echec "FFmpeg chargé pour un WAV"

# The command line alone, without its helper: said, nothing written, exit 1.
mkdir seul && cp "$cli" seul/
seul/wav2eprom-cli preparer s.wav c.wav 2>erreur
[ $? = 1 ] || echec "sans son programme : code"
grep -qx "wav2eprom-cli preparer : ne peut pas être lancé ($d/lib/wav2eprom/wav2eprom-preparer) : .*" erreur ||
  echec "sans son programme : $(cat erreur)"
[ ! -e c.wav ] || echec "sans son programme, c.wav écrit"
seul/wav2eprom-cli --preparer s.wav 2>erreur
[ $? = 1 ] || echec "--preparer sans son programme : code"
grep -qx "wav2eprom-cli : --preparer : preparer ne peut pas être lancé ($d/lib/wav2eprom/wav2eprom-preparer) : .*" erreur ||
  echec "--preparer sans son programme : $(cat erreur)"
[ ! -e EPROM.BIN ] && [ ! -e s-27c512.wav ] || echec "--preparer sans son programme, écrit"
seul/wav2eprom-cli --version >/dev/null || echec "sans preparer, --version"
echo "ok"
