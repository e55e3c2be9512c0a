// Lines typed into the input window run on the interpreter thread and their output comes
// back into the windows: single lines, selections, errors, the Stop button, closing the
// input window, unit windows. The two threads meet here (also under ThreadSanitizer).
#include <QTest>
#include <chrono>
#include <functional>
#include <thread>
#include <gtest/gtest.h>

#include "app/keyboard.h"
#include "language/interp.h"
#include "platform/gui/editor.h"
#include "shell_fixture.h"

namespace {

class ConsoleTest : public InterpreterShellTest {};

TEST_F(ConsoleTest, TypedLinesRunAndTheirOutputFollowsThem) {
    Run(io, "compute a = 6");
    Run(io, "display a*7");
    EXPECT_EQ(io->Text(), "compute a = 6\ndisplay a*7\n42\n");
    EXPECT_EQ(io->CaretPosition(), io->TextLength()) << "the next line is typed below the output";
    EXPECT_EQ(io->runState, kRunReady);
    EXPECT_EQ(LastErrorAvailable.load(), 0);
    // Statements after ";" run from the same line, their output one action to undo.
    Run(io, "do i=1,3;display i;end do");
    EXPECT_EQ(io->Text(), "compute a = 6\ndisplay a*7\n42\ndo i=1,3;display i;end do\n1\n2\n3\n");
    std::string name;
    ASSERT_TRUE(io->GetUndoText(name));
    EXPECT_EQ(name, "Output");
    EXPECT_TRUE(io->Undo());
    EXPECT_EQ(io->Text(), "compute a = 6\ndisplay a*7\n42\ndo i=1,3;display i;end do\n");
}

TEST_F(ConsoleTest, ASelectionRunsItsLinesInOrderAndAnErrorDropsTheRest) {
    io->ReplaceSelection("display 1\ndisplay 2\ndisplay 3\n");
    io->SelectRange(0, io->TextLength());
    ASSERT_TRUE(RunSelectedLines(io));
    ASSERT_TRUE(Until(Idle));
    EXPECT_EQ(io->Text(), "display 1\ndisplay 2\ndisplay 3\n1\n2\n3\n");
    // The selection starts inside its first line and ends at the start of a line that is
    // not run.
    io->SelectAllText();
    io->ReplaceSelection("compute b = 1/\ndisplay 8\ndisplay 9\n");
    io->SelectRange(3, io->LineStartOf(io->NextLineStart(io->NextLineStart(0))));
    ASSERT_TRUE(RunSelectedLines(io));
    ASSERT_TRUE(Until(Idle));
    const std::string text = io->Text();
    EXPECT_NE(text.find("## 110"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n8\n"), std::string::npos) << "the lines after the error are not run";
    EXPECT_EQ(LastErrorAvailable.load(), 1);
    // The next run clears it.
    io->CaretToEnd();
    Run(io, "display 5");
    EXPECT_EQ(LastErrorAvailable.load(), 0);
}

TEST_F(ConsoleTest, ALineOfAnyLengthRunsWhole) {
    std::string line = "compute n = 0";
    while (line.size() < 300) line += "+1";
    Run(io, line.c_str());
    Run(io, "display n");
    EXPECT_NE(io->Text().find("\n" + std::to_string((line.size() - 13) / 2) + "\n"), std::string::npos) << io->Text();
}

TEST_F(ConsoleTest, ASeparateOutputWindowShowsTheInstructionsAndTheirResults) {
    VoskTextDocument* output = NewTextWindow();
    output->BringToFront();
    UseForOutput();
    io->BringToFront();
    Run(io, "display 3*3");
    EXPECT_EQ(io->Text(), "display 3*3\n");
    EXPECT_EQ(output->Text(), "display 3*3\n9\n");
    // A unit bound to a window writes there, the rest goes on to the output window.
    Run(io, "open(window) rep Report");
    Run(io, "display(unit=rep) 11");
    Run(io, "display 12");
    VoskTextDocument* unitWindow = nullptr;
    for (EDocument* d : appl->Documents())
        if (auto* w = dynamic_cast<VoskTextDocument*>(d); w && w->unitWindow) unitWindow = w;
    ASSERT_NE(unitWindow, nullptr);
    ASSERT_TRUE(Until([&] { return unitWindow->Text().find("11") != std::string::npos; })) << unitWindow->Text();
    EXPECT_STREQ(unitWindow->Title(), "Report");
    EXPECT_EQ(output->Text().find("\n11\n"), std::string::npos);
    EXPECT_NE(output->Text().find("\n12\n"), std::string::npos);
    // Closing it asks nothing; later output of its unit goes nowhere.
    EXPECT_TRUE(appl->CloseDocuments(unitWindow, false));
    Run(io, "display(unit=rep) 13");
    Run(io, "display 14");
    EXPECT_NE(output->Text().find("\n14\n"), std::string::npos);
}

TEST_F(ConsoleTest, ClosingTheInputWindowClearsTheWorkspace) {
    Run(io, "compute kept = 5");
    Run(io, "display kept");
    EXPECT_NE(io->Text().find("\n5\n"), std::string::npos);
    io->SetModified(0);
    ASSERT_TRUE(appl->CloseDocuments(io, false));
    EXPECT_EQ(InputWindow.load(), nullptr);
    VoskTextDocument* next = NewTextWindow();
    EXPECT_STREQ(next->TitleSuffix(), "io");
    Run(next, "display kept");
    EXPECT_NE(next->Text().find("##"), std::string::npos) << "the variable went with the workspace: " << next->Text();
}

TEST_F(ConsoleTest, TheStopButtonEndsALongRun) {
    QTest::keyClicks(io->Control()->Widget(), "do i=1,2000000000;compute x=i;end do");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(Until([] { return TheLineFeeder().Running(); }));
    EXPECT_EQ(io->IsBusy(), 1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    Until([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(Idle()) << "still running";
    io->DoWindowCommand(9);
    ASSERT_TRUE(Until(Idle));
    EXPECT_NE(io->Text().find("## 1506"), std::string::npos) << io->Text();
    EXPECT_EQ(LastErrorAvailable.load(), 1);
    Run(io, "display 77");
    EXPECT_NE(io->Text().find("\n77\n"), std::string::npos);
}

TEST_F(ConsoleTest, ALineTypedWhileThePreviousOneRunsRunsAfterIt) {
    QWidget* editor = io->Control()->Widget();
    QTest::keyClicks(editor, "do i=1,200000;compute x=i;end do");
    QTest::keyClick(editor, Qt::Key_Return);
    // Once the first line has been read, the next one is taken while the first still runs.
    ASSERT_TRUE(Until([] { return !TheLineFeeder().LinesWaiting(); }));
    QTest::keyClicks(editor, "display 99");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return Idle() && io->Text().find("\n99\n") != std::string::npos; })) << io->Text();
    EXPECT_EQ(io->Text(), "do i=1,200000;compute x=i;end do\ndisplay 99\n99\n");
}

TEST_F(ConsoleTest, AScratchWindowRunsItsOwnLinesAndKeepsTheirOutput) {
    Run(io, "compute shared = 4");
    EXPECT_TRUE(appl->DoCommand(10708));
    auto* scratch = dynamic_cast<VoskScratchDocument*>(appl->Active());
    ASSERT_NE(scratch, nullptr);
    EXPECT_STREQ(scratch->TitleSuffix(), "") << "it takes no role";
    Run(scratch, "display shared+1");
    EXPECT_EQ(scratch->Text(), "display shared+1\n5\n");
    EXPECT_EQ(io->Text(), "compute shared = 4\n");
    // Closing it asks nothing and keeps the workspace.
    EXPECT_TRUE(appl->CloseDocuments(scratch, false));
    Run(io, "display shared");
    EXPECT_EQ(io->Text(), "compute shared = 4\ndisplay shared\n4\n");
}

TEST_F(ConsoleTest, ClearMemoryDropsTheVariables) {
    Run(io, "compute gone = 1");
    EXPECT_TRUE(appl->DoCommand(10105));
    Run(io, "display gone");
    EXPECT_NE(io->Text().find("##"), std::string::npos) << io->Text();
}

}  // namespace
