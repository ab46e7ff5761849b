#!/bin/sh
# Builds the fuzz targets with clang through CMake (the whole build
# instrumented for libFuzzer, with the address and undefined-behaviour
# sanitizers) and runs each for a while, starting from its corpus in the tree.
#   fuzz/run.sh [seconds] [build-dir]      default: 60 seconds a target, build-fuzz
# Every target runs even when one before it failed; the script exits
# non-zero when the build fails or any fuzzer found a crash, a leak or
# undefined behaviour. The input that failed is left in
# <build-dir>/fuzz-run/<target>/ as crash-*/leak-*; add it to
# fuzz/corpus/<target>/ once mended, so the CTest replay keeps it.
set -eu

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$root/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 4)

cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMARK_FUZZ=ON \
      -DPELLMARK_TESTS=OFF -DPELLMARK_BENCH=OFF -DPELLMARK_WERROR=ON \
      -DCMAKE_C_COMPILER="${CC_FUZZ:-clang}" -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" >/dev/null
targets=$(sed -n 's/^pellmark_fuzz_target(\([a-z_0-9]*\) .*/\1/p' "$root/fuzz/CMakeLists.txt")
# shellcheck disable=SC2086
cmake --build "$out" -j"$jobs" --target $targets

failed=""
for target in $targets; do
    work="$out/fuzz-run/$target"
    mkdir -p "$work/corpus"
    cp "$root/fuzz/corpus/$target"/* "$work/corpus/"
    echo "== $target: $seconds seconds"
    # Screen and keyboard stay headless while the target runs.
    if ! (cd "$work" && PELLMARK_KEYS=/dev/null \
          UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
          "$out/bin/$target" -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 corpus); then
        echo "== $target FAILED (its input is in $work)"
        failed="$failed $target"
    fi
done
if [ -n "$failed" ]; then
    echo "== fuzz targets that failed:$failed"
    exit 1
fi
