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
