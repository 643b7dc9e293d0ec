#!/usr/bin/env bash
# Builds Orvex 2000 with the bundled national data set and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
build="$top/build"
source "$top/scripts/build_dir.sh"
configure_build "$top" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
exec "$build/orvex/orvex" "$@"
