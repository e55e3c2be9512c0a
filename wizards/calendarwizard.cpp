/*
 * Turns a calendar into the CALENDAR instruction that describes it. The dialog's choice passes
 * through CalendarInstructionPieces, which sorts it into options and a start date, and is then
 * composed as text.
 */
#include "wizards/calendarwizard.h"

#include "windows/datedialog.h"

void CalendarInstructionPieces(const CalendarInfo& c, InstructionText& options, StringArray& parameters) {
    // The panel option comes ahead of the frequency option, and both kinds take their size from
    // entriesPerIndividual; other kinds add nothing.
    if (c.panelKind == kPanelIndividuals) options.Integer("PANELOBS", static_cast<long>(c.entriesPerIndividual));
    else if (c.panelKind == kPanelPerDay) options.Integer("PPD", static_cast<long>(c.entriesPerIndividual));
    const long n = c.frequency;
    const long year = c.startYear, period = c.startPeriod, day = c.startDay;
    // Each frequency has one spelling, the one CALENDAR reads back as the same calendar:
    // W is every 7 days and 7 every day, so days a week other than 5 go as PPW=.
    switch (c.type) {
        case kCalIrregular: options.Switch("I"); break;
        case kCalPeriodsPerYear:
            if (n == 1) options.Switch("A");
            else if (n == 4) options.Switch("Q");
            else if (n == 12) options.Switch("M");
            else options.Integer("PPY", n);
            // The start is year:period, so a quarterly calendar from the third quarter of 1990
            // gives Q with 1990:3.
            parameters.AddFormatted("%ld:%ld", year, period);
            break;
        case kCalDaysPerWeek:
            if (n == 5) options.Switch("D");
            else options.Integer("PPW", n);
            parameters.AddFormatted("%ld:%ld:%ld", year, period, day);
            break;
        case kCalEveryNDays:
            // Intervals of 1, 7 and 14 days have their own switches; 10 days becomes DPP=10.
            if (n == 1) options.Switch("7");
            else if (n == 7) options.Switch("W");
            else if (n == 14) options.Switch("B");
            else options.Integer("DPP", n);
            parameters.AddFormatted("%ld:%ld:%ld", year, period, day);
            break;
        case kCalEveryNYears:
            options.Integer("YPP", n);
            parameters.AddFormatted("%ld", year);
            break;
        // Other types add neither a frequency option nor a date.
        default: break;
    }
}

void ComposeCalendarInstruction(WizardText& text, const CalendarInfo& calendar) {
    InstructionText options("CALENDAR");
    StringArray parameters;
    CalendarInstructionPieces(calendar, options, parameters);
    text.ComposeInstruction(options, &parameters);
}

void RunCalendarDialog() {
    CalendarInfo chosen = UndatedDialogCalendar();
    // A cancelled dialog returns before the insertion is made, so no text is written.
    if (!RunNewSeriesDateDialog("Workspace", &chosen, 0)) return;
    WizardText text;
    WizardInsertion insertion(text);
    ComposeCalendarInstruction(text, chosen);
}
