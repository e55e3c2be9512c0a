#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them: fuzz_program on whole programs (seeded with
# the program tests), fuzz_data on data files read by DATA (seeded with the format
# fixtures; an input's first byte picks the format, the organisation and the calendar),
# fuzz_formats on the binary and fixed-layout formats, one run of `runs` inputs each (DIF,
# dBase, Stata, workfile, MATLAB, FORTRAN format; seeded with their fixtures) and on the
# spreadsheets (XLS, XLSX, WKS; seeded with tests/fuzz/<format>/, which CI reads back) and
# XLSX worksheet texts (xlsxml: seeded with the sheets of the XLSX fixtures, which unzip
# takes out). VOSK_FUZZ_KINDS names some of those formats only (e.g. "xls xlsx wks").
#
#   bash tools/fuzz.sh [program|data|formats|all] [runs] [jobs]
#
# runs is the number of inputs each target runs (default 1000000), jobs the number of
# processes each target forks (default 4; a format run with 1 job runs in-process, which is
# several times faster than one forked job). Crashes, sanitizer reports and hangs are kept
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
cmake --build "$build" -j"${VOSK_BUILD_JOBS:-8}" --target fuzz_program fuzz_data fuzz_formats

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

# One folder of seeds a format of fuzz_formats: the fixtures behind an options byte (for a
# FORTRAN format, behind the format's text without its "(" on a line of its own).
make_format_seeds() {
  local d=tests/formats/data out=$seeds/formats
  rm -rf "$out"
  mkdir -p "$out"/{dif,dbf,dta,wf1,mat,fortran,xls,xlsx,wks,xlsxml}
  for kind in xls xlsx wks; do cp tests/fuzz/$kind/* "$out/$kind/"; done
  if command -v unzip >/dev/null; then
    for f in $d/xlsx/*.xlsx; do
      for part in $(unzip -Z1 "$f" | grep '^xl/worksheets/sheet'); do
        printf '\x02' | cat - <(unzip -p "$f" "$part") > "$out/xlsxml/$(basename "$f" .xlsx)-$(basename "$part" .xml)"
      done
    done
  fi
  for pick in 00 21 0c; do
    for f in $d/dif/*.dif $d/readback/*.dif; do printf "\\x$pick" | cat - "$f" > "$out/dif/$(basename "$f").$pick"; done
    for f in $d/dbf/*.dbf $d/readback/*.dbf; do printf "\\x$pick" | cat - "$f" > "$out/dbf/$(basename "$f").$pick"; done
    for kind in dta wf1 mat; do
      for f in $d/$kind/*.$kind; do printf "\\x$pick" | cat - "$f" > "$out/$kind/$(basename "$f").$pick"; done
    done
  done
  printf ' 3F10.2)\n' | cat - $d/fortran/four.dat > "$out/fortran/four"
  printf ' I3,BZ,I3)\n' | cat - $d/fortran/bz.dat > "$out/fortran/bz"
  printf ' F6.2)\n' | cat - $d/fortran/implied.dat > "$out/fortran/implied"
  printf " 2X,F5.1,:,A3)\n" | cat - $d/readback/written_fortran.txt > "$out/fortran/colon"
  printf " 2(F5.1,1X),'lit',3/,(I3,:,E10.3))\n" | cat - $d/fortran/four.dat > "$out/fortran/groups"
}

run_formats() {
  make_format_seeds
  local target=$build/fuzz/fuzz_formats
  for kind in ${VOSK_FUZZ_KINDS:-dif dbf dta wf1 mat fortran xls xlsx xlsxml wks}; do
    mkdir -p "$build/corpus/formats-$kind"
    # Workbook packages are larger than the other formats' files.
    local length=4096
    case $kind in xls|xlsx|xlsxml) length=16384 ;; esac
    if [ "$fuzzer" = 1 ]; then
      # Forked jobs start the engine again every few seconds: one job runs in-process.
      local fork=()
      [ "$jobs" -gt 1 ] && fork=(-fork="$jobs")
      # Entropic scheduling costs more than the readers themselves over the whole engine.
      VOSK_FUZZ_FORMAT=$kind "$target" -runs="$runs" "${fork[@]}" -entropic=0 -timeout=20 -rss_limit_mb=4096 -max_len=$length \
        -artifact_prefix="$build/artifacts/formats-$kind-" "$build/corpus/formats-$kind" "$seeds/formats/$kind"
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
  formats) run_formats ;;
  all) run_target program; run_target data; run_formats ;;
  *) echo "usage: tools/fuzz.sh [program|data|formats|all] [runs] [jobs]" >&2; exit 2 ;;
esac
