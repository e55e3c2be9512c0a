#!/usr/bin/env bash
# Builds the tests that run the GUI thread and a worker thread with ThreadSanitizer and
# runs them. Only the window layer is compiled for it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOSK_TSAN=ON -DVOSK_BENCH=OFF >/dev/null
cmake --build build-tsan --target gui_platform_test gui_framework_test
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/gui/tsan.supp" \
  build-tsan/tests/gui/gui_platform_test
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/gui/tsan.supp" \
  build-tsan/tests/gui/gui_framework_test --gtest_filter="Documents*"
