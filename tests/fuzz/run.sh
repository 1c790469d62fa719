#!/usr/bin/env bash
# Longer fuzz runs than the test command's: every target for SECONDS (default 600) each,
# with the corpus kept in the build. Usage: tests/fuzz/run.sh [SECONDS] [BUILD]
set -euo pipefail
seconds=${1:-600}
build=${2:-${BUILD:-$(cd "$(dirname "$0")/../.." && pwd)/build}}
for target in "$build"/fuzz/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/fuzz/corpus-long/$name"
  mkdir -p "$corpus"
  echo "== $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$corpus"
done
