// The Calendar wizard (Data > Calendar): the workspace's frequency and start date chosen in
// the date dialog, written as a CALENDAR instruction into the input window.
#pragma once
#include "core/calendar.h"
#include "wizards/wizardtext.h"

// Data > Calendar. Cancel in the date dialog writes nothing.
void RunCalendarDialog();

// The options and the date parameter of the CALENDAR instruction that sets a calendar:
// the panel option (PANELOBS= or PPD=), the frequency option, and the start date.
void CalendarInstructionPieces(const CalendarInfo& calendar, InstructionText& options, StringArray& parameters);
// Composes and inserts that CALENDAR line (inside a WizardInsertion).
void ComposeCalendarInstruction(WizardText& text, const CalendarInfo& calendar);
