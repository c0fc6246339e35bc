#!/usr/bin/env bash
# window_identity.sh PROGRAM CLASS: the program's first window on a virtual screen (Xvfb)
# carries an icon (_NET_WM_ICON) and the window class its desktop entry names in
# StartupWMClass (WM_CLASS), so that a task bar shows the program's icon.
set -uo pipefail
program=$1 class=$2
home=$(mktemp -d)
screen_pid="" program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$screen_pid" ] && kill "$screen_pid" 2>/dev/null && wait "$screen_pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

# A display number of its own, chosen by Xvfb.
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
number=""
while [ -z "$screen_pid" ] || [ -z "$number" ]; do
  read -r -t 30 line <&3 || { echo "Xvfb did not start"; exit 1; }
  case $line in pid\ *) screen_pid=${line#pid } ;; *) number=$line ;; esac
done
export DISPLAY=":$number"
env -u QT_QPA_PLATFORM HOME="$home" XDG_CONFIG_HOME="$home/.config" "$program" >"$home/out" 2>&1 &
program_pid=$!

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --class "$class" 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$program_pid" 2>/dev/null || { echo "the program ended: $(cat "$home/out")"; exit 1; }
  sleep 0.2
done
[ -n "$window" ] || { echo "no window of class $class"; exit 1; }

failures=0
wm_class=$(xprop -id "$window" WM_CLASS)
if [[ "$wm_class" == *"\"$class\"" ]]; then echo "ok   WM_CLASS: $wm_class"
else echo "FAIL WM_CLASS: $wm_class, expected the class $class"; failures=$((failures + 1)); fi
icon=$(xprop -id "$window" -notype _NET_WM_ICON | head -c 200)
if [[ "$icon" == *"Icon ("* || "$icon" == *"= "[0-9]* ]]; then echo "ok   _NET_WM_ICON set"
else echo "FAIL _NET_WM_ICON: $icon"; failures=$((failures + 1)); fi
echo "$failures failed"
[ "$failures" -eq 0 ]
