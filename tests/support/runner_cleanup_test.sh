#!/usr/bin/env bash
# A runner ended the way ctest ends a test that runs past its time (SIGKILL
# to the runner and to everything below it; no trap runs) leaves nothing
# behind: not the X11 runner's folder with the tests' temporary files, not
# the sway runner's session folder, which belongs to the session's user.
# Nor does an X11 run stopped with TERM to all its processes while a test had
# a process of its own stopped (the window manager, in the tests of a late
# frame): a stopped process keeps a TERM pending for ever.
# usage: runner_cleanup_test.sh ORVEX   Exits 77 (skipped) when Xvfb, sway
# or dbus-run-session are missing.
set -euo pipefail
orvex=$1
tests=$(cd "$(dirname "$0")/.." && pwd)
for tool in Xvfb sway wtype dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
chmod 1777 "$out"  # the sway session's user writes there too

# As ctest ends a test: the process is stopped, what runs below it is ended
# the same way, then it is killed.
kill_tree() {
  local c
  kill -STOP "$1" 2>/dev/null || true
  for c in $(ps -o pid= --ppid "$1"); do kill_tree "$c"; done
  kill -KILL "$1" 2>/dev/null || true
}

wait_until() {  # SECONDS COMMAND...
  local i
  for i in $(seq 1 $(($1 * 20))); do
    "${@:2}" && return 0
    sleep 0.05
  done
  return 1
}

session_gone() {  # FOLDER: neither the folder nor a process of its session is left
  [ ! -e "$1" ] || return 1
  ! grep -qsxF "XDG_RUNTIME_DIR=$1" < <(cat /proc/[0-9]*/environ 2>/dev/null | tr '\0' '\n')
}

lock_holder_gone() {  # LOCK: gone, or naming a process that has ended
  local pid
  [ -e "$1" ] || return 0
  pid=$(tr -dc '0-9' <"$1" 2>/dev/null)
  [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null
}

# As a stopped run is ended: TERM to the runner and everything below it.
term_tree() {
  local c
  for c in $(ps -o pid= --ppid "$1"); do term_tree "$c"; done
  kill -TERM "$1" 2>/dev/null || true
}

failed=0
check() {  # NAME RUNNER...: the runner's command tells its TMPDIR, then waits to be killed
  local name=$1 tmp folder locks_before
  shift
  locks_before=$(ls /tmp/.X*-lock 2>/dev/null || true)
  "$@" "$(command -v bash)" -c 'printf "%s\n%s\n" "$TMPDIR" "$DBUS_SESSION_BUS_ADDRESS" >"$0.new" && mv "$0.new" "$0" && exec sleep 600' "$out/$name" &
  local runner=$!
  if ! wait_until 60 test -s "$out/$name"; then
    echo "$name: the runner's command did not start" >&2
    kill_tree "$runner"
    failed=1
    return
  fi
  tmp=$(sed -n 1p "$out/$name")
  folder=$(dirname "$tmp")
  # The session bus killed with the rest leaves its socket in /tmp, as a
  # test killed for its time does: this test's own leftover, removed below.
  bus=$(sed -n '2s/.*unix:path=\([^,]*\).*/\1/p' "$out/$name")
  case "$tmp" in
    /tmp/*/tmp) ;;
    *) echo "$name: the tests' temporary files go to $tmp, outside the runner's folder" >&2; failed=1 ;;
  esac
  local locks
  locks=$(comm -13 <(echo "$locks_before") <(ls /tmp/.X*-lock 2>/dev/null || true))
  kill_tree "$runner"
  wait "$runner" 2>/dev/null || true
  case "$bus" in /tmp/dbus-*) rm -f "$bus" ;; esac
  if wait_until 20 session_gone "$folder"; then
    echo "$name: nothing left of $folder"
    # sway's X display (its lock and socket, for Xwayland) is left by the
    # SIGKILL too, as with a test killed for its time; the process named in
    # the lock may end a moment after the session: this test's own leftover.
    for lock in $locks; do
      wait_until 10 lock_holder_gone "$lock" && rm -f "$lock" "/tmp/.X11-unix/X$(basename "$lock" | tr -dc '0-9')"
    done
  else
    echo "$name: $folder is still there after the runner was killed:" >&2
    ls -la "$folder" >&2 || true
    failed=1
  fi
}

check x11 "$tests/desktop/run_desktop.sh"
check sway "$tests/wayland/run_wayland.sh" "$orvex"

# The stopped run: the command stops a child of its own, then waits.
"$tests/desktop/run_desktop.sh" "$(command -v bash)" -c \
  'sleep 600 & kill -STOP $!; echo "$TMPDIR" >"$0.new" && mv "$0.new" "$0" && exec sleep 600' "$out/stopped" &
runner=$!
if wait_until 60 test -s "$out/stopped"; then
  tmp=$(cat "$out/stopped")
  term_tree "$runner"
  wait "$runner" 2>/dev/null || true
  marked_left() { grep -qsxF "TMPDIR=$tmp" < <(cat /proc/[0-9]*/environ 2>/dev/null | tr '\0' '\n'); }
  if wait_until 20 eval '! marked_left && [ ! -e "$(dirname "$tmp")" ]'; then
    echo "stopped: nothing left of $(dirname "$tmp")"
  else
    echo "stopped: the run's stopped process or its folder is still there" >&2
    failed=1
    # It would hold this test's output open.
    for p in /proc/[0-9]*; do
      if grep -qsxF "TMPDIR=$tmp" < <(tr '\0' '\n' 2>/dev/null <"$p/environ"); then
        kill -KILL "${p#/proc/}" 2>/dev/null || true
      fi
    done
  fi
else
  echo "stopped: the runner's command did not start" >&2
  kill_tree "$runner"
  failed=1
fi
exit $failed
