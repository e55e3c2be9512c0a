#!/usr/bin/env bash
# Runs a fuzz target's seed corpus and the inputs kept in tests/fuzz/<name>/ through a
# build of the target that runs each input once (fuzz/replay.cpp, or a libFuzzer build):
#
#   bash tools/fuzz_replay.sh TARGET-PROGRAM WORK-FOLDER NAME
#
# NAME is program, data or a format of fuzz_formats (tools/fuzz_seeds.sh). A crash, a
# sanitizer report or a hang fails the run; the test suite runs one a name.
set -euo pipefail
cd "$(dirname "$0")/.."
program=$1
work=$2
name=$3
bash tools/fuzz_seeds.sh "$name" "$work/seeds"
inputs=("$work/seeds")
# The spreadsheets' kept inputs are among their seeds already.
case $name in
  xls | xlsx | wks) ;;
  *) [ -d "tests/fuzz/$name" ] && inputs+=("tests/fuzz/$name") ;;
esac
case $name in
  program | data) ;;
  *) export VOSK_FUZZ_FORMAT=$name ;;
esac
"$program" "${inputs[@]}"
