// Find, Find Next and Replace in text windows: the search state shared by every window for
// the whole run (the text, the replacement, the options and the histories of both), and
// the two dialogs that set it.
//
// Regular expressions are read as std::regex reads them (ECMAScript), the same as Find in
// Files takes them, and matched line by line; \1 in a replacement stands for the first
// part of the match.
#pragma once
#include <string>
#include <vector>

class ETextDocument;

struct SearchState {
    std::string findText;     // at most 128 characters
    std::string replaceText;  // at most 99 characters
    int matchCase = 0;
    int useRegex = 0;
    int direction = 1;  // 0 from the beginning, 1 forward, 2 backward
    int promptOnReplace = 1;
    int replaceEntireFile = 0;
    int lastSearchFlags = 0;  // the component's flags of the last Find or Replace
    std::vector<std::string> findHistory, replaceHistory;
};

// The one search state (GUI thread).
SearchState& TheSearchState();
// The component's search flags of the options.
int SearchFlags(int matchCase, int useRegex);
// Adds a text to a history, oldest first; an empty text or one already there adds nothing.
void AddToHistory(std::vector<std::string>& history, const std::string& text);

// "Search String Parameters" and "Replace String Parameters" on a window: 1 for OK (the
// state then holds the choice), 0 for Cancel.
int RunSearchDialog(ETextDocument* document);
int RunReplaceDialog(ETextDocument* document);
