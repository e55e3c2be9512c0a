/*
 * Asks for search options in two modal dialogs and carries out Find, Find Next and Replace on a
 * text window. The dialogs load the shared SearchState in OnInit and store it in OnClose, and the
 * commands read their choices from there. Find and Replace check an expression before using it and
 * keep the component's flags, which FindNext reuses without asking. All searching goes through
 * FindInRange, where a start above the end means backward.
 */
#include "textwindows/search.h"

#include <Qsci/qsciscintillabase.h>
#include <algorithm>

#include "textwindows/regexsearch.h"
#include "textwindows/textdoc.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"

using S = QsciScintillaBase;

namespace {

constexpr size_t kFindLimit = 128;
constexpr size_t kReplaceLimit = 99;

// The direction (or the part of the text) down the left, the check boxes beside it.
const dlg::DialogTable& SearchTable() {
    using dlg::Kind;
    using dlg::Place;
    // The numbers are the item ids SearchDialogClass works with. The radio buttons must stay 5, 6
    // and 7 in this order, since the direction is the id minus 5.
    static const dlg::DialogTable t(
        "Search String Parameters",
        {{4, Kind::Combo, "Text to find:", "findText", Place::LabelBeside, dlg::Width(166)},
         {5, Kind::Radio, "File beginning", "fileBeginning", dlg::Width(80)},
         {8, Kind::Check, "Case Sensitive?", "caseSensitive", Place::Beside},
         {6, Kind::Radio, "Forward", "forward", dlg::Width(80)},
         {9, Kind::Check, "Use Regular Expressions", "useRegex", Place::Beside},
         {7, Kind::Radio, "Backward", "backward", dlg::Width(80)}});
    return t;
}

const dlg::DialogTable& ReplaceTable() {
    using dlg::Kind;
    using dlg::Place;
    // The ids differ from those of the search table: the case check is 10 here and 8 there.
    // ReplaceDialogClass takes 7 and 8 as one radio group, entire file first.
    static const dlg::DialogTable t(
        "Replace String Parameters",
        {{4, Kind::Combo, "Text to find:", "findText", Place::LabelBeside, dlg::LabelWidth(52), dlg::Width(170)},
         {6, Kind::Combo, "Replace with:", "replaceText", Place::LabelBeside, dlg::LabelWidth(52), dlg::Width(170)},
         {7, Kind::Radio, "Entire File", "entireFile", dlg::Width(90)},
         {9, Kind::Check, "Prompt on replace", "promptOnReplace", Place::Beside},
         {8, Kind::Radio, "Hilighted Block", "highlightedBlock", dlg::Width(90)},
         {10, Kind::Check, "Case Sensitive", "caseSensitive", Place::Beside},
         {11, Kind::Check, "Use Regular Expressions", "useRegex", Place::Indent}});
    return t;
}

// The search text a dialog starts with: the selected part of the selection's first line.
void PresetFindText(ETextDocument* document) {
    // Without a selection the last search text stays. With one, the shared state is changed at
    // once, before the user has answered the dialog.
    if (!document || !document->HasSelection()) return;
    std::string text = document->SelectedFirstLineText();
    if (text.size() > kFindLimit) text.resize(kFindLimit);
    TheSearchState().findText = text;
}

void FillHistory(EDialog& dialog, int item, const std::vector<std::string>& history, const std::string& text) {
    for (const std::string& entry : history) dialog.AddComboEntry(item, entry);
    dialog.SetItemText(item, text);
}

class SearchDialogClass : public EDialog {
public:
    explicit SearchDialogClass(ETextDocument* document) : EDialog(SearchTable()), document_(document) {}
    void OnInit() override {
        SearchState& s = TheSearchState();
        PresetFindText(document_);
        FillHistory(*this, 4, s.findHistory, s.findText);
        SetCheck(8, s.matchCase);
        SetCheck(9, s.useRegex);
        // A direction outside 0 to 2 would point past the three radio buttons.
        direction_ = std::clamp(s.direction, 0, 2);
        SetRadioGroup(5, 3, direction_);
        FocusItem(4);
    }
    int OnItemEvent(int item, int, int) override {
        if (item >= 5 && item <= 7) {
            // Item 7 gives 2, which is backward.
            direction_ = item - 5;
            SetRadioGroup(5, 3, direction_);
        }
        return 1;
    }
    void OnClose() override {
        SearchState& s = TheSearchState();
        s.findText = ItemText(4, kFindLimit);
        s.matchCase = IsChecked(8);
        s.useRegex = IsChecked(9);
        s.direction = direction_;
        AddToHistory(s.findHistory, s.findText);
    }

private:
    // Not owned; it may be null, which the preset allows for.
    ETextDocument* document_;
    int direction_ = 1;
};

class ReplaceDialogClass : public EDialog {
public:
    explicit ReplaceDialogClass(ETextDocument* document) : EDialog(ReplaceTable()), document_(document) {}
    void OnInit() override {
        SearchState& s = TheSearchState();
        PresetFindText(document_);
        FillHistory(*this, 4, s.findHistory, s.findText);
        FillHistory(*this, 6, s.replaceHistory, s.replaceText);
        SetCheck(9, s.promptOnReplace);
        SetCheck(10, s.matchCase);
        SetCheck(11, s.useRegex);
        // Without a selection the whole text is the only choice.
        const bool selection = document_ && document_->HasSelection();
        SetRadioGroup(7, 2, selection ? 1 : 0);
        EnableItem(7, selection);
        EnableItem(8, selection);
        FocusItem(4);
    }
    int OnItemEvent(int item, int, int) override {
        if (item == 7 || item == 8) SetRadioGroup(7, 2, item - 7);
        return 1;
    }
    void OnClose() override {
        SearchState& s = TheSearchState();
        // Both texts are read with the limit of 99, though the search dialog takes a search text
        // of up to 128.
        s.findText = ItemText(4, kReplaceLimit);
        s.replaceText = ItemText(6, kReplaceLimit);
        s.promptOnReplace = IsChecked(9);
        s.matchCase = IsChecked(10);
        s.useRegex = IsChecked(11);
        s.replaceEntireFile = IsChecked(7);
        AddToHistory(s.findHistory, s.findText);
        AddToHistory(s.replaceHistory, s.replaceText);
    }

private:
    ETextDocument* document_;
};

}  // namespace

// Made on first use and kept for the whole run, so references to it stay valid.
SearchState& TheSearchState() {
    static SearchState state;
    return state;
}

int SearchFlags(int matchCase, int useRegex) {
    return (matchCase ? S::SCFIND_MATCHCASE : 0) | (useRegex ? S::SCFIND_REGEXP : 0);
}

void AddToHistory(std::vector<std::string>& history, const std::string& text) {
    if (text.empty() || std::find(history.begin(), history.end(), text) != history.end()) return;
    history.push_back(text);
}

int RunSearchDialog(ETextDocument* document) {
    SearchDialogClass dialog(document);
    return dialog.RunModal();
}

int RunReplaceDialog(ETextDocument* document) {
    ReplaceDialogClass dialog(document);
    return dialog.RunModal();
}

// ---- the commands of the text windows ----

// An expression that cannot be read is said so (with its reason) instead of searched for.
static bool ReadableExpression(const SearchState& s) {
    std::string error;
    LineRegex probe;
    // Without the option the text is taken literally, so there is nothing to check. The probe only
    // tests the pattern; FindExpression compiles it again for the search.
    if (!s.useRegex || probe.Prepare(s.findText, s.matchCase != 0, &error)) return true;
    UICallbacks().Alert(error.c_str());
    return false;
}

void ETextDocument::Find() {
    if (!RunSearchDialog(this)) return;
    SearchState& s = TheSearchState();
    if (!ReadableExpression(s)) {
        // UpdateEditMenu enables Find Next by this value, hence the menus are marked dirty with
        // it.
        lastFindFound = 0;
        menusDirty = 1;
        return;
    }
    s.lastSearchFlags = SearchFlags(s.matchCase, s.useRegex);
    const std::int64_t start = SelectionStart();
    std::int64_t from = 0, to = TextLength();
    // Starts at the selection's start, not behind it, so selected text that matches is itself the
    // first hit; moving on is left to FindNext.
    if (s.direction == 1) from = start;
    // Backward: from the selection toward the start of the text, the nearest match first.
    if (s.direction == 2) {
        from = start;
        to = 0;
    }
    std::int64_t end = 0;
    const std::int64_t at = FindInRange(s.lastSearchFlags, from, to, s.findText, &end);
    if (at < 0) {
        UICallbacks().Alert("Not found");
        lastFindFound = 0;
    } else {
        SelectRange(at, end);
        RefreshCaret(1);
        lastFindFound = 1;
    }
    menusDirty = 1;
}

void ETextDocument::FindNext() {
    const SearchState& s = TheSearchState();
    std::int64_t end = 0;
    // The range leaves out the present match by one character at its near end. With 10 to 14
    // selected, backward searches from 13 down to 0 and forward from 11, so an overlapping match
    // can still be found.
    const std::int64_t at = s.direction == 2
                                ? FindInRange(s.lastSearchFlags, std::max<std::int64_t>(SelectionEnd() - 1, 0), 0, s.findText, &end)
                                : FindInRange(s.lastSearchFlags, SelectionStart() + 1, TextLength(), s.findText, &end);
    if (at >= 0) {
        SelectRange(at, end);
        RefreshCaret(1);
        lastFindFound = 1;
    } else {
        lastFindFound = 0;
    }
    menusDirty = 1;
}

void ETextDocument::Replace() {
    if (!RunReplaceDialog(this)) return;
    SearchState& s = TheSearchState();
    if (!ReadableExpression(s)) return;
    // One action around the whole loop makes all replacements a single undo step. Each way out of
    // the loop leads to EndAction.
    BeginAction("Replace");
    std::int64_t from = s.replaceEntireFile ? TextStart() : SelectionStart();
    std::int64_t to = s.replaceEntireFile ? TextLength() : SelectionEnd();
    s.lastSearchFlags = SearchFlags(s.matchCase, s.useRegex);
    bool found = false;
    // Equality is let through so that an empty match at the very end is found. A start above the
    // end must not reach FindInRange, which would search backward.
    while (from <= to) {
        std::int64_t end = 0;
        // A fresh copy for each pass, because FindInRange expands the parts of the match in place.
        std::string replacement = s.replaceText;
        const std::int64_t at = FindInRange(s.lastSearchFlags, from, to, s.findText, &end, &replacement);
        if (at < 0) break;
        found = true;
        const std::int64_t matched = end - at;
        SelectRange(at, end);
        if (s.promptOnReplace) {
            RefreshCaret(1);
            // -1 stops, 0 skips this match, 2 replaces it and the rest without asking; other
            // answers replace just this one.
            const int answer = AskReplace();
            if (answer == -1) break;
            if (answer == 0) {
                // Skipping moves one character, not the whole match, so a match overlapping the
                // skipped one is offered too.
                from = at + 1;
                continue;
            }
            // This is the shared state, so the next dialog also starts with the prompt switched
            // off.
            if (answer == 2) s.promptOnReplace = 0;
        }
        // The replacement, with the parts of the match put in for an expression.
        Sci(S::SCI_TARGETFROMSELECTION);
        // The target is the selected match, and the component returns the length of the text put
        // in.
        const std::int64_t put = SciPointer(S::SCI_REPLACETARGET, replacement.size(), replacement.c_str());
        // The end moves with the text: a match of 3 replaced by 5 characters shifts it by 2, so
        // the range still covers the same remaining text.
        to += put - matched;
        // The search goes on after the text put in (one further for an empty match, which
        // would otherwise be found again at the same place).
        from = at + put + (matched == 0 ? 1 : 0);
    }
    EndAction();
    if (!found) UICallbacks().Alert("Not found");
    RefreshCaret(1);
}
