#!/usr/bin/env bash
# Builds the .deb, installs it on this machine, uses what it installed, checks the
# desktop files with their validators, and removes it again. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
if [ "$(id -u)" -ne 0 ]; then
  echo "paquet.sh : ignoré, il faut être root pour installer le paquet"
  exit 0
fi
cmake --preset default >/dev/null
cmake --build --preset default
(cd build/default && rm -f ./*.deb && cpack >/dev/null)
deb=$(ls "$racine"/build/default/wav2eprom_*.deb)
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$deb" >/dev/null
trap 'apt-get remove -y -qq wav2eprom >/dev/null' EXIT

test "$(command -v wav2eprom-cli)" = /usr/bin/wav2eprom-cli
wav2eprom-cli --version
travail=$(mktemp -d)
cp data/accueil.wav "$travail/"
(cd "$travail" && wav2eprom-cli accueil.wav >/dev/null && cmp <(tail -c +57 EPROM.WAV) EPROM.BIN)
rm -rf "$travail"
# The window, started as the menu entry starts it.
exec_menu=$(sed -n 's/^Exec=//p' /usr/share/applications/wav2eprom.desktop)
tests/quitter_clavier.sh "$(command -v "$exec_menu")"
desktop-file-validate /usr/share/applications/wav2eprom.desktop
appstreamcli validate --no-net /usr/share/metainfo/local.wav2eprom.Wav2eprom.metainfo.xml
test -f /usr/share/icons/hicolor/32x32/apps/wav2eprom.png
test -f /usr/share/doc/wav2eprom/LICENCE
man -w wav2eprom-cli >/dev/null
echo "paquet.sh : le paquet s'installe et fonctionne"
