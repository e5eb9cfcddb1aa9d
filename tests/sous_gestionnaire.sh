#!/usr/bin/env bash
# Window tests under Xvfb with a window manager (openbox) drawing the frames.
#   sous_gestionnaire.sh TEST_PROGRAM FUNCTION...
#   sous_gestionnaire.sh SCRIPT ARGUMENTS...
set -euo pipefail
programme=$1
shift
command -v openbox >/dev/null || { echo "openbox missing"; exit 77; }
dir=$(mktemp -d)
xvfb="" wm=""
nettoyer() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap nettoyer EXIT

exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$dir/display")
export DISPLAY HOME=$dir XDG_CONFIG_HOME=$dir/config
openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
# openbox owns the screen once it has set its check window on the root.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
# The desktop's text resolution, as a desktop at 150 % sets it: XFT_DPI=144.
if [ -n "${XFT_DPI:-}" ]; then
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$XFT_DPI"
fi
QT_QPA_PLATFORM=xcb "$programme" "$@"
