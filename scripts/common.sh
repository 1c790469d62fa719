# Shared by the README's commands: build the tree, provide a display and a Wine prefix.
# Sourced, not run. Sets BUILD, DISPLAY, WINEPREFIX; registers cleanup on exit.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
source "$ROOT/scripts/wine-prefix.sh"

pwt_build() {
  bash "$ROOT/scripts/install-deps.sh"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$BUILD" -j "$JOBS"
}

PWT_XVFB_PID=""
pwt_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then return 0; fi
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    PWT_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && return 0; sleep 0.1; done
  done
  echo "could not start Xvfb" >&2
  return 1
}

# A prefix initialised once per run, with its server kept alive so that no test pays for
# starting it; everything started in it is ended on exit.
pwt_wine_prefix() {
  export WINEPREFIX="${WINEPREFIX:-$BUILD/wine/unit}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 </dev/null
  pwt_wine_fonts
  wineserver -p >/dev/null 2>&1 </dev/null || true
  # The server wineboot started is not persistent (the call above finds it running), so
  # one process holds the prefix, and the system processes it starts, for the whole run.
  local keeper="$BUILD/tests/prefixkeeper.exe" ready="$BUILD/wine/unit-keeper.ready"
  if [ -f "$keeper" ]; then
    rm -f "$ready"
    wine "$keeper" "$(winepath -w "$ready" 2>/dev/null)" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 300); do [ -s "$ready" ] && break; sleep 0.1; done
  fi
}

# The system D-Bus and Avahi daemons that the IPP tests started for this run (the harness
# notes their PIDs); daemons that were running before are left alone.
pwt_stop_system_daemons() {
  local f="$BUILD/wine/system-daemons.pids" pid
  [ -f "$f" ] || return 0
  while read -r pid; do
    case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
      dbus-daemon|avahi-daemon*) kill "$pid" 2>/dev/null || true ;;
    esac
  done < "$f"
  rm -f "$f"
}

pwt_cleanup() {
  pwt_stop_system_daemons
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  # End-to-end tests make prefixes of their own under the build tree.
  if [ -d "$BUILD/wine" ]; then
    for p in "$BUILD"/wine/*/; do WINEPREFIX="$p" wineserver -k >/dev/null 2>&1 || true; done
  fi
  if [ -n "$PWT_XVFB_PID" ]; then kill "$PWT_XVFB_PID" 2>/dev/null || true; fi
}
trap pwt_cleanup EXIT
