#!/usr/bin/env bash
# Builds and runs the browser hot key benchmark in a desktop session of its own.
# Arguments: x11|sway [rounds [firefox|chromium|chromium-defaults [typing]]]
# Without a browser named, each browser gets a session of its own (Chromium
# started on sway in the session Firefox had just left ended at times).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
session=${1:-x11}
rounds=${2:-20}
cmake --build "$build" --target browser_bench orvex -j2 >/dev/null
if [ $# -ge 3 ]; then
  exec "$top/tests/browsers/run_browsers.sh" "$session" "$build/orvex/orvex" "$build/bench/browser_bench" "$rounds" "${@:3}"
fi
for browser in firefox chromium chromium-defaults; do
  "$top/tests/browsers/run_browsers.sh" "$session" "$build/orvex/orvex" "$build/bench/browser_bench" "$rounds" "$browser"
done
