#!/bin/sh
# Cross-check of the Windows build on an independent implementation of the platform: runs
# Tavrin.exe under Wine on a virtual X display, waits for the window "Tavrin", presses Esc and
# expects the process to end with exit code 0.
#
# Needs (Debian): dpkg --add-architecture i386 && apt-get update &&
#                 apt-get install wine wine32:i386 xvfb xdotool
# Usage: tools/wine-check.sh [path/to/Tavrin.exe]
set -u

exe=${1:-build/windows/Tavrin.exe}
[ -f "$exe" ] || { echo "wine-check: no $exe (build it with: cmake --preset windows && cmake --build --preset windows)" >&2; exit 2; }
for tool in wine Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "wine-check: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
display=:${WINE_CHECK_DISPLAY:-97}
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
  [ -n "${tavrin:-}" ] && kill "$tavrin" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

export DISPLAY=$display
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-tavrin}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A first start creates the prefix; that alone can take a minute.
[ -d "$WINEPREFIX" ] || wineboot --init >"$work/wineboot.log" 2>&1
wineserver -w 2>/dev/null

wine "$exe" >"$work/wine.log" 2>&1 &
tavrin=$!

window=""
i=0
while [ $i -lt 120 ]; do
  window=$(xdotool search --name '^Tavrin$' 2>/dev/null | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$tavrin" 2>/dev/null || break
  sleep 1
  i=$((i + 1))
done
if [ -z "$window" ]; then
  echo "wine-check: FAIL, no window named Tavrin appeared" >&2
  cat "$work/wine.log" >&2
  exit 1
fi
echo "wine-check: window Tavrin is open ($window)"

sleep 1
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1
xdotool key --window "$window" Escape

i=0
while kill -0 "$tavrin" 2>/dev/null && [ $i -lt 30 ]; do
  sleep 1
  i=$((i + 1))
done
if kill -0 "$tavrin" 2>/dev/null; then
  echo "wine-check: FAIL, Tavrin still runs 30 s after Esc" >&2
  exit 1
fi
wait "$tavrin"
code=$?
tavrin=""
if [ "$code" -ne 0 ]; then
  echo "wine-check: FAIL, exit code $code" >&2
  exit 1
fi
echo "wine-check: PASS, Esc ended Tavrin with exit code 0"
