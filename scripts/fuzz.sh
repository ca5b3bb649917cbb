#!/usr/bin/env bash
# The fuzz targets of fuzz/: build them with clang and libFuzzer, then
#   scripts/fuzz.sh run [SECONDS]     every target for SECONDS (default 60) from its corpus
#   scripts/fuzz.sh replay [SECONDS]  every target for a few seconds over its corpus (CI)
#   scripts/fuzz.sh seeds             rewrite the seed corpora with the program's writers
# Limits of a run: 10 s per input, 2 GB of memory. A crash is saved as
# build-fuzz/findings/<target>-crash-...; add it to fuzz/corpus/<target>/ once fixed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-run}"
seconds="${2:-${FUZZ_SECONDS:-60}}"
build="${FUZZ_BUILD:-$here/build-fuzz}"
cxx="${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
if [ -z "$cxx" ]; then
  echo "fuzz: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
fi
cmake --build "$build" -j "${JOBS:-$(nproc)}"

if [ "$mode" = seeds ]; then
  "$build/make_seeds" "$here/fuzz/corpus" "$here/langs"
  # The source format is 631 x 2048 sample lines; the seed keeps its header
  # and first samples.
  truncate -s 6000 "$here/fuzz/corpus/fuzz_source/source.gtf"
  exit 0
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$build/findings"
status=0
for target in "$build"/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  seeds="$here/fuzz/corpus/$name"
  work="$build/corpus/$name"
  mkdir -p "$work"
  log="$build/findings/$name.log"
  echo "== $name ($mode, ${seconds}s)"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 \
      -dict="$here/fuzz/calderix.dict" -artifact_prefix="$build/findings/$name-" -print_final_stats=1 \
      "$work" "$seeds" >"$log" 2>&1; then
    echo "   FAILED: see $log" >&2
    tail -40 "$log" >&2
    status=1
  fi
  grep -E "^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)|cov: " "$log" | tail -3 || true
done
exit $status
