#!/usr/bin/env bash
# Builds the shipped configuration with the benchmarks and prints their table.
#   bench/run.sh                 all benchmarks
#   bench/run.sh run|ipp         only the whole runs or only the layer
#   BENCH_FILTER=regex bench/run.sh ipp   a subset (Google Benchmark filter)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVOLIMEX_BENCH=ON -DDRAVOLIMEX_TESTS=OFF > /dev/null
cmake --build "$dir" -j 3 --target bench_run bench_ipp > /dev/null

which=${1:-all}
filter=${BENCH_FILTER:-.}
out="$dir/results"
mkdir -p "$out"
lscpu | sed -n 's/^Model name: *//p' | head -1 > "$out/machine.txt"
if [ "$which" = all ] || [ "$which" = ipp ]; then
  "$dir/bench/bench_ipp" --benchmark_filter="$filter" --benchmark_format=json --benchmark_out="$out/ipp.json" \
    --benchmark_out_format=json > /dev/null
  python3 bench/table.py "$out/ipp.json"
fi
if [ "$which" = all ] || [ "$which" = run ]; then
  "$dir/bench/bench_run" --benchmark_filter="$filter" --benchmark_format=json --benchmark_out="$out/run.json" \
    --benchmark_out_format=json > /dev/null
  python3 bench/table.py "$out/run.json"
fi
