#!/usr/bin/env bash
# The account of failures that ends a failed test run: from a ctest log of
# one failed gtest program (with press record lines), one failed script and
# one passed test, it names both failures with their messages and the record
# just before the failed check, leaves the passed test out, and keeps within
# its size.
set -euo pipefail
digest=$(cd "$(dirname "$0")/../../scripts" && pwd)/failure_digest.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Testing/Temporary"
sep=$(printf -- '-%.0s' $(seq 58))
section() {  # NAME then the output lines on stdin
  printf '1/3 Testing: %s\n1/3 Test: %s\nCommand: "x"\nOutput:\n%s\n' "$1" "$1" "$sep"
  cat
  printf '<end of output>\nTest time =   1.00 sec\n%s\n' "$sep"
}
{
  section browser_hotkeys_sway <<'OUT'
[ RUN      ] BrowserHotKeys.Firefox
orvex press log 0.5 ms: start: the earliest line
orvex press log 1.0 ms: start: creating the window
orvex press log 10.0 ms: press 23 window 0
orvex press log 20.0 ms: read: nothing through a search of every program in 9 ms
../tests/browsers/browser_hotkeys_test.cpp:105: Failure
Value of: waitUntil([] { return BoxShown("Orvex 2000 Error"); }, 20000)
  Actual: false
Expected: true
 (the program crashed)
[  FAILED  ] BrowserHotKeys.Firefox (21470 ms)
[ RUN      ] BrowserHotKeys.Chromium
[       OK ] BrowserHotKeys.Chromium (10 ms)
OUT
  section install_prefix <<'OUT'
line one
the install left bin/orvex out
OUT
  section core_passed <<'OUT'
../tests/x.cpp:1: Failure
OUT
} >"$work/Testing/Temporary/LastTest.log"
printf '2:browser_hotkeys_sway\n142:install_prefix\n' >"$work/Testing/Temporary/LastTestsFailed.log"

out=$(bash "$digest" "$work")
fail() { echo "FAILED: $1"; echo "$out"; exit 1; }
for want in "-- browser_hotkeys_sway" "read: nothing through a search" "browser_hotkeys_test.cpp:105: Failure" \
            "(the program crashed)" "[  FAILED  ] BrowserHotKeys.Firefox (21470 ms)" "-- install_prefix" \
            "the install left bin/orvex out"; do
  grep -qF -- "$want" <<<"$out" || fail "no \"$want\""
done
grep -qF "the earliest line" <<<"$out" && fail "more of the record than the last lines before the check"
grep -qF "core_passed" <<<"$out" && fail "a passed test shown"
small=$(bash "$digest" "$work" 200)
[ "${#small}" -le 300 ] && grep -qF "(cut" <<<"$small" || { out=$small; fail "the size bound not kept"; }
echo "failure digest: as expected"
