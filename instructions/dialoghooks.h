// The dialogs through which QUERY, SELECT, MENU and DBOX ask the user, filled by the windows
// when they run. Null, or in a batch run, the instructions answer from the ANSWERS unit or
// by their defaults instead. The hooks are called on the interpreter's thread and return
// when the dialog has ended.
#pragma once
#include <cstdint>
#include <vector>

// One entry offered by SELECT: its text, and the number reported when it is chosen.
struct SelectionRecord {
    char text[252] = {};
    std::int64_t value = 0;
};

// Takes a typed answer: converts it into the QUERY's variables and checks it, reporting
// what is wrong itself (message boxes); true when the answer is good. It runs on the
// interpreter's thread.
using QueryAcceptFn = bool (*)(void* context, const char* text);

struct DBoxDialog;

struct InstructionDialogHooks {
    // QUERY: the prompt (or null), a buffer of 256 bytes that holds the initial value when
    // hasInitial is set and receives what was typed; accept is given each answer OK
    // offers. 1 after OK (accept took the answer), 0 after Cancel.
    int (*query)(const char* prompt, char* buffer, int hasInitial, QueryAcceptFn accept, void* context);
    // SELECT: the prompt (or null), the entries (at least one), whether several may be
    // chosen; picks receives the values of the chosen entries in list order (in single
    // mode at most one). 1 after OK, 0 after Cancel.
    int (*select)(const char* prompt, const std::vector<SelectionRecord>& records, int multiple,
                  std::vector<std::int64_t>& picks);
    // MENU: a new menu with its prompt, its choices one by one (at most 12), then the
    // menu shown with its default choice (from 1): the choice taken, 0 on Cancel.
    void (*menuBegin)(const char* prompt);
    void (*menuChoice)(const char* text);
    int (*menuShow)(int defaultChoice);
    // DBOX: runs the user dialog (instructions/dboxhooks.h): 1 after OK, 0 after Cancel.
    int (*dbox)(DBoxDialog& dialog);
};

InstructionDialogHooks& InstructionDialogs();
