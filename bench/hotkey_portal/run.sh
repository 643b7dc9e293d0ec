#!/usr/bin/env bash
# Builds and runs the portal hot key benchmark on a private X server with a
# session bus of its own, where it starts the portal service of the tests.
# Arguments: [repetitions] [source: 1 calling field, 2 clipboard]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVEX_BUILD:-$top/build}
cmake --build "$build" --target portal_hotkey_bench orvex orvex_desktop_target orvex_fake_portal -j2 >/dev/null
"$top/tests/desktop/run_desktop.sh" "$build/bench/portal_hotkey_bench" "$@"
