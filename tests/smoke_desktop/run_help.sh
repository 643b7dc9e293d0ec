#!/usr/bin/env bash
# Help from a modal dialog on a private X server with a window manager
# (openbox): the built program opens Preferences, presses its Help button, and
# the help window must be the active window, above the dialog and whole on the
# screen; when the dialog closes, the help window stays where it is.
# Exits 77 (skipped) when the X tools, openbox or the data set are missing.
set -euo pipefail
orvex=$1
for tool in Xvfb openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 77; }
done
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/session_end.sh"
require_data_set "$orvex"

work=$(mktemp -d)
after_runner rm -rf "$work"
wm=
orvex_pid=
cleanup() {
  [ -n "$orvex_pid" ] && kill "$orvex_pid" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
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
export ORVEX_PRESS_LOG=-  # the program's own record, shown with a failure
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY XDG_SESSION_TYPE AT_SPI_BUS_ADDRESS

fail() {
  echo "$1" >&2
  cat "$work/orvex.log" >&2 || true
  exit 1
}

openbox >"$work/openbox.log" 2>&1 &
wm=$!
# Its theme comes late in its start-up.
wm_ready() { ! xprop -root _OB_THEME 2>&1 | grep -q 'not found'; }
wait_for wm_ready || fail "openbox did not start"

"$orvex" >"$work/orvex.log" 2>&1 &
orvex_pid=$!
main=$(timeout 60 xdotool search --sync --onlyvisible --name '^Orvex 2000$' | head -n 1) || true
[ -n "$main" ] || fail "the main window did not map: $(xwininfo -name 'Orvex 2000' 2>&1 | grep -E 'Map State' | tr -s ' ')"
# A key pressed while a window is still taking the focus can be lost: press
# it again until the window it opens shows (a second press changes nothing).
press_until_shown() {
  local key=$1 title=$2 i id
  for i in $(seq 1 20); do
    xdotool key --clearmodifiers "$key"
    id=$(timeout 3 xdotool search --sync --onlyvisible --name "$title" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
  done
  return 1
}
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
xdotool windowactivate --sync "$main"
prefs=$(press_until_shown ctrl+r '^Preferences$') || fail "Preferences did not open"
wait_for active_is "$prefs" || fail "Preferences did not take the focus"
help=$(press_until_shown alt+h '^Orvex 2000 Help$') || fail "the help window did not open"

wait_for active_is "$help" || fail "the help window is not the active window"
top_is() { [ "$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*, //; s/.*# //')" = "$(printf '0x%x' "$1")" ]; }
wait_for top_is "$help" || fail "the help window is not above the dialog: $(xprop -root _NET_CLIENT_LIST_STACKING)"
place() { xwininfo -id "$help" | sed -n 's/^ *Absolute upper-left \([XY]\): *\(-*[0-9]*\).*/\2/p; s/^ *\(Width\|Height\): *\([0-9]*\).*/\2/p' | tr '\n' ' '; }
read -r x y w h <<<"$(place)"
# The title bar (above the client area) and the whole client area on screen.
if [ "$x" -lt 0 ] || [ "$y" -lt 20 ] || [ $((x + w)) -gt 1024 ] || [ $((y + h)) -gt 768 ]; then
  fail "the help window is not whole on the screen: $w x $h at $x, $y"
fi

# Closing the dialog leaves the help window open where it was.
before=$(place)
xdotool windowactivate --sync "$prefs"
xdotool key --clearmodifiers Escape
gone() { ! xwininfo -id "$prefs" 2>/dev/null | grep -q IsViewable; }
wait_for gone || fail "Preferences did not close"
xwininfo -id "$help" | grep -q IsViewable || fail "the help window closed with the dialog"
[ "$(place)" = "$before" ] || fail "the help window moved from $before to $(place)"
echo "help opens above its dialog, on the screen, and stays when the dialog closes"
