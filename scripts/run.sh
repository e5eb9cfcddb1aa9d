#!/usr/bin/env bash
# Builds the tool and converts the bundled demo recording into a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
sortie=$(mktemp -d)
cp data/accueil.wav "$sortie/"
cd "$sortie"
"$OLDPWD/build/default/cli/wav2eprom-cli" --apercu apercu.png accueil.wav
echo "Fichiers écrits dans $sortie"
