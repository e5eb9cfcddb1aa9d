#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (when root), or names
# the missing ones.
set -euo pipefail

paquets=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpng-dev zlib1g-dev libsndfile1-dev libsoxr-dev libattr1-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
  qt6-base-dev libpulse-dev
  fonts-liberation fonts-dejavu-core
  pulseaudio pulseaudio-utils
  sox espeak-ng python3 srecord xvfb xdotool
  clang-14 libclang-rt-14-dev clang-tidy-14 clang-format-14 shellcheck
  desktop-file-utils appstream dpkg-dev man-db file lintian dpkg-repack
  locales strace bindfs fuse3 e2fsprogs dosfstools openbox x11-utils qt6-translations-l10n
  exfatprogs exfat-fuse fusefat acl attr procps
  emscripten fonts-liberation2 python3-fonttools chromium firefox-esr npm
)

# The list in HACKING.md for users without root is checked against this one.
[ "${1:-}" = --liste ] && { echo "${paquets[*]}"; exit 0; }

manquants=()
for p in "${paquets[@]}"; do
  # A Node.js from elsewhere (NodeSource) brings its own npm, which Debian's conflicts with.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manquants+=("$p")
done
if [ ${#manquants[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${manquants[@]}"
  else
    echo "Paquets Debian manquants : ${manquants[*]}" >&2
    echo "Installez-les avec : sudo apt-get install ${manquants[*]}" >&2
    exit 1
  fi
fi
