// MEDIT and its matrix windows: the cells an array shows, edits with undo, the save
// question at close, and MEDIT(MODIFY), after which the next instruction waits until the
// windows are closed and then sees the stored values.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/interpreter.h"
#include "core/matrix.h"
#include "language/symbols.h"
#include "language/interp.h"
#include "tests/gui/fake_printer.h"
#include "framework/clipboard.h"
#include "framework/printer.h"
#include "tests/gui/modal.h"
#include "tests/gui/shell_fixture.h"
#include "platform/gui/win.h"
#include "windows/matrixwin.h"

namespace {

// Serves the GUI thread for a while: a run that must not go on gets the time to do so.
void Serve(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class MatrixWindowTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        InterpreterShellTest::SetUp();
    }
    // Starts a run of the lines without waiting for its end.
    void Start(const std::string& lines) {
        io->CaretToEnd();
        const std::int64_t from = io->TextLength();
        io->ReplaceSelection(lines.c_str());
        io->SelectRange(from, io->TextLength());
        ASSERT_TRUE(RunSelectedLines(io));
    }
    std::vector<MatrixDisplay*> Windows() {
        std::vector<MatrixDisplay*> out;
        for (EDocument* d : appl->Documents())
            if (auto* m = dynamic_cast<MatrixDisplay*>(d)) out.push_back(m);
        return out;
    }
    // The windows once there are n of them.
    std::vector<MatrixDisplay*> WaitForWindows(std::size_t n) {
        EXPECT_TRUE(Until([&] { return Windows().size() == n; })) << Windows().size();
        return Windows();
    }
    static std::string Cell(MatrixDisplay& w, std::int64_t row, std::int64_t column) {
        std::string text;
        CellFormat format;
        w.GetCellText(row, column, text, format);
        return text;
    }
    // Closes the window, answering the save question with the button (none: no question).
    bool CloseAnswering(MatrixDisplay* w, QMessageBox::StandardButton answer) {
        auto asked = std::make_shared<std::string>();
        if (answer != QMessageBox::NoButton)
            WhenModal([asked, answer](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box) return;
                *asked = box->text().toStdString();
                box->button(answer)->click();
            });
        const bool closed = appl->CloseDocuments(w, false);
        if (answer != QMessageBox::NoButton) {
            EXPECT_NE(asked->find("Save Changes Before Close?"), std::string::npos) << *asked;
        }
        return closed;
    }
    std::string Output() { return io->Text(); }
};

// The must-show case: MEDIT(MODIFY) holds the next instruction until its window has gone;
// Yes at close stores the edited cell.
TEST_F(MatrixWindowTest, ModifyWaitsForTheWindowAndYesStoresTheEdit) {
    RunLines("declare rect a(3,3)\ncompute a = %const(0.5)\n");
    Start("medit(modify) a\ndisplay a(2,2)*2\n");
    std::vector<MatrixDisplay*> w = WaitForWindows(1);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_STREQ(w[0]->Title(), "A");
    EXPECT_EQ(Cell(*w[0], 1, 1), "0.5000000");
    Serve(200);
    EXPECT_EQ(Output().find("14.5"), std::string::npos) << "DISPLAY ran before the window closed";
    EXPECT_FALSE(Idle());
    ASSERT_EQ(w[0]->EditValue(1, 1, "7.25"), 1);
    EXPECT_EQ(Cell(*w[0], 1, 1), "7.2500000");
    ASSERT_TRUE(CloseAnswering(w[0], QMessageBox::Yes));
    ASSERT_TRUE(Until(Idle));
    const std::string out = Output();
    EXPECT_NE(out.find("14.5"), std::string::npos) << "a(2,2) is 7.25 now: " << out;
}

// Two arrays: the instruction after waits for both; No leaves an array as it was.
TEST_F(MatrixWindowTest, TwoWindowsBothCloseBeforeTheRunGoesOnAndNoDiscards) {
    RunLines("declare vector v(5)\ncompute v = %const(1)\ndeclare symmetric s(3)\ncompute s = %const(2)\n");
    Start("medit(modify) v s\ndisplay %sum(v)+1000 s(3,1)+2000\n");
    std::vector<MatrixDisplay*> w = WaitForWindows(2);
    ASSERT_EQ(w.size(), 2u);
    MatrixDisplay* vector = std::string(w[0]->Title()) == "V" ? w[0] : w[1];
    MatrixDisplay* symmetric = vector == w[0] ? w[1] : w[0];
    // A vector of 5: one column headed "1", five rows.
    std::int64_t rows = 0, columns = 0;
    vector->GetDimensions(rows, columns);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(columns, 1);
    std::string label;
    int alignment = 0;
    vector->GetColumnLabel(0, label, alignment);
    EXPECT_EQ(label, "1");
    // A symmetric 3 x 3 shows 6 cells: none above the diagonal.
    int shown = 0;
    for (std::int64_t r = 0; r < 3; ++r)
        for (std::int64_t c = 0; c < 3; ++c) shown += Cell(*symmetric, r, c).empty() ? 0 : 1;
    EXPECT_EQ(shown, 6);
    EXPECT_EQ(Cell(*symmetric, 0, 2), "");
    // An edit above the diagonal goes to its mirror.
    symmetric->SetValue(0, 2, 9);
    EXPECT_EQ(Cell(*symmetric, 2, 0), "9.0000000");
    symmetric->SetModified(1);
    ASSERT_EQ(vector->EditValue(4, 0, "3"), 1);

    ASSERT_TRUE(CloseAnswering(vector, QMessageBox::No));
    Serve(200);
    EXPECT_EQ(Output().find("1005"), std::string::npos) << "one window is still open";
    ASSERT_TRUE(CloseAnswering(symmetric, QMessageBox::Yes));
    ASSERT_TRUE(Until(Idle));
    // v unchanged (five ones), s stored with the edit.
    const std::string out = Output();
    EXPECT_NE(out.find("1005"), std::string::npos) << out;
    EXPECT_NE(out.find("2009"), std::string::npos) << out;
}

// Typing: "NA" and "." are missing values, "1e" and "1 2" are bad numbers; each edit is
// one undo step back to the loaded value; Cancel at close keeps the window and its edits.
TEST_F(MatrixWindowTest, EditsUndoAndCancelAtClose) {
    RunLines("declare rect m(2,2)\ncompute m = %const(4)\n");
    Run(io, "medit m");
    std::vector<MatrixDisplay*> w = WaitForWindows(1);
    ASSERT_EQ(w.size(), 1u);
    MatrixDisplay& d = *w[0];
    EXPECT_TRUE(Idle()) << "without MODIFY the run goes on";
    const struct {
        const char* typed;
        int accepted;
        const char* shown;
    } cases[] = {{"NA", 1, "NA"}, {".", 1, "NA"}, {"-2.5", 1, "-2.5000000"}, {"1e", 0, "-2.5000000"},
                 {"1 2", 0, "-2.5000000"}, {"+3", 1, "3.0000000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(d.EditValue(0, 1, c.typed), c.accepted) << c.typed;
        EXPECT_EQ(Cell(d, 0, 1), c.shown) << c.typed;
    }
    d.Undo();
    EXPECT_EQ(Cell(d, 0, 1), "-2.5000000");
    d.Undo();
    d.Undo();
    d.Undo();
    EXPECT_EQ(Cell(d, 0, 1), "4.0000000") << "back to the loaded value";
    d.Redo();
    EXPECT_EQ(Cell(d, 0, 1), "NA");
    ASSERT_FALSE(CloseAnswering(&d, QMessageBox::Cancel));
    ASSERT_EQ(Windows().size(), 1u);
    EXPECT_EQ(Cell(d, 0, 1), "NA");
    ASSERT_TRUE(CloseAnswering(&d, QMessageBox::Yes));
    Run(io, "display (%valid(m(1,2))+250)*2 (m(2,2)+300)*2");
    EXPECT_NE(Output().find("500"), std::string::npos) << "m(1,2) is missing: " << Output();
    EXPECT_NE(Output().find("608"), std::string::npos) << Output();
}

// Labels and errors: short label vectors warn (605) and keep the numbers; MEDIT of an
// integer vector is error 1216, of an array without values 601.
TEST_F(MatrixWindowTest, LabelsAndErrors) {
    RunLines("declare rect q(2,3)\ncompute q = %const(1)\ndeclare vector[string] names(2)\n"
             "compute names(1) = 'first column'\ncompute names(2) = 'second'\n");
    Run(io, "medit(hlabels=names,vlabels=names,window='Labelled') q");
    std::vector<MatrixDisplay*> w = WaitForWindows(1);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_STREQ(w[0]->Title(), "Labelled");
    std::string label;
    int alignment = 0;
    w[0]->GetColumnLabel(0, label, alignment);
    EXPECT_EQ(label, "1") << "two names for three columns";
    w[0]->GetRowLabel(1, label, alignment);
    EXPECT_EQ(label, "second");
    EXPECT_NE(Output().find("605"), std::string::npos) << Output();
    ASSERT_TRUE(CloseAnswering(w[0], QMessageBox::NoButton));

    Run(io, "declare vector[integer] iv(3)");
    Run(io, "medit iv");
    EXPECT_NE(Output().find("## 1216"), std::string::npos) << Output();
    Run(io, "declare rect empty");
    Run(io, "medit empty");
    EXPECT_NE(Output().find("## 601"), std::string::npos) << Output();
    EXPECT_TRUE(Windows().empty());
}

// The integer vector of the name as the interpreter holds it; {-1} when there is none.
std::vector<std::int64_t> IntegerVector(const char* name) {
    std::vector<std::int64_t> out{-1};
    RunOnInterpreterAndWait([&] {
        const SymbolEntry* e = GlobalSymbols().Find(name);
        const auto* m = e ? dynamic_cast<const MATRIX*>(e->value) : nullptr;
        if (!m || m->elementType != kTypeInteger) return;
        out.clear();
        const auto* v = static_cast<const std::int64_t*>(m->data);
        for (std::int64_t i = 0; v && i < ShapeElementCount(m->rows, m->columns, m->shape); ++i) out.push_back(v[i]);
    });
    return out;
}

// MEDIT(SELECT=...): the window opens read-only with the target's cells picked (INIT),
// the user's gestures pick rows or cells, and at close the target receives them as
// 1-based numbers before the instruction after MEDIT runs.
TEST_F(MatrixWindowTest, SelectionWindowsWriteThePicksAtClose) {
    RunLines("declare rect a(5,3)\ncompute a = %const(1)\ndeclare rect b(4,3)\ncompute b = %const(2)\n");
    struct Gesture {
        std::int64_t row, column;
        int keys;
    };
    constexpr int kCtrl = plat::kMouseControl, kShift = plat::kMouseShift;
    const struct {
        const char* name;
        const char* before;  // run first
        const char* instruction;
        std::vector<std::pair<std::int64_t, std::int64_t>> picked;  // at the start
        std::vector<Gesture> gestures;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"ROW: rows 2 and 4 of 5", "", "medit(select=pick) a", {}, {{1, 0, 0}, {3, 2, kCtrl}}, {2, 4}},
        {"ROW: nothing picked leaves an empty target", "", "medit(select=pick,style=row) a", {}, {}, {}},
        {"ROW: Shift extends from the anchor", "", "medit(select=pick) a", {}, {{1, 0, 0}, {3, 1, kShift}}, {2, 3, 4}},
        {"ROW: Ctrl on a picked row takes it back", "", "medit(select=pick) a", {}, {{0, 0, 0}, {2, 0, kCtrl}, {0, 1, kCtrl}}, {3}},
        {"ONE: the cell in row 3, column 2", "", "medit(select=pick,style=one) a", {}, {{0, 0, 0}, {2, 1, 0}}, {3, 2}},
        {"ONE: the first cell row by row of two", "", "medit(select=pick,style=one) a", {}, {{4, 0, 0}, {1, 2, kCtrl}}, {2, 3}},
        {"BYROW: rows 1 and 3 only; 2 and 4 keep the new vector's zeros", "compute pick = ||9,9||",
         "medit(select=pick,style=byrow) b", {}, {{0, 0, 0}, {0, 1, 0}, {2, 2, 0}}, {2, 0, 3, 0}},
        {"BYROW with INIT: a target of the same size keeps the unpicked entries", "compute pick = ||3,1,2,1||",
         "medit(select=pick,style=byrow,init) b", {{0, 2}, {1, 0}, {2, 1}, {3, 0}}, {{1, 2, 0}}, {3, 3, 2, 1}},
        {"BYCOL with INIT from (2, 2, 1), closed unchanged", "compute pick = ||2,2,1||",
         "medit(select=pick,style=bycol,init) b", {{0, 2}, {1, 0}, {1, 1}}, {}, {2, 2, 1}},
        {"BYC with INI: a value outside the grid picks nothing", "compute pick = ||7,1,0||",
         "medit(select=pick,sty=byc,ini) b", {{0, 1}}, {{3, 0, 0}}, {4, 1, 0}},
        {"BYR with INIT: a number below 1 picks nothing", "compute pick = ||0,2,-3,1||",
         "medit(select=pick,style=byrow,init) b", {{1, 1}, {3, 0}}, {}, {0, 2, -3, 1}},
        {"ONE with INIT picks the named cell", "compute pick = ||4,3||", "medit(select=pick,style=one,init) b",
         {{3, 2}}, {}, {4, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(io, "declare vector[integer] pick");
        if (*c.before) Run(io, c.before);
        const std::size_t from = Output().size();
        Start(std::string(c.instruction) + "\ndisplay 4321*2\n");
        std::vector<MatrixDisplay*> w = WaitForWindows(1);
        ASSERT_EQ(w.size(), 1u);
        auto* select = dynamic_cast<MatrixSelect*>(w[0]);
        ASSERT_NE(select, nullptr);
        std::int64_t rows = 0, columns = 0;
        select->GetDimensions(rows, columns);
        std::vector<std::pair<std::int64_t, std::int64_t>> picked;
        for (std::int64_t r = 0; r < rows; ++r)
            for (std::int64_t col = 0; col < columns; ++col)
                if (select->picks.Selected(r, col) && (select->picks.Mode() != DBoxTableMode::Rows || col == 0))
                    picked.emplace_back(r, col);
        EXPECT_EQ(picked, c.picked);
        EXPECT_EQ(select->EditValue(0, 0, "5"), 0);
        EXPECT_EQ(Cell(*select, 0, 0), std::string(c.instruction).back() == 'a' ? "1.0000000" : "2.0000000") << "read-only";
        for (const Gesture& g : c.gestures) select->PickAt(g.row, g.column, g.keys);
        if (select->picks.Mode() != DBoxTableMode::Rows) {
            EXPECT_EQ(select->CanCopy(), 0) << "picked cells are no block";
        }
        Serve(50);
        EXPECT_EQ(Output().find("8642", from), std::string::npos) << "DISPLAY ran before the window closed";
        ASSERT_TRUE(CloseAnswering(select, QMessageBox::NoButton));
        ASSERT_TRUE(Until(Idle));
        EXPECT_NE(Output().find("8642", from), std::string::npos) << Output();
        EXPECT_EQ(IntegerVector("PICK"), c.expected);
    }
}

// Two arrays picked into one target: the instruction after waits until both windows are
// closed, and the one closed last writes its picks. Errors: an integer array is no matrix
// to show (1216), INIT with a target without values is 601.
TEST_F(MatrixWindowTest, TwoSelectionWindowsAndTheErrors) {
    RunLines("declare rect a(3,2)\ndeclare rect b(4,2)\ncompute a = %const(1), b = %const(2)\n"
             "declare vector[integer] pick iv(3)\n");
    Start("medit(select=pick) a b\ndisplay 4321*2\n");
    std::vector<MatrixDisplay*> w = WaitForWindows(2);
    ASSERT_EQ(w.size(), 2u);
    auto* first = dynamic_cast<MatrixSelect*>(std::string(w[0]->Title()) == "A" ? w[0] : w[1]);
    auto* second = dynamic_cast<MatrixSelect*>(first == w[0] ? w[1] : w[0]);
    ASSERT_TRUE(first && second);
    first->PickAt(0, 0, 0);
    second->PickAt(3, 1, 0);
    // Copy and a selection-only export take the picked rows, all columns.
    EXPECT_EQ(first->CanCopy(), 1);
    EXPECT_EQ(first->TakeExportTable(1).rows.size(), 1u);
    EXPECT_EQ(first->TakeExportTable(1).columns.size(), 2u);
    EXPECT_EQ(first->TakeExportTable(0).rows.size(), 3u);
    ASSERT_TRUE(CloseAnswering(first, QMessageBox::NoButton));
    Serve(200);
    EXPECT_EQ(Output().find("8642"), std::string::npos) << "one window is still open";
    EXPECT_FALSE(Idle());
    ASSERT_TRUE(CloseAnswering(second, QMessageBox::NoButton));
    ASSERT_TRUE(Until(Idle));
    EXPECT_NE(Output().find("8642"), std::string::npos) << Output();
    EXPECT_EQ(IntegerVector("PICK"), std::vector<std::int64_t>{4});

    const struct {
        const char* instruction;
        const char* error;
    } errors[] = {{"medit(select=pick) iv", "## 1216"},
                  {"declare vector[integer] none\nmedit(select=none,style=one,init) a", "## 601"}};
    for (const auto& e : errors) {
        const std::size_t from = Output().size();
        RunLines(std::string(e.instruction) + "\n");
        EXPECT_NE(Output().find(e.error, from), std::string::npos) << e.instruction << ": " << Output();
        EXPECT_TRUE(Windows().empty());
    }
}

// Packed lower triangles show their triangle, take edits on it only and store back as
// many values as they hold; the grid exports with "NA" for a missing value and nothing
// above the diagonal.
TEST_F(MatrixWindowTest, PackedArraysAndTheExportedGrid) {
    RunLines("declare packed p(3)\ncompute p = %const(3)\n");
    Run(io, "medit p");
    std::vector<MatrixDisplay*> w = WaitForWindows(1);
    ASSERT_EQ(w.size(), 1u);
    MatrixDisplay& d = *w[0];
    std::int64_t rows = 0, columns = 0;
    d.GetDimensions(rows, columns);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 3);
    EXPECT_EQ(d.Values().size(), 6u);
    EXPECT_EQ(Cell(d, 0, 2), "");
    ASSERT_EQ(d.EditValue(0, 2, "8"), 1);
    EXPECT_EQ(Cell(d, 2, 0), "3.0000000") << "a triangle has no mirror cell";
    ASSERT_EQ(d.EditValue(2, 1, "NA"), 1);
    ASSERT_EQ(d.EditValue(2, 2, "-1.5"), 1);

    EXPECT_EQ(d.CanCopy(), 0) << "nothing selected";
    d.SelectAll();
    EXPECT_EQ(d.CanCopy(), 1);
    const ExportTable table = d.TakeExportTable(1);
    ASSERT_EQ(table.rows.size(), 3u);
    ASSERT_EQ(table.columns.size(), 3u);
    EXPECT_EQ(table.columns[2].name, "3");
    std::vector<std::string> texts;
    for (const auto& row : table.rows)
        for (const auto& cell : row) texts.push_back(cell.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"3.0000000", "", "", "3.0000000", "3.0000000", "", "3.0000000", "NA", "-1.5000000"}));
    EXPECT_EQ(table.rows[2][1].kind, kExportMissing);

    ASSERT_TRUE(CloseAnswering(&d, QMessageBox::Yes));
    Run(io, "display p(3,3)*100 %valid(p(3,2))+40");
    EXPECT_NE(Output().find("-150"), std::string::npos) << Output();
    EXPECT_NE(Output().find("40"), std::string::npos) << Output();
}

// The values choose between fixed and general notation; the picture keeps its width and
// decimals: values that fixed notation cannot show in 15 places go general.
TEST_F(MatrixWindowTest, TheValuesChooseTheNotationOfThePicture) {
    const struct {
        const char* values;
        const char* picture;  // the PICTURE option, or none
        const char* first;    // the cell (1,1) as the window shows it
        const char* second;   // the cell (1,2)
    } cases[] = {
        {"||1.5,2||", nullptr, "1.5000000", "2.0000000"},
        {"||2.5e+20,3||", nullptr, "2.5e+20", "3"},
        {"||1.25,-3||", "*.##", "1.25", "-3.00"},
        {"||2.5e+20,3||", "*.##", "2.5e+20", "3"},
    };
    for (const auto& c : cases) {
        RunLines(std::string("declare rect v(1,2)\ncompute v = ") + c.values + "\n");
        const std::string medit = c.picture ? std::string("medit(picture='") + c.picture + "') v" : "medit v";
        Run(io, medit.c_str());
        std::vector<MatrixDisplay*> w = WaitForWindows(1);
        ASSERT_EQ(w.size(), 1u) << c.values;
        EXPECT_EQ(Cell(*w[0], 0, 0), c.first) << c.values;
        EXPECT_EQ(Cell(*w[0], 0, 1), c.second) << c.values;
        ASSERT_TRUE(CloseAnswering(w[0], QMessageBox::NoButton));
        EXPECT_TRUE(Until([&] { return Windows().empty(); }));
    }
}

// The grid goes out as the window shows it: printed under its title and column heads,
// copied as a TeX table, exported as comma-separated text; a missing value is "NA".
TEST_F(MatrixWindowTest, TheGridPrintsCopiesAndExports) {
    RunLines("declare rect g(2,2)\ncompute g = ||1.5,2|%na,-4||\n");
    Run(io, "medit(window='Grid') g");
    std::vector<MatrixDisplay*> w = WaitForWindows(1);
    ASSERT_EQ(w.size(), 1u);
    MatrixDisplay& d = *w[0];

    ASSERT_EQ(setenv("VOSK_PRINT_TO_PDF", (testing::TempDir() + "unused*.pdf").c_str(), 1), 0);
    auto log = std::make_shared<FakePrintLog>();
    ThePrinter().deviceFactory = [log](int) { return std::make_unique<FakePrinterDevice>(log, FakePaper{}); };
    d.Print();
    ThePrinter().deviceFactory = nullptr;
    unsetenv("VOSK_PRINT_TO_PDF");
    ASSERT_EQ(log->pages.size(), 1u);
    const std::vector<std::string> printed = log->Texts(0);
    const std::vector<std::string> expected = {"Grid", "Page 1", "1", "2", "1.5000000", "2.0000000", "NA", "-4.0000000"};
    ASSERT_GE(printed.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(printed.begin(), printed.begin() + static_cast<long>(expected.size())), expected);

    // Columns "1" and "2", rows (1.5, 2) and (NA, -4): CSV holds the numbers whole, the
    // tab-separated text prints them with the picture's seven decimals.
    EXPECT_EQ(ExportTableBytes(d.TakeExportTable(0), kExportCsv), "\"1\",\"2\"\n1.5,2\nNA,-4\n");
    EXPECT_NE(ExportTableBytes(d.TakeExportTable(0), kExportTabText).find("1.5000000\t2.0000000"), std::string::npos);
    EXPECT_EQ(d.CanCopy(), 0) << "Copy waits for a selection";
    d.SelectAll();
    EXPECT_EQ(d.CanCopy(), 1);
    QGuiApplication::clipboard()->clear();
    d.CopySpecial();
    std::string tex;
    EXPECT_TRUE(Until([&] { return GetClipboardText(tex) && !tex.empty(); }));
    EXPECT_NE(tex.find("\\begin{tabular}"), std::string::npos) << tex;
    EXPECT_NE(tex.find("-4.0000000"), std::string::npos) << tex;
    ASSERT_TRUE(CloseAnswering(&d, QMessageBox::NoButton));
}

}  // namespace
