/*
 * Turns a table of rows into a dialog template and a matching list of fields with each item's name
 * and rules. The constructor walks the rows once with a cursor: markers move the cursor, fragments
 * are walked recursively, and another row becomes one item, or two when it has a label. Add
 * chooses the cell; AddItem fills in the sizes and appends to both lists. Their positions match
 * only until the constructor sorts the template's items by control identifier, so lookups go by
 * item number.
 */
#include "framework/dialogtable.h"

#include <algorithm>
#include <map>

#include "framework/dialog.h"

namespace dlg {

Rule ShowWhen(int item, std::initializer_list<int> values) {
    return Rule{false, item, values};
}

Rule EnableWhen(int item, std::initializer_list<int> values) {
    return Rule{true, item, values};
}

DialogRow NextColumn() {
    return DialogRow(DialogRow::Marker::Column);
}

DialogRow EndPane() {
    return DialogRow(DialogRow::Marker::EndPane);
}

DialogRow EndGroup() {
    return DialogRow(DialogRow::Marker::EndGroup);
}

namespace {

constexpr std::uint32_t kItemDropList = 0x50210003;
constexpr std::uint32_t kItemUpDown = 0x50000030;  // its field is its buddy, the arrow keys step it
constexpr std::uint32_t kItemProgress = 0x50000000;

bool HasPlace(const DialogRow& row, Place place) {
    for (const Place p : row.places)
        if (p == place) return true;
    return false;
}

// Fields whose row text is the label above (or beside) them.
bool Labelled(Kind kind) {
    switch (kind) {
        case Kind::Edit:
        case Kind::SecretEdit:
        case Kind::MultiLineEdit:
        case Kind::Drop:
        case Kind::Combo:
        case Kind::SeriesDrop:
        case Kind::List:
        case Kind::Table:
        case Kind::Progress: return true;
        default: return false;
    }
}

// The least width and height of a kind, in dialog units, when its row gives none.
std::pair<int, int> DefaultSize(Kind kind, int item, const std::string& text) {
    switch (kind) {
        case Kind::Edit:
        case Kind::SecretEdit: return {60, 0};
        case Kind::MultiLineEdit: return {150, 40};
        case Kind::Drop:
        case Kind::Combo:
        case Kind::SeriesDrop: return {145, 0};
        case Kind::List: return {120, 100};
        case Kind::Table: return {150, 80};
        case Kind::Progress: return {150, 10};
        case Kind::Spin: return {9, 0};
        // OK and Cancel keep the full width although their texts are short. Another button gets 50
        // only from four letters on, so "..." has no least width here and AddItem caps it at 16.
        case Kind::Button: return {item <= 2 || text.size() > 3 ? 50 : 0, 0};
        default: return {0, 0};
    }
}

// The boxes are all zero because the cell set in AddItem places the item. Drop-downs and combos
// get an empty text and the class items none, so a text given to such a row can appear only as its
// label.
plat::DialogItemTemplate ItemOfKind(Kind kind, int item, const std::string& text) {
    const int id = ItemControlId(item);
    const char* t = text.c_str();
    switch (kind) {
        case Kind::Label: return DialogItem(kItemStatic, plat::kClassStatic, 0, 0, 0, 0, id, t);
        case Kind::Edit: return DialogItem(kItemEdit, plat::kClassEdit, 0, 0, 0, 0, id, t);
        case Kind::SecretEdit: return DialogItem(kItemSecretEdit, plat::kClassEdit, 0, 0, 0, 0, id, t);
        case Kind::MultiLineEdit: return DialogItem(kItemMultilineEdit, plat::kClassEdit, 0, 0, 0, 0, id, t);
        case Kind::Drop:
        case Kind::SeriesDrop: return DialogItem(kItemDropList, plat::kClassComboBox, 0, 0, 0, 0, id, "");
        case Kind::Combo: return DialogItem(kItemCombo, plat::kClassComboBox, 0, 0, 0, 0, id, "");
        case Kind::Check: return DialogItem(kItemCheckBox, plat::kClassButton, 0, 0, 0, 0, id, t);
        case Kind::Radio: return DialogItem(kItemRadio, plat::kClassButton, 0, 0, 0, 0, id, t);
        case Kind::Button:
            return DialogItem(item == 1 ? kItemDefaultButton : kItemButton, plat::kClassButton, 0, 0, 0, 0, id, t);
        case Kind::Group: return DialogItem(kItemGroupBox, plat::kClassButton, 0, 0, 0, 0, id, t);
        case Kind::Spin: return DialogClassItem(kItemUpDown, "msctls_updown32", 0, 0, 0, 0, id);
        case Kind::List: return DialogClassItem(kItemList, plat::kClassDialogList, 0, 0, 0, 0, id);
        case Kind::Table: return DialogClassItem(kItemList, plat::kClassDialogTable, 0, 0, 0, 0, id);
        case Kind::Progress: return DialogClassItem(kItemProgress, "msctls_progress32", 0, 0, 0, 0, id);
    }
    return DialogItem(kItemStatic, plat::kClassStatic, 0, 0, 0, 0, id, t);
}

}  // namespace

// The layout state carried from row to row. Fragments share it by reference, so a NextColumn
// inside a fragment also moves the rows that follow the fragment.
struct DialogTable::Cursor {
    int column = 0;
    int place = 0;
    int pane = 0;
    int group = 0;  // the control identifier of the open group frame
    std::vector<Rule> paneRules;
    std::map<std::pair<int, int>, int> panes;  // (column, place): panes made
};

DialogTable::DialogTable(const char* title, std::initializer_list<DialogRow> rows)
    : template_(DialogTemplateOf(title, 0, 0, {})) {
    template_.laidOut = true;
    Cursor cursor;
    for (const DialogRow& row : rows) Add(row, cursor, {});
    for (const auto& [item, text] : {std::pair{1, "OK"}, std::pair{2, "Cancel"}}) {
        // A table that gives item 1 or 2 itself keeps its own text and name for it.
        if (FieldOf(item)) continue;
        plat::DialogCell cell;
        cell.buttonRow = true;
        AddItem(item, Kind::Button, text, item == 1 ? "ok" : "cancel", {}, cell, 0, 0);
    }
    // The controls are made in the order of their items, which the Tab key follows.
    std::stable_sort(template_.items.begin(), template_.items.end(),
                     [](const plat::DialogItemTemplate& a, const plat::DialogItemTemplate& b) { return a.id < b.id; });
}

// An item's rules are gathered from the outside in: those of the enclosing fragments, then of the
// open pane, then its own.
void DialogTable::Add(const DialogRow& row, Cursor& cursor, const std::vector<Rule>& inherited) {
    std::vector<Rule> rules = inherited;
    rules.insert(rules.end(), cursor.paneRules.begin(), cursor.paneRules.end());
    rules.insert(rules.end(), row.rules.begin(), row.rules.end());
    switch (row.marker) {
        case DialogRow::Marker::Column:
            ++cursor.column;
            cursor.place = 0;
            cursor.paneRules.clear();
            return;
        case DialogRow::Marker::Pane:
            cursor.place = row.pane;
            // Panes are numbered from 1 for each column and place: the second Pane(1) in a column
            // gets 2, while the first Pane(1) of the next column gets 1 again.
            cursor.pane = ++cursor.panes[{cursor.column, row.pane}];
            cursor.paneRules = row.rules;
            return;
        case DialogRow::Marker::EndPane:
            cursor.place = 0;
            cursor.paneRules.clear();
            return;
        case DialogRow::Marker::EndGroup: cursor.group = 0; return;
        case DialogRow::Marker::None: break;
    }
    // Fragment rows keep the default item 0, so an item row needs another number or it adds
    // nothing.
    if (row.item == 0) {
        // A fragment: its rows with the fragment row's rules and placement on its first.
        std::vector<Rule> own = inherited;
        // The open pane's rules are left out, because the call for each part adds them itself; the
        // merged list would put them in twice.
        own.insert(own.end(), row.rules.begin(), row.rules.end());
        bool first = true;
        // Each part is copied because the first may take on more places. They are handed further
        // down when that part is itself a fragment, and have no effect when it is a marker.
        for (DialogRow part : row.fragment) {
            if (first)
                for (const Place p : row.places) part.places.push_back(p);
            first = false;
            Add(part, cursor, own);
        }
        return;
    }
    plat::DialogCell cell;
    cell.column = cursor.column;
    cell.place = cursor.place;
    cell.pane = cursor.pane;
    cell.indent = HasPlace(row, Place::Indent);
    cell.group = cursor.group;
    const bool buttonRow = HasPlace(row, Place::ButtonRow) || row.item <= 2;
    if (buttonRow) {
        cell = plat::DialogCell{};
        cell.buttonRow = true;
    } else if (HasPlace(row, Place::Below)) {
        cell = plat::DialogCell{};
        cell.column = 0;
        cell.below = true;
    }
    // The label takes the number just below its field's, so the table must leave that free: an
    // Edit numbered 12 and named "rate" makes label 11, "rateLabel". An Edit numbered 3 would use
    // up item 2, and no Cancel would be added.
    if (Labelled(row.kind) && !row.text.empty() && !HasPlace(row, Place::NoLabel)) {
        plat::DialogCell label = cell;
        label.beside = HasPlace(row, Place::Beside);
        // A label shows and greys with its field; its name is its field's with "Label" after it.
        AddItem(row.item - 1, Kind::Label, row.text, row.name.empty() ? "" : row.name + "Label", rules, label,
                row.labelWidth, 0);
        cell.beside = HasPlace(row, Place::LabelBeside);
        // The label has already taken the indent.
        cell.indent = false;
        AddItem(row.item, row.kind, "", row.name, rules, cell, row.width, row.height);
        return;
    }
    cell.beside = row.kind == Kind::Spin || HasPlace(row, Place::Beside);
    AddItem(row.item, row.kind, row.text, row.name, rules, cell, row.width, row.height);
    // Set after the frame is added, so that the frame does not count as lying inside itself.
    if (row.kind == Kind::Group) cursor.group = ItemControlId(row.item);
}

void DialogTable::AddItem(int item, Kind kind, const std::string& text, const std::string& name,
                          std::vector<Rule> rules, plat::DialogCell cell, int width, int height) {
    plat::DialogItemTemplate t = ItemOfKind(kind, item, text);
    const auto [w, h] = DefaultSize(kind, item, text);
    cell.minWidth = width ? width : w;
    cell.minHeight = height ? height : h;
    // A button of a few letters ("...") is as narrow as those.
    if (kind == Kind::Button && item > 2 && text.size() <= 3) cell.maxWidth = width ? width : 16;
    // The row order is kept in the cell because the constructor's sort changes the position in the
    // list.
    cell.order = static_cast<int>(template_.items.size());
    t.cell = cell;
    template_.items.push_back(std::move(t));
    fields_.push_back(Field{item, kind, name, std::move(rules)});
    if (item > count_) count_ = item;
}

int DialogTable::ItemOf(std::string_view name) const {
    // Rows without a name are passed over, so an empty name gives 0. Of two rows with the same
    // name the first in table order is found.
    for (const Field& f : fields_)
        if (!f.name.empty() && f.name == name) return f.item;
    return 0;
}

// The pointer leads into fields_, which does not change after construction, so it holds as long as
// the table itself stays in place.
const DialogTable::Field* DialogTable::FieldOf(int item) const {
    for (const Field& f : fields_)
        if (f.item == item) return &f;
    return nullptr;
}

}  // namespace dlg
