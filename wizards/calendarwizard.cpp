#include "wizards/calendarwizard.h"

#include "windows/datedialog.h"

void CalendarInstructionPieces(const CalendarInfo& c, StringArray& options, StringArray& parameters) {
    if (c.panelKind == kPanelIndividuals) options.AddFormatted("PANELOBS=%ld", static_cast<long>(c.entriesPerIndividual));
    else if (c.panelKind == kPanelPerDay) options.AddFormatted("PPD=%ld", static_cast<long>(c.entriesPerIndividual));
    const long n = c.frequency;
    const long year = c.startYear, period = c.startPeriod, day = c.startDay;
    // Each frequency has one spelling, the one CALENDAR reads back as the same calendar:
    // W is every 7 days and 7 every day, so days a week other than 5 go as PPW=.
    switch (c.type) {
        case kCalIrregular: options.Add("I"); break;
        case kCalPeriodsPerYear:
            if (n == 1) options.Add("A");
            else if (n == 4) options.Add("Q");
            else if (n == 12) options.Add("M");
            else options.AddFormatted("PPY=%ld", n);
            parameters.AddFormatted("%ld:%ld", year, period);
            break;
        case kCalDaysPerWeek:
            if (n == 5) options.Add("D");
            else options.AddFormatted("PPW=%ld", n);
            parameters.AddFormatted("%ld:%ld:%ld", year, period, day);
            break;
        case kCalEveryNDays:
            if (n == 1) options.Add("7");
            else if (n == 7) options.Add("W");
            else if (n == 14) options.Add("B");
            else options.AddFormatted("DPP=%ld", n);
            parameters.AddFormatted("%ld:%ld:%ld", year, period, day);
            break;
        case kCalEveryNYears:
            options.AddFormatted("YPP=%ld", n);
            parameters.AddFormatted("%ld", year);
            break;
        default: break;
    }
}

void ComposeCalendarInstruction(WizardText& text, const CalendarInfo& calendar) {
    StringArray options, parameters;
    CalendarInstructionPieces(calendar, options, parameters);
    text.ComposeInstruction("CALENDAR", &options, &parameters);
}

void RunCalendarDialog() {
    CalendarInfo chosen = UndatedDialogCalendar();
    if (!RunNewSeriesDateDialog("Workspace", &chosen, 0)) return;
    WizardText text;
    text.BeginInsertion();
    ComposeCalendarInstruction(text, chosen);
    text.EndInsertion();
}
