#!/usr/bin/env bash
# Builds and runs the Wayland hot key benchmark in a headless sway session.
# Arguments: [repetitions] [source: 1 calling field, 2 clipboard] [bus: the bus call alone]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
cmake --build "$build" --target wayland_hotkey_bench orvex orvex_desktop_target -j2 >/dev/null
"$top/tests/wayland/run_wayland.sh" "$build/orvex/orvex" "$build/bench/wayland_hotkey_bench" "$@"
