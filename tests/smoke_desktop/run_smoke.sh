#!/usr/bin/env bash
# Starts the built program on a private X server with its national data set,
# types "841" into the ZIP code box, keeps a screenshot of the screen as a
# test artefact (orvex-841.xwd in the output folder), and ends the program
# through its Terminate shortcut, which must save the settings.
# Exits 77 (skipped) when the X tools or the data set are missing.
set -euo pipefail
orvex=$1
out=$2
for tool in Xvfb xdotool xwd; do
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

xvfb_start "$work" 1024x768x24 || exit 1
export QT_QPA_PLATFORM=xcb
export ORVEX_INI="$work/ORVEX.INI"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE AT_SPI_BUS_ADDRESS

"$orvex" >"$work/orvex.log" 2>&1 &
orvex_pid=$!

wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Orvex 2000$' | head -n 1)
[ -n "$wid" ] || { echo "the main window did not appear" >&2; cat "$work/orvex.log" >&2; exit 1; }

height() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p'; }

collapsed=$(height)
xdotool windowfocus --sync "$wid"
xdotool type --delay 30 841
grown() { [ "$(height)" -gt "$collapsed" ]; }
if ! wait_for grown; then
  echo "the window did not grow for the answers (height $(height), collapsed $collapsed)" >&2
  cat "$work/orvex.log" >&2
  exit 1
fi
mkdir -p "$out"
xwd -root -display "$DISPLAY" -out "$out/orvex-841.xwd"
[ -s "$out/orvex-841.xwd" ] || { echo "no screenshot" >&2; exit 1; }

# Ctrl+T terminates; the closing steps write the settings.
xdotool key --clearmodifiers ctrl+t
ended() { ! kill -0 "$orvex_pid" 2>/dev/null; }
if ! wait_for ended; then
  echo "the program did not end on Ctrl+T" >&2
  exit 1
fi
wait "$orvex_pid" || { echo "the program ended with a failure" >&2; exit 1; }
orvex_pid=
grep -q '^Last Search=1' "$ORVEX_INI" || { echo "settings were not saved:" >&2; cat "$ORVEX_INI" >&2; exit 1; }
echo "desktop smoke test passed; screenshot in $out/orvex-841.xwd"
