#!/usr/bin/env bash
# The page's browser tests drive Debian's browsers with playwright-core and puppeteer-core
# and check them with axe-core, from npm at the version of the lock file; nothing
# downloads a browser. Only the tests need it: the tool builds and runs without npm.
set -euo pipefail
cd "$(dirname "$0")/.."
outils=build/outils-web
if ! cmp -s tests/web/package-lock.json "$outils/package-lock.json" ||
  [ ! -d "$outils/node_modules/playwright-core" ]; then
  rm -rf "$outils"
  mkdir -p "$outils"
  cp tests/web/package.json tests/web/package-lock.json "$outils/"
  (cd "$outils" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
