// The table through which code without a window of its own (the interpreter, the
// instructions, the readers and writers of data files) reports progress and asks the user.
//
// The windows fill it once at start-up. Until then, and always in a batch run, the console
// defaults below answer: an alert goes to the standard error, a question gets the answer
// its default button would give, a file question is cancelled, progress shows nothing.
#pragma once

struct UICallbackTable {
    void (*ProgressBegin)(const char* title);
    void (*ProgressMessage)(const char* text);
    void (*ProgressEnd)();
    void (*ProgressReset)();
    void (*ProgressRange)(double low, double high);
    void (*ProgressStep)(double current);
    void (*ProgressEndLevel)();
    // A message with the caption "Alert" and an OK button.
    void (*Alert)(const char* text);
    // Yes and No; Yes is the default button when defaultYes is nonzero. 1 for Yes, 0 for No.
    int (*AskYesNo)(const char* text, int defaultYes);
    // OK and Cancel: 1 for OK, 0 for Cancel.
    int (*AskOkCancel)(const char* text);
    // Yes, No and Cancel: 1, 0, -1 (Cancel or the box closed).
    int (*AskYesNoCancel)(const char* text);
    // Asks for a file for the purpose named; the path buffer (pathSize bytes) holds the
    // starting path and receives the chosen one. The result is the file dialog's: 1 or more
    // when a file was chosen, 0 or below when cancelled.
    int (*AskFileFor)(const char* name, char* path, int pathSize, int mode, int fileKind);
};

UICallbackTable& UICallbacks();
// Puts the console defaults back.
void ResetUICallbacks();
