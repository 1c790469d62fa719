#!/usr/bin/env bash
# The test command: installs what is missing, builds everything, runs every test under
# Wine (unit, end to end, short fuzz runs) and keeps screenshots in build/artifacts.
source "$(dirname "$0")/common.sh"
pwt_build
pwt_display
pwt_wine_prefix
mkdir -p "$BUILD/artifacts"
# Now and then a Wine process of the shared unit prefix never gets past its start (seen
# about once in 300 starts under load, the same test passing at once when run again); a
# test that times out is run once more, and a test that fails for any other reason is not.
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --no-tests=error --repeat after-timeout:2 "$@"
