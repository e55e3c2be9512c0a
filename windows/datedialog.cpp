/*
 * Lets the user choose a series' frequency, start date and structure and turns the answers into a
 * CalendarInfo. RunNewSeriesDateDialog starts the dialog on a copy of the caller's calendar or the
 * remembered one, and OnInit spreads that copy over the state members and the fields. Events
 * change the state members, after which BringInStep makes the radios, the visible fields and the
 * frequency text agree with them. Validate reads the fields again and only then writes the result
 * and the remembered calendar, so a cancelled dialog leaves both as they were.
 */
#include "windows/datedialog.h"

#include <QWidget>
#include <cmath>

#include "core/datelabels.h"
#include "core/dates.h"
#include "framework/dialogtable.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"

namespace {

// Item numbers.
constexpr int kSubject = 4;
// The six radios must stay consecutive: the item number less kFirstStandard is the index into
// kStandards, and offset 5 (Other) has no pair there.
constexpr int kStandardGroup = 5, kFirstStandard = 6;
// Year, period and day each take three consecutive numbers in the order label, field, spin.
// BringInStep relies on this to reach them as kYearLabel + 3 * i; for the day, i = 2 gives 18, 19
// and 20.
constexpr int kYearLabel = 12, kYear = 13, kYearSpin = 14;
constexpr int kPeriodLabel = 15, kPeriod = 16, kPeriodSpin = 17;
constexpr int kDayLabel = 18, kDay = 19, kDaySpin = 20;
// The offset of a type radio from kFirstType is stored directly as the calendar type, so the
// radios must keep the order of the kCal constants. The structure radios are tied to the panel
// kinds in the same way.
constexpr int kCustomGroup = 21, kFirstType = 22;
constexpr int kFrequency = 28, kFrequencySpin = 29;
constexpr int kStructureGroup = 30, kFirstStructure = 31;
constexpr int kCount = 34, kCountSpin = 35, kCountLabel = 36;

// A standard frequency as a custom scheme: Quarterly is 4 periods a year, Daily is 5 days a week,
// Weekly is one entry every 7 days.
struct StandardPair {
    int type;
    long frequency;
};
constexpr StandardPair kStandards[5] = {
    {kCalPeriodsPerYear, 12}, {kCalPeriodsPerYear, 4}, {kCalPeriodsPerYear, 1}, {kCalDaysPerWeek, 5}, {kCalEveryNDays, 7}};

const dlg::DialogTable& DateTable() {
    using dlg::Kind;
    using dlg::Place;
    const dlg::Width date(40), count(28);
    static const dlg::DialogTable t(
        "New Series Date",
        {{3, Kind::Label, "Frequency and Start Date for", "heading"},
         {kSubject, Kind::Label, "", "subject", Place::Beside, dlg::Width(130)},
         {kStandardGroup, Kind::Group, "Standard Frequencies", "standardGroup"},
         {kFirstStandard, Kind::Radio, "Monthly", "monthly"},
         {kFirstStandard + 1, Kind::Radio, "Quarterly", "quarterly"},
         {kFirstStandard + 2, Kind::Radio, "Annual", "annual"},
         {kFirstStandard + 3, Kind::Radio, "Daily", "daily"},
         {kFirstStandard + 4, Kind::Radio, "Weekly", "weekly"},
         {kFirstStandard + 5, Kind::Radio, "Other", "other"},
         dlg::EndGroup(),
         {kCustomGroup, Kind::Group, "Custom Frequencies", "customGroup"},
         {kFirstType, Kind::Radio, "Undated", "undated"},
         {kFirstType + 1, Kind::Radio, "Irregular Periods", "irregular"},
         {kFirstType + 2, Kind::Radio, "Periods per Year", "periodsPerYear"},
         {kFrequency, Kind::Edit, "", "frequency", Place::Beside, count},
         {kFrequencySpin, Kind::Spin, "", "frequencySpin"},
         {kFirstType + 3, Kind::Radio, "Periods per Week", "periodsPerWeek"},
         {kFirstType + 4, Kind::Radio, "Days per Period", "daysPerPeriod"},
         {kFirstType + 5, Kind::Radio, "Years per Period", "yearsPerPeriod"},
         dlg::EndGroup(),
         dlg::NextColumn(),
         {kYear, Kind::Edit, "Year", "year", Place::LabelBeside, dlg::LabelWidth(52), date},
         {kYearSpin, Kind::Spin, "", "yearSpin"},
         {kPeriod, Kind::Edit, "Month/Period", "period", Place::LabelBeside, dlg::LabelWidth(52), date},
         {kPeriodSpin, Kind::Spin, "", "periodSpin"},
         {kDay, Kind::Edit, "Day", "day", Place::LabelBeside, dlg::LabelWidth(52), date},
         {kDaySpin, Kind::Spin, "", "daySpin"},
         {kStructureGroup, Kind::Group, "Structure", "structureGroup"},
         {kFirstStructure, Kind::Radio, "Linear", "linear"},
         {kFirstStructure + 1, Kind::Radio, "Panel", "panel"},
         {kFirstStructure + 2, Kind::Radio, "Intraday", "intraday"},
         {kCount, Kind::Edit, "", "count", date},
         {kCountSpin, Kind::Spin, "", "countSpin"},
         {kCountLabel, Kind::Label, "Per Individual", "countLabel", Place::Beside, dlg::Width(58)},
         dlg::EndGroup()});
    return t;
}

}  // namespace

// FormatEntryDate pads its label on the left; a label of blanks alone gives an empty string.
std::string TrimmedDateLabel(std::int64_t entry, const CalendarInfo& c) {
    char buffer[kDateLabelBytes];
    std::string label = FormatEntryDate(entry, c, buffer, 1);
    const std::size_t start = label.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : label.substr(start);
}

const plat::DialogTemplate& StartDateDialogTemplate() { return DateTable().Template(); }

CalendarInfo UndatedDialogCalendar() {
    CalendarInfo c;
    c.base = 1;
    c.panelKind = kPanelNone;
    c.type = kCalUndated;
    c.frequency = 1;
    c.startYear = 1900;
    c.startPeriod = 1;
    c.startDay = 1;
    return c;
}

// The reference is to the one static record, so Validate's assignment through it is what the next
// dialog without a given calendar starts from.
CalendarInfo& RememberedCalendar() {
    static CalendarInfo remembered = UndatedDialogCalendar();
    return remembered;
}

// A null calendar is allowed: the dialog then starts from the remembered calendar, and an accepted
// answer is only remembered.
int RunNewSeriesDateDialog(const char* text, CalendarInfo* calendar, int useGiven) {
    const CalendarInfo working = useGiven && calendar ? *calendar : RememberedCalendar();
    DateDialogClass dialog(text, working, calendar);
    return dialog.RunModal();
}

DateDialogClass::DateDialogClass(const char* text, const CalendarInfo& working, CalendarInfo* result)
    : EDialog(DateTable()), text_(text ? text : ""), working_(working), result_(result) {}

void DateDialogClass::OnInit() {
    SubclassItem(kStandardGroup);
    SubclassItem(kCustomGroup);
    SubclassItem(kStructureGroup);
    SetItemText(kSubject, text_);
    calendarType = working_.type;
    frequency = working_.frequency;
    panelKind = working_.panelKind;
    perCount = working_.entriesPerIndividual > 0 ? working_.entriesPerIndividual : 1;
    // Other stands unless both type and frequency match a pair: 4 periods a year gives 1
    // (Quarterly), while 6 periods a year stays at 5.
    standard = 5;
    for (int s = 0; s < 5; ++s)
        if (kStandards[s].type == calendarType && kStandards[s].frequency == frequency) standard = s;
    SetItemTextf(kYear, "%ld", static_cast<long>(working_.startYear));
    SetItemTextf(kPeriod, "%ld", static_cast<long>(working_.startPeriod));
    SetItemTextf(kDay, "%ld", static_cast<long>(working_.startDay));
    BringInStep();
    FocusItem(kFirstStandard + standard);
}

long DateDialogClass::PeriodCount() const {
    if (calendarType == kCalEveryNYears) return 1;
    if (calendarType == kCalPeriodsPerYear) return frequency;
    return 12;
}

// Called after each handled event and once from OnInit. A standard choice overrides calendarType
// and frequency here, so code that changes either of them by hand must also set standard to 5, or
// the change is undone at once.
void DateDialogClass::BringInStep() {
    if (standard >= 0 && standard < 5) {
        calendarType = kStandards[standard].type;
        frequency = kStandards[standard].frequency;
    }
    SetRadioGroup(kFirstStandard, 6, standard);
    SetRadioGroup(kFirstType, 6, calendarType);
    SetRadioGroup(kFirstStructure, 3, panelKind);
    // The text is rewritten only when the number differs from what the field already shows, so
    // typing is not disturbed by the refresh that each keystroke causes.
    if (first_ || frequency != shownFrequency_) {
        SetItemTextf(kFrequency, "%ld", frequency);
        shownFrequency_ = frequency;
    }
    const bool custom = calendarType >= kCalPeriodsPerYear && calendarType <= kCalEveryNYears;
    ShowItem(kFrequency, custom);
    ShowItem(kFrequencySpin, custom);
    // Written once only. From then on the field itself holds the count, and Validate reads it from
    // there; perCount is not kept up to date.
    if (first_) SetItemTextf(kCount, "%ld", perCount);
    const bool structured = panelKind != kPanelNone;
    ShowItem(kCount, structured);
    ShowItem(kCountSpin, structured);
    ShowItem(kCountLabel, structured);
    if (structured) SetItemText(kCountLabel, panelKind == kPanelIndividuals ? "per individual" : "per day");
    const bool dayBased = calendarType == kCalDaysPerWeek || calendarType == kCalEveryNDays;
    const bool year = calendarType >= kCalPeriodsPerYear;
    // One period a year needs no period field, so Annual shows the year alone, Quarterly adds the
    // period, and the day-based types show year, month and day.
    const bool period = dayBased || (calendarType == kCalPeriodsPerYear && frequency != 1);
    const bool shown[3] = {year, period, dayBased};
    for (int i = 0; i < 3; ++i) {
        const int label = kYearLabel + 3 * i;
        for (int item = label; item <= label + 2; ++item) ShowItem(item, shown[i]);
        // A hidden field left empty gets 1, so that it holds a usable number when a later choice
        // shows it again.
        if (!shown[i] && ItemText(label + 1).empty()) SetItemText(label + 1, "1");
    }
    first_ = false;
}

// A negative high means no upper bound. A fraction is cut off, and value is left untouched on
// failure.
bool DateDialogClass::ReadInteger(int item, long low, long high, long& value) {
    double v = 0;
    if (GetRealField(item, &v, static_cast<double>(low), high < 0 ? kNoBound : static_cast<double>(high), 1) != 0)
        return false;
    value = static_cast<long>(std::trunc(v));
    return true;
}

// For periods a year the limit comes from the frequency field as it stands now: with 4 there, the
// period steps within 1 to 4. An unreadable frequency stops the step.
void DateDialogClass::StepPeriod(int step) {
    long periods = PeriodCount();
    if (calendarType == kCalPeriodsPerYear && !ReadInteger(kFrequency, 1, -1, periods)) return;
    StepIntegerField(kPeriodSpin, kPeriod, step, 1, periods, 0);
}

// The limit follows the year and month in the fields, for example 29 for February 2024 and 28 for
// February 2023.
void DateDialogClass::StepDay(int step) {
    long year = 0, month = 0;
    if (!ReadInteger(kYear, 0, -1, year) || !ReadInteger(kPeriod, 1, 12, month)) return;
    StepIntegerField(kDaySpin, kDay, step, 1, DaysInMonth(year, month), 0);
}

int DateDialogClass::OnItemEvent(int item, int message, int code) {
    int focus = 0;
    if (message == plat::kMsgNotify) {
        switch (item) {
            case kYearSpin: StepIntegerField(kYearSpin, kYear, code, 0, kNoStepBound, 0); break;
            case kPeriodSpin: StepPeriod(code); break;
            case kDaySpin: StepDay(code); break;
            case kFrequencySpin:
                // Stepping changes only the field's text. The event is therefore turned into an
                // edit change and runs on into the command branch below, which updates frequency
                // and standard.
                StepIntegerField(kFrequencySpin, kFrequency, code, 1, kNoStepBound, 0);
                item = kFrequency;  // read back as if typed
                code = plat::kNotifyEditChange;
                message = plat::kMsgCommand;
                break;
            case kCountSpin: StepIntegerField(kCountSpin, kCount, code, 1, kNoStepBound, 0); break;
            default: return 1;
        }
    }
    if (message == plat::kMsgCommand) {
        if (item >= kFirstStandard && item < kFirstStandard + 6) {
            standard = item - kFirstStandard;
            focus = kYear;
        } else if (item >= kFirstType && item < kFirstType + 6) {
            calendarType = item - kFirstType;
            standard = 5;
        } else if (item == kFrequency && code == plat::kNotifyEditChange) {
            double v = 0;
            if (ParseNumberText(ItemText(kFrequency, 60).c_str(), &v, 1, kNoBound, 1) == 0) {
                const long n = static_cast<long>(std::trunc(v));
                // Only a real change moves the choice to Other. When Monthly makes BringInStep
                // write 12, a change event from that write finds frequency already 12 and leaves
                // Monthly selected.
                if (n != frequency) {
                    frequency = n;
                    shownFrequency_ = n;  // the field already shows it, as typed
                    standard = 5;
                }
            }
        } else if (item >= kFirstStructure && item < kFirstStructure + 3) {
            panelKind = item - kFirstStructure;
            focus = kCount;
        }
    }
    BringInStep();
    if (focus && window)
        if (QWidget* w = window->Control(ItemToControlId(focus)); w && w->isEnabled()) FocusItem(focus);
    return 1;
}

// The reading order matters: the frequency limits the period, and year and month limit the day.
// The first field that fails returns 0 before anything is stored.
int DateDialogClass::Validate() {
    CalendarInfo c;
    const bool custom = calendarType >= kCalPeriodsPerYear && calendarType <= kCalEveryNYears;
    long n = 1;
    if (custom) {
        // Days a week run to 7; the other schemes to what the calendar record holds.
        const long highest = calendarType == kCalDaysPerWeek ? 7 : calendarType == kCalPeriodsPerYear ? 2147483647L : 32767;
        if (!ReadInteger(kFrequency, 1, highest, n)) return 0;
        frequency = n;
    }
    // A linear series ignores the count field and keeps the count its starting calendar had.
    long count = working_.entriesPerIndividual;
    if (panelKind != kPanelNone && !ReadInteger(kCount, 1, 2147483647L, count)) return 0;
    // Undated and irregular calendars skip the date fields and store this 1900:1:1.
    long year = 1900, period = 1, day = 1;
    if (custom) {
        // 32767 is the largest year that fits the 16-bit startYear.
        if (!ReadInteger(kYear, 1, 32767, year)) return 0;
        // PeriodCount uses the frequency just read above. With a single period nothing is asked
        // and period stays 1.
        const long periods = PeriodCount();
        if (periods != 1 && !ReadInteger(kPeriod, 1, periods, period)) return 0;
    }
    const bool dayBased = calendarType == kCalDaysPerWeek || calendarType == kCalEveryNDays;
    if (dayBased) {
        if (!ReadInteger(kDay, 1, DaysInMonth(year, period), day)) return 0;
        // What base holds depends on the type: the start date's day number for day-based
        // calendars, 0 for periods a year or years per period, 1 for undated and irregular ones.
        c.base = static_cast<std::int32_t>(DayNumber(year, period, day));
    } else {
        c.base = custom ? 0 : 1;
    }
    c.panelKind = static_cast<std::int16_t>(panelKind);
    c.entriesPerIndividual = static_cast<std::int32_t>(count);
    c.type = static_cast<std::int16_t>(calendarType);
    // Undated and irregular calendars store 1, whatever frequency an earlier choice left behind.
    c.frequency = static_cast<std::int32_t>(custom ? frequency : 1);
    c.labelWidth = 0;
    c.startYear = static_cast<std::int16_t>(year);
    c.startPeriod = static_cast<std::int16_t>(period);
    c.startDay = static_cast<std::int16_t>(day);
    c.calendarSet = 0;
    if (result_) *result_ = c;
    RememberedCalendar() = c;
    return 1;
}
