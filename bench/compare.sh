#!/usr/bin/env bash
# wav2eprom-cli against sox and cp on the same 1 MiB source, then the memory and
# linearity targets, then preparer against sox on a 10-minute recording. Needs hyperfine,
# sox and /usr/bin/time. The floor is bench_plancher: only the reads, writes, fsyncs and
# placements the durable job needs.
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
plancher=$(dirname "$cli")/../bench/bench_plancher
"$cli" --memoire 27c080 src.wav >/dev/null  # earlier files for every command to replace
# Rounds of every command in turn, so that a shared machine's drift hits all of them
# alike; each ratio is taken within a round, then the median over the rounds.
tours=7
for t in $(seq $tours); do
  hyperfine -N --warmup 3 --runs 15 --export-json h$t.json \
    "$cli --memoire 27c080 src.wav" "$sox_cmd" "cp src.wav copie.wav" \
    "$plancher src.wav 1048576" >/dev/null
done
python3 - $tours <<'PY2'
import json, statistics, sys
tours = int(sys.argv[1])
m = {"w": [], "s": [], "c": [], "p": []}
for t in range(1, tours + 1):
    r = json.load(open("h%d.json" % t))["results"]
    for cle, x in zip("wscp", r):
        m[cle].append(x["median"])
med = lambda v: statistics.median(v)
print("median wall time (%d rounds of 15 runs): wav2eprom-cli %.2f ms, sox %.2f ms, cp %.2f ms, "
      "floor %.2f ms" % (tours, med(m["w"]) * 1e3, med(m["s"]) * 1e3, med(m["c"]) * 1e3,
                        med(m["p"]) * 1e3))
for nom, a, b in (("sox", "w", "s"), ("cp", "w", "c"), ("floor", "w", "p")):
    q = sorted(x / y for x, y in zip(m[a], m[b]))
    print("ratio wav2eprom/%-5s = %.2f (rounds %.2f to %.2f)" % (nom, med(q), q[0], q[-1]))
q = sorted(y / x for x, y in zip(m["w"], m["s"]))
print("sox is %.1fx slower (rounds %.1f to %.1f); the floor is %.1fx faster than sox" %
      (med(q), q[0], q[-1], med([y / x for x, y in zip(m["p"], m["s"])])))
PY2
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

# preparer against sox at the same task: 10 minutes of 44.1 kHz 16-bit stereo to 8 kHz
# 8-bit mono, very high quality resampling, no dither on either side.
sox -n -r 44100 -b 16 -c 2 long.wav synth 600 pinknoise vol 0.3
prep="$cli preparer long.wav prep.wav --frequence 8000"
soxp="sox -D long.wav -r 8000 -c 1 -b 8 -e unsigned-integer soxp.wav remix - rate -v 8000"
for t in $(seq 5); do
  hyperfine -N --warmup 1 --runs 5 --export-json p$t.json "$prep" "$soxp" >/dev/null
done
python3 - <<'PY3'
import json, statistics
r = [json.load(open("p%d.json" % t))["results"] for t in range(1, 6)]
q = sorted(x[0]["median"] / x[1]["median"] for x in r)
print("preparer %.3f s, sox %.3f s (medians of 5 rounds); ratio preparer/sox = %.2f "
      "(rounds %.2f to %.2f, target <= 1.5)" % (statistics.median(x[0]["median"] for x in r),
      statistics.median(x[1]["median"] for x in r), statistics.median(q), q[0], q[-1]))
PY3
echo "peak memory preparer: $(pic $prep) KiB, sox: $(pic $soxp) KiB (target <= 65536)"
echo "samples: preparer $(soxi -s prep.wav), sox $(soxi -s soxp.wav) (exact: 4800000)"
