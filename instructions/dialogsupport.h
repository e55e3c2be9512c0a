// What the dialog instructions share: whether they ask in dialogs, the scripted answers of
// a batch run, the entries of their lists, and the complaints about typed values.
#pragma once
#include <string>
#include <vector>

#include "instructions/dialoghooks.h"
#include "language/instable.h"
#include "language/view.h"

// Dialogs ask the user when the windows run and this is no batch run.
bool AskInDialogs();
// The next scripted answer: a line of the ANSWERS unit's file; false when there is none.
bool ScriptedAnswer(std::string& line);
// The fields of an answer: separated by blanks, tabs or commas outside quotes and
// parentheses.
std::vector<std::string> AnswerFields(const std::string& text);

// The options that give the entries of a list.
struct EntryOptions {
    SwitchOption series;
    CodeOption strings;
    CodeOption list;
    SwitchOption regressors;
    IntegerOption limit;
    const char* instruction;  // named by error 1221
};
// The entries of the list and the numbers they report: series by name (their numbers),
// the elements of an array (texts with their trailing blanks removed, numbers; their
// positions, or the integers themselves of an integer list), or the regressors of the
// last regression (their positions); at most limit entries when one is given. Errors
// 615, 601, 1401, and 1221 when no option gives entries.
std::vector<SelectionRecord> SelectionEntries(const InstructionView& p, const EntryOptions& options);

// Runs work in the dialog error mode; every complaint collected meanwhile (CollectComplaint,
// and the errors raised) is shown in one message box at the end. False when work raised.
bool RunShowingComplaints(void (*work)(void* context), void* context);
void CollectComplaint(const char* line);
