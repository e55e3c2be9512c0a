// Dialogs written as tables: one row an item (its number, its kind, its text, the name the
// code and the tests know it by, and the rules that show or enable it), fragments of rows
// that several dialogs share used by name, and the layouts that place the items, instead
// of boxes in dialog units. A table makes the dialog's template; the dialog (EDialog) reads
// its names and applies its rules after every change.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/dialogtemplate.h"

namespace dlg {

enum class Kind {
    Label,
    Edit,
    SecretEdit,     // an edit whose text shows as dots
    MultiLineEdit,
    Drop,           // a drop-down list
    Combo,          // an editable combo box
    SeriesDrop,     // a drop-down list of series
    Check,          // a check box the dialog inverts on a click (before the dialog hears of it)
    Radio,
    Button,
    Spin,           // the up-down arrows beside the field before it
    List,           // a scrolling list bound to a list object ("DialogList")
    Table,          // a cell grid bound to a table object ("DialogTable")
    Group,          // a group frame
    Progress,
};

// A condition on another item's value: a drop-down list's position, or a check box's
// state (1 checked). Show rules show the row when all hold; enable rules enable a shown row
// when all hold.
struct Rule {
    bool enable = false;
    int item = 0;
    std::vector<int> values;
};
Rule ShowWhen(int item, std::initializer_list<int> values);
Rule EnableWhen(int item, std::initializer_list<int> values);

// Placement of a row.
struct Width { int units; };   // the least width in dialog units
struct Height { int units; };  // the least height in dialog units
struct LabelWidth { int units; };  // the least width of the row's label (to line up labels beside fields)
enum class Place {
    Beside,       // on the line of the row before
    LabelBeside,  // a field's label on its line, left of it (else above it)
    Indent,       // the line indented under the one above
    ButtonRow,    // in the row of buttons under the columns, left of OK and Cancel
    NoLabel,      // the text is not a label (a field's first content)
    Below,        // across the width under the columns; while hidden it takes no room
};

// A row: an item, or a fragment of rows, or a marker that moves the layout on.
struct DialogRow;
struct DialogFragment {
    std::vector<DialogRow> rows;
};

struct DialogRow {
    enum class Marker { None, Column, Pane, EndPane, EndGroup };

    template <typename... Options>
    DialogRow(int item, Kind kind, const char* text = "", const char* name = "", Options... options)
        : item(item), kind(kind), text(text ? text : ""), name(name ? name : "") {
        (Apply(options), ...);
    }
    template <typename... Options>
    DialogRow(DialogFragment fragment, Options... options) : fragment(std::move(fragment.rows)) {
        (Apply(options), ...);
    }
    explicit DialogRow(Marker marker) : marker(marker) {}

    int item = 0;
    Kind kind = Kind::Label;
    std::string text;
    std::string name;
    std::vector<Rule> rules;
    std::vector<Place> places;
    int width = 0, height = 0, labelWidth = 0;
    int pane = 0;  // of a Pane marker: the place its panes share
    Marker marker = Marker::None;
    std::vector<DialogRow> fragment;

private:
    void Apply(const Rule& rule) { rules.push_back(rule); }
    void Apply(Place place) { places.push_back(place); }
    void Apply(Width w) { width = w.units; }
    void Apply(Height h) { height = h.units; }
    void Apply(LabelWidth w) { labelWidth = w.units; }
};

// The rows that follow go into the next column (to the right).
DialogRow NextColumn();
// The rows up to EndPane make one pane of the shared place (1, 2, ...) of the column:
// panes of one place are drawn in the same room. The rules apply to all its rows.
template <typename... Options>
DialogRow Pane(int place, Options... options) {
    DialogRow row(DialogRow::Marker::Pane);
    row.pane = place;
    (row.rules.push_back(options), ...);
    return row;
}
DialogRow EndPane();
// The rows after a Kind::Group row up to EndGroup are laid out inside its frame.
DialogRow EndGroup();

// A made dialog table.
class DialogTable {
public:
    // One row an item of the table, its label and its layout; OK (1) and Cancel (2) are
    // added in the button row unless the rows give them.
    struct Field {
        int item = 0;
        Kind kind = Kind::Label;
        std::string name;
        std::vector<Rule> rules;
    };

    DialogTable(const char* title, std::initializer_list<DialogRow> rows);

    const plat::DialogTemplate& Template() const { return template_; }
    // The highest item number (the dialog's count of items).
    int ItemCount() const { return count_; }
    // The item of a row's name; 0 for a name no row has.
    int ItemOf(std::string_view name) const;
    // The row of an item, or null.
    const Field* FieldOf(int item) const;
    const std::vector<Field>& Fields() const { return fields_; }

private:
    struct Cursor;
    void Add(const DialogRow& row, Cursor& cursor, const std::vector<Rule>& inherited);
    void AddItem(int item, Kind kind, const std::string& text, const std::string& name, std::vector<Rule> rules,
                 plat::DialogCell cell, int width, int height);

    plat::DialogTemplate template_;
    std::vector<Field> fields_;
    int count_ = 2;
};

}  // namespace dlg
