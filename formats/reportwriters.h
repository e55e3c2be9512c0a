// Report-table writers of the data formats.
#pragma once
#include "regression/reportwriter.h"

// A new writer of report tables for a format code, or null when the format has none.
ReportTableWriter* NewReportTableWriter(int formatCode);
