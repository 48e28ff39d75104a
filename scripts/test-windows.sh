#!/usr/bin/env bash
# Cross-builds the Windows module and its tests with mingw-w64 and runs the tests
# under Wine, headless, in a Wine prefix of its own that is deleted afterwards.
# The session tests compare the module's output with the native module's, which
# this script produces first from the native build. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${DRAVOLIMEX_NATIVE_BUILD:-build}
build=${DRAVOLIMEX_WINDOWS_BUILD:-build-windows}
jobs=${JOBS:-$(nproc)}

echo "-- native reference outputs ($native/)"
cmake -S . -B "$native" -G Ninja > /dev/null
cmake --build "$native" -j "$jobs" --target dravolimex-session-reference
reference="$PWD/$build/native-reference"
rm -rf "$reference"
mkdir -p "$reference"
"$native/bin/dravolimex-session-reference" "$reference"

echo "-- Windows module and tests ($build/)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DDRAVOLIMEX_NATIVE_REFERENCE="$reference" > /dev/null
cmake --build "$build" -j "$jobs"

# A fresh prefix per run; no display is needed or used.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"

cleanup() {
  wineserver -k 2> /dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT

# One Wine server for the whole run, started before the prefix so that Wine's
# own background services attach to it with no output: started by a test
# instead, they would hold ctest's output pipe open and each test would wait
# for them to exit.
mkdir -p "$WINEPREFIX"
wineserver -p
echo "-- Wine prefix"
wineboot -i > /dev/null 2>&1
echo "-- tests under Wine"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
