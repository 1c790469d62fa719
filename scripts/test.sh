#!/usr/bin/env bash
# The test command: installs what is missing, builds everything, runs every test under
# Wine (unit, end to end, short fuzz runs) and keeps screenshots in build/artifacts.
source "$(dirname "$0")/common.sh"
pwt_build
pwt_display
pwt_wine_prefix
mkdir -p "$BUILD/artifacts"
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --no-tests=error "$@"
