#!/usr/bin/env bash
# The window program without a display: exit 1 and one French line naming what is missing.
set -uo pipefail
fenetre=$1
echec() { echo "FAIL: $*"; exit 1; }
suite=" ; lancez-le depuis une session graphique, ou utilisez wav2eprom-cli"
essai() {  # expected line, then the environment changes
  local attendu=$1
  shift
  local err code
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$fenetre" 2>&1 >/dev/null)
  code=$?
  [ $code = 1 ] || echec "$*: exit $code: $err"
  [ "$err" = "wav2eprom : la fenêtre ne peut pas s'ouvrir : $attendu$suite" ] || echec "$*: $err"
}
essai "aucun affichage graphique : ni DISPLAY ni WAYLAND_DISPLAY n'est défini"
n=917
while [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
essai "l'affichage « :$n » (DISPLAY) ne répond pas" DISPLAY=:$n
essai "la plateforme graphique « aucune » (QT_QPA_PLATFORM) ne peut pas s'ouvrir" QT_QPA_PLATFORM=aucune
echo "ok: no display gives exit 1 and the reason in French"
