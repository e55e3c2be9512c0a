// Report windows: a report table shown as a read-only grid, with a rectangular selection,
// copies to the clipboard (six spreadsheet formats at once, or a TeX table), exports to
// data files, printing, Change Layout (one number format for the selected cells) and the
// paste of a table from the clipboard at the current cell.
//
// Every report an instruction shows is remembered (the last 15, oldest dropped first) for
// the Window menu's Report Windows submenu, which reopens any of them in a window of its
// own. A report shown with a WINDOW title opens in a window of that title at once; one
// without is printed on the output. The instruction's thread hands over copies only: the
// list of remembered reports is guarded by a lock, and the windows and the menu are made
// on the GUI thread.
//
// Every window holds its own copy of its report, so that reformatting or pasting into
// one changes neither another window nor the remembered copy.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/exportdoc.h"
#include "framework/selection.h"
#include "framework/twod.h"
#include "windows/reportcells.h"
#include "windows/rectgrid.h"
#include "windows/reportlist.h"

class SPREADREPORT;

// The report window.
class EReport : public ERectGridDocument, public EExportDocument {
public:
    // An empty report, or a copy of one titled with the report's own title.
    EReport();
    explicit EReport(const SPREADREPORT& report);
    ~EReport() override;

    SPREADREPORT& Report() { return *report_; }
    const SPREADREPORT& Report() const { return *report_; }
    // The report changed: column widths refitted, the grid laid out and repainted.
    void Refresh();

    // Exports and copies begin with a row of column headers (0: they do not).
    int headerExport = 0;

    // The grid.
    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override;
    int GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) override;
    int GetColumnLabel(std::int64_t column, std::string& text, int& alignment) override;
    // As many of the column's content letter ('0', 'N' or 'O') as its width in characters
    // counts, in the window's font, and a margin.
    int ColumnWidth(std::int64_t column) override;
    int GetCellValue(std::int64_t row, std::int64_t column, double& value) override;
    void GetTableRange(TableCell& first, TableCell& last) override;

    // The export machinery: with selectionOnly and a selection, its rectangle.
    std::int64_t RowCount(int selectionOnly) override;
    std::int64_t ColumnCount(int selectionOnly) override;
    int IsRowIncluded(int selectionOnly, std::int64_t row) override;
    int IsColumnIncluded(int selectionOnly, std::int64_t column) override;
    int HasHeaderRow() override { return headerExport; }
    int HasExportSelection() override { return selection.HasSelection() ? 1 : 0; }
    void GetColumnInfo(std::int64_t column, std::string& name, ExportColumnFormat& format) override;
    void GetCell(std::int64_t row, std::int64_t column, std::string& text, double& value, int& kind,
                 CellFormat& format) override;

    // The commands.
    int DoDocumentCommand(int button) override;
    ToolbarTable* GetToolbarButtons() override { return &buttons_; }
    int ContextMenu(std::int64_t point) override;
    void UpdateEditMenu() override;
    int Save() override { return 0; }
    int SaveAs() override;
    int Export() override;
    void Copy() override { CopyAllFormats(); }
    // The report, or its selection, as the TeX table of the report's own exporter: the
    // numbers as the window shows them.
    void CopySpecial() override;
    int CanCopy() override { return 1; }
    // Prints the report (its selection when there is one) as the output shows it: its
    // lines in a fixed-pitch font, under the window's title on every page.
    void Print() override;
    const char* PrintFontName() override { return printLines_.empty() ? "Helvetica" : "Courier"; }
    int CanPrintSelection() override { return printLines_.empty() ? 1 : 0; }
    void SelectAll() override;
    void Paste() override;
    // Import Data: the report's table read from a file (File > Merge, the context menu).
    int Merge() override;
    int ChangeLayout() override;
    int IsBusy() override { return 0; }

    const char* ExportPrompt() override { return exportPrompt_; }

protected:
    // The file chosen already, when the export goes on through the framework's writers.
    bool AskExportFile(std::string& path, int& format) override;

private:
    // Export and Save As: HTML, TeX and the XML spreadsheet through the report's own
    // writers, the other formats as every table document writes them.
    int ExportUnder(const char* prompt);
    SPREADREPORT* report_ = nullptr;
    ToolbarTable buttons_;
    // Read and cleared on the GUI thread only: a paste read on the engine's side finds
    // the window through it, or null once the window has gone.
    std::shared_ptr<EReport*> self_;
    const char* exportPrompt_ = "Export Report";
    std::string chosenPath_;
    int chosenFormat_ = 0;
    // While printing: the report's text lines, printed as the rows of one column.
    std::vector<std::string> printLines_;
};

// What Import Data runs on a report window: set by the program, which reads the file
// and asks for the part of it to keep; none in the window library alone (Import Data is
// then not offered). 1 when the report took the file's table.
extern int (*ReportImportOperation)(EReport& report);

// The window of an instruction's report: it closes on Close All Reports (message 1025).
class VoskReport : public EReport {
public:
    explicit VoskReport(const SPREADREPORT& report) : EReport(report) {}
    void OnMessage(int message, std::int64_t argument) override;
};

// ---- Change Layout ----

// A field of the Report Formatting dialog after one click of its up-down control: an
// empty field goes up to the minimum, down at or below the minimum empties it, otherwise
// one more or one less. ok false for a text that is no number (the text is kept).
std::string StepLayoutField(const std::string& text, int step, long minimum, bool& ok);
// Runs the "Report Formatting" dialog with the two values (-1: not given); true on OK
// with the values read back (-1 for an empty field).
bool RunReportFormatDialog(int& width, int& decimals);
