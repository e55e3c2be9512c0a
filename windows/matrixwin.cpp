/*
 * Shows an array as a grid and lets its cells be edited or picked. A typed text passes through
 * EditValue, which records the old and new value for undo and then has SetValue change the
 * window's own copy; undo and redo go to SetValue directly. Index alone maps a cell to its place
 * in that copy, so drawing, editing and export agree on which cells exist. Save passes a copy of
 * the values to the store function on the interpreter's side. The selection window turns editing
 * off, replaces the rectangle by picks, and hands these over in Destroy before the base closes it.
 */
#include "windows/matrixwin.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/missing.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/win.h"
#include "windows/tsedit.h"

namespace {

constexpr std::int32_t kCellChanged = 1;
// Goes into the undo record as raw bytes and is copied out again with memcpy, so it must stay
// trivially copyable: no strings or other owning members.
struct CellChange {
    std::int64_t row;
    std::int64_t column;
    double oldValue;
    double newValue;
};

// The toolbar "MatrixEditor": Save (an export), Print, Select All, Copy, Copy as TeX,
// Export, Undo, Missing Value, Find Maximum, Find Minimum.
ToolbarTable MatrixButtons(bool editable) {
    // A static initialiser, so the tips are registered once, when the first table is built.
    static const bool tips = [] {
        RegisterToolbarTip(121, "Save");
        RegisterToolbarTip(131, "Print");
        RegisterToolbarTip(151, "Select All");
        RegisterToolbarTip(104, "Copy");
        RegisterToolbarTip(215, "Copy as TeX table");
        RegisterToolbarTip(214, "Export");
        RegisterToolbarTip(101, "Undo");
        RegisterToolbarTip(1003, "Missing Value");
        RegisterToolbarTip(1004, "Find Maximum");
        RegisterToolbarTip(1005, "Find Minimum");
        return true;
    }();
    (void)tips;
    // Each pair is a bitmap and a command. DoDocumentCommand handles commands 7 to 10 itself and
    // leaves the lower ones to DoGridCommand, so the numbers here and there must change together.
    const std::pair<std::uint16_t, int> faces[] = {{121, 1}, {131, 2}, {0, 0},     {151, 3},    {104, 4},   {215, 5}, {214, 6},
                                                   {0, 0},   {101, 7}, {1003, 8}, {0, 0},      {1004, 9}, {1005, 10}};
    ToolbarTable t;
    for (const auto& [bitmap, command] : faces) {
        ToolbarButton b;
        b.bitmap = bitmap;
        b.command = command;
        b.state = command == 8 && !editable ? 0 : kButtonEnabled;
        t.push_back(b);
    }
    // An entry with command -1 ends the table.
    ToolbarButton end;
    end.command = -1;
    t.push_back(end);
    return t;
}

}  // namespace

// The buttons are built from data_ and not from the parameter, which has been moved from by then.
// This relies on data_ being declared before buttons_ in the class.
MatrixDisplay::MatrixDisplay(MatrixWindowData data)
    : ERectGridDocument(0, 0, 0), data_(std::move(data)), buttons_(MatrixButtons(data_.editable)) {
    // The picture's width: the digits after its "%".
    const char* digits = data_.picture.c_str() + (data_.picture.empty() ? 0 : 1);
    // "%10.3f" gives 10; "%.3f" has no digit after the "%" and gets 14.
    numberWidth_ = std::isdigit(static_cast<unsigned char>(*digits)) ? std::atoi(digits) : 14;
    std::size_t longest = 1;
    for (const std::string& l : data_.columnLabels) longest = std::max(longest, l.size());
    // One width serves all columns: the wider of the number and the longest label.
    columnWidth_ = std::max(numberWidth_, static_cast<int>(longest));
    if (!data_.rowLabels.empty()) {
        std::size_t row = 0;
        for (const std::string& l : data_.rowLabels) row = std::max(row, l.size());
        // One character more than the longest label; without row labels the default of 5 stays.
        rowLabelWidth_ = static_cast<int>(row) + 1;
    }
    if (!data_.editable) {
        SetReadOnly(1);
        editingDisabled = 1;
    }
    SetTitle(data_.title.c_str());
}

// The callback runs inside the destructor, when the derived part of a selection window, its picks
// included, is already destroyed; it must not use them.
MatrixDisplay::~MatrixDisplay() {
    if (onGone) onGone();
}

// Position of a cell in the values, or -1 where there is none. Shape 1 is a single run indexed by
// row. Shapes 3 and 4 hold the lower triangle row by row: row 2, column 1 is at 2*3/2 + 1 = 4.
// Other shapes are stored by columns: with 3 rows, row 1, column 2 is at 1 + 2*3 = 7.
std::int64_t MatrixDisplay::Index(std::int64_t row, std::int64_t column) const {
    if (row < 0 || row >= data_.rows || column < 0 || column >= data_.columns) return -1;
    switch (data_.shape) {
        case 1: return row;
        case 3:
        case 4: return row >= column ? row * (row + 1) / 2 + column : -1;
        default: return row + column * data_.rows;
    }
}

int MatrixDisplay::Value(std::int64_t row, std::int64_t column, double& value) const {
    const std::int64_t i = Index(row, column);
    // The size is checked as well as the index, so a value vector shorter than the dimensions
    // promise reads as cells that do not exist.
    if (i < 0 || i >= static_cast<std::int64_t>(data_.values.size())) {
        value = MissingValue;
        return -2;
    }
    value = data_.values[static_cast<std::size_t>(i)];
    return 1;
}

// Changes the copy and repaints, without an undo record or the modified mark; EditValue adds
// those.
void MatrixDisplay::SetValue(std::int64_t row, std::int64_t column, double value) {
    std::int64_t i = Index(row, column);
    // For shape 3, row 0, column 2 has no place of its own and is stored at row 2, column 0,
    // position 3. A shape 4 cell above the diagonal is left alone.
    if (i < 0 && data_.shape == 3) i = Index(column, row);
    if (i < 0 || i >= static_cast<std::int64_t>(data_.values.size())) return;
    data_.values[static_cast<std::size_t>(i)] = value;
    InvalidateAll();
}

std::string MatrixDisplay::ValueText(double value) const {
    if (!IsValidValue(value)) return "NA";
    char text[128];
    std::snprintf(text, sizeof text, data_.picture.c_str(), value);
    // The cells are right-aligned: the picture's padding is not needed (nor wanted in the
    // editor, which starts from the text).
    const char* start = text;
    while (*start == ' ') ++start;
    return start;
}

// Refuses with 0 before anything is changed. A cell that does not exist returns 1 with nothing
// recorded, so only bad text or a read-only window counts as a refusal.
int MatrixDisplay::EditValue(std::int64_t row, std::int64_t column, const std::string& text) {
    if (!data_.editable) return 0;
    double v = MissingValue;
    if (!ParseEditedValue(text, v)) return 0;
    double old = MissingValue;
    // A symmetric array's cell above the diagonal is its mirror; a packed triangle has
    // nothing there.
    if (Value(row, column, old) != 1 && !(data_.shape == 3 && Value(column, row, old) == 1)) return 1;
    // Keeps the row and column as edited, even above the diagonal: SetValue finds the mirror again
    // on undo and redo.
    const CellChange change{row, column, old, v};
    BeginAction("Edit");
    AddRecord(kCellChanged, &change, sizeof change);
    EndAction();
    SetModified(1);
    SetValue(row, column, v);
    menusDirty = 1;
    return 1;
}

// Goes through EditValue as if "NA" had been typed, so it can be undone like any other edit.
void MatrixDisplay::MissingValueCommand() {
    if (!data_.editable) return;
    EditValue(Rows().current, Columns().current, "NA");
}

void MatrixDisplay::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = data_.rows;
    columns = data_.columns;
}

int MatrixDisplay::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    format.alignment = 1;
    format.spanEnd = kSpanNone;
    double v = 0;
    // A stored missing value still counts as a cell here and is drawn as "NA"; only a cell without
    // a place in the array is empty.
    if (Value(row, column, v) != 1) {
        text.clear();
        return kCellEmpty;
    }
    text = ValueText(v);
    format.selected = selection.HasSelection() && selection.IsSelected({row, column}) ? 1 : 0;
    return kCellOrdinary;
}

// Columns beyond the given labels are numbered from 1, so column 3 shows "4".
int MatrixDisplay::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    alignment = 2;
    if (column >= 0 && column < static_cast<std::int64_t>(data_.columnLabels.size()))
        text = data_.columnLabels[static_cast<std::size_t>(column)];
    else
        text = std::to_string(column + 1);
    return 1;
}

int MatrixDisplay::GetRowLabel(std::int64_t row, std::string& text, int& alignment) {
    alignment = 0;
    if (row >= 0 && row < static_cast<std::int64_t>(data_.rowLabels.size()))
        text = data_.rowLabels[static_cast<std::size_t>(row)];
    else
        text = std::to_string(row + 1);
    return 1;
}

int MatrixDisplay::ColumnWidth(std::int64_t) {
    // While no positive character width is known, 8 is used: 14 characters then take 14*8 + 8 =
    // 120.
    return columnWidth_ * (charWidth > 0 ? charWidth : 8) + 8;
}

int MatrixDisplay::RowLabelWidth() {
    return rowLabelWidth_ * (charWidth > 0 ? charWidth : 8) + 8;
}

// Stricter than Value: a missing value gives -2 too, just like a cell that does not exist.
int MatrixDisplay::GetCellValue(std::int64_t row, std::int64_t column, double& value) {
    return Value(row, column, value) == 1 && IsValidValue(value) ? 1 : -2;
}

void MatrixDisplay::GetHeaderLine(int n, std::string& text) {
    text = n >= 0 && n < static_cast<int>(data_.prompt.size()) ? data_.prompt[static_cast<std::size_t>(n)] : "";
}

// Uses the same parser as EditValue, so text accepted here is not refused as a bad number when
// StoreText passes it on.
int MatrixDisplay::ValidateText(const std::string& text) {
    double v = 0;
    if (ParseEditedValue(text, v)) return 1;
    RejectBadNumber();
    return 0;
}

void MatrixDisplay::StoreText(const std::string& text) {
    EditValue(editRow, editColumn, text);
}

// Returns 0 for a record of another kind or one too short to hold a change. The old value goes
// back through SetValue, not EditValue, which would record the undo as a new edit.
int MatrixDisplay::UndoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) {
    if (code != kCellChanged || length < static_cast<std::int32_t>(sizeof(CellChange))) return 0;
    CellChange c{};
    std::memcpy(&c, data, sizeof c);
    SetValue(c.row, c.column, c.oldValue);
    return 1;
}

int MatrixDisplay::RedoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) {
    if (code != kCellChanged || length < static_cast<std::int32_t>(sizeof(CellChange))) return 0;
    CellChange c{};
    std::memcpy(&c, data, sizeof c);
    SetValue(c.row, c.column, c.newValue);
    return 1;
}

int MatrixDisplay::DoDocumentCommand(int button) {
    switch (button) {
        case 7: Undo(); return 1;
        case 8: MissingValueCommand(); return 1;
        case 9: FindExtreme(true); return 1;
        case 10: FindExtreme(false); return 1;
        case 99: Close(); return 1;
        default: return DoGridCommand(button);
    }
}

void MatrixDisplay::UpdateEditMenu() {
    // The base sets the menu first; the calls below then override its items, so it must stay in
    // front.
    ETwoDDisplayDocument::UpdateEditMenu();
    EApplication* app = EApplication::Instance();
    if (!app) return;
    for (const int command : {Cmd::Save, Cmd::Merge, Cmd::Cut, Cmd::Paste, Cmd::Delete, Cmd::Find, Cmd::FindNext,
                              Cmd::Replace})
        app->SetMenuItem(command, 0, nullptr, -1);
    for (const int command : {Cmd::SaveAs, Cmd::Export, Cmd::Print, Cmd::SelectAll})
        app->SetMenuItem(command, 1, nullptr, -1);
    const std::string tex = "Copy to TeX";
    app->SetMenuItem(Cmd::Copy, CanCopy(), nullptr, -1);
    app->SetMenuItem(Cmd::CopySpecial, CanCopy(), &tex, -1);
}

int MatrixDisplay::ContextMenu(std::int64_t point) {
    plat::DocumentWindow* window = Window();
    EApplication* app = EApplication::Instance();
    if (!window || !app) return 0;
    const std::vector<plat::PopupItem> items = {
        {Cmd::Copy, "Copy", CanCopy() != 0},
        {Cmd::CopySpecial, "Copy->TeX", CanCopy() != 0},
        {Cmd::SelectAll, "Select All", true},
        {-1, "", false},
        {Cmd::Export, "Export", true}};
    int chosen = 0;
    // The choice is written through a reference and read right after, so this relies on GuiCall
    // returning only once the menu is done.
    plat::GuiCall([&] { chosen = window->PopupMenu(items, plat::PointX(point), plat::PointY(point)); });
    // A menu left without a choice keeps 0 and the separator has -1, so only real commands run.
    if (chosen > 0) RunCommand(chosen);
    return 1;
}

void MatrixDisplay::GetTableRange(TableCell& first, TableCell& last) {
    first = {0, 0};
    last = {data_.rows - 1, data_.columns - 1};
}

void MatrixDisplay::SelectAll() {
    // Without this an empty array would ask for a block ending at row or column -1.
    if (data_.rows <= 0 || data_.columns <= 0) return;
    SelectBlock(0, 0, data_.rows - 1, data_.columns - 1);
    menusDirty = 1;
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
}

// Both ends of the selection count: rows 2 to 5 give 4. If nothing is selected, selectionOnly is
// ignored and the whole array counts; IsRowIncluded follows the same rule, so the two agree.
std::int64_t MatrixDisplay::RowCount(int selectionOnly) {
    if (selectionOnly && selection.HasSelection()) return selection.last.row - selection.first.row + 1;
    return data_.rows;
}

std::int64_t MatrixDisplay::ColumnCount(int selectionOnly) {
    if (selectionOnly && selection.HasSelection()) return selection.last.column - selection.first.column + 1;
    return data_.columns;
}

int MatrixDisplay::IsRowIncluded(int selectionOnly, std::int64_t row) {
    if (row < 0 || row >= data_.rows) return 0;
    return !(selectionOnly && selection.HasSelection() && (row < selection.first.row || row > selection.last.row));
}

int MatrixDisplay::IsColumnIncluded(int selectionOnly, std::int64_t column) {
    if (column < 0 || column >= data_.columns) return 0;
    return !(selectionOnly && selection.HasSelection() &&
             (column < selection.first.column || column > selection.last.column));
}

void MatrixDisplay::GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) {
    int alignment = 0;
    GetColumnLabel(column, name, alignment);
    format = ExportColumnFormat{};
    format.width = std::max(columnWidth_, 1);
    format.alignment = 1;
    // The picture's decimals: the digits after its ".".
    const std::size_t dot = data_.picture.find('.');
    // "%14.4f" gives 4, since atoi stops at the "f"; a picture without a "." gives 0.
    format.decimals = dot == std::string::npos ? 0 : std::atoi(data_.picture.c_str() + dot + 1);
}

void MatrixDisplay::GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind,
                            CellFormat& format) {
    format.alignment = 1;
    value = 0;
    kind = kExportText;
    text.clear();
    double v = 0;
    // A cell that does not exist leaves with the defaults set above: empty text, value 0, kind
    // text.
    if (Value(row, column, v) != 1) return;
    value = v;
    if (!IsValidValue(v)) {
        text = "NA";
        kind = kExportMissing;
        return;
    }
    text = ValueText(v);
    kind = kExportNumber;
}

// "%14.4f" becomes "%.4f". A picture that does not start with "%", or has nothing after it, gives
// an empty string.
std::string MatrixDisplay::ExportPicture() {
    const std::string& p = data_.picture;
    if (p.size() < 2 || p[0] != '%') return {};
    std::size_t i = 1;
    while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
    return "%" + p.substr(i);
}

int MatrixDisplay::Export() {
    EApplication* app = EApplication::Instance();
    if (app) app->busy.store(1);
    const int done = ExportToFile();
    if (app) app->busy.store(0);
    return done;
}

void MatrixDisplay::OnMessage(int message, std::int64_t argument) {
    // Close All Reports closes matrix windows too.
    if (message == 1025) {
        Close();
        return;
    }
    ETwoDDisplayDocument::OnMessage(message, argument);
}

bool MatrixDisplay::OnInterpreter(const std::function<void()>& work) {
    // The hook takes a function returning bool, so the work is wrapped to report true.
    // OnInterpreter's own result therefore tells whether the work ran, not whether it succeeded;
    // callers carry success out in a variable of their own.
    if (runOnInterpreter) return runOnInterpreter([&] {
        work();
        return true;
    });
    return RunOnEngineSide(work);
}

int MatrixDisplay::Save() {
    if (!data_.store) return 1;
    // The interpreter's side gets copies of the values and the store function, so the work does
    // not touch the window's data_.
    const std::vector<double> values = data_.values;
    const std::function<bool(const std::vector<double>&)> store = data_.store;
    bool stored = false;
    const bool ran = OnInterpreter([&] { stored = store(values); });
    // The modified mark is cleared only after a successful store. If the work ran but failed, the
    // user is told; if it could not run, there is no message. Both leave the window modified, and
    // the return is 1 either way.
    if (ran && !stored) UICallbacks().Alert("The array has gone or changed its size: the values were not stored");
    if (ran && stored) SetModified(0);
    return 1;
}

int MatrixDisplay::Close() {
    // A typed value is taken (or refused, which keeps the window) before the question.
    if (!editingDisabled && Editor() && editing && !EndEdit()) return 0;
    return EDocument::Close();
}

int MatrixDisplay::Destroy() {
    return QuerySave(IsModified() ? 1 : 0);
}

// ---- the selection window ----

MatrixSelect::MatrixSelect(MatrixWindowData data) : MatrixDisplay([&] {
    // Set before the base is constructed, because that constructor reads it to block editing and
    // to disable the Missing Value button. The parameter is moved from here, so the body below
    // must use data_.
    data.editable = false;
    return std::move(data);
}()) {
    // The mode and dimensions are set before the initial picks are applied to them.
    picks.Reset(static_cast<DBoxTableMode>(data_.pickStyle), data_.rows, data_.columns);
    picks.Preselect(data_.initialPicks);
}

int MatrixSelect::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    const int result = MatrixDisplay::GetCellText(row, column, text, format);
    // Replaces the mark the base took from the viewer's rectangle, so that only picks show as
    // selected.
    format.selected = picks.Selected(row, column) ? 1 : 0;
    return result;
}

void MatrixSelect::PickAt(std::int64_t row, std::int64_t column, int keys) {
    if (!picks.PickAt(row, column, keys)) return;
    InvalidateDataArea();
    menusDirty = 1;
}

// The base handles every mouse event first; a pick follows only for kind 1 on an actual cell. The
// result is the base's, whether or not something was picked.
int MatrixSelect::HandleMouse(int kind, int keys, std::int64_t point) {
    const int used = ETwoDDisplayDocument::HandleMouse(kind, keys, point);
    std::int64_t row = 0, column = 0;
    if (kind == 1 && CellAtPoint(point, row, column)) PickAt(row, column, keys);
    return used;
}

int MatrixSelect::HandleKey(int message, int key, int isKeyDown) {
    if (isKeyDown && (key == plat::kKeySpace || key == plat::kKeyReturn)) {
        // Space acts as a click with Ctrl held, Return as a plain click, both at the current cell.
        PickAt(Rows().current, Columns().current, key == plat::kKeySpace ? plat::kMouseControl : 0);
        return 1;
    }
    return MatrixDisplay::HandleKey(message, key, isKeyDown);
}

void MatrixSelect::SelectAll() {
    if (!picks.PickAllRows()) return;
    InvalidateDataArea();
    menusDirty = 1;
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
}

void MatrixSelect::UpdateEditMenu() {
    MatrixDisplay::UpdateEditMenu();
    // Cells are picked one by one: there is no Select All for them.
    if (EApplication* app = EApplication::Instance())
        app->SetMenuItem(Cmd::SelectAll, picks.Mode() == DBoxTableMode::Rows ? 1 : 0, nullptr, -1);
}

// HasPicks is true only when whole rows are picked, so the number of picks is the number of rows.
// The base is asked with 0 to keep the viewer's rectangle out of the count.
std::int64_t MatrixSelect::RowCount(int selectionOnly) {
    if (!selectionOnly || !HasPicks()) return MatrixDisplay::RowCount(0);
    return static_cast<std::int64_t>(picks.Picks().size());
}

int MatrixSelect::IsRowIncluded(int selectionOnly, std::int64_t row) {
    if (!MatrixDisplay::IsRowIncluded(0, row)) return 0;
    // Column 0 can stand for the whole row, since the test is reached only with whole rows picked.
    // Without picks every row is included, as in RowCount.
    return !selectionOnly || !HasPicks() || picks.Selected(row, 0);
}

// The picks are handed over, even when there are none, before the base is asked to close. They are
// copied first, so the interpreter's side does not read the window's own picks.
int MatrixSelect::Destroy() {
    if (data_.storePicks) {
        const std::vector<std::int64_t> chosen = picks.Picks();
        const auto store = data_.storePicks;
        OnInterpreter([&] { store(chosen); });
    }
    return MatrixDisplay::Destroy();
}
