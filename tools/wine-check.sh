#!/bin/sh
# Cross-check of the Windows build on an independent implementation of the platform: runs
# Tavrin.exe under Wine on a virtual X display and acts on it as a person would (xdotool), then
# looks at what it shows with peek.exe (tools/wine/peek.c, built beside Tavrin.exe), which reads
# the dialog's controls from outside.
#
# Needs (Debian): dpkg --add-architecture i386 && apt-get update &&
#                 apt-get install wine wine32:i386 xvfb xdotool
#                 for the trim and kill scenarios libjpeg-turbo-progs,
#                 and for the compare scenario imagemagick, fontconfig and the Linux build
# Usage: tools/wine-check.sh [path/to/Tavrin.exe] [scenario ...]
#   Scenarios (all when none is named): open edit dpi trim kill compare
# Settings: WINEPREFIX (default ~/.wine-tavrin), WINE_CHECK_DISPLAY (default 97);
#   WINE_CHECK_NATIVE, the Linux build's folder with tavrin and look (default build/native);
#   WINE_CHECK_SHOTS, where compare leaves its screenshots and their difference
#   (default build/wine-check); WINE_CHECK_KILLS, how many kills (default 5), and
#   WINE_CHECK_SEED, what their moments are drawn from (default the time).
set -u

exe=build/windows/Tavrin.exe
case "${1:-}" in *.exe) exe=$1; shift ;; esac
all_scenarios="open edit dpi trim kill compare"
scenarios=${*:-$all_scenarios}

[ -f "$exe" ] || { echo "wine-check: no $exe (build it with: ./dev windows)" >&2; exit 2; }
peek_exe=$(dirname "$exe")/peek.exe
[ -f "$peek_exe" ] || { echo "wine-check: no $peek_exe (./dev windows builds it)" >&2; exit 2; }
. "$(dirname "$0")/x-check.sh"
need_tools wine-check wine Xvfb xdotool
start_display "${WINE_CHECK_DISPLAY:-97}"

export WINEPREFIX=${WINEPREFIX:-$HOME/.wine-tavrin}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# A first start creates the prefix; that alone can take a minute.
[ -d "$WINEPREFIX" ] || wineboot --init >"$work/wineboot.log" 2>&1
wineserver -w 2>/dev/null

failures=0
fail() {
  printf 'wine-check: FAIL, %s\n' "$*" >&2
  failures=$((failures + 1))
}

# peek QUESTION ARGS...: one answer from peek.exe, without Wine's carriage returns.
peek() {
  wine "$peek_exe" "$@" 2>/dev/null | tr -d '\r'
}

# start_tavrin ARGS...: starts Tavrin.exe with these arguments and waits for its window, whose X
# window id is then in $window. Returns 1 when no window appeared.
start_tavrin() {
  wine "$exe" "$@" >"$work/wine.log" 2>&1 &
  tavrin=$!
  wait_window 120 --name '^Tavrin$'
  if [ -z "$window" ]; then
    fail "no window named Tavrin appeared"
    cat "$work/wine.log" >&2
    return 1
  fi
  sleep 1
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window" >/dev/null 2>&1
  return 0
}

# close_tavrin: Esc, then the process must end with exit code 0 within 30 s.
close_tavrin() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key --window "$window" Escape
  i=0
  while kill -0 "$tavrin" 2>/dev/null && [ $i -lt 30 ]; do
    sleep 1
    i=$((i + 1))
  done
  if kill -0 "$tavrin" 2>/dev/null; then
    fail "Tavrin still runs 30 s after Esc"
    kill "$tavrin" 2>/dev/null
    tavrin=""
    return 1
  fi
  wait "$tavrin"
  code=$?
  tavrin=""
  [ "$code" -eq 0 ] || { fail "exit code $code"; return 1; }
  return 0
}

# expect WHAT ACTUAL EXPECTED
expect() {
  if [ "$2" = "$3" ]; then
    printf 'wine-check: ok, %s: %s\n' "$1" "$2"
  else
    fail "$1: got '$2', expected '$3'"
  fi
}

# The dialog opens, shows its backup folder, and Esc ends it with exit code 0.
scenario_open() {
  start_tavrin || return
  echo "wine-check: window Tavrin is open ($window)"
  expect "backup folder" "$(peek text 2002)" 'C:\'
  close_tavrin && echo "wine-check: ok, Esc ended Tavrin with exit code 0"
}

# le32 N / le16 N: N as little-endian bytes.
le32() { printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
le16() { printf "$(printf '\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)))"; }

# bmp PATH WIDTH HEIGHT: a flat grey 24-bit BMP (WIDTH a multiple of 4, so rows need no padding).
bmp() {
  size=$(($2 * $3 * 3))
  { printf 'BM'; le32 $((54 + size)); le32 0; le32 54
    le32 40; le32 "$2"; le32 "$3"; le16 1; le16 24; le32 0; le32 "$size"; le32 2835; le32 2835; le32 0; le32 0
    head -c "$size" /dev/zero | tr '\000' '\200'; } >"$1"
}

# click_at X Y [REPEAT]: a left click (or a double-click) at a screen point.
click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click --repeat "${3:-1}" --delay 100 1
  sleep 1
}

# The image under edit: a picture named on the command line is double-clicked, the size label
# shows its size; a margin typed into the left box and a click on the right box's up arrow each
# move an edge, and the label follows.
scenario_edit() {
  bmp "$work/photo.bmp" 400 320
  start_tavrin "$(winepath -w "$work/photo.bmp" 2>/dev/null)" || return
  expect "entries listed" "$(peek lb-count 2001)" 1
  set -- $(peek lb-point 2001 0)
  click_at "$1" "$2" 2
  expect "size label after the double-click" "$(peek text 2034)" "サイズ 0400*0320"
  expect "left margin after the load" "$(peek text 2021)" 0
  set -- $(peek client 2021)
  click_at $(($1 + 4)) $(($2 + $4 / 2))
  xdotool key End BackSpace
  xdotool type --delay 100 60
  sleep 1
  expect "left margin typed" "$(peek text 2021)" 60
  expect "size label after the left margin" "$(peek text 2034)" "サイズ 0340*0320"
  set -- $(peek client 2042)
  click_at $(($1 + $3 / 2)) $(($2 + 2))
  expect "right margin after its up arrow" "$(peek text 2022)" 1
  expect "size label after the right margin" "$(peek text 2034)" "サイズ 0339*0320"
  close_tavrin && echo "wine-check: ok, Esc ended Tavrin with exit code 0"
}

# pin_fonts: the prefix's dialog font is the one the Linux build resolves for it (fontconfig's
# match for the layer's dialog faces), put into the prefix and named for "MS Shell Dlg", so what
# the dialog measures does not depend on the fonts this machine happens to have.
pin_fonts() {
  command -v fc-match >/dev/null 2>&1 || { fail "fc-match is missing (Debian: fontconfig)"; return 1; }
  match='IPAPGothic,IPAGothic,sans\-serif:lang=ja'
  font=$(fc-match -f '%{file}' "$match" 2>/dev/null)
  family=$(fc-match -f '%{family[0]}' "$match" 2>/dev/null)
  if [ ! -f "$font" ] || [ -z "$family" ]; then
    fail "no Japanese font to pin (Debian: fonts-ipafont-gothic)"
    return 1
  fi
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp -f "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  for face in 'MS Shell Dlg' 'MS Shell Dlg 2'; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v "$face" \
      /t REG_SZ /d "$family" /f >/dev/null 2>&1
  done
  wineserver -w 2>/dev/null
}

# pin_colours LOOK: the prefix's colour scheme is the one the Linux build draws with (look
# colours, index by index), with Wine's visual style off so that it keeps to it: the screenshots
# then compare drawing, not schemes.
pin_colours() {
  names="Scrollbar Background ActiveTitle InactiveTitle Menu Window WindowFrame MenuText WindowText
         TitleText ActiveBorder InactiveBorder AppWorkspace Hilight HilightText ButtonFace
         ButtonShadow GrayText ButtonText InactiveTitleText ButtonHilight ButtonDkShadow ButtonLight
         InfoText InfoWindow ButtonAlternateFace HotTrackingColor GradientActiveTitle
         GradientInactiveTitle MenuHilight MenuBar"
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n'
    "$1" colours | while read -r index r g b; do
      set -- $names
      shift "$index"
      printf '"%s"="%s %s %s"\n' "$1" "$r" "$g" "$b"
    done
    printf '\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\n"ThemeActive"="0"\n'
  } >"$work/colours.reg"
  wine regedit "$work/colours.reg" >/dev/null 2>&1
  wineserver -w 2>/dev/null
}

# set_logpixels DPI: Wine's system DPI (its registry value LogPixels), read by each new process.
set_logpixels() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w 2>/dev/null
}

# layout FILE: the dialog's client size and every control's rectangles (peek layout), then the list
# box's item height, a line of the dialog's font, as "font H".
layout() {
  peek layout >"$1"
  echo "font $(peek lb-itemheight 2001)" >>"$1"
}

# compare_layouts WHAT BASE SCALED MODE: SCALED must be BASE at 150 %.
# MODE "rescaled", the program's own rescaling: every client size exactly MulDiv(size, 150, 100)
# (the list box's height excepted: it keeps to whole items) and client positions, which pass
# through dialog units, within 3 pixels.
# MODE "opened", the dialog manager's layout from the font at 144 DPI: window rectangles (the
# template's dialog units in pixels; frames keep their width) within 8 % across and 4 % down, as
# the font's average width rounds to whole pixels. Up-down controls size themselves and their
# buddies, whatever the DPI: their widths and places across are left out; so is the list box's
# height, which Wine keeps to whole rows of the font it had before WM_SETFONT (16 pixels at 96
# DPI, 24 at 144), not of the dialog's.
compare_layouts() {
  bad=$(awk -v mode="$4" '
    function near(got, base, tol,   want) { want = base * 1.5; return got - want <= tol && want - got <= tol }
    function exact(got, base) { return got == int((base * 150 + 50) / 100) }
    function check(what, got, base, tol) {
      if (tol < 0 ? !exact(got, base) : !near(got, base, tol)) print what ": " got " for " base
    }
    function across(base) { return mode == "rescaled" ? -1 : 2 + base * 1.5 * 0.08 }
    function down(base) { return mode == "rescaled" ? -1 : 2 + base * 1.5 * 0.04 }
    FNR == 1 { if (NR == 1) { bw = $1; bh = $2 } else { sw = $1; sh = $2 }; next }
    $1 == "font" { if (NR == FNR) bf = $2; else sf = $2; next }
    NR == FNR { line[FNR] = $0; next }
    {
      split(line[FNR], b, " ")
      id = $1
      if (mode == "rescaled") {
        check("control " id " client left", $6, b[6], 3)
        check("control " id " client top", $7, b[7], 3)
        check("control " id " client width", $8, b[8], -1)
        if (id != 2001) check("control " id " client height", $9, b[9], -1)
      } else {
        spin = id >= 2040 && id <= 2043
        buddy = id >= 2020 && id <= 2023
        if (!spin) check("control " id " left", $2, b[2], across(b[2]))
        check("control " id " top", $3, b[3], down(b[3]))
        if (!spin && !buddy) check("control " id " width", $4, b[4], across(b[4]))
        if (id != 2001) check("control " id " height", $5, b[5], down(b[5]))
      }
    }
    END {
      check("dialog client width", sw, bw, across(bw))
      check("dialog client height", sh, bh, down(bh))
      if (!near(sf, bf, 1)) print "font (list item height): " sf " for " bf
    }' "$2" "$3")
  if [ -n "$bad" ]; then
    fail "$1 is not at 150 %:"
    echo "$bad" | sed 's/^/    /' >&2
  else
    echo "wine-check: ok, $1: client $(head -n 1 "$3" | tr ' ' x) from $(head -n 1 "$2" | tr ' ' x), font line $(tail -n 1 "$3" | cut -d' ' -f2) from $(tail -n 1 "$2" | cut -d' ' -f2), every control at 150 %"
  fi
}

# The dialog at 150 %: opened with Wine's DPI at 144 it is laid out from the font at that DPI, and
# opened at 96 it rescales itself to 150 % when told its DPI changed to 144 (as when it moves to
# such a monitor). Wine reports itself as a release below 1703, so the program's own rescaling runs.
# The dialog font is pinned: another font's line grows otherwise than 150 % from 96 to 144 DPI.
scenario_dpi() {
  pin_fonts || return
  set_logpixels 96
  start_tavrin || return
  layout "$work/at96"
  peek dpichanged 144 || fail "the dialog took no WM_DPICHANGED"
  layout "$work/rescaled"
  close_tavrin
  compare_layouts "the dialog rescaled from 96 to 144 DPI" "$work/at96" "$work/rescaled" rescaled

  set_logpixels 144
  if start_tavrin; then
    layout "$work/at144"
    close_tavrin
    compare_layouts "the dialog opened at 144 DPI" "$work/at96" "$work/at144" opened
  fi
  set_logpixels 96
}

# click_control ID: a click in the middle of a control of the dialog.
click_control() {
  set -- $(peek client "$1")
  [ $# -eq 4 ] || return 1
  xdotool mousemove --sync $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
}

# check_report: the box after the run is there, owned by the dialog, with the counts of a run
# that trimmed one of four (one non-image, one name taken, one whose path another program took);
# Enter closes it.
check_report() {
  i=0
  # (peek's own exit code is lost in its pipe: an empty answer is no box)
  while peek box >"$work/box" && [ ! -s "$work/box" ] && [ $i -lt 10 ]; do
    sleep 1
    i=$((i + 1))
  done
  expect "the report box" "$(sed -n 1,2p "$work/box" | tr '\n' ' ')" "owned トリム "
  expect "the report's count" "$(sed -n 3p "$work/box")" "4 個のファイルのうち 1 個をトリムしました。"
  expect "the files not trimmed" "$(grep -c '^・1 個：' "$work/box")" 3
  grep -q '^・1 個：画像として読めません。元の場所に戻しました。$' "$work/box" || fail "no reason for the non-image"
  grep -q '^・1 個：バックアップフォルダに同じ名前のファイルがあります。' "$work/box" || fail "no reason for the name taken"
  grep -A1 '^・1 個：トリムしている間に、元の場所にほかのファイルが置かれました。' "$work/box" | grep -qx '　　big.jpg' ||
    fail "no reason for the file another program wrote at big.jpg's path"
  xdotool key Return
  sleep 1
  [ -z "$(peek box)" ] || fail "Enter did not close the report box"
}

# One image named on the command line, double-clicked, a left margin of 10 typed, the backup
# folder typed, and three more entries added (a file that is no image, one of the image's name
# from another folder, and a photo of 24 megapixels at whose path another program writes a file
# as soon as the photo has moved into the backup folder: its crop takes a second to make, so the
# file is there long before the crop would be), Trim: the original must be in the backup folder
# byte for byte, and the image's path must hold the JPEG crop, 10 pixels narrower. The box after
# the run, owned by the dialog, counts one of four trimmed and gives each of the other three its
# reason; the non-image is back at its path byte for byte, the file of the same name is left as it
# was, the other program's file stays with the big photo's original in the backup folder, and no
# temporary is left.
scenario_trim() {
  command -v cjpeg >/dev/null 2>&1 || { fail "cjpeg and djpeg are missing (libjpeg-turbo-progs)"; return; }
  root="$WINEPREFIX/drive_c/tavrin-trim"
  rm -rf "$root"
  mkdir -p "$root/src"
  # A 64 x 48 gradient as an ASCII PPM, then JPEG.
  {
    echo "P3 64 48 255"
    y=0
    while [ $y -lt 48 ]; do
      x=0
      while [ $x -lt 64 ]; do
        echo "$((x * 4)) $((y * 5)) 128"
        x=$((x + 1))
      done
      y=$((y + 1))
    done
  } >"$work/photo.ppm"
  cjpeg -quality 90 -outfile "$root/src/photo.jpg" "$work/photo.ppm" || { fail "cjpeg failed"; return; }
  cp "$root/src/photo.jpg" "$work/original.jpg"
  printf 'not a picture\r\n' >"$root/src/notes.txt"
  cp "$root/src/notes.txt" "$work/notes.txt"
  mkdir -p "$root/other"
  cjpeg -quality 50 -outfile "$root/other/photo.jpg" "$work/photo.ppm" || { fail "cjpeg failed"; return; }
  cp "$root/other/photo.jpg" "$work/other.jpg"
  { printf 'P6 6000 4000 255\n'; head -c 72000000 /dev/urandom; } | cjpeg -quality 75 >"$root/src/big.jpg" || { fail "cjpeg failed"; return; }
  cp "$root/src/big.jpg" "$work/big.jpg"

  start_tavrin 'C:\tavrin-trim\src\photo.jpg' || return
  expect "listed file" "$(peek lb-text 2001 0)" 'C:\tavrin-trim\src\photo.jpg'
  # A double-click shows the image, which sets the crop to the whole picture.
  set -- $(peek lb-point 2001 0)
  [ $# -eq 2 ] && xdotool mousemove --sync "$1" "$2" click --repeat 2 --delay 80 1
  sleep 2
  expect "top margin after the load" "$(peek text 2020)" 0
  click_control 2021 && xdotool key End BackSpace && xdotool type --delay 50 10
  sleep 1
  expect "size label after the left margin" "$(peek text 2034)" "サイズ 0054*0048"
  click_control 2002 && xdotool key End && xdotool type --delay 20 'tavrin-trim\backup'
  expect "backup folder" "$(peek text 2002)" 'C:\tavrin-trim\backup'
  peek lb-add 2001 'C:\tavrin-trim\src\notes.txt' && peek lb-add 2001 'C:\tavrin-trim\other\photo.jpg' &&
    peek lb-add 2001 'C:\tavrin-trim\src\big.jpg'
  expect "entries listed" "$(peek lb-count 2001)" 4
  # The other program: it writes its file the moment the path is free (never over one that is
  # there, so a crop that came first would stay and show), and gives up after 60 s.
  (
    i=0
    while [ -e "$root/src/big.jpg" ] && [ $i -lt 6000 ]; do sleep 0.01; i=$((i + 1)); done
    (set -C; printf 'another program\r\n' >"$root/src/big.jpg") 2>/dev/null
  ) &
  writer=$!
  xdotool key alt+t
  i=0
  while [ "$(peek text 2011)" != "ファイル数 4/4" ] && [ $i -lt 60 ]; do
    sleep 1
    i=$((i + 1))
  done
  expect "status after the run" "$(peek text 2011)" "ファイル数 4/4"
  wait "$writer"
  check_report
  if cmp -s "$work/original.jpg" "$root/backup/photo.jpg"; then
    echo "wine-check: ok, the original is in the backup folder"
  else
    fail "the backup folder does not hold the original"
  fi
  soi=$(od -An -tx1 -N3 "$root/src/photo.jpg" 2>/dev/null | tr -d ' ')
  expect "a JPEG crop at the image's path" "$soi" "ffd8ff"
  expect "the crop's size" "$(djpeg -pnm "$root/src/photo.jpg" 2>/dev/null | head -n 2 | tail -n 1)" "54 48"
  if cmp -s "$work/notes.txt" "$root/src/notes.txt" && [ ! -e "$root/backup/notes.txt" ]; then
    echo "wine-check: ok, the non-image is back at its path byte for byte"
  else
    fail "the non-image is not back at its path as it was"
  fi
  if cmp -s "$work/other.jpg" "$root/other/photo.jpg"; then
    echo "wine-check: ok, the file of the same name is left as it was"
  else
    fail "the file of the same name was changed"
  fi
  if [ "$(cat "$root/src/big.jpg")" = "$(printf 'another program\r\n')" ] && cmp -s "$work/big.jpg" "$root/backup/big.jpg"; then
    echo "wine-check: ok, the file another program wrote at the big photo's path stays, its original is in the backup folder"
  else
    fail "the file another program wrote at big.jpg's path did not stay, or the original is not in the backup folder"
  fi
  expect "temporaries left" "$(ls -A "$root/src" "$root/backup" | grep -c '^\.tavrin-')" 0
  expect "dialog still open" "$(peek text 0)" "Tavrin"
  close_tavrin
  rm -rf "$root"
}

# The kill check's tree: six photos of 6000 x 4000 (noise, so each is a JPEG of many megabytes
# that takes its time to decode and encode), an unlisted file beside them, and a reference photo
# of that size in a folder of its own, which the rerun shows to set the same crop.
kill_photos() {
  master="$work/kill-master"
  mkdir -p "$master/photos" "$master/ref"
  for n in 1 2 3 4 5 6 ref; do
    { printf 'P6 6000 4000 255\n'; head -c 72000000 /dev/urandom; } | cjpeg -quality 75 >"$master/photos/p$n.jpg" || return 1
  done
  mv "$master/photos/pref.jpg" "$master/ref/ref.jpg"
  cjpeg -quality 90 -outfile "$master/photos/unlisted.jpg" "$work/photo.ppm" 2>/dev/null ||
    printf 'unlisted\n' >"$master/photos/unlisted.jpg"
}

# kill_start FIRST: Tavrin on the tree with FIRST listed and shown, the left margin 100 (a crop of
# 5900 x 4000), the backup folder C:\tavrin-kill\backup named, and the six photos listed after
# FIRST (or FIRST and the five others). Returns 1 when a step did not take.
kill_start() {
  start_tavrin "$1" || return 1
  set -- $(peek lb-point 2001 0)
  [ $# -eq 2 ] && xdotool mousemove --sync "$1" "$2" click --repeat 2 --delay 80 1
  i=0
  while [ "$(peek text 2034)" != "サイズ 6000*4000" ] && [ $i -lt 60 ]; do sleep 1; i=$((i + 1)); done
  click_control 2021 && xdotool key End BackSpace && xdotool type --delay 50 100
  sleep 1
  click_control 2002 && xdotool key End && xdotool type --delay 20 'tavrin-kill\backup'
  for n in 1 2 3 4 5 6; do
    [ "$(peek lb-text 2001 0)" = "C:\\tavrin-kill\\photos\\p$n.jpg" ] || peek lb-add 2001 "C:\\tavrin-kill\\photos\\p$n.jpg"
  done
  size=$(peek text 2034)
  folder=$(peek text 2002)
  listed=$(peek lb-count 2001)
  [ "$size" = "サイズ 5900*4000" ] && [ "$folder" = 'C:\tavrin-kill\backup' ] && [ "$listed" -ge 6 ] && return 0
  fail "the kill run's start did not take (size '$size', backup folder '$folder', $listed listed)"
  return 1
}

# kill_wait COUNT: waits until the status line counts COUNT files (at most 300 s); 1 if it never does.
kill_wait() {
  i=0
  while [ "$(peek text 2011)" != "ファイル数 $1/$1" ]; do
    [ $i -lt 300 ] || return 1
    sleep 1
    i=$((i + 1))
  done
}

# kill_state PATH ORIGINAL: "orig" when PATH holds ORIGINAL byte for byte, "crop" when it is a
# whole JPEG of the crop's size (djpeg decodes it without a warning), "none" when nothing is
# there, "broken" otherwise.
kill_state() {
  [ -e "$1" ] || [ -L "$1" ] || { echo none; return; }
  cmp -s "$1" "$2" && { echo orig; return; }
  # Decoded to its end, where a picture cut short would warn.
  head=$(djpeg -pnm "$1" 2>"$work/djpeg.err" | { head -n 2 | tail -n 1; cat >/dev/null; })
  [ "$head" = "5900 4000" ] && [ ! -s "$work/djpeg.err" ] && { echo crop; return; }
  echo broken
}

# kill_look WHEN: every listed path holds its original, a whole crop or nothing; every original
# is whole at its path or in the backup folder; the unlisted file is as it was; nothing else is
# in either folder but the run's hidden temporaries. Leaves each path's state in $work/state.
kill_look() {
  : >"$work/state"
  bad=0
  for n in 1 2 3 4 5 6; do
    at=$(kill_state "$root/photos/p$n.jpg" "$master/photos/p$n.jpg")
    kept=$(kill_state "$root/backup/p$n.jpg" "$master/photos/p$n.jpg")
    echo "p$n $at $kept" >>"$work/state"
    case "$at" in orig | crop | none) ;; *) fail "$1: p$n.jpg is neither its original nor a whole crop"; bad=1 ;; esac
    case "$kept" in orig | none) ;; *) fail "$1: the backup folder's p$n.jpg is not the original"; bad=1 ;; esac
    [ "$at" = orig ] || [ "$kept" = orig ] || { fail "$1: the original of p$n.jpg is whole nowhere"; bad=1; }
  done
  cmp -s "$root/photos/unlisted.jpg" "$master/photos/unlisted.jpg" && [ ! -e "$root/backup/unlisted.jpg" ] ||
    { fail "$1: the unlisted file was touched"; bad=1; }
  others=$(ls -A "$root/photos" "$root/backup" 2>/dev/null | grep -v -e '^p[1-6]\.jpg$' -e '^unlisted\.jpg$' -e '^ref\.jpg$' -e '^\.tavrin-' -e ':$' -e '^$')
  [ -z "$others" ] || { fail "$1: files nobody made: $others"; bad=1; }
  temporaries=$(ls -A "$root/photos" "$root/backup" "$root/ref" 2>/dev/null | grep -c '^\.tavrin-')
  [ $bad -eq 0 ] && echo "wine-check: ok, $1: $(cut -d' ' -f2 "$work/state" | sort | uniq -c | awk '{ printf "%s%d %s", (NR > 1 ? ", " : ""), $1, $2 }') at the listed paths, every original whole, the unlisted file untouched, $temporaries temporaries left"
}

# Trim pressed on six photos of 24 megapixels and Tavrin.exe killed (SIGKILL) at a random moment
# of the run, WINE_CHECK_KILLS times (default 5), each on a fresh copy of the tree; the moments are
# drawn from WINE_CHECK_SEED (printed). After each kill, every listed path holds its original or a
# whole crop or nothing, every original is whole at its path or in the backup folder, and the
# unlisted file is as it was. Then a run over the same tree, not killed, with a reference photo
# shown first: it removes every temporary the killed run left, trims what was still untrimmed and
# reports the rest by name.
scenario_kill() {
  for tool in cjpeg djpeg cmp; do command -v "$tool" >/dev/null 2>&1 || { fail "$tool is missing (libjpeg-turbo-progs)"; return; }; done
  root="$WINEPREFIX/drive_c/tavrin-kill"
  [ -f "$work/photo.ppm" ] || { echo "P3 2 2 255"; echo "0 0 0 255 0 0 0 255 0 0 0 255"; } >"$work/photo.ppm"
  kill_photos || { fail "the photos could not be made"; return; }
  kills=${WINE_CHECK_KILLS:-5}
  seed=${WINE_CHECK_SEED:-$(date +%s)}
  echo "wine-check: kill: $kills kills, seed $seed"

  # The run's length, from a run that is not killed; it must trim all six.
  rm -rf "$root" && mkdir -p "$root" && cp -r "$master/photos" "$master/ref" "$root/"
  kill_start 'C:\tavrin-kill\photos\p1.jpg' || return
  start=$(date +%s.%N)
  xdotool key alt+t
  kill_wait 6 || { fail "the run did not end within 300 s"; close_tavrin; return; }
  length=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }')
  echo "wine-check: kill: a whole run takes $length s"
  [ -z "$(peek box)" ] || { fail "a run that trimmed every photo showed a box"; xdotool key Return; }
  close_tavrin
  kill_look "the whole run"
  [ "$(cut -d' ' -f2 "$work/state" | sort -u)" = crop ] || fail "the whole run did not trim every photo"

  k=1
  while [ $k -le "$kills" ]; do
    at=$(awk -v seed="$seed" -v k="$k" -v l="$length" 'BEGIN { srand(seed + k); printf "%.2f", rand() * l }')
    rm -rf "$root" && mkdir -p "$root" && cp -r "$master/photos" "$master/ref" "$root/"
    kill_start 'C:\tavrin-kill\photos\p1.jpg' || { [ -n "$tavrin" ] && kill -9 "$tavrin"; tavrin=""; return; }
    xdotool key alt+t
    sleep "$at"
    # $tavrin is the process of Tavrin.exe itself: the wine script and its loader exec into it.
    tr '\0' ' ' <"/proc/$tavrin/cmdline" 2>/dev/null | grep -q 'Tavrin\.exe' || fail "kill $k: process $tavrin is not Tavrin.exe"
    kill -9 "$tavrin" 2>/dev/null
    wait "$tavrin" 2>/dev/null
    tavrin=""
    sleep 1
    echo "wine-check: kill $k: killed $at s after Trim"
    kill_look "kill $k"
    cp "$work/state" "$work/before"

    # The rerun: the reference shown first sets the same crop; the temporaries go, the photos
    # still whole at their paths are trimmed, and the others are reported by name.
    kill_start 'C:\tavrin-kill\ref\ref.jpg' || { [ -n "$tavrin" ] && kill -9 "$tavrin"; tavrin=""; return; }
    xdotool key alt+t
    kill_wait 7 || { fail "kill $k: the rerun did not end within 300 s"; close_tavrin; return; }
    j=0
    while [ $j -lt 5 ]; do
      peek box >"$work/box"
      [ -s "$work/box" ] && break
      sleep 1
      j=$((j + 1))
    done
    [ -s "$work/box" ] && xdotool key Return
    close_tavrin
    kill_look "kill $k, the rerun"
    left=$(ls -A "$root/photos" "$root/backup" "$root/ref" 2>/dev/null | grep '^\.tavrin-')
    [ -z "$left" ] || fail "kill $k: the rerun left temporaries: $left"
    while read -r name was kept; do
      now=$(awk -v n="$name" '$1 == n { print $2 }' "$work/state")
      if [ "$was" = orig ]; then
        [ "$now" = crop ] || fail "kill $k: $name.jpg, whole at its path, was not trimmed by the rerun"
      elif ! grep -qx "　　$name.jpg" "$work/box" && ! grep -q '^　　ほか [0-9]* 個$' "$work/box"; then
        # (the box names five of each reason, and counts the rest)
        fail "kill $k: $name.jpg ($was at its path) was neither trimmed nor reported by the rerun"
      fi
    done <"$work/before"
    # The reference and the photos whole at their paths are trimmed; the box counts the others.
    trimmed=$(($(grep -c ' orig ' "$work/before") + 1))
    if [ "$trimmed" -lt 7 ]; then
      expect "kill $k: the rerun's count" "$(sed -n 3p "$work/box")" "7 個のファイルのうち $trimmed 個をトリムしました。"
    else
      [ ! -s "$work/box" ] || fail "kill $k: a rerun that trimmed every entry showed a box"
    fi
    [ "$(kill_state "$root/ref/ref.jpg" "$master/ref/ref.jpg")" = crop ] || fail "kill $k: the reference was not trimmed"
    echo "wine-check: kill $k: the rerun trimmed $(grep -c ' orig ' "$work/before") photos and reported $((7 - trimmed)), no temporary left"
    k=$((k + 1))
  done
  rm -rf "$root"
}

# start_moves WHERE LIST-POINT: the compare scenario's start, made with the mouse and the keys on
# either build: the listed picture double-clicked, the margins typed (top 40, left 30, right 20,
# bottom 10), 2倍 pressed, the pointer put aside. WHERE ID prints the screen point in the middle of
# a control; LIST-POINT is the screen point of the first entry.
start_moves() {
  where=$1
  shift
  xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
  sleep 2
  for margin in 2020:40 2021:30 2022:20 2023:10; do
    xdotool mousemove $($where "${margin%:*}") click 1
    sleep 0.3
    xdotool key End BackSpace
    xdotool type --delay 60 "${margin#*:}"
    sleep 0.3
  done
  xdotool mousemove $($where 2061) click 1
  sleep 0.5
  xdotool mousemove 1279 1023
  sleep 1
}

# where_wine ID: the middle of a control of the Windows build, from peek.
where_wine() {
  set -- $(peek client "$1")
  echo $(($1 + $3 / 2)) $(($2 + $4 / 2))
}

# where_linux ID: the middle of a control of the Linux build, from look's layout and the window's
# place ($linux_x, $linux_y: its client area's top-left on the screen).
where_linux() {
  awk -v id="$1" -v x="$linux_x" -v y="$linux_y" '$1 == id { print x + $6 + int($8 / 2), y + $7 + int($9 / 2); exit }' \
    "$work/linux.look"
}

# The same start on both builds seen side by side, at 96 DPI with the same font and colours: one
# picture listed and loaded, margins 40/30/20/10, the zoom view at 2x. Wine runs a copy of
# Tavrin.exe that it tells Windows 10, the release the layer reports, so that both builds take
# the same way through the program (below 1703 the program settles its dialog on the dialog-unit
# grid itself). Every control's rectangle must be equal, the list box's height too (both trim it
# to whole rows at creation, in the system font's rows); the client areas are compared pixel by
# pixel, and the two screenshots and their difference are left in $WINE_CHECK_SHOTS.
scenario_compare() {
  need=""
  for tool in convert import compare; do command -v "$tool" >/dev/null 2>&1 || need="$need $tool"; done
  [ -z "$need" ] || { fail "missing:$need (Debian: imagemagick)"; return; }
  native=${WINE_CHECK_NATIVE:-build/native}
  if [ ! -x "$native/tavrin" ] || [ ! -x "$native/look" ]; then
    fail "no $native/tavrin and $native/look (./dev test builds them)"
    return
  fi
  shots=${WINE_CHECK_SHOTS:-build/wine-check}
  mkdir -p "$shots"
  pin_fonts || return
  pin_colours "$native/look"
  set_logpixels 96
  # A 400 x 320 picture of four blended corner colours: no two nearby pixels alike.
  convert -size 400x320 xc: -sparse-color bilinear '0,0 red 399,0 yellow 0,319 blue 399,319 lime' \
    -depth 8 -type truecolor "BMP3:$work/photo.bmp"

  # Both builds are handed the picture as Wine names it (the layer's Z: is /), so they list the
  # same text.
  picture=$(winepath -w "$work/photo.bmp" 2>/dev/null)
  cp "$exe" "$work/TavrinCompare.exe"
  wine reg add 'HKCU\Software\Wine\AppDefaults\TavrinCompare.exe' /v Version /t REG_SZ /d win10 /f \
    >/dev/null 2>&1
  wineserver -w 2>/dev/null
  exe_was=$exe
  exe=$work/TavrinCompare.exe
  start_tavrin "$picture"
  started=$?
  exe=$exe_was
  [ $started -eq 0 ] || return
  i=0
  while [ "$(peek lb-count 2001)" != 1 ] && [ $i -lt 30 ]; do sleep 1; i=$((i + 1)); done
  set -- $(peek lb-point 2001 0)
  if [ $# -ne 2 ]; then
    fail "the picture is not listed under Wine ($(peek lb-count 2001) entries)"
    close_tavrin
    return
  fi
  start_moves where_wine "$@"
  peek layout >"$work/wine.layout"
  set -- $(peek client 0)
  import -window root -crop "${3}x${4}+${1}+${2}" +repage "$shots/compare-wine.png"
  close_tavrin

  if ! TAVRIN_BACKEND=headless "$native/look" start "$picture" >"$work/linux.look"; then
    fail "look could not make the start on the Linux build"
    return
  fi
  grep -v '^origin \|^lb-point ' "$work/linux.look" >"$work/linux.layout"
  TAVRIN_BACKEND=sdl "$native/tavrin" "$picture" >"$work/linux.log" 2>&1 &
  tavrin=$!
  wait_window 30 --classname '^tavrin$'
  if [ -z "$window" ]; then
    fail "no window of the Linux build appeared"
    cat "$work/linux.log" >&2
    return
  fi
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window")"
  set -- $(grep '^origin ' "$work/linux.look")
  linux_x=$((X + $2))
  linux_y=$((Y + $3))
  set -- $(grep '^lb-point ' "$work/linux.look")
  start_moves where_linux $((linux_x + $4)) $((linux_y + $5))
  set -- $(head -n 1 "$work/linux.layout")
  import -window root -crop "${1}x${2}+${linux_x}+${linux_y}" +repage "$shots/compare-linux.png"
  xdotool key Escape
  i=0
  while kill -0 "$tavrin" 2>/dev/null && [ $i -lt 10 ]; do sleep 1; i=$((i + 1)); done
  kill "$tavrin" 2>/dev/null
  tavrin=""

  for side in wine linux; do cp "$work/$side.layout" "$work/$side.compared"; done
  bad=$(diff "$work/wine.compared" "$work/linux.compared")
  if [ -n "$bad" ]; then
    fail "the controls' rectangles differ (< Windows build under Wine, > Linux build):"
    echo "$bad" | sed 's/^/    /' >&2
  else
    echo "wine-check: ok, every control's rectangle is equal ($(($(wc -l <"$work/wine.layout") - 1)) controls, client $(head -n 1 "$work/wine.layout" | tr ' ' x))," \
      "list box $(awk '$1 == 2001 { print $5 }' "$work/wine.layout") high under Wine, $(awk '$1 == 2001 { print $5 }' "$work/linux.layout") here"
  fi
  differ=$(compare -metric AE "$shots/compare-wine.png" "$shots/compare-linux.png" \
             "$shots/compare-difference.png" 2>&1 >/dev/null)
  set -- $(head -n 1 "$work/wine.layout")
  total=$(($1 * $2))
  # ImageMagick may write a large count as a float.
  case "$differ" in
    ''|*[!0-9.e+]*) fail "the screenshots could not be compared: $differ" ;;
    *) differ=$(awk -v d="$differ" 'BEGIN { printf "%d", d }')
       echo "wine-check: compare: $((total - differ)) of $total client pixels equal" \
         "($(awk -v d="$differ" -v t="$total" 'BEGIN { printf "%.1f", 100 * (t - d) / t }') %)," \
         "difference in $shots/compare-difference.png" ;;
  esac
}

for s in $scenarios; do
  case " $all_scenarios " in
    *" $s "*) echo "wine-check: scenario $s"; "scenario_$s" ;;
    *) fail "no scenario $s (known: $all_scenarios)" ;;
  esac
done

if [ "$failures" -ne 0 ]; then
  echo "wine-check: FAIL ($failures)" >&2
  exit 1
fi
echo "wine-check: PASS ($scenarios)"
