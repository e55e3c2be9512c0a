// CALENDAR: sets the workspace calendar (undated, periods a year, every n years, days a
// week, every n days), optionally as a panel or with several entries a day, or restores a
// calendar saved as a 9-element INTEGER vector.
#include <cstdint>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/state.h"
#include "instructions/registration.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/options.h"
#include "language/view.h"

namespace {

// The first element of a saved calendar vector.
inline constexpr std::int64_t kSavedCalendarTag = 52719;

// Each row is one option the instruction accepts. The handler finds rows through the indices below
// and never by a literal position. RECALL is the only object option, and its row requires an
// INTEGER vector.
constexpr OptionDescriptor kCalendarOptions[] = {
    {"A", OptionKind::Switch, 0, nullptr, 0},
    {"Q", OptionKind::Switch, 0, nullptr, 0},
    {"M", OptionKind::Switch, 0, nullptr, 0},
    {"D", OptionKind::Switch, 0, nullptr, 0},
    {"W", OptionKind::Switch, 0, nullptr, 0},
    {"7", OptionKind::Switch, 0, nullptr, 0},
    {"B", OptionKind::Switch, 0, nullptr, 0},
    {"I", OptionKind::Switch, 0, nullptr, 0},
    {"DPP", OptionKind::Integer, 0, nullptr, 0},
    {"YPP", OptionKind::Integer, 0, nullptr, 0},
    {"PPY", OptionKind::Integer, 0, nullptr, 0},
    {"PPW", OptionKind::Integer, 0, nullptr, 0},
    {"PPD", OptionKind::Integer, 0, nullptr, 0},
    {"PANEL", OptionKind::Integer, 0, nullptr, 0, {}, "PANELOBS"},
    {"RECALL", OptionKind::Object, kTypeVectorInteger, nullptr, 0},
};
// The indices are looked up by name at compile time, so rows can be added or moved without the
// handler reading the wrong option.
constexpr auto kOptAnnual = OptionIndex(kCalendarOptions, "A");
constexpr auto kOptQuarterly = OptionIndex(kCalendarOptions, "Q");
constexpr auto kOptMonthly = OptionIndex(kCalendarOptions, "M");
constexpr auto kOptDaily5 = OptionIndex(kCalendarOptions, "D");
constexpr auto kOptWeekly = OptionIndex(kCalendarOptions, "W");
constexpr auto kOptDaily7 = OptionIndex(kCalendarOptions, "7");
constexpr auto kOptBiweekly = OptionIndex(kCalendarOptions, "B");
constexpr auto kOptIrregular = OptionIndex(kCalendarOptions, "I");
constexpr auto kOptDaysPerPeriod = OptionIndex(kCalendarOptions, "DPP");
constexpr auto kOptYearsPerPeriod = OptionIndex(kCalendarOptions, "YPP");
constexpr auto kOptPeriodsPerYear = OptionIndex(kCalendarOptions, "PPY");
constexpr auto kOptDaysPerWeek = OptionIndex(kCalendarOptions, "PPW");
constexpr auto kOptPerDay = OptionIndex(kCalendarOptions, "PPD");
constexpr auto kOptPanel = OptionIndex(kCalendarOptions, "PANEL");
constexpr auto kOptRecall = OptionIndex(kCalendarOptions, "RECALL");

// Calendar fields hold 16 or 32 bits; values beyond them are refused rather than wrapped.
std::int16_t Field16(std::int64_t v, const char* what) {
    // The lower bound is -32767, which keeps the range symmetric. A year of 40000 is refused here,
    // where the cast alone would have stored -25536.
    if (v < -32767 || v > 32767) RaiseErrorHere(Msg::OutsideBounds, what, v, std::int64_t{-32767}, std::int64_t{32767});
    return static_cast<std::int16_t>(v);
}
std::int32_t Field32(std::int64_t v, const char* what) {
    if (v < -2147483647LL || v > 2147483647LL) RaiseErrorHere(Msg::OutsideBounds, what, v, -2147483647LL, 2147483647LL);
    return static_cast<std::int32_t>(v);
}

// Fills the caller's working copy from the nine elements: tag, base day, panel kind, entries per
// individual, type, frequency, then start year, period and day. The checks depend on
// RaiseErrorHere not returning, since v is dereferenced right after them.
void RestoreSavedCalendar(const InstructionView& p, CalendarInfo& c) {
    auto* v = p.OptionObject<MATRIX>(kOptRecall);
    if (!v) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptRecall));
    if (!v->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.OptionObjectName(kOptRecall));
    // The shape must be verified before the data pointer is read, because elements 0 to 8 are
    // accessed below without further checks.
    if (v->rows != 9 || v->columns > 1) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, std::int64_t{9}, std::int64_t{1}, v->rows, v->columns);
    const auto* e = static_cast<const std::int64_t*>(v->data);
    // A vector that does not start with the tag raises no error and changes no field of c.
    if (e[0] != kSavedCalendarTag) return;
    c.base = Field32(e[1], "Base day");
    c.panelKind = Field16(e[2], "Panel kind");
    c.entriesPerIndividual = Field32(e[3], "Entries per individual");
    c.type = Field16(e[4], "Calendar type");
    c.frequency = Field32(e[5], "Frequency");
    c.startYear = Field16(e[6], "Start year");
    c.startPeriod = Field16(e[7], "Start period");
    c.startDay = Field16(e[8], "Start day");
    // This range test depends on kCalUndated and kCalEveryNYears being the lowest and highest type
    // codes. A new calendar type has to lie between them or move the bound.
    if (c.type < kCalUndated || c.type > kCalEveryNYears) RaiseErrorHere(Msg::CalendarTypeNotKnown, static_cast<std::int64_t>(c.type));
    // The label width is not among the saved elements, so it is derived again from the panel size.
    if (c.panelKind != kPanelNone) c.labelWidth = static_cast<std::int16_t>(PanelLabelWidth(c.entriesPerIndividual));
}

// RECALL takes precedence and ends the instruction early. Otherwise the options and the number of
// leading parameters choose between a calendar without dates, one counted in years and one counted
// in days; the panel settings are then laid over whichever was chosen.
void InstrCalendar() {
    const InstructionView p;
    // The new calendar is built on a copy and installed only when it is complete, so an
    // error leaves the workspace calendar as it was.
    CalendarInfo c = TheWorkspace().calendar;
    // Set before the RECALL branch so that both ways of installing the copy carry it.
    c.calendarSet = 1;
    if (p.OptionGiven(kOptRecall)) {
        RestoreSavedCalendar(p, c);
        TheWorkspace().calendar = c;
        return;
    }

    // Slot 0 is unused, so param[i] is the instruction's parameter i.
    std::int64_t param[5] = {0, 0, 0, 0, 0};
    int count = 0;
    for (int i = 1; i <= p.ParameterCount() && i <= 4; ++i) {
        // Reading stops at the first gap, so count is the number of leading parameters. With a
        // year, an omitted period and a 4, count is 1 and param[3] stays 0, which without other
        // options gives one period a year.
        if (!p.ParameterGiven(i)) break;
        param[i] = p.EntryParameter(i);
        count = i;
    }
    const bool annual = p.Switch(kOptAnnual);
    const bool quarterly = p.Switch(kOptQuarterly);
    const bool monthly = p.Switch(kOptMonthly);
    const bool daily5 = p.Switch(kOptDaily5);
    const bool weekly = p.Switch(kOptWeekly);
    const bool daily7 = p.Switch(kOptDaily7);
    const bool biweekly = p.Switch(kOptBiweekly);
    const std::int64_t dpp = p.GivenInteger(kOptDaysPerPeriod);
    const std::int64_t ypp = p.GivenInteger(kOptYearsPerPeriod);
    const std::int64_t ppy = p.GivenInteger(kOptPeriodsPerYear);
    const std::int64_t ppw = p.GivenInteger(kOptDaysPerWeek);
    const bool panel = p.OptionGiven(kOptPanel);
    const bool perDay = p.OptionGiven(kOptPerDay);

    // PPW and DPP count by being given, whatever their value. PPD is absent because it only sets
    // entries per day further down and does not choose the kind of calendar.
    const bool dayOptions = daily5 || daily7 || weekly || biweekly || p.OptionGiven(kOptDaysPerWeek) ||
                            p.OptionGiven(kOptDaysPerPeriod);
    bool dayBased = false;
    if (dayOptions) {
        // The date needs year, month and day, so three leading parameters are the minimum.
        if (count < 3) RaiseErrorHere(Msg::DayCalendarNeedsYear);
        dayBased = true;
    } else if (count == 0) {
        // Without a year there is nothing to date from, so every date field is overwritten with 1;
        // otherwise the copy would keep the previous calendar's start.
        c.base = 1;
        c.frequency = 1;
        c.startYear = 1;
        c.startPeriod = 1;
        c.startDay = 1;
        c.type = (panel || perDay || p.Switch(kOptIrregular)) ? kCalIrregular : kCalUndated;
    } else if (count == 4 && !quarterly && !monthly && !annual) {
        // Four numbers without A, Q or M are read as year, month, day and a step: 1990,1,1,10
        // starts on 1 January 1990 and advances ten days per entry.
        dayBased = true;
    } else {
        // Only a YPP of 2 or more selects the multi-year type; a smaller value falls back to
        // periods per year.
        c.type = ypp < 2 ? kCalPeriodsPerYear : kCalEveryNYears;
        c.startYear = Field16(param[1], "Year");
        std::int64_t frequency;
        if (c.type == kCalPeriodsPerYear) {
            // A given PPY wins over the third parameter, and Q, M and A win over both. So 1980,2,4
            // without options means four periods a year, starting in period 2 of 1980.
            const std::int64_t perYear = p.OptionGiven(kOptPeriodsPerYear) ? ppy : param[3];
            if (quarterly) frequency = 4;
            else if (monthly) frequency = 12;
            else if (annual || perYear < 1) frequency = 1;
            else frequency = perYear;
        } else {
            frequency = ypp;
        }
        c.frequency = Field32(frequency, "Frequency");
        // An omitted, zero or negative period counts as the first one.
        c.startPeriod = Field16(param[2] < 1 ? 1 : param[2], "Period");
        if (c.type == kCalPeriodsPerYear && c.startPeriod > c.frequency)
            RaiseErrorHere(Msg::OutsideBounds, "Period", static_cast<std::int64_t>(c.startPeriod), std::int64_t{1},
                 static_cast<std::int64_t>(c.frequency));
        c.startDay = 1;
        c.base = 1;
        // Only a warning: the calendar is still installed. A lone parameter of 1 leads here, since
        // period and frequency then both default to 1.
        if (c.frequency == 1 && c.startYear == 1 && c.startPeriod == 1) ReportWarning(Msg::CalendarStartsAtYear1);
    }

    if (dayBased) {
        // The month is checked first because the day limit below is looked up from it. The year
        // matters there too: 29 February is refused for 1990.
        if (param[2] < 1 || param[2] > 12) RaiseErrorHere(Msg::OutsideBounds, "Month", param[2], std::int64_t{1}, std::int64_t{12});
        if (param[3] < 1 || param[3] > DaysInMonth(param[1], param[2]))
            RaiseErrorHere(Msg::OutsideBounds, "Day", param[3], std::int64_t{1}, static_cast<std::int64_t>(DaysInMonth(param[1], param[2])));
        c.startYear = Field16(param[1], "Year");
        c.startPeriod = Field16(param[2], "Month");
        c.startDay = Field16(param[3], "Day");
        c.base = Field32(DayNumber(param[1], param[2], param[3]), "Base day");
        if (ppw > 0 || daily5) {
            c.type = kCalDaysPerWeek;
            std::int64_t perWeek;
            // D means five days a week only with three parameters. With a fourth, a positive PPW
            // is used, or else the fourth parameter: D with 1990,1,1,6 gives six days.
            if (daily5 && count < 4) perWeek = 5;
            else if (ppw > 0) perWeek = ppw;
            else perWeek = param[4];
            if (perWeek < 1 || perWeek > 7) RaiseErrorHere(Msg::OutsideBounds, "Days per week", perWeek, std::int64_t{1}, std::int64_t{7});
            c.frequency = static_cast<std::int32_t>(perWeek);
        } else {
            c.type = kCalEveryNDays;
            std::int64_t n;
            // The first match wins, so W together with B gives 7. The fourth parameter is the last
            // resort; if it was not given it is 0, which the check below refuses.
            if (weekly) n = 7;
            else if (biweekly) n = 14;
            else if (daily7) n = 1;
            else if (p.OptionGiven(kOptDaysPerPeriod)) n = dpp;
            else n = param[4];
            if (n < 1 || n > 32767) RaiseErrorHere(Msg::OutsideBounds, "Days per period", n, std::int64_t{1}, std::int64_t{32767});
            c.frequency = Field32(n, "Days per period");
        }
    }

    // In this type the frequency comes from a YPP of at least 2, so it is the upper limit that can
    // fail here.
    if (c.type == kCalEveryNYears && (c.frequency < 2 || c.frequency > 32767))
        RaiseErrorHere(Msg::OutsideBounds, "Years per period", static_cast<std::int64_t>(c.frequency), std::int64_t{2}, std::int64_t{32767});

    // PANEL wins when PPD is given as well. The tests below catch only values under 1; the upper
    // limit named in their messages is enforced by Field32.
    if (panel) {
        const std::int64_t n = p.OptionInteger(kOptPanel);
        if (n < 1) RaiseErrorHere(Msg::OutsideBounds, "Entries per individual", n, std::int64_t{1}, std::int64_t{2147483647});
        c.panelKind = kPanelIndividuals;
        c.entriesPerIndividual = Field32(n, "Entries per individual");
    } else if (perDay) {
        const std::int64_t n = p.OptionInteger(kOptPerDay);
        if (n < 1) RaiseErrorHere(Msg::OutsideBounds, "Entries per day", n, std::int64_t{1}, std::int64_t{2147483647});
        c.panelKind = kPanelPerDay;
        c.entriesPerIndividual = Field32(n, "Entries per day");
    } else {
        // The copy may come from a panel calendar, so its panel fields must be cleared explicitly.
        c.panelKind = kPanelNone;
        c.entriesPerIndividual = 0;
    }
    if (c.panelKind != kPanelNone) c.labelWidth = static_cast<std::int16_t>(PanelLabelWidth(c.entriesPerIndividual));
    // The only write to the workspace on this path, placed after the last check that can raise an
    // error.
    TheWorkspace().calendar = c;
}

}  // namespace

std::span<const InstructionRecord> CalendarInstructionRecords() {
    // The table is static because the returned span only points to it and is used after the
    // function has returned.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("CALENDAR", kCalendarOptions, "CALENDAR(options) year period periods-per-year",
                              InstrCalendar),
    };
    return kRecords;
}
