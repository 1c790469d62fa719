#!/usr/bin/env bash
# The benchmarks, apart from the tests: builds the tree and the native micro-benchmarks,
# then measures every figure in alternation with its baseline in one Wine prefix (whose
# server stays up throughout) and prints one table of medians and ratios.
# Usage: scripts/bench.sh [--only FIGURE]... [--rounds N] [--idle-rounds N]
#                         [--idle-seconds S] [--scale-seconds S] [--json FILE]
# FIGURE: start memory handover idle reaction scale tray trace decode ipp ipps snmp. BUILD as for test.sh.
source "$(dirname "$0")/common.sh"
# The harness ends what it started; the shared cleanup would also end the servers of
# tests that run meanwhile in the same build. Only the system daemons of the IPP figure go.
trap pwt_stop_system_daemons EXIT
pwt_build >/dev/null
cmake -S "$ROOT/bench/native" -B "$BUILD/bench/native" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD/bench/native" >/dev/null
mkdir -p "$BUILD/artifacts"
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(wine --version)"
python3 "$ROOT/bench/run.py" --build "$BUILD" --native "$BUILD/bench/native" "$@" | tee "$BUILD/artifacts/bench.txt"
