/*
 * Builds and runs the modal dialogs through which a running program asks its user something: a
 * typed answer, a choice from a menu, a pick from a list, or a dialog the program laid out itself.
 * In each case a template function adds the items in a fixed order, a run function called by the
 * interpreter builds template and dialog on the GUI thread, and the result comes back through
 * variables the lambda captured. Item numbers follow from the order of adding, so a template and
 * its dialog class must change together. Where the interpreter must check or store something while
 * the dialog is open, the dialog calls back to it, and the run function waits with GuiCallServing
 * instead of GuiCall.
 */
#include "app/userdialogs.h"

#include <QComboBox>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/missing.h"
#include "core/text.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/dialogbuilder.h"
#include "framework/fields.h"
#include "instructions/dboxhooks.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/win.h"

namespace {

// Everything printed before the question is on the screen when it is asked.
void FlushOutputWindows() {
    // Without an application object nothing is sent, and the caller goes on to its dialog.
    if (EApplication* app = EApplication::Instance()) app->Broadcast(514, 0);
}

// Must be called before any other item is added: OK becomes item 1 and Cancel item 2, and the
// numbers 3 and 4 used by the dialog classes count on that.
void AddButtons(DialogBuilder& builder) {
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "OK");
    builder.AddItem(kDlgButton, kPlaceFixed, 0, "Cancel");
}

// Called last, when all the items have been added, since the layout is worked out here just before
// the template is built.
plat::DialogTemplate Finish(DialogBuilder& builder, const char* title) {
    builder.Layout();
    DialogBox box;
    return builder.BuildTemplate(box, title);
}

}  // namespace

// ---- QUERY ----

plat::DialogTemplate QueryDialogTemplate(const char* prompt, int& itemCount) {
    DialogBuilder builder;
    AddButtons(builder);
    // A doubled backslash breaks the prompt's line; a long prompt is broken at blanks near
    // characters 120 and 60. At most 255 characters of it are shown.
    char lines[256] = "Enter Information";
    // A null or empty prompt leaves the default text in place.
    if (prompt && *prompt) {
        // The copy has the size of the output array, so a longer prompt is cut to 255 characters
        // before it is split.
        char cut[256];
        std::snprintf(cut, sizeof cut, "%s", prompt);
        SplitTextLines(cut, lines, 60);
    }
    // A prompt of 30 characters or more (its breaks counted) puts the field under it.
    const bool under = std::strlen(lines) >= 30;
    // Each line of the prompt becomes a static item of its own. The loop leaves before counting
    // the last line, so count holds the breaks: for "A\nB" it ends at 1, and the increment below
    // makes it 2.
    int count = 0;
    for (const char* line = lines;; ++count) {
        const char* end = std::strchr(line, '\n');
        const std::string text = end ? std::string(line, end) : std::string(line);
        builder.AddItem(kDlgStatic, 0, 0, text.c_str());
        if (!end) break;
        line = end + 1;
    }
    ++count;
    builder.AddItemWithData(kDlgEdit, under ? kPlaceGap : kPlaceSameRow, 40, 1);
    itemCount = count + 3;
    return Finish(builder, "User Query");
}

// With an initial answer the caller's buffer is shown and selected as a whole, so that typing
// replaces it.
void QueryDialogClass::OnInit() {
    if (hasInitial_) {
        SetItemText(itemCount, buffer_);
        if (window) window->SelectAllText(ItemToControlId(itemCount));
    }
    FocusItem(itemCount);
}

// Puts the user back in the field with the refused text selected, ready to be typed over.
void QueryDialogClass::Reselect() {
    if (window) window->SelectAllText(ItemToControlId(itemCount));
    FocusItem(itemCount);
}

// Returning 1 accepts the answer, 0 keeps the dialog open. The text goes into the caller's buffer
// before it is checked, so the buffer needs room for 256 characters and holds the last text tried
// even when that was refused.
int QueryDialogClass::Validate() {
    const std::string text = ItemText(itemCount, 255);
    std::snprintf(buffer_, 256, "%s", text.c_str());
    // An answer of blanks and tabs alone is refused here, without asking the interpreter.
    if (text.find_first_not_of(" \t") == std::string::npos) {
        UICallbacks().Alert("Please enter value into the text box.\nUse Cancel if you want to skip");
        Reselect();
        return 0;
    }
    // The answer is the interpreter's to take: it runs there while the dialog waits.
    bool taken = false;
    const char* typed = buffer_;
    if (!plat::CallBackCaller([&] { taken = accept_(context_, typed); })) {
        // The check ended in an error of the interpreter's: it goes on there.
        Cancel();
        return 0;
    }
    if (taken) return 1;
    Reselect();
    return 0;
}

// The return value is that of RunModal; the answer itself is left in buffer. The wait must be a
// serving one, because Validate has the interpreter run accept while the dialog is still open.
int QueryDialogRun(const char* prompt, char* buffer, int hasInitial, QueryAcceptFn accept, void* context) {
    FlushOutputWindows();
    int result = 0;
    plat::GuiCallServing([&] {
        int items = 0;
        const plat::DialogTemplate t = QueryDialogTemplate(prompt, items);
        QueryDialogClass dialog(items, t, buffer, hasInitial, accept, context);
        result = dialog.RunModal();
    });
    return result;
}

// ---- MENU ----

namespace {

// The menu under construction, from its MENU to the next (interpreter thread).
struct PendingMenu {
    std::string prompt;
    std::vector<std::string> choices;
};
// Null until the first ModalMenuBegin. Showing a menu does not clear it, so it stays until the
// next one replaces it.
std::unique_ptr<PendingMenu> pendingMenu;

}  // namespace

// The prompt is item 3 and the choices follow from item 4, the number ModalMenuClass counts from.
// Only the first choice is set off by a gap.
plat::DialogTemplate MenuDialogTemplate(const std::string& prompt, const std::vector<std::string>& choices) {
    DialogBuilder builder;
    AddButtons(builder);
    builder.AddItem(kDlgStatic, 0, 0, prompt.c_str());
    for (size_t i = 0; i < choices.size(); ++i)
        builder.AddItem(kDlgRadio, i == 0 ? kPlaceGap : 0, 0, choices[i].c_str());
    return Finish(builder, "Choose Action");
}

// The radio group starts at item 4 and marked counts from 0 within it; the focus goes to the first
// choice whichever one is marked.
void ModalMenuClass::OnInit() {
    SetRadioGroup(4, choices_, marked);
    FocusItem(4);
}

int ModalMenuClass::OnItemEvent(int item, int, int) {
    // A choice is only marked: the dialog ends with OK or Cancel.
    if (item >= 4 && item <= choices_ + 3) {
        // With three choices the items are 4 to 6, so a click on item 5 marks choice 1.
        marked = item - 4;
        SetRadioGroup(4, choices_, marked);
    }
    // Returning 1 keeps the dialog open.
    return 1;
}

void ModalMenuBegin(const char* prompt) {
    pendingMenu = std::make_unique<PendingMenu>();
    pendingMenu->prompt = prompt ? prompt : "";
}

void ModalMenuAddChoice(const char* text) {
    // A choice that comes before any menu was begun is dropped, and so is each one after the
    // twelfth. A null text becomes an empty label, so it still takes a place and the numbers of
    // later choices hold.
    if (pendingMenu && pendingMenu->choices.size() < 12) pendingMenu->choices.emplace_back(text ? text : "");
}

int ModalMenuShow(int defaultChoice) {
    // A menu without choices is not shown and gives the same 0 as Cancel.
    if (!pendingMenu || pendingMenu->choices.empty()) return 0;
    const PendingMenu menu = *pendingMenu;
    FlushOutputWindows();
    const int choices = static_cast<int>(menu.choices.size());
    // Turns the default, counted from 1, into an index within the list: with three choices 0 and 1
    // give 0, 2 gives 1, and 9 is held at 2.
    const int marked = std::clamp(defaultChoice <= 0 ? 0 : defaultChoice - 1, 0, choices - 1);
    int answer = 0;
    plat::GuiCall([&] {
        const plat::DialogTemplate t = MenuDialogTemplate(menu.prompt, menu.choices);
        ModalMenuClass dialog(t, choices, marked);
        // The answer counts from 1, so marking the third choice gives 3; for any other result of
        // the dialog it stays 0.
        if (dialog.RunModal() == 1) answer = dialog.marked + 1;
    });
    return answer;
}

// ---- SELECT ----

std::string SelectItemList::FormatItem(std::uint64_t value) {
    // An entry's value is the address of its record stored as an integer. The records must
    // therefore stay alive and in place as long as the list is used.
    const auto* record = reinterpret_cast<const SelectionRecord*>(value);
    return record ? record->text : "";
}

// The list becomes item 4, after the buttons and the prompt. It is four characters wider than the
// longest text and between 1 and 20 rows high: 35 records give 20 rows.
plat::DialogTemplate SelectDialogTemplate(const char* prompt, const std::vector<SelectionRecord>& records) {
    std::size_t longest = 0;
    for (const SelectionRecord& r : records) longest = std::max(longest, std::strlen(r.text));
    DialogBuilder builder;
    AddButtons(builder);
    builder.AddItem(kDlgStatic, kPlaceGap, 0, prompt ? prompt : "");
    const int rows = static_cast<int>(std::min<std::size_t>(records.size(), 20));
    builder.AddItemWithData(kDlgList, 0, static_cast<int>(longest) + 4, std::max(rows, 1));
    return Finish(builder, "Selection");
}

void SelectItemClass::OnInit() {
    AttachSelectList(4, &list_);
    list_.ResetContents();
    FocusItem(4);
}

// Events of items other than the list leave the dialog open.
int SelectItemClass::OnItemEvent(int item, int, int) {
    if (item != 4) return 1;
    FocusItem(4);
    // A double click (or Return) on a line ends the dialog as OK does, without a check.
    return list_.activation == 2 ? 0 : 1;
}

// Reads the choice as the dialog closes; SelectItemRun looks at it only after OK and only for a
// single choice.
void SelectItemClass::OnClose() {
    chosen = reinterpret_cast<const SelectionRecord*>(FirstSelectedListItem(4));
}

int SelectItemRun(const char* prompt, const std::vector<SelectionRecord>& records, int multiple,
                  std::vector<std::int64_t>& picks) {
    // Cleared first, so that an empty list or a cancelled dialog leaves no earlier picks behind.
    picks.clear();
    if (records.empty()) return 0;
    int result = 0;
    plat::GuiCall([&] {
        EList entries;
        // The entries are written by index below and count is raised by hand, so the room must be
        // reserved first.
        entries.Reserve(static_cast<std::int64_t>(records.size()), false);
        for (const SelectionRecord& r : records) entries.entries[static_cast<size_t>(entries.count++)] = {reinterpret_cast<std::uint64_t>(&r), 0};
        // Several: the selection follows Shift and Ctrl, Escape is the dialog's; one: the
        // current line is the choice, a double click or Return takes it.
        SelectItemList list(multiple ? kListSelection | kListEscapeToOwner : kListDoubleClicks, &entries);
        const plat::DialogTemplate t = SelectDialogTemplate(prompt, records);
        SelectItemClass dialog(t, list);
        result = dialog.RunModal();
        if (result != 1) return;
        if (multiple) {
            // FirstSelected and NextSelected move the list's iterator, and the loop ends when that
            // reaches count; the returned value is not the test. With records of values 10, 20 and
            // 30 and the first and last selected, picks becomes 10, 30.
            for (std::uint64_t v = entries.FirstSelected(); entries.iterator < entries.count; v = entries.NextSelected())
                picks.push_back(reinterpret_cast<const SelectionRecord*>(v)->value);
        } else if (dialog.chosen) {
            // With no line selected chosen is null and picks stays empty although the result is 1.
            picks.push_back(dialog.chosen->value);
        }
    });
    return result;
}

// The hooks are changed through a reference to the shared object, so the instructions call these
// functions from then on.
void InstallInstructionDialogs() {
    InstructionDialogHooks& hooks = InstructionDialogs();
    hooks.query = QueryDialogRun;
    hooks.select = SelectItemRun;
    hooks.menuBegin = ModalMenuBegin;
    hooks.menuChoice = ModalMenuAddChoice;
    hooks.menuShow = ModalMenuShow;
    hooks.dbox = UserDBoxRun;
}

// ---- DBOX ----

namespace {

// A place not named here gets no flag.
int PlacementFlags(DBoxPlace place) {
    switch (place) {
        case DBoxPlace::Gap: return kPlaceGap;
        case DBoxPlace::SameRow: return kPlaceSameRow;
        case DBoxPlace::Adjoin: return kPlaceAdjoin;
        default: return 0;
    }
}

// Item k of the program's dialog, counted from 0, has the number k + 3, since OK and Cancel take 1
// and 2.
constexpr int kFirstUserItem = 3;

// The two parsers report success differently, the first by 1 and the second by 0. The text of a
// missing value is tried first, and a number is parsed only when that fails. Checking and storing
// both use this function, so they accept the same texts.
bool ParseCellNumber(const std::string& text, double& value) {
    return ParseMissingText(text.c_str(), &value) == 1 || ParseNumberText(text.c_str(), &value, kNoBound, kNoBound, 1) == 0;
}

}  // namespace

plat::DialogTemplate UserDBoxTemplate(const DBoxDialog& dialog) {
    DialogBuilder builder;
    AddButtons(builder);
    // Each item of the program adds one item to the template, static texts included; this keeps
    // the numbers at index + 3.
    for (const DBoxItem& item : dialog.items) {
        const int flags = PlacementFlags(item.place);
        switch (item.kind) {
            case DBoxKind::Static: builder.AddItem(kDlgStatic, flags, item.width, item.text.c_str()); break;
            case DBoxKind::CheckBox: builder.AddItem(kDlgCheckBox, flags, item.width, item.text.c_str()); break;
            case DBoxKind::Radio: builder.AddItem(kDlgRadio, flags, item.width, item.text.c_str()); break;
            case DBoxKind::TextBox: builder.AddItemWithData(kDlgEdit, flags, item.width, 1); break;
            case DBoxKind::DropList: builder.AddItemWithData(kDlgDropList, flags, item.width, item.height); break;
            case DBoxKind::Combo: builder.AddItemWithData(kDlgCombo, flags, item.width, item.height); break;
            case DBoxKind::List: builder.AddItemWithData(kDlgList, flags, item.width, item.height); break;
            case DBoxKind::Table: builder.AddItemWithData(kDlgTable, flags, item.width, item.height); break;
            // A spin control ignores the place and width given for it: it is always joined to the
            // item before it, the field it steps.
            case DBoxKind::Spin: builder.AddItemWithData(kDlgUpDown, kPlaceAdjoin, 2, 1); break;
        }
    }
    return Finish(builder, dialog.title.c_str());
}

// The table is held by reference, so edited cells change the caller's values directly. The
// selection is given its mode and size before the initial picks are put into it.
UserTable::UserTable(DBoxTable& t) : table(t) {
    editingDisabled = t.mode == DBoxTableMode::Edit ? 0 : 1;
    picks_.Reset(t.mode, t.rows, t.columns);
    picks_.Preselect(t.initial);
}

void UserTable::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = table.rows;
    columns = table.columns;
}

bool UserTable::Selected(std::int64_t row, std::int64_t column) const {
    return picks_.Selected(row, column);
}

int UserTable::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    // The values lie column by column: with 3 rows, row 1 of column 2 is at 1 + 2 * 3 = 7. A cell
    // beyond the end of the values is shown as missing.
    const std::size_t at = static_cast<std::size_t>(row + column * table.rows);
    const double x = at < table.values.size() ? table.values[at] : MissingValue;
    char buffer[128];
    // The format comes from the table and must take exactly one double; the text is cut at 127
    // characters.
    if (IsValidValue(x)) std::snprintf(buffer, sizeof buffer, table.format.c_str(), x);
    else std::snprintf(buffer, sizeof buffer, "NA");
    text = buffer;
    format.alignment = 1;
    format.spanEnd = kSpanNone;
    format.selected = Selected(row, column) ? 1 : 0;
    return kCellOrdinary;
}

// A column without a label of its own shows its number from 1, with a different alignment from
// that of a label.
int UserTable::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    if (column >= 0 && column < static_cast<std::int64_t>(table.columnLabels.size())) {
        text = table.columnLabels[static_cast<std::size_t>(column)];
        alignment = 0;
    } else {
        text = std::to_string(column + 1);
        alignment = 2;
    }
    return kCellLabelColours;
}

int UserTable::GetRowLabel(std::int64_t row, std::string& text, int& alignment) {
    text = row >= 0 && row < static_cast<std::int64_t>(table.rowLabels.size()) ? table.rowLabels[static_cast<std::size_t>(row)]
                                                                              : std::to_string(row + 1);
    alignment = 2;
    return kCellLabelColours;
}

// A column is as wide as its digits, the row labels as five letters "M" (or a longer label).
int UserTable::ColumnWidth(std::int64_t) {
    return TextWidth(table.cellWidth, '0') + 4;
}

int UserTable::RowLabelWidth() {
    int longest = 0;
    for (const std::string& label : table.rowLabels) longest = std::max(longest, static_cast<int>(label.size()));
    return std::max(TextWidth(5, 'M'), TextWidth(longest, '0')) + 4;
}

// Returns 1 to accept the text; otherwise the user is told through RejectBadNumber and 0 refuses
// it.
int UserTable::ValidateText(const std::string& text) {
    double x = 0;
    if (ParseCellNumber(text, x)) return 1;
    RejectBadNumber();
    return 0;
}

// Parses the text again, because only the text is passed on. A text that does not parse, or a cell
// beyond the values, leaves the numbers as they were.
void UserTable::StoreText(const std::string& text) {
    double x = 0;
    if (!ParseCellNumber(text, x)) return;
    const std::size_t at = static_cast<std::size_t>(editRow + editColumn * table.rows);
    if (at < table.values.size()) table.values[at] = x;
    InvalidateCell(editRow, editColumn);
}

// One gesture can change the selection of other cells too, so the whole data area is redrawn, but
// only if the selection reports a change.
void UserTable::SelectAt(std::int64_t row, std::int64_t column, int keys) {
    if (picks_.PickAt(row, column, keys)) InvalidateDataArea();
}

std::vector<std::int64_t> UserTable::Picks() const {
    return picks_.Picks();
}

// The base class handles the event first and its answer is returned; outside Edit mode a selection
// is added when the point lies on a cell.
int UserTable::HandleMouse(int kind, int keys, std::int64_t point) {
    const int used = ETableEdit::HandleMouse(kind, keys, point);
    if (table.mode != DBoxTableMode::Edit && kind == 1) {
        std::int64_t row = 0, column = 0;
        if (CellAtPoint(point, row, column)) SelectAt(row, column, keys);
    }
    return used;
}

// Space acts as a click with Ctrl held on the current cell and goes no further. In Edit mode it
// reaches the base class like any other key.
int UserTable::HandleKey(int message, int key, int isKeyDown) {
    if (table.mode != DBoxTableMode::Edit && isKeyDown && key == plat::kKeySpace) {
        SelectAt(Rows().current, Columns().current, plat::kMouseControl);
        return 1;
    }
    return ETableEdit::HandleKey(message, key, isKeyDown);
}

UserDBoxClass::UserDBoxClass(const plat::DialogTemplate& built, DBoxDialog& dialog)
    : EDialog(static_cast<int>(dialog.items.size()) + 2, nullptr, &built), dialog_(dialog) {
    const std::size_t n = dialog.items.size();
    // These vectors run parallel to the dialog's items. A slot stays null where the item is not a
    // list or a table, so code must check the kind before using one.
    entries_.resize(n);
    lists_.resize(n);
    tables_.resize(n);
    choices_.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        DBoxItem& item = dialog.items[k];
        choices_[k] = item.choice;
        if (item.kind == DBoxKind::List) {
            auto entries = std::make_unique<EList>();
            entries->Reserve(static_cast<std::int64_t>(item.entries.size()), false);
            for (const SelectionRecord& r : item.entries)
                entries->entries[static_cast<std::size_t>(entries->count++)] = {reinterpret_cast<std::uint64_t>(&r), 0};
            // Several: the selection follows Shift and Ctrl, Escape is the dialog's; one: the
            // current line is the selected one.
            lists_[k] = std::make_unique<SelectItemList>(item.several ? kListSelection | kListEscapeToOwner : 0u, entries.get());
            // The list keeps a plain pointer to these entries. Moving the owner does not move the
            // object, so the pointer stays valid.
            entries_[k] = std::move(entries);
        } else if (item.kind == DBoxKind::Table) {
            tables_[k] = std::make_unique<UserTable>(item.table);
        }
    }
}

// Members are destroyed in reverse order of declaration, so the lists go before the entries they
// point to. Keep entries_ declared ahead of lists_.
UserDBoxClass::~UserDBoxClass() = default;

// Takes an item number, not an index: item 5 looks at slot 2. The buttons, numbers out of range
// and items that are not tables give null.
UserTable* UserDBoxClass::Table(int item) {
    const int k = item - kFirstUserItem;
    return k >= 0 && k < static_cast<int>(tables_.size()) ? tables_[static_cast<std::size_t>(k)].get() : nullptr;
}

SelectItemList* UserDBoxClass::List(int item) {
    const int k = item - kFirstUserItem;
    return k >= 0 && k < static_cast<int>(lists_.size()) ? lists_[static_cast<std::size_t>(k)].get() : nullptr;
}

void UserDBoxClass::OnInit() {
    int focus = 0;
    for (std::size_t k = 0; k < dialog_.items.size(); ++k) {
        const DBoxItem& item = dialog_.items[k];
        const int n = static_cast<int>(k) + kFirstUserItem;
        switch (item.kind) {
            case DBoxKind::CheckBox: SetCheck(n, item.checked); break;
            case DBoxKind::Radio:
                // Only the first button of a group sets it up, for all its buttons at once: a
                // group of three starting at index 2 is set through item 5, and indices 3 and 4
                // are passed over.
                if (item.groupFirst == static_cast<int>(k)) SetRadioGroup(n, item.groupSize, item.choice);
                break;
            case DBoxKind::TextBox: SetItemText(n, item.initialText); break;
            case DBoxKind::DropList:
            case DBoxKind::Combo:
                for (const SelectionRecord& r : item.entries) AddComboEntry(n, r.text);
                // Qt can make the first entry added to an empty combo box current, so what is
                // shown is set after the entries: the selected one, or none, for a drop list, and
                // the initial text for a combo.
                if (auto* combo = window ? qobject_cast<QComboBox*>(window->Control(ItemToControlId(n))) : nullptr) {
                    if (item.kind == DBoxKind::DropList) combo->setCurrentIndex(item.entries.empty() ? -1 : item.selected);
                    else combo->setEditText(QString());
                }
                if (item.kind == DBoxKind::Combo) SetItemText(n, item.initialText);
                break;
            case DBoxKind::List: {
                SelectItemList& list = *lists_[k];
                AttachSelectList(n, &list);
                list.ResetContents();
                // A list for a single choice starts with its first line selected unless another
                // already is; an empty list is left alone.
                if (!item.several && list.LineCount() > 0 && list.SelectedCount() == 0) list.SetCurrent(0, 1);
                break;
            }
            case DBoxKind::Table: {
                UserTable& table = *tables_[k];
                AttachTable(n, &table);
                if (!table.editingDisabled) {
                    table.NotifyEditor();
                    table.StartEditing();
                }
                break;
            }
            default: break;
        }
        // If several items ask for the focus, the last one gets it. Zero can stand for none
        // because these items start at 3.
        if (item.focus) focus = n;
    }
    if (focus) {
        FocusItem(focus);
        if (window) window->SelectAllText(ItemToControlId(focus));
    }
    // Comes after all items have been filled, so the first store sees their initial contents and
    // sets the enabled states before the user acts.
    Refresh();
}

// Gives one state per item, in the same order. Kinds without a case here, such as text boxes, keep
// a default state; their text is read in Validate.
std::vector<DBoxItemState> UserDBoxClass::States() {
    std::vector<DBoxItemState> states(dialog_.items.size());
    for (std::size_t k = 0; k < dialog_.items.size(); ++k) {
        const DBoxItem& item = dialog_.items[k];
        const int n = static_cast<int>(k) + kFirstUserItem;
        DBoxItemState& s = states[k];
        switch (item.kind) {
            case DBoxKind::CheckBox: s.value = IsChecked(n); break;
            // The choice of a group is kept up to date only in the slot of its first button.
            case DBoxKind::Radio: s.value = choices_[k]; break;
            case DBoxKind::DropList:
                if (auto* combo = window ? qobject_cast<QComboBox*>(window->Control(ItemToControlId(n))) : nullptr)
                    s.value = combo->currentIndex();
                break;
            case DBoxKind::List: {
                EList& entries = *entries_[k];
                const SelectionRecord* first = item.entries.data();
                // Subtracting the address of the first record turns an entry back into its index,
                // so the third record gives 2.
                for (std::uint64_t v = entries.FirstSelected(); entries.iterator < entries.count; v = entries.NextSelected())
                    s.picks.push_back(reinterpret_cast<const SelectionRecord*>(v) - first);
                break;
            }
            case DBoxKind::Table:
                s.picks = tables_[k]->Picks();
                // The table control edits these numbers in place, so they already hold the stored
                // edits; the state gets a copy.
                s.values = item.table.values;
                break;
            default: break;
        }
    }
    return states;
}

// The items' variables get what the items show, and the items their enabled states.
// Clicks that come while the interpreter stores are taken in one more round.
void UserDBoxClass::Refresh() {
    // The GUI can deliver another event while the interpreter is storing. Such a nested call only
    // leaves a note, and the loop below goes round again with fresh states.
    if (refreshing_) {
        again_ = true;
        return;
    }
    refreshing_ = true;
    do {
        again_ = false;
        const std::vector<DBoxItemState> states = States();
        std::vector<int> disabled;
        DBoxSession* session = dialog_.session;
        // If the store does not complete, disabled stays empty and no item's enabled state
        // changes.
        if (session) plat::CallBackCaller([&] { disabled = session->Store(states); });
        // Only items marked as disabling are touched; a nonzero entry disables the item.
        for (std::size_t k = 0; k < dialog_.items.size() && k < disabled.size(); ++k)
            if (dialog_.items[k].disabling) EnableItem(static_cast<int>(k) + kFirstUserItem, disabled[k] == 0);
    } while (again_ && window);
    refreshing_ = false;
}

int UserDBoxClass::OnItemEvent(int n, int message, int code) {
    const int k = n - kFirstUserItem;
    if (k < 0 || k >= static_cast<int>(dialog_.items.size())) return 1;
    const DBoxItem& item = dialog_.items[static_cast<std::size_t>(k)];
    switch (item.kind) {
        case DBoxKind::CheckBox:
            // The check mark is changed here, before the Refresh at the end reads it.
            if (message == plat::kMsgCommand) ToggleCheck(n);
            break;
        case DBoxKind::Radio:
            if (message == plat::kMsgCommand && item.groupFirst >= 0) {
                // The choice is stored under the group's first button: with a group starting at
                // index 2, a click on index 4 sets choices_[2] to 2.
                choices_[static_cast<std::size_t>(item.groupFirst)] = k - item.groupFirst;
                SetRadioGroup(item.groupFirst + kFirstUserItem, item.groupSize, k - item.groupFirst);
            }
            break;
        case DBoxKind::TextBox:
        case DBoxKind::Combo:
            // Typing is read when OK is pressed.
            if (code == plat::kNotifyEditChange) return 1;
            break;
        case DBoxKind::Spin: {
            // A spin control steps the text box directly before it, so as the first item, or after
            // another kind of item, it has nothing to change.
            if (message != plat::kMsgNotify || k == 0) break;
            const DBoxItem& field = dialog_.items[static_cast<std::size_t>(k - 1)];
            if (field.kind != DBoxKind::TextBox) break;
            if (field.date) CheckDateField(n - 1, code, dialog_.calendar, item.low, item.high, item.low);
            else StepIntegerField(n, n - 1, code, static_cast<long>(item.low), static_cast<long>(item.high), static_cast<long>(item.low));
            break;
        }
        default: break;
    }
    // Each event that gets this far may have changed what an item shows, so the variables and
    // enabled states are brought up to date at once.
    Refresh();
    return 1;
}

// Goes through the items in order and stops at the first refusal. Texts before that one have
// already been handed to the session, and those after it are not read until OK is pressed again.
int UserDBoxClass::Validate() {
    DBoxSession* session = dialog_.session;
    for (std::size_t k = 0; k < dialog_.items.size(); ++k) {
        const DBoxItem& item = dialog_.items[k];
        const int n = static_cast<int>(k) + kFirstUserItem;
        if (item.kind == DBoxKind::Table) {
            UserTable& table = *tables_[k];
            // An open cell edit is committed first; a refused text keeps the dialog.
            if (!table.editingDisabled && table.editing && !table.EditCell(table.editRow, table.editColumn, 0)) {
                FocusItem(n);
                return 0;
            }
            continue;
        }
        if (item.kind != DBoxKind::TextBox && item.kind != DBoxKind::Combo) continue;
        // A disabled box cannot be filled in: it is not read.
        if (window)
            if (QWidget* w = window->Control(ItemToControlId(n)); w && !w->isEnabled()) continue;
        const std::string text = ItemText(n, 255);
        bool taken = true;
        // Without a session every text counts as taken. When the call to the interpreter does not
        // complete, the dialog is cancelled instead of being kept open for a correction.
        if (session && !plat::CallBackCaller([&] { taken = session->ReadText(static_cast<int>(k), text); })) {
            Cancel();
            return 0;
        }
        if (!taken) {
            FocusItem(n);
            if (window) window->SelectAllText(ItemToControlId(n));
            return 0;
        }
    }
    return 1;
}

// A last store at closing, so that the variables match what the items finally show.
void UserDBoxClass::OnClose() {
    Refresh();
}

// Uses the serving wait because Refresh and Validate call the session on the interpreter's thread
// while the dialog is open. The dialog works on the caller's object throughout, so that object
// must outlast the call.
int UserDBoxRun(DBoxDialog& dialog) {
    FlushOutputWindows();
    int result = 0;
    plat::GuiCallServing([&] {
        const plat::DialogTemplate t = UserDBoxTemplate(dialog);
        UserDBoxClass box(t, dialog);
        result = box.RunModal();
    });
    return result;
}
