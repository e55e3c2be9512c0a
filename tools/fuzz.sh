#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them: fuzz_program on whole programs (seeded with
# the program tests), fuzz_data on data files read by DATA (seeded with the format
# fixtures; an input's first byte picks the format, the organisation and the calendar),
# fuzz_formats on the binary and fixed-layout formats, one run of `runs` inputs each (DIF,
# dBase, Stata, workfile, MATLAB, FORTRAN format; seeded with their fixtures), on the
# spreadsheets (XLS, XLSX, WKS; seeded with tests/fuzz/<format>/, which CI reads back), on
# XLSX worksheet texts (xlsxml: seeded with the sheets of the XLSX fixtures, which unzip
# takes out) and on native data files (vkd: read by DATA and edited as DEDIT does).
# VOSK_FUZZ_KINDS names some of those formats only (e.g. "xls xlsx wks").
#
#   bash tools/fuzz.sh [program|data|formats|all] [runs] [jobs]
#
# runs is the number of inputs each target runs (default 1000000; VOSK_FUZZ_SECONDS bounds
# each run's time instead when set, and VOSK_FUZZ_BUILD_ONLY=1 only builds the targets),
# jobs the number of processes each target forks (default 4; a format run with 1 job runs
# in-process, which is several times faster than one forked job). Crashes, sanitizer reports and hangs are kept
# in build-fuzz/artifacts/ (VOSK_FUZZ_BUILD names another build folder); an input that
# showed a fault, once mended, goes into tests/fuzz/<target or format>/, which the test
# suite replays (tests/fuzz/CMakeLists.txt). Without clang, the targets are built with the
# compiler at hand and only replay their seed corpus once.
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
cmake --build "$build" -j"${VOSK_BUILD_JOBS:-8}" --target fuzz_program fuzz_data fuzz_formats
[ -n "${VOSK_FUZZ_BUILD_ONLY:-}" ] && exit 0

# Each run's bound, and the inputs kept from earlier runs (tests/fuzz/<name>/) as seeds.
limit=(-runs="$runs")
[ -n "${VOSK_FUZZ_SECONDS:-}" ] && limit=(-max_total_time="$VOSK_FUZZ_SECONDS")
kept() {
  [ -d "tests/fuzz/$1" ] && echo "tests/fuzz/$1"
  return 0
}

# Seed corpora (tools/fuzz_seeds.sh): the program tests; the format fixtures, each with
# the first bytes that read it in its own format.
seeds=$build/seeds

run_formats() {
  local target=$build/fuzz/fuzz_formats
  for kind in ${VOSK_FUZZ_KINDS:-dif dbf dta wf1 mat fortran xls xlsx xlsxml wks vkd}; do
    bash tools/fuzz_seeds.sh "$kind" "$seeds/formats/$kind"
    mkdir -p "$build/corpus/formats-$kind"
    # Workbook packages are larger than the other formats' files.
    local length=4096
    case $kind in xls|xlsx|xlsxml) length=16384 ;; esac
    if [ "$fuzzer" = 1 ]; then
      # Forked jobs start the engine again every few seconds: one job runs in-process.
      local fork=()
      [ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
      # Entropic scheduling costs more than the readers themselves over the whole engine.
      VOSK_FUZZ_FORMAT=$kind "$target" "${limit[@]}" "${fork[@]}" -entropic=0 -timeout=20 -rss_limit_mb=4096 -max_len=$length \
        -artifact_prefix="$build/artifacts/formats-$kind-" "$build/corpus/formats-$kind" "$seeds/formats/$kind" $(kept "$kind")
    else
      VOSK_FUZZ_FORMAT=$kind "$target" "$seeds/formats/$kind"
    fi
  done
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export VOSK_DATA_DIR=$root/data
mkdir -p "$build/artifacts" "$build/corpus/program" "$build/corpus/data"

run_target() {
  local name=$1
  bash tools/fuzz_seeds.sh "$name" "$seeds/$name"
  local target=$build/fuzz/fuzz_$name
  if [ "$fuzzer" = 1 ]; then
    "$target" "${limit[@]}" -fork="$jobs" -timeout=20 -rss_limit_mb=4096 -max_len=4096 \
              -artifact_prefix="$build/artifacts/$name-" "$build/corpus/$name" "$seeds/$name" $(kept "$name")
  else
    "$target" "$seeds/$name"
  fi
}

case $which in
  program|data) run_target "$which" ;;
  formats) run_formats ;;
  all) run_target program; run_target data; run_formats ;;
  *) echo "usage: tools/fuzz.sh [program|data|formats|all] [runs] [jobs]" >&2; exit 2 ;;
esac
