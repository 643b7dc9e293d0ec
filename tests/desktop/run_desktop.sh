#!/usr/bin/env bash
# Runs a command on a private X server (Xvfb, on a free display it picks
# itself) inside a D-Bus session of its own, so that the accessibility bus
# and the clipboard belong to the test alone. Exits 77 (skipped) when Xvfb or
# dbus-run-session is missing.
set -euo pipefail
command -v Xvfb >/dev/null && command -v dbus-run-session >/dev/null || exit 77
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/session_end.sh"

work=$(mktemp -d)
# What the tests started and left behind (a window manager they had stopped,
# when the test was killed) is known by the runner's TMPDIR.
after_runner end_folder "$work"
cleanup() {
  xvfb_stop
  end_folder "$work"
}
trap cleanup EXIT
# A runner ended by a signal (a test timeout, a stopped run) cleans up too:
# bash runs the EXIT trap only for an exit of its own.
trap 'exit 143' TERM INT HUP

xvfb_start "$work" 1280x1024x24 || exit 1
# The tests' temporary files go with the runner's folder, also when a test
# killed for its time leaves them.
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
export QT_QPA_PLATFORM=xcb
# Nothing of the user's desktop may answer for the test's (the portal tests
# tell the program with ORVEX_SESSION that the portals are its desktop).
unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
# The accessibility bus must answer for this session, not the user's desktop.
unset AT_SPI_BUS_ADDRESS
dbus-run-session -- "$@"
