#!/usr/bin/env bash
# Builds the libFuzzer targets, replays their corpus, then fuzzes each for a bounded time
# (FUZZ_SECONDES, 120 by default, half that for the Intel HEX reader). A crashing input is
# left in fuzz/crashes/: add it to the target's corpus (fuzz/corpus/, fuzz/corpus_enregistrements/)
# once fixed, so that every later run replays it. Its arguments go to CMake's configure.
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
cmake --preset fuzz "$@" >/dev/null
cmake --build --preset fuzz
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
mkdir -p "$racine/fuzz/crashes"
coeurs=$(nproc)
[ "$coeurs" -gt 8 ] && coeurs=8

# Each target with its corpus and its share of the time.
fuzzer() {
  local cible=$racine/build/fuzz/fuzz/$1 corpus=$racine/fuzz/$2 secondes=$3
  # Every input of the corpus once.
  "$cible" -runs=0 "$corpus"
  local travail
  travail=$(mktemp -d)
  cp "$corpus"/* "$travail/"
  "$cible" -fork="$coeurs" -max_total_time="$secondes" -max_len=4096 \
    -artifact_prefix="$racine/fuzz/crashes/" "$travail" 2>&1 | tail -n 5
  rm -rf "$travail"
}
fuzzer fuzz_conversion corpus "${FUZZ_SECONDES:-120}"
fuzzer fuzz_enregistrements corpus_enregistrements "$(( ${FUZZ_SECONDES:-120} / 2 ))"
