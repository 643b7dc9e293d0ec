#!/usr/bin/env bash
# Side by side: orvex's distance questions and the zipcodes npm library's
# radius and lookupByCoords on the same questions, whole process and per
# question. Run by hand after a build; needs node and dataset/node_modules
# (cd dataset && npm ci --ignore-scripts).
#   bench/radius/compare.sh [BUILD_DIR] [ZIP] [MILES]
# Without ZIP, the densest ZIP code (bench_search finds it) is used.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
zip=${2:-}
miles=${3:-100}
places=("40.75,-73.99" "52,179.9" "90,0" "-90,0" "0,0")

per_question=$("$build/bench/bench_search" --benchmark_filter='^(near/100mi|at/)' --benchmark_format=csv 2>/dev/null)
if [ -z "$zip" ]; then
  zip=$(printf '%s\n' "$per_question" | sed -n 's|^"near/100mi/\([0-9]*\)".*|\1|p')
fi

whole() {  # milliseconds of wall time for the whole command
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

echo "Question: ZIP codes within $miles miles of $zip; nearest ZIP code to ${places[*]}"
echo
echo "orvex, per question (bench_search, CPU time):"
printf '%s\n' "$per_question" | awk -F, 'NR > 1 && $1 ~ /near|at/ { gsub(/"/, "", $1); printf "  %-22s %8.1f us\n", $1, $4 }'
echo "orvex, whole process (orvex-query, wall time):"
echo "  near $zip $miles: $(whole "$build/orvex/orvex-query" --data "$build/orvex" near "$zip" "$miles") ms" \
     "($("$build/orvex/orvex-query" --data "$build/orvex" near "$zip" "$miles" | wc -l) answers)"
for p in "${places[@]}"; do
  echo "  at ${p/,/ }: $(whole "$build/orvex/orvex-query" --data "$build/orvex" at "${p%,*}" "${p#*,}") ms"
done
echo
echo "zipcodes npm library:"
start=$(date +%s%N)
node "$here/zipcodes_radius.js" "$zip" "$miles" "${places[@]}" | sed 's/^/  /'
end=$(date +%s%N)
echo "  whole process with all questions: $(((end - start) / 1000000)) ms"
start=$(date +%s%N)
node -e "const z = require('$here/../../dataset/node_modules/zipcodes'); z.radius('$zip', $miles);"
end=$(date +%s%N)
echo "  whole process, one radius question: $(((end - start) / 1000000)) ms"
