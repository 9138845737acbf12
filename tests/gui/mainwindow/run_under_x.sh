#!/usr/bin/env bash
# Runs a test program on a private X server (Xvfb) with a window manager
# (openbox), on Qt's xcb platform, as a player's desktop would show it.
# Usage: run_under_x.sh <program> [args...]
set -u
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "[  SKIPPED ] $tool is missing (scripts/setup.sh installs it)"
    exit 0
  fi
done
work=$(mktemp -d)
cleanup() {
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# The server picks a free display itself and writes its number to a pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
read -r -t 20 number <"$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$number"
export HOME="$work"
export XDG_RUNTIME_DIR="$work"
chmod 700 "$work"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
# The window manager owns the screen before the program's window maps.
for _ in $(seq 1 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
QT_QPA_PLATFORM=xcb "$@"
