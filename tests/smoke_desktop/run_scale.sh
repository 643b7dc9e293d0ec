#!/usr/bin/env bash
# The built program on a private X server whose desktop asks for twice the
# size (Xft.dpi 192): the main window must come up twice as large as its
# 96-dpi design (481 pixels of client width at the 640 x 480 size), also where
# the session turns Qt's own scaling off.
# Exits 77 (skipped) when the X tools or the data set are missing.
set -euo pipefail
orvex=$1
for tool in Xvfb xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 77; }
done
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/session_end.sh"
require_data_set "$orvex"

work=$(mktemp -d)
after_runner rm -rf "$work"
orvex_pid=
cleanup() {
  [ -n "$orvex_pid" ] && kill "$orvex_pid" 2>/dev/null || true
  xvfb_stop
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A runner ended by a signal (a test timeout, a stopped run) cleans up too:
# bash runs the EXIT trap only for an exit of its own.
trap 'exit 143' TERM INT HUP

xvfb_start "$work" 1280x1024x24 || exit 1
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE AT_SPI_BUS_ADDRESS QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192\n')"

# Starts the program with the given environment, prints its client width.
width_with() {
  rm -f "$work/ORVEX.INI"
  env ORVEX_INI="$work/ORVEX.INI" "$@" "$orvex" >"$work/orvex.log" 2>&1 &
  orvex_pid=$!
  local wid
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Orvex 2000$' | head -n 1)
  [ -n "$wid" ] || { echo "the main window did not appear" >&2; cat "$work/orvex.log" >&2; exit 1; }
  xwininfo -id "$wid" | sed -n 's/^ *Width: *\([0-9]*\).*/\1/p'
  kill "$orvex_pid"
  wait "$orvex_pid" 2>/dev/null || true
  orvex_pid=
}

status=0
for setting in "QT_ENABLE_HIGHDPI_SCALING=1" "QT_ENABLE_HIGHDPI_SCALING=0"; do
  w=$(width_with "$setting")
  if [ "$w" != 962 ]; then
    echo "with Xft.dpi 192 and $setting the window is $w pixels wide, not 962" >&2
    status=1
  fi
done
[ "$status" = 0 ] && echo "the window follows the desktop's scale"
exit "$status"
