// Report-table writers of the data formats.
#pragma once
#include "regression/reportwriter.h"

// A new writer of report tables for a format code, or null when the format has none.
ReportTableWriter* NewReportTableWriter(int formatCode);
// Exports the report in the named format to the named unit (see ReportHooks).
int ExportReportToUnit(SPREADREPORT& report, const char* format, const char* unit);
