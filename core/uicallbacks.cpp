/*
 * Holds the one table of user-interface callbacks, filled at start-up with console answers so that
 * callers need no null check. UICallbacks returns the live table by reference, and assigning to
 * its fields replaces the defaults.
 */
#include "core/uicallbacks.h"

#include <cstdio>

namespace {

void NoTitle(const char*) {}
void NoArguments() {}
void NoRange(double, double) {}
void NoStep(double) {}

void ConsoleAlert(const char* text) {
    std::fprintf(stderr, "%s\n", text ? text : "");
}

// A field added to UICallbackTable needs an entry here, since t starts out uninitialized.
UICallbackTable Defaults() {
    UICallbackTable t;
    t.ProgressBegin = NoTitle;
    t.ProgressMessage = NoTitle;
    t.ProgressEnd = NoArguments;
    t.ProgressReset = NoArguments;
    t.ProgressRange = NoRange;
    t.ProgressStep = NoStep;
    t.ProgressEndLevel = NoArguments;
    t.Alert = ConsoleAlert;
    t.AskYesNo = [](const char*, int defaultYes) { return defaultYes ? 1 : 0; };
    t.AskOkCancel = [](const char*) { return 1; };
    t.AskYesNoCancel = [](const char*) { return 1; };
    t.AskFileFor = [](const char*, char*, int, int, int) { return 0; };
    return t;
}

UICallbackTable table = Defaults();

}  // namespace

UICallbackTable& UICallbacks() {
    return table;
}

void ResetUICallbacks() {
    table = Defaults();
}
