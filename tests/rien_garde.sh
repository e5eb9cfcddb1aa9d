#!/usr/bin/env bash
# Nothing kept between two starts, and no Maximize asked of the window manager: a
# session under openbox that opens the file dialog and cancels it, then chooses,
# converts and opens the preview, writes nothing into HOME or XDG_CONFIG_HOME.
#   rien_garde.sh WAV2EPROM SOURCE.WAV
set -euo pipefail
programme=$1
source=$2
command -v openbox >/dev/null || { echo "openbox missing"; exit 77; }
dir=$(mktemp -d)
xvfb="" wm=""
nettoyer() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap nettoyer EXIT
mkdir -p "$dir/maison" "$dir/config" "$dir/wm" "$dir/travail"
cp "$source" "$dir/travail/voix.wav"

exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$dir/display")
unset QT_QPA_PLATFORM XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
HOME=$dir/wm openbox --sm-disable >"$dir/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

(cd "$dir/travail" && HOME=$dir/maison XDG_CONFIG_HOME=$dir/config exec "$programme") &
pid=$!
fenetre=$(timeout 30 xdotool search --sync --onlyvisible --name "Convertisseur de WAV en BIN" | head -1)
sleep 0.5
# No Maximize: neither in the Motif hints (function 16, decoration 64) nor among the
# actions the window manager allows a window of fixed size.
read -r _ _ _ fonctions decorations _ < <(xprop -id "$fenetre" _MOTIF_WM_HINTS | tr -d ,)
(( (fonctions & 16) == 0 && (decorations & 64) == 0 )) || { echo "Maximize in the hints"; exit 1; }
! xprop -id "$fenetre" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE
dialogue() {
  xdotool windowfocus --sync "$fenetre"
  xdotool key --window "$fenetre" alt+o
  timeout 30 xdotool search --sync --onlyvisible --name "^Ouvrir$" >/dev/null
  sleep 0.5
}
dialogue
xdotool key Escape
sleep 0.5
dialogue
xdotool type --delay 20 "$dir/travail/voix.wav"
xdotool key Return
sleep 0.5
xdotool windowfocus --sync "$fenetre"
xdotool key --window "$fenetre" alt+c
for _ in $(seq 100); do [ -s "$dir/travail/EPROM.WAV" ] && break; sleep 0.1; done
[ -s "$dir/travail/EPROM.WAV" ] || { echo "the conversion did not run"; exit 1; }
sleep 1
xdotool windowfocus --sync "$fenetre"
xdotool key --window "$fenetre" alt+q
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
wait "$pid"

restes=$(cd "$dir" && find maison config -mindepth 1)
if [ -n "$restes" ]; then
  echo "written by the session:"
  echo "$restes"
  exit 1
fi
echo "ok: nothing written into HOME or XDG_CONFIG_HOME"
