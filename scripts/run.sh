#!/usr/bin/env bash
# Installs what is missing, makes a release build and starts one program from
# the build's output folder, where its files are laid out beside it.
#   scripts/run.sh corvane|ardeny|tallyrec [ARGS...]
#                           (ardeny FILE.RQZ plays that backup file)
#   scripts/run.sh demo     the viewer against the fake DVR of tests/fakes on
#                           127.0.0.1, with throwaway settings
#   scripts/run.sh demo-player
#                           the backup player on a sample backup of three parts
#                           (tests/fakes/demo_backup.py) that the fixture
#                           writer of tests/fakes makes
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-}
demo=0
case "$program" in
  corvane|ardeny|tallyrec) shift ;;
  demo) shift; program=corvane; demo=1 ;;
  demo-player) shift; program=ardeny; demo=2 ;;
  *) echo "usage: scripts/run.sh corvane|ardeny|tallyrec|demo|demo-player [ARGS...]" >&2; exit 2 ;;
esac
# The programs are desktop windows: without a graphical session the toolkit
# could only abort, after the build, with a message that helps nobody.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
$program needs a graphical session, and none is set (neither DISPLAY nor WAYLAND_DISPLAY).
Run this from a terminal of a desktop session, or through ssh -X; on a machine
without a screen, start a virtual one first:  Xvfb :99 & export DISPLAY=:99
MSG
  exit 1
fi
"$root/scripts/deps.sh"
. "$root/scripts/runtime_dir.sh"
build="$root/build/release"
[ -f "$build/build.ninja" ] || echo "Building the programs (the first build takes a few minutes)..."
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
exe="$build/bin/$program"
if [ ! -x "$exe" ]; then
  echo "$program is not built yet: this checkout does not have it." >&2
  exit 1
fi
cd "$build/bin"
[ "$demo" -ne 0 ] || exec "$exe" "$@"

# Demo: a fake DVR streaming four channels, and the viewer pointed at it with
# a settings folder of its own, so the user's settings stay untouched.
scratch=$(mktemp -d)
fake_pid=""
cleanup() {
  if [ -n "$fake_pid" ]; then
    kill "$fake_pid" 2>/dev/null || true
    wait "$fake_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "$demo" -eq 2 ]; then
  # Four channels with a tone on audio channel 1, in the file and two parts
  # beside it, so the file list shows as well.
  python3 "$root/tests/fakes/demo_backup.py" "$scratch/sample.json"
  echo "writing a sample backup into $scratch ..."
  python3 "$root/tests/fakes/backup_writer.py" "$scratch/sample.json" "$scratch/backup" --lines "$scratch/manifest.txt"
  "$exe" "$scratch/backup/sample.RQZ" "$@"
  exit
fi

python3 "$root/tests/fakes/fake_dvr.py" --demo --size 720x240 --log "$scratch/dvr.log" >"$scratch/port" &
fake_pid=$!
port=""
for _ in $(seq 1 150); do
  port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$scratch/port")
  [ -n "$port" ] && break
  kill -0 "$fake_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "the fake DVR did not start" >&2
  exit 1
fi
mkdir -p "$scratch/config/Corvane"
printf '[Setting]\r\nHost IPAddress=127.0.0.1\r\nHost Port=%s\r\nUser ISeed=admin\r\nUser PSeed=admin\r\n' \
  "$port" >"$scratch/config/Corvane/Corvane.ini"
echo "fake DVR on 127.0.0.1:$port; press the connect button"
XDG_CONFIG_HOME="$scratch/config" "$exe" "$@"
