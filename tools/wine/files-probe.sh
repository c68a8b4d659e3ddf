#!/bin/sh
# Runs the file functions' probe (files-probe.cpp) under Wine and on the layer, each in a fresh
# folder C:\tavrin-probe laid out the same way by the host (links, modes the probe cannot make
# itself), adds the host's view of what the probe made, and shows where the two outputs differ.
#
# Needs: wine wine32:i386; ./dev windows and a native build (build/native) for the two probes.
# Usage: tools/wine/files-probe.sh [windows-build-folder] [native-build-folder]
# Settings: WINEPREFIX (default ~/.wine-tavrin).
set -u
win=${1:-build/windows}
native=${2:-build/native}
for f in "$win/files-probe.exe" "$native/files-probe"; do
  [ -f "$f" ] || { echo "files-probe: no $f (./dev windows, and cmake --build build/native --target files-probe)" >&2; exit 2; }
done
win=$(cd "$win" && pwd)
native=$(cd "$native" && pwd)
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-tavrin}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# layout FOLDER: what the host gives the probe's folder h.
layout() {
  rm -rf "$1"
  mkdir -p "$1/h/sub"
  echo inside >"$1/h/sub/inside.txt"
  echo target >"$1/h/target.txt"
  ln -s target.txt "$1/h/link-file"
  ln -s sub "$1/h/link-dir"
  ln -s nowhere "$1/h/dangling"
  echo private >"$1/h/private.txt" && chmod 600 "$1/h/private.txt"
  echo ro >"$1/h/ro.txt" && chmod 444 "$1/h/ro.txt"
  echo ro >"$1/h/ro-delete.txt" && chmod 444 "$1/h/ro-delete.txt"
}

# host FOLDER: the host's view of what the probe made.
host() {
  for f in private.txt ro.txt secured-private.txt secured-ro.txt; do
    printf 'host mode %s: %s\n' "$f" "$(stat -c %a "$1/h/$f" 2>/dev/null || echo none)"
  done
  printf 'host dangling link still a link: %s\n' "$([ -L "$1/h/dangling" ] && echo yes || echo no)"
  printf 'host nowhere made: %s\n' "$([ -e "$1/h/nowhere" ] && echo yes || echo no)"
}

[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
wine_folder="$WINEPREFIX/drive_c/tavrin-probe"
layout "$wine_folder"
(cd "$wine_folder" && DISPLAY= wine "$win/files-probe.exe" "$wine_folder" 2>/dev/null) | tr -d '\r' >"$work/wine.out"
host "$wine_folder" >>"$work/wine.out"
rm -rf "$wine_folder"

mkdir "$work/c"
layer_folder="$work/c/tavrin-probe"
layout "$layer_folder"
(cd "$layer_folder" && TAVRIN_DRIVE_C="$work/c" TAVRIN_BACKEND=headless "$native/files-probe" "$layer_folder") >"$work/layer.out"
host "$layer_folder" >>"$work/layer.out"

# The folder's own path differs by nature; it is written the same in both.
sed -i "s|$wine_folder|<folder>|g" "$work/wine.out"
sed -i "s|$layer_folder|<folder>|g" "$work/layer.out"
if diff "$work/wine.out" "$work/layer.out" >"$work/diff"; then
  echo "files-probe: the layer answers as Wine does ($(wc -l <"$work/wine.out") lines)"
else
  echo "files-probe: where they differ (< Wine, > the layer):"
  cat "$work/diff"
fi
[ -n "${FILES_PROBE_KEEP:-}" ] && cp "$work/wine.out" "$work/layer.out" "$FILES_PROBE_KEEP"/
exit 0
