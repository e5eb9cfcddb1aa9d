#!/usr/bin/env bash
# Builds the libFuzzer target, replays the corpus, then fuzzes for a bounded time
# (FUZZ_SECONDES, 120 by default). A crashing input is left in fuzz/crashes/: add it to
# fuzz/corpus/ once fixed, so that every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
cible=$racine/build/fuzz/fuzz/fuzz_conversion
export ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1
mkdir -p "$racine/fuzz/crashes"

# Every input of the corpus once.
"$cible" -runs=0 "$racine/fuzz/corpus"

travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
cp "$racine"/fuzz/corpus/* "$travail/"
coeurs=$(nproc)
[ "$coeurs" -gt 8 ] && coeurs=8
"$cible" -fork="$coeurs" -max_total_time="${FUZZ_SECONDES:-120}" -max_len=4096 \
  -artifact_prefix="$racine/fuzz/crashes/" "$travail" 2>&1 | tail -n 5
