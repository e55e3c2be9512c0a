// A data list: the series of a collection (a data file, the workspace, a database) as rows
// of Name, Obs, F, Dates and Comments, shown filtered and sorted, with deletion, renaming,
// additions from drops, pastes and imports, a value search, and undo of every change.
//
// The entries are only ever appended: a deleted entry stays with state -1, so entry
// numbers (1-based) never change while the list lives. The rows are rebuilt from the
// entries by ApplyFilter. Everything here runs on the GUI thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "framework/undo.h"

// Entry states: -1 deleted, else bits of what changed since the source held it.
inline constexpr int kEntryDeleted = -1;
inline constexpr int kEntryHeaderChanged = 1;
inline constexpr int kEntryValuesChanged = 2;
inline constexpr int kEntryNew = 4;

struct DataEntry {
    std::string name;  // up to 32 characters
    int commentCount = 0;
    std::string comment1, comment2;  // up to 80 characters each
    CalendarInfo calendar;
    std::int64_t count = 0;          // observations; 0: the series holds no data
    std::int64_t sourceRecord = 0;   // the source's own reference (0: not in the source)
    bool hasPending = false;         // values came from a drop, paste or import
    std::vector<double> pending;     // those values, not yet stored in the source
    std::int64_t number = 0;         // 1-based position in the entry array
    int state = 0;
};

// Filter and sort settings of one list.
struct ListFilter {
    std::string words;               // comment words as typed
    std::vector<std::string> terms;  // the words cut into terms (TokenizeCommentWords)
    std::string pattern = "*";
    bool nameTest = false;
    bool commentTest = false;
    bool frequencyTest = false;
    CalendarInfo frequency;          // only its frequency is compared
    bool startTest = false;
    int startYear = 0;
    bool endTest = false;
    int endYear = 0;
    int sortOrder = 0;               // 0 none, 1 name, 2 frequency letter then name, 3 comment

    bool AnyTest() const { return nameTest || commentTest || frequencyTest || startTest || endTest; }
};

// Find's exchange with the user: "Data Value Find" asks for a value (NA: the missing
// value), search looks for it and gives the row and the observation (1-based) found; the
// alert "Not Found" when it finds nothing. False for Cancel and for no match (GUI thread).
bool AskAndFindValue(const std::function<bool(double, std::int64_t&, std::int64_t&)>& search, std::int64_t& row,
                     std::int64_t& observation);

// The frequency choices of the contents dialog: 0 All, 1 Monthly, 2 Quarterly, 3 Annual,
// 4 Daily, 5 Weekly; the calendar the choice compares with (type and frequency).
CalendarInfo FilterFrequency(int choice);
// Whether two calendars have the same frequency for the filter: the same row of the
// frequency table, and the same number where the row takes one. Weekly data made as seven
// days a period and as one day a week are the same frequency.
bool SameListFrequency(const CalendarInfo& a, const CalendarInfo& b);
// Cuts comment words into terms: blanks separate them; a term opening with " or ' runs to
// the same quote (unclosed: to the end) and keeps its blanks, without the quotes.
std::vector<std::string> TokenizeCommentWords(const std::string& words);
// Whether the filter lists the entry (the terms must have been made from the words).
bool RowFilter(const ListFilter& filter, const DataEntry& entry);
// The frequency letter of the F column.
char FrequencyLetter(const CalendarInfo& c);
// "Dates" column: the labels of the first and last entries ("No Data" without values),
// joined by two blanks when the first has at most 7 characters, else by one.
std::string EntryDatesText(const DataEntry& entry);
// A row's text: name, count, letter, dates and first comment line, tab-separated.
std::string DataRowText(const DataEntry& entry);
inline constexpr const char* kDataListHeader = "Name\tObs\tF\tDates\tComments";

class DataList : public EUndo {
public:
    DataList() = default;
    ~DataList() override = default;

    const std::vector<DataEntry>& Entries() const { return entries_; }
    const DataEntry& Entry(std::int64_t number) const { return entries_.at(static_cast<std::size_t>(number - 1)); }
    ListFilter& Filter() { return filter_; }

    // Appends an entry as its source holds it (or with the given state); its number.
    std::int64_t AppendEntry(DataEntry record, int state, std::int64_t sourceRecord);
    // Forgets every entry, row and undo action (a list read anew from its source).
    void RemoveAllEntries();
    // Adds or replaces (the first entry of that name, any case, deleted ones too) the
    // entry of a record from a drop, paste or import; records it for undo in the open
    // action. Its entry number.
    std::int64_t AddEntryFrom(const DataEntry& record);
    // Adds the series read from a file as one undo action "Data import"; how many.
    int ImportEntries(const std::vector<DataEntry>& series);
    // The selected entries in row order with their values (as pending values), for a writer.
    std::vector<DataEntry> SelectedSeries();
    // Changes the calendar of the selected entries (undo action "Series Redate").
    void RedateSelected(const CalendarInfo& calendar);
    // Adds 1900 to two-digit start years of dated selected entries ("Y2K Update").
    void Y2KUpdate();

    // Rebuilds the rows from the entries through the filter, then sorts; the row count.
    std::int64_t ApplyFilter();
    std::int64_t RowCount() const { return static_cast<std::int64_t>(rows_.size()); }
    std::int64_t RowEntry(std::int64_t row) const { return rows_.at(static_cast<std::size_t>(row)).entry; }
    std::string RowText(std::int64_t row) const { return DataRowText(Entry(RowEntry(row))); }
    bool RowSelected(std::int64_t row) const { return rows_.at(static_cast<std::size_t>(row)).selected; }
    void SelectRow(std::int64_t row, bool on) { rows_.at(static_cast<std::size_t>(row)).selected = on; }
    void SelectAll(bool on = true);
    std::int64_t SelectedCount() const;
    std::vector<std::int64_t> SelectedEntries() const;

    // Marks the selected entries deleted (undo action "Deletion"); how many.
    int DeleteSelected();
    // Renames the selected entries in row order, asking ask for each (false: Cancel, which
    // ends the loop; the renames before it stay as the one action "Series Rename"). ask
    // gets the record to edit and checks it with CheckRename before it answers.
    int RenameSelected(const std::function<bool(DataEntry&)>& ask);
    // The rename dialog's check: a valid name (16 characters, upper-cased in place) that no
    // other entry holds in any case. Empty when good, else the alert's text.
    std::string CheckRename(std::string& name, std::int64_t ownEntry) const;
    // The row whose entry name is the first not less than the typed text (upper-cased),
    // while sorted by name; -1 under other sort orders.
    std::int64_t TypeAheadRow(const std::string& typed) const;
    // The first value that matches (NA: the first missing one) in row order; false when
    // none ("Not Found"). Reads values through ReadEntryValues.
    bool FindValue(double sought, std::int64_t& row, std::int64_t& observation);

    // The values of an entry: its pending values, else what the source holds.
    std::vector<double> EntryValues(std::int64_t number);

    // Whether the rows need to be rebuilt (set by every change of the entries).
    bool changed = true;
    bool modified = false;

    int UndoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) override;
    int RedoRecord(std::int32_t code, const std::uint8_t* data, std::int32_t length) override;
    int Undo() override;
    int Redo() override;

protected:
    // The first n values of an entry as its source holds them; none in the base.
    virtual std::vector<double> ReadEntryValues(const DataEntry& entry, std::int64_t n);

private:
    struct Row {
        std::int64_t entry;
        bool selected;
    };
    void RecordEntryChange(std::int32_t code, std::int64_t number, const DataEntry& before, const DataEntry& after);
    void Replay(std::int32_t code, const std::uint8_t* data, std::int32_t length, bool undo);
    void SortRows();

    std::vector<DataEntry> entries_;
    std::vector<Row> rows_;
    ListFilter filter_;
    // The entry images undo records refer to (by index), kept while the list lives.
    std::vector<DataEntry> images_;
};

// The values the contents dialog offers the next time, shared by every list: the frequency
// choice (0 All), the start- and end-year tests and years, the sort order (Name at first).
struct ContentsDialogMemory {
    int frequencyChoice = 0;
    bool startTest = false;
    int startYear = 0;
    bool endTest = false;
    int endYear = 0;
    int sortOrder = 1;
};
ContentsDialogMemory& RememberedContents();
// "List Which Series": edits the filter (on OK); 1 for OK, 0 for Cancel. GUI thread.
int RunContentsDialog(ListFilter& filter);

struct CopyTableOptions;
struct ExportTable;
// The list itself as the table "Export Catalog" writes (title "File Catalog"): Name (16),
// Obs (6, a number), F (1), Dates (23) and Comments (80), a row per listed entry or per
// selected row.
ExportTable CatalogTable(const DataList& list, bool selectionOnly);
// The layout the export dialog offered last: down the page with dates at first.
CopyTableOptions& RememberedExportLayout();
// "Export Organization": whether series run down the page (one a column) or across it,
// and whether observations are labelled with dates. 1 for OK (options filled, the choice
// remembered), 0 for Cancel (the export is abandoned, nothing remembered).
int RunExportDialog(CopyTableOptions& options);
