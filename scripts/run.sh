#!/usr/bin/env bash
# Builds the tool and opens its window in a scratch folder holding the demo recording.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
dossier=$(mktemp -d)
cp data/accueil.wav "$dossier/"
echo "Dossier de travail : $dossier (accueil.wav s'y trouve)"
cd "$dossier"
exec "$OLDPWD/build/default/app/wav2eprom"
