// The window of the global variables: its rows from names typed into the input window,
// kept current after declarations, and Delete, which removes the selected names only while
// the interpreter waits for typed lines.
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>

#include "app/symbolswin.h"
#include "windows/matrixwin.h"
#include "tests/gui/modal.h"
#include "tests/gui/shell_fixture.h"

namespace {

class SymbolsWindowTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        InterpreterShellTest::SetUp();
    }
    // The rows as "name|type|value".
    static std::vector<std::string> Shown(VoskHashList& w) {
        std::vector<std::string> rows;
        std::int64_t n = 0, columns = 0;
        w.GetDimensions(n, columns);
        for (std::int64_t r = 0; r < n; ++r) {
            std::string line;
            for (std::int64_t c = 0; c < columns; ++c) {
                std::string text;
                CellFormat format;
                w.GetCellText(r, c, text, format);
                line += (c ? "|" : "") + text;
            }
            rows.push_back(line);
        }
        return rows;
    }
    static bool Has(const std::vector<std::string>& rows, const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }
    static std::int64_t RowOf(VoskHashList& w, const std::string& name) {
        const auto& rows = w.SymbolRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name) return static_cast<std::int64_t>(i);
        return -1;
    }
};

TEST_F(SymbolsWindowTest, RowsShowWhatEachNameIsAndFollowDeclarationsAndDeletes) {
    RunLines("procedure showit\ndisplay 1\nend showit\n");
    Run(io, "declare rect m(3,4)");
    Run(io, "compute n = 7");
    Run(io, "compute half = 0.5");
    VoskHashList* w = ShowAllSymbolsWindow();
    ASSERT_TRUE(Until([&] { return !w->RefreshPending(); }));
    std::vector<std::string> rows = Shown(*w);
    EXPECT_TRUE(Has(rows, "SHOWIT|PROCEDURE|")) << "a procedure has no value";
    EXPECT_TRUE(Has(rows, "M|RECTANGULAR[REAL]|3 x 4")) << testing::PrintToString(rows);
    EXPECT_TRUE(Has(rows, "N|INTEGER|7"));
    EXPECT_TRUE(Has(rows, "HALF|REAL|0.5"));
    EXPECT_FALSE(Has(rows, "%NOBS|INTEGER|0")) << "the system's reserved variables are not listed";
    EXPECT_TRUE(std::is_sorted(w->SymbolRows().begin(), w->SymbolRows().end(),
                               [](const SymbolRow& a, const SymbolRow& b) { return a.name < b.name; }));
    EXPECT_EQ(w->CanDelete(), 0) << "nothing selected";

    // A name declared while the window is open shows after the next menu update.
    Run(io, "compute added = 2");
    appl->UpdateMenus();
    ASSERT_TRUE(Until([&] {
        appl->UpdateMenus();
        return !w->RefreshPending() && Has(Shown(*w), "ADDED|INTEGER|2");
    }));

    // Two selected rows go at once, the first of the table's rows among them.
    const std::int64_t first = 0, half = RowOf(*w, "HALF");
    const std::string firstName = w->SymbolRows().front().name;
    w->list.SetSelected(first, first, 1);
    w->list.SetSelected(half, half, 1);
    EXPECT_EQ(w->CanDelete(), 1);
    w->Delete();
    rows = Shown(*w);
    EXPECT_EQ(RowOf(*w, "HALF"), -1);
    EXPECT_EQ(RowOf(*w, firstName), -1) << firstName;
    EXPECT_TRUE(Has(rows, "N|INTEGER|7"));
    Run(io, "display half");
    EXPECT_NE(io->Text().rfind("##"), std::string::npos) << "HALF is no longer known: " << io->Text();
}

TEST_F(SymbolsWindowTest, DeleteWaitsWhileInstructionsRun) {
    Run(io, "compute keep = 1");
    VoskHashList* w = ShowAllSymbolsWindow();
    ASSERT_TRUE(Until([&] { return !w->RefreshPending() && RowOf(*w, "KEEP") >= 0; }));
    w->list.SetSelected(RowOf(*w, "KEEP"), RowOf(*w, "KEEP"), 1);
    QTest::keyClicks(io->Control()->Widget(), "do i=1,2000000000;compute x=i;end do");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(Until([] { return TheLineFeeder().Running(); }));
    EXPECT_EQ(w->CanDelete(), 0) << "Delete is grey while a run goes on";
    w->Delete();
    EXPECT_GE(RowOf(*w, "KEEP"), 0);
    // The run is stopped with the break dialog's Skip Instruction.
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    io->DoWindowCommand(9);
    ASSERT_TRUE(Until(Idle));
    Run(io, "display keep");
    EXPECT_NE(io->Text().rfind("\n1\n"), std::string::npos) << io->Text();
}

// Edit opens the one selected row's real array in a matrix window; Yes at its close
// writes the edit back. Rows of other names, or two rows, offer no Edit.
TEST_F(SymbolsWindowTest, EditOpensARealArrayAndStoresTheEditBack) {
    RunLines("declare symmetric s(2)\ncompute s = %const(4)\ndeclare vector[integer] iv(2)\ncompute k = 3\n"
             "declare rect none\n");
    VoskHashList* w = ShowAllSymbolsWindow();
    ASSERT_TRUE(Until([&] { return !w->RefreshPending() && RowOf(*w, "S") >= 0; }));
    const struct {
        std::vector<const char*> rows;
        bool offered;
    } cases[] = {{{"S"}, true}, {{"IV"}, false}, {{"K"}, false}, {{"S", "K"}, false}, {{}, false}};
    for (const auto& c : cases) {
        w->list.SetSelected(0, w->list.count - 1, 0);
        for (const char* name : c.rows) w->list.SetSelected(RowOf(*w, name), RowOf(*w, name), 1);
        EXPECT_EQ(w->CanEdit(), c.offered) << (c.rows.empty() ? "none" : c.rows.front()) << " and " << c.rows.size();
    }
    // An array without values has nothing to show.
    w->list.SetSelected(0, w->list.count - 1, 0);
    w->list.SetSelected(RowOf(*w, "NONE"), RowOf(*w, "NONE"), 1);
    EXPECT_EQ(w->EditSelected(), nullptr);

    w->list.SetSelected(0, w->list.count - 1, 0);
    w->list.SetSelected(RowOf(*w, "S"), RowOf(*w, "S"), 1);
    MatrixDisplay* m = w->EditSelected();
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->Title(), "S");
    EXPECT_EQ(m->Values(), (std::vector<double>{4, 4, 4}));
    ASSERT_EQ(m->EditValue(0, 1, "6.5"), 1);
    WhenModal([](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) box->button(QMessageBox::Yes)->click();
    });
    ASSERT_TRUE(appl->CloseDocuments(m, false));
    Run(io, "display s(1,2)*10+1000");
    EXPECT_NE(io->Text().rfind("1065"), std::string::npos) << io->Text();
}

}  // namespace
