#!/usr/bin/env bash
# Prints a short account of the tests that failed in a build folder's last
# ctest run: each failed check with its message and the program's last press
# record lines before it, or the last lines of a test that is not a gtest.
# A test's whole output can run to thousands of lines of desktop noise; this
# goes at the very end of the run, where a reader of a cut log still sees it.
# Usage: failure_digest.sh BUILD_DIR [MAX_CHARS]
set -uo pipefail
build=$1
max=${2:-1900}
dir="$build/Testing/Temporary"
[ -f "$dir/LastTestsFailed.log" ] && [ -f "$dir/LastTest.log" ] || exit 0
echo "== What failed"
awk -v max="$max" -v sep="$(printf -- "-%.0s" $(seq 58))" '
  function clip(s) { return length(s) > 180 ? substr(s, 1, 177) "..." : s }
  function out(s) {
    s = clip(s)
    if (used + length(s) + 1 > max) { if (!cut) print "(cut: see the test output above)"; cut = 1; return }
    used += length(s) + 1
    print s
  }
  FNR == NR { sub(/^[0-9]+:/, ""); failed[$0] = 1; next }
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  /^Output:$/ { inout = 0; n = 0; next }
  $0 == sep && n == 0 && !inout { inout = 1; next }
  inout && /^<end of output>$/ {
    inout = 0
    if (!(name in failed)) next
    out("-- " name)
    found = 0
    for (i = 1; i <= n; i++) {
      if (line[i] !~ /: Failure$/) continue
      found = 1
      # The press record just before the failed check says what the program did.
      shown = 0
      for (j = i - 1; j > 0 && shown < 3; j--) if (line[j] ~ /^orvex press log /) { rec[++shown] = line[j] }
      for (k = shown; k > 0; k--) out(rec[k])
      for (j = i; j <= n && j < i + 8; j++) {
        if (j > i && line[j] ~ /^\[/) break
        out(line[j])
      }
    }
    for (i = 1; i <= n; i++) if (line[i] ~ /^\[  FAILED  \] [A-Za-z_]+[.]/ && line[i] ~ /ms\)$/) out(line[i])
    if (!found) for (i = (n > 8 ? n - 7 : 1); i <= n; i++) out(line[i])
    next
  }
  inout { line[++n] = $0 }
' "$dir/LastTestsFailed.log" "$dir/LastTest.log"
