#!/usr/bin/env bash
# Long fuzz runs: every native fuzz target for SECONDS (default 600) of its own, the
# targets side by side, then one line per target with its executions and findings.
#
#   scripts/fuzz-long.sh [--seconds N] [--jobs J] [BUILD]
#
# BUILD is a configured build folder (default $BUILD, else <source>/build); the targets
# are built first. Each target starts from the seeds kept in the tree and the corpus of
# earlier runs (<build>/fuzz/corpus-long/<target>), which it keeps growing. A finding
# (crash, leak, timeout, out of memory) is kept as a reproducer in
# <build>/fuzz/findings/<target>/ and the target starts again for the time that is
# left, so one fault does not cut the run short. The exit code is 1 when anything was
# found.
set -uo pipefail

seconds=600
jobs=0
build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
    *) build=$1; shift ;;
  esac
done
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${build:-${BUILD:-$source_dir/build}}
build=$(cd "$build" && pwd) || { echo "fuzz-long: no build folder $build" >&2; exit 2; }

if ! ninja -C "$build" pwt_fuzz_native >"$build/fuzz-long-build.log" 2>&1; then
  echo "fuzz-long: building the fuzz targets failed, see $build/fuzz-long-build.log" >&2
  exit 2
fi
targets=("$build"/fuzz/bin/fuzz_*)
[ -x "${targets[0]}" ] || { echo "fuzz-long: no fuzz targets in $build/fuzz/bin" >&2; exit 2; }
[ "$jobs" -gt 0 ] || jobs=${#targets[@]}

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
results=$build/fuzz/long-results
rm -rf "$results"
mkdir -p "$results"

# One target for the whole time: restarts after a finding until the time is used up.
run_target() {
  local target=$1 name seeds="" corpus findings log start left runs lines total=0 starts=0
  name=$(basename "$target")
  for d in "$source_dir"/tests/fuzz/native/*/corpus/"${name#fuzz_}"; do
    [ -d "$d" ] && seeds=$d
  done
  corpus=$build/fuzz/corpus-long/$name
  findings=$build/fuzz/findings/$name
  log=$results/$name.log
  mkdir -p "$corpus" "$findings"
  : >"$log"
  start=$(date +%s)
  while :; do
    left=$(( seconds - ($(date +%s) - start) ))
    [ "$left" -gt 0 ] || break
    starts=$((starts + 1))
    lines=$(wc -l <"$log")
    "$target" -max_total_time="$left" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$corpus" ${seeds:+"$seeds"} >>"$log" 2>&1 </dev/null
    runs=$(tail -n +"$((lines + 1))" "$log" | grep -a 'stat::number_of_executed_units' | tail -1 | awk '{print $2}')
    total=$((total + ${runs:-0}))
    # A start that ends before its time without leaving a reproducer would loop forever.
    if [ "$starts" -ge 50 ]; then break; fi
  done
  local found
  found=$(find "$findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
          -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l)
  echo "$name $total $found $(( $(date +%s) - start )) $starts" >"$results/$name.result"
}

echo "fuzz-long: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-24s %14s %9s %8s\n' target executions findings seconds
for target in "${targets[@]}"; do
  name=$(basename "$target")
  read -r _ total found spent starts <"$results/$name.result"
  printf '%-24s %14s %9s %8s\n' "$name" "$total" "$found" "$spent"
  if [ "$found" -gt 0 ]; then
    status=1
    find "$build/fuzz/findings/$name" -maxdepth 1 -type f | sed 's/^/    /'
  fi
done
exit $status
