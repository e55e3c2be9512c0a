// Report windows: instruction reports in windows or on the output, the fifteen remembered
// reports and their submenu, restored windows independent of each other, copies read back
// with the program's own readers, the TeX copy, Change Layout and its dialog, the paste
// of a table, Close All Reports and the menu state of an active report window.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "core/units.h"
#include "formats/cells.h"
#include "formats/dataexchange.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/tableread.h"
#include "framework/application.h"
#include "framework/clipboard.h"
#include "tests/gui/modal.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"
#include "platform/gui/win.h"
#include "tests/gui/report_probe.h"
#include "sources/himemory/himemory.h"
#include "windows/reportwin.h"

void CheckShowReportMatrix();
void CheckShowAgainstRestore();

namespace reportprobe {

std::vector<std::string> OpenReportTitles() {
    std::vector<std::string> titles;
    if (EDocumentMaster* master = TheDocumentMaster())
        for (EDocument* d : master->Documents())
            if (dynamic_cast<EReport*>(d)) titles.emplace_back(d->Title());
    return titles;
}

}  // namespace reportprobe

namespace {

std::vector<std::string> gAlerts;

const std::vector<plat::MenuLine>& ReportMenu() {
    static const std::vector<plat::MenuLine> menu = {
        {0, 0, "&File"},      {1, Cmd::Close, "Close"},          {1, Cmd::Save, "&Save"},         {1, Cmd::SaveAs, "Save &As..."},
        {1, Cmd::Export, "&Export..."}, {1, Cmd::Merge, "Merge..."},    {1, Cmd::Print, "&Print..."},     {0, 0, "&Edit"},
        {1, Cmd::Cut, "Cu&t"},    {1, Cmd::Copy, "&Copy"},          {1, Cmd::CopySpecial, "Copy Special..."}, {1, Cmd::Paste, "&Paste"},
        {1, Cmd::Delete, "&Delete"}, {1, Cmd::SelectAll, "Select &All"},    {1, Cmd::Find, "&Find..."},      {1, Cmd::FindNext, "Find Next"},
        {1, Cmd::Replace, "&Replace..."}, {0, 0, "&View"},          {1, Cmd::ChangeLayout, "&Change Layout..."}, {1, Cmd::Statistics, "Statistics"},
        {0, 0, "&Window"},    {1, Cmd::CloseAllReports, "Close All &Reports"}, {1, Cmd::RestoreReport, "Restore Report", true}};
    return menu;
}

std::string ClipboardBytes(const std::string& format) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    if (format == "text/plain") return data->text().toStdString();
    const QByteArray bytes = data->data(QString::fromStdString(format));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

class ReportWindowTest : public testing::Test {
protected:
    void SetUp() override {
        static char name[] = "vosk";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        app = std::make_unique<EApplication>(argc, argv, ReportMenu());
        app->SetUpFrame();
        app->Frame()->resize(1000, 800);
        app->Frame()->show();
        UICallbacks().Alert = [](const char* text) { gAlerts.emplace_back(text ? text : ""); };
        gAlerts.clear();
        RegisterDataFormats();
        ForgetRememberedReports();
        InstallReportWindows();
        QApplication::processEvents();
    }
    void TearDown() override {
        app->CloseDocuments(nullptr, false);
        ForgetRememberedReports();
        app.reset();
        ResetUICallbacks();
        ResetCoreHooks();
    }
    // A window over a copy of a grid report.
    EReport* Window(const char* title, int rows, int columns, const char* picture = "") {
        SPREADREPORT* r = reportprobe::GridReport(title, rows, columns, picture);
        auto* w = new EReport(*r);
        reportprobe::Free(r);
        w->BringToFront();
        QApplication::processEvents();
        return w;
    }
    static std::string Cell(EReport& w, std::int64_t row, std::int64_t column) {
        return ViewReportCell(w.Report(), row, column).text;
    }
    std::unique_ptr<EApplication> app;
};

}  // namespace

TEST_F(ReportWindowTest, ShowReportOpensATitledWindowOrPrintsOnTheOutput) { CheckShowReportMatrix(); }

TEST_F(ReportWindowTest, InterpreterThreadShowsReportsWhileTheGuiThreadRestoresThem) { CheckShowAgainstRestore(); }

// Sixteen reports: the submenu holds fifteen, newest first; the first restores report 16
// (command 27014), the fifteenth report 2 (27000); an empty title leaves "&1 ".
TEST_F(ReportWindowTest, TheLastFifteenReportsAreRememberedNewestFirst) {
    EXPECT_EQ(app->Frame()->Popup(Cmd::RestoreReport)->menuAction()->text(), "Restore Report");
    for (int i = 1; i <= 16; ++i) {
        SPREADREPORT* r = reportprobe::GridReport(("Report " + std::to_string(i)).c_str(), 2, 2);
        RememberReportCopy(*r);
        reportprobe::Free(r);
        if (i == 1) {
            const auto items = app->Frame()->PopupItems(Cmd::RestoreReport);
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0]->text(), "&1 Report 1");
            EXPECT_EQ(items[0]->data().toInt(), 27000);
            EXPECT_EQ(app->Frame()->Popup(Cmd::RestoreReport)->menuAction()->text(), "Report Windows");
        }
    }
    const auto items = app->Frame()->PopupItems(Cmd::RestoreReport);
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(items[0]->text(), "&1 Report 16");
    EXPECT_EQ(items[0]->data().toInt(), 27014);
    EXPECT_EQ(items[14]->text(), "&15 Report 2");
    EXPECT_EQ(items[14]->data().toInt(), 27000);
    EXPECT_EQ(RememberedReportTitle(0), "Report 2") << "report 1 was dropped";
    // Choosing the first item restores report 16 in a window of its own.
    VoskReport* restored = RestoreReport(items[0]->data().toInt() - kRestoreReportCommand);
    ASSERT_NE(restored, nullptr);
    EXPECT_STREQ(restored->Title(), "Report 16");
    EXPECT_EQ(RestoreReport(15), nullptr) << "no entry beyond the fifteen";

    SPREADREPORT* untitled = reportprobe::GridReport("", 1, 1);
    RememberReportCopy(*untitled);
    reportprobe::Free(untitled);
    EXPECT_EQ(app->Frame()->PopupItems(Cmd::RestoreReport)[0]->text(), "&1 ");
    EXPECT_EQ(app->Frame()->PopupItems(Cmd::RestoreReport).size(), 15u);
}

// Two windows restored from one entry are independent: Change Layout in one changes
// neither the other nor the remembered copy.
TEST_F(ReportWindowTest, RestoringTwiceGivesIndependentWindows) {
    SPREADREPORT* r = reportprobe::GridReport("Twice", 3, 3, "%10.3lf");
    RememberReportCopy(*r);
    reportprobe::Free(r);
    VoskReport* a = RestoreReport(0);
    VoskReport* b = RestoreReport(0);
    ASSERT_TRUE(a && b && a != b);
    EXPECT_EQ(Cell(*a, 1, 1), "     1.100");
    ApplyReportLayout(a->Report(), 0, 2, 1, 2, -1, 1);
    EXPECT_EQ(Cell(*a, 1, 1), "1.1");
    EXPECT_EQ(Cell(*b, 1, 1), "     1.100");
    VoskReport* c = RestoreReport(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Cell(*c, 1, 1), "     1.100") << "the remembered copy is unchanged";
}

// Copy puts six formats on the clipboard; read back with the program's readers each holds
// the cells of the window, or of the selection when there is one.
TEST_F(ReportWindowTest, CopiesReadBackWithTheProgramsReaders) {
    EReport* w = Window("Copy", 3, 3, "%6.2lf");
    struct Flavour {
        int kind;
        int reader;
    };
    const Flavour flavours[] = {{0, 123}, {5, 124}, {10, 122}, {4, 127}, {8, 125}};
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        if (selected) w->SelectBlock(2, 2, 1, 1);
        else w->ClearSelection();
        w->Copy();
        const std::int64_t r0 = selected ? 1 : 0, c0 = selected ? 1 : 0, rows = selected ? 2 : 3, columns = selected ? 2 : 3;
        for (const Flavour& f : flavours) {
            SCOPED_TRACE(f.reader);
            const PastedTable read = ReadPastedTable(ClipboardBytes(ClipboardFormat(f.kind)), f.reader);
            ASSERT_EQ(read.rows, rows);
            ASSERT_EQ(read.columns, columns);
            for (std::int64_t r = 0; r < rows; ++r) {
                for (std::int64_t c = 0; c < columns; ++c) {
                    const PastedTable::Cell& cell = read.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
                    const ReportCellView shown = ViewReportCell(w->Report(), r0 + r, c0 + c);
                    if (shown.kind == ReportCellView::kText) EXPECT_EQ(cell.text, shown.text);
                    else EXPECT_NEAR(cell.number, shown.value, 1e-6) << r << "," << c;
                }
            }
        }
        EXPECT_NE(ClipboardBytes(ClipboardFormat(11)).find("Workbook"), std::string::npos) << "the XML spreadsheet";
    }
}

// Copy as TeX of a 2 x 2 report: the TeX table writer's grammar, every cell in a
// \multicolumn with its alignment letter.
TEST_F(ReportWindowTest, CopyAsTexWritesTheTexTable) {
    EReport* w = Window("TeX", 2, 2, "%.1lf");
    w->CopySpecial();
    const std::string tex = ClipboardBytes("text/plain");
    EXPECT_EQ(tex,
              "\\begin{tabular}{r r }\n"
              "\\multicolumn{1}{l}{C0} & \\multicolumn{1}{l}{C1}\\\\\n"
              "\\multicolumn{1}{l}{R0} & \\multicolumn{1}{r}{0.1}\\\\\n"
              "\\multicolumn{1}{l}{R1} & \\multicolumn{1}{r}{1.1}\\\\\n"
              "\n\\end{tabular}\n");
}

// The widths the dialog opens with, and what OK gives the cells.
TEST_F(ReportWindowTest, ChangeLayoutReadsAndWritesPictures) {
    struct Opening {
        const char* picture;
        int width, decimals;
    };
    const Opening openings[] = {{"%10.3lf", 10, 3}, {"", -1, -1}, {"%-12.2lf", -1, 2}, {"%8lf", 8, -1}, {"%.*lf", -1, -1}};
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.picture);
        SPREADREPORT* r = reportprobe::GridReport("W", 2, 3, o.picture);
        int width = 0, decimals = 0;
        BlockPictureWidths(*r, 0, 1, 1, 2, width, decimals);
        EXPECT_EQ(width, o.width);
        EXPECT_EQ(decimals, o.decimals);
        reportprobe::Free(r);
    }
    struct Applied {
        int width, decimals;
        const char* picture;
        const char* shown;
    };
    const Applied applied[] = {{-1, 2, "%.2lf", "1.10"}, {10, 3, "%10.3lf", "     1.100"}, {8, -1, nullptr, nullptr}};
    for (const Applied& a : applied) {
        SCOPED_TRACE(a.width);
        SPREADREPORT* r = reportprobe::GridReport("W", 3, 3, "%12.6lf");
        ApplyReportLayout(*r, 0, 2, 1, 2, a.width, a.decimals);
        if (a.picture) {
            EXPECT_EQ(ReportCellPicture(*r, 1, 1), a.picture);
            EXPECT_EQ(ViewReportCell(*r, 1, 1).text, a.shown);
        } else {
            // One common picture fitted to 8 characters.
            const std::string common = ReportCellPicture(*r, 0, 1);
            EXPECT_NE(common, "%12.6lf");
            EXPECT_EQ(ReportCellPicture(*r, 2, 2), common);
            EXPECT_LE(ViewReportCell(*r, 2, 2).text.size(), 8u);
        }
        EXPECT_EQ(ReportCellPicture(*r, 1, 0), "%lf") << "column 0 is outside the block";
        reportprobe::Free(r);
    }
}

TEST(ReportLayoutField, UpDownStepsAndEmptiesAtTheMinimum) {
    struct Case {
        const char* text;
        int step;
        long minimum;
        const char* result;
        bool ok;
    };
    const Case cases[] = {
        {"", 1, 4, "4", true},    {"", -1, 4, "", true},     {"4", -1, 4, "", true},  {"5", -1, 4, "4", true},
        {"4", 1, 4, "5", true},   {"2", -1, 4, "", true},    {"0", -1, 0, "", true},  {"", 1, 0, "0", true},
        {"7.9", 1, 0, "8", true}, {"x1", 1, 4, "x1", false}, {"99999999999999", 1, 4, "1000000001", true},
    };
    for (const Case& c : cases) {
        bool ok = true;
        EXPECT_EQ(StepLayoutField(c.text, c.step, c.minimum, ok), c.result) << c.text << " " << c.step;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

namespace {

// Types into the dialog's two fields and presses OK; a box that OK raises (expected
// when asked) is answered and the dialog then cancelled.
void AnswerFormatDialog(const char* width, const char* decimals, bool expectBox, std::vector<std::string>* boxes) {
    WhenModalTitled("Report Formatting", [=](QWidget* dialog) {
        auto edits = dialog->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
        edits[0]->setText(width);
        edits[1]->setText(decimals);
        // A box raised by OK is answered, then the dialog is cancelled.
        if (expectBox) WhenModalTitled("Alert", [boxes, dialog](QWidget* box) {
            boxes->push_back("box");
            QTest::keyClick(box, Qt::Key_Return);
            QTimer::singleShot(50, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
        });
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
        // A dialog that refused OK unexpectedly is cancelled, so that the test fails
        // instead of waiting.
        QTimer::singleShot(3000, [held = QPointer<QWidget>(dialog)] {
            if (held && held->isVisible()) QTest::keyClick(held, Qt::Key_Escape);
        });
    });
}

}  // namespace

// The dialog: opens with the values given, refuses a width below 4 and two empty fields,
// and reads back -1 for an empty field.
TEST_F(ReportWindowTest, ReportFormattingDialogChecksItsFields) {
    // Two empty fields raise the message box "Either Number Width or Decimal Width is
    // Needed" (caption "Alert") and keep the dialog.
    struct Case {
        const char* width;
        const char* decimals;
        bool accepted;
        int widthOut, decimalsOut;
        int boxes;
    };
    const Case cases[] = {
        {"10", "3", true, 10, 3, 0}, {"", "2", true, -1, 2, 0}, {"8", "", true, 8, -1, 0},
        {"4", "0", true, 4, 0, 0},   {"", "", false, 0, 0, 1}, {"999999999999", "7.9", true, 255, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + "/" + c.decimals);
        gAlerts.clear();
        std::vector<std::string> boxes;
        AnswerFormatDialog(c.width, c.decimals, c.boxes > 0, &boxes);
        int width = 10, decimals = 3;
        const bool accepted = RunReportFormatDialog(width, decimals);
        EXPECT_EQ(accepted, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(width, c.widthOut);
            EXPECT_EQ(decimals, c.decimalsOut);
        }
        EXPECT_EQ(static_cast<int>(boxes.size()), c.boxes);
        QApplication::processEvents();
    }
    // Width 3 is refused with the field reader's alert; the dialog stays until Cancel.
    gAlerts.clear();
    WhenModalTitled("Report Formatting", [](QWidget* dialog) {
        auto edits = dialog->findChildren<QLineEdit*>();
        std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
        edits[0]->setText("3");
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
        QTimer::singleShot(50, [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); });
    });
    int width = 10, decimals = 3;
    EXPECT_FALSE(RunReportFormatDialog(width, decimals));
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(gAlerts[0], "Value is too Small");
    // The fields open empty for values not given, and the up arrow gives the minimum.
    WhenModalTitled("Report Formatting", [](QWidget* dialog) {
        auto edits = dialog->findChildren<QLineEdit*>();
        std::sort(edits.begin(), edits.end(), [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
        EXPECT_EQ(edits[0]->text(), "");
        EXPECT_EQ(edits[1]->text(), "");
        for (QToolButton* up : dialog->findChildren<QToolButton*>("up")) up->click();
        EXPECT_EQ(edits[0]->text(), "4");
        EXPECT_EQ(edits[1]->text(), "0");
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    width = -1, decimals = -1;
    EXPECT_TRUE(RunReportFormatDialog(width, decimals));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(decimals, 0);
}

// A 2 x 3 text table pasted with the current cell at row 5, column 1: two rows are
// inserted there, the old row 5 becomes row 7.
TEST_F(ReportWindowTest, PasteInsertsTheTableAtTheCurrentCell) {
    EReport* w = Window("Paste", 8, 4, "%.1lf");
    ASSERT_TRUE(SetClipboardText("a\tb\tc\n1\t2.5\tz\n"));
    w->SetCurrentCell(5, 1, 0);
    w->Paste();
    EXPECT_EQ(ViewReportCell(w->Report(), 7, 0).text, "R5") << "the old row 5";
    EXPECT_EQ(ReportRowsUsed(w->Report()), 10);
    EXPECT_EQ(Cell(*w, 5, 1), "a");
    EXPECT_EQ(Cell(*w, 5, 3), "c");
    EXPECT_EQ(ViewReportCell(w->Report(), 6, 1).value, 1);
    EXPECT_EQ(ViewReportCell(w->Report(), 6, 2).value, 2.5);
    EXPECT_EQ(Cell(*w, 6, 3), "z");
    EXPECT_FALSE(ViewReportCell(w->Report(), 5, 0).displayed) << "column 0 of the new rows is empty";
    EXPECT_EQ(Cell(*w, 4, 0), "R4");
    // What a report window copied pastes back (the WKS flavour goes first).
    EReport* source = Window("Source", 2, 2, "%.3lf");
    source->Copy();
    w->SetCurrentCell(0, 0, 0);
    w->Paste();
    EXPECT_EQ(Cell(*w, 0, 0), "R0");
    EXPECT_EQ(ViewReportCell(w->Report(), 1, 1).value, 1.1);
    EXPECT_EQ(Cell(*w, 2, 0), "R0") << "the window's own rows moved down";
}

// Close All Reports closes the instruction reports and leaves the other report windows.
TEST_F(ReportWindowTest, CloseAllReportsClosesOnlyInstructionReports) {
    EReport* quick = Window("Descriptive Statistics", 2, 2);
    SPREADREPORT* r = reportprobe::GridReport("Regression", 2, 2);
    ShowReportInWindow(*r, "Wage equation");
    reportprobe::Free(r);
    EXPECT_EQ(reportprobe::OpenReportTitles().size(), 2u);
    app->Broadcast(1025, 0);
    QApplication::processEvents();
    const auto titles = reportprobe::OpenReportTitles();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "Descriptive Statistics");
    EXPECT_EQ(app->Active(), quick);
}

// The menu state of an active report window, and its toolbar of seven buttons.
TEST_F(ReportWindowTest, MenusAndToolbarOfAnActiveReportWindow) {
    EReport* w = Window("Menus", 2, 2);
    w->menusDirty = 1;
    app->UpdateMenuBar();
    const auto action = [&](int c) { return app->Frame()->Action(c); };
    for (const int c : {Cmd::Close, Cmd::SaveAs, Cmd::Export, Cmd::Print, Cmd::Copy, Cmd::CopySpecial, Cmd::Paste, Cmd::SelectAll, Cmd::ChangeLayout})
        EXPECT_TRUE(action(c)->isEnabled()) << c;
    for (const int c : {Cmd::Save, Cmd::Merge, Cmd::Cut, Cmd::Delete, Cmd::Find, Cmd::FindNext, Cmd::Replace, Cmd::Statistics}) EXPECT_FALSE(action(c)->isEnabled()) << c;
    EXPECT_EQ(action(Cmd::CopySpecial)->text(), "Copy as TeX");
    EXPECT_EQ(action(Cmd::ChangeLayout)->text(), "Change Layout");
    const ToolbarTable* buttons = w->GetToolbarButtons();
    ASSERT_EQ(buttons->size(), 8u);
    std::vector<std::string> tips;
    for (const ToolbarButton& b : *buttons)
        if (b.command > 0) tips.push_back(ToolbarTip(b.bitmap));
    EXPECT_EQ(tips, (std::vector<std::string>{"Save", "Print", "Select All", "Copy", "Copy as TeX table", "Export",
                                              "Change Layout"}));
    // Button 3 selects every cell.
    w->DoDocumentCommand(3);
    EXPECT_TRUE(w->selection.HasSelection());
    EXPECT_EQ(w->RowCount(1), 2);
    EXPECT_EQ(w->ColumnCount(1), 2);
}

// Export and Save As ask for a file under their own prompts and write the report there;
// with a selection, "Selection Only?" answered Yes writes just the selected cells.
TEST_F(ReportWindowTest, ExportAndSaveAsWriteTheChosenFile) {
    EReport* w = Window("Export", 3, 3, "%.2lf");
    static std::vector<std::string> questions;
    questions.clear();
    UICallbacks().AskYesNo = [](const char* text, int) {
        questions.emplace_back(text);
        return 1;
    };
    struct Case {
        bool saveAs, selected;
        const char* prompt;
        std::int64_t rows, columns;
    };
    const Case cases[] = {{false, false, "Export Report", 3, 3}, {true, false, "Save Report As", 3, 3},
                          {false, true, "Export Report", 2, 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        const std::string path = testing::TempDir() + "vosk_report_export_" + std::to_string(getpid()) + "_" +
                                 std::to_string(++n) + ".csv";
        if (c.selected) w->SelectBlock(1, 2, 2, 2);
        auto seen = std::make_shared<QString>();
        WhenModal([seen](QWidget* dialog) { *seen = dialog->windowTitle(); });
        ChooseWhenModal(QString::fromStdString(path), 0);
        EXPECT_EQ(c.saveAs ? w->SaveAs() : w->Export(), 1);
        EXPECT_EQ(seen->toStdString(), c.prompt);
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const PastedTable read = ReadPastedTable(bytes, 122);
        EXPECT_EQ(read.rows, c.rows);
        EXPECT_EQ(read.columns, c.columns);
        if (c.selected) {
            EXPECT_DOUBLE_EQ(read.cells[0][0].number, 1.2);
            EXPECT_DOUBLE_EQ(read.cells[1][0].number, 2.2);
        } else {
            EXPECT_EQ(read.cells[2][0].text, "R2");
        }
        std::remove(path.c_str());
    }
    EXPECT_EQ(questions, std::vector<std::string>{"Selection Only?"}) << "asked only with a selection";
}

// Dragging over the grid selects the rectangle from the pressed cell; a click clears it;
// Shift with a click extends from the anchor.
TEST_F(ReportWindowTest, TheMouseSelectsARectangleOfCells) {
    EReport* w = Window("Mouse", 6, 4);
    QApplication::processEvents();
    const auto centre = [&](std::int64_t row, std::int64_t column) {
        const ZoneRect r = w->PlacedCellRect(row, column);
        return plat::PackPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    w->HandleMouse(1, 0, centre(1, 1));
    EXPECT_FALSE(w->selection.HasSelection());
    w->HandleMouse(0, 0, centre(3, 2));
    w->HandleMouse(3, 0, centre(3, 2));
    ASSERT_TRUE(w->selection.HasSelection());
    EXPECT_EQ(w->selection.first, (TableCell{1, 1}));
    EXPECT_EQ(w->selection.last, (TableCell{3, 2}));
    EXPECT_EQ(w->RowCount(1), 3);
    EXPECT_EQ(w->ColumnCount(1), 2);
    w->HandleMouse(1, plat::kMouseShift, centre(4, 0));
    w->HandleMouse(3, 0, centre(4, 0));
    EXPECT_EQ(w->selection.first, (TableCell{1, 0}));
    EXPECT_EQ(w->selection.last, (TableCell{4, 1}));
    w->HandleMouse(1, 0, centre(0, 0));
    w->HandleMouse(3, 0, centre(0, 0));
    EXPECT_FALSE(w->selection.HasSelection());
}

// Shift with the arrow keys extends a rectangle from the cell the move started at; Escape
// clears it.
TEST_F(ReportWindowTest, ShiftWithTheArrowKeysSelectsARectangle) {
    EReport* w = Window("Keys", 6, 4);
    w->SetCurrentCell(1, 1, 0);
    QWidget* view = w->Window()->View();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_TRUE(w->selection.HasSelection());
    EXPECT_EQ(w->selection.first, (TableCell{1, 1}));
    EXPECT_EQ(w->selection.last, (TableCell{2, 2}));
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(w->selection.HasSelection());
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_FALSE(w->selection.HasSelection()) << "a move without Shift selects nothing";
}

// What the grid shows of each cell and column: texts, alignments, spans, the selection,
// hidden and empty cells, headers, and widths in letters of the column's contents.
TEST_F(ReportWindowTest, TheGridShowsTheReportsCellsAndColumns) {
    SPREADREPORT* r = reportprobe::MixedReport();
    auto* w = new EReport(*r);
    reportprobe::Free(r);
    w->BringToFront();
    QApplication::processEvents();
    std::int64_t rows = 0, columns = 0;
    w->GetDimensions(rows, columns);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(columns, 4);
    w->SelectBlock(1, 1, 1, 2);
    struct Case {
        std::int64_t row, column;
        int result;
        const char* text;
        int alignment, selected, spanEnd;
    };
    const Case cases[] = {
        {0, 0, kCellOrdinary, "Title", 2, 0, kSpanToViewEnd},
        {0, 1, -1, "", -1, 0, -1},  // no cell: not drawn (the title runs over it)
        {1, 0, kCellOrdinary, "Constant", 0, 0, 0},  // a text stays in its column
        {1, 1, kCellOrdinary, "(1.50)", 1, 1, -1},
        {1, 2, kCellOrdinary, "12", 1, 1, -1},
        {2, 0, -1, "", -1, 0, -1},  // marked not to be shown
        {3, 3, kCellOrdinary, "note", 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        std::string text;
        CellFormat format;
        EXPECT_EQ(w->GetCellText(c.row, c.column, text, format), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(format.selected, c.selected);
        if (c.alignment >= 0) {
            EXPECT_EQ(format.alignment, c.alignment);
        }
        if (c.spanEnd != -1) {
            EXPECT_EQ(format.spanEnd, c.spanEnd);
        }
    }
    const std::pair<const char*, int> headers[] = {{"Name", 0}, {"Coeff", 2}, {"Count", 1}, {"", -1}};
    for (int c = 0; c < 4; ++c) {
        std::string text;
        int alignment = -1;
        w->GetColumnLabel(c, text, alignment);
        EXPECT_EQ(text, headers[c].first);
        if (headers[c].second >= 0) {
            EXPECT_EQ(alignment, headers[c].second) << c;
        }
    }
    // A column widened through Change Layout grows by whole digits.
    const std::int64_t chars = ViewReportColumn(w->Report(), 1).width;
    const int pixels = w->ColumnWidth(1);
    ApplyReportLayout(w->Report(), 1, 1, 1, 1, 14, 2);
    const std::int64_t wider = ViewReportColumn(w->Report(), 1).width;
    ASSERT_GT(wider, chars);
    EXPECT_EQ(w->ColumnWidth(1) - pixels, w->TextWidth(static_cast<int>(wider), '0') - w->TextWidth(static_cast<int>(chars), '0'));
    EXPECT_EQ(Cell(*w, 1, 1), "(          1.50)");
}

// A TeX file exported from a report window holds what Copy as TeX puts on the clipboard:
// the report's own TeX table, its numbers as the window shows them.
TEST_F(ReportWindowTest, ExportToTexWritesTheReportsOwnTable) {
    EReport* w = Window("TeX file", 2, 3, "%.2lf");
    w->CopySpecial();
    const std::string copied = ClipboardBytes("text/plain");
    const std::string path = testing::TempDir() + "vosk_report_tex_" + std::to_string(getpid()) + ".tex";
    ChooseWhenModal(QString::fromStdString(path), 7);  // TEX Files
    EXPECT_EQ(w->Export(), 1);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, copied);
    EXPECT_NE(written.find("{1.20}"), std::string::npos) << written;
    std::remove(path.c_str());
}
