#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts a simulated printer, installs the
# driver's parts into a fresh Wine prefix and runs the status window watching it.
# Without a display the window is shown on a virtual one and screenshots are written to
# build/artifacts/demo-*.png. --lang en|de|ja runs it as a user of that language (ja: code
# page 932 and the Japanese module), with the screenshots in build/artifacts/demo-LANG-*.png.
# --ipp watches an ippeveprinter instead of the simulator; --colour one made a colour laser
# (the simulator's own protocol has one toner level: colour is an IPP and Printer MIB
# feature), with screenshots of it ready, a colour low, one empty, the waste box nearly full.
source "$(dirname "$0")/common.sh"
pwt_build
HAD_DISPLAY="${DISPLAY:-}"
pwt_display
export WINEPREFIX="$BUILD/wine/demo"
prev=""
for arg in "$@"; do
  if [ "$prev" = --lang ]; then pwt_user_locale "$arg"; fi
  prev="$arg"
done
pwt_wine_prefix
mkdir -p "$BUILD/artifacts"
python3 "$ROOT/scripts/demo.py" --build "$BUILD" ${HAD_DISPLAY:+--interactive} "$@"
