// Reports shown as an instruction shows them when report windows exist: in a window of
// the WINDOW option's title, or as text on the output with an empty line after it, error
// 1804 without an OUTPUT unit; every one remembered. And an interpreter thread showing
// reports while the GUI thread restores them.
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/units.h"
#include "tests/gui/modal.h"
#include "platform/gui/guicall.h"
#include "regression/report.h"
#include "tests/gui/report_probe.h"
#include "windows/reportlist.h"

namespace reportprobe {

// Builds a report whose cells tell their own position: column 0 holds the labels R0, R1 and so on,
// and every other cell holds row + column / 10, so row 1, column 2 is 1.2. The caller releases it
// with Free.
SPREADREPORT* GridReport(const char* title, int rows, int columns, const char* picture) {
    SPREADREPORT* r = NewSpreadReport(kPoolLocked);
    r->SetTitle(title);
    for (int c = 0; c < columns; ++c) {
        const std::string header = "C" + std::to_string(c);
        r->DefineColumn(c, 0, c == 0 ? 'N' : '0', header.c_str(), kCellCentre);
    }
    for (int row = 0; row < rows; ++row) {
        const std::string label = "R" + std::to_string(row);
        r->PutText(row, 0, kCellLeft, label.c_str());
        for (int c = 1; c < columns; ++c) r->PutReal(row, c, kCellRight, row + c / 10.0);
    }
    // The picture covers the number columns only. A null or empty one leaves the cells without a
    // picture set here, and a report of one column has no numbers to format.
    if (picture && *picture && columns > 1) r->SetPicture(0, rows - 1, 1, columns - 1, picture);
    // Widths are fitted last, once the headers, cells and picture are all in place.
    r->FitColumnWidths(kReportAllColumns);
    return r;
}

// One report with a case of each kind for the grid: a spanning title, a number in parentheses that
// shows as (1.50), an integer, a text marked not to be shown, and cells never filled.
SPREADREPORT* MixedReport() {
    SPREADREPORT* r = NewSpreadReport(kPoolLocked);
    r->SetTitle("Mixed");
    r->DefineColumn(0, 0, 'N', "Name", kCellLeft);
    r->DefineColumn(1, 0, '0', "Coeff", kCellCentre);
    r->DefineColumn(2, 0, '0', "Count", kCellRight);
    r->PutText(0, 0, kCellCentre | kCellSpan, "Title");
    r->PutText(1, 0, kCellLeft, "Constant");
    r->PutReal(1, 1, kCellRight | kCellParens, 1.5);
    r->SetPicture(1, 1, 1, 1, "%.2lf");
    r->PutInteger(1, 2, kCellRight, 12);
    r->PutText(2, 0, kCellLeft | kCellNoDisplay, "hidden");
    // Only columns 0 to 2 were defined, so this text gives the report a fourth column without a
    // header.
    r->PutText(3, 3, kCellLeft, "note");
    r->FitColumnWidths(kReportAllColumns);
    return r;
}

void Free(SPREADREPORT* report) { DeleteSpreadReport(report); }

void Show(SPREADREPORT& report, const char* window) { ShowReport(report, window); }

}  // namespace reportprobe

namespace {

std::string& Printed() {
    static std::string printed;
    return printed;
}

// Gives the code of the VoskInterrupt that f throws, or 0 when it returns normally; other
// exceptions pass through.
int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const VoskInterrupt& e) {
        return e.code;
    }
    return 0;
}

}  // namespace

// Driven from the window side's fixture (reportwin_test.cpp), which owns the frame.
void CheckShowReportMatrix() {
    SetInterpreterThread();
    Hooks().outputText = [](const char* text) { Printed() += text; };
    SPREADREPORT* report = reportprobe::GridReport("Estimation", 2, 2);
    // With both window hooks null the report is printed as text, which becomes the expected output
    // of the cases below. The hooks are put back before the cases run, and the text is returned as
    // a copy, so clearing Printed later does not touch it.
    const std::string asText = [&] {
        // The text form, as a batch run prints it.
        const ReportWindowHooks saved = ReportWindows();
        ReportWindows() = {nullptr, nullptr};
        Printed().clear();
        ShowReport(*report);
        ReportWindows() = saved;
        return Printed();
    }();
    ASSERT_FALSE(asText.empty());
    struct Case {
        const char* title;
        bool outputUnit;
        int error;
        bool window;
        std::string text;
    };
    // A title alone decides for a window, with or without an OUTPUT unit. Without a title the unit
    // is needed, and the text is followed by one more newline.
    const Case cases[] = {
        {"Wage equation", true, 0, true, ""},
        {"Wage equation", false, 0, true, ""},
        {nullptr, true, 0, false, asText + "\n"},
        {nullptr, false, 1804, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title ? c.title : "(no title)");
        SCOPED_TRACE(c.outputUnit);
        // The unit lives for one pass of the loop, so the cases marked false run without one.
        std::unique_ptr<UNIT> output(c.outputUnit ? new UNIT("OUTPUT") : nullptr);
        Printed().clear();
        const int remembered = RememberedReportCount();
        const std::size_t windows = reportprobe::OpenReportTitles().size();
        EXPECT_EQ(ErrorOf([&] { ShowReport(*report, c.title); }), c.error);
        // The count grows by one until the list is full and then stays at its limit, even in the
        // case that ends in error 1804.
        EXPECT_EQ(RememberedReportCount(), std::min(remembered + 1, kRememberedReports)) << "remembered in every case";
        const auto titles = reportprobe::OpenReportTitles();
        EXPECT_EQ(titles.size(), windows + (c.window ? 1 : 0));
        if (c.window) {
            EXPECT_EQ(titles.back(), c.title);
        }
        if (!c.error) {
            EXPECT_EQ(Printed(), c.text);
        }
    }
    // The same report served every case, so it is released once, after the last.
    reportprobe::Free(report);
    ResetCoreHooks();
}

// An interpreter thread shows reports (windows and text) while the GUI thread restores
// remembered ones; the list and the menu stay whole. Built with ThreadSanitizer too.
void CheckShowAgainstRestore() {
    ResetCoreHooks();
    Hooks().outputText = [](const char*) {};
    // Three of every four reports are shown without a window title, and those would raise error
    // 1804 without this unit.
    UNIT output("OUTPUT");
    plat::WorkerThread interpreter;
    interpreter.Start();
    std::atomic<bool> done{false};
    std::atomic<int> shown{0};
    // The posted work uses done and shown by reference, so the thread has to be stopped before
    // this function returns.
    interpreter.Post([&] {
        SetInterpreterThread();
        for (int i = 0; i < 40; ++i) {
            const std::string title = "Report " + std::to_string(i);
            SPREADREPORT* r = reportprobe::GridReport(title.c_str(), 3, 3);
            // Reports 0, 4, 8 and so on up to 36 open windows, ten in all; the other thirty go to
            // the output as text.
            reportprobe::Show(*r, i % 4 == 0 ? title.c_str() : nullptr);
            reportprobe::Free(r);
            shown = i + 1;
        }
        done = true;
    });
    int restored = 0;
    while (!done.load()) {
        // The remainder walks round the remembered entries while the list changes: with 15 entries
        // and 17 restored, the next index is 2. A null result is not counted, and the loop tries
        // again.
        if (const int n = RememberedReportCount(); n > 0 && RestoreReport(restored % n)) ++restored;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    // The interpreter is stopped before the totals are read, so nothing is added to the list
    // during the checks.
    interpreter.Stop();
    EXPECT_EQ(shown.load(), 40);
    EXPECT_EQ(RememberedReportCount(), kRememberedReports);
    // Entries run from oldest to newest and the titles count from 0, so the last entry is the
    // fortieth report, "Report 39".
    EXPECT_EQ(RememberedReportTitle(kRememberedReports - 1), "Report 39");
    // Shows that at least one restore happened before the interpreter was seen to be done;
    // otherwise the test would have exercised only one side.
    EXPECT_GT(restored, 0);
    ResetCoreHooks();
}
