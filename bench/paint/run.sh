#!/usr/bin/env bash
# Builds and runs the keystroke-to-paint benchmark on a private X server
# (Xvfb -noreset). Arguments: [rounds, 30 by default] [accessibility: on|off, on by default]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
cmake --build "$build" --target paint_bench orvex orvex_dataset -j2 >/dev/null
"$top/tests/desktop/run_desktop.sh" "$build/bench/paint_bench" "$@"
