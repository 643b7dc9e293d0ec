#!/usr/bin/env bash
# Builds and runs the Wayland hot key benchmark in a headless sway session.
# Arguments: [repetitions] [source: 1 calling field, 2 clipboard] [bus: the bus call alone];
# without a source, both are measured, each in a session of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
cmake --build "$build" --target wayland_hotkey_bench orvex orvex_desktop_target -j2 >/dev/null
reps=${1:-200}
for source in ${2:-1 2}; do
  "$top/tests/wayland/run_wayland.sh" "$build/orvex/orvex" "$build/bench/wayland_hotkey_bench" "$reps" "$source" ${3:+"$3"}
done
