#!/usr/bin/env bash
# Builds everything and runs every test: the full build (unit, GUI, desktop
# and command-line tests), then the core again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a short while.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" --tests
jobs=$(nproc)
fuzz_seconds=${ORVEX_FUZZ_SECONDS:-20}

echo "== Full build and tests"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$jobs"
(cd "$top/build" && ctest --output-on-failure -j"$jobs")

echo "== Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-san" -DCMAKE_BUILD_TYPE=Debug -DORVEX_GUI=OFF -DORVEX_BENCH=OFF \
  -DORVEX_SANITIZE=ON -DORVEX_DATASET=OFF >/dev/null
cmake --build "$top/build-san" -j"$jobs"
(cd "$top/build-san" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$jobs" -L core)

echo "== Fuzz targets (${fuzz_seconds}s each)"
CC=clang CXX=clang++ cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_BUILD_TYPE=Debug -DORVEX_GUI=OFF \
  -DORVEX_BENCH=OFF -DORVEX_DATASET=OFF -DORVEX_FUZZ=ON >/dev/null
cmake --build "$top/build-fuzz" -j"$jobs"
shopt -s nullglob
for f in "$top"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  corpus="$top/build-fuzz/corpus/$(basename "$f")"
  mkdir -p "$corpus"
  echo "-- $(basename "$f")"
  "$f" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 3
done
echo "All test stages passed."
