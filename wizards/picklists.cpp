/*
 * Holds the lists behind the wizards' series and regressor fields, the text form of those fields,
 * and the dialogs that pick series, regressors and series names. Editing a field goes in a circle:
 * its text is parsed into a list, a pick dialog changes the list, and after OK the list is written
 * back as text. Entries carry SERIES pointers, or a regressor row number plus one, as 64-bit
 * values. The last series list and the names entered for new series live in the shared wizard
 * state.
 */
#include "wizards/picklists.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <utility>

#include "wizards/lagdialog.h"
#include "app/interpreter.h"
#include "core/files.h"
#include "core/lexical.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/uicallbacks.h"
#include "core/workspace.h"
#include "framework/dialogtable.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/filechooser.h"
#include "regression/regresults.h"

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

// The workspace reset forgets the remembered series list.
void ForgetWizardSeriesList() { TheWizardState().lastSeriesList.clear(); }
// Initialising this constant registers the reset at program start; the comma expression just gives
// it a value.
const bool forgetRegistered = (RegisterWorkspaceReset(kResetSubsystems, ForgetWizardSeriesList), true);

// Several lines selectable; a double click (or Return) activates a line; Escape is the dialog's.
constexpr unsigned kPickListStyle = kListSelection | kListDoubleClicks | kListEscapeToOwner;

bool NameCharacter(unsigned char c, bool first) {
    return lexical::IsLetterOrDigit(c) || c == '%' || (!first && (c == '_' || c == '$'));
}

// A name of a list field from position i on, in capitals, 31 characters kept; i moves
// past all of it. A character that cannot start a name gives an empty name.
std::string ReadListName(const std::string& text, std::size_t& i) {
    std::string name;
    const std::size_t start = i;
    while (i < text.size() && NameCharacter(static_cast<unsigned char>(text[i]), i == start)) {
        if (name.size() < 31) name += lexical::UpperChar(text[i]);
        ++i;
    }
    return name;
}

// Whether a list entry was activated (a double click or Return) since the last look.
bool Activated(DialogSelectList& list) {
    // Reading clears the mark, so one double click is acted on once and later commands from the
    // list do not repeat it.
    const bool on = list.activation == 2;
    list.activation = 0;
    return on;
}

}  // namespace

// ---- series lists ----

// The series table is the interpreter thread's: the lists are read there.
SeriesList::SeriesList(bool includeConstant) {
    std::vector<SERIES*> all;
    RunOnInterpreterAndWait([&] {
        if (includeConstant && SeriesTableExists())
            if (SERIES* constant = SeriesByNumber(kSeriesConstant)) all.push_back(constant);
        for (Entry n = 0; SERIES* s = NthUserSeries(n); ++n) all.push_back(s);
    });
    // The loop below writes entries by index and does not grow the array, so the space has to be
    // reserved first.
    Reserve(static_cast<std::int64_t>(all.size()), false);
    for (SERIES* s : all) entries[static_cast<std::size_t>(count++)] = {reinterpret_cast<std::uint64_t>(s), 0};
}

void DepvarList::Clear() {
    count = 0;
    selectedCount = 0;
    iterator = -1;
}

// A selection in the window wins over the remembered list. With neither the result is 0; with
// remembered numbers it is 1, even if none of them leads to a series any more. Series are added to
// what the list already holds.
int DepvarList::LoadSelection() {
    const std::vector<SERIES*> selected = SelectedSeriesOfWindow();
    if (!selected.empty()) {
        for (SERIES* s : selected) Add(s);
        return 1;
    }
    const std::vector<std::int64_t>& numbers = TheWizardState().lastSeriesList;
    if (numbers.empty()) return 0;
    std::vector<SERIES*> remembered;
    RunOnInterpreterAndWait([&] {
        for (const std::int64_t number : numbers) {
            // A number past the table or of a freed series is skipped (never an error here).
            if (!SeriesTableExists() || number < 0 || number >= SeriesTableSize()) continue;
            if (SERIES* s = SeriesByNumber(number)) remembered.push_back(s);
        }
    });
    for (SERIES* s : remembered) Add(s);
    return 1;
}

// Numbers are kept and not pointers, since a series may be freed before the next use;
// LoadSelection looks them up anew.
void DepvarList::Remember() const {
    std::vector<std::int64_t>& numbers = TheWizardState().lastSeriesList;
    numbers.clear();
    for (std::int64_t i = 0; i < count; ++i) numbers.push_back(SeriesAt(i)->number);
}

// own_ is set only after the base constructor has run, so the base gets a null list and the body
// points entries at the owned one.
SeriesSelectList::SeriesSelectList() : DialogSelectList(kPickListStyle, nullptr), own_(new SeriesList(false)) {
    entries = own_;
}

SeriesSelectList::SeriesSelectList(EList* list, unsigned style) : DialogSelectList(style, list) {}

SeriesSelectList::~SeriesSelectList() { delete own_; }

std::string SeriesSelectList::FormatItem(std::uint64_t value) {
    return value ? WizardSeriesName(reinterpret_cast<const SERIES*>(value)) : "";
}

DepvarSelectList::DepvarSelectList(DepvarList* list) : DialogSelectList(kPickListStyle, list) {}

std::string DepvarSelectList::FormatItem(std::uint64_t value) {
    return value ? WizardSeriesName(reinterpret_cast<const SERIES*>(value)) : "";
}

RegressItemSelect::RegressItemSelect(EList* rows, const RegressItemList& list)
    : DialogSelectList(kPickListStyle, rows), list_(list) {}

std::string RegressItemSelect::FormatItem(std::uint64_t value) {
    // Row numbers are stored one higher, so that value 0 can mean no row.
    return value ? list_.FormatRow(static_cast<std::int64_t>(value) - 1) : "";
}

// "gdp; cpi" gives two series if both exist. The list is emptied first; an unknown name ends the
// parse with 0 and leaves the series found so far in it. Text of separators alone gives an empty
// list and 1.
int ParseSeriesNames(DepvarList& list, const std::string& text) {
    list.Clear();
    const auto separator = [](char c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r' || c == ';'; };
    std::size_t i = 0;
    while (i < text.size()) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        const std::string name = ReadListName(text, i);
        SERIES* series = LookupSeriesName(name.c_str());
        if (!series) return 0;
        list.Add(series);
    }
    return 1;
}

void SeriesLabelTexts(const EList& list, StringArray& out) {
    for (std::int64_t i = 0; i < list.count; ++i)
        out.Add(WizardSeriesName(reinterpret_cast<const SERIES*>(list.entries[static_cast<std::size_t>(i)].value)).c_str());
}

namespace {

// The texts joined with a blank after each, as many as 3999 characters hold.
std::string FieldText(const StringArray& texts) {
    std::string text;
    for (std::size_t k = 0; k < texts.Count(); ++k) {
        // The blank counts towards the limit, and the first text that does not fit whole ends the
        // loop, so the field does not end in half a name or an open brace. The fields are read
        // back with the same limit.
        const std::string piece = std::string(texts.At(k)) + " ";
        if (text.size() + piece.size() > 3999) break;
        text += piece;
    }
    return text;
}

}  // namespace

int ReadSeriesListField(EDialog& dialog, int item, DepvarList& list) {
    if (ParseSeriesNames(list, dialog.ItemText(item, 3999))) return 1;
    dialog.FocusItem(item);
    return 0;
}

void WriteSeriesListField(EDialog& dialog, int item, const DepvarList& list) {
    StringArray names;
    SeriesLabelTexts(list, names);
    dialog.SetItemText(item, FieldText(names));
}

// ---- regressor lists ----

void RegressItemList::AddTerm(SERIES* series, std::int64_t lag) {
    // Dropped terms have row -1 and are passed over, so a removed series starts a new row.
    // Otherwise the term joins the first row of its series: with x in row 0 and y in row 1, lag 2
    // of x goes to row 0, though it is stored last. A lag already there changes nothing.
    std::int64_t row = -1;
    for (const Term& t : terms_) {
        if (t.row < 0 || t.series != series) continue;
        if (t.lag == lag) return;
        if (row < 0) row = t.row;
    }
    terms_.push_back({series, lag, row >= 0 ? row : rows_});
    Renumber();
}

void RegressItemList::LoadTerms(const std::vector<std::pair<SERIES*, std::int64_t>>& pairs) {
    // Starts one below the next free row because the first pair steps it up. Neighbouring pairs of
    // one series share a row: x 1, x 2, y 0, x 5 become rows 0, 0, 1, 2 in an empty list.
    std::int64_t row = rows_ - 1;
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        if (k == 0 || pairs[k].first != pairs[k - 1].first) ++row;
        terms_.push_back({pairs[k].first, pairs[k].second, row});
    }
    Renumber();
}

// Closes the gaps left by removed rows and sets rows_. With rows 0, 2 and 3 in use, n stops at 1,
// the higher rows move down to 1 and 2, and 1 is tested again; the loop ends at n = 3 with nothing
// above. Dropped terms, at -1, are not touched.
void RegressItemList::Renumber() {
    std::int64_t n = 0;
    for (;;) {
        const bool used = std::any_of(terms_.begin(), terms_.end(), [n](const Term& t) { return t.row == n; });
        if (used) {
            ++n;
            continue;
        }
        const bool above = std::any_of(terms_.begin(), terms_.end(), [n](const Term& t) { return t.row > n; });
        if (!above) break;
        for (Term& t : terms_)
            if (t.row > n) --t.row;
    }
    rows_ = n;
}

// The terms stay stored with row -1. Higher rows move down by one, so row numbers a caller holds
// beyond this one are stale afterwards.
void RegressItemList::RemoveRow(std::int64_t row) {
    for (Term& t : terms_)
        if (t.row == row) t.row = -1;
    Renumber();
}

void RegressItemList::Clear() {
    terms_.clear();
    rows_ = 0;
}

namespace {


void AppendRun(std::string& out, std::int64_t a, std::int64_t b) {
    char buffer[64];
    // Three or more lags in a run are shortened: 1 through 6 gives "1 to 6", 1 through 2 gives "1
    // 2", and a single lag just its number.
    if (b > a + 1) std::snprintf(buffer, sizeof buffer, "%lld to %lld", static_cast<long long>(a), static_cast<long long>(b));
    else if (a == b) std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(a));
    else std::snprintf(buffer, sizeof buffer, "%lld %lld", static_cast<long long>(a), static_cast<long long>(b));
    out += buffer;
}

}  // namespace

// Reads the form FormatRow writes, such as "x{1 to 3} y". The list is cleared first, and on a
// fault it keeps the terms read before the offset in errorPosition.
int RegressItemList::ParseText(const std::string& text, int& errorPosition) {
    Clear();
    errorPosition = 0;
    std::size_t i = 0;
    const auto separator = [](char c) { return c == '\t' || c == ' ' || c == '\n' || c == '\r'; };
    while (i < text.size()) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        const std::size_t nameStart = i;
        const std::string name = ReadListName(text, i);
        SERIES* series = LookupSeriesName(name.c_str());
        if (!series) {
            errorPosition = static_cast<int>(nameStart);
            return 0;
        }
        // The brace has to follow the name directly; a name without one means lag 0.
        if (i >= text.size() || text[i] != '{') {
            AddTerm(series, 0);
            continue;
        }
        const std::size_t close = text.find('}', i);
        if (close == std::string::npos) {
            Alert("{ is Never Closed");
            errorPosition = static_cast<int>(i);
            return 0;
        }
        std::vector<std::int64_t> lags;
        int lagError = 0;
        if (!ParseLagList(text.substr(i + 1, close - i - 1).c_str(), lags, lagError)) {
            // lagError counts from the character after the brace. In "x{1 b}" the brace is at 1
            // and b at 2 within the lag text, so the position is 1 + 2 + 1 = 4.
            errorPosition = static_cast<int>(i) + lagError + 1;
            return 0;
        }
        // AddTerm drops repeated lags and folds a series named twice into one row: "x y x{1}"
        // becomes x with lags 0 and 1, then y.
        for (const std::int64_t lag : ExpandLags(lags)) AddTerm(series, lag);
        i = close + 1;
    }
    return 1;
}

// Collects consecutive lags into runs, a to b being the run not yet written. For lags 0, 1, 2, 5
// of x the name comes first, the brace opens at 1, b grows to 2, and 5 writes "0 to 2" and starts
// a new run, giving "x{0 to 2 5}". Lag 0 alone gives the bare name.
std::string RegressItemList::FormatRow(std::int64_t row) const {
    std::string out;
    bool first = true, brace = false;
    std::int64_t a = 0, b = 0;
    for (const Term& t : terms_) {
        if (t.row != row) continue;
        if (first) {
            out = WizardSeriesName(t.series);
            a = b = t.lag;
            first = false;
        }
        if (t.lag != 0 && !brace) {
            out += "{";
            brace = true;
        }
        if ((t.lag == 0 && a == 0) || t.lag == b) continue;
        if (t.lag == b + 1) {
            b = t.lag;
            continue;
        }
        AppendRun(out, a, b);
        out += " ";
        a = b = t.lag;
    }
    if (brace) {
        AppendRun(out, a, b);
        out += "}";
    }
    return out;
}

void RegressItemList::RowTexts(StringArray& out) const {
    for (std::int64_t r = 0; r < rows_; ++r) out.Add(FormatRow(r).c_str());
}

int ReadRegressorField(EDialog& dialog, int item, RegressItemList& list) {
    int position = 0;
    if (list.ParseText(dialog.ItemText(item, 3999), position)) return 1;
    if (dialog.window) dialog.window->SetTextSelection(dialog.ItemToControlId(item), position, 0);
    dialog.FocusItem(item);
    return 0;
}

void WriteRegressorField(EDialog& dialog, int item, const RegressItemList& list) {
    StringArray rows;
    list.RowTexts(rows);
    dialog.SetItemText(item, FieldText(rows));
}

// ---- the pick dialogs ----

namespace {

// Buttons are numbered from 7 in table order, so a number depends on the dialog: 9 is Remove for
// regressors and Move Up for variables. The event handlers use the numbers as literals and must
// follow a change of order.
enum PickItem { kChosenList = 4, kAvailableList = 6, kFirstButton = 7 };

// The two lists side by side with the buttons (from item 7, each text with its name)
// between them.
dlg::DialogTable PickDialogTable(const char* title,
                                 std::initializer_list<std::pair<const char*, const char*>> buttons) {
    using dlg::Kind;
    dlg::DialogFragment column;
    int item = kFirstButton;
    for (const auto& [text, name] : buttons) column.rows.push_back({item++, Kind::Button, text, name, dlg::Width(50)});
    return dlg::DialogTable(
        title, {{kChosenList, Kind::List, "Variables", "chosen", dlg::Width(90), dlg::Height(125)},
                dlg::NextColumn(),
                {std::move(column)},
                dlg::NextColumn(),
                {kAvailableList, Kind::List, "Available Series", "available", dlg::Width(90), dlg::Height(125)}});
}

const dlg::DialogTable& RegressorsTable() {
    static const dlg::DialogTable t = PickDialogTable(
        "Select Regressors", {{"<< Add <<", "add"}, {"<< Add Lags <<", "addLags"}, {">> Remove >>", "remove"}});
    return t;
}

const dlg::DialogTable& DepvarTable() {
    static const dlg::DialogTable t = PickDialogTable(
        "Select Variables",
        {{"<< Add <<", "add"}, {">> Remove >>", "remove"}, {"Move Up", "moveUp"}, {"Move Down", "moveDown"}});
    return t;
}

// The values of a list's selected entries, in list order.
std::vector<std::uint64_t> SelectedValues(const EList& list) {
    std::vector<std::uint64_t> out;
    for (std::int64_t i = 0; i < list.count; ++i)
        if (list.entries[static_cast<std::size_t>(i)].flags & kItemSelected) out.push_back(list.entries[static_cast<std::size_t>(i)].value);
    return out;
}

// Edits the caller's list at once, so Cancel does not undo changes in it. rows_ mirrors its rows
// for display; rows_ and series_ are declared before the two list controls that are built over
// them.
class RegressorsDialogClass : public EDialog {
public:
    explicit RegressorsDialogClass(RegressItemList& list)
        : EDialog(RegressorsTable()), list_(list), series_(true), rowList_(&rows_, list),
          seriesList_(&series_, kPickListStyle) {
        FillRows();
    }
    void OnInit() override {
        AttachSelectList(kChosenList, &rowList_);
        AttachSelectList(kAvailableList, &seriesList_);
        rowList_.ResetContents();
        seriesList_.ResetContents();
        FocusItem(kAvailableList);
    }
    int OnItemEvent(int item, int message, int) override {
        if (message != plat::kMsgCommand) return 1;
        // A double click stands for a button: on an available series it adds, on a chosen row it
        // removes.
        if (item == kAvailableList && Activated(seriesList_)) item = 7;
        if (item == kChosenList && Activated(rowList_)) item = 9;
        if (item == 7 || item == 8) {
            std::vector<SERIES*> picked;
            for (const std::uint64_t v : SelectedValues(series_)) picked.push_back(reinterpret_cast<SERIES*>(v));
            if (picked.empty()) {
                Alert("Select a series first");
                FocusItem(kAvailableList);
                return 1;
            }
            // Add uses lag 0 alone; Add Lags replaces it with one set of lags for all the picked
            // series. Cancel in the lag dialog leaves the list as it was.
            std::vector<std::int64_t> lags{0};
            if (item == 8) {
                lags.clear();
                // This string has to live through the dialog, which keeps just the pointer to its
                // text.
                const std::string title = picked.size() > 1 ? "Selected Series" : WizardSeriesName(picked.front());
                if (!RunPickLagsDialog(title.c_str(), lags)) return 1;
                lags = ExpandLags(lags);
            }
            for (SERIES* s : picked)
                for (const std::int64_t lag : lags) list_.AddTerm(s, lag);
            Changed();
        } else if (item == 9) {
            std::vector<std::int64_t> dropped;
            for (const std::uint64_t v : SelectedValues(rows_)) dropped.push_back(static_cast<std::int64_t>(v) - 1);
            if (dropped.empty()) {
                Alert("Select variable to drop");
                FocusItem(kChosenList);
                return 1;
            }
            // From the last, so that the rows still to drop keep their numbers.
            for (auto r = dropped.rbegin(); r != dropped.rend(); ++r) list_.RemoveRow(*r);
            Changed();
        }
        return 1;
    }

private:
    // Rebuilds the rows without a selection, because adding or removing terms renumbers them.
    // Changed calls this before resetting the control, which would otherwise show the old rows.
    void FillRows() {
        rows_.Reserve(list_.Rows(), false);
        rows_.count = 0;
        rows_.selectedCount = 0;
        for (std::int64_t r = 0; r < list_.Rows(); ++r)
            rows_.entries[static_cast<std::size_t>(rows_.count++)] = {static_cast<std::uint64_t>(r + 1), 0};
    }
    void Changed() {
        FillRows();
        rowList_.ResetContents();
    }
    RegressItemList& list_;
    EList rows_;
    SeriesList series_;
    RegressItemSelect rowList_;
    SeriesSelectList seriesList_;
};

// Shows and edits the caller's list directly, so additions, removals and moves are in it before
// OK. Commands that do not reach a change return early and skip the redraw.
class DepvarDialogClass : public EDialog {
public:
    explicit DepvarDialogClass(DepvarList& list)
        : EDialog(DepvarTable()), list_(list), chosenList_(&list) {}
    void OnInit() override {
        AttachSelectList(kChosenList, &chosenList_);
        AttachSelectList(kAvailableList, &available_);
        chosenList_.ResetContents();
        available_.ResetContents();
        FocusItem(kAvailableList);
    }
    int OnItemEvent(int item, int message, int) override {
        if (message != plat::kMsgCommand) return 1;
        if (item == kAvailableList && Activated(available_)) item = 7;
        if (item == kChosenList && Activated(chosenList_)) item = 8;
        switch (item) {
            case 7: {
                const std::vector<std::uint64_t> picked = available_.entries ? SelectedValues(*available_.entries) : std::vector<std::uint64_t>{};
                if (picked.empty()) {
                    Alert("Select a series first");
                    FocusItem(kAvailableList);
                    return 1;
                }
                for (const std::uint64_t v : picked) list_.AddUnique(v);
                break;
            }
            case 8:
                if (list_.selectedCount <= 0 || SelectedValues(list_).empty()) {
                    Alert("Select variable to drop");
                    FocusItem(kChosenList);
                    return 1;
                }
                list_.RemoveSelected();
                break;
            case 9: list_.MoveSelectedUp(); break;
            case 10: list_.MoveSelectedDown(); break;
            default: return 1;
        }
        Redraw();
        return 1;
    }

private:
    // The chosen list shown anew, its current line kept.
    void Redraw() {
        // Read before the reset and set again only if still within the list, which a removal may
        // have shortened.
        const std::int64_t line = chosenList_.current;
        chosenList_.ResetContents();
        if (line >= 0 && line < list_.count) chosenList_.SetCurrent(line, 0);
    }
    DepvarList& list_;
    DepvarSelectList chosenList_;
    SeriesSelectList available_;
};

}  // namespace

// Replaces each full triple by its numbers: 1, kLagTo, 3, 6 gives 1, 2, 3, 6. A range whose start
// is above its end gives nothing, and a kLagTo outside a full triple is dropped.
std::vector<std::int64_t> ExpandLags(const std::vector<std::int64_t>& lags) {
    std::vector<std::int64_t> out;
    for (std::size_t k = 0; k < lags.size(); ++k) {
        if (k + 2 < lags.size() && lags[k + 1] == kLagTo) {
            for (std::int64_t l = lags[k]; l <= lags[k + 2]; ++l) out.push_back(l);
            k += 2;
        } else if (lags[k] != kLagTo) {
            out.push_back(lags[k]);
        }
    }
    return out;
}

// After a parse fault or Cancel the field keeps its text, though the list may have changed; the
// text is rewritten only after OK.
int EditRegressorField(EDialog& dialog, int item, RegressItemList& list) {
    if (!ReadRegressorField(dialog, item, list)) return 0;
    RegressorsDialogClass pick(list);
    if (pick.RunModal() != 1) return 0;
    WriteRegressorField(dialog, item, list);
    return 1;
}

int RunDepvarDialog(DepvarList& list) {
    DepvarDialogClass pick(list);
    return pick.RunModal() == 1 ? 1 : 0;
}

int EditSeriesListField(EDialog& dialog, int item, DepvarList& list) {
    if (!ReadSeriesListField(dialog, item, list)) return 0;
    if (!RunDepvarDialog(list)) return 0;
    WriteSeriesListField(dialog, item, list);
    return 1;
}

// ---- "Series Name(s)" ----

namespace {

bool ToolkitChooseDescriptorFile(std::string& path) {
    plat::FileChoice choice;
    choice.title = "Select Data File";
    int filter = 0;
    return plat::ChooseFile(choice, path, filter);
}

enum NameItem { kNameLabel = 3, kNameField = 4, kUseList = 5, kReadDescriptor = 6, kNameListField = 7 };

const dlg::DialogTable& GetNameTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Series Name(s)",
        {{kNameLabel, Kind::Label, "", "title", dlg::Width(200)},
         {kNameField, Kind::Edit, "", "name", dlg::Width(200)},
         {kUseList, Kind::Check, "Use List from Below", "useList"},
         {kReadDescriptor, Kind::Button, "Read Descriptor File", "readDescriptor", dlg::Place::Beside},
         {kNameListField, Kind::MultiLineEdit, "", "names", dlg::Width(200), dlg::Height(84)}});
    return t;
}

// Takes a single name or a list of names, as the check box decides. Unchecked, Validate gets the
// name from the field through GetNameField; checked, OnClose splits the list into the wizard state
// and uses its first name.
class GetNameDialogClass : public EDialog {
public:
    explicit GetNameDialogClass(std::int64_t seriesNumber) : EDialog(GetNameTable()), number_(seriesNumber) {}
    void OnInit() override {
        SetItemTextf(kNameLabel, "Name for Series %lld", static_cast<long long>(number_));
        char base[4096] = "";
        const std::string& opened = TheWizardState().lastOpenedFilePath;
        // Proposes the base name of the last opened file; a path too long for the buffer and its
        // terminator proposes nothing.
        if (!opened.empty() && opened.size() < sizeof base) PathBaseName(opened.c_str(), base);
        SetItemText(kNameField, base);
        if (window) window->SelectAllText(ItemToControlId(kNameField));
        SetCheck(kUseList, 0);
        // Names from an earlier run would otherwise still be there if the box stays unchecked.
        TheWizardState().seriesNames.clear();
        FocusItem(kNameField);
    }
    int OnItemEvent(int item, int message, int code) override {
        if (message != plat::kMsgCommand) return 1;
        // The box "Use List from Below" turns itself on a click.
        if (item == kReadDescriptor) {
            std::string path;
            if (!ChooseDescriptorFile || !ChooseDescriptorFile(path)) return 1;
            std::ifstream in(path, std::ios::binary);
            std::string text(4999, '\0');
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            // Cut to what was read: a short file keeps its length, and one that cannot be opened
            // gives empty text. Anything beyond 4999 bytes is left out.
            text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
            SetItemMultilineText(kNameListField, text.c_str());
            SetCheck(kUseList, 1);
        } else if (item == kNameListField && code == plat::kNotifyEditChange) {
            // Entering names ticks the box for the user; emptying the list does not untick it.
            if (!IsChecked(kUseList) && !ItemText(kNameListField, 4999).empty()) SetCheck(kUseList, 1);
        }
        return 1;
    }
    int Validate() override {
        if (IsChecked(kUseList)) return 1;
        if (GetNameField(kNameField, name, 1) == 0) return 1;
        if (window) window->SelectAllText(ItemToControlId(kNameField));
        return 0;
    }
    void OnClose() override {
        if (!IsChecked(kUseList)) return;
        ParseNameList(ItemText(kNameListField, 4999));
        name = TheWizardState().seriesNames.empty() ? std::string() : TheWizardState().seriesNames.front();
    }
    std::string name;

private:
    std::int64_t number_;
};

}  // namespace

// A variable, so another chooser can be put in its place; the dialog tests it for null before the
// call.
DescriptorFileChooser ChooseDescriptorFile = ToolkitChooseDescriptorFile;

int RunGetNameDialog(std::string& name, std::int64_t seriesNumber) {
    GetNameDialogClass dialog(seriesNumber);
    if (dialog.RunModal() != 1) return 0;
    name = dialog.name;
    return 1;
}

void ParseNameList(const std::string& text) {
    std::vector<std::string>& names = TheWizardState().seriesNames;
    names.clear();
    // Cut to 31 characters, as ReadListName does, but with the case left as typed. Commas separate
    // here too.
    for (const auto& piece : SplitText(text, " \t\n\r,")) names.push_back(piece.second.substr(0, 31));
}

// Takes over the terms only if the last result has the kResultTestable flag and terms. The field
// is written in either case, so without them it shows what the list already held.
void LoadLastRegression(WizardDialogClass& dialog, int dependentItem, int regressorItem, RegressItemList& list) {
    const WizardContext& last = dialog.context;
    if ((last.lastFlags & kResultTestable) && last.hasTerms) {
        list.LoadTerms(last.regressors);
        if (last.dependent) dialog.SetComboIndex(dependentItem, static_cast<int>(last.SeriesIndex(last.dependent)));
    }
    WriteRegressorField(dialog, regressorItem, list);
}
