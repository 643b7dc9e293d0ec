#!/usr/bin/env bash
# Builds and runs the typing benchmark on a private X server.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
cmake --build "$build" --target typing_bench orvex_desktop_target -j2 >/dev/null
"$top/tests/desktop/run_desktop.sh" "$build/bench/typing_bench" "$@"
