/*
 * Runs the modal dialog in which the user marks the part of a sheet to import and settles how the
 * file's dates meet the target's calendar, and draws the preview grid in that dialog. The reader
 * must already hold a scan when the dialog opens, because OnInit takes rows, columns, sheets and
 * date statistics from it without scanning. Edits then pass through OnItemEvent into area_, which
 * colours the preview. A new organization or sheet makes the reader scan again and resets the
 * bounds. WriteChoices hands the settings back to the reader, on closing and also before the
 * file's dates are derived.
 */
#include "windows/importdialog.h"

#include <QComboBox>
#include <QLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/calendar.h"
#include "core/errors.h"
#include "core/uicallbacks.h"
#include "formats/cells.h"
#include "formats/tableread.h"
#include "framework/dialog.h"
#include "framework/dialogtable.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"
#include "windows/countfield.h"
#include "windows/datedialog.h"
#include "windows/importguess.h"

namespace {

// The four organization radios must stay consecutive and in this order, since OnItemEvent takes
// item - kOrgDown as the organization: kOrgSingleSeries is 6, less 4 gives 2. The captions of the
// two date texts are addressed as the text's number minus one.
enum ImportItem {
    kOrgGroup = 3, kOrgDown = 4, kOrgAcross = 5, kOrgSingleSeries = 6, kOrgSingleObservation = 7,
    kHeaderRows = 8, kHeaderSpin = 9, kSkipColumns = 11, kSkipSpin = 12, kBottomRow = 14, kBottomSpin = 15,
    kRightColumn = 17, kRightSpin = 18, kSheetLabel = 20, kSheet = 21, kDateGroup = 22, kDateFormLabel = 23,
    kDateForm = 24, kFileDatesText = 26, kScan = 27, kTargetDatesText = 29, kSetTarget = 30, kResetWorkspace = 31,
    kCompactLabel = 32, kCompact = 33, kPreviewButton = 34, kPreview = 35
};

const dlg::DialogTable& ImportTable() {
    using dlg::Kind;
    using dlg::Place;
    const dlg::Width wide(135);
    static const dlg::DialogTable t(
        "Spreadsheet Import/Conversion",
        {{kOrgGroup, Kind::Group, "Data Organization", "orgGroup"},
         {kOrgDown, Kind::Radio, "&Down Page (Organized by Columns)", "orgDown"},
         {kOrgAcross, Kind::Radio, "&Across Page (Organized by Rows)", "orgAcross"},
         {kOrgSingleSeries, Kind::Radio, "&Single Series, Multiple Lines", "orgSingleSeries"},
         {kOrgSingleObservation, Kind::Radio, "Single Observation, &Multiple Lines", "orgSingleObservation"},
         dlg::EndGroup(),
         {CountField(kHeaderRows, "headerRows", "Header Rows Before Data/Labels")},
         {CountField(kSkipColumns, "skipColumns", "Columns to Skip")},
         {CountField(kBottomRow, "bottomRow", "Bottom Row")},
         {CountField(kRightColumn, "rightColumn", "Right Column")},
         {kSheet, Kind::Drop, "Sheet", "sheet", Place::LabelBeside, dlg::Width(155)},
         dlg::NextColumn(),
         {kDateGroup, Kind::Group, "Date/Calendar Handling", "dateGroup"},
         {kDateForm, Kind::Drop, "Format of Date Strings", "dateForm", dlg::Width(80)},
         {kFileDatesText - 1, Kind::Label, "File Dates", "fileDatesLabel"},
         {kScan, Kind::Button, "Scan", "scan", Place::Beside},
         {kFileDatesText, Kind::Label, "", "fileDates", wide, dlg::Height(16)},
         {kTargetDatesText - 1, Kind::Label, "Target Dates", "targetDatesLabel"},
         {kSetTarget, Kind::Button, "Set...", "setTarget", Place::Beside},
         {kTargetDatesText, Kind::Label, "", "targetDates", wide, dlg::Height(16)},
         {kResetWorkspace, Kind::Check, "Reset Workspace Dates", "resetWorkspace"},
         {kCompact, Kind::Drop, "Compact by", "compact", wide},
         dlg::EndGroup(),
         {kPreviewButton, Kind::Button, "Show Preview", "previewButton", Place::ButtonRow},
         {kPreview, Kind::Table, "", "preview", Place::Below, dlg::Width(400), dlg::Height(165)}});
    return t;
}

// The date form as the reader takes it: the default order is read without one.
const char* FormForReader(const std::string& form) {
    // The pointer leads into the caller's string, so it is good only while that string lives
    // unchanged.
    return DateFormNeedsOption(form) ? form.c_str() : nullptr;
}

// One run of the import dialog. The area, both calendars and the flags are kept here while the
// user works. WriteChoices copies them to the reader, whereas a change of organization or sheet
// and a guessed date form reach the reader at once.
class ImportDialogClass : public EDialog {
public:
    // Target and reader are kept by reference and must outlive the dialog.
    ImportDialogClass(EDataTarget& target, ETableRead& reader)
        : EDialog(ImportTable()), target_(target), reader_(reader) {}
    ~ImportDialogClass() override = default;

    void OnInit() override {
        SubclassItem(kOrgGroup);
        SubclassItem(kDateGroup);
        EnableItem(kOrgDown, reader_.AllowsOrganization0() != 0);
        EnableItem(kOrgAcross, reader_.AllowsOrganization1() != 0);
        EnableItem(kOrgSingleSeries, reader_.AllowsOrganization2() != 0);
        EnableItem(kOrgSingleObservation, false);
        area_.organization = reader_.Organization();
        // A reader may report an organization it does not allow; the first allowed one of 0 to 2
        // is then taken. If it reports 0 but allows 1 and 2, the dialog starts with 1. With none
        // allowed it stays 0.
        if (!OrganizationAllowed(area_.organization)) {
            area_.organization = 0;
            for (int k = 0; k < 3; ++k)
                if (OrganizationAllowed(k)) {
                    area_.organization = k;
                    break;
                }
        }
        SetRadioGroup(kOrgDown, 4, area_.organization);
        const bool skips = reader_.AllowsCellRange() != 0;
        for (const int item : {kHeaderRows, kHeaderSpin, kSkipColumns, kSkipSpin}) EnableItem(item, skips);
        SetItemText(kHeaderRows, "0");
        SetItemText(kSkipColumns, "0");
        WriteScannedSize();
        FillSheets();
        area_.headerRows = area_.skipColumns = 0;
        area_.bottomRow = reader_.rows;
        area_.rightColumn = reader_.columns;
        GuessDateForm();
        target_.FileCalendar(file_);
        target_.TargetCalendar(targetCalendar_);
        startFromTarget_ = target_.StartFromTarget() != 0;
        fixed_ = target_.TargetDatesFixed() != 0;
        WriteCalendarText(kTargetDatesText, targetCalendar_);
        WriteCalendarText(kFileDatesText, file_);
        const bool offersReset = target_.OffersCalendarReset() != 0;
        ShowItem(kResetWorkspace, offersReset);
        // Ticked at the start only for a target with neither dates nor panel. This is decided
        // before TakeFileDates, which may put the file's calendar in place of the target's own.
        if (offersReset) SetCheck(kResetWorkspace, !IsDated(targetCalendar_) && !IsPanel(targetCalendar_) ? 1 : 0);
        // Needs both calendars and fixed_, so it comes after they are read.
        TakeFileDates();
        if (fixed_) EnableItem(kSetTarget, false);
        FillComboBox(kCompact, kCompactionChoices);
        SetCombo(kCompact, RememberedCompactionPosition());
        // Compaction stays closed until DecideCompaction has compared the calendars, after a scan
        // for dates or a new target calendar. Until then offered_ is false and WriteChoices picks
        // the compaction code from the calendars alone.
        EnableItem(kCompactLabel, false);
        EnableItem(kCompact, false);
        ShowPreview(false);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify) {
            switch (item) {
            // The spin limits follow the scanned size: with 100 rows the header rows go from 0 to
            // 99 and the bottom row from 1 to 100. They do not relate the fields to one another;
            // ReadArea does that.
            case kHeaderSpin: StepIntegerField(item, kHeaderRows, code, 0, Highest(reader_.rows - 1), 0); break;
            case kSkipSpin: StepIntegerField(item, kSkipColumns, code, 0, Highest(reader_.columns - 1), 0); break;
            case kBottomSpin: StepIntegerField(item, kBottomRow, code, 1, Highest(reader_.rows), static_cast<long>(reader_.rows)); break;
            case kRightSpin:
                StepIntegerField(item, kRightColumn, code, 1, Highest(reader_.columns), static_cast<long>(reader_.columns));
                break;
            default: return 1;
            }
            RefreshPreview();
            return 1;
        }
        if (message != plat::kMsgCommand) return 1;
        if (item >= kOrgDown && item <= kOrgSingleObservation && code == plat::kNotifyClicked) {
            const int chosen = item - kOrgDown;
            // A click on the present organization does nothing, which spares a scan that would
            // reset the bounds the user typed.
            if (chosen != area_.organization && OrganizationAllowed(chosen)) {
                area_.organization = chosen;
                SetRadioGroup(kOrgDown, 4, chosen);
                if (reader_.SetOrganization(chosen)) Rescan(chosen == 1);
            }
            return 1;
        }
        if (item == kSheet && code == plat::kNotifyComboSelect) {
            // sheet_ is the sheet scanned last, so choosing it again does not scan.
            if (Combo(kSheet) != sheet_) Rescan(false);
            return 1;
        }
        if ((item == kHeaderRows || item == kSkipColumns || item == kBottomRow || item == kRightColumn) &&
            code == plat::kNotifyEditChange) {
            // While WriteScannedSize fills the two bound fields, holding_ keeps their change
            // messages from reading a half-updated pair.
            if (!holding_) RefreshPreview();
            return 1;
        }
        if (code != plat::kNotifyClicked) return 1;
        switch (item) {
        case kScan: Scan(); break;
        case kSetTarget: SetTarget(); break;
        case kPreviewButton: ShowPreview(!shown_); break;
        default: break;
        }
        return 1;
    }

    // Gives 0 when a field is out of range, with the focus on it, or when the user does not
    // confirm a target without dates. A yes counts as a decision about the target and sets
    // settled_, which the reader receives as targetSettled.
    int Validate() override {
        if (!ReadArea(area_, true)) return 0;
        if (!IsDated(targetCalendar_) && !IsPanel(targetCalendar_)) {
            if (!UICallbacks().AskYesNo("No dates are set for target. Is that correct?", 0)) return 0;
            settled_ = true;
        }
        return 1;
    }

    void OnClose() override { WriteChoices(); }

    DataPreviewTable* Grid() { return grid_.get(); }
    const ImportArea& Area() const { return area_; }

private:
    // Keeps a spin limit from going below zero: an empty sheet would otherwise give rows - 1 = -1.
    static long Highest(std::int64_t n) { return static_cast<long>(std::max<std::int64_t>(n, 0)); }

    bool OrganizationAllowed(int k) {
        switch (k) {
        case 0: return reader_.AllowsOrganization0() != 0;
        case 1: return reader_.AllowsOrganization1() != 0;
        case 2: return reader_.AllowsOrganization2() != 0;
        default: return false;
        }
    }

    QComboBox* ComboBox(int item) {
        return window ? qobject_cast<QComboBox*>(window->Control(ItemToControlId(item))) : nullptr;
    }
    int Combo(int item) {
        QComboBox* c = ComboBox(item);
        return c ? c->currentIndex() : -1;
    }
    void SetCombo(int item, int index) {
        // A position past the end of the list clears the selection instead, which matters for a
        // remembered position when the list is shorter.
        if (QComboBox* c = ComboBox(item)) c->setCurrentIndex(index < c->count() ? index : -1);
    }
    void ClearCombo(int item) {
        if (QComboBox* c = ComboBox(item)) c->clear();
    }

    void WriteScannedSize() {
        holding_ = true;
        SetItemTextf(kBottomRow, "%ld", static_cast<long>(reader_.rows));
        SetItemTextf(kRightColumn, "%ld", static_cast<long>(reader_.columns));
        holding_ = false;
    }

    // Without sheet names both the label and the list are disabled and sheet_ is left alone.
    // Otherwise the first sheet is selected, and sheet_ is set to match so that a later choice can
    // be compared with it.
    void FillSheets() {
        const std::vector<std::string> sheets = reader_.SheetNames();
        const bool any = !sheets.empty();
        EnableItem(kSheetLabel, any);
        EnableItem(kSheet, any);
        if (!any) return;
        ClearCombo(kSheet);
        for (const std::string& s : sheets) AddComboEntry(kSheet, s);
        SetCombo(kSheet, 0);
        sheet_ = 0;
    }

    void GuessDateForm() {
        const DateStatistics& s = reader_.dateStats;
        // A -1 in either of the first two maxima is taken as no dates found: the list says so, and
        // scanning for dates is closed as well.
        if (s.high[0] == -1 || s.high[1] == -1) {
            ClearCombo(kDateForm);
            AddComboEntry(kDateForm, "None Found");
            SetCombo(kDateForm, 0);
            EnableItem(kDateForm, false);
            EnableItem(kScan, false);
            return;
        }
        // The :: is needed: inside the class the plain name means this method, which hides the
        // free function that does the guessing.
        const std::string form = ::GuessDateForm(s);
        EnableItem(kScan, !form.empty());
        if (form.empty()) return;
        reader_.dateForm = form;
        reader_.ParseDateFormat(FormForReader(form));
        ClearCombo(kDateForm);
        AddComboEntry(kDateForm, form);
        SetCombo(kDateForm, 0);
        EnableItem(kDateForm, true);
    }

    void WriteCalendarText(int item, const CalendarInfo& c) { SetItemText(item, CalendarDescription(c)); }

    // A dated file gives an undated target its dates, unless the target's are fixed.
    void TakeFileDates() {
        if (!IsDated(file_)) return;
        if (!fixed_ && !IsDated(targetCalendar_) && !IsPanel(targetCalendar_)) {
            targetCalendar_ = file_;
            WriteCalendarText(kTargetDatesText, targetCalendar_);
            settled_ = true;
        }
        // Set for a dated file even when the target keeps its own calendar. Without file dates the
        // method has returned above, and the flag stays as it was.
        startFromTarget_ = true;
    }

    // Has to run again after either calendar changes, because WriteChoices relies on offered_ to
    // decide whether the list's choice counts.
    void DecideCompaction() {
        offered_ = OffersCompaction(file_, targetCalendar_);
        EnableItem(kCompactLabel, offered_);
        EnableItem(kCompact, offered_);
    }

    // Reads the four area fields; with complain, an alert and the focus on a bad one.
    bool ReadArea(ImportArea& out, bool complain) {
        // At least one row and one column are assumed, so an empty sheet still gives valid ranges:
        // header rows 0 to 0, bottom row 1 to 1.
        const std::int64_t rows = std::max<std::int64_t>(reader_.rows, 1), columns = std::max<std::int64_t>(reader_.columns, 1);
        ImportArea read = out;
        // The order matters: the header rows and skipped columns are read first because the lower
        // limits of the last two fields come from them. With 100 rows and 5 header rows, the
        // bottom row may be 6 to 100.
        const struct {
            int item;
            double low, high;
            std::int64_t* into;
        } fields[] = {{kHeaderRows, 0, static_cast<double>(rows - 1), &read.headerRows},
                      {kSkipColumns, 0, static_cast<double>(columns - 1), &read.skipColumns},
                      {kBottomRow, 1, static_cast<double>(rows), &read.bottomRow},
                      {kRightColumn, 1, static_cast<double>(columns), &read.rightColumn}};
        for (const auto& f : fields) {
            // The area keeps a row and a column: the bottom row below the header rows, the
            // right column right of the skipped ones.
            const double low = f.item == kBottomRow     ? static_cast<double>(read.headerRows + 1)
                               : f.item == kRightColumn ? static_cast<double>(read.skipColumns + 1)
                                                        : f.low;
            double v = 0;
            if (complain) {
                if (GetRealField(f.item, &v, low, f.high, 1) != 0) return false;
            } else {
                // Typing goes on: a field not yet a number in range leaves the area as it is.
                if (ParseNumberText(ItemText(f.item, 60).c_str(), &v, low, f.high, 1) != 0) return false;
            }
            *f.into = static_cast<std::int64_t>(v);
        }
        // The caller's area changes only once all four fields are good, so a failure halfway
        // leaves the former area whole.
        out = read;
        return true;
    }

    // While the preview shows: the area read again, the grid repainted when it changed.
    void RefreshPreview() {
        // A hidden preview does not follow typing, so area_ can lag behind the fields.
        // ShowPreview, Scan and Validate therefore read them again themselves.
        if (!shown_ || !grid_) return;
        ImportArea read = area_;
        if (!ReadArea(read, false)) return;
        const bool changed = read.headerRows != area_.headerRows || read.skipColumns != area_.skipColumns ||
                             read.bottomRow != area_.bottomRow || read.rightColumn != area_.rightColumn;
        area_ = read;
        if (changed) grid_->InvalidateWindow(nullptr);
    }

    // Scans again after a change of sheet or organization. Across the page the reader's sheet
    // setting is left as it is; otherwise the selected sheet's name is passed to it first, with a
    // missing selection counted as the first sheet.
    void Rescan(bool acrossPage) {
        sheet_ = std::max(0, Combo(kSheet));
        const std::vector<std::string> sheets = reader_.SheetNames();
        if (!acrossPage && sheet_ < static_cast<int>(sheets.size())) {
            reader_.sheetGiven = 1;
            reader_.sheetName = sheets[static_cast<std::size_t>(sheet_)];
        }
        RunReportingByAlert([&] { reader_.ScanForImport(); });
        // The size, the date form and the sheet list below all come from what the scan left in the
        // reader. The bounds go back to the full new size, while the header rows and skipped
        // columns stay as typed.
        WriteScannedSize();
        area_.bottomRow = reader_.rows;
        area_.rightColumn = reader_.columns;
        GuessDateForm();
        const bool any = !reader_.SheetNames().empty();
        EnableItem(kSheetLabel, any);
        EnableItem(kSheet, any);
        // Widths are fitted to the new cells in both cases. ShowNoSelection does it for a visible
        // grid and repaints too; a hidden one needs only the widths.
        if (grid_) {
            if (shown_) {
                grid_->ShowNoSelection();
                RefreshPreview();
            } else {
                grid_->FitColumnWidths();
            }
        }
    }

    void Scan() {
        if (!ReadArea(area_, true)) return;
        // The reader must know the area, the sheet and the organization before it derives dates,
        // so the choices are written now and not just on closing.
        WriteChoices();
        reader_.ParseDateFormat(FormForReader(reader_.dateForm));
        RunReportingByAlert([&] { reader_.DeriveFileDates(); });
        target_.FileCalendar(file_);
        WriteCalendarText(kFileDatesText, file_);
        TakeFileDates();
        DecideCompaction();
    }

    void SetTarget() {
        // The date dialog works on a copy, so cancelling it leaves the target's calendar and
        // settled_ untouched.
        CalendarInfo chosen = targetCalendar_;
        if (!RunNewSeriesDateDialog("Target", &chosen, startFromTarget_ ? 1 : 0)) return;
        targetCalendar_ = chosen;
        settled_ = true;
        WriteCalendarText(kTargetDatesText, targetCalendar_);
        DecideCompaction();
    }

    void WriteChoices() {
        reader_.organization = area_.organization;
        // The count of header rows doubles as the zero-based index of the first data row: 2 header
        // rows make rows 0 and 1 headers and data start at index 2.
        reader_.topRow = reader_.firstDataRow = area_.headerRows;
        reader_.leftColumn = area_.skipColumns;
        reader_.bottomRow = ReaderBound(area_.bottomRow, reader_.rows);
        reader_.rightColumn = ReaderBound(area_.rightColumn, reader_.columns);
        // The reset is passed on only with a target calendar that has dates or a panel, even if
        // the box is ticked.
        reader_.resetCalendar = IsChecked(kResetWorkspace) && (IsDated(targetCalendar_) || IsPanel(targetCalendar_)) ? 1 : 0;
        reader_.targetCalendar = targetCalendar_;
        reader_.targetSettled = settled_ ? 1 : 0;
        reader_.startFromTarget = startFromTarget_ ? 1 : 0;
        // The reader counts compaction choices from 1, so list position 2 becomes 3. The 0 is for
        // two dated calendars with no compaction offered, and the remaining codes map panel to
        // panel or ignore dates.
        if (offered_) {
            RememberedCompactionPosition() = std::max(0, Combo(kCompact));
            reader_.compaction = RememberedCompactionPosition() + 1;
        } else if (IsDated(file_) && IsDated(targetCalendar_)) {
            reader_.compaction = 0;
        } else {
            reader_.compaction = IsPanel(file_) && IsPanel(targetCalendar_) ? kMapPanels : kMapNoDates;
        }
        const int sheet = Combo(kSheet);
        const std::vector<std::string> sheets = reader_.SheetNames();
        // The first sheet is expressed by clearing the name, as is having no selection or no
        // sheets; only a later sheet is passed by name.
        if (sheet > 0 && sheet < static_cast<int>(sheets.size())) {
            reader_.sheetGiven = 1;
            reader_.sheetName = sheets[static_cast<std::size_t>(sheet)];
        } else {
            reader_.ClearSheetName();
        }
    }

    // The grid is made the first time it is shown and kept when hidden, so showing it again just
    // reads the fields and refits it. OnInit calls this with false, which hides the empty place
    // without making a grid.
    void ShowPreview(bool on) {
        if (on && !grid_) {
            grid_ = std::make_unique<DataPreviewTable>(area_, reader_);
            AttachTable(kPreview, grid_.get());
        }
        shown_ = on;
        if (grid_) {
            ShowItem(kPreview, on);
            if (on) {
                RefreshPreviewArea();
                grid_->ShowNoSelection();
            }
        } else {
            ShowItem(kPreview, false);
        }
        SetItemText(kPreviewButton, on ? "Hide Preview" : "Show Preview");
        // The dialog takes the grid's room while it shows and gives it back when it hides.
        if (window && window->layout()) window->layout()->activate();
    }

    void RefreshPreviewArea() {
        ImportArea read = area_;
        if (ReadArea(read, false)) area_ = read;
    }

    EDataTarget& target_;
    ETableRead& reader_;
    // The last area accepted. Bottom row and right column count from 1 and are included, which
    // makes them exclusive ends for zero-based indices.
    ImportArea area_;
    std::unique_ptr<DataPreviewTable> grid_;
    CalendarInfo file_, targetCalendar_;
    // settled_ means the target's calendar was chosen, confirmed as undated or taken from the
    // file; offered_ that the compaction list is open; holding_ that the dialog itself is writing
    // the bound fields.
    bool startFromTarget_ = false, fixed_ = false, settled_ = false, offered_ = false, shown_ = false, holding_ = false;
    int sheet_ = 0;
};

}  // namespace

std::string CalendarDescription(const CalendarInfo& c) {
    char frequency[64];
    DescribeFrequency(c, frequency, sizeof frequency);
    if (!IsDated(c) && !IsPanel(c)) return std::string(frequency) + " Data";
    return std::string(frequency) + " Data From " + TrimmedDateLabel(1, c);
}

// Returns a reference so that WriteChoices can store through it. The zero-based position lasts as
// long as the program runs, and the next dialog starts from it.
int& RememberedCompactionPosition() {
    static int position = 0;
    return position;
}

// The preview grid.

DataPreviewTable::DataPreviewTable(const ImportArea& area, ETableRead& reader) : area_(area), reader_(reader) {
    FitColumnWidths();
}

// Widths are in characters: the longest text counted up to 30, plus 1, and at least 6. A longest
// text of 12 gives 13, and one of 50 gives 31.
void DataPreviewTable::FitColumnWidths() {
    const CellGrid& grid = reader_.Grid();
    widths_.assign(static_cast<std::size_t>(std::max<std::int64_t>(grid.Columns(), 0)), 6);
    // A sheet may be long: the widths come from its first rows.
    const std::int64_t rows = std::min<std::int64_t>(grid.Rows(), 200);
    for (std::int64_t c = 0; c < grid.Columns(); ++c)
        for (std::int64_t r = 0; r < rows; ++r) {
            const int n = static_cast<int>(std::min<std::size_t>(PreviewCellText(reader_, r, c).size(), 30));
            int& w = widths_[static_cast<std::size_t>(c)];
            w = std::max(w, n + 1);
        }
}

void DataPreviewTable::ShowNoSelection() {
    // Fitting comes first because ColumnWidth answers from widths_.
    FitColumnWidths();
    UpdateExtents();
    InvalidateWindow(nullptr);
}

void DataPreviewTable::GetDimensions(std::int64_t& rows, std::int64_t& columns) {
    rows = reader_.Grid().Rows();
    columns = reader_.Grid().Columns();
}

// Indices start at 0. With 2 header rows and bottom row 10, rows 2 to 9 are inside, which the grid
// labels Row 3 to Row 10.
bool DataPreviewTable::InsideArea(std::int64_t row, std::int64_t column) const {
    return row >= area_.headerRows && column >= area_.skipColumns && row < area_.bottomRow && column < area_.rightColumn;
}

// Numbers and missing values get alignment 1, text and empty cells 0. Cells outside the import
// area take the label colours, so the user sees what will be left out.
int DataPreviewTable::GetCellText(std::int64_t row, std::int64_t column, std::string& text, CellFormat& format) {
    text = PreviewCellText(reader_, row, column);
    const CellGrid::Cell* cell = reader_.Grid().At(row, column);
    format.alignment = cell && (cell->kind == kCellReal || cell->kind == kCellMissing) ? 1 : 0;
    format.spanEnd = kSpanNone;
    format.selected = 0;
    return InsideArea(row, column) ? kCellOrdinary : kCellLabelColours;
}

int DataPreviewTable::GetColumnLabel(std::int64_t column, std::string& text, int& alignment) {
    char label[32];
    std::snprintf(label, sizeof label, "Col %d", static_cast<int>(column + 1));
    text = label;
    alignment = 2;
    return 0;
}

int DataPreviewTable::GetRowLabel(std::int64_t row, std::string& text, int& alignment) {
    char label[32];
    std::snprintf(label, sizeof label, "Row %d", static_cast<int>(row + 1));
    text = label;
    alignment = 0;
    return 0;
}

int DataPreviewTable::ColumnWidth(std::int64_t column) {
    // A column beyond the fitted widths falls back to 6 characters, so an index that widths_ does
    // not cover is never looked up.
    const int chars = column >= 0 && column < static_cast<std::int64_t>(widths_.size()) ? widths_[static_cast<std::size_t>(column)] : 6;
    return TextWidth(std::max(chars, 6), '0');
}

int DataPreviewTable::RowLabelWidth() { return TextWidth(12, '0'); }

std::string PreviewCellText(ETableRead& reader, std::int64_t row, std::int64_t column) {
    const CellGrid& grid = reader.Grid();
    const CellGrid::Cell* cell = grid.At(row, column);
    if (!cell) return {};
    char buffer[64];
    switch (cell->kind) {
    // Ten significant digits are shown, so the preview may be shorter than the stored number:
    // 1234567.891234 appears as 1234567.891.
    case kCellReal: std::snprintf(buffer, sizeof buffer, "%.10g", cell->number); return buffer;
    case kCellMissing: return "NA";
    case kCellText: return grid.TextOf(*cell);
    default: return {};
    }
}

// Does without the dialog what it otherwise does in steps: scan, guess the date form, derive the
// file's dates. Gives 0 only when the scan fails.
int PrepareImportScan(ETableRead& reader) {
    if (!reader.ScanForImport()) return 0;
    reader.dateForm = ::GuessDateForm(reader.dateStats);
    reader.ParseDateFormat(FormForReader(reader.dateForm));
    // The message handler is empty, so a message it receives is not shown, and the result is 1
    // whether or not dates were found.
    RunInDialogErrorMode([](void* r) { static_cast<ETableRead*>(r)->DeriveFileDates(); }, &reader, [](const char*) {});
    return 1;
}

int RunImportDialog(EDataTarget& target) {
    auto* reader = dynamic_cast<ETableRead*>(target.reader);
    // A reader that is not a table reader has nothing to set here, so the answer is 1, as if
    // accepted, and no dialog opens.
    if (!reader) return 1;
    ImportDialogClass dialog(target, *reader);
    return dialog.RunModal() == 1 ? 1 : 0;
}

int AskFileDates(EDataTarget& target) {
    EBaseRead& reader = *target.reader;
    // The dialog starts from the file's calendar and edits the reader's target calendar in place.
    // The target must have a reader, as it is used without a test.
    reader.targetCalendar = reader.fileCalendar;
    return RunNewSeriesDateDialog("Data File", &reader.targetCalendar, reader.startFromTarget) == 1 ? 1 : 0;
}
