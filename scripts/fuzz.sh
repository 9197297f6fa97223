#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them; prints per target the
# executions per second and what was found, and fails when anything was.
#   scripts/fuzz.sh [SECONDS]             each target in turn, SECONDS (default 60) on all cores
#   scripts/fuzz.sh --parallel SECONDS    all targets at once, one process each (the test command)
#   scripts/fuzz.sh --coverage [FILE]     line coverage of every parser file (fuzz/parsers.txt)
#                                         from the corpora of the targets that reach it; with
#                                         FILE (as listed there) also its lines, counts beside
# Findings are kept in build/fuzz/findings/<target>/; new inputs that reach
# more code in build/fuzz/found/<target>/ (the seed corpora stay untouched).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=turns
if [ "${1:-}" = "--parallel" ]; then
  mode=parallel
  shift
fi
if [ "${1:-}" = "--coverage" ]; then
  mode=coverage
  shift
  show=${1:-}
fi
seconds=${1:-60}
"$root/scripts/deps.sh"
targets=$(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')

# Builds every target with clang's source-based coverage and the replay main
# (no sanitizers, no libFuzzer), replays each corpus once and prints, per file
# of fuzz/parsers.txt, the lines its targets' corpora reach.
coverage() {
  local build="$root/build/fuzzcov" prof="$root/build/fuzzcov/profiles"
  # The warnings clang has and g++ has not (see the top CMakeLists.txt) stay
  # warnings: -Wall comes after these flags and would turn them back on.
  local -a flags=(-fprofile-instr-generate -fcoverage-mapping
                  -Wno-error=overloaded-virtual -Wno-error=sign-compare -Wno-error=unused-const-variable)
  # The replay mains are registered with the tests, so the tests are
  # configured too; only the targets are built.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCORVANE_FUZZ=OFF -DCORVANE_SANITIZE=OFF -DCORVANE_TESTS=ON -DCORVANE_BENCH=OFF \
    -DCMAKE_C_FLAGS="${flags[*]}" -DCMAKE_CXX_FLAGS="${flags[*]}" \
    -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
  local jobs=${CORVANE_FUZZ_JOBS:-$(( $(nproc) < 4 ? $(nproc) : 4 ))}
  cmake --build "$build" -j "$jobs" --target $(for t in $targets; do echo "${t}_fuzz"; done)

  rm -rf "$prof"
  mkdir -p "$prof"
  local t failed=""
  for t in $targets; do
    [ -d "$root/fuzz/corpus/$t" ] || { failed+=" $t(no corpus)"; continue; }
    mkdir -p "$prof/$t.run"
    # A target's scratch files stay in its own folder.
    if ! (cd "$prof/$t.run" && LLVM_PROFILE_FILE="$prof/$t-%p.profraw" QT_QPA_PLATFORM=offscreen \
          "$build/bin/${t}_fuzz" "$root/fuzz/corpus/$t") >"$prof/$t.log" 2>&1; then
      failed+=" $t"
    fi
    # A replay that aborts writes no profile: its files show as missing.
    compgen -G "$prof/$t-*.profraw" >/dev/null &&
      llvm-profdata-14 merge -sparse -o "$prof/$t.profdata" "$prof/$t"-*.profraw
  done

  local file list line total=0 low=0
  local -a showing=()
  printf '%-40s %7s %7s  %s\n' file lines cover targets
  while read -r file list; do
    case "$file" in ''|'#'*) continue ;; esac
    local -a have=() missing=() objects=() profiles=()
    for t in $list; do
      if [ -f "$prof/$t.profdata" ]; then
        have+=("$t")
        objects+=(-object "$build/bin/${t}_fuzz")
        profiles+=("$prof/$t.profdata")
      else
        missing+=("$t")
      fi
    done
    total=$((total + 1))
    local shown="${have[*]}"
    [ ${#missing[@]} -gt 0 ] && shown+="${shown:+ }(missing: ${missing[*]})"
    if [ ${#have[@]} -eq 0 ]; then
      printf '%-40s %7s %7s  %s\n' "$file" - "0%" "$shown"
      low=$((low + 1))
      continue
    fi
    local key
    key=$(echo "${have[*]}" | tr ' ' '+')
    if [ ! -f "$prof/$key.report" ]; then
      llvm-profdata-14 merge -sparse -o "$prof/$key.merged" "${profiles[@]}"
      llvm-cov-14 report "${objects[@]:1}" -instr-profile="$prof/$key.merged" >"$prof/$key.report" 2>/dev/null || true
    fi
    # The compiler cache records the sources relative to the build folder, so
    # the file's row is found by the end of its name. A row: file, regions,
    # missed, cover, functions, missed, executed, lines, missed, cover, ...
    line=$(awk -v f="$file" '{ n = length($1) - length(f) }
                             n >= 0 && substr($1, n + 1) == f && (n == 0 || substr($1, n, 1) == "/") {
                               print $8, $10; exit }' "$prof/$key.report")
    if [ -z "$line" ]; then
      printf '%-40s %7s %7s  %s\n' "$file" - "0%" "$shown (not linked)"
      low=$((low + 1))
      continue
    fi
    set -- $line
    printf '%-40s %7s %7s  %s\n' "$file" "$1" "$2" "$shown"
    # A file without lines reads "-".
    [[ "$2" =~ ^[0-9]+ ]] && [ "${BASH_REMATCH[0]}" -lt 80 ] && low=$((low + 1))
    if [ "$file" = "$show" ]; then
      showing=(llvm-cov-14 show "${objects[@]:1}" -instr-profile="$prof/$key.merged")
    fi
  done <"$root/fuzz/parsers.txt"
  echo "$low of $total parser files below 80 % line coverage"
  if [ -n "$show" ]; then
    [ ${#showing[@]} -gt 0 ] || { echo "$show: not a reached file of fuzz/parsers.txt"; return 1; }
    # A file's section starts with its full name and a colon; a name given
    # as a filter would have to match the recorded one, which the compiler
    # cache makes relative to the build folder.
    "${showing[@]}" | awk -v f="/$show:" '/^[^ ]/ { on = substr($0, length($0) - length(f) + 1) == f } on'
  fi
  if [ -n "$failed" ]; then
    echo "corpus replay failed:$failed (logs in $prof)"
    return 1
  fi
}
if [ "$mode" = coverage ]; then
  coverage
  exit
fi

build="$root/build/fuzz"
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
  # Scratch files and the event log of a target stay in a folder of its
  # own, apart from its corpus: the skin readers look through the current
  # folder for names, and a file left there would be taken for an input.
  local work="$build/work/$t"
  mkdir -p "$work"
  (cd "$work" && "$build/bin/${t}_fuzz" "${args[@]}" "$found" "$root/fuzz/corpus/$t") >"$log" 2>&1 || true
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
