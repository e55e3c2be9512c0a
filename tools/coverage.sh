#!/usr/bin/env bash
# Builds with gcov instrumentation, runs the whole test suite and reports line coverage
# per source folder of the engine and the program. The lcov trace is left in
# build-coverage/coverage.info.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# lcov is needed here only, not by the ordinary build and tests.
if ! dpkg-query -W -f='${Status}' lcov 2>/dev/null | grep -q "install ok installed"; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends lcov
fi

build=build-coverage
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOSK_BENCH=OFF \
  -DCMAKE_C_FLAGS=--coverage -DCMAKE_CXX_FLAGS=--coverage \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage
cmake --build "$build" -j"$jobs"
lcov --quiet --zerocounters --directory "$build"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

root=$(pwd)
lcov --quiet --capture --directory "$build" --base-directory "$root" --output-file "$build/all.info"
# Our own code only: not the tests, not the system headers.
lcov --quiet --extract "$build/all.info" "$root/*" --output-file "$build/ours.info"
lcov --quiet --remove "$build/ours.info" "$root/tests/*" "$root/bench/*" "$root/$build/*" \
  --output-file "$build/coverage.info"

# Lines found (LF) and hit (LH) of each file, summed by the folder it is in.
printf "%-24s %8s %8s %7s\n" folder lines hit cover
awk -v root="$root/" '
  function row(name, f, h) { return sprintf("%-24s %8d %8d %6.1f%%", name, f, h, f ? 100 * h / f : 0) }
  /^SF:/ {
    file = substr($0, 4)
    if (index(file, root) == 1) file = substr(file, length(root) + 1)
    folder = file
    sub("/[^/]*$", "", folder)
  }
  /^LF:/ { found[folder] += substr($0, 4); allFound += substr($0, 4) }
  /^LH:/ { hit[folder] += substr($0, 4); allHit += substr($0, 4) }
  END {
    for (f in found) print row(f, found[f], hit[f]) | "sort"
    close("sort")
    print row("total", allFound, allHit)
  }' "$build/coverage.info"
