#!/usr/bin/env bash
# Builds the shipped configuration with the benchmarks and prints their table.
#   bench/run.sh                 all benchmarks
#   bench/run.sh run|ipp|host    only the whole runs, the layer, or the file runs through the host program
#   BENCH_FILTER=regex bench/run.sh ipp   a subset (Google Benchmark filter)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRAVOLIMEX_BENCH=ON -DDRAVOLIMEX_TESTS=OFF > /dev/null
cmake --build "$dir" -j 3 --target bench_run bench_ipp bench_make_ppm dravolimex-host > /dev/null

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
if [ "$which" = all ] || [ "$which" = host ]; then
  # A 6000 x 4000 16-bit file through the host program, a fresh process each time.
  [ -f "$out/photo-6000x4000.ppm" ] || "$dir/bench/bench_make_ppm" 6000 4000 "$out/photo-6000x4000.ppm"
  python3 bench/host_run.py "$dir/bin/dravolimex-host" "$out/photo-6000x4000.ppm" "$out/filtered.ppm" \
    "${BENCH_RUNS:-5}" "$out/run.json"
fi
