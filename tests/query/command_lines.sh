#!/usr/bin/env bash
# The command lines of the three programs as a careless user types them:
# each gives its documented exit status with a clear message. File system
# errors end as input/output errors (3), never as an abort; unknown options,
# stray arguments and missing values are refused; the windowing library's own
# options still pass.
# usage: command_lines.sh ORVEX-MKDATA ORVEX-QUERY [ORVEX]
set -uo pipefail
mkdata=$1
query=$2
orvex=${3:-}
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
cd "$work" || exit 1

printf '%s\n' zip,city,state,county,area_code,utc_offset,observes_dst "84101,Salt Lake City,UT,Salt Lake,801,-7,1" \
  "10001,New York,NY,New York,212,-5,1" >a.csv
"$mkdata" --date A a.csv set >/dev/null || { echo "could not compile the set" >&2; exit 1; }
ln -s loop loop
long=$(printf 'x%.0s' {1..300})
touch plain
export ORVEX_INI=$work/ORVEX.INI XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
# No session bus: a request to a running instance finds none.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
mkdir -m 700 run

# case STATUS TEXT COMMAND...
case_() {
  local status=$1 text=$2
  shift 2
  local out rc
  out=$(timeout -k 10 60 "$@" 2>&1 </dev/null)
  rc=$?
  if [ "$rc" != "$status" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL: $* exited $rc (expected $status, with \"$text\"):" >&2
    echo "$out" | head -5 >&2
    failures=$((failures + 1))
  fi
}

loop_text="Too many levels of symbolic links"
long_text="File name too long"

# orvex-mkdata: every mode on paths the system cannot look at.
case_ 3 "loop: $loop_text" "$mkdata" --check loop
case_ 3 "$long_text" "$mkdata" --check "$long"
case_ 3 "$loop_text" "$mkdata" --check loop/set
case_ 3 "$loop_text" "$mkdata" --install loop set2
case_ 3 "$loop_text" "$mkdata" --install set loop/out
case_ 3 "$long_text" "$mkdata" --install set "$long/out"
case_ 3 "$loop_text" "$mkdata" a.csv loop/out
case_ 3 "$long_text" "$mkdata" a.csv "$long"
case_ 3 "loop" "$mkdata" loop set2
case_ 1 "plain: not a directory" "$mkdata" --check plain
if [ "$(id -u)" != 0 ]; then
  mkdir -p shut/set && chmod 000 shut
  case_ 3 "Permission denied" "$mkdata" --check shut/set
  case_ 3 "Permission denied" "$mkdata" --install set shut/out
fi
# orvex-mkdata: options.
case_ 2 "--date needs a text" "$mkdata" --date
case_ 2 "--date needs a text" "$mkdata" a.csv out --date
case_ 2 "unknown option --bogus" "$mkdata" --install --bogus set out
case_ 2 "usage" "$mkdata" --install set
case_ 2 "usage" "$mkdata" --check

# orvex-query: the same paths, and its options.
case_ 1 "No matching state abbreviations found" "$query" --data set state ZZ new
case_ 1 "No matching state abbreviations found" "$query" --data set --state ZZ city new
case_ 1 "No matching state abbreviations found" "$query" --data set --state ZZ county new
case_ 0 "Salt Lake City" "$query" --data set --state ut city salt
case_ 1 "--ini needs a file" "$query" --data set --ini "" zip 8
case_ 1 "--data needs a directory" "$query" --data "" zip 8
case_ 0 "$loop_text" "$query" --data set --ini loop zip 841
case_ 0 "$long_text" "$query" --data set --ini "$long" zip 841
case_ 2 "FATAL ERROR" "$query" --data loop zip 841
case_ 2 "FATAL ERROR" "$query" --data "$long" zip 841

# The distance modes: a set without coordinates, and bad questions on one with them.
printf '%s\n' zip,city,state,county,area_code,utc_offset,observes_dst,latitude,longitude \
  "84101,Salt Lake City,UT,Salt Lake,801,-7,1,40.7561,-111.8999" "10001,New York,NY,New York,212,-5,1,40.750636,-73.997177" \
  "09001,APO,AA,,,,,," >p.csv
"$mkdata" --date A p.csv pts >/dev/null || { echo "could not compile the set with coordinates" >&2; exit 1; }
case_ 1 "This data set has no coordinates" "$query" --data set near 10001 5
case_ 1 "This data set has no coordinates" "$query" --data set at 40 -74
case_ 0 "84101 Salt Lake City, UT (Salt Lake) (801)" "$query" --data pts distance 10001 84101
case_ 0 "  1968.1 mi (3167.3 km)" "$query" --data pts distance 10001 84101
case_ 0 "10001 0.0 km" "$query" --data pts near 10001 3200 --km --format "[ZIP] [DISTANCE]"
case_ 0 "84101" "$query" --data pts at 41 -112
case_ 1 "\"1000\" is not a five-digit ZIP code" "$query" --data pts near 1000 5
case_ 1 "No valid entries found for zip code 12345" "$query" --data pts near 12345 5
case_ 1 "ZIP code 09001 has no coordinates" "$query" --data pts distance 10001 09001
case_ 1 "The distance \"-5\" is not a number from 0 to 12451 miles" "$query" --data pts near 10001 -5
case_ 1 "The distance \"99999\" is not a number" "$query" --data pts near 10001 99999
case_ 1 "The latitude \"91\" is not a number of degrees from -90 to 90" "$query" --data pts at 91 0
case_ 1 "The longitude \"east\" is not a number" "$query" --data pts at 0 east
case_ 1 "near needs a ZIP code and a distance" "$query" --data pts near 10001
case_ 1 "--km goes with near only" "$query" --data pts at 0 0 --km

# orvex: requests to the running instance; nothing may start here.
if [ -n "$orvex" ]; then
  case_ 2 "one request at a time" "$orvex" --hotkey 3 --show
  case_ 2 "one request at a time" "$orvex" --show --hotkey 3
  case_ 2 "one request at a time" "$orvex" --show --show
  case_ 2 "unknown option --bogus" "$orvex" --bogus
  case_ 2 "unknown option -x" "$orvex" -x --show
  case_ 2 "unexpected argument \"extra\"" "$orvex" --show extra
  case_ 2 "unexpected argument \"extra\"" "$orvex" extra
  case_ 2 "-platform needs a value" "$orvex" --show -platform
  # The windowing library's own options pass, with one dash or two.
  case_ 1 "orvex:" "$orvex" -platform offscreen --show
  case_ 1 "orvex:" "$orvex" --platform offscreen --show
  case_ 1 "\"99\" is not a hot key number" "$orvex" --platform=offscreen -reverse --hotkey 99
  case_ 0 "Usage: orvex" "$orvex" --help
fi

[ "$failures" = 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "command lines: every case gave its status and message"
