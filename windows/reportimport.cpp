/*
 * Imports a block of a data file into a report. ImportDataIntoReport asks for the file, has
 * ReportImportFile open and scan it, runs the dialog that sets the area, and copies that part of
 * the scan into the report. The reader and its unit belong to the engine, so opening, changing
 * sheet and closing go through ImportWork. The dialog shares the open file with its preview grid,
 * so the file has to stay open until the dialog is done.
 */
#include "windows/reportimport.h"

#include <QComboBox>
#include <QLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/interpreter.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/messages_18xx.h"
#include "core/missing.h"
#include "core/units.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/tableread.h"
#include "framework/filedialogs.h"
#include "framework/dialogtable.h"
#include "platform/gui/dialogwindow.h"
#include "windows/countfield.h"
#include "windows/importguess.h"
#include "windows/reportwin.h"

namespace {

// Engine work for the import, its numbered errors told in an alert.
bool ImportWork(const std::function<void()>& work) {
    // The flag stays false unless the reporting call says the work succeeded. The caller waits for
    // the interpreter, so the work may capture local variables by reference.
    bool ok = false;
    RunOnInterpreterAndWait([&] { ok = RunReportingByAlert([&] { work(); }); });
    return ok;
}

// The number after a count field's id belongs to its step control: OnItemEvent looks for
// kHeaderRows + 1 and the like. Keep those numbers free when adding items.
constexpr int kHeaderRows = 3, kSkipColumns = 6, kBottomRow = 9, kRightColumn = 12;
constexpr int kSheetLabel = 15, kSheet = 16, kPreviewButton = 17, kPreview = 18;

}  // namespace

const std::vector<int>& ReportImportKinds() {
    // The list is built on the first call and kept, so the reference stays valid for the rest of
    // the run.
    static const std::vector<int> kinds = FormatsOffered(FormatList::kReportImport);
    return kinds;
}

int& RememberedReportImportKind() {
    static int kind = 122;
    return kind;
}

PastedTable ImportedBlock(const PastedTable& scanned, const ReportImportArea& area) {
    PastedTable block;
    // Bounds are clamped to the scan, and the far ones also to the near ones, so the size can't be
    // negative. In a scan of 10 by 4, an area of {2, 1, 10, 4} gives 8 rows and 3 columns, and 12
    // header rows give a block of no rows.
    const std::int64_t top = std::clamp<std::int64_t>(area.headerRows, 0, scanned.rows);
    const std::int64_t left = std::clamp<std::int64_t>(area.skipColumns, 0, scanned.columns);
    const std::int64_t bottom = std::clamp<std::int64_t>(area.bottomRow, top, scanned.rows);
    const std::int64_t right = std::clamp<std::int64_t>(area.rightColumn, left, scanned.columns);
    block.rows = bottom - top;
    block.columns = right - left;
    for (std::int64_t r = top; r < bottom; ++r) {
        const auto& row = scanned.cells[static_cast<std::size_t>(r)];
        // The iterators need every scanned row to hold at least scanned.columns cells.
        block.cells.emplace_back(row.begin() + left, row.begin() + right);
    }
    return block;
}

// ---- the file ----

ReportImportFile::ReportImportFile() = default;

ReportImportFile::~ReportImportFile() {
    Close();
}

void ReportImportFile::Close() {
    // The reader goes before the unit it reads.
    reader_.reset();
    // Close may run again, from the destructor for example: both pointers are null by then and
    // nothing happens.
    if (unit_) unit_->CloseQuietly();
    unit_.reset();
}

bool ReportImportFile::Open(const std::string& path, int kind) {
    const auto code = static_cast<DataFormatCode>(kind);
    reader_ = CreateReaderForFormat(code);
    // A format whose reader doesn't scan tables ends in false without a message, unlike a file
    // that can't be opened, which raises an error.
    auto* cells = dynamic_cast<ETableRead*>(reader_.get());
    if (!cells) return false;
    unit_ = std::make_unique<UNIT>("Data Import");
    // The mode has to be set before the unit is opened.
    if (FormatIsBinary(code)) unit_->SetMode(kUnitBinary);
    unit_->SetFileName(path.c_str());
    unit_->SetQuiet(true);
    if (!unit_->Open()) RaiseError(Msg::FileCannotBeOpenedBecause, path.c_str(), LastFileErrorText());
    reader_->SetUnit(unit_.get());
    // The reader must have its unit before Restart, and the sheet names and cells are taken after
    // it.
    if (!cells->Restart()) return false;
    sheets_ = cells->SheetNames();
    scanned_ = TableOfScan(*cells);
    return true;
}

ETableRead& ReportImportFile::Table() const {
    // This needs a successful Open: until then there may be no reader, and a reader of another
    // type would make the cast throw.
    return dynamic_cast<ETableRead&>(*reader_);
}

void ReportImportFile::SelectSheet(int i) {
    auto* cells = dynamic_cast<ETableRead*>(reader_.get());
    // An index outside the sheet list leaves the current scan in place.
    if (!cells || i < 0 || i >= static_cast<int>(sheets_.size())) return;
    reader_->sheetName = sheets_[static_cast<std::size_t>(i)];
    reader_->sheetGiven = 1;
    cells->Restart();
    // The scan is replaced as a whole, so the row and column counts taken from it now describe the
    // new sheet.
    scanned_ = TableOfScan(*cells);
}

void ReportImportFile::TakeArea(const ReportImportArea& area, int sheet) {
    if (!reader_) return;
    // The skipped header rows serve as a zero-based start: with 2 of them, reading begins at row
    // 2, the third row.
    reader_->topRow = reader_->firstDataRow = area.headerRows;
    reader_->leftColumn = area.skipColumns;
    reader_->rightColumn = ReaderBound(area.rightColumn, scanned_.columns);
    reader_->bottomRow = ReaderBound(area.bottomRow, scanned_.rows);
    // The name set by SelectSheet is cleared first, so sheet 0 is left unnamed and just a later
    // one is named to the reader.
    reader_->ClearSheetName();
    if (sheet > 0 && sheet < static_cast<int>(sheets_.size())) {
        reader_->sheetName = sheets_[static_cast<std::size_t>(sheet)];
        reader_->sheetGiven = 1;
    }
}

// ---- the dialog ----

DataImportDialogClass::DataImportDialogClass(ReportImportFile& file)
    : EDialog(Table()), file_(file) {}

DataImportDialogClass::~DataImportDialogClass() = default;

const dlg::DialogTable& DataImportDialogClass::Table() {
    using dlg::Kind;
    using dlg::Place;
    static const dlg::DialogTable t(
        "Data Import",
        {{CountField(kHeaderRows, "headerRows", "Header Rows to Skip")},
         {CountField(kSkipColumns, "skipColumns", "Columns to Skip")},
         {kSheet, Kind::Drop, "Sheet", "sheet", Place::LabelBeside, dlg::Width(160)},
         dlg::NextColumn(),
         {CountField(kBottomRow, "bottomRow", "Bottom Row")},
         {CountField(kRightColumn, "rightColumn", "Right Column")},
         {kPreviewButton, Kind::Button, "Show Preview", "previewButton", Place::ButtonRow},
         {kPreview, Kind::Table, "", "preview", Place::Below, dlg::Width(390), dlg::Height(120)}});
    return t;
}

void DataImportDialogClass::OnInit() {
    // Every reader here takes header rows and skipped columns.
    SetItemText(kHeaderRows, "0");
    SetItemText(kSkipColumns, "0");
    SetItemTextf(kBottomRow, "%ld", static_cast<long>(Rows()));
    SetItemTextf(kRightColumn, "%ld", static_cast<long>(Columns()));
    const bool sheets = !file_.Sheets().empty();
    for (const std::string& name : file_.Sheets()) AddComboEntry(kSheet, name);
    // Index -1 leaves the list without a choice when the file has no sheets.
    if (auto* combo = window ? qobject_cast<QComboBox*>(window->Control(ItemToControlId(kSheet))) : nullptr)
        combo->setCurrentIndex(sheets ? 0 : -1);
    sheet_ = 0;
    sheetsOffered_ = sheets;
    EnableItem(kSheetLabel, sheets);
    EnableItem(kSheet, sheets);
    // The area begins as the whole scan, in the order header rows, skipped columns, bottom row,
    // right column.
    area_ = {0, 0, Rows(), Columns()};
    EnableItem(kPreview, false);
    ShowItem(kPreview, false);
    SetItemText(kPreviewButton, "Show Preview");
    FocusItem(kHeaderRows);
}

void DataImportDialogClass::ShowPreview(bool on) {
    previewShown_ = on;
    // The grid is built the first time it is shown and kept when hidden. It is given area_ and the
    // open file's table.
    if (on && !grid_) {
        grid_ = std::make_unique<DataPreviewTable>(area_, file_.Table());
        AttachTable(kPreview, grid_.get());
    }
    EnableItem(kPreview, on);
    ShowItem(kPreview, on);
    SetItemText(kPreviewButton, on ? "Hide Preview" : "Show Preview");
    // The dialog takes the grid's room while it shows and gives it back when it hides.
    if (window && window->layout()) window->layout()->activate();
    // The fields may have changed while the preview was hidden, so the area is read again before
    // the extents are updated and the grid is repainted.
    if (on) {
        ReadFields(area_);
        grid_->UpdateExtents();
        grid_->InvalidateAll();
    }
}

// Reading stops at the first field that is no whole number, and the fields before it are already
// stored by then. A caller that must keep its old area on bad input passes a separate one, as
// OnItemEvent does.
bool DataImportDialogClass::ReadFields(ReportImportArea& area) {
    auto read = [this](int item, std::int64_t& out) {
        const std::string text = ItemText(item, 60);
        char* end = nullptr;
        const long v = std::strtol(text.c_str(), &end, 10);
        // A field without digits fails here. Trailing spaces pass, so "12 " gives 12 and "12x"
        // fails. Ranges are left to Validate.
        if (end == text.c_str()) return false;
        while (*end == ' ') ++end;
        if (*end) return false;
        out = v;
        return true;
    };
    return read(kHeaderRows, area.headerRows) && read(kSkipColumns, area.skipColumns) && read(kBottomRow, area.bottomRow) &&
           read(kRightColumn, area.rightColumn);
}

int DataImportDialogClass::OnItemEvent(int item, int message, int code) {
    // Three events go on to the preview update at the end: a step control, a newly chosen sheet
    // and an edit of one of the four fields. Others return early.
    if (message == plat::kMsgNotify) {
        const long rows = static_cast<long>(Rows()), columns = static_cast<long>(Columns());
        switch (item) {
            case kHeaderRows + 1: StepIntegerField(item, kHeaderRows, code, 0, std::max(rows - 1, 0L), 0); break;
            case kSkipColumns + 1: StepIntegerField(item, kSkipColumns, code, 0, std::max(columns - 1, 0L), 0); break;
            case kBottomRow + 1: StepIntegerField(item, kBottomRow, code, 1, std::max(rows, 1L), rows); break;
            case kRightColumn + 1: StepIntegerField(item, kRightColumn, code, 1, std::max(columns, 1L), columns); break;
            default: return 1;
        }
    } else if (item == kSheet && code == plat::kNotifyComboSelect) {
        auto* combo = window ? qobject_cast<QComboBox*>(window->Control(ItemToControlId(kSheet))) : nullptr;
        const int chosen = combo ? combo->currentIndex() : -1;
        // Choosing the current sheet again would rescan the file and reset the bounds for nothing.
        if (chosen < 0 || chosen == sheet_) return 1;
        sheet_ = chosen;
        // While this is set, edit events from the two fields written below can't update the
        // preview with one new bound and one old.
        holdPreview_ = true;
        // The scan must be finished before the fields are filled, since they show the size of the
        // new sheet.
        ImportWork([&] { file_.SelectSheet(chosen); });
        SetItemTextf(kBottomRow, "%ld", static_cast<long>(Rows()));
        SetItemTextf(kRightColumn, "%ld", static_cast<long>(Columns()));
        holdPreview_ = false;
        sheetsOffered_ = !file_.Sheets().empty();
        EnableItem(kSheetLabel, sheetsOffered_);
        EnableItem(kSheet, sheetsOffered_);
        if (grid_) grid_->ShowNoSelection();
    } else if (item == kPreviewButton && code == plat::kNotifyClicked) {
        ShowPreview(!previewShown_);
        return 1;
    } else if (!(code == plat::kNotifyEditChange &&
                 (item == kHeaderRows || item == kSkipColumns || item == kBottomRow || item == kRightColumn))) {
        return 1;
    }
    if (previewShown_ && !holdPreview_ && grid_) {
        // Half-typed input fails here and the preview keeps its last good area.
        ReportImportArea read;
        if (!ReadFields(read)) return 1;
        const bool changed = read.headerRows != area_.headerRows || read.skipColumns != area_.skipColumns ||
                             read.bottomRow != area_.bottomRow || read.rightColumn != area_.rightColumn;
        area_ = read;
        if (changed) grid_->InvalidateAll();
    }
    return 1;
}

int DataImportDialogClass::Validate() {
    // The limits build on each other. With 20 rows and 3 header rows the bottom row may be 4 to
    // 20, and 20 gives a block of 17 rows.
    const double rows = static_cast<double>(Rows()), columns = static_cast<double>(Columns());
    double header = 0, skip = 0, bottom = 0, right = 0;
    if (GetRealField(kHeaderRows, &header, 0, rows - 1, 1) < 0) return 0;
    if (GetRealField(kSkipColumns, &skip, 0, columns - 1, 1) < 0) return 0;
    // The block keeps at least one row and one column: below the header rows and right of
    // the skipped columns.
    if (GetRealField(kBottomRow, &bottom, header + 1, rows, 1) < 0) return 0;
    if (GetRealField(kRightColumn, &right, skip + 1, columns, 1) < 0) return 0;
    // The area is stored once all four fields have passed, so a rejected field leaves it
    // unchanged.
    area_ = {static_cast<std::int64_t>(header), static_cast<std::int64_t>(skip), static_cast<std::int64_t>(bottom),
             static_cast<std::int64_t>(right)};
    return 1;
}

void DataImportDialogClass::OnClose() {
    // The reader gets the area and sheet as well. Sheet 0 is passed when the file offers none.
    file_.TakeArea(area_, sheetsOffered_ ? sheet_ : 0);
}

// ---- the operation ----

int ImportDataIntoReport(EReport* report) {
    std::FILE* chosen = nullptr;
    if (GetFileName(chosen, nullptr, "Import Data", ReportImportKinds().data(), RememberedReportImportKind(),
                    kFileBinary) < 1)
        return 0;
    // The file dialog hands back an open file, but the import needs just its path:
    // ReportImportFile opens a unit of its own.
    std::fclose(chosen);
    const std::string path = ChosenFilePath;
    const int kind = ChosenFileKind > 0 ? ChosenFileKind : RememberedReportImportKind();
    // The kind is remembered before the file is opened, so it is the next preset even when this
    // import fails or is cancelled.
    RememberedReportImportKind() = kind;

    ReportImportFile file;
    bool opened = false;
    // Two failures meet here: an error that ImportWork has reported, and an Open that returned
    // false. Either way the reader is closed on the engine's side.
    if (!ImportWork([&] { opened = file.Open(path, kind); }) || !opened) {
        ImportWork([&] { file.Close(); });
        return 0;
    }
    DataImportDialogClass dialog(file);
    // Results other than 1 count as cancelled, and the report isn't touched.
    const int answer = dialog.RunModal() == 1 ? 1 : 0;
    if (answer) {
        const PastedTable block = ImportedBlock(file.Scanned(), dialog.Area());
        EReport* target = report;
        if (!target) {
            // A new report is made after the dialog is accepted, so cancelling leaves no empty
            // window. Its title is set first because ReplaceReportTable keeps the title it finds.
            target = new EReport;
            target->SetTitle(path.c_str());
        }
        ReplaceReportTable(target->Report(), block);
        target->Refresh();
        if (!report) target->BringToFront();
    }
    // The reader and its unit are the engine's: they go there.
    ImportWork([&] { file.Close(); });
    return answer;
}

void InstallReportImport() {
    // The hook passes an existing report, so an import through it never opens a new one.
    ReportImportOperation = [](EReport& report) { return ImportDataIntoReport(&report); };
}
