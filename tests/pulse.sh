#!/usr/bin/env bash
# A private PulseAudio server with a null sink, for the player tests.
#   pulse.sh start DIR   starts it with DIR as its runtime directory
#   pulse.sh stop DIR    stops it and removes DIR
set -euo pipefail
action=$1
dir=$2
case "$action" in
  start)
    "$0" stop "$dir" 2>/dev/null || true
    mkdir -p "$dir/home"
    chmod 700 "$dir"
    export XDG_RUNTIME_DIR=$dir HOME=$dir/home XDG_CONFIG_HOME=$dir/home/.config
    unset PULSE_SERVER DBUS_SESSION_BUS_ADDRESS
    pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
      --load="module-null-sink sink_name=nul rate=44100" \
      --load="module-native-protocol-unix socket=$dir/pulse/native auth-anonymous=1" \
      --log-target=file:"$dir/pulse.log" </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/pulse.pid"
    for _ in $(seq 100); do
      PULSE_SERVER=unix:$dir/pulse/native pactl info >/dev/null 2>&1 && exit 0
      sleep 0.1
    done
    echo "PulseAudio did not start:" >&2
    cat "$dir/pulse.log" >&2 || true
    exit 1
    ;;
  stop)
    if [ -f "$dir/pulse.pid" ]; then
      pid=$(cat "$dir/pulse.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
    ;;
esac
