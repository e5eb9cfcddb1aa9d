#!/usr/bin/env bash
# The package list of HACKING.md for users without root is the one scripts/deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
attendu=$(scripts/deps.sh --liste | tr ' ' '\n' | sort)
readme=$(sed -n '/^    sudo apt-get install g++/,/^$/p' HACKING.md | sed 's/sudo apt-get install//; s/\\//g' |
  tr -s ' \n' '\n' | sed '/^$/d' | sort)
[ "$attendu" = "$readme" ] || { diff <(echo "$attendu") <(echo "$readme"); exit 1; }
echo "ok: HACKING.md names the $(wc -l <<<"$attendu") packages of scripts/deps.sh"
