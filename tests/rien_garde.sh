#!/usr/bin/env bash
# Nothing kept between two starts, and no Maximize asked of the window manager: a
# session under openbox that opens the file dialog and cancels it, then chooses,
# converts and opens the preview, writes nothing into HOME or XDG_CONFIG_HOME.
#   sous_gestionnaire.sh rien_garde.sh WAV2EPROM SOURCE.WAV
set -euo pipefail
programme=$1
source=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/maison" "$dir/config" "$dir/travail"
cp "$source" "$dir/travail/voix.wav"
unset XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME

(cd "$dir/travail" && HOME=$dir/maison XDG_CONFIG_HOME=$dir/config exec "$programme") &
pid=$!
fenetre=$(timeout 30 xdotool search --sync --onlyvisible --name "Convertisseur de WAV en BIN" | head -1)
sleep 0.5
# No Maximize: neither in the Motif hints (function 16, decoration 64) nor among the
# actions the window manager allows a window of fixed size.
read -r _ _ _ fonctions decorations _ < <(xprop -id "$fenetre" _MOTIF_WM_HINTS | tr -d ,)
(( (fonctions & 16) == 0 && (decorations & 64) == 0 )) || { echo "Maximize in the hints"; exit 1; }
if xprop -id "$fenetre" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE; then
  echo "the window manager allows Maximize"
  exit 1
fi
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
