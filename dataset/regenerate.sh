#!/usr/bin/env bash
# Rebuilds zipcodes.csv and areacodes.csv from the public sources named in
# NOTICE: the npm packages pinned in package-lock.json and Debian's tzdata.
# Needs node/npm and python3 (with zoneinfo reading /usr/share/zoneinfo).
# The build never runs this: it compiles the committed tables.
#   ./regenerate.sh          rewrite the tables in place
#   ./regenerate.sh --check  rebuild them aside and compare with the committed ones
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-write}
case "$mode" in write|--check) ;; *) echo "usage: $0 [--check]" >&2; exit 2 ;; esac

# The data's date: the month and year of the newest source (google-libphonenumber
# 3.2.48, published October 2026; see NOTICE for the others).
DATA_DATE="October 2026"

npm ci --no-audit --no-fund --ignore-scripts >/dev/null
if command -v dpkg-query >/dev/null; then
  echo "tzdata $(dpkg-query -W -f='${Version}' tzdata 2>/dev/null || echo unknown)" >&2
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
node scripts/extract.js > "$tmp/extract.json"
PYTHONDONTWRITEBYTECODE=1 PYTHONTZPATH=/usr/share/zoneinfo python3 scripts/build_table.py "$tmp/extract.json" "$tmp"
printf '%s\n' "$DATA_DATE" > "$tmp/DATA_DATE"

if [ "$mode" = --check ]; then
  status=0
  for f in zipcodes.csv areacodes.csv DATA_DATE; do
    if cmp -s "$tmp/$f" "$f"; then echo "$f: same as committed" >&2
    else echo "$f: differs from the committed table" >&2; status=1; fi
  done
  exit $status
fi
mv "$tmp/zipcodes.csv" "$tmp/areacodes.csv" "$tmp/DATA_DATE" .
echo "wrote zipcodes.csv, areacodes.csv and DATA_DATE" >&2
