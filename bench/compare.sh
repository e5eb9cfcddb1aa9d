#!/usr/bin/env bash
# wav2eprom side by side with what a user would run instead, or with the least the job
# needs: every pair runs in turn in each round, so that a shared machine's drift hits both
# alike; each ratio is taken within a round, then the median over the rounds and the range
# are printed as a Markdown table (docs/performance.md). Then the memory and linearity
# checks. Needs hyperfine, sox, srec_cat, /usr/bin/time, and Xvfb for the window's row.
#   bench/compare.sh [build dir] [rounds]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$racine/build/default}")
tours=${2:-7}
cli=$build/cli/wav2eprom-cli
plancher=$build/bench/bench_plancher
# On disk (in the build tree, so that the fsyncs reach a journal) and on tmpfs.
disque=$(mktemp -d -p "$build" compare.XXXXXX)
memoire=$(mktemp -d -p /dev/shm wav2eprom-compare.XXXXXX 2>/dev/null || true)
xvfb=
nettoyer() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$disque" ${memoire:+"$memoire"}
}
trap nettoyer EXIT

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

# The pairs: a name, the folder they run in, runs per round, ours, theirs, what theirs is.
noms=() dossiers=() essais=() nous=() eux=() quoi=()
paire() {
  noms+=("$1") dossiers+=("$2") essais+=("$3") nous+=("$4") eux+=("$5") quoi+=("$6")
}

# Conversions just under each size, so that the silence tail is written too; the folder
# holds an earlier image for every run to replace.
for lieu in disque memoire; do
  base=${!lieu}
  [ -n "$base" ] || continue
  for taille in 8192:27c64:8:"8 KB" 65536:27c512:64:"64 KB" 1048576:27c080:1024:"1 MB"; do
    IFS=: read -r octets type ko libelle <<<"$taille"
    d=$base/$ko
    mkdir -p "$d"
    (cd "$d" && source_wav $((octets * 95 / 100)) src.wav && "$cli" --memoire $type src.wav >/dev/null)
    [ $lieu = disque ] && etiquette="disk" || etiquette="tmpfs"
    paire "conversion $libelle, $etiquette" "$d" 15 "$cli --memoire $type src.wav" \
      "$plancher src.wav $octets" "durable floor (\`bench_plancher\`)"
  done
done
# The same on disk against the floor that also takes the journal's digests: what is left
# over it is the CLI's start-up and its own work.
for taille in 8192:27c64:8:"8 KB" 65536:27c512:64:"64 KB" 1048576:27c080:1024:"1 MB"; do
  IFS=: read -r octets type ko libelle <<<"$taille"
  paire "conversion $libelle, disk" "$disque/$ko" 15 "$cli --memoire $type src.wav" \
    "${plancher}_empreintes src.wav $octets" "floor with the digests (\`bench_plancher_empreintes\`)"
done
# Where the 8 KB conversion's time goes: the two programs' start-up and exit alone.
paire "start-up and exit (\`--version\`)" "$disque/8" 15 "$cli --version" "$plancher" \
  "\`bench_plancher\` with no arguments"
un=$disque/1024
soxc="sox -D src.wav -t raw -e unsigned-integer -b 8 sox.raw fade t 512s -0 512s pad 0 \
$((1048576 - 1048576 * 95 / 100))s"
paire "conversion 1 MB, disk" "$un" 15 "$cli --memoire 27c080 src.wav" "$soxc" \
  "\`sox\` (one file, no fsync)"
cp "$un/EPROM.BIN" "$un/lu.bin"
paire "\`verifier\` 1 MB BIN against BIN" "$un" 15 "$cli verifier lu.bin EPROM.BIN" \
  "cmp lu.bin EPROM.BIN" "\`cmp\`"
hex=$disque/hex
mkdir -p "$hex"
(cd "$hex" && source_wav 1048576 src.wav && "$cli" --memoire 27c080 --hex src.wav >/dev/null)
paire "\`extraire\` of a 1 MB HEX" "$hex" 10 "$cli extraire EPROM.HEX lu.wav" \
  "srec_cat EPROM.HEX -intel -o lu.bin -binary" "\`srec_cat\` HEX to binary"
paire "conversion 1 MB with \`--hex\`" "$hex" 10 "$cli --memoire 27c080 --hex src.wav" \
  "srec_cat EPROM.BIN -binary -o sc.hex -intel -Output_Block_Size 16" \
  "\`srec_cat\` binary to HEX"

# preparer: 10 minutes of 44.1 kHz 16-bit stereo to 8 kHz 8-bit mono, very high quality
# resampling, no dither on either side.
long=$disque/long
mkdir -p "$long"
sox -n -r 44100 -b 16 -c 2 "$long/long.wav" synth 600 pinknoise vol 0.3
prep="$cli preparer long.wav prep.wav --frequence 8000"
soxp="sox -D long.wav -r 8000 -c 1 -b 8 -e unsigned-integer soxp.wav remix - rate -v 8000"
paire "\`preparer\` 10 min, 44.1 kHz stereo to 8 kHz, every core" "$long" 3 "$prep" "$soxp" \
  "\`sox -D … rate -v\`"
# On 4, 2 and 1 cores, sox held to the same ones.
for coeurs in 0-3:4 0-1:2 0:1; do
  IFS=: read -r liste n <<<"$coeurs"
  [ "$(nproc)" -gt "${liste#*-}" ] || continue
  paire "\`preparer\` 10 min, $n core$([ "$n" = 1 ] || echo s)" "$long" 3 \
    "taskset -c $liste $prep" "taskset -c $liste $soxp" "\`sox\` on the same cores"
done
# A recording of one second: both programs' start-up, and the durable writing, count.
sox -n -r 44100 -b 16 -c 2 "$long/court.wav" synth 1 pinknoise vol 0.3
paire "\`preparer\` 1 s, 44.1 kHz stereo to 8 kHz" "$long" 15 \
  "$cli preparer court.wav pc.wav --frequence 8000" \
  "sox -D court.wav -r 8000 -c 1 -b 8 -e unsigned-integer sc.wav remix - rate -v 8000" \
  "\`sox\` (no fsync)"

# The window: from exec to its first frame painted and flushed (libpremiere_image ends the
# process there), against the least a Qt Widgets window does; X through Xvfb, no sound server.
if [ -x "$build/app/wav2eprom" ] && command -v Xvfb >/dev/null; then
  ecran=$(mktemp -p "$disque")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ecran" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$ecran" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$ecran") QT_QPA_PLATFORM=xcb PULSE_SERVER=unix:/nonexistent
  export XDG_RUNTIME_DIR=$disque/runtime
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  guet="env LD_PRELOAD=$build/bench/libpremiere_image.so"
  paire "window: exec to first painted frame" "$disque" 10 "$guet $build/app/wav2eprom" \
    "$guet $build/bench/fenetre_minimale" "a minimal Qt Widgets window"
fi

# How busy the machine was: its load, and the time the host took from it (steal).
vole() { awk '/^cpu /{print $9, $2+$3+$4+$5+$6+$7+$8+$9}' /proc/stat; }
read -r vole0 total0 <<<"$(vole)"
charge0=$(cut -d' ' -f1-3 /proc/loadavg)
for t in $(seq "$tours"); do
  for i in "${!noms[@]}"; do
    (cd "${dossiers[$i]}" && hyperfine -N --warmup 2 --runs "${essais[$i]}" \
      --export-json "$disque/r${i}_$t.json" "${nous[$i]}" "${eux[$i]}" >/dev/null \
      2>"$disque/journal" || { cat "$disque/journal"; exit 1; })
  done
done

read -r vole1 total1 <<<"$(vole)"
echo "machine: load $charge0 before, $(cut -d' ' -f1-3 /proc/loadavg) after;" \
  "steal $(((vole1 - vole0) * 1000 / (total1 - total0 + 1) / 10)).$(((vole1 - vole0) * 1000 / \
  (total1 - total0 + 1) % 10)) % of the CPU time; $(nproc) cores"
for i in "${!noms[@]}"; do printf '%s\t%s\n' "${noms[$i]}" "${quoi[$i]}"; done >"$disque/paires"
python3 - "$disque" "$tours" <<'PY'
import json, statistics, sys
dossier, tours = sys.argv[1], int(sys.argv[2])
print("| task | ratio, median (range) | wav2eprom | against | that |")
print("|---|---|---|---|---|")
for i, ligne in enumerate(open(dossier + "/paires")):
    nom, quoi = ligne.rstrip("\n").split("\t")
    a, b = [], []
    for t in range(1, tours + 1):
        r = json.load(open("%s/r%d_%d.json" % (dossier, i, t)))["results"]
        a.append(r[0]["median"]), b.append(r[1]["median"])
    q = sorted(x / y for x, y in zip(a, b))
    ms = lambda v: "%.1f ms" % (statistics.median(v) * 1e3)
    print("| %s | %.2f (%.2f–%.2f) | %s | %s | %s |" % (nom, statistics.median(q), q[0], q[-1],
                                                      ms(a), quoi, ms(b)))
print("\n%d rounds; each ratio is wav2eprom's median over the other's, within a round." % tours)
PY

cd "$un"
cmp <(head -c 1048576 sox.raw | tail -c +513 | head -c 1000) \
  <(tail -c +57 EPROM.WAV | tail -c +513 | head -c 1000) >/dev/null &&
  echo "same bytes as sox away from the ramps" || echo "bytes differ from sox"
pic() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }  # peak RSS in KiB
echo "peak memory, 1 MB conversion: wav2eprom-cli $(pic "$cli" --memoire 27c080 src.wav) KiB," \
  "sox $(pic $soxc) KiB," \
  "cp $(pic cp src.wav copie.wav) KiB"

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

# The diagnosis of faulty 1 MiB read-backs, each fault from the noise image and from one
# that is half silence (where wrong wirings survive longest): the slowest against 100 ms.
cd "$un"
python3 - <<'PY'
import random
random.seed(7)
bruit = open("EPROM.BIN", "rb").read()
moitie = bruit[: len(bruit) // 2] + b"\x80" * (len(bruit) // 2)
open("moitie.bin", "wb").write(moitie)
def adresses(o, f):
    return bytes(o[f(a)] for a in range(len(o)))
for nom, o in (("bruit", bruit), ("moitie", moitie)):
    n = len(o)
    pannes = {
        "hasard": bytes(random.randrange(256) for _ in range(n)),
        "a3a4": adresses(o, lambda a: a if a & 24 == 24 else a & ~24),
        "a19": adresses(o, lambda a: a ^ (1 << 19)),
        "broche": adresses(o, lambda a: a >> 1),
        "d3d4": bytes(v & ~24 | (24 if v & 24 == 24 else 0) for v in o),
        "bits": bytes(v ^ (4 if k in (9, 70000, 900000) else 0) for k, v in enumerate(o)),
        "ancien": bytes(v & random.randrange(256) for v in o),
        "wav": b"RIFF" + b"\0" * 4 + b"WAVE" + b"\0" * 44 + o[:-56],
        "retard": o[1:] + b"\xff",
    }
    for p, lu in pannes.items():
        open("lu_%s_%s.bin" % (nom, p), "wb").write(lu)
PY
diagnostics=()
for f in lu_bruit_*.bin lu_moitie_*.bin; do
  image=EPROM.BIN
  case $f in lu_moitie_*) image=moitie.bin ;; esac
  diagnostics+=("$cli verifier $f $image")
done
hyperfine -N -i --warmup 1 --runs 5 --export-json d.json "${diagnostics[@]}" >/dev/null 2>&1
python3 - <<'PY'
import json
r = json.load(open("d.json"))["results"]
pire = max(r, key=lambda x: x["median"])
print("diagnosis of a faulty 1 MiB read-back: slowest %.1f ms (%s), %d faults (target <= 100 ms)"
      % (pire["median"] * 1e3, pire["command"].split()[2], len(r)))
PY

cd "$long"
echo "peak memory preparer: $(pic $prep) KiB, sox: $(pic $soxp) KiB (target <= 65536)"
echo "samples: preparer $(soxi -s prep.wav), sox $(soxi -s soxp.wav) (exact: 4800000)"
