#!/usr/bin/env bash
# Inside run_browsers.sh's session: a private X server with openbox as the
# window manager, then the command.
set -euo pipefail
# The runner's output is on fd 3 (the session bus has a log of its own).
{ true >&3; } 2>/dev/null && exec 2>&3 3>&-
source "$(dirname "$0")/../support/xvfb.sh"
work=$XDG_RUNTIME_DIR/x11
mkdir -p "$work"
stop() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  xvfb_stop
}
trap stop EXIT
xvfb_start "$work" 1280x1024x24 || exit 1
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
wait_for wm_ready || { echo "openbox did not start:" >&2; cat "$work/openbox.log" >&2; exit 1; }
set +e
"$@"
rc=$?
set -e
[ $rc -eq 0 ] || { echo "--- session bus log" >&2; tail -n 20 "$XDG_RUNTIME_DIR/bus.log" >&2; }
exit $rc
