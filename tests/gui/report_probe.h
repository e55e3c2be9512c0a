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
// A report of the cell kinds a window shows: row 0 a title spanning every column; row 1 a
// text, a real in parentheses ("%.2lf"), an integer; row 2 a text marked not to be shown;
// headers "Name" (left), "Coeff" (centred), "Count" (right), none over column 3, which
// holds a text in row 3.
SPREADREPORT* MixedReport();
void Free(SPREADREPORT* report);
// Shows a report as an instruction would, with or without a WINDOW title.
void Show(SPREADREPORT& report, const char* window);

// The titles of the open report windows (window side).
std::vector<std::string> OpenReportTitles();

}  // namespace reportprobe
