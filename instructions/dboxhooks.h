// The user dialog that DBOX builds, as the windows show it: its items in order (after the
// OK and Cancel buttons, which are items 1 and 2), and the session through which the
// running dialog hands what the user did back to the interpreter. The session is called
// on the interpreter's thread only (the windows pass its calls there while they wait).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "instructions/dialoghooks.h"

enum class DBoxKind { Static, CheckBox, Radio, TextBox, DropList, Combo, List, Table, Spin };

// Selection modes of a matrix table: editing, whole rows, single cells (any, one a row,
// one a column).
enum class DBoxTableMode { Edit = 0, Rows = 1, One = 2, ByRow = 3, ByColumn = 4 };

struct DBoxTable {
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    std::vector<double> values;  // column by column: (i, j) at i + j * rows
    std::vector<std::string> columnLabels;  // empty: the column numbers
    std::vector<std::string> rowLabels;     // empty: the row numbers
    std::string format = "%14.7lf";
    int cellWidth = 14;  // in digits, at least 5
    DBoxTableMode mode = DBoxTableMode::Edit;
    std::vector<std::pair<std::int64_t, std::int64_t>> initial;  // cells selected at the start, from 0
};

// Placement of an item: on a new row (2 units below), a new row after a wide gap, on the
// same row right of the previous item, or against the previous item (a spin button).
enum class DBoxPlace { NewRow, Gap, SameRow, Adjoin };

struct DBoxItem {
    DBoxKind kind = DBoxKind::Static;
    DBoxPlace place = DBoxPlace::NewRow;
    std::string text;  // a static text, check box or radio button
    int width = 0;     // dialog width in characters
    int height = 1;    // rows of a list or table
    bool focus = false;
    bool disabling = false;  // has a disabling expression
    int checked = 0;         // a check box's initial state
    // A radio button: the index (into the items) of its group's first button and the
    // group's size; in the first button, the marked choice from 0.
    int groupFirst = -1;
    int groupSize = 0;
    int choice = 0;
    // A text or combo box: its first text (INI), whether that is a date.
    std::string initialText;
    bool date = false;
    // Drop-down lists, combo boxes and lists: the entries; a drop-down list's first
    // selected entry (from 0); a list in which several entries can be selected.
    std::vector<SelectionRecord> entries;
    int selected = 0;
    bool several = false;
    // A spin button's bounds (kNoSpinBound: none).
    std::int64_t low = -32766;
    std::int64_t high = -32766;
    DBoxTable table;
};
inline constexpr std::int64_t kNoSpinBound = -32766;

// What the dialog shows now, item by item (the same order as the items).
struct DBoxItemState {
    int value = 0;  // check box 0/1; first radio button of a group: the choice from 0;
                    // drop-down list: the selected entry from 0 (-1 none)
    std::vector<std::int64_t> picks;  // list: the selected entries from 0, in list order;
                                      // table: rows (Rows), else cells as row, column pairs
                                      // scanned row by row, from 0
    std::vector<double> values;       // an editing table's values
};

class DBoxSession {
public:
    virtual ~DBoxSession() = default;
    // Stores the states into the items' variables (the text boxes' excepted) and answers
    // for each item whether it is disabled now.
    virtual std::vector<int> Store(const std::vector<DBoxItemState>& states) = 0;
    // Takes the text of a text or combo box into its variable, checked as OK does; what
    // is wrong is shown in a message box. True when the text is accepted.
    virtual bool ReadText(int item, const std::string& text) = 0;
};

struct DBoxDialog {
    std::string title;
    std::vector<DBoxItem> items;
    CalendarInfo calendar;
    DBoxSession* session = nullptr;
};
