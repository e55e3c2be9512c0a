/*
 * Keeps a collection's series in memory and does the editing, filtering, sorting, searching and
 * undo behind its table of rows. Edits change the entry array and raise the changed flag;
 * ApplyFilter then rebuilds the rows from the entries and lowers it. A row holds an entry number,
 * which is the array position plus one, so single entries must not be erased or moved. User edits
 * are logged in undo actions as small records that Replay turns back into entry states or whole
 * entry images. Rebuilding the rows drops the selection, so a selection has to be used before the
 * next ApplyFilter.
 */
#include "windows/datalist.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "windows/datedialog.h"
#include "core/dates.h"
#include "core/missing.h"
#include "core/text.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/exportdoc.h"
#include "framework/fields.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool SameNoCase(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// The undo records' payloads.
struct EntryChange {
    // Entries and images are referred to by number and index, not by pointer, because both vectors
    // may reallocate as they grow. That also keeps the payload plain bytes, which Replay can copy
    // back with memcpy.
    std::int64_t number;
    std::int64_t before;  // index of the image before the change
    std::int64_t after;
};
struct StateChange {
    std::int64_t number;
    std::int64_t oldState;
    std::int64_t newState;
};

}  // namespace

// Type and number belong together: 12 counts periods per year for Monthly, while 5 counts days per
// week for Daily. A choice without a case, 0 included, returns the default calendar.
CalendarInfo FilterFrequency(int choice) {
    CalendarInfo c;
    switch (choice) {
    case 1: c.type = kCalPeriodsPerYear; c.frequency = 12; break;
    case 2: c.type = kCalPeriodsPerYear; c.frequency = 4; break;
    case 3: c.type = kCalPeriodsPerYear; c.frequency = 1; break;
    case 4: c.type = kCalDaysPerWeek; c.frequency = 5; break;
    case 5: c.type = kCalEveryNDays; c.frequency = 7; break;  // as the date dialog makes weekly data
    default: break;
    }
    return c;
}

bool SameListFrequency(const CalendarInfo& a, const CalendarInfo& b) {
    // The code doubles as the row index into FrequencyTable. Where the row takes no number, equal
    // codes are enough; where it takes one, numbers such as 2 and 3 make different frequencies.
    const int row = FrequencyCode(a);
    if (row != FrequencyCode(b)) return false;
    return !FrequencyTable[row].takesNumber || a.frequency == b.frequency;
}

// For example, gdp "real income" gives the two terms gdp and real income. A quote opens a quoted
// term only at the start of a term: in a"b c" it is an ordinary character, and the terms are a"b
// and c".
std::vector<std::string> TokenizeCommentWords(const std::string& words) {
    std::vector<std::string> terms;
    std::size_t i = 0;
    while (i < words.size()) {
        while (i < words.size() && words[i] == ' ') ++i;
        if (i >= words.size()) break;
        const char quote = words[i];
        if (quote == '"' || quote == '\'') {
            const std::size_t close = words.find(quote, i + 1);
            const std::size_t end = close == std::string::npos ? words.size() : close;
            // A lone quote at the very end, or an empty pair of quotes, yields an empty term.
            // RowFilter finds an empty term in every comment, so it excludes nothing.
            terms.push_back(words.substr(i + 1, end - i - 1));
            i = close == std::string::npos ? words.size() : close + 1;
        } else {
            // Without a further blank, find returns npos, the largest size value, and min turns it
            // into the end of the text.
            const std::size_t end = std::min(words.find(' ', i), words.size());
            terms.push_back(words.substr(i, end - i));
            i = end;
        }
    }
    return terms;
}

// The tests are joined by and, and the first one that fails rejects the entry. The year tests come
// last because they apply to dated entries only: an undated entry that reaches them is listed.
bool RowFilter(const ListFilter& filter, const DataEntry& entry) {
    if (filter.nameTest && !PictureMatch(entry.name.substr(0, 32).c_str(), filter.pattern.c_str())) return false;
    if (filter.commentTest) {
        // A comment test without any terms lists nothing, rather than everything.
        if (filter.terms.empty()) return false;
        const std::string comment = Upper(entry.commentCount >= 1 ? entry.comment1 : std::string());
        // Every term must occur somewhere in the first comment line, in any order and any case. An
        // entry without comments is tested as empty text.
        for (const std::string& term : filter.terms)
            if (comment.find(Upper(term)) == std::string::npos) return false;
    }
    if (filter.frequencyTest && !SameListFrequency(entry.calendar, filter.frequency)) return false;
    if (!IsDated(entry.calendar)) return true;
    // The two year tests ask for coverage: the series must start in startYear or earlier and reach
    // endYear or later. With 1980 and 2000, a series from 1975 to 2005 passes and one from 1985 to
    // 2005 does not.
    if (filter.startTest && entry.calendar.startYear > filter.startYear) return false;
    if (filter.endTest) {
        CalendarDate date;
        // An entry without observations is dated as if it had one, since entry numbers start at 1.
        const std::int64_t last = std::max<std::int64_t>(entry.count, 1);
        EntryToDate(ReducePanelEntry(last, entry.calendar).reduced, entry.calendar, date);
        if (date.year < filter.endYear) return false;
    }
    return true;
}

char FrequencyLetter(const CalendarInfo& c) { return FrequencyTable[FrequencyCode(c)].code; }

std::string EntryDatesText(const DataEntry& entry) {
    if (entry.count <= 0) return "No Data";
    const std::string first = TrimmedDateLabel(1, entry.calendar);
    const std::string last = TrimmedDateLabel(entry.count, entry.calendar);
    return first + (first.size() <= 7 ? "  " : " ") + last;
}

std::string DataRowText(const DataEntry& entry) {
    std::string text = entry.name + "\t" + std::to_string(entry.count) + "\t";
    text += FrequencyLetter(entry.calendar);
    text += "\t" + EntryDatesText(entry) + "\t";
    if (entry.commentCount >= 1) text += entry.comment1;
    return text;
}

std::int64_t DataList::AppendEntry(DataEntry record, int state, std::int64_t sourceRecord) {
    record.state = state;
    record.sourceRecord = sourceRecord;
    // Any number the record brought along is overwritten, which keeps Entry(n) equal to element n
    // - 1. Nothing is logged for undo here; AddEntryFrom does that for its own additions.
    record.number = static_cast<std::int64_t>(entries_.size()) + 1;
    entries_.push_back(std::move(record));
    changed = true;
    return entries_.back().number;
}

// Stores full copies of the entry before and after, and logs only their positions. With four
// images already kept, the new pair gets indexes 4 and 5.
void DataList::RecordEntryChange(std::int32_t code, std::int64_t number, const DataEntry& before, const DataEntry& after) {
    images_.push_back(before);
    images_.push_back(after);
    const EntryChange change{number, static_cast<std::int64_t>(images_.size()) - 2,
                             static_cast<std::int64_t>(images_.size()) - 1};
    AddRecord(code, &change, sizeof change);
}

void DataList::RemoveAllEntries() {
    // The undo records go together with the images, because they hold indexes into images_ that
    // would otherwise point past its end.
    Clear();
    entries_.clear();
    rows_.clear();
    images_.clear();
    changed = true;
    modified = false;
}

std::int64_t DataList::AddEntryFrom(const DataEntry& record) {
    auto found = std::find_if(entries_.begin(), entries_.end(),
                              [&](const DataEntry& e) { return SameNoCase(e.name, record.name); });
    DataEntry incoming = record;
    incoming.hasPending = true;
    // The values are fitted to count: surplus ones are cut and absent ones become missing. With
    // count 5 and three values, the last two are missing.
    incoming.pending.resize(static_cast<std::size_t>(std::max<std::int64_t>(record.count, 0)), MissingValue);
    std::int64_t number;
    DataEntry before;
    if (found == entries_.end()) {
        number = AppendEntry(incoming, kEntryNew, 0);
        before = entries_.back();
        // The image before an addition is the same entry marked deleted, so undo hides the new
        // entry instead of removing it and the numbers of later entries hold.
        before.state = kEntryDeleted;
    } else {
        number = found->number;
        before = *found;
        incoming.number = number;
        incoming.sourceRecord = found->sourceRecord;
        // The deleted state is -1, which has all bits set, so or-ing flags into it would leave it
        // -1. Raising it to 0 first brings a deleted entry back, with both change bits set (state
        // 3).
        const int old = std::max(found->state, 0);
        incoming.state = old | kEntryHeaderChanged | kEntryValuesChanged;
        *found = std::move(incoming);
    }
    // Looked up again by number, because the append above may have moved the array and left the
    // iterator found invalid.
    const DataEntry& after = entries_[static_cast<std::size_t>(number - 1)];
    RecordEntryChange(1, number, before, after);
    RecordEntryChange(3, number, before, after);
    modified = true;
    changed = true;
    return number;
}

int DataList::ImportEntries(const std::vector<DataEntry>& series) {
    BeginAction("Data import");
    for (const DataEntry& record : series) AddEntryFrom(record);
    EndAction();
    changed = true;
    return static_cast<int>(series.size());
}

std::vector<DataEntry> DataList::SelectedSeries() {
    std::vector<DataEntry> chosen;
    for (std::int64_t number : SelectedEntries()) {
        DataEntry e = Entry(number);
        // Entry returns a reference and e is a copy, so filling in the values leaves the list's
        // own entry as it was.
        e.pending = EntryValues(number);
        e.hasPending = true;
        chosen.push_back(std::move(e));
    }
    return chosen;
}

void DataList::RedateSelected(const CalendarInfo& calendar) {
    const std::vector<std::int64_t> chosen = SelectedEntries();
    if (chosen.empty()) return;
    BeginAction("Series Redate");
    for (std::int64_t number : chosen) {
        DataEntry& entry = entries_[static_cast<std::size_t>(number - 1)];
        // The copy has to be taken before the edit, as it becomes the undo image. Only the
        // calendar and the state change; the values and their count stay.
        const DataEntry before = entry;
        entry.calendar = calendar;
        entry.state = std::max(entry.state, 0) | kEntryHeaderChanged;
        RecordEntryChange(1, number, before, entry);
    }
    EndAction();
    modified = true;
    changed = true;
}

void DataList::Y2KUpdate() {
    const std::vector<std::int64_t> chosen = SelectedEntries();
    if (chosen.empty()) return;
    BeginAction("Y2K Update");
    for (std::int64_t number : chosen) {
        DataEntry& entry = entries_[static_cast<std::size_t>(number - 1)];
        // Years up to 200 count as lacking their century, so 98 becomes 1998 and 103 becomes 2003.
        // Undated entries and later years are passed over without a record.
        if (!IsDated(entry.calendar) || entry.calendar.startYear > 200) continue;
        const DataEntry before = entry;
        entry.calendar.startYear = static_cast<std::int16_t>(entry.calendar.startYear + 1900);
        // Day-based calendars also keep the start as a day number in base, which has to follow the
        // new year or the two would disagree.
        if (IsDayBased(entry.calendar))
            entry.calendar.base = static_cast<std::int32_t>(DayNumber(entry.calendar.startYear, entry.calendar.startPeriod, entry.calendar.startDay));
        entry.state = std::max(entry.state, 0) | kEntryHeaderChanged;
        RecordEntryChange(1, number, before, entry);
    }
    EndAction();
    modified = true;
    changed = true;
}

std::int64_t DataList::ApplyFilter() {
    rows_.clear();
    const bool filtering = filter_.AnyTest();
    // The terms are cut anew from the typed words on each rebuild, so an edit to words takes
    // effect here without further calls.
    if (filtering) filter_.terms = TokenizeCommentWords(filter_.words);
    for (const DataEntry& entry : entries_) {
        if (entry.state == kEntryDeleted) continue;
        if (filtering && !RowFilter(filter_, entry)) continue;
        // Each row starts unselected, whatever was selected before the rebuild.
        rows_.push_back({entry.number, false});
    }
    SortRows();
    changed = false;
    return RowCount();
}

void DataList::SortRows() {
    const int order = filter_.sortOrder;
    if (order == 0) return;
    auto key = [&](const Row& row) -> const DataEntry& { return Entry(row.entry); };
    // The sort is stable, so rows with equal keys keep entry order. Names and comments compare by
    // character code with case significant, and an order other than 0, 2 or 3 sorts by name.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& x, const Row& y) {
        const DataEntry& a = key(x);
        const DataEntry& b = key(y);
        if (order == 2) {
            const char fa = FrequencyLetter(a.calendar), fb = FrequencyLetter(b.calendar);
            if (fa != fb) return static_cast<unsigned char>(fa) < static_cast<unsigned char>(fb);
            return a.name < b.name;
        }
        if (order == 3) {
            const std::string ca = a.commentCount >= 1 ? a.comment1 : std::string();
            const std::string cb = b.commentCount >= 1 ? b.comment1 : std::string();
            return ca < cb;
        }
        return a.name < b.name;
    });
}

void DataList::SelectAll(bool on) {
    for (Row& row : rows_) row.selected = on;
}

std::int64_t DataList::SelectedCount() const {
    return std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.selected; });
}

// Returns entry numbers rather than row positions, so the result stays usable after the rows are
// rebuilt.
std::vector<std::int64_t> DataList::SelectedEntries() const {
    std::vector<std::int64_t> chosen;
    for (const Row& row : rows_)
        if (row.selected) chosen.push_back(row.entry);
    return chosen;
}

int DataList::DeleteSelected() {
    const std::vector<std::int64_t> chosen = SelectedEntries();
    if (chosen.empty()) return 0;
    BeginAction("Deletion");
    for (std::int64_t number : chosen) {
        DataEntry& entry = entries_[static_cast<std::size_t>(number - 1)];
        // The old state is logged so that undo gives back the exact change bits, not just a live
        // entry. The row stays on display until the next ApplyFilter.
        const StateChange change{number, entry.state, kEntryDeleted};
        entry.state = kEntryDeleted;
        AddRecord(2, &change, sizeof change);
    }
    EndAction();
    changed = true;
    modified = true;
    return static_cast<int>(chosen.size());
}

// Works on a copy cut to 16 characters and stripped of trailing blanks; name is written only when
// every check has passed. Deleted entries take part in the duplicate test, so their names still
// count as taken.
std::string DataList::CheckRename(std::string& name, std::int64_t ownEntry) const {
    std::string text = name.substr(0, 16);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) return "Name must be provided";
    std::string checked;
    const int result = CheckNameText(text.c_str(), checked, static_cast<int>(text.size()));
    if (result != 0) return NameComplaint(result);
    for (const DataEntry& entry : entries_)
        if (entry.number != ownEntry && SameNoCase(entry.name, checked)) return "Series Already Exists";
    name = checked;
    return {};
}

int DataList::RenameSelected(const std::function<bool(DataEntry&)>& ask) {
    const std::vector<std::int64_t> chosen = SelectedEntries();
    if (chosen.empty()) return 0;
    BeginAction("Series Rename");
    int renamed = 0;
    for (std::int64_t number : chosen) {
        DataEntry& entry = entries_[static_cast<std::size_t>(number - 1)];
        // The callback edits a copy, so a cancel leaves this entry untouched. Number and state are
        // set from the list's entry afterwards, whatever the callback did to them.
        DataEntry edited = entry;
        if (!ask(edited)) break;
        const DataEntry before = entry;
        // The count follows the last filled line: with only the second comment filled in, it is 2.
        edited.commentCount = !edited.comment2.empty() ? 2 : !edited.comment1.empty() ? 1 : 0;
        edited.state = std::max(entry.state, 0) | kEntryHeaderChanged;
        edited.number = number;
        entry = std::move(edited);
        RecordEntryChange(1, number, before, entry);
        modified = true;
        ++renamed;
    }
    EndAction();
    changed = true;
    return renamed;
}

std::int64_t DataList::TypeAheadRow(const std::string& typed) const {
    if (filter_.sortOrder != 1) return -1;
    const std::string key = Upper(typed);
    // The binary search relies on the name order SortRows made. With rows AAA, CPI and GDP, typing
    // c finds row 1, and z, which is past them all, gives the last row, 2.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), key,
                                     [&](const Row& row, const std::string& k) { return Entry(row.entry).name < k; });
    if (at == rows_.end()) return rows_.empty() ? -1 : RowCount() - 1;
    return at - rows_.begin();
}

std::vector<double> DataList::ReadEntryValues(const DataEntry&, std::int64_t n) {
    return std::vector<double>(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), MissingValue);
}

std::vector<double> DataList::EntryValues(std::int64_t number) {
    const DataEntry& entry = Entry(number);
    if (entry.hasPending) return entry.pending;
    return ReadEntryValues(entry, entry.count);
}

// Reads each row's values in turn and stops at the first match, which becomes the sole selected
// row. Without a match, the selection and both outputs keep what they had.
bool DataList::FindValue(double sought, std::int64_t& row, std::int64_t& observation) {
    const bool wantMissing = IsMissingValue(sought);
    for (std::int64_t r = 0; r < RowCount(); ++r) {
        const std::vector<double> values = EntryValues(RowEntry(r));
        for (std::size_t j = 0; j < values.size(); ++j) {
            const bool missing = IsMissingValue(values[j]);
            // The tolerance is relative: a search for 1000 accepts a difference up to 1e-9, while
            // a search for 0 needs an exact zero. Missing values are kept out of the arithmetic
            // and match only a search for missing.
            const bool match = wantMissing ? missing
                                           : !missing && std::fabs(values[j] - sought) <= std::fabs(sought) * 1e-12;
            if (!match) continue;
            SelectAll(false);
            SelectRow(r, true);
            row = r;
            observation = static_cast<std::int64_t>(j) + 1;
            return true;
        }
    }
    return false;
}

bool AskAndFindValue(const std::function<bool(double, std::int64_t&, std::int64_t&)>& search, std::int64_t& row,
                     std::int64_t& observation) {
    double value = 0;
    if (RunValueFindDialog(&value) != 1) return false;
    if (search(value, row, observation)) return true;
    UICallbacks().Alert("Not Found");
    return false;
}

// Codes 1 and 3 are replayed alike, by putting back the whole entry image, and code 2 sets just
// the state. The length must equal the payload's size before its bytes are copied into the struct.
void DataList::Replay(std::int32_t code, const std::uint8_t* data, std::int32_t length, bool undo) {
    if (code == 2 && length == static_cast<std::int32_t>(sizeof(StateChange))) {
        StateChange change;
        std::memcpy(&change, data, sizeof change);
        entries_[static_cast<std::size_t>(change.number - 1)].state =
            static_cast<int>(undo ? change.oldState : change.newState);
    } else if ((code == 1 || code == 3) && length == static_cast<std::int32_t>(sizeof(EntryChange))) {
        EntryChange change;
        std::memcpy(&change, data, sizeof change);
        entries_[static_cast<std::size_t>(change.number - 1)] =
            images_[static_cast<std::size_t>(undo ? change.before : change.after)];
    }
    modified = true;
}

int DataList::UndoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) {
    Replay(code, data, length, true);
    return 1;
}

int DataList::RedoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) {
    Replay(code, data, length, false);
    return 1;
}

int DataList::Undo() {
    const int done = EUndo::Undo();
    // Replay changes entries but not rows, so the rows are marked for rebuilding here.
    changed = true;
    return done;
}

int DataList::Redo() {
    const int done = EUndo::Redo();
    changed = true;
    return done;
}

ExportTable CatalogTable(const DataList& list, bool selectionOnly) {
    ExportTable table;
    // The order of these columns must match the cell indexes filled in below. Only Obs is a
    // numeric cell, carrying both the number and its text.
    const std::pair<const char*, int> columns[] = {{"Name", 16}, {"Obs", 6}, {"F", 1}, {"Dates", 23}, {"Comments", 80}};
    for (const auto& [name, width] : columns) {
        ExportTable::Column column;
        column.name = name;
        column.format.width = width;
        table.columns.push_back(column);
    }
    for (std::int64_t r = 0; r < list.RowCount(); ++r) {
        if (selectionOnly && !list.RowSelected(r)) continue;
        const DataEntry& e = list.Entry(list.RowEntry(r));
        std::vector<ExportTable::Cell> cells(5);
        cells[0].text = e.name;
        cells[1].kind = kExportInteger;
        cells[1].value = static_cast<double>(e.count);
        cells[1].text = std::to_string(e.count);
        cells[2].text = std::string(1, FrequencyLetter(e.calendar));
        cells[3].text = EntryDatesText(e);
        cells[4].text = e.commentCount >= 1 ? e.comment1 : std::string();
        table.rows.push_back(std::move(cells));
    }
    return table;
}
