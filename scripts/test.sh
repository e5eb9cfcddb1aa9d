#!/usr/bin/env bash
# Builds and runs every test, in the default build, in the build without the window, and
# under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes the conversion for a
# bounded time. It also builds as a packager would: no preset, CMake's default generator.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
cmake --preset sans-ui
cmake --build --preset sans-ui
ctest --preset sans-ui
cmake -S . -B build/simple >/dev/null
cmake --build build/simple -j "$(nproc)" >/dev/null
scripts/fuzz.sh
scripts/paquet.sh
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
