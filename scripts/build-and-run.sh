#!/usr/bin/env bash
# Builds everything, then filters the sample image through the plug-in module
# with the host program, as an image editor would run the filter.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== building (build/) =="
cmake -S . -B build -G Ninja > /dev/null
cmake --build build -j "$(nproc)"

echo
echo "== building the Windows module (build-windows/) =="
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" > /dev/null
cmake --build build-windows -j "$(nproc)" --target Dravolimex

sample=tools/host/sample/sample-64x48.ppm
run() {  # output, settings...
  local out=$1; shift
  echo
  echo "== build/bin/dravolimex-host $sample $out $* =="
  build/bin/dravolimex-host "$sample" "$out" "$@"
}
run build/sample-defaults.ppm
run build/sample-atrous.ppm ScV1=1.5 ScV2=1.25 Ints=100
run build/sample-gaussian.ppm KERN=2 ScV1=1.5 LmMo=false Ints=100
echo
echo "The filtered images are in build/: sample-defaults.ppm, sample-atrous.ppm, sample-gaussian.ppm."
echo "The Windows module is build-windows/bin/Dravolimex.8bf."
