#!/usr/bin/env bash
# Installs what is missing, makes a release build and starts one program from
# the build's output folder, where its files are laid out beside it.
#   scripts/run.sh corvane|ardeny|tallyrec [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-}
case "$program" in
  corvane|ardeny|tallyrec) shift ;;
  *) echo "usage: scripts/run.sh corvane|ardeny|tallyrec [ARGS...]" >&2; exit 2 ;;
esac
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exe="$build/bin/$program"
if [ ! -x "$exe" ]; then
  echo "$program is not built yet: this checkout does not have it." >&2
  exit 1
fi
cd "$build/bin"
exec "$exe" "$@"
