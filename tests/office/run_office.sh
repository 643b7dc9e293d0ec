#!/usr/bin/env bash
# Runs a test against LibreOffice on a private X server with a window manager
# (openbox), in a D-Bus session of its own whose accessibility bus is started
# the way a desktop's autostart entry starts it. Exits 77 (skipped) when Xvfb
# or dbus-run-session is missing; LibreOffice missing is a failure, since the
# test command installs it.
set -euo pipefail
command -v Xvfb >/dev/null && command -v dbus-run-session >/dev/null || exit 77
if ! command -v soffice >/dev/null; then
  echo "LibreOffice (soffice) is missing: scripts/deps.sh --tests installs it" >&2
  exit 1
fi
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/session_end.sh"

if [ "${1:-}" != --in-session ]; then
  work=$(mktemp -d)
  after_runner rm -rf "$work"
  cleanup() {
    xvfb_stop
    rm -rf "$work"
  }
  trap cleanup EXIT
  # A runner ended by a signal (a test timeout, a stopped run) cleans up too:
  # bash runs the EXIT trap only for an exit of its own.
  trap 'exit 143' TERM INT HUP
  xvfb_start "$work" 1280x1024x24 || exit 1
  export QT_QPA_PLATFORM=xcb
  # Nothing of the user's desktop may answer for the test's.
  unset WAYLAND_DISPLAY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP AT_SPI_BUS_ADDRESS
  export ORVEX_OFFICE_WORK=$work
  dbus-run-session -- "$0" --in-session "$@" && exit 0
  status=$?
  echo "--- openbox log"; cat "$work/openbox.log" 2>/dev/null || true
  echo "--- accessibility bus log"; cat "$work/a11y.log" 2>/dev/null || true
  exit $status
fi
shift
work=$ORVEX_OFFICE_WORK
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
# A runner ended by a signal (a test timeout, a stopped run) cleans up too:
# bash runs the EXIT trap only for an exit of its own.
trap 'exit 143' TERM INT HUP

exec_line=$(sed -n 's/^Exec=//p' /etc/xdg/autostart/at-spi-dbus-bus.desktop 2>/dev/null || true)
[ -n "$exec_line" ] || exec_line="/usr/libexec/at-spi-bus-launcher --launch-immediately"
$exec_line >"$work/a11y.log" 2>&1 &
pids+=($!)
a11y_ready() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
wait_for a11y_ready || { echo "the accessibility bus did not start" >&2; exit 1; }

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# Its theme comes late in its start-up.
wm_ready() { ! xprop -root _OB_THEME 2>&1 | grep -q 'not found'; }
wait_for wm_ready || { echo "openbox did not start" >&2; exit 1; }

"$@"
