#!/usr/bin/env bash
# No function of the engine, its libraries, the window or the command line above a cognitive complexity
# of 25 (clang-tidy's measure), over every source file the build compiles.
set -euo pipefail
build=$1 racine=$2
config='{Checks: "-*,readability-function-cognitive-complexity",
  CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: 25}]}'
pieces="^$racine/(engine|puce|preparation|ui|cli|app)/"
code=0
out=$(run-clang-tidy-14 -p "$build" -quiet -config="$config" -header-filter="$pieces" "$pieces" 2>&1) ||
  code=$?
if grep -E "(warning|error):" <<<"$out" || [ $code -ne 0 ]; then
  echo "run-clang-tidy-14: exit $code" >&2
  exit 1
fi
n=$(grep -cE "\"file\": \"${pieces#^}" "$build/compile_commands.json" || true)
[ "$n" -gt 0 ] || { echo "no source file in $build/compile_commands.json" >&2; exit 1; }
echo "ok: $n files, no function above 25"
