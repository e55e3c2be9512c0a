// The command line, the placement helpers and the frame of the program.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "app/applmenu.h"
#include "app/shell.h"
#include "app/shell_appl.h"
#include "framework/application.h"
#include "framework/document.h"
#include "platform/gui/guicall.h"
#include "textwindows/textwin.h"
#include "language/interp.h"
#include "tests/common/golden.h"
#include "tests/gui/shell_fixture.h"

namespace {

// The expected x values are half the free width taken down to a multiple of 8: (1024 - 300) / 2 =
// 362 gives 360, and (1280 - 301) / 2 = 489 gives 488. The first two y values equal four tenths of
// the screen height less half the dialog's height, cut to an integer: 307.2 - 100 gives 207 and
// 409.6 - 50 gives 359. The dialog taller than its screen is simply centred, (480 - 500) / 2 =
// -10, so a negative top is allowed.
TEST(PlacementTest, DialogsAreCentredHighOnTheScreen) {
    struct Case {
        // Screen width and height, dialog width and height, then the corner expected for the
        // dialog.
        int sw, sh, dw, dh, x, y;
    };
    for (const Case c : {Case{1024, 768, 300, 200, 360, 207}, Case{1280, 1024, 301, 100, 488, 359},
                         Case{640, 480, 400, 500, 120, -10}})
    {
        const ScreenPoint p = CentredDialogPosition(c.sw, c.sh, c.dw, c.dh);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
    EXPECT_EQ(ToolbarButtonSize(1024, 768).width, 30);
    EXPECT_EQ(ToolbarButtonSize(640, 480).height, 22);
}

// Checks rows against two layers of handlers, the given shell bindings and the framework's own. A
// row handled in either layer counts as handled; one handled in both is a problem.
std::vector<std::string> ProgramTableProblems(std::span<const CommandRow> rows, std::span<const CommandBinding> shell) {
    const std::span<const CommandBinding> bindings[] = {shell, FrameworkCommandBindings()};
    return CommandTableProblems(rows, bindings);
}

TEST(CommandTableTest, EveryMenuCommandHasAHandlerAndAnEnablingRule) {
    EXPECT_EQ(ProgramTableProblems(CommandTable(), ShellCommandBindings()), std::vector<std::string>{});
    // The program's handlers with one left out: the table's check names its row.
    std::vector<CommandBinding> shell;
    // Only the binding is dropped, not the row, so exactly one message must come back. This also
    // shows that no framework binding stands in for the missing one.
    for (const CommandBinding& b : ShellCommandBindings())
        if (b.number != Cmd::LinearRegressions) shell.push_back(b);
    EXPECT_EQ(ProgramTableProblems(CommandTable(), shell), std::vector<std::string>{"LinearRegressions has no handler"});
}

TEST(CommandTableTest, TheCheckFindsWhatIsWrongWithATable) {
    constexpr auto kAlways = CommandRule::Always;
    // The handlers do nothing but return true; the checks turn on their numbers, 1 to 4. A row
    // with another number, such as 7, therefore has no handler in this layer.
    const CommandBinding handled[] = {{1, [](int) { return true; }}, {2, [](int) { return true; }},
                                      {3, [](int) { return true; }}, {4, [](int) { return true; }}};
    struct Case {
        const char* what;
        std::vector<CommandRow> rows;
        std::vector<std::string> problems;
        // Empty unless a case gives it, so most cases have in effect a single layer.
        std::vector<CommandBinding> more = {};  // bindings of a second layer
    };
    // In the sound table, row 9 has no handler but is marked as a popup, and row 8 has an empty
    // menu path; neither is reported. Row 7 is a plain item of a menu, so its missing handler is.
    // The expected messages stand in row order, and the later row is the one named when a number
    // or a menu is repeated.
    const Case cases[] = {
        {"a sound table; commands off the menu bar need no handler",
         {{"A", 1, "M", "a", kAlways, false}, {"P", 9, "M", "p", kAlways, true}, {"K", 8, "", "k", CommandRule::NotInMenu, false}},
         {}},
        {"a menu item without a handler",
         {{"A", 1, "M", "a", kAlways, false}, {"PrintSeries", 7, "M", "p", kAlways, false}},
         {"PrintSeries has no handler"}},
        {"a handler in two layers",
         {{"B", 2, "M", "b", kAlways, false}},
         {"B has more than one handler"},
         {{2, [](int) { return true; }}}},
        {"a menu item without a rule",
         {{"A", 1, "M", "a", CommandRule::None, false}, {"C", 3, "M", "c", CommandRule::NotInMenu, false}},
         {"A has no enabling rule", "C has no enabling rule"}},
        {"a number twice", {{"A", 1, "M", "a", kAlways, false}, {"Z", 1, "", "z", CommandRule::NotInMenu, false}},
         {"Z repeats the number 1 of A"}},
        {"a menu in two places",
         {{"A", 1, "M", "a", kAlways, false}, {"C", 3, "N", "c", kAlways, false}, {"D", 4, "M", "d", kAlways, false}},
         {"D is in the menu M apart from its other items"}},
        {"a submenu in two places",
         {{"A", 1, "M>S", "a", kAlways, false}, {"C", 3, "M", "c", kAlways, false}, {"D", 4, "M>S", "d", kAlways, false}},
         {"D is in the submenu S apart from its other items"}},
    };
    for (const Case& c : cases) {
        // Number 2 of the third case occurs in both layers, which is what makes B's handler a
        // double one.
        const std::span<const CommandBinding> bindings[] = {handled, c.more};
        EXPECT_EQ(CommandTableProblems(c.rows, bindings), c.problems) << c.what;
    }
}

// A path such as "&F>&N" opens a heading for each part not yet open: A gives &F at depth 0, &N at
// depth 1 and its own line at depth 2. B needs only &F, so it falls back to depth 1 without a
// second heading. K has an empty path and yields no line, and C starts the new menu &G. Headings
// carry the command number 0.
TEST(CommandTableTest, TheMenuLinesFollowTheRows) {
    const CommandRow rows[] = {{"A", 1, "&F>&N", "a\bCtrl+N", CommandRule::Always, false},
                               {"B", 2, "&F", "b", CommandRule::Always, false},
                               {"R", 3, "&F", "Recent", CommandRule::Always, true},
                               {"K", 4, "", "k", CommandRule::NotInMenu, false},
                               {"C", 5, "&G", "c", CommandRule::Always, false}};
    const CommandMenu menu = MenuFromTable(rows);
    std::string lines;
    for (const plat::MenuLine& l : menu.lines)
        lines += std::to_string(l.depth) + " " + std::to_string(l.command) + " " + l.text + (l.popup ? " popup" : "") + "\n";
    EXPECT_EQ(lines, "0 0 &F\n1 0 &N\n2 1 a\bCtrl+N\n1 2 b\n1 3 Recent popup\n0 0 &G\n1 5 c\n");
}

// Each test gets a newly built application, because the test framework makes a new fixture object
// for every test.
class FrameTest : public testing::Test {
protected:
    void SetUp() override { appl = NewApplication(); }
    std::unique_ptr<VoskAppl> appl;
};

TEST_F(FrameTest, TheFrameHasItsMenusToolbarStatusBarAndAnEmptyArea) {
    plat::FrameWindow* frame = appl->Frame();
    // The visibility checks below need this: Qt reports a child widget as invisible as long as its
    // window is not shown.
    frame->show();
    EXPECT_EQ(frame->windowTitle(), "Vosk");
    std::vector<QString> titles;
    for (QMenu* m : frame->TopMenus()) titles.push_back(m->title());
    EXPECT_EQ(titles, (std::vector<QString>{"&File", "&Edit", "&View", "&Data/Graphics", "Data Browsers",
                                            "&Statistics", "&Time Series", "&Window", "&Help"}));
    EXPECT_TRUE(frame->ToolBar()->isVisible());
    EXPECT_TRUE(frame->Status()->isVisible());
    EXPECT_EQ(frame->Status()->height(), frame->ToolBar()->height());
    EXPECT_TRUE(frame->Mdi()->subWindowList().isEmpty());
    // Items carry their key text as a shortcut; popups exist for the recent lists.
    ASSERT_NE(frame->Action(Cmd::Open), nullptr);
    EXPECT_EQ(frame->Action(Cmd::Open)->text(), "&Open...");
    EXPECT_EQ(frame->Action(Cmd::Open)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_NE(frame->Popup(Cmd::RecentFiles), nullptr);
    EXPECT_NE(frame->Popup(Cmd::RecentDirectories), nullptr);
}

TEST_F(FrameTest, BatchModeTwiceKeepsOneInterpreterThread) {
    // Each switch of mode ends the message loop; the loop entered again finds the
    // interpreter thread still running.
    appl->StartInterpreterThread();
    // The mode is a global that outlives a test, so it is set here for a known start: the first
    // command must turn 1 into 0 and the second 0 into 1.
    ReadyMode.store(1);
    EXPECT_TRUE(appl->DoCommand(Cmd::BatchMode));
    EXPECT_EQ(ReadyMode.load(), 0);
    EXPECT_TRUE(appl->IsQuitting());
    EXPECT_EQ(QuitFlag.load(), 0) << "the interpreter goes on: only the message loop ends";
    // Stands for the message loop being entered again after the switch; with the thread still
    // running this call must not start a second one.
    appl->StartInterpreterThread();
    EXPECT_TRUE(appl->DoCommand(Cmd::BatchMode));
    EXPECT_EQ(ReadyMode.load(), 1);
    // Cleared before the last start, so that the thread is asked to run with no quit request
    // standing.
    QuitFlag.store(0);
    appl->StartInterpreterThread();
    // Three calls of StartInterpreterThread were made in this test, yet only the first may count
    // as a start.
    EXPECT_EQ(appl->Interpreter().StartCount(), 1);
    EXPECT_TRUE(appl->Interpreter().Running());
}

TEST_F(FrameTest, WindowCommandsArrangeTheArea) {
    QMdiArea* mdi = appl->Frame()->Mdi();
    // A fixed size and a shown frame give the area a real viewport, against which the window
    // positions below are measured.
    appl->Frame()->resize(800, 600);
    appl->Frame()->show();
    // Plain widgets rather than documents: tiling and minimizing work on them, while Close at the
    // end finds no document to act on and returns false.
    for (int i = 0; i < 2; ++i) mdi->addSubWindow(new QWidget)->show();
    EXPECT_TRUE(appl->DoCommand(Cmd::TileHorizontal));
    const auto windows = mdi->subWindowList();
    // Horizontal tiling stacks the windows: each takes the full width, and the second begins where
    // the height of the first ends. Vertical tiling puts them side by side, so there the second's
    // x equals the first's width.
    EXPECT_EQ(windows[0]->width(), mdi->viewport()->width());
    EXPECT_EQ(windows[1]->y(), windows[0]->height());
    EXPECT_TRUE(appl->DoCommand(Cmd::TileVertical));
    EXPECT_EQ(windows[1]->x(), windows[0]->width());
    EXPECT_TRUE(appl->DoCommand(Cmd::MinimizeAll));
    EXPECT_TRUE(windows[0]->isMinimized());
    EXPECT_TRUE(windows[1]->isMinimized());
    EXPECT_FALSE(appl->DoCommand(Cmd::Close)) << "Close needs a document";
}

// A program application that records which recent file it was asked to open.
class RecordingAppl : public VoskAppl {
public:
    using VoskAppl::VoskAppl;
    // Nothing is opened; the arguments are kept for the test to compare, and true reports success
    // to the menu code that called.
    bool OpenRecentFile(const std::string& path, std::int64_t kind) override {
        opened = path;
        openedKind = kind;
        return true;
    }
    std::string opened;
    // Starts at a value that no entry of the tests uses, so a call that did not happen cannot look
    // like one that did.
    std::int64_t openedKind = -1;
};

class MenuTest : public testing::Test {
protected:
    void SetUp() override {
        // Static, so that the name, the argument array and the count outlive SetUp; the
        // application built from them goes on living in the fixture.
        static char name[] = "vosk";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        appl = std::make_unique<RecordingAppl>(argc, argv);
        appl->SetUpFrame();
    }
    // A missing action records a failure as well as returning false. Without that, a test
    // expecting a grey item would pass for an item that does not exist. EXPECT is used because
    // ASSERT cannot leave a function that returns a value.
    bool Enabled(int command) {
        QAction* a = appl->Frame()->Action(command);
        EXPECT_NE(a, nullptr) << command;
        return a && a->isEnabled();
    }
    std::unique_ptr<RecordingAppl> appl;
};

TEST_F(MenuTest, WithoutADocumentTheItemsThatNeedOneAreGrey) {
    for (const int grey : {Cmd::Close, Cmd::Save, Cmd::Find, Cmd::ClearMemory, Cmd::Cut, Cmd::SelectAll, Cmd::TileHorizontal, Cmd::CloseAll, Cmd::ChangeLayout, Cmd::Calendar, Cmd::UnivariateStatistics, Cmd::AutocorrelationWizard})
        EXPECT_FALSE(Enabled(grey)) << grey;
    // The folder chooser, the database browsers and a new data-file window need no document.
    for (const int enabled : {Cmd::Open, Cmd::NewTextWindow, Cmd::Exit, Cmd::About, Cmd::Directory}) EXPECT_TRUE(Enabled(enabled)) << enabled;
    for (const int browser : {Cmd::FredBrowser, Cmd::DlxBrowser, Cmd::FameBrowser}) EXPECT_TRUE(Enabled(browser)) << browser;
    EXPECT_TRUE(Enabled(Cmd::NewDataFileWindow));
    // A document opens: the Edit and Window items come alive; closing it greys them again.
    auto* document = new EDocument;
    // The enabling rules look at the front document, so the items change only once this one is in
    // front.
    document->BringToFront();
    EXPECT_TRUE(Enabled(Cmd::Cut));
    EXPECT_TRUE(Enabled(Cmd::CloseAll));
    EXPECT_TRUE(Enabled(Cmd::Close));
    EXPECT_FALSE(Enabled(Cmd::ClearMemory)) << "Clear Memory needs an input window";
    // The pointer is not used after this; the checks that follow ask only about the menu items.
    document->Close();
    EXPECT_FALSE(Enabled(Cmd::Cut));
    EXPECT_FALSE(Enabled(Cmd::Close));
}

// The menu bar as text: one line per item, indented by its depth, with its text, key,
// command number, and its state (grey, check mark); submenus end in ":".
std::string MenuTree(const plat::FrameWindow& frame) {
    // Actions do not tell their command number, so the menu description is walked first to map
    // each action back to its number.
    std::map<const QAction*, int> numbers;
    for (const plat::MenuLine& line : ApplicationMenu()) {
        // Lines without a positive number, such as the headings, have no command to look up.
        if (line.command <= 0) continue;
        if (const QAction* a = frame.Action(line.command)) numbers[a] = line.command;
        // A popup is found in its parent menu through its menuAction, so that action is the key
        // under which the walk will meet it.
        if (const QMenu* popup = frame.Popup(line.command)) numbers[popup->menuAction()] = line.command;
    }
    std::string tree;
    // A std::function, so that the lambda can call itself for submenus. A submenu's items follow
    // its own line, one level or two blanks deeper, which makes the text read as a tree.
    std::function<void(const QList<QAction*>&, int)> walk = [&](const QList<QAction*>& actions, int depth) {
        for (const QAction* a : actions) {
            std::string line(static_cast<size_t>(2 * depth), ' ');
            if (a->isSeparator()) {
                line += "----";
            } else {
                line += a->text().toStdString();
                if (!a->shortcut().isEmpty()) line += " [" + a->shortcut().toString().toStdString() + "]";
                if (const auto n = numbers.find(a); n != numbers.end()) line += " #" + std::to_string(n->second);
                if (!a->isEnabled()) line += " grey";
                if (a->isCheckable()) line += a->isChecked() ? " checked" : " unchecked";
                if (a->menu()) line += ":";
            }
            tree += line + "\n";
            if (a->menu()) walk(a->menu()->actions(), depth + 1);
        }
    };
    walk(frame.menuBar()->actions(), 0);
    return tree;
}

// The three trees are joined into one text, so the order of the states is part of the recorded
// file, and a changed menu item can show up in all three parts.
TEST_F(MenuTest, TheMenuBarIsBuiltAsBeforeInEachState) {
    // Each state's menu bar against its recorded tree: with no window, with a plain window,
    // and with a text window that takes the typed lines.
    std::string trees = "no window\n" + MenuTree(*appl->Frame());
    auto* document = new EDocument;
    document->BringToFront();
    trees += "a window\n" + MenuTree(*appl->Frame());
    document->Close();
    ASSERT_TRUE(appl->DoCommand(Cmd::NewTextWindow));
    UseForInput();
    // Called after UseForInput and before the tree is read, so that the items are set for a window
    // that takes input.
    appl->MenusChanged(0);
    trees += "a text window\n" + MenuTree(*appl->Frame());
    testsupport::ExpectGoldenFile(VOSK_MENU_TREE, trees);
}

TEST_F(MenuTest, RecentFilesAreNumberedInListOrderAndOpenTheirEntry) {
    // Only f3 has the kind 101; the others have 2. The kind that arrives after the trigger thus
    // shows whether the right entry was passed on.
    for (int i = 1; i <= 5; ++i) appl->AddRecentFile("/work/f" + std::to_string(i) + ".vkp", i == 3 ? 101 : 2);
    const auto items = appl->Frame()->PopupItems(Cmd::RecentFiles);
    ASSERT_EQ(items.size(), 5u);
    // The newest entry comes first: f5, added last, is number 1, and f1 is number 5.
    EXPECT_EQ(items[0]->text(), "&1 /work/f5.vkp");
    EXPECT_EQ(items[2]->text(), "&3 /work/f3.vkp");
    EXPECT_EQ(items[4]->text(), "&5 /work/f1.vkp");
    items[2]->trigger();
    EXPECT_EQ(appl->opened, "/work/f3.vkp");
    EXPECT_EQ(appl->openedKind, 101);
    appl->AddRecentFile("/work/f1.vkp", 2);  // moves to the top: the items follow
    EXPECT_EQ(appl->Frame()->PopupItems(Cmd::RecentFiles)[0]->text(), "&1 /work/f1.vkp");
    EXPECT_EQ(appl->Frame()->PopupItems(Cmd::RecentFiles).size(), 5u);
    // The trailing slash given here is not part of the item's text.
    appl->AddRecentDirectory("/work/data/", -1);
    ASSERT_EQ(appl->Frame()->PopupItems(Cmd::RecentDirectories).size(), 1u);
    EXPECT_EQ(appl->Frame()->PopupItems(Cmd::RecentDirectories)[0]->text(), "&1 /work/data");
}

// A window that will not close.
class StubbornDocument : public EDocument {
public:
    // A result of 0 tells the closing code that the window stays. Once refuse is cleared, the base
    // class does the real closing.
    int Destroy() override { return refuse ? 0 : EDocument::Destroy(); }
    bool refuse = true;
};

TEST_F(MenuTest, HaltClosesTheWindowsUnlessOneRefuses) {
    appl->Frame()->show();
    ReadyMode.store(1);
    new EDocument;  // closes first
    auto* stubborn = new StubbornDocument;
    // QuitApplication is called from a worker, as the interpreter would do it, while this thread
    // goes on handling events. Waiting here without processing events would leave nobody to close
    // the windows.
    plat::WorkerThread interpreter;
    interpreter.Start();
    // The value -1 means no answer yet. The answer is stored before done is set, so once the loop
    // sees done, the answer is there to read.
    std::atomic<int> answer{-1};
    std::atomic<bool> done{false};
    interpreter.Post([&] {
        answer = QuitApplication() ? 1 : 0;
        done = true;
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(answer.load(), 0);
    EXPECT_EQ(appl->Documents(), std::vector<EDocument*>{stubborn}) << "the other window closed";
    EXPECT_TRUE(appl->Frame()->isVisible());
    stubborn->refuse = false;
    // Reset before the second post; otherwise the wait loop would end at once on the old value and
    // read the first answer.
    done = false;
    interpreter.Post([&] {
        answer = QuitApplication() ? 1 : 0;
        done = true;
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Stopped before the checks and before the local variables go, since the posted functions
    // refer to them.
    interpreter.Stop();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_TRUE(appl->Documents().empty());
    EXPECT_FALSE(appl->Frame()->isVisible()) << "the frame closed";
}

}  // namespace
