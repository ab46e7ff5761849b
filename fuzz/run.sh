#!/bin/sh
# Builds the condition-language fuzz target with clang (libFuzzer and
# AddressSanitizer) outside the main CMake build, then runs it for a while.
#   fuzz/run.sh [seconds] [build-dir]      default: 60 seconds, /tmp/pellmark-fuzz
# Exits non-zero when the build fails or the fuzzer finds a crash or leak;
# the input that failed is left in the build directory as crash-*/leak-*.
set -eu

seconds=${1:-60}
out=${2:-/tmp/pellmark-fuzz}
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=${CXX_FUZZ:-clang++}
parallel=$(nproc 2>/dev/null || echo 4)

mkdir -p "$out/obj" "$out/corpus"
flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,fuzzer-no-link -I$root"

# The library code the target reaches: the platform stand-ins, the shared
# library and the task manager (programs' mains left out).
sources=$(cd "$root" && find platform lib tasks -name '*.cpp' ! -name '*_main.cpp' | sort)

build_one() {
    src=$1
    obj="$out/obj/$(echo "$src" | tr '/' '_').o"
    if [ ! -f "$obj" ] || [ "$root/$src" -nt "$obj" ]; then
        $cxx $flags -w -c "$root/$src" -o "$obj" || { echo "fuzz build failed: $src" >&2; touch "$out/failed"; }
    fi
}

rm -f "$out/failed"
for src in $sources; do
    build_one "$src" &
    while [ "$(jobs -r | wc -l)" -ge "$parallel" ]; do sleep 0.1; done
done
wait
[ ! -f "$out/failed" ] || exit 1

$cxx $flags -Wall -Wextra -c "$root/fuzz/condition_fuzz.cpp" -o "$out/condition_fuzz.o"
$cxx -fsanitize=address,fuzzer "$out/condition_fuzz.o" "$out"/obj/*.o \
    -lsqlite3 -lfmt -lncursesw -lyaml-cpp -lpthread -o "$out/condition_fuzz"

# Seeds: formulas worth starting from.
for seed in "A AND (B OR C)" "((A|B)&C) OR D" "A&B" "A) (" "AND(A)"; do
    name=$(printf '%s' "$seed" | cksum | cut -d' ' -f1)
    printf '%s' "$seed" > "$out/corpus/$name"
done

cd "$out"
# Screen and keyboard stay headless while the target runs.
PELLMARK_KEYS=/dev/null ./condition_fuzz -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 corpus
