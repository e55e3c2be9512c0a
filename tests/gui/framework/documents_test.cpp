// Windows and documents in the frame: made from another thread, captions, activation,
// closing with the save question, Close All, the recent lists and the Undo item.
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>

#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/clipboard.h"
#include "framework/toolbar.h"
#include "framework/undo.h"
#include "tests/gui/modal.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

namespace {

// A document with data: it asks before it goes.
class DataDocument : public EUndoDocument {
public:
    // The counter belongs to the test and is only borrowed here. It has to live until the document
    // closes, because OnClose writes through the pointer.
    explicit DataDocument(const char* title, int* closed = nullptr) : closed_(closed) { SetTitle(title); }
    // The modified flag decides whether QuerySave has anything to ask, and its answer becomes the
    // result of the close. That is how Cancel or a failed save in the tests below keeps the
    // document in the frame.
    int Destroy() override { return QuerySave(IsModified()); }
    void OnClose() override {
        // Tests that do not count closings leave the pointer null.
        if (closed_) ++*closed_;
    }
    // The flag becomes the result code, 1 for a save that worked and 0 for one that failed.
    // Clearing it lets a test answer Yes and still see the close refused.
    int Save() override { return saveWorks; }
    bool saveWorks = true;

private:
    int* closed_;
};

const std::vector<plat::MenuLine>& TestMenu() {
    // The first number is the depth: a 0 line opens a menu and the 1 lines after it are its items.
    // The text after \b is the shortcut, which the Undo test finds again behind a tab in the
    // action's text. The table is static, so the reference given to the application stays valid.
    static const std::vector<plat::MenuLine> menu = {
        {0, 0, "&Edit"}, {1, Cmd::Undo, "&Undo\bCtrl+Z"}, {1, Cmd::Redo, "Redo\bShift+Ctrl+Z"},
        {0, 0, "&Window"}, {1, Cmd::CloseAll, "Close &All"}, {1, Cmd::KeepOpen, "&Keep Open on Close All"}};
    return menu;
}

// Each test gets its own application and frame, so documents, activation order and recent lists
// start empty.
class DocumentsTest : public testing::Test {
protected:
    void SetUp() override {
        // The argument storage is static because the application goes on living after SetUp
        // returns, and Qt requires argc and argv to stay valid as long as its application object
        // does.
        static char name[] = "vosk";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        app = std::make_unique<EApplication>(argc, argv, TestMenu());
        app->SetUpFrame();  // the questions go to message boxes
        // The size is fixed before the frame shows, so that the area has room for the cascade
        // test, which needs a width above 400.
        app->Frame()->resize(900, 700);
        app->Frame()->show();
    }
    void TearDown() override {
        // The application is destroyed before the callbacks and hooks are put back, so its own
        // closing still runs with the ones it was set up with. The resets then keep them from
        // reaching the next test.
        app.reset();
        ResetUICallbacks();
        ResetCoreHooks();
    }
    QMdiArea* Mdi() { return app->Frame()->Mdi(); }
    std::unique_ptr<EApplication> app;
};


TEST_F(DocumentsTest, ADocumentMadeOnTheInterpreterThreadIsAChildOfTheFrame) {
    plat::WorkerThread interpreter;
    interpreter.Start();
    std::atomic<bool> done{false};
    // A plain pointer is enough: the worker writes it before it sets the atomic flag, and this
    // thread reads it only after it has seen the flag.
    DataDocument* made = nullptr;
    interpreter.Post([&] {
        made = new DataDocument("Report");
        made->BringToFront();
        done = true;
    });
    // The frame and its windows belong to this thread, so it goes on serving calls while the
    // worker makes its document. Blocking here instead would leave nobody to do the window work.
    ServeUntil(done);
    interpreter.Stop();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(Mdi()->subWindowList().size(), 1);
    QMdiSubWindow* sub = Mdi()->subWindowList().front();
    EXPECT_EQ(sub->pos(), QPoint(0, 0)) << "the only window starts at the top-left corner";
    EXPECT_EQ(sub->windowTitle(), "Report");
    EXPECT_EQ(app->Documents(), std::vector<EDocument*>{made});
    EXPECT_EQ(app->Active(), made);
    EXPECT_EQ(app->FindByWindow(made->Window()), made);
}

// Each new window opens whole inside the area: the first at the top-left corner, the
// later ones a title bar further down and right, wrapping to the corner before they would
// cross an edge; Cascade keeps a usable size; a window opened while one is maximised opens
// maximised too.
TEST_F(DocumentsTest, NewWindowsOpenInsideTheAreaAtTheCascadePlaces) {
    // The show and resize must have been worked through before the viewport is measured; every
    // expected rectangle below is derived from this size.
    QApplication::processEvents();
    const QSize room = Mdi()->viewport()->size();
    ASSERT_GT(room.width(), 400);
    const int step = plat::CascadeStep(Mdi());
    // The step is a divisor further down, so a zero must stop the test here.
    ASSERT_GT(step, 10);
    std::vector<DataDocument*> made;
    for (int i = 0; i < 12; ++i) {
        made.push_back(new DataDocument(("Window " + std::to_string(i)).c_str()));
        made.back()->BringToFront();
        QApplication::processEvents();
        const QRect r = made.back()->Window()->SubWindow()->geometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(r)) << i << ": " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        if (i == 0) {
            EXPECT_EQ(r, QRect(QPoint(0, 0), room));
        } else {
            // The product is formed before the division, as 3 / 4 alone is 0 in integers. Both
            // sides have to round the same way for the sizes to be equal.
            EXPECT_EQ(r.size(), QSize(room.width() * 3 / 4, room.height() * 3 / 4)) << i;
            // The quarter of the height that a window leaves free is divided into steps, plus one
            // for the corner itself. With a room 600 high and a step of 30 that is (600 - 450) /
            // 30 + 1 = 6 places, so window 5 sits at 150,150 and window 6 is back at 0,0. Counting
            // by height alone holds while the area is wider than it is high.
            const int places = (room.height() - room.height() * 3 / 4) / step + 1;
            EXPECT_EQ(r.topLeft(), QPoint(i % places * step, i % places * step)) << i;
        }
    }
    // A window that sets its own size stays inside too.
    made.back()->Window()->SubWindow()->move(room.width() / 2, room.height() / 2);
    // From the middle of the room, two thirds more would end at 1/2 + 2/3 = 7/6 of it, so the
    // window cannot stay where it is at that size.
    made.back()->Window()->SetClientSize(room.width() * 2 / 3, room.height() * 2 / 3);
    EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(made.back()->Window()->SubWindow()->geometry()));

    app->DoCommand(Cmd::Cascade);
    QApplication::processEvents();
    for (DataDocument* d : made) {
        const QRect r = d->Window()->SubWindow()->geometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(r));
        EXPECT_GE(r.width(), room.width() * 3 / 4);
        EXPECT_GE(r.height(), room.height() * 3 / 4);
    }
    // The stacking order runs from the bottom to the top, so of the twelve windows the last entry
    // is the front one and entry 10 lies directly under it.
    const QRect top = Mdi()->subWindowList(QMdiArea::StackingOrder).back()->geometry();
    const QRect below = Mdi()->subWindowList(QMdiArea::StackingOrder)[10]->geometry();
    EXPECT_NE(top.topLeft(), below.topLeft()) << "the cascade shows every title bar";

    made.back()->Window()->SubWindow()->showMaximized();
    QApplication::processEvents();
    auto* after = new DataDocument("After");
    after->BringToFront();
    QApplication::processEvents();
    QMdiSubWindow* sub = after->Window()->SubWindow();
    EXPECT_TRUE(sub->isMaximized());
    EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), room));
}

TEST_F(DocumentsTest, CaptionsCarryTheSuffixAndLongTitlesAreShortened) {
    auto* d = new DataDocument("Alpha");
    d->SetTitleSuffix("Beta");
    EXPECT_EQ(d->Window()->Caption(), "Alpha{Beta}");
    d->SetTitleSuffix("");
    EXPECT_EQ(d->Window()->Caption(), "Alpha");
    // The parts add up to 6 + 58 + 6 = 70 characters, the longest title that is still shown whole.
    const std::string seventy = "/data/" + std::string(58, 'd') + "/f.vkp";  // 70 characters
    ASSERT_EQ(seventy.size(), 70u);
    d->SetTitle(seventy.c_str());
    EXPECT_EQ(d->Window()->Caption(), seventy);
    // One more character makes 71. The folders give way to "..." and the file name stays readable.
    const std::string longer = "/data/" + std::string(59, 'd') + "/f.vkp";
    d->SetTitle(longer.c_str());
    EXPECT_EQ(d->Window()->Caption(), "/.../f.vkp");
}

TEST_F(DocumentsTest, AScrollBarStaysVisibleButDisabledWhenEverythingFits) {
    auto* d = new DataDocument("Fits");
    d->BringToFront();
    // A page of 10 holds an extent of 5, so there is nothing to scroll; an extent of 50 does not
    // fit, and the bar comes alive.
    d->Vertical().page = 10;
    d->Vertical().SetExtent(5);
    EXPECT_TRUE(d->Window()->ScrollBarVisible(plat::kBarVertical));
    EXPECT_FALSE(d->Window()->ScrollBarEnabled(plat::kBarVertical));
    d->Vertical().SetExtent(50);
    EXPECT_TRUE(d->Window()->ScrollBarEnabled(plat::kBarVertical));
}

TEST_F(DocumentsTest, ClosingAChangedDocumentAsksAndCancelKeepsIt) {
    int closed = 0;
    auto* d = new DataDocument("Changed", &closed);
    d->BringToFront();
    d->SetModified(1);
    QString question;
    // The answer has to be arranged before the close, because the close does not return until the
    // question has been answered.
    WhenModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) question = box->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    d->Window()->SubWindow()->close();  // the close box
    EXPECT_EQ(question, "Changed\nSave Changes Before Close?");
    EXPECT_EQ(closed, 0);
    ASSERT_EQ(app->Documents().size(), 1u);
    // A failing save keeps it too; No lets it go.
    d->saveWorks = false;
    PressWhenModal(Qt::Key_Return);  // Yes
    // Yes leads to Save, which now returns 0, and the failure has to come back as a refused close
    // rather than a lost document.
    EXPECT_FALSE(app->CloseDocuments(d, false));
    EXPECT_EQ(app->Documents().size(), 1u);
    WhenModal([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_TRUE(app->CloseDocuments(d, false));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(app->Documents().empty());
    // The subwindow is removed by a deferred delete, which waits for an event loop to be
    // re-entered. No loop runs here, so the pending deletions are carried out by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Mdi()->subWindowList().isEmpty());
}

TEST_F(DocumentsTest, CloseAllKeepsKeepOpenWindowsAndWhatTheyOwn) {
    auto* keep = new DataDocument("Keep");
    auto* owned = new DataDocument("Owned");
    owned->owner = keep;
    auto* plain = new DataDocument("Plain");
    auto* child = new DataDocument("Child");
    child->owner = plain;
    // The Keep Open command acts on the active document, so the one to be kept must be in front
    // first.
    keep->BringToFront();
    EXPECT_TRUE(app->DoCommand(Cmd::KeepOpen));
    EXPECT_EQ(keep->keepOpen, 1);
    EXPECT_TRUE(app->DoCommand(Cmd::CloseAll));
    // Owned never had its own flag set and stays because its owner stays, while Child goes
    // together with Plain.
    EXPECT_EQ(app->Documents(), (std::vector<EDocument*>{keep, owned}));
    // The frame closing takes them all (no data changed: no question).
    EXPECT_TRUE(app->CloseFrame());
    EXPECT_TRUE(app->Documents().empty());
}

TEST_F(DocumentsTest, ClosingTheActiveDocumentActivatesThePreviousOne) {
    auto* first = new DataDocument("First");
    auto* second = new DataDocument("Second");
    first->BringToFront();
    second->BringToFront();
    // The order is the latest activated first, which is also how the next active document is found
    // after a close.
    EXPECT_EQ(app->ActivationOrder(), (std::vector<EDocument*>{second, first}));
    second->Close();
    EXPECT_EQ(app->Active(), first);
    first->Close();
    EXPECT_EQ(app->Active(), nullptr);
}

TEST_F(DocumentsTest, OwnedDocumentsCloseFirstAndARefusalStopsTheClose) {
    int closed = 0;
    auto* report = new DataDocument("Report", &closed);
    auto* part = new DataDocument("Part", &closed);
    part->owner = report;
    part->SetModified(1);
    // Only the part has changes, so one prepared key press covers the whole close.
    PressWhenModal(Qt::Key_Escape);  // Cancel on the part's question
    EXPECT_EQ(report->Close(), 0);
    // The refusal comes from the owned document, yet the report has not closed either: nothing
    // goes until what it owns has agreed.
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(app->Documents().size(), 2u);
    part->SetModified(0);
    EXPECT_EQ(report->Close(), 1);
    // Both documents add to the same counter, so 2 stands for the report and its part.
    EXPECT_EQ(closed, 2);
}

TEST_F(DocumentsTest, UndoItemFollowsTheHistory) {
    auto* d = new DataDocument("Editor");
    d->BringToFront();
    QAction* undo = app->Frame()->Action(Cmd::Undo);
    app->UpdateMenus();
    // With an empty history the item is the bare word with its blank, without a name or a
    // shortcut.
    EXPECT_EQ(undo->text(), "Undo ");
    EXPECT_FALSE(undo->isEnabled());
    // BeginAction and EndAction bracket the records that are undone as one step; the name given
    // here is what the menu shows.
    d->BeginAction("Typing");
    d->AddRecord(1, "x", 1);
    d->EndAction();
    app->UpdateMenus();
    EXPECT_EQ(undo->text(), "Undo Typing\tCtrl+Z");
    EXPECT_TRUE(undo->isEnabled());
    // Undoing the only action empties the undo side and moves its name to Redo.
    app->DoCommand(Cmd::Undo);
    app->UpdateMenus();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(app->Frame()->Action(Cmd::Redo)->text(), "Redo Typing\tShift+Ctrl+Z");
}

// A document with the toolbar table of its class.
class ButtonDocument : public EDocument {
public:
    // The document keeps a pointer to the table, not a copy, so changes the test makes to the rows
    // later are seen through it, and two documents can share one table.
    explicit ButtonDocument(ToolbarTable* table) : table_(table) {}
    ToolbarTable* GetToolbarButtons() override { return table_; }
    int DoDocumentCommand(int command) override {
        pressed = command;
        // 1 reports the command as handled.
        return 1;
    }
    int pressed = 0;

private:
    ToolbarTable* table_;
};

TEST_F(DocumentsTest, DocumentsBringTheirToolbarButtons) {
    RegisterToolbarTip(301, "Execute Instructions");
    RegisterToolbarTip(302, "Stop");
    RegisterToolbarTip(303, "Clear");
    // A row holds the button's number, the number of its alternate and the command it sends. The
    // row of zeros is the separator, and the one with command -1 ends the table.
    ToolbarTable run = {{301, 302, 1}, {0, 0, 0}, {303, 0, 2}, {0, 0, -1}};
    auto* first = new ButtonDocument(&run);
    auto* second = new ButtonDocument(&run);
    first->BringToFront();
    const auto& actions = TheToolBar().Actions();
    ASSERT_EQ(actions.size(), 3u) << "two buttons and a separator";
    EXPECT_EQ(actions[0]->toolTip(), "Execute Instructions");
    // The count is taken before the switch, so an install caused by the second document would show
    // as a difference.
    const int installs = TheToolBar().Installs();
    second->BringToFront();
    EXPECT_EQ(TheToolBar().Installs(), installs) << "the same table leaves the toolbar untouched";
    // The run starts: the button shows its alternate picture and tip after the menu refresh.
    run[0].state |= kButtonAlternate;
    run[0].synced = 0;
    second->toolbarDirty = 2;
    app->UpdateMenus();
    EXPECT_EQ(actions[0]->toolTip(), "Stop");
    run[2].state &= ~kButtonEnabled;
    // Clearing synced marks this row as changed. Without it and the dirty mark on the document,
    // the refresh has no sign that the button differs.
    run[2].synced = 0;
    second->toolbarDirty = 2;
    app->UpdateMenus();
    EXPECT_FALSE(actions[2]->isEnabled());
    actions[0]->trigger();
    EXPECT_EQ(second->pressed, 1) << "the active document gets the command";
    // A document without buttons empties the toolbar.
    auto* plain = new DataDocument("Plain");
    plain->BringToFront();
    EXPECT_TRUE(TheToolBar().Actions().empty());
}

// A document that takes the key X itself and lets every other key through.
class KeyDocument : public EDocument {
public:
    int HandleKey(int message, int key, int isKeyDown) override {
        // Only key-down messages are recorded, so the release and character messages of the same
        // stroke do not count twice. The recording comes before the decision, and X is therefore
        // seen as well as taken.
        if (message == plat::kMsgKeyDown) seen.push_back(key);
        return isKeyDown && key == 'X' ? 1 : 0;
    }
    std::vector<int> seen;
};

TEST_F(DocumentsTest, KeysTypedIntoAChildControlReachTheDocumentFirst) {
    auto* d = new KeyDocument;
    d->BringToFront();
    auto* edit = new QLineEdit(d->Window()->View());
    // The control is handed to the window explicitly, which is what lets the document look at its
    // keys before the control does.
    d->Window()->AdoptChild(edit);
    edit->show();
    QTest::keyClicks(edit, "aXb");
    EXPECT_EQ(edit->text(), "ab");
    // Key codes name keys, not characters, so a typed "a" arrives as 'A'.
    EXPECT_EQ(d->seen, (std::vector<int>{'A', 'X', 'B'}));
}

TEST(ClipboardKindsTest, KindsAndTheirFormats) {
    EXPECT_EQ(ClipboardFormat(0), "text/plain");
    EXPECT_NE(ClipboardFormat(8).find("Biff3"), std::string::npos);
    EXPECT_NE(ClipboardFormat(11).find("XML Spreadsheet"), std::string::npos);
    EXPECT_EQ(ClipboardFormat(3), "");
    EXPECT_FALSE(SetClipboardFormatData(3, "x"));
    plat::StartGuiCalls();
    ASSERT_TRUE(SetClipboardFormatData(10, "a,b\n1,2\n"));
    // Reading appends to the string it is given; the prefix shows that earlier content is not
    // overwritten.
    std::string back = "head:";
    ASSERT_TRUE(GetClipboardFormat(10, back));
    EXPECT_EQ(back, "head:a,b\n1,2\n");
    // The single byte E9 is not valid UTF-8 on its own, so this fails if the text is passed
    // through as UTF-8 without conversion.
    ASSERT_TRUE(SetClipboardText("caf\xE9"));
    std::string text;
    ASSERT_TRUE(GetClipboardText(text));
    EXPECT_EQ(text, "caf\xE9");
}

TEST(RecentListTest, TheTopTwelveWithoutDuplicates) {
    EDocumentMaster m;
    // Thirteen files go into a list of twelve, so the first one added, f1, falls off the end.
    for (int i = 1; i <= 13; ++i) m.AddRecentFile("/p/f" + std::to_string(i) + ".vkp", 2);
    ASSERT_EQ(m.RecentFiles().size(), 12u);
    EXPECT_EQ(m.RecentFiles().front().path, "/p/f13.vkp");
    EXPECT_EQ(m.RecentFiles().back().path, "/p/f2.vkp") << "the oldest went";
    // A path already in the list moves to the front and takes the new kind, so the length stays at
    // twelve.
    m.AddRecentFile("/p/f5.vkp", 101);
    EXPECT_EQ(m.RecentFiles().size(), 12u);
    EXPECT_EQ(m.RecentFiles().front().path, "/p/f5.vkp");
    EXPECT_EQ(m.RecentFiles().front().kind, 101);
    EXPECT_EQ(m.RecentFiles()[1].path, "/p/f13.vkp");
    // File names differ by case on this system: another case is another file.
    m.AddRecentFile("/P/F13.VKP", 2);
    EXPECT_EQ(m.RecentFiles()[0].path, "/P/F13.VKP");
    // The new entry pushed f5 to index 1 and the old f13 to index 2; had case been ignored, f13
    // would have been replaced.
    EXPECT_EQ(m.RecentFiles()[2].path, "/p/f13.vkp");

    m.AddRecentDirectory("/home/me/work/", -1);
    m.AddRecentDirectory("/", -1);
    EXPECT_EQ(m.RecentDirectories()[0].path, "/") << "the root keeps its separator";
    EXPECT_EQ(m.RecentDirectories()[1].path, "/home/me/work");
    // Using an entry returns its path, makes it the current directory and moves it to the front.
    // An index past the end gives an empty string.
    EXPECT_EQ(m.UseRecentDirectory(1), "/home/me/work");
    EXPECT_EQ(m.CurrentDirectory(), "/home/me/work");
    EXPECT_EQ(m.RecentDirectories()[0].path, "/home/me/work");
    EXPECT_EQ(m.UseRecentDirectory(40), "");
}

}  // namespace
