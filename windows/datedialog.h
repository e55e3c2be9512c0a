// The date dialog ("New Series Date"): the frequency and start date of a series, a data
// file or the workspace as a calendar record, a standard frequency or a custom scheme,
// linear, panel or several entries a day. The last calendar accepted in any use is
// offered the next time a caller has none to give. GUI thread.
#pragma once
#include <cstdint>
#include <string>

#include "core/calendar.h"
#include "framework/dialog.h"

// Runs the dialog on the caller's text (a series name, "Data File", "Target",
// "Workspace"): from a copy of the given calendar when useGiven is non-zero, else from the
// remembered one. 1 for OK with the result in calendar (and remembered), 0 for Cancel
// (nothing changed).
int RunNewSeriesDateDialog(const char* text, CalendarInfo* calendar, int useGiven);

// The label of a calendar's entry (1-based) as the date fields show it, without the
// leading blanks of the fixed-width form.
std::string TrimmedDateLabel(std::int64_t entry, const CalendarInfo& c);

// The remembered calendar: undated from 1900:1:1 at program start.
CalendarInfo& RememberedCalendar();
CalendarInfo UndatedDialogCalendar();

// The dialog's template "StartDateDialog" (36 items).
const plat::DialogTemplate& StartDateDialogTemplate();

class DateDialogClass : public EDialog {
public:
    DateDialogClass(const char* text, const CalendarInfo& working, CalendarInfo* result);

    void OnInit() override;
    int OnItemEvent(int item, int message, int code) override;
    int Validate() override;

    // Standard frequencies: 0 Monthly, 1 Quarterly, 2 Annual, 3 Daily, 4 Weekly, 5 Other.
    int standard = 5;
    int panelKind = kPanelNone;
    int calendarType = kCalUndated;
    long frequency = 1;
    long perCount = 1;

private:
    void BringInStep();
    // The number of periods the period field runs over: the frequency for periods a
    // year, 12 (months) for the day-based types, 1 for every n years.
    long PeriodCount() const;
    // Reads an integer field within bounds (the field's alert on failure): false then.
    bool ReadInteger(int item, long low, long high, long& value);
    void StepPeriod(int step);
    void StepDay(int step);

    std::string text_;
    CalendarInfo working_;
    CalendarInfo* result_;
    bool first_ = true;
    long shownFrequency_ = -1;
};
