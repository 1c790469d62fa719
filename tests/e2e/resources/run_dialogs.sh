#!/usr/bin/env bash
# Shows each dialog of every language module in dlgview on a private virtual
# display inside a desktop window (so that frames and captions are drawn),
# keeps a screenshot of each, and passes when dlgview found no text cut and
# no controls overlapping in any of them.
#   run_dialogs.sh BUILD_DIR DLGVIEW ENGLISH_MODULE GERMAN_MODULE JAPANESE_MODULE
set -u
BUILD="$1"; VIEWER="$2"; ENU="$3"; DEU="$4"; JPN="$5"
source "$(dirname "$0")/../../../scripts/wine-prefix.sh"
ART="$BUILD/artifacts/resources"
WORK="$BUILD/tests/e2e/resources/run"
export WINEPREFIX="$BUILD/wine/e2e-resources"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$ART" "$WORK" "$WINEPREFIX"
rm -f "$WORK"/*

XVFB_PID=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
}
trap cleanup EXIT

for n in $(seq 200 249); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  if [ -e "/tmp/.X11-unix/X$n" ] && kill -0 "$XVFB_PID" 2>/dev/null; then export DISPLAY=":$n"; break; fi
  kill "$XVFB_PID" 2>/dev/null; XVFB_PID=""
done
[ -n "$XVFB_PID" ] || { echo "no free display"; exit 1; }

wineboot -i >/dev/null 2>&1 </dev/null
pwt_wine_fonts
# A Japanese user needs the ja_JP locale (code page 932); built here when the system lacks it.
JA_LOCPATH="$(pwt_locale ja_JP.UTF-8 ja_JP)" || { echo "no ja_JP.UTF-8 locale"; exit 1; }
# One server for every shot, so that none of them pays for starting it.
wineserver -p >/dev/null 2>&1 </dev/null
winpath() { echo "Z:$(echo "$1" | sed 's|/|\\|g')"; }

failed=0
shot() {  # shot LANG MODULE DIALOG VARIANT
  local lang="$1" module="$2" dialog="$3" variant="$4"
  local name="$lang-$dialog-$variant"
  local report="$WORK/$name.txt" done="$WORK/$name.done"
  rm -f "$report" "$done"
  # A German user gets the German code page, as on a German Windows.
  local locale=en_US.UTF-8 locpath=""
  [ "$lang" = deu ] && locale=de_DE.UTF-8
  if [ "$lang" = jpn ]; then locale=ja_JP.UTF-8; locpath="${JA_LOCPATH:-$locpath}"; fi
  env LANG=$locale ${locpath:+LOCPATH=$locpath} wine explorer /desktop="pwtres$dialog",1024x768 "$VIEWER" "$(winpath "$module")" "$dialog" \
    "$variant" "$(winpath "$report")" "$(winpath "$done")" >"$WORK/$name.wine" 2>&1 </dev/null &
  local pid=$! deadline=$((SECONDS + 60))
  until grep -q '^READY' "$report" 2>/dev/null; do
    if [ $SECONDS -gt $deadline ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "$name: the dialog did not come up"; cat "$report" 2>/dev/null; failed=1
      touch "$done"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; return
    fi
    sleep 0.2
  done
  read -r _ l t r b < <(grep '^READY' "$report")
  # The frame's shadow and a few pixels around it make the edges visible.
  local w=$((r - l + 8)) h=$((b - t + 8)) x=$((l > 4 ? l - 4 : 0)) y=$((t > 4 ? t - 4 : 0))
  import -display "$DISPLAY" -window root -crop "${w}x${h}+${x}+${y}" +repage "$ART/$name.png" 2>/dev/null \
    || { echo "$name: screenshot failed"; failed=1; }
  touch "$done"
  deadline=$((SECONDS + 30))
  while ! grep -q '^DONE' "$report" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  # Wine's desktop window may outlive the program inside it for many seconds; once the
  # viewer has reported, it has nothing left to show.
  local linger=$((SECONDS + 2))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $linger ]; do sleep 0.2; done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if grep -q '^PROBLEM' "$report"; then
    echo "$name:"; grep '^PROBLEM' "$report"; failed=1
  elif ! grep -q '^DONE problems=0' "$report"; then
    echo "$name: dlgview did not finish"; failed=1
  else
    echo "$name: ok ($ART/$name.png)"
  fi
}

for lang in enu deu jpn; do
  module="$ENU"; [ "$lang" = deu ] && module="$DEU"; [ "$lang" = jpn ] && module="$JPN"
  shot "$lang" "$module" 102 detail
  shot "$lang" "$module" 102 popup
  shot "$lang" "$module" 100 template
  shot "$lang" "$module" 100 start
  shot "$lang" "$module" 104 plain
  shot "$lang" "$module" 106 plain
  shot "$lang" "$module" 131 plain
  shot "$lang" "$module" 150 plain
done
exit $failed
