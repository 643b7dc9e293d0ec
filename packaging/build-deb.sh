#!/usr/bin/env bash
# Builds the Debian package of Orvex 2000: build/orvex_<version>_<arch>.deb.
# Installs the build dependencies first when run as root (scripts/deps.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVEX_BUILD_DIR:-$top/build}
"$top/scripts/deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target package
ls "$build"/orvex_*.deb
