# Sourced by the test scripts that need a private X server (bash).
#
#   xvfb_start DIR [SCREEN]   starts Xvfb on a free display it picks itself,
#                             waits until the server answers, exports DISPLAY
#                             and sets XVFB_PID. Its log is DIR/xvfb.log. On
#                             failure it prints the log and returns 1.
#   xvfb_stop                 ends that server and waits for it.
#   require_data_set ORVEX    exits 77 (skipped) when no data set lies beside
#                             the program ORVEX.
#   wait_for COMMAND...       runs COMMAND until it succeeds, for at most
#                             about 30 seconds; fails otherwise.
#
# -noreset: by default Xvfb resets when its last client disconnects, and a
# program connecting during the reset fails ("could not connect to display").
# Short-lived clients (xdotool, launchers) come and go all through a test.
xvfb_start() {
  local dir=$1 screen=${2:-1280x1024x24} number
  rm -f "$dir/display"
  mkfifo "$dir/display" || return 1
  Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  XVFB_PID=$!
  # Xvfb writes the display number once it accepts connections.
  if ! read -r -t 30 number <"$dir/display" || [ -z "$number" ]; then
    echo "Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    xvfb_stop
    return 1
  fi
  export DISPLAY=":$number"
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}

require_data_set() {
  local dir
  dir=$(dirname "$1")
  [ -f "$dir/data/STATE.DAT" ] || [ -f "$dir/STATE.DAT" ] || { echo "no data set beside $1" >&2; exit 77; }
}

wait_for() {
  local i
  for i in $(seq 1 600); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}
