#!/usr/bin/env bash
# Checks the house layout (clang-format, .clang-format) and rules (clang-tidy,
# .clang-tidy) of every C++ source; with --fix, rewrites what the tools can
# mend. clang-tidy reads the compile commands of the test build, so run this
# once that is configured (scripts/test.sh does).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
fix=0
[ "${1:-}" = "--fix" ] && fix=1
build="$root/build/test"
mapfile -t sources < <(find kit viewer player platform calculator skins tests bench fuzz \
  -path fuzz/corpus -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
status=0

# The translation units of the test build that are ours.
mapfile -t units < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, re, sys
root = sys.argv[2]
ours = re.compile(re.escape(root) + r'/(kit|viewer|player|platform|calculator|skins|tests|bench|fuzz)/')
print('\n'.join(sorted({e['file'] for e in json.load(open(sys.argv[1])) if ours.match(e['file'])})))
PY
)
# The warnings g++ knows and clang does not, and those the build turns off
# for clang, stay off here too (see the top CMakeLists.txt).
tidy=(clang-tidy-14 -p "$build" -quiet
  --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-overloaded-virtual
  --extra-arg=-Wno-sign-compare --extra-arg=-Wno-unused-const-variable)
# One process a unit; a unit that fails (or crashes the tool) fails the
# check without stopping the others.
each_unit() { printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 1 sh -c '"$@" || exit 1' tidy "$@"; }
log=$(mktemp)
if [ $fix -eq 1 ]; then
  # Each unit mends only itself, so that no two processes write one header.
  each_unit "${tidy[@]}" -fix --header-filter='^$' >"$log" 2>&1 || true
  clang-format-14 -i "${sources[@]}"
fi
if ! each_unit "${tidy[@]}" >"$log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*(error|warning):|Program arguments' | sort -u | head -40 >&2 || true
  echo "style: clang-tidy found the above (.clang-tidy names the rules)" >&2
  status=1
fi
if ! clang-format-14 --dry-run -Werror "${sources[@]}" >"$log" 2>&1; then
  grep -m 20 'error:' "$log" >&2 || true
  echo "style: sources differ from .clang-format (scripts/style.sh --fix mends them)" >&2
  status=1
fi
rm -f "$log"
[ $status -eq 0 ] && echo "style: layout and rules hold (${#sources[@]} files, ${#units[@]} units)"
exit $status
