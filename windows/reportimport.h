// Import Data of a report window: a spreadsheet-like file (comma or tab delimited, Excel,
// Lotus, EViews, Stata, dBase) scanned whole with the program's table readers, then the
// "Data Import" dialog: the rows before the data, the columns to skip, the bottom row and
// the right column (1-based), the sheet of a workbook, and a preview of the cells. On OK
// the report's table becomes the chosen block of the file's cells.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/table.h"
#include "windows/importdialog.h"
#include "windows/reportcells.h"

class EBaseRead;
class EReport;
class UNIT;

// The file kinds Import Data offers, in order and ended by a 0 (the formats' records say
// which); the one chosen last is offered first (comma delimited at first).
const std::vector<int>& ReportImportKinds();
int& RememberedReportImportKind();

// The block of the file the dialog chose: header rows and columns skipped (from the top
// and the left), the bottom row and the right column counted from 1 (its organisation is
// not used: a report takes the block as it stands).
using ReportImportArea = ImportArea;
// The cells of the block, its corner at (0, 0).
PastedTable ImportedBlock(const PastedTable& scanned, const ReportImportArea& area);

// A file opened with the table reader of its kind, and its scan (engine side).
class ReportImportFile {
public:
    ReportImportFile();
    ~ReportImportFile();
    // Opens the file and scans it whole: false when the kind has no table reader or the
    // reader cannot open it; raises the reader's numbered errors.
    bool Open(const std::string& path, int kind);
    // The workbook's sheets (none for other kinds), and a rescan of sheet i.
    const std::vector<std::string>& Sheets() const { return sheets_; }
    void SelectSheet(int i);
    // The area into the reader, as DATA would take it: rows and columns skipped, the last
    // row and column 0-based (-999 for the last scanned); the sheet chosen (the first
    // needs no name).
    void TakeArea(const ReportImportArea& area, int sheet);
    const PastedTable& Scanned() const { return scanned_; }
    // The reader and the file closed (engine side).
    void Close();
    EBaseRead* Reader() const { return reader_.get(); }
    // The reader as a table reader: its scan is what the preview shows.
    ETableRead& Table() const;

private:
    std::unique_ptr<UNIT> unit_;
    std::unique_ptr<EBaseRead> reader_;
    std::vector<std::string> sheets_;
    PastedTable scanned_;
};

// The dialog. Items: 3/4 header rows and their spin, 6/7 columns to skip, 9/10 bottom
// row, 12/13 right column (5, 8, 11, 14 their labels), 15/16 the sheet's label and
// combo, 17 "Show Preview"/"Hide Preview", 18 the preview grid.
class DataImportDialogClass : public EDialog {
public:
    explicit DataImportDialogClass(ReportImportFile& file);
    ~DataImportDialogClass() override;
    static const dlg::DialogTable& Table();

    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;
    int Validate() override;
    void OnClose() override;

    const ReportImportArea& Area() const { return area_; }
    int Sheet() const { return sheet_; }
    bool PreviewShown() const { return previewShown_; }

private:
    std::int64_t Rows() const { return file_.Scanned().rows; }
    std::int64_t Columns() const { return file_.Scanned().columns; }
    void ShowPreview(bool on);
    // The four fields into the area; false when one does not read.
    bool ReadFields(ReportImportArea& area);

    ReportImportFile& file_;
    ReportImportArea area_;
    std::unique_ptr<DataPreviewTable> grid_;
    bool previewShown_ = false;
    bool holdPreview_ = false;
    bool sheetsOffered_ = false;
    int sheet_ = 0;
};

// Import Data: asks for the file, scans it, runs the dialog; on OK the report's table is
// the chosen block (a new report window when report is null). 1 for OK, 0 for Cancel,
// no file chosen, or a file that could not be read (after the alert).
int ImportDataIntoReport(EReport* report);
// Makes Import Data act in the report windows.
void InstallReportImport();
