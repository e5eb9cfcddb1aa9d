#!/usr/bin/env bash
# Builds the .deb, checks it with lintian, installs it on this machine, uses what it
# installed, checks the desktop files with their validators, and leaves the machine as it
# was: a wav2eprom installed before is put back. Needs root.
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
# Pedantic infos that stay are explained in HACKING.md.
lintian --pedantic -I --fail-on error,warning "$deb"
# preparer's program is scanned too: its libraries are in Depends.
for paquet in fonts-liberation fonts-dejavu-core qt6-translations-l10n libsndfile1 libsoxr0 \
  libavformat59 libavcodec59; do
  dpkg-deb -f "$deb" Depends | grep -q "$paquet"
done

export DEBIAN_FRONTEND=noninteractive
avant=$(mktemp -d)
if dpkg-query -W -f='${Status}' wav2eprom 2>/dev/null | grep -q "install ok installed"; then
  (cd "$avant" && dpkg-repack wav2eprom >/dev/null)
fi
remettre() {
  apt-get remove -y -qq wav2eprom >/dev/null
  for ancien in "$avant"/*.deb; do
    [ -e "$ancien" ] && apt-get install -y -qq "$ancien" >/dev/null
  done
  rm -rf "$avant"
}
apt-get install -y -qq "$deb" >/dev/null
trap remettre EXIT

test "$(command -v wav2eprom-cli)" = /usr/bin/wav2eprom-cli
wav2eprom-cli --version
travail=$(mktemp -d)
cp /usr/share/wav2eprom/accueil.wav "$travail/"
(cd "$travail" && wav2eprom-cli accueil.wav >/dev/null && cmp <(tail -c +57 EPROM.WAV) EPROM.BIN)
test -x /usr/lib/wav2eprom/wav2eprom-preparer
test -f /usr/lib/wav2eprom/modules/wav2eprom-ffmpeg.so
# The page, for any computer with a browser.
test -s /usr/share/wav2eprom/web/wav2eprom.html
(cd "$travail" && wav2eprom-cli preparer accueil.wav prepare.wav --frequence 8000 >/dev/null &&
  wav2eprom-cli prepare.wav >/dev/null &&
  ffmpeg -loglevel error -i accueil.wav -c:a aac accueil.m4a &&
  wav2eprom-cli --preparer --memoire 27c256 accueil.m4a >/dev/null && test -s accueil-27c256.wav)
rm -rf "$travail"
# The window, started as the menu entry starts it.
exec_menu=$(sed -n 's/^Exec=//p' /usr/share/applications/wav2eprom.desktop)
tests/quitter_clavier.sh "$(command -v "$exec_menu")"
desktop-file-validate /usr/share/applications/wav2eprom.desktop
appstreamcli validate --no-net /usr/share/metainfo/local.wav2eprom.Wav2eprom.metainfo.xml
test -f /usr/share/icons/hicolor/32x32/apps/wav2eprom.png
test -f /usr/share/doc/wav2eprom/copyright
test -f /usr/share/doc/wav2eprom/changelog.gz
for page in wav2eprom wav2eprom-cli; do
  man "$page" | grep -q "$page"
done
echo "paquet.sh : le paquet s'installe et fonctionne"
