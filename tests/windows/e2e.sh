#!/usr/bin/env bash
# The Windows programs against the Linux ones, on this machine: the same
# instrument gives the same files, the same source the same tomogram, and the
# SEG-Y writer the same traces.
#   tests/windows/e2e.sh LINUX_BIN WINDOWS_BIN
# Prints one line per check and "N passed, N failed" at the end; exits non-zero
# when a check failed.
set -uo pipefail
LIN=$(cd "$1" && pwd)
WIN=$(cd "$2" && pwd)
WINE=${WINE:-wine}
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
passed=0
failed=0

check() {  # check NAME COMMAND...
  local name=$1
  shift
  if "$@" >"$WORK/last.log" 2>&1; then
    echo "ok      $name"
    passed=$((passed + 1))
  else
    echo "FAILED  $name"
    sed 's/^/        /' "$WORK/last.log" | tail -n 30
    failed=$((failed + 1))
  fi
}

lin() { "$LIN/calderix-cli" "$@"; }
# Wine turns the arguments into Windows' wide text by the locale: UTF-8.
win() { LC_ALL=C.UTF-8 "$WINE" "$WIN/calderix-cli.exe" "$@"; }

# Each side talks to its own simulator on its own copy of one flash image.
mkdir -p "$WORK/lin" "$WORK/win"
CALDERIX_SIM_IMAGE="$WORK/lin/flash.img" lin instrument list >/dev/null 2>&1
cp "$WORK/lin/flash.img" "$WORK/win/flash.img"
cp "$WORK/lin/flash.img" "$WORK/win/fresh-check.img"

dump_same() {
  CALDERIX_SIM_IMAGE="$WORK/lin/flash.img" lin instrument dump "$WORK/lin/dump" >/dev/null || return 1
  CALDERIX_SIM_IMAGE="$WORK/win/flash.img" win instrument dump "$WORK/win/dump" >/dev/null || return 1
  [ -n "$(ls "$WORK/win/dump")" ] || { echo "the Windows dump is empty"; return 1; }
  diff -r "$WORK/lin/dump" "$WORK/win/dump" >/dev/null || { echo "dumps differ:"; diff -rq "$WORK/lin/dump" "$WORK/win/dump"; return 1; }
  echo "$(ls "$WORK/win/dump" | wc -l) files identical"
}
check "instrument dump: byte-identical files through Tarnwire.dll" dump_same

image_same() {
  # The simulator's own flash image, made from nothing on each side.
  rm -f "$WORK/win/made.img" "$WORK/lin/made.img"
  CALDERIX_SIM_IMAGE="$WORK/lin/made.img" lin instrument list >/dev/null || return 1
  CALDERIX_SIM_IMAGE="$WORK/win/made.img" win instrument list >/dev/null || return 1
  cmp "$WORK/lin/made.img" "$WORK/win/made.img"
}
check "simulated instrument: the same flash image made on both" image_same

acquire_same() {
  CALDERIX_SIM_IMAGE="$WORK/lin/flash.img" lin instrument acquire-array -o "$WORK/lin/source.gtf" >/dev/null 2>&1 || return 1
  CALDERIX_SIM_IMAGE="$WORK/win/flash.img" win instrument acquire-array -o "$WORK/win/source.gtf" >/dev/null 2>&1 || return 1
  cmp "$WORK/lin/source.gtf" "$WORK/win/source.gtf"
}
check "instrument acquire-array: the same .gtf" acquire_same

reconstruct_same() {
  lin reconstruct "$WORK/lin/source.gtf" -o "$WORK/lin/result.rtf" || return 1
  win reconstruct "$WORK/lin/source.gtf" -o "$WORK/win/result.rtf" || return 1
  cmp "$WORK/lin/result.rtf" "$WORK/win/result.rtf"
}
check "reconstruct: the same .rtf bytes" reconstruct_same

segy_same() {
  local band
  band=$(ls "$WORK/lin/dump"/*.btf | head -n 1)
  [ -n "$band" ] || { echo "no band in the dump"; return 1; }
  lin export "$WORK/lin/source.gtf" --to segy -o "$WORK/lin/source.sgy" || return 1
  win export "$WORK/lin/source.gtf" --to segy -o "$WORK/win/source.sgy" || return 1
  lin export "$band" --to segy -o "$WORK/lin/band.sgy" || return 1
  win export "$band" --to segy -o "$WORK/win/band.sgy" || return 1
  /usr/bin/python3 "$HERE/segy_same.py" "$WORK/lin/source.sgy" "$WORK/win/source.sgy" "$WORK/lin/band.sgy" "$WORK/win/band.sgy"
}
check "export --to segy through Quillet.dll: segyio reads the same traces" segy_same

names_in_any_script() {
  cp "$WORK/lin/source.gtf" "$WORK/win/Обследование.gtf"
  lin export "$WORK/lin/source.gtf" --to lbv -o "$WORK/lin/probe.lbv" || return 1
  win export "$WORK/win/Обследование.gtf" --to lbv -o "$WORK/win/Проба №1.lbv" || return 1
  cmp "$WORK/lin/probe.lbv" "$WORK/win/Проба №1.lbv"
}
check "file names in any script on the command line" names_in_any_script

velocity_same() {
  # The acquisition's check by its direct wave, printed the same on both sides.
  lin velocity "$WORK/lin/source.gtf" >"$WORK/lin/velocity.txt" 2>/dev/null || return 1
  win velocity "$WORK/lin/source.gtf" >"$WORK/win/velocity.txt" 2>/dev/null || return 1
  tr -d '\r' <"$WORK/win/velocity.txt" >"$WORK/win/velocity.lf"
  grep -q "velocity: .* m/s" "$WORK/lin/velocity.txt" || { cat "$WORK/lin/velocity.txt"; return 1; }
  diff "$WORK/lin/velocity.txt" "$WORK/win/velocity.lf" || return 1
  # The focus of its echoes alone refuses, for the same reason on both.
  lin velocity "$WORK/lin/source.gtf" --focus >/dev/null 2>"$WORK/lin/focus.txt" && return 1
  win velocity "$WORK/lin/source.gtf" --focus >/dev/null 2>"$WORK/win/focus.txt" && return 1
  grep "calderix-cli" "$WORK/lin/focus.txt" >"$WORK/lin/focus.last"
  tr -d '\r' <"$WORK/win/focus.txt" | grep "calderix-cli" >"$WORK/win/focus.last"
  grep -q "cannot tell velocity from depth" "$WORK/lin/focus.last" || { cat "$WORK/lin/focus.txt"; return 1; }
  diff "$WORK/lin/focus.last" "$WORK/win/focus.last"
}
check "velocity: the same check, and the focus's same refusal" velocity_same

desktop_refused() {
  local out
  out=$(win render "$WORK/lin/result.rtf" -o "$WORK/win/x.png" 2>&1) && return 1
  echo "$out" | grep -q "not in this build: needs the desktop libraries" || { echo "$out"; return 1; }
  out=$(win report "$WORK/lin/any.btf" -o "$WORK/win/x.pdf" 2>&1) && return 1
  echo "$out" | grep -q "not in this build: needs the desktop libraries" || { echo "$out"; return 1; }
  out=$(win volume "$WORK/lin/source.gtf" -o "$WORK/win/x.vti" 2>&1) && return 1
  echo "$out" | grep -q "not in this build: needs the XML and SEG-Y libraries" || { echo "$out"; return 1; }
  [ ! -e "$WORK/win/x.png" ] && [ ! -e "$WORK/win/x.vti" ]
}
check "render, report and volume: said to need the libraries they are built with" desktop_refused

wrong_transport() {
  local out
  out=$(CALDERIX_TRANSPORT="$WIN/Lib/Quillet.dll" win instrument list 2>&1) && return 1
  echo "$out" | grep -q "lacks the export InitUSB" || { echo "$out"; return 1; }
}
check "instrument: a library without the transport exports is named" wrong_transport

echo "windows e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
