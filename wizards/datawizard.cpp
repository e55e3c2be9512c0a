/*
 * Writes the OPEN DATA, CALENDAR and DATA lines that read series from a file. One path takes the
 * series selected in the last active Vosk data file window, merges their calendars and asks for
 * the target dates and range. The other has the user choose a file, scans it with the reader for
 * its kind, runs the import dialog, names the series and turns the reader's settings into options.
 * Both express the range in the target calendar and give DATA the start, the end and then the
 * names. Text is inserted after the last question, so giving up writes nothing.
 */
#include "wizards/datawizard.h"

#include <algorithm>

#include "windows/datafiledoc.h"
#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/files.h"
#include "core/units.h"
#include "core/errors.h"
#include "formats/tableread.h"
#include "framework/filedialogs.h"
#include "language/symbols.h"
#include "language/types.h"
#include "windows/importguess.h"
#include "core/datelabels.h"
#include "core/dates.h"
#include "core/state.h"
#include "core/uicallbacks.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "framework/dialog.h"
#include "platform/gui/dialogwindow.h"
#include "windows/datedialog.h"
#include "windows/importdialog.h"
#include "wizards/calendarwizard.h"
#include "wizards/wizardtext.h"

namespace {

enum VoskWizardItem { kTargetText = 4, kSetTarget = 5, kFirst = 7, kFirstSpin = 8, kLast = 9, kLastSpin = 10,
                      kCompactLabel = 11, kCompact = 12 };

// A calendar of another frequency number within its type, its start moved onto it.
CalendarInfo WithFrequency(CalendarInfo c, std::int32_t n) {
    // Only a calendar with periods per year has its start period moved. From quarterly to monthly,
    // period 3 becomes (3-1)*12/4+1 = 7; from monthly to quarterly, period 8 becomes 7*4/12+1 = 3,
    // as the division drops the remainder. The tests for positive numbers also keep a zero out of
    // the division.
    if (c.type == kCalPeriodsPerYear && c.frequency > 0 && n > 0)
        c.startPeriod = static_cast<std::int16_t>((c.startPeriod - 1) * n / c.frequency + 1);
    c.frequency = n;
    return c;
}

// The calendar a series' calendar and the merged one share.
CalendarInfo SharedCalendar(const CalendarInfo& s, const CalendarInfo& m) {
    // Looks for a calendar coarse enough for both. With the same type the two frequencies decide;
    // with different types the type tests further down do.
    if (s.type == m.type) {
        if (s.frequency == m.frequency) return s;
        const std::int32_t n = s.frequency, k = m.frequency;
        // Here a larger number means finer data, so the smaller one is shared if it divides the
        // other: 12 and 4 give 4. Numbers that do not divide, such as 4 and 6, fall back to 1.
        if (s.type == kCalPeriodsPerYear || s.type == kCalDaysPerWeek)
            return WithFrequency(s, n % k == 0 ? k : k % n == 0 ? n : 1);
        // For the remaining types a larger number means coarser data, so the rule is reversed: 2
        // and 6 give 6, while 2 and 3, which do not divide, give their product 6.
        return WithFrequency(s, n % k == 0 ? n : k % n == 0 ? k : n * k);
    }
    // The order of these tests matters: a calendar of several years wins over periods within a
    // year, and either wins over the daily and weekly types. What remains is brought to seven-day
    // periods, keeping the start of s.
    if (s.type == kCalEveryNYears) return s;
    if (m.type == kCalEveryNYears) return m;
    if (s.type == kCalPeriodsPerYear) return s;
    if (m.type == kCalPeriodsPerYear) return m;
    CalendarInfo weekly = s;
    weekly.type = kCalEveryNDays;
    weekly.frequency = 7;
    return weekly;
}

const dlg::DialogTable& VoskFileTable() {
    using dlg::Kind;
    using dlg::Place;
    // Each spin must be numbered one above its edit field, because OnItemEvent finds the field as
    // item - 1.
    static const dlg::DialogTable t(
        "Vosk Data File Wizard",
        {{3, Kind::Label, "Target Dates", "targetTitle"},
         {kTargetText, Kind::Label, "", "target", dlg::Width(170)},
         {kSetTarget, Kind::Button, "Set...", "setTarget"},
         {6, Kind::Label, "Range of Data to Read", "rangeTitle"},
         {kFirst, Kind::Edit, "", "first"},
         {kFirstSpin, Kind::Spin, "", "firstSpin"},
         {kLast, Kind::Edit, "", "last", Place::Beside},
         {kLastSpin, Kind::Spin, "", "lastSpin"},
         {kCompact, Kind::Drop, "Compact by", "compact", Place::LabelBeside, dlg::Width(100)}});
    return t;
}

// target_ is the calendar in which the date fields are read and shown, file_ the merged calendar
// of the chosen series. The caller picks up start, end, compaction and the target after RunModal.
// merged_ is a reference, so the merged series must outlive the dialog.
class VoskWizardClass : public WizardDialogClass {
public:
    explicit VoskWizardClass(const MergedSeries& merged)
        : WizardDialogClass(VoskFileTable()), merged_(merged) {}

    void OnInit() override {
        file_ = merged_.calendar;
        target_ = context.calendar;
        workspaceDated_ = IsDated(target_) || IsPanel(target_);
        // A workspace that has dates or a panel fixes the target, and no CALENDAR line will be
        // written. Otherwise the file's own calendar is proposed and targetSet_ asks for that
        // line.
        if (workspaceDated_) {
            EnableItem(kSetTarget, false);
            targetSet_ = false;
        } else {
            target_ = file_;
            targetSet_ = true;
        }
        SetItemText(kTargetText, CalendarDescription(target_));
        FillComboBox(kCompact, kCompactionChoices);
        SetComboIndex(kCompact, RememberedCompactionPosition());
        DecideCompaction();
        SetDateField(kFirst, target_, FileStart(), 1, kNoDate, 1);
        SetDateField(kLast, target_, FileEnd(), 1, kNoDate, 1);
    }

    // The first entry is mapped with true and the last with false, here and wherever else a range
    // is moved between calendars. The result is held at 1 or above, since the target has no entry
    // before its start.
    std::int64_t FileStart() const { return std::max<std::int64_t>(1, MapEntryToCalendar(1, file_, target_, true)); }
    std::int64_t FileEnd() const {
        return std::max<std::int64_t>(1, MapEntryToCalendar(merged_.count, file_, target_, false));
    }

    void DecideCompaction() {
        // Series of mixed frequency need compaction whatever the target is; otherwise the
        // comparison of file and target decides. This must run again whenever target_ changes.
        offered_ = merged_.mixed || CompareCalendarFrequency(file_, target_) == 1;
        EnableItem(kCompactLabel, offered_);
        EnableItem(kCompact, offered_);
    }

    void SetTarget() {
        // The dates are read before the target dialog opens, while the fields still belong to the
        // old calendar. A field that does not read stays kNoDate and is not rewritten below.
        std::int64_t first = kNoDate, last = kNoDate;
        if (GetDateField(kFirst, target_, 1, kNoDate, &first, 0) < 0) first = kNoDate;
        if (GetDateField(kLast, target_, 1, kNoDate, &last, 0) < 0) last = kNoDate;
        // The dialog works on a copy, so cancelling leaves target_ as it was.
        CalendarInfo chosen = target_;
        if (!RunNewSeriesDateDialog("Target", &chosen, 1)) return;
        // The old calendar is needed after the change, to carry the two dates over from it to the
        // new one.
        const CalendarInfo old = target_;
        target_ = chosen;
        targetSet_ = true;
        SetItemText(kTargetText, CalendarDescription(target_));
        if (first != kNoDate) SetDateField(kFirst, target_, MapEntryToCalendar(first, old, target_, true), 1, kNoDate, 1);
        if (last != kNoDate) SetDateField(kLast, target_, MapEntryToCalendar(last, old, target_, false), 1, kNoDate, 1);
        DecideCompaction();
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kFirstSpin || item == kLastSpin)) {
            CheckDateField(item - 1, code, target_, 1, kNoDate, item == kFirstSpin ? FileStart() : FileEnd());
            return 1;
        }
        if (item == kSetTarget) SetTarget();
        return 1;
    }

    int Validate() override {
        if (!IsDated(target_) && !IsPanel(target_)) {
            if (!UICallbacks().AskYesNo("No dates are set for target. Is that correct?", 0)) return 0;
            // An undated target the user has confirmed is still written as a CALENDAR instruction.
            targetSet_ = true;
        }
        std::int64_t first = kNoDate, last = kNoDate;
        if (GetDateField(kFirst, target_, 1, kNoDate, &first, 1) != 0) return 0;
        // The end may not come before the start, because first is the lower bound for reading
        // last.
        if (GetDateField(kLast, target_, first, kNoDate, &last, 1) != 0) return 0;
        start = first;
        end = last;
        return 1;
    }

    void OnClose() override {
        compaction = 0;
        if (offered_) {
            RememberedCompactionPosition() = std::max(0, ComboIndex(kCompact));
            // Codes start at 1, so the first choice, position 0, becomes 1, AVERAGE. Code 0 means
            // that no COMPACT option is written.
            compaction = RememberedCompactionPosition() + 1;
        }
    }

    CalendarInfo Target() const { return target_; }
    bool TargetSet() const { return targetSet_; }
    std::int64_t start = 1, end = 1;
    int compaction = 0;

private:
    const MergedSeries& merged_;
    CalendarInfo file_, target_;
    bool workspaceDated_ = false, targetSet_ = false, offered_ = false;
};

}  // namespace

// Takes codes from 1 to 7 and gives an empty text for any other. The order must match
// kCompactionChoices, as the code is the position in that list plus 1.
const char* CompactionKeyword(int code) {
    static const char* const keywords[] = {"AVERAGE", "GEOMETRIC", "SUM", "MAXIMUM", "MINIMUM", "FIRST", "LAST"};
    return code >= 1 && code <= 7 ? keywords[code - 1] : "";
}

// Takes in one series at a time. start and end are entries of the calendar merged so far and close
// in on the range that all series share.
MergedSeries MergeSeriesCalendars(const std::vector<DataEntry>& series) {
    MergedSeries out;
    if (series.empty()) return out;
    CalendarInfo merged = series[0].calendar;
    std::int64_t start = 1, end = series[0].count;
    out.names.push_back(series[0].name);
    for (std::size_t k = 1; k < series.size(); ++k) {
        const DataEntry& s = series[k];
        out.names.push_back(s.name);
        // The later start and the earlier end leave the overlap: if 1 to 100 meets a series that
        // maps to 11 to 120, the range becomes 11 to 100.
        start = std::max(start, MapEntryToCalendar(1, s.calendar, merged, true));
        end = std::min(end, MapEntryToCalendar(s.count, s.calendar, merged, false));
        // Once set, mixed stays set, since one series of another frequency is enough to need
        // compaction.
        if (!out.mixed) {
            const int compared = CompareCalendarFrequency(s.calendar, merged);
            out.mixed = compared == 1 || compared == 9;
        }
        const CalendarInfo shared = SharedCalendar(s.calendar, merged);
        // Both ends must be moved to the shared calendar before it replaces merged, because the
        // mapping starts from the old one.
        start = MapEntryToCalendar(start, merged, shared, true);
        end = MapEntryToCalendar(end, merged, shared, false);
        merged = shared;
    }
    // The calendar is moved so that its entry 1 is the first common observation. The count is then
    // end - start + 1, so 11 to 100 gives 90, and series without an overlap give 0.
    CalendarShiftStart(merged, start);
    out.calendar = merged;
    out.count = std::max<std::int64_t>(0, end - start + 1);
    return out;
}

void RunVoskDataWizard() {
    VoskDataFileDocument* window = VoskDataFileDocument::LastActive();
    if (!window) {
        UICallbacks().Alert("Open the file with File-Open\nSelect the series you want to read\nThen choose this wizard");
        return;
    }
    std::vector<DataEntry> chosen;
    for (const std::int64_t number : window->SelectedEntryNumbers()) chosen.push_back(window->List().Entry(number));
    if (chosen.empty()) {
        UICallbacks().Alert("In the Vosk Data File Window, select the series you want to read\nThen choose this wizard");
        return;
    }
    // Kept in a local variable because the dialog holds a reference to it.
    const MergedSeries merged = MergeSeriesCalendars(chosen);
    VoskWizardClass dialog(merged);
    if (dialog.RunModal() != 1) return;
    NewWizardArrays();
    WizardText text;
    WizardInsertion insertion(text);
    // The lines go in the order in which they have to run: the file is opened, the calendar is
    // set, and DATA then reads by the dates of that calendar.
    if (text.target) text.target->InsertText("OPEN DATA \"" + window->Path() + "\"\n");
    if (dialog.TargetSet()) ComposeCalendarInstruction(text, dialog.Target());
    // start and end are entries of the target calendar, so their labels must be made with that
    // calendar and not with the file's.
    WizardParameters->Add(TrimmedDateLabel(dialog.start, dialog.Target()).c_str());
    WizardParameters->Add(TrimmedDateLabel(dialog.end, dialog.Target()).c_str());
    for (const std::string& name : merged.names) WizardParameters->Add(name.c_str());
    // The keyword DATA reads for the native format.
    InstructionText options("DATA");
    options.Value("FORMAT", "VKD");
    if (dialog.compaction > 0) options.Choice("COMPACT", CompactionKeyword(dialog.compaction));
    text.ComposeInstruction(options, WizardParameters.get());
}

namespace {

// The kind the other-formats wizard offers first: the one chosen last.
struct DataFileChoices {
    // Kind 2 is the text file entry, which FormatOfKind turns into kFormatPrn.
    int kind = 2;
};

// The reader of a file-dialog kind: text files are labelled text.
DataFormatCode FormatOfKind(int kind) { return kind == 2 ? kFormatPrn : static_cast<DataFormatCode>(kind); }

// The side the other-formats wizard lays a file out for: the workspace, whose dates may be
// reset from the file.
class DataWiz final : public EDataTarget {
public:
    int OffersCalendarReset() override { return 1; }
    int TargetDatesFixed() override { return 0; }

    // The name of series number (from 0): its label, a name typed for a file without one,
    // or none (skipped). false when the user gave up.
    bool AddSeriesName(const std::string& label, std::int64_t number) {
        std::string name = label;
        for (;;) {
            // Remembers where the name came from, because a clash is handled differently: a label
            // from the file is skipped, while a typed name is asked for again.
            const bool typed = name.empty();
            if (typed) {
                // listFrom_ is the series at which the current list of names began, so with 3
                // there, series 5 takes listed[2]. When the list runs out, or none exists, the
                // user is asked and a new list begins at this series.
                const std::int64_t fromList = number - listFrom_;
                std::vector<std::string>& listed = TheWizardState().seriesNames;
                if (listFrom_ >= 0 && fromList >= 0 && fromList < static_cast<std::int64_t>(listed.size())) {
                    name = listed[static_cast<std::size_t>(fromList)];
                } else {
                    listFrom_ = number;
                    listed.clear();
                    if (!RunGetNameDialog(name, number + 1)) return false;
                    // A typed name means that the file has no label line. This setting later
                    // changes the count of observations and switches the LABELS option off.
                    reader->labels = 0;
                }
            }
            const SymbolEntry* e = LookupSymbol(name.c_str());
            const bool routine = e && (e->kind == kSymbolProcedure || e->kind == kSymbolPendingProcedure ||
                                       e->kind == kSymbolMissingProcedure || e->kind == kSymbolFunction ||
                                       e->kind == kSymbolUserFunction);
            // A name can be used if it is unknown, or if it is a series or still without a type.
            // The routine kinds are excluded first, so that their type is not looked at.
            if (!e || (!routine && (KindOf(e->type) == kKindSeries || e->type == kTypeUndefined))) {
                names.push_back(name);
                return true;
            }
            char text[200];
            std::snprintf(text, sizeof text, "%s is already in use as a %s.\n", name.c_str(), SymbolKindText(*e).c_str());
            if (!typed) {
                UICallbacks().Alert((std::string(text) +
                                     "Name is being skipped.\nIf you need the series, you'll have to correct the file").c_str());
                // Returning true without adding the name lets the remaining series be named.
                return true;
            }
            UICallbacks().Alert((std::string(text) + "Please try again.").c_str());
            name.clear();
            // Forgetting the list makes the next pass ask the user, instead of taking the same
            // unusable name from it again.
            listFrom_ = -1;
        }
    }

    std::vector<std::string> names;

private:
    std::int64_t listFrom_ = -1;
};

// The label of a line of the chosen area (a column down the page, a row across): the text
// of its first cell; none when that cell holds a number, a date or nothing.
std::string LineLabel(ETableRead& reader, std::int64_t row, std::int64_t column) {
    // The cell has to be read first, because the text buffer holds what this call found.
    const int kind = reader.GetCell(row, column);
    if (kind != kCellText) return {};
    return reader.CellTextBuffer();
}

// The series of the chosen area named in order; false when the user gave up. count is
// the number of observations each line holds.
bool NameAreaSeries(ETableRead& reader, DataWiz& wiz, std::int64_t& count) {
    // Settles the edges of the area, counted from 0. A negative bottom or right edge means up to
    // the last row or column, and larger values are cut to the size of the table.
    const std::int64_t top = std::max<std::int64_t>(reader.topRow, 0), left = std::max<std::int64_t>(reader.leftColumn, 0);
    const std::int64_t bottom = reader.bottomRow < 0 ? reader.rows - 1 : std::min(reader.bottomRow, reader.rows - 1);
    const std::int64_t right = reader.rightColumn < 0 ? reader.columns - 1 : std::min(reader.rightColumn, reader.columns - 1);
    // Dates take up the first column, or the first row when series run across, so naming starts
    // one line later. With columns 0 to 4 and dates, the series are columns 1 to 4.
    const std::int64_t dates = reader.fileDates ? 1 : 0;
    const int org = reader.organization;
    std::vector<std::pair<std::int64_t, std::int64_t>> cells;
    if (org == 0)
        for (std::int64_t c = left + dates; c <= right; ++c) cells.emplace_back(top, c);
    else if (org == 1)
        for (std::int64_t r = top + dates; r <= bottom; ++r) cells.emplace_back(r, left);
    else
        cells.emplace_back(top, left);
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (!wiz.AddSeriesName(LineLabel(reader, cells[k].first, cells[k].second), static_cast<std::int64_t>(k))) return false;
    // Must be read after the loop above, since AddSeriesName sets labels to 0 when a name is
    // typed.
    const std::int64_t labelLine = reader.labels ? 1 : 0;
    // With series in columns the count is the number of rows less the label row: rows 0 to 100
    // with labels give 100. A date column does not reduce it, as it takes no row.
    if (org == 0) count = bottom - top + 1 - labelLine;
    else if (org == 1) count = right - left + 1 - labelLine;
    else count = (bottom - top + 1) * (right - left + 1) - labelLine;
    count = std::max<std::int64_t>(count, 0);
    return true;
}

// The options of the DATA line for the reader's settings.
void AddReaderOptions(EBaseRead& reader, InstructionText& options) {
    options.Value("FORMAT", reader.FormatName());
    if (!reader.labels) options.SwitchOff("LABELS");
    if (reader.AllowsOrganization1())
        options.Choice("ORG", reader.organization == 0 ? "COLUMNS" : reader.organization == 1 ? "ROWS" : "MULTIPLEROWS");
    if (reader.sheetGiven && !reader.sheetName.empty()) options.Value("SHEET", "\"" + reader.sheetName + "\"");
    // Reader positions count from 0 and the options from 1, so a first data row of 3 is written as
    // TOP=4. Position 0 is the natural start and needs no option.
    if (reader.firstDataRow > 0) options.Integer("TOP", reader.firstDataRow + 1);
    if (reader.leftColumn > 0) options.Integer("LEFT", reader.leftColumn + 1);
    // -999 marks an edge that was not set, as RunDataWizardOn leaves it at the start.
    if (reader.bottomRow != -999) options.Integer("BOTTOM", reader.bottomRow + 1);
    if (reader.rightColumn != -999) options.Integer("RIGHT", reader.rightColumn + 1);
    if (reader.compaction > 0) options.Choice("COMPACT", CompactionKeyword(reader.compaction));
    if (!reader.dateForm.empty() && DateFormNeedsOption(reader.dateForm))
        options.Value("DATEFORM", "\"" + reader.dateForm + "\"");
}

}  // namespace

void RunDataWizardOn(const std::string& path, int kind) {
    // Names typed in an earlier run must not be taken for the series of this file.
    TheWizardState().seriesNames.clear();
    if (path.find('"') != std::string::npos) {
        UICallbacks().Alert("The file's name holds a double quote: the program line cannot name it");
        return;
    }
    const DataFormatCode code = FormatOfKind(kind);
    std::unique_ptr<EBaseRead> reader = CreateReaderForFormat(code);
    auto* table = dynamic_cast<ETableRead*>(reader.get());
    // The area and the scan below need a table reader; for a reader of another sort the wizard
    // ends without writing.
    if (!table) return;
    UNIT unit("DATA");
    unit.SetMode(FormatIsBinary(code) ? kUnitBinary : 0);
    unit.SetFileName(path.c_str());
    unit.SetQuiet(true);
    // Closes the unit on every way out of the function. It is declared after the unit, so it is
    // destroyed first, while the unit still exists.
    struct Closer {
        UNIT& u;
        ~Closer() { u.CloseQuietly(); }
    } closer{unit};
    DataWiz wiz;
    wiz.reader = reader.get();
    reader->target = &wiz;
    // The area starts as the whole table: top and left at 0, bottom and right not set.
    reader->topRow = reader->firstDataRow = reader->leftColumn = 0;
    reader->bottomRow = reader->rightColumn = -999;
    reader->labels = 1;
    reader->startFromTarget = 0;
    reader->targetCalendar = TakeWizardContext().calendar;
    // A file the reader cannot scan is not of the kind chosen: one alert says so.
    bool scanned = false;
    if (unit.Open()) {
        reader->SetUnit(&unit);
        struct Scan {
            ETableRead* table;
            bool* scanned;
        } scan{table, &scanned};
        // The scan is given as a lambda without captures, so the reader and the result flag travel
        // through the Scan struct. The empty handler swallows the error text, and scanned stays
        // false if the scan breaks off.
        RunInDialogErrorMode([](void* c) {
            auto* s = static_cast<Scan*>(c);
            *s->scanned = PrepareImportScan(*s->table) != 0;
        }, &scan, [](const char*) {});
    }
    if (!scanned) {
        char text[200];
        std::snprintf(text, sizeof text, "File isn't %s\nDid you choose the correct file type?", reader->Description());
        UICallbacks().Alert(text);
        return;
    }
    if (!RunImportDialog(wiz)) return;
    if (reader->sheetGiven && reader->sheetName.find('"') != std::string::npos) {
        UICallbacks().Alert("The sheet's name holds a double quote: the program line cannot name it");
        return;
    }
    // The file's dates in the area chosen, read as the DATA line will read them.
    reader->ParseDateFormat(DateFormNeedsOption(reader->dateForm) ? reader->dateForm.c_str() : nullptr);
    if (!RunReportingByAlert([&] { table->DeriveFileDates(); })) return;
    // The user is asked for dates only if the file yielded none and the target has not been
    // settled yet.
    if (!reader->fileDates && !reader->targetSettled && !AskFileDates(wiz)) return;
    std::int64_t count = 0;
    if (!NameAreaSeries(*table, wiz, count)) return;
    const CalendarInfo& target = reader->targetCalendar;
    // Without usable dates on both sides the range is simply 1 to count. With them the first and
    // last entries are mapped to the target, and neither may fall below 1.
    std::int64_t start = 1, end = count;
    if (reader->fileDates && (IsDated(target) || IsPanel(target))) {
        start = std::max<std::int64_t>(1, MapEntryToCalendar(1, reader->fileCalendar, target, true));
        end = std::max<std::int64_t>(1, MapEntryToCalendar(count, reader->fileCalendar, target, false));
    }
    NewWizardArrays();
    InstructionText options("DATA");
    // The options are collected after the series are named, because typed names switch the
    // reader's labels off.
    AddReaderOptions(*reader, options);
    WizardParameters->Add(TrimmedDateLabel(start, target).c_str());
    WizardParameters->Add(TrimmedDateLabel(end, target).c_str());
    for (const std::string& name : wiz.names) WizardParameters->Add(name.c_str());
    WizardText text;
    WizardInsertion insertion(text);
    if (text.target) text.target->InsertText("OPEN DATA \"" + path + "\"\n");
    if (reader->resetCalendar) ComposeCalendarInstruction(text, target);
    text.ComposeInstruction(options, WizardParameters.get());
}

void RunDataWizard() {
    static const std::vector<int> kinds = FormatsOffered(FormatList::kDataWizard);
    int& rememberedKind = RememberedChoices<DataFileChoices>().kind;
    std::FILE* file = nullptr;
    if (GetFileName(file, nullptr, "Select Data File", kinds.data(), rememberedKind, kFileBinary) < 1) return;
    // The dialog hands over an open file, but RunDataWizardOn opens the path through a UNIT of its
    // own, so this handle is closed first.
    std::fclose(file);
    rememberedKind = ChosenFileKind;
    RunDataWizardOn(ChosenFilePath, ChosenFileKind);
}
