/*
 * Writes the instructions that read selected series of a native data file into the workspace.
 * RunVoskDataWizard takes the selection from the last active data file window, and
 * MergeSeriesCalendars reduces it to one calendar and the range all the series cover.
 * VoskWizardClass then lets the user settle target dates, range and compaction, and its results
 * become an OPEN DATA line, a calendar instruction when the target was set here, and a DATA
 * instruction. Dates are handled as entry numbers, which mean something only together with their
 * calendar, so each change of calendar has to map them.
 */
#include "app/datawizard.h"

#include <algorithm>

#include "app/datafiledoc.h"
#include "app/wizardbase.h"
#include "core/datelabels.h"
#include "core/dates.h"
#include "core/state.h"
#include "core/uicallbacks.h"
#include "formats/reader.h"
#include "framework/dialog.h"
#include "platform/gui/dialogwindow.h"
#include "windows/datedialog.h"
#include "wizards/calendarwizard.h"
#include "wizards/wizardtext.h"

namespace {

// A spin button's number must be one above that of its date field, because OnItemEvent finds the
// field as item - 1: 8 leads to 7 and 10 to 9.
enum VoskWizardItem { kTargetText = 4, kSetTarget = 5, kFirst = 7, kFirstSpin = 8, kLast = 9, kLastSpin = 10,
                      kCompactLabel = 11, kCompact = 12 };

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;

// The compaction position offered first, shared with the import dialog.
int compactionPosition = 0;

// A calendar of another frequency number within its type, its start moved onto it.
CalendarInfo WithFrequency(CalendarInfo c, std::int32_t n) {
    // Periods count from 1, so the division works on startPeriod - 1. Month 6 taken to quarters is
    // 5 * 4 / 12 + 1 = 2, the second quarter; quarter 2 taken to months is 1 * 12 / 4 + 1 = 4,
    // that quarter's first month.
    if (c.type == kCalPeriodsPerYear && c.frequency > 0 && n > 0)
        c.startPeriod = static_cast<std::int16_t>((c.startPeriod - 1) * n / c.frequency + 1);
    c.frequency = n;
    return c;
}

// The calendar a series' calendar and the merged one share.
CalendarInfo SharedCalendar(const CalendarInfo& s, const CalendarInfo& m) {
    if (s.type == m.type) {
        if (s.frequency == m.frequency) return s;
        const std::int32_t n = s.frequency, k = m.frequency;
        // In these two types a smaller number is the coarser frequency, so the smaller wins when
        // it divides the other: 12 and 4 give 4. When neither divides the other, as with 4 and 6,
        // the result is 1.
        if (s.type == kCalPeriodsPerYear || s.type == kCalDaysPerWeek)
            return WithFrequency(s, n % k == 0 ? k : k % n == 0 ? n : 1);
        // Here the number is the length of a step, so the larger one wins when it is a multiple: 2
        // and 6 give 6. Otherwise the product serves as a common multiple, 4 and 6 giving 24.
        return WithFrequency(s, n % k == 0 ? n : k % n == 0 ? k : n * k);
    }
    // For different types the tests run from coarse to fine, years before periods per year, so
    // their order decides the result. Any other pair falls through to steps of 7 days, keeping the
    // start date of s.
    if (s.type == kCalEveryNYears) return s;
    if (m.type == kCalEveryNYears) return m;
    if (s.type == kCalPeriodsPerYear) return s;
    if (m.type == kCalPeriodsPerYear) return m;
    CalendarInfo weekly = s;
    weekly.type = kCalEveryNDays;
    weekly.frequency = 7;
    return weekly;
}

std::string TargetDescription(const CalendarInfo& c) {
    char frequency[64];
    DescribeFrequency(c, frequency, sizeof frequency);
    if (!IsDated(c) && !IsPanel(c)) return std::string(frequency) + " Data";
    return std::string(frequency) + " Data From " + TrimmedDateLabel(1, c);
}

const plat::DialogTemplate& VoskFileTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    // Static because the dialog class is given the template's address, which must stay valid after
    // this function returns.
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Vosk Data File Wizard", 250, 120,
        {Item(kItemDefaultButton, kClassButton, 190, 10, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 190, 30, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 10, 8, 80, 8, 3, "Target Dates"),
         Item(kItemStatic, kClassStatic, 10, 20, 170, 8, kTargetText, ""),
         Item(kItemButton, kClassButton, 10, 32, 50, 14, kSetTarget, "Set..."),
         Item(kItemStatic, kClassStatic, 10, 54, 120, 8, 6, "Range of Data to Read"),
         Item(kItemEdit, kClassEdit, 10, 64, 60, 12, kFirst, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 71, 64, 9, 12, ItemControlId(kFirstSpin)),
         Item(kItemEdit, kClassEdit, 85, 64, 60, 12, kLast, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 146, 64, 9, 12, ItemControlId(kLastSpin)),
         Item(kItemStatic, kClassStatic, 10, 86, 60, 8, kCompactLabel, "Compact by"),
         Item(kDropList, kClassComboBox, 75, 84, 100, 100, kCompact, "")});
    return t;
}

// Keeps a reference to the merged series, so that object must outlive the dialog. The caller reads
// start, end, compaction and the target after RunModal has returned 1.
class VoskWizardClass : public WizardDialogClass {
public:
    explicit VoskWizardClass(const MergedSeries& merged)
        : WizardDialogClass(12, nullptr, &VoskFileTemplate()), merged_(merged) {}

    void OnInit() override {
        file_ = merged_.calendar;
        target_ = TheWorkspace().calendar;
        workspaceDated_ = IsDated(target_) || IsPanel(target_);
        // A workspace that already has dates dictates the target: the Set button is off and no
        // calendar instruction will be written. Otherwise the file's own calendar is proposed and
        // counts as set, even if the user never presses the button.
        if (workspaceDated_) {
            EnableItem(kSetTarget, false);
            targetSet_ = false;
        } else {
            target_ = file_;
            targetSet_ = true;
        }
        SetItemText(kTargetText, TargetDescription(target_));
        FillComboBox(kCompact, "Average\nGeometric Average\nSum\nMaximum\nMinimum\nFirst Subperiod\nLast Subperiod");
        SetComboIndex(kCompact, compactionPosition);
        // This and the two date fields depend on file_ and target_, so they come after both are
        // settled.
        DecideCompaction();
        SetDateField(kFirst, target_, FileStart(), 1, kNoDate, 1);
        SetDateField(kLast, target_, FileEnd(), 1, kNoDate, 1);
    }

    // Entry 1 of the merged calendar is the common start and merged_.count the common end. The
    // limit of 1 applies when the file begins before the target does, since the mapped entry would
    // then be below the target's first. Starts are mapped with true and ends with false
    // throughout; keep that pairing.
    std::int64_t FileStart() const { return std::max<std::int64_t>(1, MapEntryToCalendar(1, file_, target_, true)); }
    std::int64_t FileEnd() const {
        return std::max<std::int64_t>(1, MapEntryToCalendar(merged_.count, file_, target_, false));
    }

    // Must run again whenever target_ changes, as SetTarget does, because the comparison depends
    // on it. Series merged from differing frequencies are offered compaction whatever the target.
    void DecideCompaction() {
        offered_ = merged_.mixed || CompareCalendarFrequency(file_, target_) == 1;
        EnableItem(kCompactLabel, offered_);
        EnableItem(kCompact, offered_);
    }

    void SetTarget() {
        // Both fields are read before the date dialog opens, while their text still belongs to the
        // old calendar. A date that can't be read becomes kNoDate, and its field is then left as
        // it stands.
        std::int64_t first = kNoDate, last = kNoDate;
        if (GetDateField(kFirst, target_, 1, kNoDate, &first, 0) < 0) first = kNoDate;
        if (GetDateField(kLast, target_, 1, kNoDate, &last, 0) < 0) last = kNoDate;
        CalendarInfo chosen = target_;
        // Cancelling leaves the target, its text and both fields unchanged.
        if (!RunNewSeriesDateDialog("Target", &chosen, 1)) return;
        const CalendarInfo old = target_;
        target_ = chosen;
        targetSet_ = true;
        SetItemText(kTargetText, TargetDescription(target_));
        // The entry number is carried from the old calendar to the new one, so the field keeps
        // pointing at the same date rather than the same number.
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

    // Returns 0 to keep the dialog open, either when the user declines an undated target or when a
    // date is not accepted. The results start and end are written only once both dates have
    // passed.
    int Validate() override {
        if (!IsDated(target_) && !IsPanel(target_)) {
            if (!UICallbacks().AskYesNo("No dates are set for target. Is that correct?", 0)) return 0;
            targetSet_ = true;
        }
        std::int64_t first = kNoDate, last = kNoDate;
        if (GetDateField(kFirst, target_, 1, kNoDate, &first, 1) != 0) return 0;
        // The first date takes the place of the usual lower limit 1, so the end of the range is
        // checked against its start.
        if (GetDateField(kLast, target_, first, kNoDate, &last, 1) != 0) return 0;
        start = first;
        end = last;
        return 1;
    }

    void OnClose() override {
        compaction = 0;
        if (offered_) {
            // The choice is kept for the next dialog. The limit of 0 covers a list with nothing
            // selected, and the code is the position plus 1 so that 0 can mean no compaction: Sum
            // at position 2 gives 3.
            compactionPosition = std::max(0, ComboIndex(kCompact));
            compaction = compactionPosition + 1;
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

// The keywords must stay in the order of the list filled in OnInit, since the code is a list
// position plus 1: code 3 picks keywords[2], SUM. A code outside 1 to 7 gives empty text.
const char* CompactionKeyword(int code) {
    static const char* const keywords[] = {"AVERAGE", "GEOMETRIC", "SUM", "MAXIMUM", "MINIMUM", "FIRST", "LAST"};
    return code >= 1 && code <= 7 ? keywords[code - 1] : "";
}

// Folds the series in one at a time, with start and end held as entries of the calendar merged so
// far. An empty selection returns a default result.
MergedSeries MergeSeriesCalendars(const std::vector<DataEntry>& series) {
    MergedSeries out;
    if (series.empty()) return out;
    CalendarInfo merged = series[0].calendar;
    std::int64_t start = 1, end = series[0].count;
    out.names.push_back(series[0].name);
    for (std::size_t k = 1; k < series.size(); ++k) {
        const DataEntry& s = series[k];
        out.names.push_back(s.name);
        // The latest start and the earliest end leave the range that all series cover. On a common
        // calendar, entries 1 to 100 and 13 to 120 leave 13 to 100.
        start = std::max(start, MapEntryToCalendar(1, s.calendar, merged, true));
        end = std::min(end, MapEntryToCalendar(s.count, s.calendar, merged, false));
        if (!out.mixed) {
            // The comparison uses the calendar before this series is merged into it, and once
            // mixed is set it stays set.
            const int compared = CompareCalendarFrequency(s.calendar, merged);
            out.mixed = compared == 1 || compared == 9;
        }
        const CalendarInfo shared = SharedCalendar(s.calendar, merged);
        // Both ends must be moved while merged still holds the old calendar they are counted in;
        // only then is it replaced.
        start = MapEntryToCalendar(start, merged, shared, true);
        end = MapEntryToCalendar(end, merged, shared, false);
        merged = shared;
    }
    // The calendar now begins at the common start, so entries count from 1 again. A range of 13 to
    // 100 has 100 - 13 + 1 = 88 entries, and series that do not overlap give 0 rather than a
    // negative count.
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
    const MergedSeries merged = MergeSeriesCalendars(chosen);
    VoskWizardClass dialog(merged);
    if (dialog.RunModal() != 1) return;
    // Comes before the first Add below, which fills the arrays this call sets up.
    NewWizardArrays();
    WizardText text;
    text.BeginInsertion();
    if (text.target) text.target->InsertText("OPEN DATA \"" + window->Path() + "\"\n");
    if (dialog.TargetSet()) ComposeCalendarInstruction(text, dialog.Target());
    // Parameters appear in the instruction in the order added: start, end, then the series names.
    // The dates are written as labels of the target calendar, the one start and end are counted
    // in.
    WizardParameters->Add(TrimmedDateLabel(dialog.start, dialog.Target()).c_str());
    WizardParameters->Add(TrimmedDateLabel(dialog.end, dialog.Target()).c_str());
    for (const std::string& name : merged.names) WizardParameters->Add(name.c_str());
    // The keyword DATA reads for the native format.
    WizardOptions->Add("FORMAT=VKD");
    if (dialog.compaction > 0) WizardOptions->Add((std::string("COMPACT=") + CompactionKeyword(dialog.compaction)).c_str());
    text.ComposeInstruction("DATA", WizardOptions.get(), WizardParameters.get());
    text.EndInsertion();
}
