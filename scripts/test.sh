#!/usr/bin/env bash
# The test command: installs what is missing, builds everything, runs every test under
# Wine (unit, end to end, short fuzz runs) and keeps screenshots in build/artifacts.
source "$(dirname "$0")/common.sh"
pwt_build
pwt_display
pwt_wine_prefix
mkdir -p "$BUILD/artifacts"
# Now and then a Wine process of the shared unit prefix hangs before its test starts or
# after it has ended (seen once or twice in 300 runs under load, a test as pure as a table
# of cases among them; the same test passes at once when run again). A test that times
# out is run once more; a test that fails for any other reason is not.
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --no-tests=error --repeat after-timeout:2 "$@"
