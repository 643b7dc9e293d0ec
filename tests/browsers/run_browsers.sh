#!/usr/bin/env bash
# Runs the browser tests in a desktop session of their own, as an unprivileged
# user whose home is new (the browsers start on their default profiles):
#   run_browsers.sh x11  ORVEX_EXE TEST_EXE   Xvfb with openbox, the program's own key grab
#   run_browsers.sh sway ORVEX_EXE TEST_EXE   headless sway (tests/wayland/run_wayland.sh)
# Each in a D-Bus session of its own, from which the accessibility bus starts.
set -euo pipefail
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
if [ "$mode" = sway ]; then
  exec "$here/../wayland/run_wayland.sh" "$@"
fi

command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v dbus-run-session >/dev/null || {
  echo "Xvfb, openbox and dbus-run-session are needed (scripts/deps.sh --tests)" >&2
  exit 1
}
orvex_exe=$1
shift
source "$here/../support/test_user.sh"
source "$here/../support/session_end.sh"
test_user orvex-br "$orvex_exe" "$1" || exit 1

runtime=$(mktemp -d /tmp/orvex-br.XXXXXX)
after_runner end_session "$runtime" "$user"
cleanup() { end_session "$runtime" "$user"; }
trap cleanup EXIT
# A runner ended by a signal (a test timeout, a stopped run) cleans up too:
# bash runs the EXIT trap only for an exit of its own.
trap 'exit 143' TERM INT HUP
chown "$user" "$runtime"
chmod 0700 "$runtime"
# Temporary files of the session (the browsers' among them, which a killed
# browser leaves behind) go with the runtime folder.
mkdir "$runtime/tmp"
chown "$user" "$runtime/tmp"

# The session bus and the services it starts write to a log of their own;
# the command's output goes to this runner's (fd 3, taken back in in_x11.sh).
"${run_as[@]}" env -i PATH="$PATH" HOME="$runtime" USER="$user" LANG=C.UTF-8 XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime/tmp" \
  QT_QPA_PLATFORM=xcb ${ORVEX_BENCH_HOLD_MS:+ORVEX_BENCH_HOLD_MS=$ORVEX_BENCH_HOLD_MS} \
  dbus-run-session -- "$here/in_x11.sh" "$@" 3>&2 2>"$runtime/bus.log"
