// Text windows on the GUI thread alone: files read and saved, undo actions, buffered
// output, the roles of the input and output windows and the keys that switch them.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "textwindows/keyboard.h"
#include "textwindows/textwin.h"
#include "core/uicallbacks.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/editor.h"
#include "tests/gui/shell_fixture.h"
#include "sources/formatio/printf.h"

namespace {

// Binary mode keeps carriage returns and 8-bit characters as they are on disk. A file that cannot
// be opened reads as an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be reopened at once.
    std::ofstream(path, std::ios::binary) << bytes;
}

// It lives outside the fixture because the alert callback captures nothing. SetUp clears it, so
// that a message from an earlier test cannot satisfy a later one.
std::string lastAlert;

class TextWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        UICallbacks().Alert = [](const char* text) { lastAlert = text; };
        lastAlert.clear();
        // The process number keeps test processes running side by side out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("vosk_textwin_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // The application goes first, while the alert callback, the clock and the directory its
        // windows may use are still in place.
        appl.reset();
        ResetUICallbacks();
        // The clock is global and outlives the test that replaced it, so real time is put back
        // here for the tests that follow.
        OutputClock = [] { return std::time(nullptr); };
        std::filesystem::remove_all(dir);
    }
    // A window holding the file's bytes.
    VoskTextDocument* Load(const std::string& bytes, const std::string& name = "f.vkp") {
        const std::string path = (dir / name).string();
        WriteBytes(path, bytes);
        auto* w = new VoskTextDocument;
        // The open file is handed to LoadFile and not closed here. The path goes along with it,
        // because the tests later save to w->filePath.
        w->LoadFile(std::fopen(path.c_str(), "rb"), path);
        return w;
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    // Simulated keys have to go to the editor's widget, not to the document object.
    QWidget* Editor(VoskTextDocument* w) { return w->Control()->Widget(); }
    std::filesystem::path dir;
};

TEST_F(TextWindowTest, SavingWritesWholeLinesWithoutTrailingBlanksAndKeepsEightBitText) {
    const std::string longLine(600, 'x');
    struct Case {
        const char* what;
        std::string file, saved;
    };
    const Case cases[] = {
        {"trailing blanks and tabs go", "a  \t\nb\t\n", "a\nb\n"},
        {"the last line gets its line end", "no end", "no end\n"},
        {"carriage returns are read and not written", "x\r\ny \r\nz\r", "x\ny\nz\n"},
        {"a long line stays whole", longLine + "\nshort\n", longLine + "\nshort\n"},
        {"nothing stays nothing", "", ""},
        {"8-bit text is kept byte for byte", "caf\xE9 \x80\x9F\xFF\nthorn \xFE\n\xE4\xF6\xFC\n",
         "caf\xE9 \x80\x9F\xFF\nthorn \xFE\n\xE4\xF6\xFC\n"},
        {"a no-break space ending a line goes", "nbsp\xA0\n", "nbsp\n"},
    };
    for (const Case& c : cases) {
        VoskTextDocument* w = Load(c.file);
        // Loading does not count as a change, yet Save still writes: the first case is unmodified
        // and its file nevertheless loses its trailing blanks.
        EXPECT_EQ(w->IsModified(), 0) << c.what;
        ASSERT_EQ(w->Save(), 1) << c.what;
        EXPECT_EQ(ReadBytes(w->filePath), c.saved) << c.what;
        EXPECT_TRUE(appl->CloseDocuments(w, false));
    }
}

TEST_F(TextWindowTest, ReadingInBlocksNeverSplitsALineEndPair) {
    // Blocks of 512 bytes: a carriage return as the 512th byte waits for its line feed.
    const std::string a511(511, 'a');
    // In the first case the carriage return is byte 512 and its line feed opens the second block.
    // In the third, 511 + 2 + 510 = 1023 bytes come before the second pair, so that pair is split
    // at byte 1024 as well; the fourth reaches the same boundary with one long line.
    const std::string cases[] = {
        a511 + "\r\nsecond\r\n",
        a511 + "\r",  // the file ends with the held carriage return
        a511 + "\r\n" + std::string(510, 'b') + "\r\nthird\n",
        std::string(1023, 'c') + "\r\nlast",
    };
    for (const std::string& file : cases) {
        VoskTextDocument* w = Load(file);
        // The text in memory keeps its carriage returns; they are dropped only when the file is
        // saved.
        EXPECT_EQ(w->Text(), file);
        EXPECT_TRUE(appl->CloseDocuments(w, false));
    }
    VoskTextDocument* w = Load(a511 + "\r\nsecond\r\n");
    // The line end after "second" opens an empty third line, which counts. LineText gives a line
    // without its line end, carriage return included.
    EXPECT_EQ(w->LineCount(), 3);
    EXPECT_EQ(w->LineText(0), a511);
    EXPECT_EQ(w->LineText(1), "second");
}

TEST_F(TextWindowTest, ASaveThatCannotWriteSaysSoAndKeepsTheChanges) {
    VoskTextDocument* w = Load("old\n", "ro.vkp");
    // The two failures are told apart by their messages: a read-only window is refused as such,
    // while a missing folder gives the general one.
    w->SetReadOnly(1);
    EXPECT_EQ(w->Save(), 0);
    EXPECT_EQ(lastAlert, "File is Read Only");
    w->SetReadOnly(0);
    w->ReplaceSelection("new ");
    std::filesystem::remove_all(dir);  // the folder is gone
    EXPECT_EQ(w->Save(), 0);
    EXPECT_EQ(lastAlert, "Cannot Save");
    // A failed save must leave the text marked as modified, or the change would pass for stored.
    EXPECT_EQ(w->IsModified(), 1);
    std::filesystem::create_directories(dir);
}

TEST_F(TextWindowTest, TypingIsOneUndoStepAndEditsAreNamed) {
    VoskTextDocument* w = NewTextWindow();
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(Editor(w), "abc");
    EXPECT_EQ(w->Text(), "abc");
    std::string name;
    // GetUndoText reports whether there is a step to undo and puts the name of the latest one in
    // its argument.
    ASSERT_TRUE(w->GetUndoText(name));
    EXPECT_EQ(name, "Typing");
    EXPECT_TRUE(w->Undo());
    EXPECT_EQ(w->Text(), "");
    EXPECT_TRUE(w->Redo());
    EXPECT_EQ(w->Text(), "abc");
    // The menu's Undo goes to the active window's history.
    w->SelectAll();
    // Cut is recorded under the name "Delete". It also fills the clipboard, from which the Paste
    // below gets its "abc".
    w->Cut();
    ASSERT_TRUE(w->GetUndoText(name));
    EXPECT_EQ(name, "Delete");
    EXPECT_EQ(w->Text(), "");
    w->Paste();
    ASSERT_TRUE(w->GetUndoText(name));
    EXPECT_EQ(name, "Paste");
    EXPECT_EQ(w->Text(), "abc");
    EXPECT_TRUE(appl->DoCommand(Cmd::Undo));
    EXPECT_EQ(w->Text(), "");
    // Typing after an undo starts a new step; Ctrl+Z in the text goes through the same
    // history, so that Redo follows.
    QTest::keyClicks(Editor(w), "xy");
    QTest::keyClick(Editor(w), Qt::Key_Z, Qt::ControlModifier);
    // One Ctrl+Z removes both letters, so they form a single step.
    EXPECT_EQ(w->Text(), "");
    EXPECT_TRUE(w->CanRedo());
    QTest::keyClick(Editor(w), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->Text(), "xy");
}

// Window > Create New View: a second window on the active window's text, under its name;
// what is typed in one shows in the other, a step is undone only in the view that made it
// (the other's Undo list goes with the edit), and the text stays when the first view closes.
TEST_F(TextWindowTest, CreateNewViewShowsTheSameTextInASecondWindow) {
    // The menus are refreshed before the action is read, so that its state reflects the windows as
    // they are now.
    const auto enabled = [this] {
        appl->UpdateMenus();
        QAction* a = appl->Frame()->Action(Cmd::NewView);
        return a && a->isEnabled();
    };
    VoskTextDocument* first = Load("line one\n", "shared.vkp");
    first->BringToFront();
    // Pending events are handled first, so that the activation has taken effect before the active
    // text window is read.
    QApplication::processEvents();
    ASSERT_EQ(TheTextWindowsState().activeTextWindow.load(), first);
    EXPECT_TRUE(enabled());
    const std::size_t before = appl->Documents().size();
    ASSERT_TRUE(appl->Frame()->onCommand(Cmd::NewView));
    ASSERT_EQ(appl->Documents().size(), before + 1);
    // The new view becomes the active document, which is how the test gets hold of it.
    auto* second = dynamic_cast<VoskTextDocument*>(appl->Active());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->filePath, first->filePath);
    EXPECT_STREQ(second->Title(), first->Title());
    EXPECT_EQ(second->Text(), "line one\n");

    second->CaretToEnd();
    QTest::keyClicks(Editor(second), "two");
    EXPECT_EQ(first->Text(), "line one\ntwo");
    EXPECT_TRUE(first->IsModified());
    EXPECT_TRUE(second->CanUndo());
    first->BringToFront();
    first->CaretToEnd();
    QTest::keyClicks(Editor(first), "!");
    EXPECT_EQ(second->Text(), "line one\ntwo!");
    EXPECT_FALSE(second->CanUndo()) << "its step would undo the other view's edit";
    // The first view takes back only its own "!"; the "two" typed in the second view stays.
    EXPECT_TRUE(first->Undo());
    EXPECT_EQ(second->Text(), "line one\ntwo");
    EXPECT_TRUE(first->Redo());

    // Saving in one view saves the one text; closing it leaves the other with the text.
    EXPECT_TRUE(second->Save());
    EXPECT_FALSE(first->IsModified());
    // The file gets a final line end that the text in the windows does not have.
    EXPECT_EQ(ReadBytes(Path("shared.vkp")), "line one\ntwo!\n");
    // The qualified call runs EDocument's own Destroy, bypassing virtual dispatch.
    first->EDocument::Destroy();
    QApplication::processEvents();
    EXPECT_EQ(second->Text(), "line one\ntwo!");
    second->CaretToEnd();
    QTest::keyClicks(Editor(second), "?");
    EXPECT_EQ(second->Text(), "line one\ntwo!?");

    // Without a text window in front there is nothing to show twice.
    second->EDocument::Destroy();
    QApplication::processEvents();
    EXPECT_EQ(TheTextWindowsState().activeTextWindow.load(), nullptr);
    const std::size_t left = appl->Documents().size();
    // The result is ignored; that no document was added is what counts.
    appl->Frame()->onCommand(Cmd::NewView);
    EXPECT_EQ(appl->Documents().size(), left);
}

TEST_F(TextWindowTest, AWritersOutputIsOneUndoActionAndBuffersForThreeSeconds) {
    // The variable is static so that the clock, a lambda without captures, can return it. Time
    // moves only where the test assigns it.
    static std::time_t now = 1000;
    OutputClock = [] { return now; };
    VoskTextDocument* w = NewTextWindow();
    // The writer is not told about w; its lines reach the window through the screenWindow role.
    SetRole(TheTextWindowsState().screenWindow, w);
    // The typing leaves a step of its own beneath the output, which the undo checks further down
    // rely on.
    QTest::keyClicks(Editor(w), "typed");
    w->StartOutput(false);
    now = 1001;
    ScreenUnitWriter(kWriteLine, nullptr, "one", 3);
    // The second line comes 3 seconds after StartOutput and is still held back. The third, at
    // 1005, brings out all three in order, itself included.
    now = 1003;
    ScreenUnitWriter(kWriteLine, nullptr, "two", 3);
    EXPECT_EQ(w->Text(), "typed") << "lines within three seconds stay in the buffer";
    now = 1005;
    ScreenUnitWriter(kWriteLine, nullptr, "three", 5);
    EXPECT_EQ(w->Text(), "typedone\ntwo\nthree\n");
    const std::string wide(20000, 'w');
    // The clock still stands at 1005, so it is the length of this line and not the time that
    // brings it out.
    ScreenUnitWriter(kWriteLine, nullptr, wide.c_str(), static_cast<std::int64_t>(wide.size()));
    EXPECT_EQ(w->Text(), "typedone\ntwo\nthree\n" + wide + "\n") << "a long line goes in whole at once";
    ScreenUnitWriter(kWriteLine, nullptr, "tail", 4);
    w->FlushOutput(1);
    EXPECT_EQ(w->Text(), "typedone\ntwo\nthree\n" + wide + "\ntail\n");
    std::string name;
    ASSERT_TRUE(w->GetUndoText(name));
    EXPECT_EQ(name, "Output");
    // One undo removes everything written since StartOutput, although it reached the window in
    // several portions.
    EXPECT_TRUE(w->Undo());
    EXPECT_EQ(w->Text(), "typed") << "the whole output goes in one step";
    // A run that writes nothing leaves no action behind.
    EXPECT_TRUE(w->Redo());
    w->StartOutput(false);
    w->FlushOutput(1);
    ASSERT_TRUE(w->GetUndoText(name));
    EXPECT_EQ(name, "Output");
    EXPECT_FALSE(w->CanRedo());
    // This undoes the earlier run. Had the empty run left a step, that one would go instead and
    // the name below would still be "Output".
    EXPECT_TRUE(w->Undo());
    ASSERT_TRUE(w->GetUndoText(name));
    EXPECT_EQ(name, "Typing");
    // Without buffering every line shows at once.
    ThePreferences().bufferOut = 0;
    w->StartOutput(false);
    ScreenUnitWriter(kWriteLine, nullptr, "now", 3);
    // The line is there before FlushOutput and without the clock having moved. It follows "typed"
    // directly, since the earlier output was undone.
    EXPECT_EQ(w->Text(), "typednow\n");
    w->FlushOutput(1);
}

TEST_F(TextWindowTest, TheFirstWindowWithContentTakesBothRolesAndClosingTheOutputGivesThemBack) {
    VoskTextDocument* first = NewTextWindow();
    VoskTextDocument* second = NewTextWindow();
    EXPECT_STREQ(first->TitleSuffix(), "io");
    // The suffix shows the roles, i for input and o for output. The input mode goes with the input
    // role: 2 here, and 0 for the second window, which has no role.
    EXPECT_EQ(first->inputMode, 2);
    EXPECT_STREQ(second->TitleSuffix(), "");
    EXPECT_EQ(second->inputMode, 0);
    // Use for Output on the second: the first keeps input.
    second->BringToFront();
    EXPECT_TRUE(appl->DoCommand(Cmd::UseForOutput));
    EXPECT_STREQ(first->TitleSuffix(), "i");
    EXPECT_STREQ(second->TitleSuffix(), "o");
    EXPECT_EQ(TheTextWindowsState().outputWindow.load(), second);
    EXPECT_TRUE(appl->CloseDocuments(second, false));
    // The output role must not be left pointing at the closed window; it returns to the first
    // window, which had kept the input role.
    EXPECT_EQ(TheTextWindowsState().outputWindow.load(), first);
    EXPECT_STREQ(first->TitleSuffix(), "io");
    // Use for Input on the window that already is the input window changes nothing.
    first->BringToFront();
    EXPECT_TRUE(appl->DoCommand(Cmd::UseForInput));
    EXPECT_STREQ(first->TitleSuffix(), "io");
    const std::string caption = first->Window()->Caption();
    // The caption ends with the suffix in braces, four characters for a window with both roles.
    EXPECT_EQ(caption.substr(caption.size() - 4), "{io}");
}

TEST_F(TextWindowTest, CtrlLSwitchesToLocalModeWhereEnterEdits) {
    VoskTextDocument* input = NewTextWindow();
    VoskTextDocument* plain = NewTextWindow();
    input->BringToFront();
    QTest::keyClick(Editor(input), Qt::Key_L, Qt::ControlModifier);
    // The flag and the mode change together: 0 with mode 1 is local, where Enter only edits, and 1
    // with mode 2 is ready, where Enter runs the line.
    EXPECT_EQ(TheTextWindowsState().readyLocal.load(), 0);
    EXPECT_EQ(input->inputMode, 1);
    QTest::keyClicks(Editor(input), "display 1");
    QTest::keyClick(Editor(input), Qt::Key_Return);
    EXPECT_EQ(input->Text(), "display 1\n") << "Enter breaks the line";
    EXPECT_FALSE(TheLineFeeder().Running());
    QTest::keyClick(Editor(input), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(TheTextWindowsState().readyLocal.load(), 1);
    EXPECT_EQ(input->inputMode, 2);
    // In a window that runs nothing, Enter edits and Ctrl+L is swallowed.
    plain->BringToFront();
    QTest::keyClicks(Editor(plain), "x");
    QTest::keyClick(Editor(plain), Qt::Key_Return);
    QTest::keyClick(Editor(plain), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(plain->Text(), "x\n");
    // The window has no input role, so the key neither switches the mode nor leaves a character in
    // the text.
    EXPECT_EQ(TheTextWindowsState().readyLocal.load(), 1);
    EXPECT_FALSE(TheLineFeeder().Running());
}

TEST_F(TextWindowTest, EnterOnTheLastLineRecordsItAndAddsALineForTheNext) {
    VoskTextDocument* input = NewTextWindow();
    QTest::keyClicks(Editor(input), "display 2");
    QTest::keyClick(Editor(input), Qt::Key_Return);
    // No interpreter reads it here: the run stays pending and the window busy.
    EXPECT_TRUE(TheLineFeeder().Running());
    EXPECT_EQ(input->Text(), "display 2\n");
    // The caret stands on the new empty line, ready for the next command while the first is still
    // pending.
    EXPECT_EQ(input->CaretPosition(), input->TextLength());
    EXPECT_EQ(input->IsBusy(), 1);
    EXPECT_EQ(TheTextWindowsState().runWindow.load(), input);
    EXPECT_EQ(TheTextWindowsState().screenWindow.load(), input);
    // A second Enter while it runs is refused.
    EXPECT_FALSE(RunSelectedLines(input));
}

TEST_F(TextWindowTest, SplittingPlacesTheInputWindowFirst) {
    QMdiArea* mdi = appl->Frame()->Mdi();
    VoskTextDocument* input = NewTextWindow();
    // With only one window open, the arrangement has to create the output window itself, and the
    // single window keeps just the input role.
    ArrangeSideBySide();
    VoskTextDocument* output = TheTextWindowsState().outputWindow.load();
    ASSERT_NE(output, input) << "an output window was opened";
    EXPECT_STREQ(input->TitleSuffix(), "i");
    EXPECT_STREQ(output->TitleSuffix(), "o");
    const QRect in = input->Window()->SubWindow()->geometry();
    const QRect out = output->Window()->SubWindow()->geometry();
    // Halving rounds down, so with an odd width the two halves differ by a pixel; only the input
    // window's width is compared with half.
    const int half = mdi->viewport()->width() / 2;
    EXPECT_EQ(in.topLeft(), QPoint(0, 0));
    EXPECT_EQ(out.topLeft(), QPoint(half, 0));
    EXPECT_EQ(in.width(), half);
    EXPECT_EQ(appl->Active(), input) << "the input window ends up active";
    ArrangeStacked();
    EXPECT_EQ(TheTextWindowsState().outputWindow.load(), output) << "the output window is kept";
    // Stacking reuses the same two windows: the output starts at half the height and the input
    // takes the full width.
    EXPECT_EQ(output->Window()->SubWindow()->geometry().topLeft(), QPoint(0, mdi->viewport()->height() / 2));
    EXPECT_EQ(input->Window()->SubWindow()->geometry().width(), mdi->viewport()->width());
}

}  // namespace
