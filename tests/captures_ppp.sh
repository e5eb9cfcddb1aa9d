#!/usr/bin/env bash
# The window, the file dialog and a box under openbox at 96 DPI, then at 144 DPI set the
# two ways a desktop sets it (Xft.dpi, QT_FONT_DPI): the same pixels each time.
#   captures_ppp.sh USAGE_TEST
set -euo pipefail
essai=$1
ici=$(dirname "$0")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/sons/dossier"
printf 'RIFF' >"$dir/sons/accueil.wav"
printf 'RIFF' >"$dir/sons/VOIX.WAV"
touch -d '2004-01-15 10:30' "$dir/sons/accueil.wav" "$dir/sons/VOIX.WAV" "$dir/sons/dossier"
export CAPTURES_DOSSIER=$dir/sons
run() {
  "$ici/sous_gestionnaire.sh" "$essai" capturesAToutesResolutions
}
XFT_DPI=96 CAPTURES=$dir/96 run
XFT_DPI=144 CAPTURES=$dir/xft144 CAPTURES_REFERENCE=$dir/96 run
XFT_DPI=96 QT_FONT_DPI=144 CAPTURES=$dir/qt144 CAPTURES_REFERENCE=$dir/96 run
