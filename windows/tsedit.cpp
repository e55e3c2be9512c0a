/*
 * Edits one series of numbers in a grid and keeps it as a vector with entry numbers first..last,
 * where entry i is element i - first. Rows and columns are worked out from the entry number, the
 * calendar's offset and the row length, and current marks the entry being edited. A change commits
 * the cell editor, writes an undo record, alters the vector and then lays the grid out again.
 * Series are read and written on the engine's side as copies. SetSeriesInfo, and the loaded values
 * if there are some, must come before StartEditingSeries.
 */
#include "windows/tsedit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "core/datelabels.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages_1xx.h"
#include "core/messages_5xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/typeinfo.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/clipboard.h"
#include "framework/dialogtable.h"
#include "framework/fields.h"
#include "language/symbols.h"
#include "platform/gui/celleditor.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "windows/quickviews.h"
#include "windows/reportcells.h"
#include "windows/reportlist.h"
#include "platform/gui/qtext.h"
#include "platform/gui/win.h"

namespace {

std::string Trim(const std::string& s) {
    // A text of blanks alone gives an empty string, which the callers use as their test for an
    // empty field.
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A plain number: an optional sign, digits with at most one point, no exponent; blanks
// only around it.
bool ParsePlainNumber(const std::string& text, double& value) {
    const std::string t = Trim(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0, points = 0;
    for (; i < t.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(t[i]))) ++digits;
        else if (t[i] == '.') ++points;
        else return false;
    }
    // At least one digit is needed, so "-.5" passes while "." and "+" fail. The value is left
    // untouched on failure.
    if (digits == 0 || points > 1) return false;
    value = std::strtod(t.c_str(), nullptr);
    return true;
}

// A pasted number: a plain number, or one with an exponent ("1.5e-08"), as copies of
// tables write the numbers whole.
bool ParsePastedNumber(const std::string& text, double& value) {
    if (ParsePlainNumber(text, value)) return true;
    const std::string t = Trim(text);
    const std::size_t e = t.find_first_of("eE");
    if (e == std::string::npos || e + 1 >= t.size()) return false;
    double mantissa = 0;
    // The mantissa is parsed only to check its form; the whole text is converted below. In
    // "1.5e-08" the mantissa is "1.5", the sign is skipped and "08" must be digits.
    if (!ParsePlainNumber(t.substr(0, e), mantissa)) return false;
    std::size_t i = e + 1;
    if (t[i] == '+' || t[i] == '-') ++i;
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    value = std::strtod(t.c_str(), nullptr);
    // An exponent too large, as in "1e999", converts to infinity and is refused. The value has
    // been overwritten by then, so a caller must not use it after a failure.
    return std::isfinite(value);
}

// Holds the value before and after, so one record serves both undo and redo. The records are
// stored as raw bytes, so they must stay plain data without pointers or strings.
struct ChangeRecord {
    std::int64_t entry;
    double oldValue, newValue;
};
// An insertion: moved 1 when the later values moved one entry on (an insertion within the
// values), 0 when it extended the series before its first or after its last value.
struct InsertRecord {
    std::int64_t entry;
    double value;
    std::int64_t moved;
};
// The value is kept because the series no longer has it once the entry is gone; undo inserts it
// again from here.
struct RemoveRecord {
    std::int64_t entry;
    double value;
};

// A record shorter than the type comes back zeroed instead of being read past its end. Copying the
// bytes also avoids relying on the alignment of the stored data.
template <class R>
R ReadRecord(const std::uint8_t* data, std::int32_t length) {
    R r{};
    if (length >= static_cast<std::int32_t>(sizeof r)) std::memcpy(&r, data, sizeof r);
    return r;
}

bool ShiftHeld() {
    return (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
}

int gNewSeriesCounter = 0;

ToolbarTable SeriesEditButtons() {
    // The static's initializer runs once, so the tips are registered on the first call and not
    // again for each editor opened.
    static const bool tips = [] {
        const std::pair<std::uint16_t, const char*> t[] = {
            {151, "Select All"},         {171, "Change Layout"},       {131, "Print"},
            {104, "Copy"},               {105, "Paste"},               {1001, "Insert Value"},
            {1002, "Remove Value"},      {1003, "Missing Value"},      {101, "Undo"},
            {106, "Redo"},               {1004, "Largest Value"}, {1005, "Smallest Value"},
            {102, "Find"},               {204, "Statistics"},          {201, "Time Series Graph"},
            {202, "Histogram"}};
        for (const auto& [bitmap, tip] : t) RegisterToolbarTip(bitmap, tip);
        return true;
    }();
    (void)tips;
    // The second number of a pair is the command that OnCommand switches on, so the two lists must
    // change together.
    const std::pair<std::uint16_t, int> faces[] = {{151, 1},  {171, 2},  {131, 3},   {104, 4},   {105, 5},  {0, 0},
                                                   {1001, 6}, {1002, 7}, {1003, 8},  {101, 9},   {106, 10}, {0, 0},
                                                   {1004, 11}, {1005, 12}, {102, 13}, {0, 0},     {204, 17}, {201, 14},
                                                   {202, 15}};
    ToolbarTable t;
    for (const auto& [bitmap, command] : faces) {
        ToolbarButton b;
        b.bitmap = bitmap;
        b.command = command;
        b.state = kButtonEnabled;
        t.push_back(b);
    }
    // A button with command -1 closes the table and must stay last.
    ToolbarButton end;
    end.command = -1;
    t.push_back(end);
    return t;
}

}  // namespace

int ParseEditedValue(const std::string& text, double& value) {
    // The missing-value spellings are tried first, since a plain number is digits, sign and point
    // only. Whatever the parser stored, the result is set to MissingValue so that one code is
    // used.
    if (ParseMissingText(text.c_str(), &value) == 1) {
        value = MissingValue;
        return 1;
    }
    return ParsePlainNumber(text, value) ? 1 : 0;
}

std::string StepNumbersPerRow(const std::string& text, bool up, std::int64_t s, bool& ok) {
    double v = 0;
    ok = true;
    // A blank field is accepted and counts as 0, because v keeps its starting value.
    if (!Trim(text).empty() && !ParsePlainNumber(text, v)) {
        ok = false;
        return text;
    }
    auto n = static_cast<std::int64_t>(v);
    if (up) {
        if (n == 0) n = 1;
        else if (s < 1 || n < s) n += 1;
        else n = s * (n / s + 1);
    } else {
        if (n <= 1) return {};
        // Stepping down mirrors this: with s = 12, 24 gives 12 * (23 / 12) = 12, 15 also gives 12,
        // and 12 goes on to 11. Without a usable s the step is one.
        if (s < 1 || n - 1 < s) n -= 1;
        else n = s * ((n - 1) / s);
    }
    // Zero is shown as an empty field; a step up from -1 gets here.
    return n == 0 ? std::string() : std::to_string(n);
}

std::string StepWidthField(const std::string& text, bool up, long minimum, bool& ok) {
    double v = 0;
    ok = true;
    const bool empty = Trim(text).empty();
    if (!empty && !ParsePlainNumber(text, v)) {
        ok = false;
        return text;
    }
    const auto n = static_cast<long>(v);
    // With a minimum of 4, an empty field goes up to 4 and 7 goes up to 8; going down, 5 gives 4
    // and 4 empties the field.
    if (up) return std::to_string(empty ? minimum : n + 1);
    if (empty || n <= minimum) return {};
    return std::to_string(n - 1);
}

// ---- the document ----

TSEditDocument::TSEditDocument(EDocument* ownerDocument) : ETwoDDisplayDocument(0, 0, 0), buttons_(SeriesEditButtons()) {
    calendar = CalendarInfo{};
    calendar.base = 1;
    calendar.type = kCalUndated;
    calendar.frequency = 1;
    calendar.startYear = 1900;
    owner = ownerDocument;
    // The owner's read-only state is taken over here, before StartEditingSeries turns it into
    // editingDisabled.
    if (owner && owner->IsReadOnly()) SetReadOnly(1);
}

TSEditDocument::~TSEditDocument() = default;

int TSEditDocument::SetSeriesInfo(const char* name, const CalendarInfo& c, std::int64_t n) {
    seriesName = name ? std::string(name).substr(0, 23) : std::string();
    calendar = c;
    count = n;
    return 1;
}

void TSEditDocument::StartEditingSeries() {
    first = 0;
    if (count > 0) {
        // The vector gets its full size before LoadValues runs, since VoskTSEditDocument's version
        // only fills elements that exist. What it does not fill stays missing.
        values_.assign(static_cast<std::size_t>(count), MissingValue);
        LoadValues();
        last = count - 1;
    } else {
        // An empty series starts with one missing value. The editor relies on first <= last, as
        // the clamps to that range need it, and RemoveValue keeps the last remaining value for the
        // same reason.
        values_.assign(1, MissingValue);
        last = 0;
    }
    if (IsReadOnly()) editingDisabled = 1;
    // The format comes first because it sets cellWidth, from which ComputePerRow finds how many
    // cells fit; the calendar layout must also precede ComputePerRow, as it sets perRowSetting.
    UpdateNumberFormat();
    current = 0;
    ApplyCalendarLayout();
    ComputePerRow();
    UpdateTitle();
    SetModified(0);
}

std::string TSEditDocument::TitleName() {
    return owner ? owner->BuildTitle() : std::string();
}

void TSEditDocument::UpdateTitle() {
    std::string title = "Series Edit: " + Trim(seriesName);
    if (IsReadOnly()) title += " (Browse Only)";
    const std::string from = Trim(TitleName());
    if (!from.empty()) title += " from " + from;
    SetTitle(title.substr(0, 255).c_str());
    menusDirty = 1;
}

void TSEditDocument::ApplyCalendarLayout() {
    // Both settings are reset first, so a calendar that matches no case below gets rows as long as
    // the window allows, starting at column 0.
    rowOffset = 0;
    perRowSetting = -1;
    const CalendarInfo& c = calendar;
    if (c.panelKind != kPanelNone) {
        // A panel gets one row per individual, which is what lets RowLabel number the individuals.
        perRowSetting = std::max<std::int64_t>(1, c.entriesPerIndividual);
    } else if (c.type == kCalDaysPerWeek && c.frequency >= 5) {
        perRowSetting = c.frequency;
        // The offset shifts the first value to its weekday's column. If DayOfWeek gives 3 for a
        // five-day week, day is 2 and the first row begins with two empty cells. A day outside the
        // week falls back to no shift.
        const int day = DayOfWeek(c.startYear, c.startPeriod, c.startDay) - 1;
        rowOffset = day >= 0 && day < c.frequency ? day : 0;
    } else if (c.type == kCalPeriodsPerYear && c.frequency > 1) {
        // Frequencies 2, 4, 8, 12 and so on get rows of four: monthly data takes three rows a
        // year, half-yearly data puts two years in a row.
        if (c.frequency % 4 == 0 || c.frequency == 2) {
            perRowSetting = 4;
            // Data that start in period 7 give (7 - 1) % 4 = 2, so the first value stands in the
            // third column. Adding 4 before the second remainder keeps the offset from going
            // negative.
            rowOffset = static_cast<int>(((c.startPeriod - 1) % 4 + 4) % 4);
        } else {
            perRowSetting = c.frequency;
        }
    }
}

void TSEditDocument::UpdateNumberFormat() {
    // A negative decimalWidth means not given: the format is then fitted within the number width,
    // 15 when that is not given either. With decimals given, the width is free and grows from the
    // decimals plus 2.
    if (decimalWidth < 0) {
        numberFormat = NumberFormatState(numberWidth > 0 ? numberWidth : 15);
    } else {
        numberFormat = NumberFormatState(kNoWidthLimit);
        numberFormat.decimals = decimalWidth;
        numberFormat.signSeen = 1;
        numberFormat.resultWidth = decimalWidth + 2;
    }
    // The picture depends on the whole series, so every value is added before it is made.
    for (const double v : values_) numberFormat.Add(v);
    numberFormat.MakeFormat();
    // A width asked for without decimals is used as it stands; otherwise the cell is as wide as
    // the format needs, but at least 4.
    cellWidth = decimalWidth < 0 && numberWidth > 0 ? numberWidth : std::max(4, static_cast<int>(numberFormat.resultWidth));
}

void TSEditDocument::AddToFormat(double value) {
    // The picture is made again only when the new value changes the format. This saves a pass over
    // the series for a single value.
    if (numberFormat.Add(value)) numberFormat.MakeFormat();
}

void TSEditDocument::ComputePerRow() {
    if (perRowSetting >= 1) {
        perRow = perRowSetting;
    } else {
        // The cell width is kept at 1 or more because it is the divisor below.
        const int cell = std::max(1, ColumnWidth(0));
        // At least one number goes on a row, even while the window is too narrow or has no width
        // yet. With 500 for the client area, 80 for the labels and 100 a cell, 4 fit.
        perRow = std::max<std::int64_t>(1, (clientWidth_ - RowLabelWidth()) / cell);
    }
}

std::int64_t TSEditDocument::RowOf(std::int64_t entry) const {
    // Entries can be negative once values are added before the first, so the division must round
    // down. With perRow 5, offset 2 and first 0, entry 3 is in row 5 / 5 - 0 = 1. Subtracting
    // first's row makes the top row 0.
    return FloorDiv(entry + rowOffset, perRow) - FloorDiv(first + rowOffset, perRow);
}

std::int64_t TSEditDocument::ColumnOf(std::int64_t entry) const {
    // This is the remainder after the rounded-down division, never negative: entry 3 with offset 2
    // and perRow 5 gives 5 - 5 = 0.
    return entry + rowOffset - FloorDiv(entry + rowOffset, perRow) * perRow;
}

std::int64_t TSEditDocument::EntryAt(std::int64_t row, std::int64_t column) const {
    // The inverse of RowOf and ColumnOf: row 1, column 0 with perRow 5, offset 2 and first 0 gives
    // 5 - 2 = 3. Corner cells yield entries outside first..last, so callers must check or clamp
    // the result.
    return (row + FloorDiv(first + rowOffset, perRow)) * perRow + column - rowOffset;
}

std::string TSEditDocument::ValueText(double value) const {
    if (IsMissingValue(value)) return "NA";
    char text[128];
    std::snprintf(text, sizeof text, numberFormat.picture, value);
    return Trim(text);
}

std::string TSEditDocument::RowLabel(std::int64_t row) {
    // The label belongs to the row's first cell, even when that cell lies before the first value
    // and is shown empty.
    const std::int64_t entry = EntryAt(row, 0);
    if (IsPanel(calendar)) return std::to_string(FloorDiv(entry, perRow) + 1);
    char buffer[kDateLabelBytes];
    // The calendar functions count entries from 1 and the editor from 0, hence the added 1 here
    // and in HeadingLine.
    return Trim(FormatEntryDate(entry + 1, calendar, buffer, 1));
}

std::string TSEditDocument::ColumnLabel(std::int64_t column) {
    if (IsPanel(calendar)) {
        char buffer[kDateLabelBytes];
        // A panel label is cut to the part after "//", since the column stands for the same period
        // in each individual's row. The labels of the first individual serve for them all.
        const std::string label = FormatEntryDate(column + 1, calendar, buffer, 1);
        const std::size_t at = label.find("//");
        return at == std::string::npos ? std::string() : Trim(label.substr(at + 2));
    }
    return std::to_string(column + 1);
}

std::string TSEditDocument::HeadingLine() {
    char frequency[128], from[kDateLabelBytes], to[kDateLabelBytes];
    DescribeFrequency(calendar, frequency, sizeof frequency);
    const std::string a = Trim(FormatEntryDate(first + 1, calendar, from, 1));
    const std::string b = Trim(FormatEntryDate(last + 1, calendar, to, 1));
    return Trim(frequency) + " Data From " + a + " To " + b;
}

// ---- values ----

void TSEditDocument::InsertValue(std::int64_t entry, double value) {
    // Callers write the undo record themselves; this method also serves undo and redo, which must
    // not record again.
    if (editingDisabled) return;
    // Beyond the end the value is appended and the entry becomes last + 1, however far out it was
    // asked for.
    if (entry > last) {
        values_.push_back(value);
        last += 1;
        entry = last;
    } else if (entry < first) {
        // Before the start, first goes down by one instead of last going up, so the values already
        // there keep their entry numbers and dates.
        values_.insert(values_.begin(), value);
        first -= 1;
        entry = first;
    } else {
        // Within the series the values from this entry on move one entry later: inserting at 2 in
        // 0..4 turns the old entry 2 into 3 and last into 5.
        values_.insert(values_.begin() + (entry - first), value);
        last += 1;
    }
    AddToFormat(value);
    current = entry;
    Relayout();
}

void TSEditDocument::RemoveValue(std::int64_t entry, bool keepDates) {
    if (editingDisabled || entry < first || entry > last) return;
    if (entry == last) {
        // The only value left is not removed, which keeps first <= last.
        if (entry == first) return;
        values_.pop_back();
        last -= 1;
        if (current == entry) current = entry - 1;
    } else {
        values_.erase(values_.begin() + (entry - first));
        // With keepDates, taking off the first entry raises first and the rest keep their numbers:
        // -1..5 becomes 0..5. Otherwise the rest move down one entry and -1..5 becomes -1..4.
        if (entry == first && keepDates) first += 1;
        else last -= 1;
        current = entry;
    }
    // After first has been raised, the entry just removed lies before it; the clamp brings current
    // back into the series.
    current = std::clamp(current, first, last);
    Relayout();
}

void TSEditDocument::RecordChange(std::int64_t entry, double oldValue, double newValue) {
    // The old value must be read before the new one is stored, and the callers open an action
    // around this call.
    const ChangeRecord r{entry, oldValue, newValue};
    AddRecord(kEditValueChanged, &r, sizeof r);
}

void TSEditDocument::ValueCommand(int command) {
    switch (command) {
        case kInsertValueCommand: InsertValueCommand(); break;
        case kRemoveValueCommand: RemoveValueCommand(); break;
        case kMissingValueCommand: MissingValueCommand(); break;
        default: break;
    }
}

void TSEditDocument::InsertValueCommand() {
    // The cell editor is committed before the action opens, so a value being typed is recorded
    // separately and at its own entry.
    if (editingDisabled || !CommitEditor()) return;
    BeginAction("Add Item");
    const InsertRecord r{current, MissingValue, 1};
    AddRecord(kEditValueInserted, &r, sizeof r);
    SetModified(1);
    InsertValue(current, MissingValue);
    EndAction();
}

void TSEditDocument::RemoveValueCommand() {
    // The single remaining value is tested here as well as in RemoveValue, so that no undo record
    // is left for a removal that would not happen.
    if (editingDisabled || first == last || !CommitEditor()) return;
    BeginAction("Delete");
    // The value is read for the record before RemoveValue drops it.
    const RemoveRecord r{current, ValueAt(current)};
    AddRecord(kEditValueRemoved, &r, sizeof r);
    SetModified(1);
    RemoveValue(current, false);
    EndAction();
}

void TSEditDocument::MissingValueCommand() {
    if (editingDisabled || !CommitEditor()) return;
    BeginAction("Edit");
    RecordChange(current, ValueAt(current), MissingValue);
    EndAction();
    SetModified(1);
    SetValueAt(current, MissingValue);
    SyncCell(false);
}

int TSEditDocument::StepCurrent(std::int64_t target, bool mayExtend) {
    // Only a step of exactly one past either end adds an entry, and only when the caller allows
    // it; longer jumps are held at the ends by the clamp below.
    if (mayExtend && !editingDisabled && (target == first - 1 || target == last + 1)) {
        if (!CommitEditor()) return 0;
        BeginAction("Add Item");
        // The 0 marks an extension, so undoing it in UndoRecord keeps the dates of the other
        // values. InsertValue makes the new entry current.
        const InsertRecord r{target, MissingValue, 0};
        AddRecord(kEditValueInserted, &r, sizeof r);
        SetModified(1);
        InsertValue(target, MissingValue);
        EndAction();
        return 1;
    }
    target = std::clamp(target, first, last);
    // Staying on the same entry returns before the commit, so a click on the current cell leaves
    // the text being typed alone.
    if (target == current) return 1;
    // A return of 0 means the typed text was refused and the position has not changed.
    if (!CommitEditor()) return 0;
    current = target;
    SyncCell(false);
    return 1;
}

void TSEditDocument::MoveCurrentTo(std::int64_t entry) {
    // The editor is not committed here, so Find and GoToExtreme do it before they call.
    current = std::clamp(entry, first, last);
    SyncCell(false);
}

std::int64_t TSEditDocument::FindEntry(double target) const {
    for (std::int64_t i = first; i <= last; ++i) {
        const double c = ValueAt(i);
        if (IsMissingValue(target)) {
            if (IsMissingValue(c)) return i;
        } else if (!IsMissingValue(c) && std::fabs(c - target) <= std::fabs(target) * 1e-12) {
            return i;
        }
    }
    return -1;
}

void TSEditDocument::GoToExtreme(bool largest) {
    std::int64_t at = -1;
    for (std::int64_t i = first; i <= last; ++i) {
        const double c = ValueAt(i);
        if (IsMissingValue(c)) continue;
        if (at < 0 || (largest ? c > ValueAt(at) : c < ValueAt(at))) at = i;
    }
    if (!CommitEditor()) return;
    MoveCurrentTo(at < 0 ? 0 : at);
}

std::vector<std::vector<double>> TSEditDocument::CellsOfText(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        // An empty last line adds no row, but an empty line further up does, as one missing value:
        // "1\t2\n\n3" gives the rows {1, 2}, {missing} and {3}.
        if (line.empty() && at >= text.size()) break;
        std::vector<double> cells;
        std::size_t c = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', c);
            const std::string cell = line.substr(c, tab == std::string::npos ? std::string::npos : tab - c);
            double v = MissingValue;
            // The value is reset because a failed parse may have left infinity in it.
            if (!ParsePastedNumber(cell, v)) v = MissingValue;
            cells.push_back(v);
            if (tab == std::string::npos) break;
            c = tab + 1;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

void TSEditDocument::PasteCells(const std::vector<std::vector<double>>& cells) {
    if (editingDisabled || !CommitEditor()) return;
    // InsertValue moves current as it extends the series, so the starting entry is kept and
    // restored at the end.
    const std::int64_t start = current;
    std::int64_t i = current;
    BeginAction("Paste");
    for (const auto& row : cells) {
        // The table is laid out as one run of entries, row after row: {1, 2} and {3} pasted at
        // entry 4 fill entries 4, 5 and 6, whatever the grid's row length.
        for (const double v : row) {
            if (i > last) {
                // An entry past the end is first inserted as missing and then changed below, so it
                // leaves two records in the one Paste action.
                const InsertRecord r{i, MissingValue, 0};
                AddRecord(kEditValueInserted, &r, sizeof r);
                InsertValue(i, MissingValue);
                AddToFormat(v);
            }
            RecordChange(i, ValueAt(i), v);
            SetValueAt(i, v);
            ++i;
        }
    }
    SetModified(1);
    EndAction();
    current = start;
    Relayout();
}

int TSEditDocument::CommitEditor() {
    // With no editor there is nothing to commit, which counts as success. Callers stop on 0, so no
    // command runs while a refused text is still in the cell.
    if (editingDisabled || !Editor()) return 1;
    if (!EndEdit()) return 0;
    SyncCell(false);
    return 1;
}

void TSEditDocument::SelectEntries(std::int64_t a, std::int64_t b) {
    // The ends are ordered here, so a selection may be dragged backwards. Both ends belong to it,
    // and an end before the start means none.
    selectionStart = std::min(a, b);
    selectionEnd = std::max(a, b);
    menusDirty = 1;
    InvalidateAll();
}

// ---- the grid ----

void TSEditDocument::SyncCell(bool) {
    // The old position is kept for ScrollToCurrent, and the new one must be set before the value
    // is shown, because the editor opens at the grid's current cell.
    const std::int64_t oldRow = Rows().current, oldColumn = Columns().current;
    Rows().current = RowOf(current);
    Columns().current = ColumnOf(current);
    if (EEventZone::window) ScrollToCurrent(oldRow, oldColumn);
    ShowValueInEditor();
    InvalidateAll();
}

void TSEditDocument::ShowValueInEditor() {
    editorValue = ValueAt(current);
    if (!editingDisabled && Editor()) EditCell(Rows().current, Columns().current, 1);
}

void TSEditDocument::Relayout() {
    // The row length comes first: the extents come from it through GetDimensions, and SyncCell
    // finds the current cell with it.
    ComputePerRow();
    if (EEventZone::window) UpdateExtents();
    SyncCell(false);
}

void TSEditDocument::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = RowOf(last) + 1;
    columns = perRow;
}

int TSEditDocument::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    format.alignment = 1;
    format.spanEnd = kSpanNone;
    const std::int64_t i = EntryAt(row, column);
    format.selected = i >= selectionStart && i <= selectionEnd ? 1 : 0;
    // The column test is needed besides the entry test: column perRow would map to the first entry
    // of the next row, and that value would show twice.
    if (column < 0 || column >= perRow || i < first || i > last) {
        text.clear();
        return kCellEmpty;
    }
    text = ValueText(ValueAt(i));
    return kCellOrdinary;
}

int TSEditDocument::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    text = ColumnLabel(column);
    alignment = 1;
    return 1;
}

int TSEditDocument::GetRowLabel(std::int64_t row, std::string& text, int& alignment) {
    text = RowLabel(row);
    alignment = 0;
    return 1;
}

int TSEditDocument::ColumnWidth(std::int64_t) {
    // The width is in digits of the current font plus 8 for the margins; ComputePerRow divides the
    // window by it.
    return cellWidth * DigitWidth() + 8;
}

int TSEditDocument::RowLabelWidth() {
    return 12 * DigitWidth() + 8;
}

int TSEditDocument::GetCellValue(std::int64_t row, std::int64_t column, double& value) {
    const std::int64_t i = EntryAt(row, column);
    if (i < first || i > last) {
        value = MissingValue;
        // Cells outside the series and missing values give the same -2, with MissingValue as the
        // value.
        return -2;
    }
    value = ValueAt(i);
    return IsMissingValue(value) ? -2 : 1;
}

int TSEditDocument::CellHighlighted(std::int64_t row, std::int64_t column) {
    const std::int64_t i = EntryAt(row, column);
    // The selection is cut to the series here, since removing values does not shorten it.
    return i >= first && i <= last && i >= selectionStart && i <= selectionEnd ? 1 : 0;
}

int TSEditDocument::ValidateText(const std::string& text) {
    double v = 0;
    // The text is tested with the same parser that StoreText uses, so what passes here is stored
    // as it was read.
    if (ParseEditedValue(text, v)) return 1;
    RejectBadNumber();
    return 0;
}

void TSEditDocument::StoreText(const std::string& text) {
    double v = MissingValue;
    ParseEditedValue(text, v);
    // The value goes to the cell the editor was opened on, not to current, and the clamp keeps it
    // inside the series.
    const std::int64_t entry = std::clamp(EntryAt(editRow, editColumn), first, last);
    BeginAction("Edit");
    RecordChange(entry, ValueAt(entry), v);
    EndAction();
    SetModified(1);
    AddToFormat(v);
    SetValueAt(entry, v);
    InvalidateAll();
}

int TSEditDocument::OnEscape() {
    // The cell is opened again on its stored value, so the text typed so far is given up without
    // an undo record.
    if (!editingDisabled && Editor()) EditCell(Rows().current, Columns().current, 1);
    return 1;
}

int TSEditDocument::HandleNavigationKey(int, int key, int isKeyDown) {
    if (!isKeyDown) return 0;
    std::int64_t target = current;
    bool extend = false;
    switch (key) {
        case plat::kKeyEnd: target = last; break;
        case plat::kKeyHome: target = first; break;
        // Vertical moves go by a whole row of entries and stop at the ends of the series; only
        // Left and Right may add an entry.
        case plat::kKeyDown: target = current + perRow; break;
        case plat::kKeyUp: target = current - perRow; break;
        case plat::kKeyPageDown: target = current + perRow * std::max<std::int64_t>(1, Rows().page); break;
        case plat::kKeyPageUp: target = current - perRow * std::max<std::int64_t>(1, Rows().page); break;
        case plat::kKeyLeft:
            target = current - 1;
            extend = true;
            break;
        case plat::kKeyRight:
            target = current + 1;
            extend = true;
            break;
        case plat::kKeyReturn: CommitEditor(); return 1;
        case plat::kKeyEscape: return OnEscape();
        // Keys not used here return 0, unlike a move that was refused, which still returns 1
        // because the key has been dealt with.
        default: return 0;
    }
    if (!StepCurrent(target, extend)) return 1;
    // With Shift the selection runs from the anchor to the new entry; a plain move sets the anchor
    // there for the next one.
    if (ShiftHeld()) SelectEntries(anchor_, current);
    else anchor_ = current;
    return 1;
}

int TSEditDocument::HandleMouse(int kind, int keys, std::int64_t point) {
    if (kind != 0 && kind != 1) return ETable::HandleMouse(kind, keys, point);
    std::int64_t row = 0, column = 0;
    if (!CellAtPoint(point, row, column)) return 1;
    // Kind 1 may extend the series: a click on the empty cell just before the first or just after
    // the last value adds an entry.
    if (!StepCurrent(EntryAt(row, column), kind == 1)) return 1;
    // The anchor moves only on kind 1 without Shift, so kind 0 and Shift clicks stretch the
    // selection from the old anchor.
    if (kind == 1 && !(keys & plat::kMouseShift)) anchor_ = current;
    SelectEntries(anchor_, current);
    return 1;
}

void TSEditDocument::UpdateMetrics() {
    ETwoDDisplayDocument::UpdateMetrics();
    if (IsReadOnly()) editingDisabled = 1;
    // The column widths are counted in digits, so the row length is worked out again after the
    // base class has updated the metrics.
    ComputePerRow();
}

void TSEditDocument::CreateControls(std::int64_t) {
    CreateEditor();
    SyncCell(false);
}

void TSEditDocument::Resize(const ZoneRect& rect) {
    // The width and row length are set before the base class resizes, so that GetDimensions
    // already answers for the new size.
    clientWidth_ = rect.right - rect.left;
    ComputePerRow();
    ETwoDDisplayDocument::Resize(rect);
    SyncCell(false);
}

// ---- undo ----

int TSEditDocument::UndoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) {
    switch (code) {
        case kEditValueChanged: {
            const auto r = ReadRecord<ChangeRecord>(data, length);
            SetValueAt(r.entry, r.oldValue);
            current = r.entry;
            SyncCell(false);
            return 1;
        }
        case kEditValueInserted: {
            const auto r = ReadRecord<InsertRecord>(data, length);
            // An extension (moved 0) is taken back without shifting the other values; an insertion
            // within the series pulls the later ones down again.
            RemoveValue(r.entry, r.moved == 0);
            return 1;
        }
        case kEditValueRemoved: {
            const auto r = ReadRecord<RemoveRecord>(data, length);
            // This also fits a value removed from the end: its entry is then last + 1, and
            // InsertValue appends it.
            InsertValue(r.entry, r.value);
            return 1;
        }
        default: return 0;
    }
}

int TSEditDocument::RedoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) {
    switch (code) {
        case kEditValueChanged: {
            const auto r = ReadRecord<ChangeRecord>(data, length);
            SetValueAt(r.entry, r.newValue);
            current = r.entry;
            SyncCell(false);
            return 1;
        }
        case kEditValueInserted: {
            const auto r = ReadRecord<InsertRecord>(data, length);
            // InsertValue chooses between appending, prepending and shifting from the entry
            // itself, so redo repeats what was done the first time.
            InsertValue(r.entry, r.value);
            return 1;
        }
        case kEditValueRemoved: {
            const auto r = ReadRecord<RemoveRecord>(data, length);
            RemoveValue(r.entry, false);
            return 1;
        }
        default: return 0;
    }
}

// ---- commands ----

void TSEditDocument::OnCommand(std::uint64_t code, std::int64_t flags) {
    // The small numbers are the toolbar's, set in SeriesEditButtons; a code not listed goes on to
    // the base class.
    switch (code) {
        case 1: SelectAll(); break;
        case 2: ChangeLayout(); break;
        case 3: Print(); break;
        case 4: Copy(); break;
        case 5: Paste(); break;
        case 6: InsertValueCommand(); break;
        case 7: RemoveValueCommand(); break;
        case 8: MissingValueCommand(); break;
        case 9: if (CanUndo()) Undo(); break;
        case 10: if (CanRedo()) Redo(); break;
        case 11: GoToExtreme(true); break;
        case 12: GoToExtreme(false); break;
        case 13: Find(); break;
        case 14: DoViewCommand(Cmd::TimeSeriesGraph); break;
        case 15: DoViewCommand(Cmd::Histogram); break;
        case 17: DoViewCommand(Cmd::Statistics); break;
        default: ETableEditDocument::OnCommand(code, flags); break;
    }
}

int TSEditDocument::DoViewCommand(int command) {
    // The views draw the stored values, so a typed one is committed first; if it is refused, no
    // view opens.
    if (!CommitEditor() || values_.empty()) return 1;
    const char* name = seriesName.c_str();
    switch (command) {
        // The views get positions in the vector, 0 to last - first, not entry numbers, which may
        // start below 0.
        case Cmd::TimeSeriesGraph: ShowQuickGraph(SeriesGraph(name, values_.data(), 0, last - first, calendar)); break;
        case Cmd::Histogram: ShowQuickGraph(FrequencyPlot(values_.data(), 0, last - first, name)); break;
        case Cmd::Autocorrelations: ShowQuickGraph(AutocorrelationGraph(values_.data(), 0, last - first, name)); break;
        case Cmd::Statistics:
            if (QuickReport report = SeriesStatisticsReport(name, values_.data(), 0, last - first))
                ShowReportInWindow(*report, nullptr);
            break;
        default: return 0;
    }
    return 1;
}

int TSEditDocument::DoDocumentCommand(int command) {
    OnCommand(static_cast<std::uint64_t>(command), 0);
    return 1;
}

void TSEditDocument::Find() {
    double target = 0;
    if (!RunValueFindDialog(&target)) return;
    const std::int64_t at = FindEntry(target);
    if (at < 0) {
        UICallbacks().Alert("Not found");
        return;
    }
    if (!CommitEditor()) return;
    MoveCurrentTo(at);
}

void TSEditDocument::SelectAll() {
    SelectEntries(first, last);
}

int TSEditDocument::CanPaste() {
    return !editingDisabled && ClipboardHoldsTable() ? 1 : 0;
}

void TSEditDocument::Paste() {
    if (editingDisabled) return;
    std::string bytes;
    // Code 121 is text with tabs and line ends, parsed here, and 0 means nothing to paste. The
    // remaining codes go to the engine's readers.
    const int code = TakeClipboardTable(bytes);
    if (code == 121) {
        PasteCells(CellsOfText(bytes));
        return;
    }
    if (!code) return;
    // A worksheet or DIF table is read by the engine's readers, on the engine's side.
    PastedTable table;
    // The lambda may refer to local variables because RunOnEngineSide does not return until the
    // work is done. After an error nothing is pasted.
    if (!RunOnEngineSide([&] { table = ReadPastedTable(bytes, code); })) return;
    PasteCells(CellsOfTable(table));
}

std::vector<std::vector<double>> TSEditDocument::CellsOfTable(const PastedTable& table) {
    // Numbers are the values; texts and blank fields are missing values.
    std::vector<std::vector<double>> rows;
    for (const auto& cells : table.cells) {
        std::vector<double> row;
        for (const PastedTable::Cell& cell : cells) {
            const bool number = cell.kind == PastedTable::Cell::kInteger || cell.kind == PastedTable::Cell::kReal;
            row.push_back(number ? cell.number : MissingValue);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int TSEditDocument::ChangeLayout() {
    if (!CommitEditor()) return 0;
    DataEditDialogClass dialog(*this);
    if (!dialog.RunModal()) return 0;
    // The format is rebuilt before the layout, since it sets the cell width that decides how many
    // numbers fit on a row.
    UpdateNumberFormat();
    Relayout();
    return 1;
}

void TSEditDocument::Print() {
    if (!CommitEditor()) return;
    EditSeriesPrintController job(*this);
    job.pageRangesAllowed = 1;
    ThePrinter().PrintWithDialog(job);
}

void TSEditDocument::UpdateEditMenu() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    for (const int command : {Cmd::Print, Cmd::Close, Cmd::Save, Cmd::Copy, Cmd::SelectAll, Cmd::Find})
        app->SetMenuItem(command, 1, nullptr, -1);
    app->SetMenuItem(Cmd::Paste, CanPaste(), nullptr, -1);
    // Of the View menu's quick views, the time graph, the histogram, the autocorrelations
    // and the statistics of the one series.
    for (const int command : {Cmd::SaveAs, Cmd::Cut, Cmd::CopySpecial, Cmd::Delete, Cmd::Export, Cmd::Merge,
                              Cmd::FindNext, Cmd::Replace, Cmd::BoxPlot, Cmd::CovarianceMatrix, Cmd::DataTable})
        app->SetMenuItem(command, 0, nullptr, -1);
    for (const int command : {Cmd::TimeSeriesGraph, Cmd::Histogram, Cmd::Autocorrelations, Cmd::Statistics})
        app->SetMenuItem(command, 1, nullptr, -1);
    const std::string layout = "Change Layout";
    app->SetMenuItem(Cmd::ChangeLayout, 1, &layout, -1);
}

std::vector<TSEditDocument::MenuItem> TSEditDocument::ContextMenuItems() {
    std::string undo, redo;
    const bool canUndo = GetUndoText(undo) != 0, canRedo = GetRedoText(redo) != 0;
    const bool editing = !editingDisabled;
    return {{Cmd::Undo, canUndo ? "Undo " + undo + "\tCtrl+Z" : "Undo ", canUndo},
            {Cmd::Redo, canRedo ? "Redo " + redo + "\tShift+Ctrl+Z" : "Redo ", canRedo},
            {Cmd::Copy, "Copy", true},
            {Cmd::Paste, "Paste", CanPaste() != 0},
            {0, "", false},
            {kInsertValueCommand, "Insert Value", editing},
            {kRemoveValueCommand, "Remove Value", editing},
            {kMissingValueCommand, "Missing Value", editing}};
}

int TSEditDocument::ContextMenu(std::int64_t point) {
    plat::DocumentWindow* w = Window();
    if (!w) return 0;
    // The items are collected before the menu opens; command 0 stands for a separator.
    const std::vector<MenuItem> items = ContextMenuItems();
    int chosen = 0;
    plat::GuiCall([&] {
        QMenu menu;
        for (const MenuItem& item : items) {
            if (!item.command) {
                menu.addSeparator();
                continue;
            }
            QAction* a = menu.addAction(plat::ToQt(item.text));
            a->setData(item.command);
            a->setEnabled(item.enabled);
        }
        if (const QAction* a = menu.exec(w->View()->mapToGlobal(QPoint(plat::PointX(point), plat::PointY(point)))))
            chosen = a->data().toInt();
    });
    // The command runs after the menu has closed and the GUI call has returned. A dismissed menu
    // leaves 0 and runs nothing.
    if (chosen) RunCommand(chosen);
    return 1;
}

void TSEditDocument::OnActivate() {
    ETwoDDisplayDocument::OnActivate();
    // The guarded pointer turns null if the editor is destroyed before the posted call runs, so it
    // is tested again inside.
    QPointer<plat::CellEditor> editor = Editor();
    if (!editor) return;
    plat::GuiCall([editor] {
        editor->Post([editor] {
            // Text already being typed is not selected, or the next key would replace it.
            if (editor && !editor->Modified()) editor->SelectAllText();
        });
    });
}

int TSEditDocument::Close() {
    // A text that is refused keeps the window open, so that it can be corrected.
    if (!CommitEditor()) return 0;
    return EDocument::Close();
}

// ---- the export grid ----

std::int64_t TSEditDocument::RowCount(int) {
    if (selectionEnd < selectionStart) return 0;
    // Counts the grid rows the selection touches: with perRow 5 and no offset, entries 3..6 touch
    // rows 0 and 1, giving 2.
    return FloorDiv(selectionEnd + rowOffset, perRow) - FloorDiv(selectionStart + rowOffset, perRow) + 1;
}

std::int64_t TSEditDocument::ColumnCount(int) {
    if (selectionEnd < selectionStart) return 0;
    // A selection within one row is exported without the cells around it, so entries 3..4 give 2
    // columns; over several rows the full row length is kept so that the columns line up.
    return RowCount(0) == 1 ? selectionEnd - selectionStart + 1 : perRow;
}

void TSEditDocument::GetColumnInfo(std::int64_t, std::string& name, ExportColumnFormat& format) {
    name.clear();
    format.width = cellWidth;
    format.alignment = 1;
    format.decimals = std::max(0, static_cast<int>(numberFormat.decimals));
}

void TSEditDocument::GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind,
                             CellFormat&) {
    // One row counts from the selection's start; several rows follow the grid. With perRow 5, no
    // offset and entries 3..6, row 0 column 3 is entry 3 and row 1 column 1 is entry 6.
    const std::int64_t i = RowCount(0) == 1
                               ? selectionStart + column
                               : (row + FloorDiv(selectionStart + rowOffset, perRow)) * perRow - rowOffset + column;
    text.clear();
    value = 0;
    kind = kExportText;
    // Cells of the block outside the selection or the series leave as empty text, which keeps the
    // values in their columns.
    if (i < selectionStart || i > selectionEnd || i < first || i > last) return;
    value = ValueAt(i);
    text = ValueText(value);
    kind = IsMissingValue(value) ? kExportMissing : kExportNumber;
}

std::vector<std::string> TSEditDocument::ListingLines() {
    std::vector<std::string> lines;
    lines.push_back(Trim(seriesName));
    lines.push_back(HeadingLine());
    const std::int64_t rows = RowOf(last) + 1;
    for (std::int64_t r = 0; r < rows; ++r) {
        std::string line = RowLabel(r);
        // The label is padded to 13 characters, or by one blank when it is longer, so the numbers
        // start in the same column.
        line.resize(std::max<std::size_t>(line.size() + 1, 13), ' ');
        for (std::int64_t k = 0; k < perRow; ++k) {
            const std::int64_t i = EntryAt(r, k);
            // Cells before the first and after the last value are blank but keep their width, so
            // the listing has the grid's columns.
            std::string cell = i >= first && i <= last ? ValueText(ValueAt(i)) : std::string();
            if (static_cast<int>(cell.size()) < cellWidth) cell.insert(0, static_cast<std::size_t>(cellWidth) - cell.size(), ' ');
            line += cell + " ";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

int EditSeriesPrintController::Print(int, int, int) {
    ApplPrinter& p = ThePrinter();
    if (!p.StartDocument(editor_.seriesName.c_str(), 0)) return 0;
    p.StartNewPage();
    for (const std::string& line : editor_.ListingLines()) {
        // An abort only ends the lines; the page and the document are still closed below, as
        // StartDocument succeeded.
        if (p.Aborted()) break;
        p.newLinePending = 1;
        p.StartLine();
        p.PrintTabbedText(line.c_str());
        p.EndLine();
    }
    p.FinishPage();
    p.newPagePending = 1;
    p.EndDocument();
    return 1;
}

// ---- the layout dialog ----

namespace {

enum LayoutItem {
    kPerRow = 4, kPerRowUp = 5, kNumberWidth = 7, kNumberWidthUp = 8, kDecimalWidth = 10, kDecimalWidthUp = 11,
    kPerRowDown = 12, kNumberWidthDown = 13, kDecimalWidthDown = 14
};

// A field of the layout dialog with its label and its + and - steppers beside it.
dlg::DialogFragment SteppedField(int item, int up, int down, const std::string& name, const char* label) {
    using dlg::Kind;
    using dlg::Place;
    return {{{item, Kind::Edit, label, name.c_str(), Place::LabelBeside, dlg::LabelWidth(70), dlg::Width(40)},
             {up, Kind::Button, "+", (name + "Up").c_str(), Place::Beside, dlg::Width(14)},
             {down, Kind::Button, "-", (name + "Down").c_str(), Place::Beside, dlg::Width(14)}}};
}

const dlg::DialogTable& LayoutTable() {
    // The table is built on the first call and shared by later dialogs, so it must hold nothing
    // that belongs to one editor.
    static const dlg::DialogTable t(
        "Data Editor Layout", {{SteppedField(kPerRow, kPerRowUp, kPerRowDown, "perRow", "Numbers Per Row")},
                               {SteppedField(kNumberWidth, kNumberWidthUp, kNumberWidthDown, "numberWidth", "Number Width")},
                               {SteppedField(kDecimalWidth, kDecimalWidthUp, kDecimalWidthDown, "decimalWidth",
                                             "Decimal Width")}});
    return t;
}

// A field of the layout dialog: empty, or a plain number at least low (-1 after the alert).
int CheckLayoutField(EDialog& dialog, int item, double low) {
    // Three answers are possible: 1 for an empty field, 0 for a good one and -1 after an alert.
    // Validate stops on the negative one alone, so a field may be left empty.
    const std::string text = Trim(dialog.ItemText(item, 60));
    if (text.empty()) return 1;
    double v = 0;
    const char* complaint = nullptr;
    if (!ParsePlainNumber(text, v)) complaint = "Ill-Formatted Number";
    else if (v < low) complaint = "Value is too Small";
    if (!complaint) return 0;
    UICallbacks().Alert(complaint);
    dialog.FocusItem(item);
    return -1;
}

std::int64_t LayoutFieldValue(EDialog& dialog, int item) {
    double v = 0;
    // Blank, ill-formed and zero texts give -1, the editor's mark for not given. Fractions are
    // cut, so 0.5 counts as zero too. For the numbers per row, -1 means as many as fit.
    if (!ParsePlainNumber(dialog.ItemText(item, 60), v) || static_cast<std::int64_t>(v) == 0) return -1;
    return static_cast<std::int64_t>(v);
}

}  // namespace

DataEditDialogClass::DataEditDialogClass(TSEditDocument& editor)
    : EDialog(LayoutTable()), editor_(editor) {}

void DataEditDialogClass::OnInit() {
    // The setting at opening stays the unit for the steppers while the field changes; with -1 they
    // go by ones.
    perRowAtOpen_ = editor_.perRowSetting;
    SetItemText(kPerRow, editor_.perRowSetting == -1 ? std::string() : std::to_string(editor_.perRow));
    SetItemText(kNumberWidth, editor_.numberWidth == -1 ? std::string() : std::to_string(editor_.numberWidth));
    SetItemText(kDecimalWidth, editor_.decimalWidth == -1 ? std::string() : std::to_string(editor_.decimalWidth));
    FocusItem(kPerRow);
}

int DataEditDialogClass::OnItemEvent(int item, int, int) {
    // The steppers: + and - beside each field.
    int field = 0;
    bool up = true;
    switch (item) {
        case kPerRowUp: field = kPerRow; break;
        case kNumberWidthUp: field = kNumberWidth; break;
        case kDecimalWidthUp: field = kDecimalWidth; break;
        case kPerRowDown: field = kPerRow; up = false; break;
        case kNumberWidthDown: field = kNumberWidth; up = false; break;
        case kDecimalWidthDown: field = kDecimalWidth; up = false; break;
        default: return 1;
    }
    bool ok = true;
    const std::string text = ItemText(field, 60);
    // Each field has its own rule: multiples of the row length at opening for the first, steps of
    // one for the widths, with minimum 4 for the number width and 0 for the decimals.
    const std::string stepped = field == kPerRow ? StepNumbersPerRow(text, up, perRowAtOpen_, ok)
                                           : StepWidthField(text, up, field == kNumberWidth ? 4 : 0, ok);
    // An ill-formed text is left in the field, so it can be corrected instead of being replaced.
    if (!ok) {
        UICallbacks().Alert("Ill-Formatted Number");
        FocusItem(field);
        return 1;
    }
    SetItemText(field, stepped);
    return 1;
}

int DataEditDialogClass::Validate() {
    if (CheckLayoutField(*this, kPerRow, 0) < 0) return 0;
    if (CheckLayoutField(*this, kNumberWidth, 4) < 0) return 0;
    if (CheckLayoutField(*this, kDecimalWidth, 0) < 0) return 0;
    // Either of the two may be empty, but not both, as one of them has to determine the number
    // format.
    if (Trim(ItemText(kNumberWidth, 60)).empty() && Trim(ItemText(kDecimalWidth, 60)).empty()) {
        UICallbacks().Alert("Either Number Width or Decimal Width is Needed");
        FocusItem(kNumberWidth);
        return 0;
    }
    return 1;
}

void DataEditDialogClass::OnClose() {
    // The settings are only stored here; ChangeLayout then rebuilds the format and the grid from
    // them.
    editor_.perRowSetting = LayoutFieldValue(*this, kPerRow);
    editor_.numberWidth = static_cast<int>(LayoutFieldValue(*this, kNumberWidth));
    editor_.decimalWidth = static_cast<int>(LayoutFieldValue(*this, kDecimalWidth));
}

// ---- the name dialog ----

const dlg::DialogTable& RenameTable() {
    using dlg::Kind;
    using dlg::Place;
    const dlg::LabelWidth label(60);
    static const dlg::DialogTable t(
        "Rename", {{kRenameName, Kind::Edit, "Name", "name", Place::LabelBeside, label, dlg::Width(80)},
                   {kRenameComment1, Kind::Edit, "Comment Line 1", "comment1", Place::LabelBeside, label, dlg::Width(135)},
                   {kRenameComment2, Kind::Edit, "Comment Line 2", "comment2", Place::LabelBeside, label, dlg::Width(135)}});
    return t;
}

EditNameDialogClass::EditNameDialogClass(std::string& name) : EDialog(RenameTable()), name_(name) {}

void EditNameDialogClass::OnInit() {
    SetItemText(kRenameName, name_);
    FocusItem(kRenameName);
}

int EditNameDialogClass::Validate() {
    std::string name;
    // GetNameField answers 0 for a usable name, so the result is turned round for Validate.
    return GetNameField(kRenameName, name, 1) == 0 ? 1 : 0;
}

void EditNameDialogClass::OnClose() {
    std::string name;
    // The name goes through the reference into the caller's string, which must outlive the dialog.
    if (GetNameField(kRenameName, name, 1) == 0) name_ = name;
}

// ---- the workspace series editor ----

SeriesRead ReadSeriesForEditing(std::int64_t seriesNumber) {
    SeriesRead out;
    const CalendarInfo& ws = TheWorkspace().calendar;
    // A negative number asks for a new series: no name or values, only a calendar beginning at the
    // workspace's entry 1.
    if (seriesNumber < 0) {
        out.calendar = CalendarStartingAt(1, ws);
        return out;
    }
    SERIES* s = SeriesByNumber(seriesNumber);
    if (!s) RaiseErrorHere(Msg::SeriesNotDefined, "", "Using", seriesNumber, seriesNumber);
    char label[64];
    out.name = std::string(s->LabelText(label, sizeof label)).substr(0, 16);
    Entry a = kEmpty, b = kEmpty;
    SeriesDefinedRange(s, a, b);
    // A series without values keeps start 1, so the calendar below is valid for it too.
    Entry start = 1;
    if (a != kEmpty && b != kEmpty) {
        start = a;
        for (Entry e = a; e <= b; ++e) {
            const double* v = SeriesEntryAddress(s, e);
            // Each entry of the range gets a value, missing if it has no address, so positions in
            // the vector match the entries from start on.
            out.values.push_back(v ? *v : MissingValue);
        }
    }
    // The editor counts from 0, so the series' first entry is kept in the calendar: as its
    // starting date when dated, as its base when not. WriteEditedSeries turns this back into an
    // entry number.
    if (IsDated(ws)) {
        out.calendar = CalendarStartingAt(start, ws);
    } else {
        out.calendar = ws;
        out.calendar.base = static_cast<std::int32_t>(start);
    }
    return out;
}

SERIES* WorkspaceSeriesNamed(const std::string& name) {
    // A name held by anything but a series (a matrix, an equation, a procedure...) is not
    // taken over.
    SymbolEntry* e = LookupSymbol(name.c_str());
    if (e && KindOf(e->type) != kKindSeries && !(e->kind == kSymbolReserved && e->type == kTypeUndefined))
        RaiseErrorHere(Msg::AlreadyDeclared, name.c_str(), SymbolKindText(*e).c_str());
    // A series of that name already is written over (two series of one name would leave
    // the old one behind under the name).
    SERIES* s = nullptr;
    // The symbol is tried first and the label second, which finds a series that carries the name
    // without a symbol for it.
    if (e && e->type == kTypeSeriesReal && e->value) s = static_cast<SERIES*>(e->value);
    if (!s) s = FindSeriesByLabel(name.c_str());
    if (!s) {
        const Entry number = CreateSeries(1, kElementReal);
        s = number < 0 ? nullptr : SeriesByNumber(number);
        if (!s) RaiseErrorHere(Msg::SeriesNotDefined, name.c_str(), "Writing", 1, 1);
        // The new series gets both the label and the symbol, so either lookup finds it next time
        // and a second save under the name writes over it.
        s->SetName(name.c_str());
        DeclareSymbol(name.c_str(), kSymbolWorkspaceSeries, kTypeSeriesReal, static_cast<EObject*>(s), kScopeGlobal);
    }
    return s;
}

void WriteEditedSeries(SeriesWrite& w) {
    // The number stays -1 until the values are written; Save takes a negative number as failure,
    // even when no error was raised.
    w.writtenNumber = -1;
    SERIES* s = nullptr;
    if (w.seriesNumber <= 0) {
        s = WorkspaceSeriesNamed(w.name);
    } else {
        s = SeriesByNumber(w.seriesNumber);
        if (!s) RaiseErrorHere(Msg::SeriesNotDefined, "", "Writing", 1, 1);
    }
    const CalendarInfo& ws = TheWorkspace().calendar;
    // This maps the first value back to the workspace. Undated with base 5, first 0 gives entry 5,
    // and after a value was added in front, first -1 gives 4. A dated calendar counts from 1,
    // hence the added 1.
    Entry start = IsDated(ws) ? MapEntryToCalendar(w.first + 1, w.calendar, ws, true) : w.calendar.base + w.first;
    EntryRange range;
    range.start = start;
    // The end is inclusive: three values from entry 5 end at 7.
    range.end = start + static_cast<Entry>(w.values.size()) - 1;
    EntryArray<double> out = PrepareSeriesForWriting(s, range);
    if (!out) return;
    // The destination is indexed by workspace entry, the source from 0.
    for (std::size_t k = 0; k < w.values.size(); ++k) out[start + static_cast<Entry>(k)] = w.values[k];
    w.writtenNumber = SeriesNumberOf(s);
}

VoskTSEditDocument::VoskTSEditDocument(EDocument* seriesWindow) : TSEditDocument(seriesWindow) {}

std::string VoskTSEditDocument::NextNewSeriesName() {
    char name[40];
    // The counter is shared by the editors of the whole program, so the suggested names run
    // NewSeries00, NewSeries01 and on.
    std::snprintf(name, sizeof name, "NewSeries%02d", gNewSeriesCounter++);
    return name;
}

namespace {

// Work for the interpreter's side, run there (or at once without an interpreter thread),
// while the GUI thread goes on serving its events until it is done.
struct EngineWork {
    std::function<void()> body;
    std::atomic<bool> done{false};
    bool ok = false;
};

}  // namespace

bool RunOnEngineSide(std::function<void()> body) {
    // The work is shared between the job and this function, so it lives until both have let go of
    // it.
    auto work = std::make_shared<EngineWork>();
    work->body = std::move(body);
    auto job = [work] {
        // The error mode takes a plain function pointer, so the lambda captures nothing and gets
        // the work through its argument. Error lines are shown as alerts.
        work->ok = RunInDialogErrorMode([](void* c) { static_cast<EngineWork*>(c)->body(); }, work.get(),
                                        [](const char* line) { UICallbacks().Alert(line); });
        // The release store pairs with the acquire load below: once done is seen, ok and the data
        // the body wrote can be read here.
        work->done.store(true, std::memory_order_release);
    };
    if (EApplication* app = EApplication::Instance()) app->RunEngineJob(job);
    else job();
    while (!work->done.load(std::memory_order_acquire)) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return work->ok;
}

void VoskTSEditDocument::OpenNewSeries() {
    SeriesRead read;
    // The calendar belongs to the workspace, so it is read on the engine's side before an editor
    // is made.
    if (!RunOnEngineSide([&read] { read = ReadSeriesForEditing(-1); })) return;
    auto* editor = new VoskTSEditDocument(nullptr);
    editor->SetSeriesInfo(NextNewSeriesName().c_str(), read.calendar, 0);
    editor->StartEditingSeries();
    editor->BringToFront();
}

VoskTSEditDocument* VoskTSEditDocument::OpenSeries(std::int64_t number, EDocument* seriesWindow) {
    SeriesRead read;
    if (!RunOnEngineSide([&read, number] { read = ReadSeriesForEditing(number); })) return nullptr;
    auto* editor = new VoskTSEditDocument(seriesWindow);
    editor->seriesNumber = number;
    // The values must be in place before StartEditingSeries, which calls LoadValues; the count
    // passed next must match them.
    editor->loaded = read.values;
    editor->SetSeriesInfo(read.name.c_str(), read.calendar, static_cast<std::int64_t>(read.values.size()));
    editor->StartEditingSeries();
    editor->BringToFront();
    return editor;
}

void VoskTSEditDocument::LoadValues() {
    // The shorter of the two lengths bounds the copy, so neither vector is overrun.
    for (std::size_t k = 0; k < loaded.size() && k < values_.size(); ++k) values_[k] = loaded[k];
}

bool VoskTSEditDocument::AskName(std::string& name) {
    name.clear();
    EditNameDialogClass dialog(name);
    return dialog.RunModal() == 1;
}

int VoskTSEditDocument::Save() {
    if (!CommitEditor()) return 0;
    auto write = std::make_shared<SeriesWrite>();
    // The name is asked for before the engine is involved, so a cancelled dialog leaves the
    // workspace and the editor unchanged.
    if (seriesNumber <= 0 && !AskName(write->name)) return 0;
    write->seriesNumber = seriesNumber;
    write->calendar = calendar;
    write->first = first;
    // The write takes a copy of the values, because the editor stays on the GUI thread and goes on
    // handling events while the engine writes.
    write->values = values_;
    // The workspace is the interpreter's: the values are written there, after the
    // instruction running now (if any) has ended.
    if (!RunOnEngineSide([write] { WriteEditedSeries(*write); }) || write->writtenNumber < 0) return 0;
    // After its first save a new series keeps the number it was given, so the next Save writes to
    // the same series without asking for a name.
    if (seriesNumber <= 0) {
        seriesNumber = write->writtenNumber;
        seriesName = write->name;
        UpdateTitle();
    }
    SetModified(0);
    return 1;
}
