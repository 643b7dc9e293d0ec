#!/usr/bin/env bash
# Builds everything and runs every test: the full build (unit, GUI, desktop
# and command-line tests), then the core again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a short while. Each
# stage's time is reported at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/build_dir.sh"
jobs=$(nproc)
fuzz_seconds=${ORVEX_FUZZ_SECONDS:-20}
times=()
stage_start=$SECONDS
stage_done() {
  times+=("$(printf '%-34s %4d s' "$1" $((SECONDS - stage_start)))")
  stage_start=$SECONDS
}

"$top/scripts/deps.sh" --tests
stage_done "packages"

echo "== Full build and tests"
configure_build "$top" "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$top/build" -j"$jobs"
stage_done "full build"
# The slowest tests first, so that the last minutes are not one long test
# running alone: ctest orders by the times of earlier runs, and a new build
# folder starts from the times recorded here.
costs="$top/build/Testing/Temporary/CTestCostData.txt"
[ -f "$costs" ] || { mkdir -p "$(dirname "$costs")" && cp "$top/tests/ctest_costs.txt" "$costs"; }
# On a failure, a short account of it comes last, where a cut log keeps it.
run_ctest() {
  local dir=$1 rc=0
  shift
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@") || rc=$?
  [ $rc -eq 0 ] || { bash "$top/scripts/failure_digest.sh" "$dir"; exit $rc; }
}
run_ctest "$top/build"
stage_done "tests"

echo "== Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_build "$top" "$top/build-san" -DCMAKE_BUILD_TYPE=Debug -DORVEX_GUI=OFF -DORVEX_BENCH=OFF \
  -DORVEX_SANITIZE=ON -DORVEX_DATASET=OFF
cmake --build "$top/build-san" -j"$jobs"
stage_done "sanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$top/build-san" -L core
stage_done "sanitizer tests"

echo "== Fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ configure_build "$top" "$top/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DORVEX_GUI=OFF \
  -DORVEX_BENCH=OFF -DORVEX_DATASET=OFF -DORVEX_FUZZ=ON
cmake --build "$top/build-fuzz" -j"$jobs"
stage_done "fuzz build"
shopt -s nullglob
for f in "$top"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  corpus="$top/build-fuzz/corpus/$(basename "$f")"
  mkdir -p "$corpus"
  echo "-- $(basename "$f")"
  # A timed run ends without the target's own clean-up: its files go to a
  # folder removed here.
  fuzz_tmp=$(mktemp -d)
  rc=0
  TMPDIR=$fuzz_tmp "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 3 || rc=$?
  rm -rf "$fuzz_tmp"
  [ "$rc" = 0 ] || exit "$rc"
done
stage_done "fuzz runs"
echo "== Time by stage"
printf '%s\n' "${times[@]}"
echo "All test stages passed."
