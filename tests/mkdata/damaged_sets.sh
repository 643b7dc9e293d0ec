#!/usr/bin/env bash
# The real orvex-query and orvex-mkdata on data sets reached through the data
# link whose MANIFEST is gone or is no file (and whose CITY.DAT came from
# another set): every reader refuses the set with the usual message, --check
# reports it, --install refuses it; --install --rebuild-manifest takes a sound
# set without a manifest only. A directory of files without a manifest is
# still read and checked.
# usage: damaged_sets.sh ORVEX-MKDATA ORVEX-QUERY
set -uo pipefail
mkdata=$1
query=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

header=zip,city,state,county,area_code,utc_offset,observes_dst
printf '%s\n' "$header" "84101,Salt Lake City,UT,Salt Lake,801,-7,1" "10001,New York,NY,New York,212,-5,1" \
  "19901,Dover,DE,Kent,302,-5,1" >"$work/a.csv"
printf '%s\n' "$header" "00501,Holtsville,NY,Suffolk,631,-5,1" "10001,Manhattan Beach Plaza,NY,New York,212,-5,1" \
  "19901,Wyoming,DE,Kent,302,-5,1" "59001,Absarokee,MT,Stillwater,406,-7,1" >"$work/b.csv"
"$mkdata" --date A "$work/a.csv" "$work/A" >/dev/null || { echo "could not compile set A" >&2; exit 1; }
"$mkdata" --date B "$work/b.csv" "$work/B" >/dev/null || { echo "could not compile set B" >&2; exit 1; }

# expect CASE STATUS TEXT COMMAND...: the command exits with STATUS and its
# output holds TEXT.
expect() {
  local name=$1 status=$2 text=$3
  shift 3
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  if [ "$rc" != "$status" ] || [[ "$out" != *"$text"* ]]; then
    echo "FAIL $name: $* exited $rc (expected $status, with \"$text\"):" >&2
    echo "$out" | head -5 >&2
    failures=$((failures + 1))
  fi
}

# A copy of set A, its CITY.DAT taken from set B, its MANIFEST damaged.
damaged_set() {
  rm -rf "$work/set" "$work/out"
  cp -a "$work/A" "$work/set"
  local s="$work/set/$(readlink "$work/set/data")"
  cp "$work/B/data/CITY.DAT" "$s/CITY.DAT"
  rm -f "$s/MANIFEST"
  case $1 in
    deleted) ;;
    directory) mkdir "$s/MANIFEST" ;;
    fifo) mkfifo "$s/MANIFEST" ;;
    dev-null) ln -s /dev/null "$s/MANIFEST" ;;
    dangling) ln -s nowhere "$s/MANIFEST" ;;
  esac
}

manifest_message="The data set's manifest (MANIFEST) is damaged"
for damage in deleted directory fifo dev-null dangling; do
  damaged_set "$damage"
  expect "$damage: lookup" 2 "$manifest_message" "$query" --data "$work/set" lookup 10001
  expect "$damage: search" 2 "$manifest_message" "$query" --data "$work/set" city Dover
  expect "$damage: check" 1 "MANIFEST: " "$mkdata" --check "$work/set"
  expect "$damage: install" 1 "nothing was installed" "$mkdata" --install "$work/set" "$work/out"
  # The swapped CITY.DAT breaks the set's invariants: a new manifest must not vouch for it.
  expect "$damage: rebuild" 1 "nothing was installed" "$mkdata" --install --rebuild-manifest "$work/set" "$work/out"
  [ -e "$work/out/data" ] && { echo "FAIL $damage: a set was installed" >&2; failures=$((failures + 1)); }
done

# A sound set whose manifest is lost: refused, unless a new one is asked for.
rm -rf "$work/set" "$work/out"
cp -a "$work/A" "$work/set"
rm "$work/set/$(readlink "$work/set/data")/MANIFEST"
expect "sound set: install" 1 "MANIFEST: missing" "$mkdata" --install "$work/set" "$work/out"
expect "sound set: rebuild" 0 "installed" "$mkdata" --install --rebuild-manifest "$work/set" "$work/out"
expect "sound set: rebuilt check" 0 "its files match its manifest" "$mkdata" --check "$work/out"
expect "sound set: rebuilt lookup" 0 "New York, NY 10001" "$query" --data "$work/out" lookup 10001

# Files in a directory of their own, without a manifest, as a user may give them.
mkdir "$work/flat"
cp "$work/A/$(readlink "$work/A/data")"/*.DAT "$work/A/$(readlink "$work/A/data")"/*.IDX "$work/flat/"
expect "flat: lookup" 0 "New York, NY 10001" "$query" --data "$work/flat" lookup 10001
expect "flat: check" 0 "it has no manifest to check" "$mkdata" --check "$work/flat"
expect "flat: install" 1 "no manifest" "$mkdata" --install "$work/flat" "$work/out2"

[ "$failures" = 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
echo "damaged sets: every case refused or read as expected"
