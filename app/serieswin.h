// The Series window ("List of Series"): a row per series of the workspace (Name, Obs, F,
// Dates, Comments as every data list shows them), from which the View menu, the toolbar
// and the context menu run the quick views on the selected rows, a double click opens the
// series in the series editor, and %SELSERIES and the wizards read which series are
// selected. There is at most one.
//
// The series table is the interpreter's: the rows are a snapshot taken on its thread,
// renewed at the first menu update after the table changed (a series numbered, written
// further or released, a name declared, the workspace reset), and the views read the
// selected series' values there too. The selection is kept on the GUI thread and copied,
// under a lock, for the interpreter's %SELSERIES.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/seriestable.h"
#include "framework/twod.h"
#include "windows/datalist.h"

class SERIES;

// A row of the window: the series as a data list shows it (its calendar starting at its
// first value, its count the span of its values), with its number.
struct SeriesListRow {
    DataEntry entry;
    std::int64_t number = 0;
    SERIES* series = nullptr;
};
// The user series in number order, the released and hidden ones and the constant left out
// (interpreter thread).
std::vector<SeriesListRow> SeriesListRows();
// Makes a record dropped or imported into the Series window the workspace series of its
// name (any case; made when there is none, else its values replaced): its first value
// lands at the workspace entry of its start date. An undated workspace takes the values
// from entry 1. Errors: 101 when the name belongs to anything but a series, 1856 when the
// record's frequency is not the dated workspace's, 505 when it starts before the
// workspace. The series number (interpreter thread).
std::int64_t StoreSeriesInWorkspace(const DataEntry& record);

// The Series window's rows as a data list: filtered and sorted by the contents dialog, its
// values (for Find) those read from the workspace beforehand.
class SeriesViewList : public DataList {
public:
    std::vector<std::vector<double>> values;  // by entry number - 1

protected:
    std::vector<double> ReadEntryValues(const DataEntry& entry, std::int64_t n) override;
};

class VoskSeriesList : public EHybridDocument {
public:
    VoskSeriesList();
    ~VoskSeriesList() override;

    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    int ColumnWidth(std::int64_t column) override;
    int RowLabelWidth() override { return 0; }
    void OnMessage(int message, std::int64_t argument) override;
    void ShowChanges() override;
    // A double click (or Enter) opens the row's series in the series editor.
    void ActivateCell(std::int64_t row, std::int64_t column) override;
    int DoViewCommand(int command) override;
    int DoDocumentCommand(int button) override;
    ToolbarTable* GetToolbarButtons() override { return &buttons_; }
    int ContextMenu(std::int64_t point) override;
    void UpdateEditMenu() override;
    int CanCut() override { return 0; }
    int CanCopy() override { return 0; }
    int CanDelete() override { return 0; }
    int Save() override { return 0; }

    // Series dragged from a data-file window become workspace series as they are dropped.
    int CanAcceptDrop(int kind, const void* data) override;
    int BeginDrop(int kind) override;
    int DropItem(int kind, std::int64_t point, std::uint64_t item) override;
    int EndDrop(int kind, std::uint64_t item) override;
    // Import...: the series of a data file become workspace series.
    int Merge() override;
    // Change Layout: the contents dialog ("List Which Series") filters and sorts the rows.
    int ChangeLayout() override;
    // "Data Value Find": the first listed series holding the value (NA: a missing one),
    // selected and opened in the series editor at it; else "Not Found".
    void Find() override;
    // The search itself; the row and the observation (1-based) found.
    bool FindValueInList(double value, std::int64_t& row, std::int64_t& observation);
    // Stores the records in the workspace, one by one (a refused one is told in an alert
    // and the others still go in), then asks for new rows; how many went in.
    int AddSeries(const std::vector<DataEntry>& records);
    // The series of the listed rows in row order (the filter and sort applied).
    std::vector<std::string> ListedNames();

    // Asks the interpreter for a new snapshot (GUI thread).
    void Refresh();
    // Takes a snapshot, keeping the selected series selected (GUI thread).
    void SetRows(std::vector<SeriesListRow> rows);
    const std::vector<SeriesListRow>& SeriesRows() const { return rows_; }
    bool RefreshPending() const { return pending_; }
    // The selected rows' series numbers, in list order.
    std::vector<std::int64_t> SelectedNumbers();
    // The first selected row's series; null without one, or while the rows are older than
    // the series table (a series may have been released since).
    SERIES* FirstSelectedSeries();
    // Every selected row's series in list order; empty on the same terms.
    std::vector<SERIES*> SelectedSeries();

private:
    // The rows listed from the snapshot through the filter, keeping the selected series.
    void Relist(const std::vector<std::int64_t>& kept);
    const SeriesListRow* RowAt(std::int64_t row) const;
    SeriesViewList view_;
    std::vector<DataEntry> dropped_;
    void PublishSelection();
    void SyncButtons();
    std::vector<SeriesListRow> rows_;
    SeriesTableStamp stamp_;
    int names_ = -1;
    bool pending_ = false;
    ToolbarTable buttons_;
    std::shared_ptr<VoskSeriesList*> self_;
};

// View ▸ Series Window: the one Series window, made at the first call, made active.
VoskSeriesList* ShowSeriesWindow();
// The open Series window, or null (GUI thread).
VoskSeriesList* SeriesWindow();
// The series of the Series window's first selected row; null without a window, without a
// selection, or while the window's rows are older than the series table (GUI thread).
SERIES* SeriesWindowFirstSelected();
// The series of the Series window's selected rows in list order, as the wizards' series
// lists start from them; empty on the terms of SeriesWindowFirstSelected (GUI thread).
std::vector<SERIES*> SeriesWindowSelectedSeries();
// %SELSERIES: the selected rows' series numbers in list order; false without a window
// (any thread).
bool SeriesWindowSelectedNumbers(std::vector<std::int64_t>& numbers);
