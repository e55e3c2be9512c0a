// The series of a data list to and from files of any format the readers and writers know:
// Import reads every series of a file as list entries, Export writes entries to a file.
// Both run on the engine's side (they raise the formats' numbered errors; a window runs
// them through RunReportingByAlert).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "formats/registry.h"
#include "windows/datalist.h"

struct CopyTableOptions;

// The series of a file in the file's order, each with its values (pending) and calendar;
// a series whose name is not a valid identifier is skipped. A file without dates takes
// the calendar askDates gives (false: undated from entry 1), asked once.
std::vector<DataEntry> ReadSeriesFromFile(const std::string& path, DataFormatCode code,
                                          const std::function<bool(CalendarInfo&)>& askDates = {});
// The series of a file laid out in the import dialog first (a table format; others are
// read whole as ReadSeriesFromFile does): the area, sheet, dates and compaction chosen
// there. cancelled is set, with nothing read, when the dialog was cancelled. Runs on the
// engine's side; the dialog runs on the GUI thread.
std::vector<DataEntry> ImportSeriesFromFile(const std::string& path, DataFormatCode code, bool& cancelled,
                                            const std::function<bool(CalendarInfo&)>& askDates = {});
// The question for the dates of a file without dates: the date dialog on "Data File"
// (GUI thread). false for Cancel.
bool AskDataFileDates(CalendarInfo& calendar);
// Writes the entries (with their values) to the file, each over its own calendar. A table
// format asks layout for its organisation (0 from it abandons the export: nothing is
// written and the answer is false).
bool WriteSeriesToFile(const std::vector<DataEntry>& series, DataFormatCode code, const std::string& path,
                       const std::function<int(CopyTableOptions&)>& layout);
