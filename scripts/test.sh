#!/usr/bin/env bash
# Builds and runs every test, in the default build and under AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes the conversion for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
scripts/fuzz.sh
scripts/paquet.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
