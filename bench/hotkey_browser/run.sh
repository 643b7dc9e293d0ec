#!/usr/bin/env bash
# Builds and runs the browser hot key benchmark in a desktop session of its own.
# Arguments: x11|sway [rounds [firefox|chromium [typing]]]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
session=${1:-x11}
shift || true
cmake --build "$build" --target browser_bench orvex -j2 >/dev/null
"$top/tests/browsers/run_browsers.sh" "$session" "$build/orvex/orvex" "$build/bench/browser_bench" "$@"
