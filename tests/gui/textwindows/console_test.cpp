// Lines typed into the input window run on the interpreter thread and their output comes
// back into the windows: single lines, selections, errors, the break dialog, the progress
// box, user menus and their wait, program files run in batch mode, closing the input
// window, unit windows, and the menu states that follow. The two threads meet here (also
// under ThreadSanitizer).
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

#include "textwindows/keyboard.h"
#include "app/usermenus.h"
#include "tests/gui/fake_printer.h"
#include "framework/printer.h"
#include "framework/progress.h"
#include "language/interp.h"
#include "tests/gui/modal.h"
#include "platform/gui/editor.h"
#include "platform/gui/qtext.h"
#include "tests/gui/shell_fixture.h"
#include "windows/graphwin.h"
#include "windows/datafiledoc.h"
#include "graphics/output.h"
#include "graphics/picture.h"
#include "tests/graphics/sample_picture.h"
#include "textwindows/textwin.h"

namespace {

// Serves the GUI thread for a while.
void Pause(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    Until([&] { return std::chrono::steady_clock::now() > until; });
}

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
    EXPECT_EQ(TheTextWindowsState().inputWindow.load(), nullptr);
    VoskTextDocument* next = NewTextWindow();
    EXPECT_STREQ(next->TitleSuffix(), "io");
    Run(next, "display kept");
    EXPECT_NE(next->Text().find("##"), std::string::npos) << "the variable went with the workspace: " << next->Text();
}

TEST_F(ConsoleTest, TheStopButtonAsksAndSkipOrIgnoreIsDoneOnTheInterpreterThread) {
    QTest::keyClicks(io->Control()->Widget(), "do i=1,2000000000;compute x=i;end do");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(Until([] { return TheLineFeeder().Running(); }));
    EXPECT_EQ(io->IsBusy(), 1);
    Pause(200);
    EXPECT_FALSE(Idle()) << "still running";
    // "Ignore Me" and Escape let the loop go on; "Skip Instruction" (the default button)
    // ends it with 1506.
    const struct {
        const char* answer;
        bool ends;
    } answers[] = {{"item2", false}, {"Escape", false}, {"Return", true}};
    for (const auto& a : answers) {
        std::string caption, question;
        bool asked = false;
        WhenModal([&](QWidget* box) {
            caption = plat::FromQt(box->windowTitle());
            if (auto* text = box->findChild<QLabel*>("item1003")) question = plat::FromQt(text->text());
            if (std::string(a.answer) == "item2") QTest::mouseClick(box->findChild<QPushButton*>("item2"), Qt::LeftButton);
            else QTest::keyClick(box, std::string(a.answer) == "Escape" ? Qt::Key_Escape : Qt::Key_Return);
            asked = true;
        });
        io->DoWindowCommand(9);
        ASSERT_TRUE(Until([&] { return asked; })) << a.answer;
        EXPECT_EQ(caption, "Break Processing");
        EXPECT_EQ(question, "You Have Interrupted the Program. What Next?");
        if (!a.ends) {
            Pause(200);
            EXPECT_FALSE(Idle()) << a.answer << " lets the loop go on";
            EXPECT_EQ(io->Text().find("## 1506"), std::string::npos) << io->Text();
        }
    }
    ASSERT_TRUE(Until(Idle));
    EXPECT_NE(io->Text().find("## 1506"), std::string::npos) << io->Text();
    EXPECT_EQ(LastErrorAvailable.load(), 1);
    Run(io, "display x<2000000000");
    EXPECT_NE(io->Text().find("\n1\n"), std::string::npos) << "the loop ended early: " << io->Text();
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
    EXPECT_TRUE(appl->DoCommand(Cmd::ScratchWindow));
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
    EXPECT_TRUE(appl->DoCommand(Cmd::ClearMemory));
    Run(io, "display gone");
    EXPECT_NE(io->Text().find("##"), std::string::npos) << io->Text();
}


// The menu states after a refresh of the active window's menus.
bool Enabled(VoskAppl& appl, int command) {
    appl.UpdateMenus();
    QAction* a = appl.Frame()->Action(command);
    return a && a->isEnabled();
}

TEST_F(ConsoleTest, TheProgressBoxShowsTheRunAndItsCancelEndsIt) {
    // A box left open closes when the run ends.
    Run(io, "infobox(action=define,progress) \"Left open\"");
    EXPECT_EQ(ProgressBoxWindow(), nullptr);
    Run(io, "infobox(action=define) \"Brief\";infobox(action=remove)");
    EXPECT_EQ(ProgressBoxWindow(), nullptr);
    QTest::keyClicks(io->Control()->Widget(),
                     "infobox(action=define,progress,lower=0,upper=200) \"Counting\";infobox(current=100) \"Half way\";"
                     "do i=1,2000000000;compute x=i;end do");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    QWidget* box = nullptr;
    const auto text = [&box](const char* item) {
        auto* label = box->findChild<QLabel*>(item);
        return label && label->isVisible() ? plat::FromQt(label->text()) : std::string("(hidden)");
    };
    ASSERT_TRUE(Until([&] {
        box = ProgressBoxWindow();
        return box && text("item1004") == "50%";
    }));
    EXPECT_EQ(text("item1002"), "Counting");
    EXPECT_EQ(text("item1003"), "Half way");
    EXPECT_EQ(text("item1006"), "") << "no forecast in the first ten seconds";
    EXPECT_FALSE(Idle());
    QTest::mouseClick(box->findChild<QPushButton*>("item1"), Qt::LeftButton);
    ASSERT_TRUE(Until(Idle));
    EXPECT_NE(io->Text().find("## 1506"), std::string::npos) << io->Text();
    EXPECT_EQ(ProgressBoxWindow(), nullptr);
    Run(io, "display x<2000000000");
    EXPECT_NE(io->Text().find("\n1\n"), std::string::npos) << io->Text();
}

// Picks item `item` of the menu at position `menu` of the menu bar.
void Pick(VoskAppl& appl, int menu, int item) {
    QMenu* m = appl.Frame()->menuBar()->actions()[menu]->menu();
    ASSERT_NE(m, nullptr);
    m->actions()[item]->trigger();
}

TEST_F(ConsoleTest, UserMenusGoAfterTheLastTitledMenuAndAPickEndsTheWait) {
    const int first = static_cast<int>(appl->Frame()->TopMenus().size());
    Run(io, "usermenu(action=define,title=\"&Pick\",id=1) 11 \"Alpha\" * \"ignored\" 13 \"Beta\"");
    auto menus = UserMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].position, first);
    EXPECT_EQ(menus[0].title, "&Pick");
    EXPECT_EQ(menus[0].items, (std::vector<std::string>{"Alpha", "-", "Beta"}));
    // RUN waits: the run shows it, Enter edits, and the pick of Beta (command 30003) ends it.
    QTest::keyClicks(io->Control()->Widget(), "usermenu(action=run);display %menuchoice");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(Until([&] { return GuiWaitCount.load() == 1 && io->runState == kRunWaiting; }));
    EXPECT_FALSE(RunSelectedLines(io));
    Pause(150);
    EXPECT_FALSE(Idle()) << "still waiting";
    EXPECT_TRUE(appl->DoCommand(30003));
    ASSERT_TRUE(Until(Idle));
    EXPECT_NE(io->Text().find("\n13\n"), std::string::npos) << io->Text();
    EXPECT_EQ(GuiWaitCount.load(), 0);

    // A second menu follows the first; defining the first again keeps its place.
    Run(io, "usermenu(action=define,title=Second,id=2) 21 \"Gamma\"");
    Run(io, "usermenu(action=define,title=Again,id=1) 31 \"Delta\"");
    menus = UserMenus();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].title, "Again");
    EXPECT_EQ(menus[0].items, std::vector<std::string>{"Delta"});
    EXPECT_EQ(menus[1].position, first + 1);
    // Removing the first moves the second into its place, and its item still answers.
    Run(io, "usermenu(action=remove,id=1)");
    menus = UserMenus();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].title, "Second");
    EXPECT_EQ(menus[0].position, first);
    QTest::keyClicks(io->Control()->Widget(), "usermenu;display %menuchoice+1");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(Until([] { return GuiWaitCount.load() == 1; }));
    Pick(*appl, first, 0);
    ASSERT_TRUE(Until(Idle));
    EXPECT_NE(io->Text().find("\n22\n"), std::string::npos) << io->Text();

    // MODIFY greys, checks and renames; a pair without its key is refused.
    QAction* gamma = appl->Frame()->menuBar()->actions()[first]->menu()->actions()[0];
    Run(io, "usermenu(action=modify,enable=no) 21");
    EXPECT_FALSE(gamma->isEnabled());
    Run(io, "usermenu(action=modify,enable=yes,check=yes) 21 \"Gamma2\" 99 \"nobody\"");
    EXPECT_TRUE(gamma->isEnabled());
    EXPECT_TRUE(gamma->isChecked());
    EXPECT_EQ(gamma->text(), "Gamma2");
    Run(io, "usermenu(action=modify) * \"x\"");
    EXPECT_NE(io->Text().find("## 403"), std::string::npos) << io->Text();

    // With every menu removed, RUN has nothing to wait for.
    Run(io, "usermenu(action=remove,id=2)");
    EXPECT_TRUE(UserMenus().empty());
    Run(io, "usermenu(action=run);display 7");
    EXPECT_NE(io->Text().find("\n7\n"), std::string::npos) << io->Text();
}

TEST_F(ConsoleTest, AWaitForAPickEndsWhenTheMenusGoAndTheTableHasLimits) {
    Run(io, "usermenu(action=define,title=Only,id=1) 1 \"One\"");
    QTest::keyClicks(io->Control()->Widget(), "usermenu(action=run);display 8");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(Until([] { return GuiWaitCount.load() == 1; }));
    // Clear Memory resets the workspace, which removes the menus: nothing is left to pick.
    EXPECT_TRUE(appl->DoCommand(Cmd::ClearMemory));
    ASSERT_TRUE(Until(Idle));
    EXPECT_EQ(GuiWaitCount.load(), 0);
    EXPECT_TRUE(UserMenus().empty());
    EXPECT_EQ(io->runState, kRunReady);
    Run(io, "display 9");
    EXPECT_NE(io->Text().find("\n9\n"), std::string::npos) << io->Text();
    // Eight menus of thirty items at most.
    Run(io, "do k=1,9;usermenu(action=define,title=M,id=k) 1 \"a\";end do");
    EXPECT_NE(io->Text().find("## 1225"), std::string::npos) << io->Text();
    EXPECT_EQ(UserMenus().size(), 8u);
    std::string many = "usermenu(action=define,title=Long,id=1)";
    for (int i = 1; i <= 31; ++i) many += " " + std::to_string(i) + " \"i" + std::to_string(i) + "\"";
    Run(io, many.c_str());
    EXPECT_NE(io->Text().find("## 1226"), std::string::npos) << io->Text();
    EXPECT_EQ(UserMenus().front().items.size(), 30u);
}

TEST_F(ConsoleTest, ShowLastErrorGoesToTheLineWhereTheRunStopped) {
    EXPECT_FALSE(Enabled(*appl, Cmd::ShowLastError));
    io->ReplaceSelection("display 1\ncompute b = 1/\ndisplay 3\n");
    io->SelectRange(0, io->TextLength());
    ASSERT_TRUE(RunSelectedLines(io));
    ASSERT_TRUE(Until(Idle));
    EXPECT_EQ(io->Text().find("\n3\n"), std::string::npos) << io->Text();
    ASSERT_TRUE(Enabled(*appl, Cmd::ShowLastError));
    io->CaretToEnd();
    EXPECT_TRUE(appl->DoCommand(Cmd::ShowLastError));
    EXPECT_EQ(io->CaretPosition(), io->NextLineStart(0)) << "the caret is on the line that failed";
    io->CaretToEnd();
    Run(io, "display 4");
    EXPECT_FALSE(Enabled(*appl, Cmd::ShowLastError)) << "a run without an error";
}

TEST_F(ConsoleTest, InBatchModeAProgramFileRunsToItsOutputFileAndTheSessionGoesOn) {
    const std::string folder = testing::TempDir() + "batchmode/";
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, const char* text) {
        std::FILE* f = std::fopen((folder + name).c_str(), "w");
        std::fputs(text, f);
        std::fclose(f);
        return folder + name;
    };
    const auto read = [&](const char* name) {
        std::ifstream in(folder + name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::filesystem::remove(folder + "ends.OUT");
    std::filesystem::remove(folder + "fails.OUT");
    const std::string ends = write("ends.vkp", "compute z = 3\ndisplay z*2\nhalt\ndisplay 99\n");
    const std::string fails = write("fails.vkp", "compute w = 5\ncompute v = 1/\ndisplay 6\n");
    Run(io, "compute before = 1");
    ReadyMode.store(0);
    EXPECT_TRUE(appl->OpenFileByType(ends, 2, true));
    bool quitting = false;
    ASSERT_TRUE(Until([&] {
        quitting = quitting || appl->IsQuitting();
        return read("ends.OUT").find("Normal Completion") != std::string::npos;
    }));
    EXPECT_TRUE(appl->OpenFileByType(fails, 2, false));
    ASSERT_TRUE(Until([&] {
        quitting = quitting || appl->IsQuitting();
        return read("fails.OUT").find("## 110") != std::string::npos;
    }));
    Pause(200);
    EXPECT_FALSE(quitting || appl->IsQuitting()) << "HALT and the error end the program's run, not the program";
    EXPECT_NE(read("ends.OUT").find("\n6\n"), std::string::npos) << read("ends.OUT");
    EXPECT_EQ(read("ends.OUT").find("99"), std::string::npos) << read("ends.OUT");
    EXPECT_EQ(read("fails.OUT").find("\n6\n"), std::string::npos) << read("fails.OUT");
    EXPECT_EQ(appl->RecentFiles().front().path, ends);
    // The session's keyboard and window come back, with the workspace the program left.
    ReadyMode.store(1);
    Run(io, "display w*2");
    EXPECT_NE(io->Text().find("\n10\n"), std::string::npos) << io->Text();
    EXPECT_EQ(io->Text().find("Normal Completion"), std::string::npos) << "the program's output went to its file";
    Run(io, "display before");
    EXPECT_NE(io->Text().find("## 130"), std::string::npos) << "each program starts with a new workspace: " << io->Text();
    // Batch Mode chosen again while a program runs ends that run, and ready mode starts
    // with an empty workspace.
    std::filesystem::remove(folder + "long.OUT");
    const std::string longer = write("long.vkp", "compute q = 1\ndo i=1,2000000000;compute q=i;end do\ndisplay 77\n");
    ReadyMode.store(0);
    EXPECT_TRUE(appl->OpenFileByType(longer, 2, false));
    ASSERT_TRUE(Until([&] { return read("long.OUT").find("do i=") != std::string::npos; }));
    Pause(100);
    EXPECT_TRUE(appl->DoCommand(Cmd::BatchMode));
    EXPECT_EQ(ReadyMode.load(), 1);
    ASSERT_TRUE(Until([&] { return read("long.OUT").find("## 1506") != std::string::npos; })) << read("long.OUT");
    Run(io, "display q");
    EXPECT_EQ(read("long.OUT").find("77"), std::string::npos);
    const std::string text = io->Text();
    EXPECT_NE(text.find("## 130", text.rfind("display q")), std::string::npos) << "q went with the reset: " << text;
}

// Files for the drops and File > Open: a graph under a name that does not say so, a native
// data file, and a program, in a folder of their own.
class OpenByContentTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        // A folder of this process: the tests of the file run side by side.
        folder = testing::TempDir() + "openbycontent" + std::to_string(::getpid()) + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        graph = folder + "picture.bin";
        auto recorder = CreateGraphRecorder(0, 0);
        ComposeSampleGraph(*recorder, "Dropped");
        PictureMem picture(*recorder);
        std::FILE* f = std::fopen(graph.c_str(), "wb");
        ASSERT_TRUE(f && VKGWriteFile(picture, f));
        std::fclose(f);
        data = folder + "series.vkd";
        std::filesystem::copy_file(std::string(VOSK_SOURCE_DIR "/tests/formats/data/vkd/v4.vkd"), data);
        program = folder + "prog.vkp";
        std::ofstream(program) << "compute dropped = 21\ndisplay dropped*2\n";
    }
    void TearDown() override {
        ReadyMode.store(1);
        for (EDocument* d : appl->Documents())
            if (d != io) d->SetModified(0);
        ConsoleTest::TearDown();
        std::filesystem::remove_all(folder);
    }
    // The files dropped on the frame as a file manager drops them.
    void Drop(const std::vector<std::string>& files) {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const std::string& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
        mime->setUrls(urls);
        QWidget* frame = appl->Frame();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frame, &drop);
        delete mime;
    }
    // The kind of window each file opened in ("graph", "data", "text"; "" for none).
    std::vector<std::string> Opened(const std::vector<std::string>& files) {
        std::vector<std::string> kinds;
        for (const std::string& file : files) {
            std::string kind;
            for (EDocument* d : appl->Documents()) {
                if (auto* g = dynamic_cast<EGraphDoc*>(d); g && g->Title() == file) kind = "graph";
                if (auto* w = dynamic_cast<VoskDataFileDocument*>(d); w && w->Path() == file) kind = "data";
                if (auto* t = dynamic_cast<VoskTextDocument*>(d); t && t != io && t->filePath == file) kind = "text";
            }
            kinds.push_back(kind);
        }
        return kinds;
    }
    std::string folder, graph, data, program;
};

// In ready mode each dropped file opens by what it holds; in batch mode each runs as a
// program, its output going to the file beside it.
TEST_F(OpenByContentTest, FilesDroppedOnTheFrameOpenByKindAndRunInBatchMode) {
    const std::vector<std::string> files = {graph, data, program};
    Drop(files);
    ASSERT_TRUE(Until(Idle));
    EXPECT_EQ(Opened(files), (std::vector<std::string>{"graph", "data", "text"}));
    EXPECT_EQ(appl->CurrentDirectory(), folder);

    for (EDocument* d : appl->Documents())
        if (d != io) {
            d->SetModified(0);
            d->EDocument::Destroy();
        }
    const std::string out = folder + "prog.OUT";
    ReadyMode.store(0);
    Drop({program});
    ASSERT_TRUE(Until([&] {
        std::ifstream in(out);
        return std::string(std::istreambuf_iterator<char>(in), {}).find("\n42\n") != std::string::npos;
    }));
    EXPECT_EQ(Opened({program}), (std::vector<std::string>{""})) << "the program ran, no window opened";
    ReadyMode.store(1);
}

// File > Open under the type listed first, or under a text type, opens a graph file as a
// graph window and a data file as a data window, whatever their names; a program opens as
// text.
TEST_F(OpenByContentTest, FileOpenTakesTheKindFromWhatTheFileHolds) {
    struct Case {
        const std::string* file;
        int filter;  // the type picked in the chooser; -1 the one it starts with
        const char* kind;
    };
    const Case cases[] = {{&graph, -1, "graph"}, {&graph, 3, "graph"}, {&data, -1, "data"}, {&program, -1, "text"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.file + " " + std::to_string(c.filter));
        ChooseWhenModal(QString::fromStdString(*c.file), c.filter);
        ASSERT_TRUE(appl->DoCommand(Cmd::Open));
        EXPECT_EQ(Opened({*c.file}), (std::vector<std::string>{c.kind}));
        for (EDocument* d : appl->Documents())
            if (d != io) {
                d->SetModified(0);
                d->EDocument::Destroy();
            }
    }
}

TEST_F(ConsoleTest, MenuItemsActOrAreGrey) {
    // With the input window active and the interpreter waiting, every item whose rule
    // depends only on that state acts; those no window gives, or only another kind of
    // window, stay grey.
    int checked = 0;
    for (const CommandRow& row : CommandTable()) {
        if (row.popup || !*row.menu) continue;
        switch (row.rule) {
            case CommandRule::Always:
            case CommandRule::WhenIdle:
            case CommandRule::VariableLookups:
            case CommandRule::FunctionList: EXPECT_TRUE(Enabled(*appl, row.number)) << row.name; break;
            case CommandRule::NotBuilt:
            case CommandRule::OnlyByActiveWindow: EXPECT_FALSE(Enabled(*appl, row.number)) << row.name; break;
            default: continue;
        }
        ++checked;
    }
    EXPECT_GT(checked, 60);
    // The text window gives its own items.
    for (const int c : {Cmd::Close, Cmd::Print, Cmd::TileHorizontal, Cmd::CloseAll, Cmd::UseForInput, Cmd::UseForOutput,
                        Cmd::ClearMemory})
        EXPECT_TRUE(Enabled(*appl, c)) << c;
    // Close All Reports acts on the windows that OPEN binds to units.
    EXPECT_FALSE(Enabled(*appl, Cmd::CloseAllReports));
    Run(io, "open(window) rep Report");
    EXPECT_TRUE(Enabled(*appl, Cmd::CloseAllReports));
    EXPECT_TRUE(appl->DoCommand(Cmd::CloseAllReports));
    EXPECT_EQ(appl->Documents().size(), 1u) << "the unit window closed";
    // The recent lists open only with an entry.
    QMenu* recent = appl->Frame()->Popup(Cmd::RecentFiles);
    Enabled(*appl, 0);
    EXPECT_EQ(recent->menuAction()->isEnabled(), !recent->actions().isEmpty());
    EXPECT_FALSE(appl->Frame()->Popup(Cmd::RestoreReport)->menuAction()->isEnabled());
    // Clear Memory waits for the run to end; the roles change only in ready mode.
    QTest::keyClicks(io->Control()->Widget(), "do i=1,2000000000;compute x=i;end do");
    QTest::keyClick(io->Control()->Widget(), Qt::Key_Return);
    ASSERT_TRUE(Until([] { return TheLineFeeder().Running(); }));
    EXPECT_FALSE(Enabled(*appl, Cmd::ClearMemory));
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    io->DoWindowCommand(9);
    ASSERT_TRUE(Until(Idle));
    ReadyMode.store(0);
    EXPECT_FALSE(Enabled(*appl, Cmd::UseForInput));
    EXPECT_FALSE(Enabled(*appl, Cmd::ClearMemory));
    ReadyMode.store(1);
    EXPECT_TRUE(Enabled(*appl, Cmd::ClearMemory));
}

TEST_F(ConsoleTest, ATypedGraphOpensItsWindowInFront) {
    Run(io, "allocate 8");
    Run(io, "set x = t*t");
    Run(io, "graph(header='Typed') 1");
    Run(io, "# x");
    auto* graph = dynamic_cast<EGraphDoc*>(appl->Active());
    ASSERT_NE(graph, nullptr) << "the graph window is the active one";
    EXPECT_STREQ(graph->Title(), "Typed");
    EXPECT_NE(graph->Picture(), nullptr);
    EXPECT_EQ(io->Text().find("##"), std::string::npos) << io->Text();
}

TEST_F(ConsoleTest, LinesWrittenToThePrinterPrintUntilOutputLeavesIt) {
    auto log = std::make_shared<FakePrintLog>();
    ThePrinter().deviceFactory = [log](int) { return std::make_unique<FakePrinterDevice>(log, FakePaper{}); };
    Run(io, "change output printer");
    Run(io, "display 'first'");
    Run(io, "cnt(page)");
    Run(io, "display 'second'");
    EXPECT_FALSE(log->ended) << "OUTPUT still leads to the printer";
    Run(io, "change output screen");
    EXPECT_TRUE(log->ended);
    ASSERT_EQ(log->pages.size(), 2u);
    EXPECT_EQ(log->Texts(0).front(), "first");
    EXPECT_EQ(log->Texts(1).front(), "second");
    // A line written to the unit by its name prints on its own, ended with its run.
    *log = FakePrintLog();
    Run(io, "display(unit=printer) 'alone'");
    ThePrinter().deviceFactory = nullptr;
    EXPECT_TRUE(log->ended);
    ASSERT_EQ(log->pages.size(), 1u);
    EXPECT_EQ(log->Texts(0).front(), "alone");
    EXPECT_EQ(io->Text().find("alone\n"), std::string::npos) << "nothing of it in the window";
}

}  // namespace
