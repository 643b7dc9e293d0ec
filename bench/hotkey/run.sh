#!/usr/bin/env bash
# Builds and runs the hot key benchmark on a private X server.
# Arguments: [repetitions] [source: 1 calling field, 2 clipboard]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
cmake --build "$build" --target hotkey_bench orvex orvex_desktop_target -j2 >/dev/null
"$top/tests/desktop/run_desktop.sh" "$build/bench/hotkey_bench" "$@"
