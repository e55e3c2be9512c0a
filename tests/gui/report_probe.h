// What the report window tests on the two sides share: the report tables the engine's
// side builds, and what the window side tells of the open report windows. (The report
// table's cell codes and the grid's share names, so no file includes both.)
#pragma once
#include <string>
#include <vector>

class SPREADREPORT;

namespace reportprobe {

// A locked report titled so: rows x columns, row r column 0 the text "R<r>", column c > 0
// the real r + c / 10 with the picture given (none when empty), under headers "C<c>".
SPREADREPORT* GridReport(const char* title, int rows, int columns, const char* picture = "");
void Free(SPREADREPORT* report);
// Shows a report as an instruction would, with or without a WINDOW title.
void Show(SPREADREPORT& report, const char* window);

// The titles of the open report windows (window side).
std::vector<std::string> OpenReportTitles();

}  // namespace reportprobe
