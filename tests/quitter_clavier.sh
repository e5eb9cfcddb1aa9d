#!/usr/bin/env bash
# The real program under Xvfb: Enter, then Space, on the focused Quit button ends it with
# code 0; so does SIGTERM.
set -euo pipefail
programme=$1
dir=$(mktemp -d)
xvfb=""
nettoyer() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$dir"
}
trap nettoyer EXIT

exec 3>"$dir/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$dir/display")
export DISPLAY
unset QT_QPA_PLATFORM

for touche in Return space; do
  (cd "$dir" && exec "$programme") &
  pid=$!
  fenetre=$(timeout 30 xdotool search --sync --onlyvisible --name "Convertisseur de WAV en BIN" | head -1)
  sleep 0.5
  xdotool windowfocus --sync "$fenetre"
  xdotool key --window "$fenetre" "$touche"
  code=0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not end after $touche"
    kill "$pid"
    exit 1
  fi
  wait "$pid" || code=$?
  [ "$code" -eq 0 ] || { echo "exit code $code after $touche"; exit 1; }
  echo "ok: $touche ends the program with code 0"
done

# SIGTERM (a session ending) quits from the event loop, as the Quit button does.
(cd "$dir" && exec "$programme") &
pid=$!
timeout 30 xdotool search --sync --onlyvisible --name "Convertisseur de WAV en BIN" >/dev/null
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || { echo "exit code $code after SIGTERM"; exit 1; }
echo "ok: SIGTERM ends the program with code 0"
