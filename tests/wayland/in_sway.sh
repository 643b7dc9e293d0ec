#!/usr/bin/env bash
# Inside run_wayland.sh's session: starts headless sway with one output,
# waits for it, runs the command with WAYLAND_DISPLAY set, stops sway.
set -euo pipefail
# The runner's output is on fd 3 (the session bus has a log of its own).
{ true >&3; } 2>/dev/null && exec 2>&3 3>&-
log="$XDG_RUNTIME_DIR/sway.log"
sway -c "$ORVEX_WL_CONFIG" >"$log" 2>&1 &
sway_pid=$!
stop() {
  local _
  kill "$sway_pid" 2>/dev/null || true
  # A sway that is not up yet may lose the signal; it gets 10 s, then KILL.
  for _ in $(seq 1 200); do
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.05
  done
  kill -KILL "$sway_pid" 2>/dev/null || true
  wait "$sway_pid" 2>/dev/null || true
}
trap stop EXIT
for _ in $(seq 1 600); do
  sock=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1 || true)
  # Up once it answers on its socket: a sway that has made its sockets but
  # not yet entered its event loop loses a TERM sent to it (a command that
  # ends at once, a test that skips, left sway running until the test's time
  # ran out).
  [ -n "$sock" ] && [ -S "$XDG_RUNTIME_DIR/wayland-1" ] && swaymsg -s "$sock" -t get_version >/dev/null 2>&1 && break
  kill -0 "$sway_pid" 2>/dev/null || { echo "sway did not start:" >&2; cat "$log" >&2; exit 1; }
  sleep 0.05
done
[ -n "${sock:-}" ] || { echo "sway did not start in time:" >&2; cat "$log" >&2; exit 1; }
export SWAYSOCK=$sock WAYLAND_DISPLAY=wayland-1 XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
unset DISPLAY
set +e
"$@"
rc=$?
set -e
[ $rc -eq 0 ] || { echo "--- sway log" >&2; tail -n 40 "$log" >&2; echo "--- session bus log" >&2; tail -n 20 "$XDG_RUNTIME_DIR/bus.log" >&2; }
exit $rc
