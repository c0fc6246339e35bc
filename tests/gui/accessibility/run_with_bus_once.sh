#!/usr/bin/env bash
# run_with_bus_once.sh COMMAND...: runs COMMAND on a virtual screen of its own (Xvfb) with a
# session bus and the accessibility bus, as a desktop session has them, and ends them
# afterwards by their process ids.
set -euo pipefail
work=$(mktemp -d)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A screen of its own, on a number of its own (far from the usual :0 and :99 down), free
# of lock files; it must answer before it is used, or the next number is tried.
number=$((200 + $$ % 600))
for attempt in 1 2 3 4 5; do
  number=$((number + attempt))
  [ -e "/tmp/.X$number-lock" ] && continue
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  pids+=($xvfb)
  export DISPLAY=":$number"
  ready=no
  for _ in $(seq 1 50); do
    kill -0 "$xvfb" 2>/dev/null || break
    if xdotool getdisplaygeometry >/dev/null 2>&1; then ready=yes; break; fi
    sleep 0.1
  done
  [ "$ready" = yes ] && break
  kill "$xvfb" 2>/dev/null || true
done
[ "$ready" = yes ] || { echo "run_with_bus: no virtual screen" >&2; exit 1; }

dbus-daemon --session --nofork --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 QT_QPA_PLATFORM=xcb
"$@"
