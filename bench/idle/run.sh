#!/usr/bin/env bash
# Builds and runs the idle benchmark on a private X server (Xvfb -noreset).
# Arguments: [seconds measured per case, 60 by default]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
cmake --build "$build" --target idle_bench orvex -j2 >/dev/null
"$top/tests/desktop/run_desktop.sh" "$build/bench/idle_bench" "$@"
