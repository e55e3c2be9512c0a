/*
 * Turns a document's rows and columns into files, clipboard data or printed pages. Exports and
 * copies first take the cells into an ExportTable on the calling thread, then give an engine job a
 * shared pointer to it, so the job needs nothing more from the document. WriteExportTable does the
 * writing for both; copies pass through a temporary file and come back as bytes. Printing instead
 * reads the document row by row and drives the shared printer, whose stops, header and counters
 * PrintBody has to set in a fixed order. The last part maps an item list's selection to the rows
 * that are included.
 */
#include "framework/exportdoc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "core/errors.h"
#include "core/files.h"
#include "core/messages_18xx.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "framework/application.h"
#include "framework/clipboard.h"
#include "framework/filedialogs.h"
#include "framework/printer.h"
#include "formats/registry.h"
#include "formats/writer.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"
#include "platform/gui/qtext.h"

namespace {

// The application's busy flag for the length of a write.
class BusyWhile {
public:
    BusyWhile() : app_(EApplication::Instance()) {
        if (app_) app_->busy.store(1);
    }
    ~BusyWhile() {
        if (app_) app_->busy.store(0);
    }
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;

private:
    // Null when there is no application; the constructor and destructor then do nothing.
    EApplication* app_;
};

// Work on the engine's side whose numbered errors are told in an alert.
template <class Work>
bool ReportingByAlert(Work work) {
    // The work travels as a bare address and is cast back to its own type inside the first lambda,
    // so that address is good only until this function returns. Callers that need the work's
    // result stop on false.
    return RunInDialogErrorMode([](void* w) { (*static_cast<Work*>(w))(); }, &work,
                                [](const char* line) { UICallbacks().Alert(line); });
}

// Without an application the job runs at once on the calling thread. std::function needs a
// copyable job; capturing a shared_ptr to the table meets that without copying the cells.
void RunOnEngine(std::function<void()> job) {
    if (EApplication* app = EApplication::Instance()) app->RunEngineJob(std::move(job));
    else job();
}

// A file of its own for a transfer's bytes: binary writers seek back in their files.
class TemporaryFile {
public:
    TemporaryFile() {
        const char* dir = std::getenv("TMPDIR");
        path_ = std::string(dir && *dir ? dir : "/tmp") + "/vosk-copy-XXXXXX";
        // mkstemp creates the file and writes the final name over the X's in path_. The descriptor
        // is closed because the file is opened again by name. On failure the path becomes empty,
        // which tells callers there is no file and the destructor that there is nothing to remove.
        const int fd = mkstemp(path_.data());
        if (fd < 0) path_.clear();
        else close(fd);
    }
    ~TemporaryFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// An output unit of its own, on a file, closed when it goes: the program's units of the
// same name are left alone.
class FileUnit {
public:
    FileUnit(const char* name, const std::string& path, int formatCode) : unit_(name) {
        int mode = kUnitWrite | kUnitTruncate;
        if (FormatIsBinary(formatCode)) mode |= kUnitBinary;
        unit_.SetMode(mode);
        unit_.SetFileName(path.c_str());
        unit_.SetQuiet(true);
    }
    // The file is closed when the scope ends, so code that reads it back must end that scope
    // first, as ExportTableBytes does with its inner block.
    ~FileUnit() { unit_.CloseQuietly(); }
    FileUnit(const FileUnit&) = delete;
    FileUnit& operator=(const FileUnit&) = delete;
    // Opens the file; 1803 with the reason when it cannot be written.
    UNIT& Open() {
        if (!unit_.Open()) RaiseError(Msg::FileCannotBeOpenedBecause, unit_.FileName(), LastFileErrorText());
        return unit_;
    }

private:
    UNIT unit_;
};

// Whether a format holds the numbers as text for reading (tab-separated, PRN, HTML, TeX),
// where a document's picture applies; the others hold numbers, written whole.
bool PrintsNumbersAsText(int formatCode) {
    return formatCode == kExportTabText || formatCode == kExportTex || formatCode == kFormatPrn ||
           formatCode == kFormatHtml;
}

}  // namespace

void WriteExportTable(const ExportTable& table, int formatCode, UNIT& unit) {
    std::unique_ptr<EBaseCopy> made = CreateWriterForFormat(formatCode);
    auto* writer = dynamic_cast<ETableCopy*>(made.get());
    // Both a missing writer and one that does not write tables leave the cast null and are
    // rejected here.
    if (!writer) RejectFormatCode(formatCode);
    writer->SetUnit(&unit);
    writer->SetPicture(PrintsNumbersAsText(formatCode) ? table.picture.c_str() : "");
    const auto columns = static_cast<std::int64_t>(table.columns.size());
    const std::int64_t header = table.headerRow ? 1 : 0;
    writer->BeginFile(CopyTableOptions{});
    // The header counts as a row: 5 data rows with a header are announced as 6, the header being
    // row 0 and the data rows 1 to 5. Without a header the data start at row 0.
    writer->BeginTable(static_cast<std::int64_t>(table.rows.size()) + header, columns);
    writer->BeginColumns();
    std::int64_t row = 0;
    if (table.headerRow) {
        writer->BeginRow(0);
        for (std::int64_t c = 0; c < columns; ++c) writer->WriteText(0, c, table.columns[static_cast<size_t>(c)].name.c_str());
        writer->EndRow(0);
        row = 1;
    }
    for (const auto& cells : table.rows) {
        writer->BeginRow(row);
        // A row with fewer cells than there are columns simply ends early, and cells beyond the
        // last column are left out.
        for (std::int64_t c = 0; c < columns && c < static_cast<std::int64_t>(cells.size()); ++c) {
            const ExportTable::Cell& cell = cells[static_cast<size_t>(c)];
            switch (cell.kind) {
                case kExportMissing: writer->WriteMissingCell(row, c); break;
                case kExportText: writer->WriteText(row, c, cell.text.c_str()); break;
                // The value is held as a double, so the cast drops any fraction, and integers
                // beyond 2 to the power 53 may already have been rounded.
                case kExportInteger: writer->WriteIntegerCell(row, c, static_cast<std::int64_t>(cell.value)); break;
                default: writer->WriteNumberCell(row, c, cell.value, 0); break;
            }
        }
        writer->EndRow(row);
        ++row;
    }
    writer->EndTable();
    writer->Finish();
    unit.FlushLine();
}

// The result can hold zero bytes, so use its size and not a C string length. The stream is
// destroyed before the temporary file object, which means the file is closed by the time it is
// removed.
std::string ExportTableBytes(const ExportTable& table, int formatCode) {
    TemporaryFile temporary;
    if (temporary.Path().empty()) RaiseError(Msg::FileCannotBeOpenedBecause, "(temporary file)", LastFileErrorText());
    {
        FileUnit unit("COPY", temporary.Path(), formatCode);
        WriteExportTable(table, formatCode, unit.Open());
    }
    std::ifstream in(temporary.Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One value shared by all export documents: a format chosen in one is offered first in the next.
// It starts as comma-separated text.
int& EExportDocument::LastExportFormat() {
    static int format = kExportCsv;
    return format;
}

// Walks the full row and column counts and filters by the included tests, so GetCell gets the
// document's own indexes even for a selection. The local columns list maps table positions back to
// them: with columns 0 and 2 of three included, it holds {0, 2}, and cells[1] is filled from
// document column 2. The cells are copies, so later changes to the document do not reach the
// table.
ExportTable EExportDocument::TakeExportTable(int selectionOnly) {
    ExportTable table;
    table.headerRow = HasHeaderRow() != 0;
    table.picture = ExportPicture();
    std::vector<std::int64_t> columns;
    const std::int64_t allColumns = ColumnCount(0), allRows = RowCount(0);
    for (std::int64_t c = 0; c < allColumns; ++c) {
        if (!IsColumnIncluded(selectionOnly, c)) continue;
        columns.push_back(c);
        ExportTable::Column column;
        GetColumnInfo(c, column.name, column.format);
        table.columns.push_back(std::move(column));
    }
    CellFormat format;
    for (std::int64_t r = 0; r < allRows; ++r) {
        if (!IsRowIncluded(selectionOnly, r)) continue;
        std::vector<ExportTable::Cell> cells(columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            ExportTable::Cell& cell = cells[i];
            GetCell(r, columns[i], cell.text, cell.value, cell.kind, format);
        }
        table.rows.push_back(std::move(cells));
    }
    return table;
}

void EExportDocument::ExportRows(int format, UNIT& unit, int selectionOnly) {
    const BusyWhile busy;
    WriteExportTable(TakeExportTable(selectionOnly), format, unit);
}

// The array is static because callers keep only the pointer; the closing 0 is the sole mark of its
// length.
const int* EExportDocument::ExportKinds() {
    // The formats a table export writes, in the order the dialog lists them.
    static constexpr int kKinds[] = {kExportCsv, kExportTabText, kExportXls, kExportWks, kExportDif, 129,
                                     121,        kExportTex,     kExportXml, 0};
    return kKinds;
}

bool EExportDocument::AskExportFile(std::string& path, int& format) {
    return AskFileToWrite(ExportPrompt(), ExportKinds(), LastExportFormat(), path, format);
}

// The choice of format is remembered as soon as the dialog is accepted, even if the write fails
// later. The result 1 means the job was handed over, not that the file was written: an error in
// opening or writing is told by alert from inside the job.
int EExportDocument::ExportToFile() {
    std::string path;
    int format = LastExportFormat();
    if (!AskExportFile(path, format)) return 0;
    LastExportFormat() = format;
    int selectionOnly = 0;
    if (HasExportSelection()) selectionOnly = UICallbacks().AskYesNo("Selection Only?", 1);
    auto table = std::make_shared<ExportTable>(TakeExportTable(selectionOnly));
    RunOnEngine([table, path, format] {
        const BusyWhile busy;
        ReportingByAlert([&] {
            FileUnit unit("EXPORT", path, format);
            WriteExportTable(*table, format, unit.Open());
        });
    });
    return 1;
}

// Asks for the selected rows only. The bytes are complete before the clipboard is opened and
// emptied, so a writer's error leaves its earlier contents in place.
void EExportDocument::CopyToClipboardAs(int format) {
    auto table = std::make_shared<ExportTable>(TakeExportTable(1));
    RunOnEngine([table, format] {
        const BusyWhile busy;
        std::string bytes;
        if (!ReportingByAlert([&] { bytes = ExportTableBytes(*table, format); })) return;
        EClipboard clipboard;
        if (!clipboard.Open()) {
            UICallbacks().Alert(kClipboardBusyText);
            return;
        }
        clipboard.Empty();
        clipboard.SetText(bytes);
        clipboard.Close();
    });
}

void EExportDocument::CopyAllFormats() {
    auto table = std::make_shared<ExportTable>(TakeExportTable(1));
    RunOnEngine([table] {
        const BusyWhile busy;
        // The format of each copy, and the clipboard kind it goes under.
        static constexpr std::pair<int, int> kCopies[] = {{kExportTabText, 0}, {kExportDif, 5}, {kExportCsv, 10},
                                                         {kExportWks, 4},     {kExportXls, 8}, {kExportXml, 11}};
        std::vector<std::pair<int, std::string>> made;
        // All six copies are made before the clipboard is touched. An error in one drops the whole
        // set, so the clipboard never ends up with just some of the formats because a writer
        // failed.
        const bool written = ReportingByAlert([&] {
            for (const auto& [format, kind] : kCopies) made.emplace_back(kind, ExportTableBytes(*table, format));
        });
        if (!written) return;
        EClipboard clipboard;
        if (!clipboard.Open()) {
            UICallbacks().Alert(kClipboardBusyText);
            return;
        }
        clipboard.Empty();
        for (const auto& [kind, bytes] : made) clipboard.SetFormatData(kind, bytes);
        clipboard.Close();
    });
}

namespace {

// One printing of an export document.
class ExportPrintController : public EPrinterJob {
public:
    explicit ExportPrintController(EExportDocument& document) : document_(document) {}
    int Print(int, int, int) override {
        document_.PrintBody(printSelection);
        return 1;
    }

private:
    EExportDocument& document_;
};

// What the page header needs on each page. It lives on PrintBody's stack, and its columns are
// document indexes in print order, already reduced to the included ones.
struct PageHeaderData {
    EExportDocument* document;
    std::vector<std::int64_t> columns;
};

// Starts from the default format, so a document that leaves fields alone gets width 10, a blank
// fill and no decimals. The name is fetched in any case and passed on only when asked for.
ExportColumnFormat ColumnFormatOf(EExportDocument& d, std::int64_t column, std::string* name = nullptr) {
    std::string text;
    ExportColumnFormat format;
    d.GetColumnInfo(column, text, format);
    if (name) *name = text;
    return format;
}

// The alignment comes separately because the heads use 2 for every column, while the cells below
// keep their column's own.
PrintCellFormat PrintFormatOf(const ExportColumnFormat& f, int alignment) {
    PrintCellFormat cell;
    cell.width = f.width;
    cell.fill = f.fill;
    cell.alignment = alignment;
    cell.decimals = f.decimals;
    return cell;
}

// The header of every page: the title with the page number at the right margin, a blank
// line, the column heads centred over their columns.
int ExportPageHeader(int page, char*, void* data, const char*, const char*, int call) {
    auto& h = *static_cast<PageHeaderData*>(data);
    ApplPrinter& p = ThePrinter();
    // The call number picks the part to print: 0 the title lines, 1 the column heads. Any other
    // number prints nothing and returns 0.
    if (call == 0) {
        const std::string title = h.document->GetExportTitle();
        // "Stock\tDraft " on page 3 prints "Stock" at the left and "Draft Page 3" at the right;
        // the blank before "Page" has to come from the title. Without a tab the whole title goes
        // left and the right side is just "Page 3".
        const auto tab = title.find('\t');
        const std::string left = title.substr(0, tab);
        const std::string right = tab == std::string::npos ? std::string() : title.substr(tab + 1);
        p.PrintCell(left.c_str(), PrintCellFormat{});
        PrintFormattedCell(p, 0, '0', 3, "%sPage %d", right.c_str(), page);
        p.EndLine();
        p.newLinePending = 1;
        p.StartLine();
        p.EndLine();
        p.newLinePending = 1;
        return 1;
    }
    if (call == 1) {
        for (const std::int64_t c : h.columns) {
            std::string name;
            const ExportColumnFormat f = ColumnFormatOf(*h.document, c, &name);
            p.PrintCell(name.c_str(), PrintFormatOf(f, 2));
        }
        p.EndLine();
        p.newLinePending = 1;
        return 1;
    }
    return 0;
}

}  // namespace

// Text cells come back unchanged, even when empty, and so does a number for which the document
// supplied its own text. A missing cell becomes "NA" whatever text came with it. Otherwise the
// value is formatted here: 3.14159 with 2 decimals gives "3.14", and decimals are held to 0 to 15.
void EExportDocument::GetPrintText(std::int64_t row, std::int64_t column, const ExportColumnFormat& columnFormat,
                                   std::string& text) {
    double value = 0;
    int kind = kExportText;
    CellFormat format;
    GetCell(row, column, text, value, kind, format);
    if (kind == kExportText || (!text.empty() && kind != kExportMissing)) return;
    char buffer[64];
    if (kind == kExportMissing) std::snprintf(buffer, sizeof buffer, "NA");
    else if (kind == kExportInteger) std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    else std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(columnFormat.decimals, 0, 15), value);
    text = buffer;
}

// The column widths are not passed, so the printer's stops must be in place before this call;
// PrintBody adds them first. Only mode 2 after the fitting gives landscape, and every other value
// is stored as 1.
void EExportDocument::CreatePrintFont() {
    int mode = PrintOrientationMode();
    const int size = ThePrinter().FitColumnsToPage(PrintFontName(), mode, PrintFontSize());
    // Columns too wide for any size print at the smallest one, cut at the margin.
    printFontSize = std::max(size, 1);
    printOrientation = mode == 2 ? 2 : 1;
}

// Runs after StartDocument and sets linesKeptFree to 3, replacing the 0 PrintBody put there; the
// page check for each row counts on that value.
void EExportDocument::ApplyPrintFont() {
    ApplPrinter& p = ThePrinter();
    p.SetPrinterFont(PrintFontName(), printFontSize);
    p.linesKeptFree = 3;
    p.blankLinesAfterHeader = 0;
}

// Only prepares the job. The printing itself comes back through ExportPrintController::Print,
// which calls PrintBody with the job's printSelection.
void EExportDocument::Print() {
    ExportPrintController job(*this);
    job.selectionAllowed = HasExportSelection() && CanPrintSelection() ? 1 : 0;
    job.pageRangesAllowed = 1;
    ThePrinter().PrintWithDialog(job);
}

// Stops, header and font size have to be ready before StartDocument, since the orientation it
// takes comes from the fitting. When StartDocument fails nothing is printed, but the clean-up at
// the end still runs.
void EExportDocument::PrintBody(int selectionOnly) {
    ApplPrinter& p = ThePrinter();
    EPrinterJob* job = p.Job();
    PageHeaderData header{this, {}};
    const std::int64_t allColumns = ColumnCount(0), allRows = RowCount(0);
    p.stops.clear();
    std::vector<ExportColumnFormat> formats;
    for (std::int64_t c = 0; c < allColumns; ++c) {
        if (!IsColumnIncluded(selectionOnly, c)) continue;
        header.columns.push_back(c);
        formats.push_back(ColumnFormatOf(*this, c));
        // A zero fill character becomes a blank in the stop. Formats and header.columns grow
        // together, so one index serves both in the row loop.
        p.AddStop(formats.back().fill ? formats.back().fill : ' ', formats.back().width, formats.back().alignment);
    }
    if (job) {
        job->header = ExportPageHeader;
        job->headerData = &header;
        job->footer = StandardFooterLine;
    }
    CreatePrintFont();
    p.pagesStarted = 0;
    p.linesKeptFree = 0;
    p.blankLinesAfterHeader = 0;
    std::string name = GetPrintSubtitle();
    if (name.empty()) name = BuildTitle();
    if (p.StartDocument(name.c_str(), printOrientation)) {
        ApplyPrintFont();
        p.StartNewPage();
        std::string text;
        // An abort is noticed between rows; the footer and the closing calls below still run.
        for (std::int64_t r = 0; r < allRows && !p.Aborted(); ++r) {
            if (!IsRowIncluded(selectionOnly, r)) continue;
            const int keep = KeepLines(r);
            // Moves to the end of the page when the row and its kept lines would not fit above the
            // free lines. With 60 lines per page, 3 kept free and currentLine 55, keep 2 gives
            // exactly 60 and stays, while keep 3 gives 61 and moves on. A negative keep skips the
            // test.
            if (keep >= 0 && p.currentLine + keep + static_cast<std::int64_t>(p.linesKeptFree) > p.linesPerPage)
                p.currentLine = p.linesPerPage;
            for (size_t i = 0; i < header.columns.size(); ++i) {
                GetPrintText(r, header.columns[i], formats[i], text);
                p.PrintCell(text.c_str(), PrintFormatOf(formats[i], formats[i].alignment));
            }
            p.EndLine();
            p.newLinePending = 1;
        }
        p.PrintFooter();
        p.FinishPage();
        p.newPagePending = 1;
        p.EndDocument();
    }
    // The header data is a local of this function, so the job must not hold its address after the
    // return.
    if (job) {
        job->header = nullptr;
        job->headerData = nullptr;
    }
    p.stops.clear();
}

// ---- documents over an item list ----

bool ESelectDocument::IsSelected(const std::int64_t& cell) {
    const std::int64_t i = CellIndex(cell);
    return i >= 0 && i < list.count && (list.entries[static_cast<size_t>(i)].flags & kItemSelected) != 0;
}

// The test keeps an empty list from being given the range 0 to -1.
void ESelectDocument::SelectAll(int select) {
    if (list.count > 0) list.SetSelected(0, list.count - 1, select);
}

void ESelectDocument::SelectRange(const std::int64_t& a, const std::int64_t& b, int select) {
    list.SetSelected(CellIndex(a), CellIndex(b), select);
}

// The row is used directly as an entry index, without CellIndex. For a selection, a row outside
// the list is left out; without one, every row number is accepted.
int ESelectDocument::IsRowIncluded(int selectionOnly, std::int64_t row) {
    if (!selectionOnly) return 1;
    return row >= 0 && row < list.count && (list.entries[static_cast<size_t>(row)].flags & kItemSelected) ? 1 : 0;
}

// The snapshot has to be taken before the selection changes, so that it holds the old state.
// OnSelectionEmptied is called here when the list goes from nothing selected to something, despite
// its name; on an empty list, or one already partly selected, it is not called.
void ESelectDocument::SelectAll() {
    const bool had = list.selectedCount > 0;
    TakeSnapshot();
    SelectAll(1);
    ShowChanges();
    if (had != (list.selectedCount > 0)) OnSelectionEmptied();
}

// Does nothing without an application, as the menu items belong to it. Cut, Copy and Delete share
// one state taken from the selected count.
void ESelectDocument::UpdateEditMenu() {
    EApplication* app = EApplication::Instance();
    if (!app) return;
    const int selected = list.selectedCount > 0 ? 1 : 0;
    for (const int command : {Cmd::Cut, Cmd::Copy, Cmd::Delete}) app->SetMenuItem(command, selected, nullptr, -1);
    app->SetMenuItem(Cmd::CopySpecial, 0, nullptr, -1);
    app->SetMenuItem(Cmd::SelectAll, 1, nullptr, -1);
    app->SetMenuItem(Cmd::Paste, CanPaste() ? 1 : 0, nullptr, -1);
}
