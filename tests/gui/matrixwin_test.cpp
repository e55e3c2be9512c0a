// MEDIT and its matrix windows: the cells an array shows, edits with undo, the save
// question at close, and MEDIT(MODIFY), after which the next instruction waits until the
// windows are closed and then sees the stored values.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/interpreter.h"
#include "language/interp.h"
#include "modal.h"
#include "shell_fixture.h"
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

}  // namespace
