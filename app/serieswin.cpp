/*
 * Shows the workspace's series in a window and runs imports, graphs and reports from it. Refresh
 * queues an engine job that takes a snapshot of the series table and hands it back on the GUI side
 * to SetRows and Relist. List items hold 1-based places in that snapshot, and its rows hold the
 * series numbers that are passed to engine work. Series pointers from the snapshot are given out
 * only while the table's stamp is unchanged. The selected numbers are also copied under a mutex,
 * so the interpreter thread can read them without touching the window.
 */
#include "app/serieswin.h"

#include <algorithm>
#include <mutex>

#include "windows/datafiledoc.h"
#include "app/interpreter.h"
#include "app/symbolswin.h"
#include "core/calendar.h"
#include "core/datelabels.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "core/uicallbacks.h"
#include "eval/fn_objects.h"
#include "framework/application.h"
#include "framework/dialog.h"
#include "framework/toolbar.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "windows/quickviews.h"
#include "windows/reportlist.h"
#include "windows/seriesviews.h"
#include "windows/tsedit.h"

namespace {

constexpr int kColumns = 5;
// The drag kind of series records of a data list.
constexpr int kSeriesRecordsKind = 1030;
// The order must match the tab-separated fields of DataRowText, since GetCellText finds a cell by
// counting tabs. The widths below are in characters.
const char* const kHeaders[kColumns] = {"Name", "Obs", "F", "Dates", "Comments"};
const int kWidths[kColumns] = {16, 7, 2, 23, 40};

// Set by the constructor and reset by the destructor, so null means that no window is open.
VoskSeriesList* gSeriesWindow = nullptr;  // GUI thread

// The selection as %SELSERIES reads it on the interpreter thread.
struct PublishedSelection {
    // Guards both fields below; take it for every read and write of them.
    std::mutex mutex;
    // Tells a closed window from an open one with nothing selected, as numbers is empty in both
    // cases.
    bool open = false;
    std::vector<std::int64_t> numbers;
};
PublishedSelection& Published() {
    static PublishedSelection p;
    return p;
}

// The toolbar: codes of the list's own buttons, the quick views after them.
struct SeriesButton {
    std::uint16_t bitmap;
    int command;
    const char* tip;
};
// Codes below 11 work without a selection, while those from 11 up need one. SeriesButtons and
// SyncButtons both test against 11, so a further button of the list's own needs a code below it.
constexpr SeriesButton kButtons[] = {{151, 1, "Select All"},
                                     {171, 2, "Change Layout"},
                                     {102, 4, "Find"},
                                     {213, 7, "Import"},
                                     {211, 9, "New Series"},
                                     {0, 0, nullptr},
                                     {201, 11, "Time Series Graph"},
                                     {202, 12, "Histogram"},
                                     {203, 13, "Box Plots"},
                                     {205, 15, "Autocorrelations"},
                                     {204, 14, "Basic Statistics"},
                                     {207, 16, "Covariance/Correlation Matrix"},
                                     {206, 17, "View Data"}};

ToolbarTable SeriesButtons() {
    // The static initializer registers the tips once, however many windows are created later.
    static const bool tips = [] {
        for (const SeriesButton& b : kButtons)
            if (b.tip) RegisterToolbarTip(b.bitmap, b.tip);
        return true;
    }();
    (void)tips;
    ToolbarTable t;
    for (const SeriesButton& b : kButtons) {
        ToolbarButton button;
        button.bitmap = b.bitmap;
        button.command = b.command;
        // The quick views start disabled because a new window has no selection; SyncButtons
        // enables them later.
        button.state = b.command < 11 ? kButtonEnabled : 0;
        t.push_back(button);
    }
    ToolbarButton end;
    // The entry with command -1 ends the table and must stay last.
    end.command = -1;
    t.push_back(end);
    return t;
}

// The View command of a toolbar code.
int ViewCommandOfButton(int button) {
    // The result 0 means "not a quick view", which DoDocumentCommand passes on as not handled.
    switch (button) {
        case 11: return Cmd::TimeSeriesGraph;
        case 12: return Cmd::Histogram;
        case 13: return Cmd::BoxPlot;
        case 15: return Cmd::Autocorrelations;
        case 14: return Cmd::Statistics;
        case 16: return Cmd::CovarianceMatrix;
        case 17: return Cmd::DataTable;
        default: return 0;
    }
}

// The selected series as the quick views take them: their defined stretch, on the
// workspace calendar from its first entry (engine side).
std::vector<QuickSeries> ReadQuickSeries(const std::vector<std::int64_t>& numbers) {
    std::vector<QuickSeries> out;
    for (const std::int64_t n : numbers) {
        SeriesRead read = ReadSeriesForEditing(n);
        out.push_back({std::move(read.name), std::move(read.values), read.calendar});
    }
    return out;
}

void ShowReport(QuickReport report) {
    // A null report is dropped without a word, so a caller that wants an alert has to test for it
    // first, as the data table branch does.
    if (report) ShowReportInWindow(*report, nullptr);
}

}  // namespace

// Runs on the engine side, since it walks the live series table. The rows it returns are copies,
// apart from the series pointer, which holds only as long as the table does not change.
std::vector<SeriesListRow> SeriesListRows() {
    std::vector<SeriesListRow> rows;
    if (!SeriesTableExists()) return rows;
    const CalendarInfo& workspace = TheWorkspace().calendar;
    // NextSeriesOfWalk takes no argument, so the walk's position is kept outside this function and
    // the loop must not start another walk.
    for (SERIES* s = FirstSeriesFrom(1); s; s = NextSeriesOfWalk()) {
        if (s->freed || s->hidden || s->constant) continue;
        SeriesListRow row;
        row.series = s;
        row.number = SeriesNumberOf(s);
        char label[64];
        row.entry.name = std::string(s->LabelText(label, sizeof label)).substr(0, 16);
        Entry first = kEmpty, last = kEmpty;
        SeriesDefinedRange(s, first, last);
        // A series without values has no range and gets a count of 0. With first 5 and last 12 the
        // count is 8, and the row's calendar is moved to start at entry 5.
        const bool any = first != kEmpty && last != kEmpty && last >= first;
        row.entry.count = any ? last - first + 1 : 0;
        row.entry.calendar = workspace;
        CalendarShiftStart(row.entry.calendar, any ? first : 1);
        // Taken before the row is added, so the first row gets 1. Relist and ReadEntryValues
        // subtract 1 again to index their vectors, which makes this number the link between a
        // displayed line and its snapshot row.
        row.entry.number = static_cast<std::int64_t>(rows.size()) + 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Runs on the engine side, where an error can be raised. The frequency and start checks come
// before the old values are dropped, so a record refused by them leaves an existing series of that
// name as it was. Returns the series number, or -1 when no room for the values could be prepared.
std::int64_t StoreSeriesInWorkspace(const DataEntry& record) {
    const CalendarInfo& ws = TheWorkspace().calendar;
    const auto n = static_cast<Entry>(std::max<std::int64_t>(record.count, 0));
    // In an undated workspace the record goes in from entry 1, whatever calendar it has.
    Entry start = 1;
    if (IsDated(ws)) {
        // Only the workspace's own frequency maps entry for entry.
        if (!IsDated(record.calendar) || IsPanel(record.calendar) != IsPanel(ws) ||
            !SameListFrequency(record.calendar, ws)) {
            char theirs[64], ours[64];
            RaiseErrorHere(Msg::SeriesOfFrequencyDoesNotFit, record.name.c_str(),
                           DescribeFrequency(record.calendar, theirs, sizeof theirs),
                           DescribeFrequency(ws, ours, sizeof ours));
        }
        // The workspace entry on which the record's first observation falls.
        start = MapEntryToCalendar(1, record.calendar, ws, true);
    }
    // Entries count from 1, so a record that begins before the workspace does is refused. With
    // start -1 and 8 values the error names the range -1 to 6. An empty record has nothing to
    // place and passes.
    if (n > 0 && start < 1)
        RaiseRangeBeforeFirstEntry("Writing", start, start + n - 1, record.name.c_str());
    SERIES* s = WorkspaceSeriesNamed(record.name);
    // The record replaces the series: none of its old values stay beside the new ones.
    SetSeriesValues(s, nullptr, 1, 0);
    // A record without observations leaves the series emptied and still returns its number.
    if (n > 0) {
        EntryRange range;
        range.start = start;
        range.end = start + n - 1;
        EntryArray<double> out = PrepareSeriesForWriting(s, range);
        if (!out) return -1;
        // The array is indexed by workspace entry, not from 0. Observations that the record counts
        // but does not hold become missing: with a count of 10 and 7 pending values, the last
        // three are missing.
        for (Entry k = 0; k < n; ++k)
            out[start + k] = static_cast<std::size_t>(k) < record.pending.size() ? record.pending[static_cast<std::size_t>(k)]
                                                                                 : MissingValue;
    }
    return SeriesNumberOf(s);
}

std::vector<double> SeriesViewList::ReadEntryValues(const DataEntry& entry, std::int64_t n) {
    // An entry number of 0 wraps to a huge index, fails the size test and yields no values, like a
    // number past the end.
    const auto k = static_cast<std::size_t>(entry.number - 1);
    std::vector<double> out = k < values.size() ? values[k] : std::vector<double>{};
    // Cuts or pads to exactly n values. Outside a value search the values vector is empty, so the
    // result is then all missing.
    out.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)), MissingValue);
    return out;
}

// self_ is a shared cell that holds the window's address. Engine jobs keep the cell rather than
// the window, and the destructor sets it to null, so a job that finishes late finds null instead
// of a destroyed window.
VoskSeriesList::VoskSeriesList() : buttons_(SeriesButtons()), self_(std::make_shared<VoskSeriesList*>(this)) {
    gSeriesWindow = this;
    SetTitle("List of Series");
    // Publishes the empty selection, so that the interpreter sees the window as open from the
    // start.
    PublishSelection();
}

VoskSeriesList::~VoskSeriesList() {
    *self_ = nullptr;
    if (gSeriesWindow == this) gSeriesWindow = nullptr;
    std::lock_guard lock(Published().mutex);
    Published().open = false;
    Published().numbers.clear();
}

// At most one snapshot is on its way: a call made while one is pending returns at once, and the
// stamps let OnMessage notice whatever that snapshot missed.
void VoskSeriesList::Refresh() {
    EApplication* app = EApplication::Instance();
    if (!app || pending_) return;
    pending_ = true;
    // Both marks are taken when the job is queued, not when the rows arrive. If the table changes
    // in between, they no longer match, and the next menu update asks for fresh rows.
    stamp_ = CurrentSeriesTableStamp();
    names_ = GlobalNamesGeneration();
    const std::shared_ptr<VoskSeriesList*> self = self_;
    app->RunEngineJob([self] {
        std::vector<SeriesListRow> rows = SeriesListRows();
        // The inner block uses rows by reference, so it depends on GuiCall returning only after
        // the block has run. The window cell is read inside it, on the GUI side, where the
        // destructor clears it.
        plat::GuiCall([&] {
            if (VoskSeriesList* window = *self) window->SetRows(std::move(rows));
        });
    });
}

void VoskSeriesList::SetRows(std::vector<SeriesListRow> rows) {
    pending_ = false;
    // Must come before rows_ is replaced: the list items are places in the old snapshot and would
    // point to other series in the new one.
    const std::vector<std::int64_t> kept = SelectedNumbers();
    rows_ = std::move(rows);
    Relist(kept);
}

// Rebuilds the displayed lines from rows_ through the filter and selects again the series whose
// numbers are in kept. Numbers are used because places shift between snapshots; a series that is
// gone or filtered out simply loses its selection.
void VoskSeriesList::Relist(const std::vector<std::int64_t>& kept) {
    view_.RemoveAllEntries();
    view_.values.clear();
    for (const SeriesListRow& r : rows_) view_.AppendEntry(r.entry, 0, 0);
    view_.ApplyFilter();
    // An item holds the entry number of its row: the row's place in the snapshot.
    const std::int64_t n = view_.RowCount();
    // The items are written directly instead of through the list's own calls, so count and
    // selectedCount have to be set by hand here.
    list.Reserve(n, false);
    list.count = n;
    list.selectedCount = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // With three rows of which the filter hides the second, the two items hold 1 and 3.
        const std::int64_t entry = view_.RowEntry(i);
        const bool on = std::find(kept.begin(), kept.end(), rows_[static_cast<std::size_t>(entry - 1)].number) != kept.end();
        list.entries[static_cast<std::size_t>(i)] = {static_cast<std::uint64_t>(entry), on ? kItemSelected : std::uint8_t{0}};
        if (on) ++list.selectedCount;
    }
    // Keeps the current row inside a list that became shorter: row 9 becomes 3 when four rows are
    // left, and 0 when none are.
    if (EHybridDocument::Rows().current >= n) EHybridDocument::Rows().current = n > 0 ? n - 1 : 0;
    UpdateExtents();
    InvalidateAll();
    PublishSelection();
    menusDirty = 1;
}

std::vector<std::int64_t> VoskSeriesList::SelectedNumbers() {
    std::vector<std::int64_t> numbers;
    // The list itself keeps the place of this walk, so nothing inside the loop may start another
    // FirstSelected on it. The value 0 ends the walk, which is why the items count from 1.
    for (std::uint64_t v = list.FirstSelected(); v != 0; v = list.NextSelected())
        if (v <= rows_.size()) numbers.push_back(rows_[v - 1].number);
    return numbers;
}

SERIES* VoskSeriesList::FirstSelectedSeries() {
    // The pointer comes from the snapshot and may belong to a freed series once the table has
    // changed. Null is returned while rows are pending or the change count differs, even if a line
    // is selected.
    if (pending_ || stamp_.changes != CurrentSeriesTableStamp().changes) return nullptr;
    const std::uint64_t v = list.FirstSelected();
    return v != 0 && v <= rows_.size() ? rows_[v - 1].series : nullptr;
}

std::vector<SERIES*> VoskSeriesList::SelectedSeries() {
    std::vector<SERIES*> out;
    // The same test as in FirstSelectedSeries, so an empty result can mean an outdated snapshot as
    // well as an empty selection.
    if (pending_ || stamp_.changes != CurrentSeriesTableStamp().changes) return out;
    for (std::uint64_t v = list.FirstSelected(); v != 0; v = list.NextSelected())
        if (v <= rows_.size()) out.push_back(rows_[v - 1].series);
    return out;
}

void VoskSeriesList::PublishSelection() {
    // Collected before the lock is taken, so the interpreter waits only for the move. Numbers are
    // published rather than pointers, which could go stale on the other thread.
    std::vector<std::int64_t> numbers = SelectedNumbers();
    std::lock_guard lock(Published().mutex);
    Published().open = true;
    Published().numbers = std::move(numbers);
}

void VoskSeriesList::SyncButtons() {
    const bool any = list.selectedCount > 0;
    for (ToolbarButton& b : buttons_) {
        if (b.command < 11) continue;
        const std::int32_t state = any ? kButtonEnabled : 0;
        // Only buttons whose state really changes are marked for redrawing, since this also runs
        // at every menu update. The max keeps a higher level already set in toolbarDirty from
        // being lowered.
        if (b.state != state) {
            b.state = state;
            b.synced = 0;
            toolbarDirty = std::max(toolbarDirty, 2);
        }
    }
}

void VoskSeriesList::ShowChanges() {
    EHybridDocument::ShowChanges();
    // Publishing here keeps what %SELSERIES reads in step with the selection on screen.
    PublishSelection();
    SyncButtons();
    menusDirty = 1;
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
}

// Goes from a displayed line to its item, and from the item's value to the snapshot row. Null for
// a line outside the list. The pointer leads into rows_, so it must not be kept past the next
// SetRows.
const SeriesListRow* VoskSeriesList::RowAt(std::int64_t row) const {
    if (row < 0 || row >= list.count) return nullptr;
    const std::uint64_t entry = list.entries[static_cast<std::size_t>(row)].value;
    return entry >= 1 && entry <= rows_.size() ? &rows_[entry - 1] : nullptr;
}

std::vector<std::string> VoskSeriesList::ListedNames() {
    std::vector<std::string> names;
    for (std::int64_t row = 0; row < list.count; ++row)
        if (const SeriesListRow* r = RowAt(row)) names.push_back(r->entry.name);
    return names;
}

void VoskSeriesList::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = list.count;
    columns = kColumns;
}

int VoskSeriesList::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    text.clear();
    format.alignment = column == 1 ? 1 : 0;
    format.spanEnd = kSpanNone;
    const SeriesListRow* r = RowAt(row);
    if (!r || column < 0 || column >= kColumns) return kCellEmpty;
    // The data list's row text, a tab between the columns.
    const std::string line = DataRowText(r->entry);
    std::size_t from = 0;
    // Each pass moves from just past the next tab. In "GDP", tab, "120", tab, "Q" and so on,
    // column 2 moves it to 4 and then to 8, where "Q" begins.
    for (std::int64_t c = 0; c < column && from != std::string::npos; ++c) {
        from = line.find('\t', from);
        if (from != std::string::npos) ++from;
    }
    // A row text with fewer fields gives an ordinary cell with empty text.
    if (from == std::string::npos) return kCellOrdinary;
    const std::size_t to = line.find('\t', from);
    text = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
    return kCellOrdinary;
}

int VoskSeriesList::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    text = column >= 0 && column < kColumns ? kHeaders[column] : "";
    alignment = 2;
    return 1;
}

int VoskSeriesList::ColumnWidth(std::int64_t column) {
    const int chars = column >= 0 && column < kColumns ? kWidths[column] : 10;
    // Until a character width is known, 8 pixels are assumed: the Name column is then 16 * 8 + 8 =
    // 136 wide.
    return chars * (charWidth > 0 ? charWidth : 8) + 8;
}

// Menu updates double as the check for outside changes: the stamp covers the series table and the
// generation count the global names. Every message still goes on to the base class.
void VoskSeriesList::OnMessage(int message, std::int64_t argument) {
    // A released series (516) or a menu update after the table changed: new rows.
    if (message == 516 || (message == 1027 && (!(stamp_ == CurrentSeriesTableStamp()) || names_ != GlobalNamesGeneration())))
        Refresh();
    if (message == 1027) SyncButtons();
    EHybridDocument::OnMessage(message, argument);
}

void VoskSeriesList::ActivateCell(std::int64_t row, std::int64_t) {
    if (const SeriesListRow* r = RowAt(row)) VoskTSEditDocument::OpenSeries(r->number, this);
}

// ---- additions, the layout and the value search ----

int VoskSeriesList::CanAcceptDrop(int kind, const void* data) {
    // The rows of data lists; the window drags nothing of its own.
    return kind == kSeriesRecordsKind && data && data != this ? 1 : 0;
}

int VoskSeriesList::BeginDrop(int) {
    // A drop runs as BeginDrop, DropItem for the single items, then EndDrop. Records are only
    // gathered until EndDrop, so the workspace does not change halfway through.
    dropped_.clear();
    return 1;
}

int VoskSeriesList::DropItem(int kind, std::int64_t, std::uint64_t item) {
    DataEntry record;
    if (kind != kSeriesRecordsKind || !DraggedSeriesRecord(this, item, record)) return 0;
    dropped_.push_back(std::move(record));
    return 1;
}

int VoskSeriesList::EndDrop(int, std::uint64_t) {
    std::vector<DataEntry> records;
    // Leaves dropped_ empty before the records are stored, so none of them can be added a second
    // time.
    records.swap(dropped_);
    AddSeries(records);
    return 1;
}

// Each record is stored by its own engine call, so an error in one does not stop the rest. Returns
// how many were stored; a failed call or a number that is not positive does not count.
int VoskSeriesList::AddSeries(const std::vector<DataEntry>& records) {
    int stored = 0;
    for (const DataEntry& record : records) {
        std::int64_t number = -1;
        if (RunOnEngineSide([&] { number = StoreSeriesInWorkspace(record); }) && number > 0) ++stored;
    }
    // One refresh for the whole batch, even if some records were refused.
    if (!records.empty()) Refresh();
    return stored;
}

int VoskSeriesList::Merge() {
    std::vector<DataEntry> series;
    // 0 means that nothing was read; once records were read the result is 1, even if none could be
    // stored.
    if (!ImportSeriesFromChosenFile(series)) return 0;
    AddSeries(series);
    return 1;
}

int VoskSeriesList::ChangeLayout() {
    // The dialog edits the view's filter in place. Relist then applies it to the rows already
    // held, without a new snapshot.
    if (RunContentsDialog(view_.Filter()) != 1) return 0;
    Relist(SelectedNumbers());
    UpdateExtents();
    InvalidateAll();
    PublishSelection();
    menusDirty = 1;
    return 1;
}

bool VoskSeriesList::FindValueInList(double value, std::int64_t& row, std::int64_t& observation) {
    // The listed series' values, read in one go on the interpreter's side.
    std::vector<std::int64_t> numbers;
    // Takes every row of the snapshot, also those the filter hides, because ReadEntryValues looks
    // values up by entry number. Leaving rows out would shift the values onto other series.
    for (const SeriesListRow& r : rows_) numbers.push_back(r.number);
    std::vector<std::vector<double>> values;
    if (!RunOnEngineSide([&] {
            for (const std::int64_t n : numbers) values.push_back(ReadSeriesForEditing(n).values);
        }))
        return false;
    view_.values = std::move(values);
    const bool found = view_.FindValue(value, row, observation);
    // The copies serve this one search and are dropped whether or not the value was found.
    view_.values.clear();
    if (!found) return false;
    // The row found replaces the whole selection, and ShowChanges then publishes it and updates
    // the buttons.
    list.SetSelected(0, list.count - 1, 0);
    list.SetSelected(row, row, 1);
    Rows().current = row;
    ShowChanges();
    return true;
}

void VoskSeriesList::Find() {
    std::int64_t row = 0, observation = 0;
    if (!AskAndFindValue([this](double v, std::int64_t& r, std::int64_t& o) { return FindValueInList(v, r, o); }, row,
                         observation))
        return;
    const SeriesListRow* r = RowAt(row);
    if (!r) return;
    if (VoskTSEditDocument* editor = VoskTSEditDocument::OpenSeries(r->number, this))
        editor->MoveCurrentTo(editor->first + observation - 1);
}

// Reads what the view needs on the engine side into local copies, then builds the graph or report
// from those. Returns 0 only for an empty selection or a command that is not a quick view; a
// failed read or missing data still returns 1, because the command was dealt with here.
int VoskSeriesList::DoViewCommand(int command) {
    const std::vector<std::int64_t> numbers = SelectedNumbers();
    if (numbers.empty() || !IsQuickViewCommand(command)) return 0;
    if (command == Cmd::CovarianceMatrix) {
        SeriesCovariance moments;
        bool any = false;
        if (!RunOnEngineSide([&] { any = ReadSeriesCovariance(numbers, moments); })) return 1;
        if (!any) UICallbacks().Alert(kNoDataForCalculation);
        else ShowReport(CovarianceReport(moments));
        return 1;
    }
    if (command == Cmd::DataTable) {
        std::vector<RangeSeries> series;
        CalendarInfo calendar;
        // The calendar is read in the same engine call as the series, so both belong to the same
        // state of the workspace.
        if (!RunOnEngineSide([&] {
                series = ReadRangeSeries(numbers);
                calendar = TheWorkspace().calendar;
            }))
            return 1;
        QuickReport report = DataViewReport(series, calendar);
        if (!report) UICallbacks().Alert(kNoDataToDisplay);
        else ShowReport(std::move(report));
        return 1;
    }
    std::vector<QuickSeries> series;
    // The remaining views all work from the same copies, so a single read serves them.
    if (!RunOnEngineSide([&] { series = ReadQuickSeries(numbers); })) return 1;
    switch (command) {
        case Cmd::TimeSeriesGraph: GraphSelectedSeries(series); break;
        case Cmd::Histogram: ShowSelectedFrequencyPlots(series); break;
        case Cmd::BoxPlot: ShowSelectedBoxPlots(series); break;
        case Cmd::Autocorrelations: ShowSelectedAutocorrelations(series); break;
        case Cmd::Statistics: ShowReport(DescriptiveStatisticsReport(series)); break;
        default: break;
    }
    return 1;
}

// Handles the list's own codes first and turns the others into View commands. The own codes return
// 1 even when the user cancels the dialog they open.
int VoskSeriesList::DoDocumentCommand(int button) {
    switch (button) {
        case 1: SelectAll(); return 1;
        case 2: ChangeLayout(); return 1;
        case 4: Find(); return 1;
        case 7: Merge(); return 1;
        default: break;
    }
    if (button == 9) {
        // A new series in the series editor; its Save makes it a workspace series, and the
        // list shows it at the next refresh.
        VoskTSEditDocument::OpenNewSeries();
        return 1;
    }
    const int command = ViewCommandOfButton(button);
    return command ? DoViewCommand(command) : 0;
}

void VoskSeriesList::UpdateEditMenu() {
    // The base class goes first, so that the settings below override its own.
    EHybridDocument::UpdateEditMenu();
    EApplication* app = EApplication::Instance();
    if (!app) return;
    // Nothing to save, cut, copy or delete: the rows are the workspace's series.
    for (const int command : {Cmd::SaveAs, Cmd::Save, Cmd::Copy, Cmd::Cut, Cmd::Delete, Cmd::Print, Cmd::Export,
                              Cmd::FindNext, Cmd::Replace})
        app->SetMenuItem(command, 0, nullptr, -1);
    const std::string import = "Import...", layout = "Change Layout...";
    app->SetMenuItem(Cmd::Merge, 1, &import, -1);
    app->SetMenuItem(Cmd::ChangeLayout, 1, &layout, -1);
    app->SetMenuItem(Cmd::Find, 1, nullptr, -1);
    // The same condition as in SyncButtons and ContextMenu, so menu, toolbar and popup enable the
    // quick views together.
    const int any = list.selectedCount > 0 ? 1 : 0;
    for (const int command : kQuickViewCommands) app->SetMenuItem(command, any, nullptr, -1);
}

int VoskSeriesList::ContextMenu(std::int64_t point) {
    plat::DocumentWindow* window = Window();
    EApplication* app = EApplication::Instance();
    if (!window || !app) return 0;
    const bool any = list.selectedCount > 0;
    const std::vector<plat::PopupItem> items = {
        {Cmd::TimeSeriesGraph, "Time Series Graph", any},  {Cmd::Histogram, "Histogram", any},
        {Cmd::BoxPlot, "Box Plot", any},                   {Cmd::Autocorrelations, "Autocorrelations", any},
        {Cmd::Statistics, "Statistics", any},              {Cmd::CovarianceMatrix, "Covariance Matrix", any},
        {Cmd::DataTable, "Data Table", any},               {-1, "", true},
        {Cmd::SelectAll, "Select All", true}};
    int chosen = 0;
    plat::GuiCall([&] { chosen = window->PopupMenu(items, plat::PointX(point), plat::PointY(point)); });
    // A menu closed without a choice leaves chosen at 0, and the separator has -1, so neither is
    // sent on. The command goes through the frame's handler instead of straight to DoViewCommand,
    // since Select All is not a quick view.
    if (chosen > 0 && app->Frame() && app->Frame()->onCommand) app->Frame()->onCommand(chosen);
    return 1;
}

VoskSeriesList* ShowSeriesWindow() {
    VoskSeriesList* window = gSeriesWindow;
    if (!window) {
        // The constructor stores the new window in gSeriesWindow, so the next call finds it and
        // brings it forward instead of opening a second one.
        window = new VoskSeriesList;
        window->Refresh();
    }
    window->BringToFront();
    if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    return window;
}

VoskSeriesList* SeriesWindow() { return gSeriesWindow; }

SERIES* SeriesWindowFirstSelected() {
    return gSeriesWindow ? gSeriesWindow->FirstSelectedSeries() : nullptr;
}

std::vector<SERIES*> SeriesWindowSelectedSeries() {
    return gSeriesWindow ? gSeriesWindow->SelectedSeries() : std::vector<SERIES*>{};
}

// For the interpreter thread: it reads only the published copy, never the window. False means that
// no window is open; true with no numbers means an open window without a selection.
bool SeriesWindowSelectedNumbers(std::vector<std::int64_t>& numbers) {
    std::lock_guard lock(Published().mutex);
    numbers = Published().numbers;
    return Published().open;
}
