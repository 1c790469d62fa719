#!/usr/bin/env bash
# The test command: installs what is missing, builds everything, runs every test under
# Wine (unit, end to end, short fuzz runs) and keeps screenshots in build/artifacts.
source "$(dirname "$0")/common.sh"
pwt_build
pwt_display
pwt_wine_prefix
mkdir -p "$BUILD/artifacts"
# A test that times out is run once more; a test that fails for any other reason is not.
# (Unit tests used to "hang" for a minute and more now and then: the prefix's server and
# system processes ended when it fell idle and the next test started them with its own
# output pipe, which CTest waits for. The prefix keeper of common.sh prevents that; the
# second try stays for a Wine process that hangs for some other reason.)
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure --no-tests=error --repeat after-timeout:2 "$@"
