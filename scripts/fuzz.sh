#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them; prints per target the
# executions per second and what was found, and fails when anything was.
#   scripts/fuzz.sh [SECONDS]             each target in turn, SECONDS (default 60) on all cores
#   scripts/fuzz.sh --parallel SECONDS    all targets at once, one process each (the test command)
# Findings are kept in build/fuzz/findings/<target>/; new inputs that reach
# more code in build/fuzz/found/<target>/ (the seed corpora stay untouched).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=turns
if [ "${1:-}" = "--parallel" ]; then
  mode=parallel
  shift
fi
seconds=${1:-60}
"$root/scripts/deps.sh"
build="$root/build/fuzz"
targets=$(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCORVANE_FUZZ=ON -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(for t in $targets; do echo "${t}_fuzz"; done)

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1
# Leaks are findings here, whatever the caller turned off for the tests.
export ASAN_OPTIONS=detect_leaks=1
# Runs target $1 for $2 seconds with $3 processes (1: in this process).
run_target() {
  local t=$1 secs=$2 jobs=$3
  local found="$build/found/$t" findings="$build/findings/$t" log="$build/logs/$t.log"
  mkdir -p "$found" "$findings" "$(dirname "$log")"
  local args=(-max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$findings/")
  [ -f "$root/fuzz/$t.dict" ] && args+=(-dict="$root/fuzz/$t.dict")
  [ -f "$root/fuzz/$t.options" ] && read -r -a more <"$root/fuzz/$t.options" && args+=("${more[@]}")
  [ "$jobs" -gt 1 ] && args+=(-fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  # Scratch files and the event log of a target stay in its own folder.
  (cd "$found" && "$build/bin/${t}_fuzz" "${args[@]}" "$found" "$root/fuzz/corpus/$t") >"$log" 2>&1 || true
}

# One line per target: executions per second, runs, findings.
report() {
  local t=$1 log="$build/logs/$1.log" findings="$build/findings/$1"
  local rate runs list
  rate=$(grep -oE 'exec/s:? [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+$' || echo 0)
  runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || echo 0)
  list=$(cd "$findings" && ls | grep -E '^(crash|leak|timeout|oom)-' || true)
  if [ -z "$list" ] && grep -qE '^==[0-9]+==ERROR|runtime error:|deadly signal' "$log"; then
    list="(a report without an input: see $log)"
  fi
  if [ -z "$list" ]; then
    printf '%-14s %8s exec/s %10s runs  found nothing\n' "$t" "$rate" "${runs:-0}"
    return 0
  fi
  printf '%-14s %8s exec/s %10s runs  FOUND in %s: %s\n' "$t" "$rate" "${runs:-0}" "$findings" "$(echo $list)"
  return 1
}

# Findings of an earlier run would be reported again.
for t in $targets; do rm -rf "$build/findings/$t"; done
if [ "$mode" = parallel ]; then
  export -f run_target
  export root build
  echo "Fuzzing ${targets//$'\n'/ } for $seconds s each, side by side..."
  printf '%s\n' $targets | xargs -P "$(nproc)" -I{} bash -c 'run_target "$1" '"$seconds"' 1' _ {}
else
  for t in $targets; do
    echo "== $t for $seconds s on $(nproc) cores"
    run_target "$t" "$seconds" "$(nproc)"
  done
fi
status=0
for t in $targets; do report "$t" || status=1; done
exit $status
