#!/usr/bin/env bash
# Builds the tests that run the GUI thread and a worker thread with ThreadSanitizer and
# runs them: the window layer, the framework's documents, the program's text windows
# with the lines typed there run on the interpreter thread, the data-file window read
# there, a graph window painting while the interpreter thread plays pictures, and graphs
# finished on the interpreter thread reaching their windows.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOSK_TSAN=ON -DVOSK_BENCH=OFF >/dev/null
cmake --build build-tsan --target gui_platform_test gui_framework_test gui_shell_test gui_windows_test
export QT_QPA_PLATFORM=offscreen VOSK_DATA_DIR="$PWD/data"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/gui/tsan.supp"
build-tsan/tests/gui/gui_platform_test
build-tsan/tests/gui/gui_framework_test --gtest_filter="Documents*:ProgressBox*:ListWindow*"
build-tsan/tests/gui/gui_shell_test --gtest_filter="ConsoleTest*:TextWindowTest*:FrameTest*:InstructionDialogTest*:DataFileTest*:DataEditorTest*"
build-tsan/tests/gui/gui_windows_test --gtest_filter="GraphWindowTest.Painting*:FinishedGraphTest.GraphsFinishedOnTheInterpreterThread*"
