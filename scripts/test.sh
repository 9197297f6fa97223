#!/usr/bin/env bash
# Installs what is missing, builds with the sanitizers, checks the house
# layout and rules (scripts/style.sh), runs every test headless, then builds
# the fuzz targets with clang and runs each briefly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
. "$root/scripts/runtime_dir.sh"
build="$root/build/test"
[ -f "$build/build.ninja" ] || echo "Building the programs and tests with the sanitizers (the first build takes a few minutes)..."
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON
cmake --build "$build" -j "$(nproc)"
# The house layout and rules (CODING.md) hold before anything runs.
"$root/scripts/style.sh"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
# A short run of every fuzz target catches a parser that regressed.
"$root/scripts/fuzz.sh" --parallel 15
