#!/usr/bin/env bash
# wav2eprom-cli against sox and cp on the same 1 MiB source, then the memory and
# linearity targets. Needs hyperfine, sox and /usr/bin/time.
#   bench/compare.sh [build dir]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$racine/build/default}/cli/wav2eprom-cli
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# An 8-bit mono WAV of n samples (noise, 11,025 Hz, 44-byte header).
source_wav() {
  python3 - "$1" "$2" <<'PY'
import os, struct, sys
n, nom = int(sys.argv[1]), sys.argv[2]
with open(nom, "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", 36 + n) + b"WAVEfmt " +
            struct.pack("<IHHIIHH", 16, 1, 1, 11025, 11025, 1, 8) + b"data" + struct.pack("<I", n))
    bloc = bytes(96 + (b % 64) for b in os.urandom(1 << 16))
    for _ in range(n >> 16):
        f.write(bloc)
    f.write(bloc[: n & 0xFFFF])
PY
}

n=1000000  # just under 1 MiB of samples, so that the silence tail is written too
source_wav $n src.wav
sox_cmd="sox -D src.wav -t raw -e unsigned-integer -b 8 sox.raw fade t 512s -0 512s pad 0 $((1048576 - n))s"
hyperfine -N --warmup 3 --runs 30 --export-json h.json \
  "$cli --memoire 27c080 src.wav" "$sox_cmd" "cp src.wav copie.wav" >/dev/null
python3 - <<'PY'
import json
r = {x["command"].split()[0].split("/")[-1]: x for x in json.load(open("h.json"))["results"]}
w, s, c = r["wav2eprom-cli"]["median"], r["sox"]["median"], r["cp"]["median"]
print("median wall time (30 runs): wav2eprom-cli %.2f ms, sox %.2f ms, cp %.2f ms" % (w * 1e3, s * 1e3, c * 1e3))
print("ratio wav2eprom/sox = %.3f (sox is %.1fx slower)" % (w / s, s / w))
print("ratio wav2eprom/cp  = %.2f" % (w / c))
PY
cmp <(head -c $((1048576)) sox.raw | tail -c +513 | head -c 1000) <(tail -c +57 EPROM.WAV | tail -c +513 | head -c 1000) \
  >/dev/null && echo "same bytes as sox away from the ramps" || echo "bytes differ from sox"

pic() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }  # peak RSS in KiB
for prog in wav2eprom sox cp; do
  case $prog in
    wav2eprom) k=$(pic "$cli" --memoire 27c080 src.wav) ;;
    sox) k=$(pic $sox_cmd) ;;
    cp) k=$(pic cp src.wav copie.wav) ;;
  esac
  echo "peak memory $prog: $k KiB"
done

# One block, no copies: peak on 32 MiB minus peak on a tiny source, against 1.05 x 32 MiB.
source_wav 2000 petit.wav
source_wav $((32 << 20)) gros.wav
p=$(pic "$cli" --memoire 27c080 petit.wav)
g=$(pic "$cli" --memoire 27c080 gros.wav)
python3 -c "
d = ($g - $p) * 1024; s = $((32 << 20)) + 44
print('memory: 32 MiB source adds %.3f x its size (target <= 1.05)' % (d / s))"

# Linear cost: 64 MiB against 1 MiB.
source_wav $((1 << 20)) un.wav
source_wav $((64 << 20)) soixante.wav
hyperfine -N --warmup 2 --runs 15 --export-json l.json \
  "$cli --memoire 27c080 un.wav" "$cli --memoire 27c080 soixante.wav" >/dev/null
python3 - <<'PY'
import json
a, b = (x["median"] for x in json.load(open("l.json"))["results"])
print("linearity: 64 MiB takes %.1f x the time of 1 MiB (target <= 70)" % (b / a))
PY
