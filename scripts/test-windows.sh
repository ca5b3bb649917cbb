#!/usr/bin/env bash
# make test-windows: the tests of the Windows build, under Wine, without a
# display. Runs the core and plug-in test programs (GoogleTest built with
# mingw), the export-table and numpy checks, then compares the Windows
# programs with the Linux ones (tests/windows/e2e.sh).
#   BUILD=build BUILD_WIN=build-win JOBS=2 bash scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
BUILD_WIN=${BUILD_WIN:-build-win}
JOBS=${JOBS:-$(nproc)}
start=$(date +%s)

# A Wine prefix of the build's own (as the ctest entries use), no debug
# chatter, no offer to install .NET or a browser engine, no display.
export WINEPREFIX="$PWD/$BUILD_WIN/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
WINE=$(command -v wine || command -v wine64)
export WINE
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
fi
# One Wine server and its services for the whole run, started here with no
# output of ours: a server or service started by a test would inherit that
# test's output pipe and keep ctest waiting on it long after the test ended.
wineserver -p >/dev/null 2>&1 </dev/null
"$WINE" cmd /c exit >/dev/null 2>&1 </dev/null || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

ctest --test-dir "$BUILD_WIN" --output-on-failure -j "$JOBS"
bash tests/windows/e2e.sh "$BUILD/bin" "$BUILD_WIN/bin"
echo "Windows tests took $(( $(date +%s) - start )) s"
