#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, on a free display it picks
# itself) inside a D-Bus session of its own, so that the accessibility bus
# and the clipboard belong to the test alone. Exits 77 (skipped) when Xvfb or
# dbus-run-session is missing.
set -euo pipefail
command -v Xvfb >/dev/null && command -v dbus-run-session >/dev/null || exit 77

work=$(mktemp -d)
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display number once it accepts connections.
if ! read -r -t 30 number <"$work/display"; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
# The accessibility bus must answer for this session, not the user's desktop.
unset AT_SPI_BUS_ADDRESS
dbus-run-session -- "$@"
