#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them: fuzz_program on whole programs (seeded with
# the program tests), fuzz_data on data files read by DATA (seeded with the format
# fixtures; an input's first byte picks the format, the organisation and the calendar).
#
#   bash tools/fuzz.sh [program|data|all] [runs] [jobs]
#
# runs is the number of inputs each target runs (default 1000000), jobs the number of
# processes each target forks (default 4). Crashes, sanitizer reports and hangs are kept
# in build-fuzz/artifacts/ (VOSK_FUZZ_BUILD names another build folder). Without clang,
# the targets are built with the compiler at hand and only replay their seed corpus once.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
runs=${2:-1000000}
jobs=${3:-4}
root=$(pwd)
build=${VOSK_FUZZ_BUILD:-$root/build-fuzz}

if command -v clang++ >/dev/null && [ -n "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null | grep /)" ]; then
  fuzzer=1
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DVOSK_SANITIZE=ON -DVOSK_FUZZ=ON -DVOSK_TESTS=OFF -DVOSK_BENCH=OFF
else
  fuzzer=0
  echo "clang with libFuzzer not found: building the replay drivers only" >&2
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSK_SANITIZE=ON -DVOSK_FUZZ=ON \
        -DVOSK_TESTS=OFF -DVOSK_BENCH=OFF
fi
cmake --build "$build" -j"${VOSK_BUILD_JOBS:-8}" --target fuzz_program fuzz_data

# Seed corpora: the program tests; the format fixtures, each with the first bytes that read
# it in its own format.
seeds=$build/seeds
make_seeds() {
  rm -rf "$seeds/$1"
  mkdir -p "$seeds/$1"
  if [ "$1" = program ]; then
    cp tests/programs/*.vkp examples/*.vkp "$seeds/program/"
    return
  fi
  for f in tests/formats/data/*.csv tests/programs/*.csv examples/*.csv; do
    for pick in 00 04 03 21; do
      printf "\\x$pick" | cat - "$f" > "$seeds/data/$(basename "$f").$pick"
    done
  done
  for f in tests/formats/data/*.tsv; do
    printf '\x02' | cat - "$f" > "$seeds/data/$(basename "$f")"
  done
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export VOSK_DATA_DIR=$root/data
mkdir -p "$build/artifacts" "$build/corpus/program" "$build/corpus/data"

run_target() {
  local name=$1
  make_seeds "$name"
  local target=$build/fuzz/fuzz_$name
  if [ "$fuzzer" = 1 ]; then
    "$target" -runs="$runs" -fork="$jobs" -timeout=20 -rss_limit_mb=4096 -max_len=4096 \
              -artifact_prefix="$build/artifacts/$name-" "$build/corpus/$name" "$seeds/$name"
  else
    "$target" "$seeds/$name"
  fi
}

case $which in
  program|data) run_target "$which" ;;
  all) run_target program; run_target data ;;
  *) echo "usage: tools/fuzz.sh [program|data|all] [runs] [jobs]" >&2; exit 2 ;;
esac
