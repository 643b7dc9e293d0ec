#!/usr/bin/env bash
# Runs a command in a headless sway session of its own, inside a D-Bus
# session of its own (the accessibility bus starts from it), as an
# unprivileged user: sway refuses to run as root, so as root the command runs
# as the user "orvex-wl" (created when missing). The sway config binds
#   Ctrl+Shift+Z -> orvex --hotkey 25, Ctrl+Shift+A -> orvex --hotkey 0,
#   Ctrl+Shift+K -> orvex --hotkey 10, Ctrl+Shift+X -> orvex --hotkey 23.
# Usage: run_wayland.sh ORVEX_EXE COMMAND...   Exits 77 (skipped) when sway,
# wtype or dbus-run-session are missing.
set -euo pipefail
command -v sway >/dev/null && command -v wtype >/dev/null && command -v dbus-run-session >/dev/null || exit 77
orvex_exe=$1
shift

source "$(dirname "$0")/../support/test_user.sh"
source "$(dirname "$0")/../support/session_end.sh"
test_user orvex-wl "$orvex_exe" "$1" || exit 1

runtime=$(mktemp -d /tmp/orvex-wl.XXXXXX)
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
cat >"$runtime/sway.config" <<CONF
bindsym Ctrl+Shift+z exec $orvex_exe --hotkey 25
bindsym Ctrl+Shift+a exec $orvex_exe --hotkey 0
bindsym Ctrl+Shift+k exec $orvex_exe --hotkey 10
bindsym Ctrl+Shift+x exec $orvex_exe --hotkey 23
CONF
chmod 0644 "$runtime/sway.config"

# The session bus and the services it starts (portals failing for want of a
# desktop, at every browser start) write to a log of their own; the command's
# output goes to this runner's (fd 3, taken back in in_sway.sh).
"${run_as[@]}" env -i PATH="$PATH" HOME="$runtime" USER="$user" LANG=C.UTF-8 \
  XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime/tmp" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  ORVEX_WL_CONFIG="$runtime/sway.config" ${ORVEX_BENCH_HOLD_MS:+ORVEX_BENCH_HOLD_MS=$ORVEX_BENCH_HOLD_MS} \
  dbus-run-session -- "$(dirname "$0")/in_sway.sh" "$@" 3>&2 2>"$runtime/bus.log"
