#!/usr/bin/env bash
# Runs every benchmark of one native build folder: the engines on their own
# (Google Benchmark), then the whole plug-ins against third-party peers.
#   bench/run.sh BUILD_DIR [plugin_compare options]
set -euo pipefail
dir="$1/bench"
shift
for engine in trommex_bench trommexfixed_bench brakkum2_bench; do
  echo "== $engine (engine alone; processor time per output frame)"
  "$dir/$engine" --benchmark_min_time=0.5
  echo
done
echo "== plugin_compare (whole plug-ins through the host harness)"
"$dir/plugin_compare" "$@"
