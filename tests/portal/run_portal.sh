#!/usr/bin/env bash
# Runs a test command on a private X server inside a D-Bus session of its own,
# where the test starts the portal service (orvex_fake_portal) and the program:
# the portal's bus name, the accessibility bus and the clipboard belong to the
# test alone. No window manager: the typing target takes the focus itself.
# Exits 77 (skipped) when Xvfb or dbus-run-session is missing.
set -euo pipefail
command -v Xvfb >/dev/null && command -v dbus-run-session >/dev/null && command -v xdotool >/dev/null || exit 77
source "$(dirname "$0")/../support/xvfb.sh"

work=$(mktemp -d)
cleanup() {
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT

xvfb_start "$work" 1280x1024x24 || exit 1
export QT_QPA_PLATFORM=xcb
# The program learns from ORVEX_SESSION (set by the test) that the portals
# are its desktop; nothing of the user's desktop may answer instead.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP AT_SPI_BUS_ADDRESS
dbus-run-session -- "$@"
