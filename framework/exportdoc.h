// One way out for every document that shows a table of values: the document describes
// its contents as rows and columns of cells, and the framework writes them to a file in
// any writable data format, or copies them to the clipboard as a TeX table, as text, or in
// six formats at once (tab-separated text, DIF, comma-separated text, WKS, XLS and the XML
// spreadsheet).
//
// The cells are taken from the document on the GUI thread; the format writers run on the
// engine's side (EApplication::RunEngineJob), where a writer's numbered error is shown as
// an alert.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/document.h"
#include "framework/itemlist.h"
#include "framework/selection.h"
#include "framework/table.h"

class UNIT;

// The kinds of an exported cell.
inline constexpr int kExportText = 0;
inline constexpr int kExportNumber = 1;
inline constexpr int kExportInteger = 2;
inline constexpr int kExportMissing = 3;

// Data formats the exports use.
inline constexpr int kExportCsv = 122;
inline constexpr int kExportTabText = 123;
inline constexpr int kExportDif = 124;
inline constexpr int kExportXls = 125;
inline constexpr int kExportWks = 127;
inline constexpr int kExportTex = 130;
inline constexpr int kExportXml = 131;

// A column as a document describes it: its name and how it is printed (width in
// characters, fill character, alignment, decimals).
struct ExportColumnFormat {
    int width = 10;
    char fill = ' ';
    int alignment = 0;
    int decimals = 0;
};

// The included rows and columns of a document, taken as they stand.
struct ExportTable {
    struct Column {
        std::string name;
        ExportColumnFormat format;
    };
    struct Cell {
        std::string text;
        double value = 0;
        int kind = kExportText;
    };
    bool headerRow = true;
    // How the text formats (tab-separated, PRN, HTML, TeX) print numbers; empty: the
    // shortest text that reads back as the same number. The formats that hold numbers
    // (CSV, spreadsheets, DIF, XML) always take the whole value.
    std::string picture;
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
};

// Writes a table with the writer of a data format to a unit: a header row of the column
// names when the table has one, then the rows (numbers printed with the table's picture in
// the text formats, whole in the others). The writer
// raises its errors; a format without a table writer is error 1843.
void WriteExportTable(const ExportTable& table, int formatCode, UNIT& unit);
// The bytes a table makes in a format, through a temporary file (binary formats seek).
std::string ExportTableBytes(const ExportTable& table, int formatCode);

class EExportDocument : public virtual EDocument {
public:
    // The title of printed pages: a tab separates what is printed at the left from what
    // is printed before the page number.
    virtual std::string GetExportTitle() { return BuildTitle(); }
    virtual std::string GetPrintSubtitle() { return {}; }
    virtual const char* PrintFontName() { return "Helvetica"; }
    virtual int PrintFontSize() { return 12; }
    // 3 portrait, landscape when needed; 1 portrait; 2 landscape.
    virtual int PrintOrientationMode() { return 3; }
    virtual void CopyToClipboardAs(int format);
    virtual void CopyAllFormats();
    virtual int CanPrintSelection() { return 1; }
    virtual int HasHeaderRow() { return 1; }
    // The printf picture of the numbers of exports and copies in text formats; empty: the
    // shortest text that reads back as the same number.
    virtual std::string ExportPicture() { return {}; }
    // The counts of all rows and columns (selectionOnly 0) or of those a selection holds.
    virtual std::int64_t RowCount(int) { return 0; }
    virtual std::int64_t ColumnCount(int) { return 0; }
    virtual int IsRowIncluded(int, std::int64_t) { return 0; }
    virtual int IsColumnIncluded(int, std::int64_t) { return 0; }
    virtual void GetColumnInfo(std::int64_t, std::string& name, ExportColumnFormat&) { name.clear(); }
    virtual void GetCell(std::int64_t, std::int64_t, std::string& text, double& value, int& kind, CellFormat&) {
        text.clear();
        value = 0;
        kind = kExportText;
    }
    // Lines that must stay on one page with the row; below 0 none.
    virtual int KeepLines(std::int64_t) { return 0; }
    // The printed text of a cell: GetCell's text, or its number with the column's
    // decimals ("NA" when missing).
    virtual void GetPrintText(std::int64_t row, std::int64_t column, const ExportColumnFormat& columnFormat, std::string& text);
    // The largest size up to PrintFontSize at which the columns fit the page, and the
    // orientation that takes (printFontSize, printOrientation).
    virtual void CreatePrintFont();
    virtual void ApplyPrintFont();
    // Whether the document has a selection (the question "Selection Only?" is then asked).
    virtual int HasExportSelection() { return 0; }
    // The caption of the export's file dialog.
    virtual const char* ExportPrompt() { return "Export To"; }
    // The file kinds the export's file dialog offers (ending with 0).
    virtual const int* ExportKinds();

    void CopySpecial() override { CopyToClipboardAs(kExportTex); }
    // Prints the rows on the printer (the selected ones when the user chooses to): a title
    // line with the page number and the column heads on every page, the columns in the
    // largest font that fits them, landscape when portrait would take a smaller one.
    void Print() override;
    void PrintBody(int selectionOnly);
    int Export() override { return ExportToFile(); }

    // Asks for a file and a format, then writes the rows there: all of them, or with a
    // selection those the question "Selection Only?" picks. 0 when cancelled.
    int ExportToFile();
    // The rows and columns an export writes.
    ExportTable TakeExportTable(int selectionOnly);
    // Writes the rows to a unit on the calling thread.
    void ExportRows(int format, UNIT& unit, int selectionOnly);

    // The format the export dialog offers first: the one chosen last.
    static int& LastExportFormat();

    int printFontSize = 12;
    int printOrientation = 1;

protected:
    // The file and format of an export; false when the user cancelled.
    virtual bool AskExportFile(std::string& path, int& format);
};

// A document whose rows are the entries of an item list with their selection: the
// selection model over the entries, Select All and the Edit menu, and exports, copies and
// prints of every entry or of the selected ones.
class ESelectDocument : public virtual EExportDocument, public virtual EMultipleChoice {
public:
    // The entry a cell of the selection stands for.
    virtual std::int64_t CellIndex(const std::int64_t& cell) { return cell; }

    bool IsSelected(const std::int64_t& cell) override;
    void SelectAll(int select) override;
    void SelectRange(const std::int64_t& a, const std::int64_t& b, int select) override;
    int ToggleCell(const std::int64_t& cell) override { return ToggleListEntry(list, CellIndex(cell)); }
    void TakeSnapshot() override { TakeListSnapshot(list); }
    void OnSelectionEmptied() override { menusDirty = 1; }
    std::int64_t SelectedCount() override { return list.selectedCount; }

    std::int64_t RowCount(int selectionOnly) override { return selectionOnly ? list.selectedCount : list.count; }
    int IsRowIncluded(int selectionOnly, std::int64_t row) override;
    int HasExportSelection() override { return list.selectedCount > 0 ? 1 : 0; }

    int CanCut() override { return list.selectedCount > 0 ? 1 : 0; }
    int CanCopy() override { return list.selectedCount > 0 ? 1 : 0; }
    int CanDelete() override { return list.selectedCount > 0 ? 1 : 0; }
    int CanCopySpecial() override { return 1; }
    int CanPasteQuery() override { return CanPaste(); }
    // Selects every entry; the lines that changed are repainted and the menus told when
    // the list had nothing selected before.
    void SelectAll() override;
    // Cut, Copy and Delete with a selection; Select All always; Paste when the document
    // can take the clipboard; Copy Special grey.
    void UpdateEditMenu() override;

    EList list;
};
