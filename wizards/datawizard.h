// Data > Data (Vosk Format): the series selected in the native data file's window last
// activated, read into the workspace by the lines the wizard writes: OPEN DATA for the
// file, CALENDAR when the workspace dates are set here, and DATA(FORMAT=VKD) with the
// range both series cover and their names.
#pragma once
#include <string>
#include <vector>

#include "core/calendar.h"
#include "windows/datalist.h"

// The selected series merged: one calendar (the lowest frequency among them, re-based to
// the first entry every series covers), the number of entries all of them cover, whether
// their frequencies differ, and their names in list order.
struct MergedSeries {
    CalendarInfo calendar;
    std::int64_t count = 0;
    bool mixed = false;
    std::vector<std::string> names;
};
MergedSeries MergeSeriesCalendars(const std::vector<DataEntry>& series);

// The compaction keywords of COMPACT=, by code 1 to 7.
const char* CompactionKeyword(int code);

// Data > Data (Other Formats): a file chosen, laid out in the import dialog, its series
// named (from its labels or in the name dialog), and the OPEN DATA, CALENDAR and DATA
// lines that read them written into the input window.
void RunDataWizard();
// The same from a file already chosen, of a file-dialog kind.
void RunDataWizardOn(const std::string& path, int kind);

// The menu command: alerts when no data-file window was activated or it has no selection.
void RunVoskDataWizard();
