#!/usr/bin/env bash
# The real program on a private X server, ended by SIGTERM whatever it shows:
# a start-up notice, a fatal data error, or nothing. It must end every time;
# a settings file it cannot write is left as it was, the failure told on
# standard error; a file it can write keeps every format the user had.
# usage: run_session_end.sh ORVEX ORVEX-MKDATA
# Exits 77 (skipped) when the X tools are missing.
set -uo pipefail
orvex=$1
mkdata=$2
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 77; }
done
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/session_end.sh"
work=$(mktemp -d)
after_runner rm -rf "$work"
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  xvfb_stop
  rm -rf "$work"
}
trap cleanup EXIT
# A runner ended by a signal (a test timeout, a stopped run) cleans up too:
# bash runs the EXIT trap only for an exit of its own.
trap 'exit 143' TERM INT HUP
xvfb_start "$work" 1024x768x24 || exit 1
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_SESSION_TYPE AT_SPI_BUS_ADDRESS

# The program in a folder of its own, on a small set put in use by the tool.
mkdir "$work/prog"
cp "$orvex" "$work/prog/orvex"
printf '%s\n' zip,city,state,county,area_code,utc_offset,observes_dst "84101,Salt Lake City,UT,Salt Lake,801,-7,1" \
  >"$work/set.csv"
"$mkdata" --date Test "$work/set.csv" "$work/prog" >/dev/null || exit 1
failures=0
fail() {
  echo "FAIL $name: $*" >&2
  [ -s "$dir/stderr" ] && head -5 "$dir/stderr" >&2
  failures=$((failures + 1))
}

# run NAME WINDOW-TITLE [FILE-SIZE-LIMIT-KB]: starts the program on
# $dir/ORVEX.INI (made by the caller), waits for the window of that title,
# sends SIGTERM and waits for the end; sets $status.
run() {
  local title=$2 limit=${3:-unlimited}
  mkdir -p -m 700 "$dir/run"
  ( ulimit -f "$limit"; exec env ORVEX_INI="$dir/ORVEX.INI" XDG_RUNTIME_DIR="$dir/run" "$work/prog/orvex" ) \
    >/dev/null 2>"$dir/stderr" &
  pid=$!
  status=
  if ! timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null; then
    fail "no window \"$title\""
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    pid=
    return
  fi
  kill -TERM "$pid"
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  if ! wait_for ended; then
    fail "still running after SIGTERM with \"$title\" open"
    kill -KILL "$pid"
  fi
  wait "$pid"
  status=$?
  pid=
}

new_case() {
  name=$1
  dir="$work/$name"
  mkdir "$dir"
}

# Files it cannot save to, with the start-up notice that says so open.
unsaveable() {
  case $1 in
    directory) mkdir "$dir/ORVEX.INI" ;;
    fifo) mkfifo "$dir/ORVEX.INI" ;;
    oversize) head -c $((9 << 20)) /dev/zero | tr '\0' 'x' >"$dir/ORVEX.INI" ;;
  esac
}
for kind in directory fifo oversize; do
  new_case "$kind"
  unsaveable "$kind"
  ls -l --time-style=+%s "$dir/ORVEX.INI" >"$dir/before" 2>&1
  [ -f "$dir/ORVEX.INI" ] && sha256sum "$dir/ORVEX.INI" >>"$dir/before"
  run "$kind" Error
  [ "$status" = 0 ] || fail "exit status $status"
  grep -q "could not be saved to $dir/ORVEX.INI" "$dir/stderr" || fail "no message on standard error"
  ls -l --time-style=+%s "$dir/ORVEX.INI" >"$dir/after" 2>&1
  [ -f "$dir/ORVEX.INI" ] && sha256sum "$dir/ORVEX.INI" >>"$dir/after"
  cmp -s "$dir/before" "$dir/after" || fail "the file changed"
done

# A file size limit: the save fails at the signal, with no box on the screen.
new_case file-size-limit
printf '[Misc]\nLast Search=2\n' >"$dir/ORVEX.INI"
cp "$dir/ORVEX.INI" "$dir/before"
run file-size-limit 'Orvex 2000' 1
[ "$status" = 0 ] || fail "exit status $status"
grep -q "could not be saved to $dir/ORVEX.INI: File too large" "$dir/stderr" || fail "no message on standard error"
cmp -s "$dir/before" "$dir/ORVEX.INI" || fail "the file changed"

# A file of nothing readable: the notice is open at the signal; the file is
# kept aside and a clean one saved.
new_case garbage
head -c 3000 /dev/urandom | tr -d '\n[' >"$dir/ORVEX.INI"
cp "$dir/ORVEX.INI" "$dir/before"
run garbage Error
[ "$status" = 0 ] || fail "exit status $status"
cmp -s "$dir/before" "$dir/ORVEX.INI.bad" || fail "ORVEX.INI.bad is not the old file"
head -n 1 "$dir/ORVEX.INI" | grep -qx '\[Misc\]' || fail "no clean file saved"

# Tray mode on a desktop without a tray: its notice is open at the signal;
# the closing steps save the settings all the same.
new_case tray-notice
printf '[Preferences]\nShow Method=1\n' >"$dir/ORVEX.INI"
run tray-notice 'Orvex 2000 Notice'
[ "$status" = 0 ] || fail "exit status $status"
grep -qx 'Window Size=640' "$dir/ORVEX.INI" && grep -qx 'Show Method=1' "$dir/ORVEX.INI" || fail "settings not saved"

# Fifteen formats beside a count of 0, saved at the end without a change.
new_case formats
{
  printf '[Zip Formats]\nNumber of Formats=0\n'
  for n in $(seq 1 15); do printf 'Zip Format %d=mine %d [ZIP]\n' "$n" "$n"; done
} >"$dir/ORVEX.INI"
run formats 'Orvex 2000'
[ "$status" = 0 ] || fail "exit status $status"
grep -qx 'Number of Formats=15' "$dir/ORVEX.INI" || fail "count not 15"
for n in $(seq 1 15); do
  grep -qx "Zip Format $n=mine $n \[ZIP\]" "$dir/ORVEX.INI" || fail "format $n lost"
done

# A set in use through the link whose manifest is gone: the fatal error box
# is open at the signal.
new_case no-manifest
set_dir="$work/prog/$(readlink "$work/prog/data")"
mv "$set_dir/MANIFEST" "$work/MANIFEST.kept"
printf '[Misc]\nLast Search=2\n' >"$dir/ORVEX.INI"
run no-manifest 'FATAL ERROR'
[ "$status" = 1 ] || fail "exit status $status"
mv "$work/MANIFEST.kept" "$set_dir/MANIFEST"

[ "$failures" = 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "session end: the program ended at every signal, files as expected"
