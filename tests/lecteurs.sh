#!/usr/bin/env bash
# EPROM.WAV read by two independent readers: Python's wave module and sox.
set -euo pipefail
cli=$1
demo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

verifier() {  # options, expected sample count
  local n=$2
  # shellcheck disable=SC2086
  "$cli" $1 "$demo" >/dev/null
  python3 - "$n" <<'PY'
import sys, wave
n = int(sys.argv[1])
with wave.open("EPROM.WAV") as w:
    assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (1, 1, 11025), w.getparams()
    assert w.getnframes() == n, (w.getnframes(), n)
    assert w.readframes(n) == open("EPROM.BIN", "rb").read(), "samples differ from EPROM.BIN"
PY
  [ "$(soxi -r EPROM.WAV)" = 11025 ] && [ "$(soxi -c EPROM.WAV)" = 1 ] &&
    [ "$(soxi -b EPROM.WAV)" = 8 ] && [ "$(soxi -s EPROM.WAV)" = "$n" ] ||
    { echo "soxi disagrees for '$1'"; soxi EPROM.WAV; exit 1; }
  sox EPROM.WAV -t raw -e unsigned-integer -b 8 sox.raw
  cmp sox.raw EPROM.BIN
  echo "ok: '$1' -> $n samples"
}

verifier "" 65536
verifier "--sans-silence" 52321  # odd length, no pad byte
verifier "--memoire 27c080" 1048576
verifier "--memoire 27c64" 8192
