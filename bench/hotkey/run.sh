#!/usr/bin/env bash
# Builds and runs the hot key benchmark on a private X server.
# Arguments: [repetitions] [source: 1 calling field, 2 clipboard]; without a
# source, both are measured, each on a server of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
cmake --build "$build" --target hotkey_bench orvex orvex_desktop_target -j2 >/dev/null
reps=${1:-200}
for source in ${2:-1 2}; do
  "$top/tests/desktop/run_desktop.sh" "$build/bench/hotkey_bench" "$reps" "$source"
done
