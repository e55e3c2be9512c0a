// Import Data of a report window: the file scanned whole, the "Data Import" dialog worked
// as a user would (the four fields, their spins, the sheet of a workbook, the preview),
// its checks, and the report left holding the chosen block of the file's cells.
#include <QComboBox>
#include <gtest/gtest.h>

#include <string>

#include "windows/reportimport.h"
#include "formats/reader.h"
#include "tests/gui/shell_fixture.h"
#include "windows/reportcells.h"
#include "windows/reportwin.h"
#include "tests/gui/wizard_harness.h"

namespace {

using namespace wizardtest;

// The build has to define this macro as the path of the fixtures directory; the tests append a
// slash and a file name to it.
const std::string kFixtures = VOSK_REPORTIMPORT_FIXTURES;

// Text of one cell for comparison: a text cell as it stands, a number through %g, so 11 gives "11"
// and 1.25 gives "1.25", and an empty string for other kinds. The at() calls throw on a cell
// outside the table instead of reading past its end.
std::string CellText(const PastedTable& t, std::int64_t r, std::int64_t c) {
    const PastedTable::Cell& cell = t.cells.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c));
    if (cell.kind == PastedTable::Cell::kText) return cell.text;
    if (cell.kind == PastedTable::Cell::kInteger || cell.kind == PastedTable::Cell::kReal) {
        char text[40];
        std::snprintf(text, sizeof text, "%g", cell.number);
        return text;
    }
    return "";
}

class ReportImportTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CollectAlerts();
    }
    void TearDown() override { appl.reset(); }
    // Runs the dialog on an opened file with the script; the dialog's answer.
    int RunDialog(ReportImportFile& file, const std::function<void(DialogDriver&)>& script) {
        // The dialog is built outside the scripted call, so it still exists after RunModal returns
        // and its area can be copied into the fixture, whatever the answer was.
        DataImportDialogClass dialog(file);
        const int answer = RunScripted([&] { return dialog.RunModal(); }, script);
        area = dialog.Area();
        return answer;
    }
    ReportImportArea area;
};

// Import Data offers the table formats as it did when they were listed by hand, comma
// delimited first.
TEST(ReportImportBlock, TheKindsOffered) {
    // The order matters as well as the contents: the chooser is driven by position, and entry 3 of
    // this list is the 126 that TheReportTakesTheChosenBlock expects to find remembered.
    EXPECT_EQ(ReportImportKinds(), (std::vector<int>{122, 123, 125, 126, 127, 133, 134, 128, 0}));
}

TEST(ReportImportBlock, TheChosenBlockIsKept) {
    PastedTable t;
    t.rows = 3;
    t.columns = 3;
    t.cells.assign(3, std::vector<PastedTable::Cell>(3));
    // Each number is its row times 10 plus its column, so the corner of a block tells where it was
    // cut: 11 comes from row 1, column 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.cells[r][c] = {PastedTable::Cell::kInteger, double(r * 10 + c), ""};
    struct Case {
        ReportImportArea area;
        std::int64_t rows, columns;
        const char* corner;
    };
    // An area gives headerRows, skipColumns, bottomRow and rightColumn in that order. The first
    // two count what is left out, the last two are the ends counted from the file's start, so {0,
    // 2, 2, 3} keeps 2 - 0 = 2 rows and 3 - 2 = 1 column, starting at the cell holding 2.
    const Case cases[] = {
        {{0, 0, 3, 3}, 3, 3, "0"},
        {{1, 1, 3, 3}, 2, 2, "11"},
        {{0, 2, 2, 3}, 2, 1, "2"},
        {{2, 0, 3, 1}, 1, 1, "20"},
    };
    for (const Case& c : cases) {
        const PastedTable block = ImportedBlock(t, c.area);
        EXPECT_EQ(block.rows, c.rows);
        EXPECT_EQ(block.columns, c.columns);
        // Stops the test before the corner is read from a block with the wrong number of rows.
        ASSERT_EQ(static_cast<std::int64_t>(block.cells.size()), c.rows);
        EXPECT_EQ(CellText(block, 0, 0), c.corner);
    }
}

TEST_F(ReportImportTest, ACommaDelimitedFileOpensWithItsWholeSize) {
    ReportImportFile file;
    ASSERT_TRUE(file.Open(kFixtures + "/ten_by_four.csv", 122));
    EXPECT_EQ(file.Scanned().rows, 10);
    EXPECT_EQ(file.Scanned().columns, 4);
    EXPECT_TRUE(file.Sheets().empty());
    const int answer = RunDialog(file, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("headerRows"), "0");
        EXPECT_EQ(d.Text("skipColumns"), "0");
        EXPECT_EQ(d.Text("bottomRow"), "10");
        EXPECT_EQ(d.Text("rightColumn"), "4");
        EXPECT_FALSE(d.Reachable("sheet")) << "a text file has no sheets";
        EXPECT_FALSE(d.Shown("preview"));
        // The spins keep to the file's size.
        d.Spin("bottomRowSpin", 3);
        EXPECT_EQ(d.Text("bottomRow"), "10");
        d.Spin("headerRowsSpin", 2);
        EXPECT_EQ(d.Text("headerRows"), "2");
        d.Spin("rightColumnSpin", -1);
        EXPECT_EQ(d.Text("rightColumn"), "3");
        // The preview shows and hides, the dialog growing to hold it.
        QWidget* window = d.Dialog()->window;
        // The height is taken while the preview is hidden, so that both the growth and the exact
        // return to this height can be checked.
        const int shortHeight = window->height();
        d.Click("previewButton");
        EXPECT_TRUE(d.Shown("preview"));
        EXPECT_EQ(d.Text("previewButton"), "Hide Preview");
        const QRect grid = d.Control("preview")->geometry();
        EXPECT_GT(window->height(), shortHeight);
        EXPECT_LE(grid.bottom(), window->height()) << "the preview lies outside the dialog";
        d.Click("previewButton");
        EXPECT_FALSE(d.Shown("preview"));
        EXPECT_EQ(window->height(), shortHeight);
        EXPECT_EQ(d.Text("previewButton"), "Show Preview");
        // Typing replaces the 2 left by the spin, while rightColumn keeps the 3 its spin gave. The
        // area read after OK therefore mixes a typed field, a stepped field and an untouched one.
        d.SetText("headerRows", "1");
        d.OK();
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(area.headerRows, 1);
    EXPECT_EQ(area.bottomRow, 10);
    EXPECT_EQ(area.rightColumn, 3);
    // The reader keeps the area as DATA takes it: the last row unbounded, columns 0-based.
    EXPECT_EQ(file.Reader()->topRow, 1);
    // The dialog's bottomRow was 10, the last row of the file, yet the reader holds -999 and not
    // 10. The right column goes from 3, counted from one, to 2, counted from zero.
    EXPECT_EQ(file.Reader()->bottomRow, -999);
    EXPECT_EQ(file.Reader()->rightColumn, 2);
}

TEST_F(ReportImportTest, FieldsOutsideTheFileAreRefused) {
    ReportImportFile file;
    ASSERT_TRUE(file.Open(kFixtures + "/ten_by_four.csv", 122));
    struct Case {
        const char* field;
        const char* text;
        const char* told;
        // Cases that list only three values leave both of these null, and the script then types a
        // single field.
        const char* first = nullptr;  // a field typed before, when given
        const char* firstText = nullptr;
    };
    // The limits depend on each other. With headerRows at 3, a bottomRow of 3 would keep 3 - 3 = 0
    // rows, so it is too small; a headerRows of 10 would leave nothing of the ten rows, so it is
    // too large.
    const Case cases[] = {
        {"bottomRow", "0", "Value is too Small"},
        // A block keeps a row and a column.
        {"bottomRow", "3", "Value is too Small", "headerRows", "3"},
        {"rightColumn", "2", "Value is too Small", "skipColumns", "2"},
        {"bottomRow", "11", "Value is too Large"},
        {"headerRows", "10", "Value is too Large"},
        {"rightColumn", "", "Value must be provided"},
        {"skipColumns", "-1", "Value is too Small"},
    };
    for (const Case& c : cases) {
        // Alerts are emptied for each case, so that the first one found below was raised by this
        // case and not by an earlier one.
        Alerts().clear();
        const int answer = RunDialog(file, [&](DialogDriver& d) {
            if (c.first) d.SetText(c.first, c.firstText);
            d.SetText(c.field, c.text);
            // A refused OK must leave the dialog open. Cancel then ends the modal run with answer
            // 0, without which RunDialog would not return.
            d.OK();
            EXPECT_TRUE(d.IsOpen()) << c.field << " " << c.text;
            d.Cancel();
        });
        EXPECT_EQ(answer, 0);
        ASSERT_FALSE(Alerts().empty()) << c.field << " " << c.text;
        EXPECT_EQ(Alerts()[0], c.told) << c.field << " " << c.text;
    }
}

TEST_F(ReportImportTest, ChoosingTheSecondSheetRescans) {
    ReportImportFile file;
    ASSERT_TRUE(file.Open(kFixtures + "/three_sheets.xlsx", 126));
    ASSERT_EQ(file.Sheets(), (std::vector<std::string>{"Levels", "Rates", "Notes"}));
    const int answer = RunDialog(file, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("bottomRow"), "8");
        EXPECT_EQ(d.Text("rightColumn"), "5");
        // The preview is opened before the sheet changes, to check that a rescan leaves it shown.
        d.Click("previewButton");
        // Sheets are chosen by a position counted from zero, so 1 is "Rates". The end fields must
        // follow the new sheet, from 8 rows by 5 columns to 6 by 3.
        d.SelectCombo("sheet", 1);
        EXPECT_EQ(d.Text("bottomRow"), "6");
        EXPECT_EQ(d.Text("rightColumn"), "3");
        EXPECT_TRUE(d.Shown("preview"));
        d.OK();
    });
    EXPECT_EQ(answer, 1);
    // The rescan replaces the table held by the file object itself, so the new sheet's cells are
    // still there after the dialog has gone.
    EXPECT_EQ(file.Scanned().rows, 6);
    EXPECT_EQ(CellText(file.Scanned(), 0, 1), "SHORT");
    EXPECT_EQ(CellText(file.Scanned(), 1, 1), "1.25");
    EXPECT_EQ(file.Reader()->sheetName, "Rates");
    EXPECT_EQ(file.Reader()->sheetGiven, 1);
}

// The whole operation from the report window's menu: the file chosen, the block kept.
TEST_F(ReportImportTest, TheReportTakesTheChosenBlock) {
    struct Case {
        const char* file;
        int filter;  // the chooser's entry of the kind
        std::function<void(DialogDriver&)> script;
        std::vector<std::string> firstRow;
        std::int64_t rows;
    };
    const Case cases[] = {
        {"ten_by_four.csv", 0,
         [](DialogDriver& d) {
             // Leaving out one row and ending at row 4 keeps 4 - 1 = 3 rows; leaving out one of
             // the four columns keeps three.
             d.SetText("headerRows", "1");
             d.SetText("skipColumns", "1");
             d.SetText("bottomRow", "4");
             d.OK();
         },
         {"100.5", "60", "20"}, 3},
        {"three_sheets.xlsx", 3,
         [](DialogDriver& d) {
             // Only the sheet is chosen, so the fields stay at its full size and all six rows
             // arrive, headings included.
             d.SelectCombo("sheet", 1);
             d.OK();
         },
         {"DATE", "SHORT", "LONG"}, 6},
    };
    for (const Case& c : cases) {
        auto* report = new EReport;
        report->SetTitle("Imported");
        // Both the file choice and the dialog script are set up before Merge, which does not
        // return until the two modal windows have been answered.
        ChooseWhenModal(QString::fromStdString(kFixtures + "/" + c.file), c.filter);
        ScriptWhenOpens("Data Import", c.script);
        // The report's title is read before the import, to check afterwards that neither it nor
        // the window's own title was changed by the incoming cells.
        const std::string title = ReportTitleOf(report->Report());
        ASSERT_EQ(report->Merge(), 1) << c.file;
        std::vector<std::string> firstRow;
        for (std::int64_t col = 0; col < ReportColumnsUsed(report->Report()); ++col) {
            const ReportCellView cell = ViewReportCell(report->Report(), 0, col);
            char number[40];
            std::snprintf(number, sizeof number, "%g", cell.value);
            // Numbers are compared as %g text, so one list of strings can describe a row of
            // numbers and a row of headings alike.
            firstRow.push_back(cell.kind == ReportCellView::kText ? cell.text : number);
        }
        EXPECT_EQ(firstRow, c.firstRow) << c.file;
        EXPECT_EQ(ReportRowsUsed(report->Report()), c.rows) << c.file;
        EXPECT_EQ(ReportTitleOf(report->Report()), title) << c.file;
        EXPECT_STREQ(report->Title(), "Imported");
        report->Destroy();
    }
    // The kind remembered is that of the last import, so this value depends on the workbook being
    // the last case.
    EXPECT_EQ(RememberedReportImportKind(), 126);
}

}  // namespace
