#!/usr/bin/env bash
# Builds the tests that run the GUI thread and a worker thread with ThreadSanitizer and
# runs them: the window layer, the framework's documents, the program's text windows
# with the lines typed there run on the interpreter thread, the data-file window read
# there, the database browsers' readers called there, the function wizard's check and the global-variables window's rows taken there,
# the user dialogs of DBOX whose stores run there, the series editor's save made there, a
# graph window painting while the interpreter thread plays pictures, graphs finished on
# the interpreter thread reaching their windows, and reports shown on the interpreter
# thread while the GUI thread restores remembered ones, and the FRED browsers fetching
# from a server thread of the test. Then the wizards and the windows whole: the wizards
# opened while typed lines run (greyed, their context taken on the interpreter thread),
# every wizard worked through its controls, the series editor, the data lists, the import
# dialog and the quick views.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOSK_TSAN=ON -DVOSK_BENCH=OFF >/dev/null
cmake --build build-tsan --target gui_platform_test gui_framework_test gui_shell_test gui_windows_test gui_reports_test gui_browsers_test \
  gui_wizards_test gui_modelwizards_test gui_series_wizards_test gui_tsedit_test gui_datalist_test gui_importdialog_test gui_quickviews_test
export QT_QPA_PLATFORM=offscreen VOSK_DATA_DIR="$PWD/data"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/gui/tsan.supp"
build-tsan/tests/gui/gui_platform_test
build-tsan/tests/gui/gui_framework_test --gtest_filter="Documents*:ProgressBox*:ListWindow*"
build-tsan/tests/gui/gui_shell_test --gtest_filter="ConsoleTest*:TextWindowTest*:FrameTest*:InstructionDialogTest*:DBoxTest*:DataFileTest*:WizardInputTest*:FunctionWizardDialogTest*:SymbolsWindowTest*:DataEditorTest*:SeriesWindowTest*:SeriesDropTest*:MatrixWindowTest*:DatabaseBrowserTest*:FameBrowserTest*:WizardRunTest*:WizardBase*:RegressionWizard*:TimeSeriesWizard*:StatsWizards*:GraphWizards*:CreateWizard*:ProcedureWizard*:RegressionTests*:RegressItemList*"
build-tsan/tests/gui/gui_browsers_test --gtest_filter="FredBrowserTest*"
build-tsan/tests/gui/gui_windows_test
build-tsan/tests/gui/gui_reports_test
for suite in gui_wizards_test gui_modelwizards_test gui_series_wizards_test gui_tsedit_test gui_datalist_test gui_importdialog_test gui_quickviews_test; do
  build-tsan/tests/gui/$suite
done
