#!/usr/bin/env bash
# Runs every benchmark program of the build. A program that does not exit
# cleanly (a non-zero status, a crash in its teardown after the last
# benchmark) fails the run, and the programs that did are named at the end.
set -uo pipefail
build="$1"
failed=()
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name"
  "$b" --benchmark_counters_tabular=true
  code=$?
  if [ "$code" -ne 0 ]; then
    if [ "$code" -gt 128 ]; then
      echo "!! $name ended by signal $((code - 128)) (exit status $code)" >&2
    else
      echo "!! $name exited with status $code" >&2
    fi
    failed+=("$name")
  fi
done
if [ "${#failed[@]}" -ne 0 ]; then
  echo "benchmark programs that did not exit cleanly: ${failed[*]}" >&2
  exit 1
fi
exit 0
