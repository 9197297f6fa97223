#!/usr/bin/env bash
# Installs clang, builds the libFuzzer targets and runs each for a while.
#   scripts/fuzz.sh [SECONDS]     (default 60 per target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
EXTRA_PACKAGES="clang-14 libclang-rt-14-dev" "$root/scripts/deps.sh"
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')
for src in "$root"/fuzz/*_fuzz.cpp; do
  t=$(basename "$src" .cpp)
  corpus="$root/fuzz/corpus/${t%_fuzz}"
  work=$(mktemp -d)
  echo "== $t for $seconds s"
  "$build/bin/$t" -max_total_time="$seconds" -print_final_stats=1 "$work" "$corpus"
  rm -rf "$work"
done
