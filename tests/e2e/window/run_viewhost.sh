#!/usr/bin/env bash
# Runs viewhost on a private virtual display inside a desktop window (so that frames and
# captions are drawn), takes a screenshot each time it asks for one, and passes when the
# host reports no failed check.
#   run_viewhost.sh BUILD_DIR HOST_EXE MODULE
set -u
BUILD="$1"; HOST="$2"; MODULE="$3"
ART="$BUILD/artifacts/window-$(basename "$MODULE" .dll)"
export WINEPREFIX="$BUILD/wine/e2e-view-$(basename "$MODULE" .dll)"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
source "$(dirname "$0")/../../../scripts/wine-prefix.sh"
mkdir -p "$ART" "$WINEPREFIX"
rm -f "$ART"/*.req "$ART"/*.done "$ART"/viewhost.log

XVFB_PID=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -f "$ART"/*.req "$ART"/*.done
}
trap cleanup EXIT

# A display of our own, on the first free number.
for n in $(seq 150 199); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; break; fi
  kill "$XVFB_PID" 2>/dev/null; XVFB_PID=""
done
[ -n "$XVFB_PID" ] || { echo "no free display"; exit 1; }

wineboot -i >/dev/null 2>&1 </dev/null
pwt_wine_fonts
# The Japanese module runs as a Japanese user does: code page 932.
case "$(basename "$MODULE")" in
  pwt3jpn.dll)
    export LANG=ja_JP.UTF-8
    locpath="$(pwt_locale ja_JP.UTF-8 ja_JP)" || { echo "no ja_JP.UTF-8 locale"; exit 1; }
    [ -n "$locpath" ] && export LOCPATH="$locpath"
    ;;
esac
winpath() { echo "Z:$(echo "$1" | sed 's|/|\\|g')"; }

wine explorer /desktop=pwtview,1024x768 "$HOST" "$(winpath "$MODULE")" "$(winpath "$ART")" \
  >"$ART/wine.out" 2>&1 </dev/null &
WINE_PID=$!

deadline=$((SECONDS + 150))
while kill -0 "$WINE_PID" 2>/dev/null; do
  for req in "$ART"/*.req; do
    [ -e "$req" ] || continue
    name="$(basename "$req" .req)"
    import -display "$DISPLAY" -window root "$ART/$name.png" 2>/dev/null || echo "screenshot of $name failed"
    rm -f "$req"
    touch "$ART/$name.done"
  done
  # The desktop window stays after the program ends; the log's last line says so.
  if grep -q "^viewhost: " "$ART/viewhost.log" 2>/dev/null; then break; fi
  if [ $SECONDS -gt $deadline ]; then echo "viewhost did not finish"; break; fi
  sleep 0.2
done
cat "$ART/viewhost.log" 2>/dev/null
grep -q "^viewhost: 0 failed checks" "$ART/viewhost.log" 2>/dev/null
