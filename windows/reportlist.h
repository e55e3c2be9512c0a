// The reports kept for the Window menu's Report Windows submenu, and the windows that
// show reports (see reportwin.h). Free of the window headers, so that the engine's side
// may name them.
#pragma once
#include <string>
#include <vector>

class SPREADREPORT;
class VoskReport;

inline constexpr int kRememberedReports = 15;
// The first command of the Report Windows submenu: item i restores entry i.
inline constexpr int kRestoreReportCommand = 27000;

// Appends a copy of the report (dropping the oldest when 15 are kept) and brings the
// Report Windows submenu up to date (any thread).
void RememberReportCopy(const SPREADREPORT& report);
// Opens entry index in a new window of its own (GUI thread); null for no such entry.
VoskReport* RestoreReport(int index);
// A copy of the report in a window titled so (any thread; the window is made on the GUI
// thread), made the active one.
VoskReport* ShowReportInWindow(const SPREADREPORT& report, const char* title);
// The labels the submenu shows, newest first ("&1 title", ...), each with its command.
struct ReportMenuItem {
    std::string label;
    int command = 0;
};
std::vector<ReportMenuItem> ReportWindowsMenuItems();
// How many reports are kept, and a copy of the title of entry i ("" beyond them).
int RememberedReportCount();
std::string RememberedReportTitle(int index);
// Forgets every remembered report (for the tests).
void ForgetRememberedReports();

// Reports go to report windows from now on (the window layer's start-up).
void InstallReportWindows();

