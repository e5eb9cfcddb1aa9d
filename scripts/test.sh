#!/usr/bin/env bash
# Builds and runs every test, in the default build, in the build without the window, and
# under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes the conversion for a
# bounded time. It also builds as a packager would: no preset, CMake's default generator.
# The house's habits are checked first, and every build treats a warning as an error.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/outils-web.sh

# Every C++ file as .clang-format lays it out; the shell scripts through shellcheck; the
# page's and the tests' scripts parsed by node.
find app bench cli engine fuzz preparation puce tests ui web \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format-14 --dry-run --Werror
shellcheck .ci/run scripts/*.sh tests/*.sh
for script in web/*.js web/*.cjs tests/web/*.cjs bench/*.cjs; do node --check "$script"; done

strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
cmake --preset default "${strict[@]}"
cmake --build --preset default
ctest --preset default
cmake --preset sans-ui "${strict[@]}"
cmake --build --preset sans-ui
ctest --preset sans-ui
cmake -S . -B build/simple "${strict[@]}" >/dev/null
cmake --build build/simple -j "$(nproc)" >/dev/null
scripts/fuzz.sh "${strict[@]}"
scripts/paquet.sh
cmake --preset asan "${strict[@]}"
cmake --build --preset asan
ctest --preset asan
echo "scripts/test.sh : ${SECONDS} s ; temps de calcul (utilisateur, système) du script et de ses commandes :"
times
