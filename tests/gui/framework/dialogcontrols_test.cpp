// Folder tabs, tables in dialogs, group frames and modeless dialogs, driven as a user drives them.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/tableedit.h"
#include "framework/uicallbacks.h"
#include "platform/gui/celleditor.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/foldertabs.h"
#include "platform/gui/guicall.h"

namespace {

using plat::DialogItem;

// The low bits are left clear for each item to add its own type, such as 0x80 for the edit fields,
// 3 for the check box and 7 for the group box.
constexpr std::uint32_t kVisible = 0x50010000;

// OK and Cancel, a folder-tabs control (item 3) and its pages: "Editor" with two fields
// (4, 5), "Directories" with a check box and a field (6, 7), "Secret" with a field (8)
// whose page is hidden; a group box (9) beside the tabs.
plat::DialogTemplate Pages() {
    // Items of different pages share places: 4, 6 and 8 all start at (15, 30), and 5 and 7 at (15,
    // 50). They would cover one another if more than one page showed.
    plat::DialogTemplate d;
    d.cx = 260;
    d.cy = 160;
    d.title = "Pages";
    d.pointSize = 9;
    d.face = "Tahoma";
    d.items = {DialogItem(kVisible | 1, plat::kClassButton, 150, 140, 50, 14, 1, "OK"),
               DialogItem(kVisible, plat::kClassButton, 205, 140, 50, 14, 2, "Cancel"),
               DialogItem(kVisible, 0, 5, 5, 180, 120, 1003, "", "FolderTabs"),
               DialogItem(kVisible | 0x80, plat::kClassEdit, 15, 30, 80, 12, 1004, "first"),
               DialogItem(kVisible | 0x80, plat::kClassEdit, 15, 50, 80, 12, 1005, "second"),
               DialogItem(kVisible | 3, plat::kClassButton, 15, 30, 80, 12, 1006, "Recurse"),
               DialogItem(kVisible | 0x80, plat::kClassEdit, 15, 50, 80, 12, 1007, "folder"),
               DialogItem(kVisible | 0x80, plat::kClassEdit, 15, 30, 80, 12, 1008, "secret"),
               DialogItem(kVisible | 7, plat::kClassButton, 190, 5, 65, 60, 1009, "Group")};
    return d;
}

class PagesDialog : public EDialog {
public:
    // Passes the address of a static template, which therefore outlives every dialog made from it.
    PagesDialog() : EDialog(9, nullptr, &Template()) {}
    static const plat::DialogTemplate& Template() {
        static const plat::DialogTemplate t = Pages();
        return t;
    }
    void OnInit() override {
        // Each page names its title and its first and last item, both included, so "Secret" with
        // 8, 8 holds a single item.
        tabs.pages = {{"Editor", 4, 5}, {"Directories", 6, 7}, {"Secret", 8, 8}};
        // One flag for each page, in the same order as pages. A page added above needs its flag
        // here.
        tabs.hidden = {0, 0, 1};
        // The set is attached before a page is selected. Selecting page 0 reports it through
        // OnFolderTab(), so shownPages already starts with 0 when a test looks at it.
        AttachFolderTabs(3, &tabs);
        SelectFolderTab(3, 0);
    }
    void OnFolderTab(int page) override { shownPages.push_back(page); }
    int Validate() override { return accept; }
    void OnClose() override { ++closes; }
    void OnModelessClosed() override { ++modelessClosed; }

    // Takes an item number and turns it into the control id. It gives null when the dialog has no
    // window, as after a modeless one has closed.
    QWidget* Item(int item) { return window ? window->Control(ItemToControlId(item)) : nullptr; }
    plat::FolderTabs* Tabs() { return dynamic_cast<plat::FolderTabs*>(Item(3)); }
    // The items of the pages that show.
    std::vector<int> Showing() {
        // isVisible() also requires the parents to be visible, so the list is empty before the
        // dialog itself is on the screen.
        std::vector<int> items;
        for (int i = 4; i <= 8; ++i)
            if (Item(i) && Item(i)->isVisible()) items.push_back(i);
        return items;
    }
    void ClickTab(int page) {
        // Clicks the middle of the tab, which works only for a page that has one: the rectangle of
        // a hidden page is empty.
        const std::vector<QRect> rects = Tabs()->TabRects();
        QTest::mouseClick(Tabs(), Qt::LeftButton, {}, rects[static_cast<size_t>(page)].center());
    }

    FolderTabSet tabs;
    std::vector<int> shownPages;
    int accept = 1;
    int closes = 0;
    int modelessClosed = 0;
};

class DialogControlsTest : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        InstallFrameworkCallbacks();
    }
    void TearDown() override { ResetUICallbacks(); }
    static void Settle() {
        // Handling one event can post others, so several rounds are run before a test looks at the
        // outcome.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }
    // The dialog as it is drawn, kept for a look when VOSK_SHOT_DIR names a folder.
    static QImage Shot(QWidget* w, const char* name) {
        const QImage image = w->grab().toImage();
        if (const char* dir = std::getenv("VOSK_SHOT_DIR")) image.save(QString("%1/%2.png").arg(dir, name));
        return image;
    }
};

TEST_F(DialogControlsTest, FolderTabsShowOnePageAtATime) {
    PagesDialog d;
    ASSERT_EQ(d.CreateModeless(), 1);
    Settle();
    ASSERT_NE(d.Tabs(), nullptr);
    EXPECT_EQ(d.Showing(), (std::vector<int>{4, 5}));
    // The page chosen in OnInit() is reported once, just like one chosen with a click.
    EXPECT_EQ(d.shownPages, (std::vector<int>{0}));
    Shot(d.window, "tabs_editor");

    // A hidden page has no tab: nothing to click, and the tabs that are there stand side by side.
    const std::vector<QRect> rects = d.Tabs()->TabRects();
    EXPECT_TRUE(rects[2].isEmpty());
    // QRect::right() is the last pixel inside the rectangle, so the neighbour starts one further
    // on. A tab covering pixels 0 to 49 is followed by one starting at 50.
    EXPECT_EQ(rects[1].left(), rects[0].right() + 1);
    // Ten pixels past the last visible tab there is no page, although a third one exists in the
    // set.
    EXPECT_EQ(d.Tabs()->PageAt(QPoint(rects[1].right() + 10, rects[1].center().y())), -1);

    // The steps run on one dialog and shownPages keeps growing, so each row lists the whole
    // history since OnInit() and the order of the rows matters.
    struct Step {
        int page;  // the tab clicked
        std::vector<int> showing;
        std::vector<int> shownPages;
    } steps[] = {
        {1, {6, 7}, {0, 1}},
        {1, {6, 7}, {0, 1}},     // the current tab again: not shown anew
        {0, {4, 5}, {0, 1, 0}},
    };
    for (const Step& s : steps) {
        d.ClickTab(s.page);
        Settle();
        EXPECT_EQ(d.Showing(), s.showing) << s.page;
        EXPECT_EQ(d.shownPages, s.shownPages) << s.page;
        // The set the dialog owns and the control on the screen must agree on the page after every
        // click.
        EXPECT_EQ(d.tabs.currentPage, s.page);
        EXPECT_EQ(d.Tabs()->Current(), s.page);
    }
    EXPECT_FALSE(d.Item(6)->isEnabled()) << "the items of a page not shown are disabled";
    EXPECT_TRUE(d.ItemShown(4));
    EXPECT_FALSE(d.ItemShown(6));

    // The program asking for the hidden page: no page shows.
    d.SelectFolderTab(3, 2);
    Settle();
    EXPECT_EQ(d.Showing(), std::vector<int>{});
    // Asking for a hidden page leaves none current, shown as -1. OnFolderTab() is not called for
    // it, so the history stays at three entries.
    EXPECT_EQ(d.tabs.currentPage, -1);
    EXPECT_EQ(d.shownPages.size(), 3u);
    d.Cancel();
}

TEST_F(DialogControlsTest, PageItemsKeepTheirPlacesALineLowerAndTheirDisabledState) {
    PagesDialog d;
    // A second copy of the template, used only to read the places the items were given. Its
    // items[4] is item 5, as the vector counts from 0.
    const plat::DialogTemplate t = Pages();
    d.CreateModeless();
    Settle();
    QWidget* field = d.Item(5);
    ASSERT_EQ(field->parentWidget(), d.Tabs()) << "the page's items are the control's";
    // The field is now a child of the tabs, so its own position no longer refers to the dialog.
    // mapTo() translates it back. Across, it stays at 15 units; down, it lies at 50 units plus the
    // height of one line of tabs.
    EXPECT_EQ(field->mapTo(d.window, QPoint(0, 0)),
              QPoint(d.window->UnitsToPixelsX(t.items[4].x), d.window->UnitsToPixelsY(t.items[4].y) + d.Tabs()->LineHeight()));
    EXPECT_EQ(d.Item(8)->parentWidget(), d.window) << "a hidden page's items stay where they were";

    // Item 7 is on a page not shown and so is disabled already. The request must still be
    // remembered: when its page appears, item 6 is enabled again and item 7 is not.
    d.EnableItem(7, false);
    d.ClickTab(1);
    Settle();
    EXPECT_TRUE(d.Item(6)->isEnabled());
    EXPECT_TRUE(d.Item(7)->isVisible());
    EXPECT_FALSE(d.Item(7)->isEnabled()) << "what the dialog disabled stays disabled on its page";
    // With the page showing, the change takes effect at once.
    d.EnableItem(7, true);
    EXPECT_TRUE(d.Item(7)->isEnabled());
    d.Cancel();
}

TEST_F(DialogControlsTest, TabMovesBetweenTheItemsOfAPage) {
    PagesDialog d;
    d.CreateModeless();
    Settle();
    // Keyboard focus needs an active window. Without this, setFocus() would only note the widget
    // for later and focusWidget() could be null.
    d.window->activateWindow();
    d.Item(4)->setFocus();
    Settle();
    // The key goes to whichever widget has the focus, as a real one would. Tab leads from item 4
    // to item 5, and Backtab returns.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d.Item(5));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), d.Item(4));
    d.Cancel();
}

TEST_F(DialogControlsTest, AGroupFrameIsARidgeWithItsTitleOverIt) {
    PagesDialog d;
    d.CreateModeless();
    Settle();
    // Comes before the picture is taken, since the frame checked below is the one drawn for a
    // subclassed item.
    d.SubclassItem(9);
    Settle();
    QWidget* frame = d.Item(9);
    const QImage image = Shot(frame, "group_frame");
    const QColor window = frame->palette().color(QPalette::Window);
    // Samples halfway down, away from the title at the top, where letters could change the
    // colours.
    const int middle = image.height() / 2;
    EXPECT_NE(image.pixelColor(0, middle), window) << "the ridge along the left";
    EXPECT_NE(image.pixelColor(image.width() - 1, middle), window) << "the ridge along the right";
    EXPECT_EQ(image.pixelColor(image.width() / 2, middle), window) << "no button face inside";
    // Mouse events pass through the frame to whatever lies under it, so a group box drawn over
    // other items does not take their clicks.
    EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
    Shot(d.window, "tabs_with_group");
    d.Cancel();
}

TEST_F(DialogControlsTest, AModelessDialogGoesWithItsAnswer) {
    enum How { Ok, OkRefused, CancelButton, Escape, CloseBox };
    // Each row gives the expected state after one way of answering: the result, the calls of
    // OnClose(), and whether the window has gone.
    struct Case {
        How how;
        int result;
        int closes;
        bool gone;
    } cases[] = {
        {Ok, 1, 1, true},
        {OkRefused, 1, 0, false},
        {CancelButton, 0, 0, true},
        {Escape, 0, 0, true},
        {CloseBox, 0, 0, true},
    };
    for (const Case& c : cases) {
        PagesDialog d;
        // Ok and OkRefused click the same button. What Validate() returns is the only difference
        // between them.
        d.accept = c.how == OkRefused ? 0 : 1;
        ASSERT_EQ(d.CreateModeless(), 1);
        Settle();
        // QPointer turns null when the window is destroyed, so it can be tested after the dialog
        // has let go of its own pointer.
        QPointer<plat::TemplateDialog> shown = d.window;
        ASSERT_TRUE(shown && shown->isVisible());
        EXPECT_FALSE(shown->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing waits for it";
        // A second call while the window is open returns 0 and leaves the first window in place.
        EXPECT_EQ(d.CreateModeless(), 0) << "one window at a time";
        switch (c.how) {
            case Ok:
            case OkRefused: QTest::mouseClick(qobject_cast<QPushButton*>(d.Item(1)), Qt::LeftButton); break;
            case CancelButton: QTest::mouseClick(qobject_cast<QPushButton*>(d.Item(2)), Qt::LeftButton); break;
            case Escape: QTest::keyClick(shown.data(), Qt::Key_Escape); break;
            case CloseBox: shown->close(); break;
        }
        // Deletions put off with deleteLater() are not carried out by processEvents() called from
        // here, so they are delivered explicitly before the window is expected to be gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Settle();
        // A refused OK still leaves 1 in result, so result alone does not tell that the dialog has
        // ended.
        EXPECT_EQ(d.result, c.result) << c.how;
        // OnClose() belongs to an accepted OK. Cancel, Escape and the close box end the dialog
        // without it.
        EXPECT_EQ(d.closes, c.closes) << c.how;
        EXPECT_EQ(shown.isNull(), c.gone) << c.how;
        EXPECT_EQ(d.window == nullptr, c.gone) << c.how;
        // OnModelessClosed() comes once whenever the window goes, whatever the answer was, and not
        // at all after a refusal.
        EXPECT_EQ(d.modelessClosed, c.gone ? 1 : 0) << c.how;
    }
}

TEST_F(DialogControlsTest, ADialogEndingWhileShownTakesItsWindow) {
    // Declared outside the block so that it is still there to be asked after the dialog object has
    // been destroyed.
    QPointer<plat::TemplateDialog> shown;
    {
        PagesDialog d;
        d.CreateModeless();
        Settle();
        shown = d.window;
        ASSERT_TRUE(shown);
    }
    // No events are processed in between, so the window must be gone by the end of the destructor
    // and not merely marked for deletion.
    EXPECT_TRUE(shown.isNull());
}

}  // namespace

namespace {

// A grid of numbers in a dialog: OK, Cancel, the table (item 3) and a field after it (4).
plat::DialogTemplate TableTemplate() {
    // The field after the table gives the Tab key somewhere to go when it leaves the cells.
    plat::DialogTemplate d;
    d.cx = 220;
    d.cy = 140;
    d.title = "Table";
    d.pointSize = 9;
    d.face = "Tahoma";
    d.items = {DialogItem(kVisible | 1, plat::kClassButton, 110, 120, 50, 14, 1, "OK"),
               DialogItem(kVisible, plat::kClassButton, 165, 120, 50, 14, 2, "Cancel"),
               DialogItem(0x50310000, 0, 5, 5, 150, 80, 1003, "", plat::kClassDialogTable),
               DialogItem(kVisible | 0x80, plat::kClassEdit, 5, 95, 80, 12, 1004, "")};
    return d;
}

// rows x 6 columns of 60 pixels; cells answer r.c, and an edited cell takes a number.
class NumberTable : public ETableEdit {
public:
    // Cells are stored row by row, six to a row. Index 13 is row 2, column 1 and starts as 2 +
    // 1/10 = 2.1, so each value tells its place.
    explicit NumberTable(std::int64_t rows) : rows_(rows), values(static_cast<size_t>(rows) * 6) {
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i / 6) + static_cast<double>(i % 6) / 10;
    }
    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override {
        rows = rows_;
        columns = 6;
    }
    int GetCellText(std::int64_t r, std::int64_t c, std::string& text, CellFormat& format) override {
        char buffer[32];
        // One decimal is enough to show the start values exactly as row and column.
        std::snprintf(buffer, sizeof buffer, "%.1f", values[static_cast<size_t>(r * 6 + c)]);
        text = buffer;
        format.alignment = 1;
        return kCellOrdinary;
    }
    // Six columns of 60 pixels need 360, and the row labels another 30, which is more than the
    // control offers and brings up the horizontal bar.
    int ColumnWidth(std::int64_t) override { return 60; }
    int RowLabelWidth() override { return 30; }
    int ValidateText(const std::string& text) override {
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        // strtod() leaves end where it stopped, so "7.5x" is refused for the x and "abc" for its
        // first letter. The empty text needs its own test, because there end already points at the
        // terminating zero.
        if (text.empty() || *end != '\0') {
            RejectBadNumber();
            return 0;
        }
        return 1;
    }
    void StoreText(const std::string& text) override {
        // strtod() gives 0 for a text without a number, so this relies on ValidateText() having
        // refused such a text. editRow and editColumn name the cell being edited.
        values[static_cast<size_t>(editRow * 6 + editColumn)] = std::strtod(text.c_str(), nullptr);
    }
    std::pair<std::int64_t, std::int64_t> At() { return {Rows().current, Columns().current}; }

    std::int64_t rows_;
    std::vector<double> values;
};

class TableDialog : public EDialog {
public:
    // Only a reference to the table is kept, so the table has to outlive the dialog. The tests
    // declare it first for that reason. Editing is switched on or off before the window is
    // created.
    TableDialog(NumberTable& table, bool editable) : EDialog(4, nullptr, &Template()), table_(table), editable_(editable) {
        table_.editingDisabled = editable ? 0 : 1;
    }
    static const plat::DialogTemplate& Template() {
        static const plat::DialogTemplate t = TableTemplate();
        return t;
    }
    // The table is attached first, since the editor and the focus both concern its control.
    // Without editable_ no editor is started and the cells are only moved through.
    void OnInit() override {
        AttachTable(3, &table_);
        if (editable_) {
            table_.NotifyEditor();
            table_.StartEditing();
        }
        FocusItem(3);
    }
    int OnItemEvent(int item, int, int) override {
        // Records the item for every event without looking at the message, so the length of heard
        // is the number of notifications.
        heard.push_back(item);
        return 1;
    }
    void OnModelessClosed() override { ++closed; }
    // Gives null while there is no window. The control is the frame around the cells; keys and
    // clicks go to its View().
    plat::DocumentWindow* Control() { return window ? window->ListControl(ItemToControlId(3)) : nullptr; }

    std::vector<int> heard;
    int closed = 0;

private:
    NumberTable& table_;
    bool editable_;
};

std::vector<std::string>& RecordedTableAlerts() {
    static std::vector<std::string> alerts;
    return alerts;
}

// Takes over SetUp(), Settle() and Shot() and gives the table tests a group name of their own.
class DialogTableTest : public DialogControlsTest {};

TEST_F(DialogTableTest, KeysMoveTheCurrentCellAndTheDialogHearsOfTheKeysTheTableUses) {
    struct Case {
        // The keys are pressed in turn from cell 0,0. End, Right, Right goes to 2,0, then 2,1,
        // then 2,2.
        std::vector<Qt::Key> keys;
        std::pair<std::int64_t, std::int64_t> at;  // the current cell after them
        size_t heard;                              // notifications of the table's item
    };
    const Case cases[] = {
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}, {2, 1}, 3},
        {{Qt::Key_End, Qt::Key_Right, Qt::Key_Right}, {2, 2}, 3},  // End goes to the last row
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, {2, 0}, 3},   // Down on the last row stays
        // The table takes Return and Escape as its own navigation keys: the dialog stays.
        {{Qt::Key_Down, Qt::Key_Return}, {1, 0}, 2},
        {{Qt::Key_Escape}, {0, 0}, 1},
        // Letters are no key of the table's: the dialog hears nothing.
        {{Qt::Key_A}, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        // A new table and dialog for each row, so the current cell and the count start afresh.
        NumberTable table(3);
        TableDialog d(table, false);
        ASSERT_EQ(d.CreateModeless(), 1);
        Settle();
        QWidget* view = d.Control()->View();
        for (const Qt::Key key : c.keys) {
            QTest::keyClick(view, key);
            // Events are worked off after every key, so a key is fully handled before the next one
            // arrives.
            Settle();
        }
        EXPECT_EQ(table.At(), c.at) << c.keys.size() << " keys to " << c.at.first << "," << c.at.second;
        // A key the table uses is reported even when the cell cannot move: the third Down in a
        // table of three rows still counts.
        EXPECT_EQ(d.heard.size(), c.heard) << c.at.first << "," << c.at.second;
        EXPECT_NE(d.window, nullptr) << "the dialog stays";
    }
}

TEST_F(DialogTableTest, LastRowStaysTabLeavesAndAClickPicksTheCellUnderIt) {
    NumberTable table(40);
    TableDialog d(table, false);
    ASSERT_EQ(d.CreateModeless(), 1);
    Settle();
    QWidget* view = d.Control()->View();
    EXPECT_TRUE(d.Control()->ScrollBarVisible(plat::kBarVertical)) << "40 rows do not fit";
    EXPECT_TRUE(d.Control()->ScrollBarVisible(plat::kBarHorizontal)) << "nor do 6 columns";
    for (QScrollBar* bar : d.Control()->findChildren<QScrollBar*>()) {
        // The search finds scroll bars of both directions, and the check concerns the horizontal
        // one.
        if (bar->orientation() == Qt::Horizontal) {
            EXPECT_GE(bar->geometry().top(), view->geometry().bottom()) << "the horizontal bar lies below the cells";
        }
    }
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Down);
    Settle();
    EXPECT_EQ(table.At().first, 39) << "Down on the last row stays";
    // Returns to the first cell, which also brings row 2 back into view for the click below.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    Settle();
    ASSERT_EQ(table.At(), (std::pair<std::int64_t, std::int64_t>{0, 0}));

    // A click in the cell of row 2, column 1: the dialog hears of the press and the release.
    const WinRect cell = table.ZoneToWindowRect(table.PlacedCellRect(2, 1));
    // The count so far is kept because the keys above were heard too. Only the increase belongs to
    // the click.
    const size_t before = d.heard.size();
    // The rectangle was converted from the table's zone to the window beforehand, as the click
    // needs coordinates of the view. The middle of the cell keeps clear of its borders.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
    Settle();
    EXPECT_EQ(table.At(), (std::pair<std::int64_t, std::int64_t>{2, 1}));
    EXPECT_GT(d.heard.size(), before);
    Shot(d.window, "dialog_table");

    // The table must have the focus first. Tab is not one of its navigation keys, so it moves on
    // to the next item of the dialog.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), d.window->Control(1004)) << "Tab goes on to the field";
    d.Cancel();
}

TEST_F(DialogTableTest, TheFloatingEditorRefusesTextsThatAreNoNumbersAndStoresNumbers) {
    // The list is static and may hold texts from an earlier run, so it is emptied before alerts
    // are counted.
    RecordedTableAlerts().clear();
    UICallbacks().Alert = [](const char* text) { RecordedTableAlerts().push_back(text); };
    NumberTable table(3);
    TableDialog d(table, true);
    ASSERT_EQ(d.CreateModeless(), 1);
    Settle();
    plat::CellEditor* editor = table.Editor();
    // OnInit() started the editing, so the editor exists without a key having been pressed. The
    // test stops here if it does not, since the pointer is used below.
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // The rows run one after another in the same editor. The alerts add up, so the single refusal
    // of "abc" still shows as 1 in the later rows.
    struct Case {
        const char* typed;
        Qt::Key key;
        double stored;  // in cell 0,0 afterwards
        size_t alerts;
    };
    const Case cases[] = {
        {"abc", Qt::Key_Return, 0.0, 1},  // "Bad number": the cell keeps its value
        {"9", Qt::Key_Escape, 0.0, 1},    // Escape throws the typing away
        {"7.5", Qt::Key_Return, 7.5, 1},  // Return stores without moving
    };
    for (const Case& c : cases) {
        // Selects what the editor holds, so that the typed text replaces it instead of being added
        // to it.
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, c.key);
        Settle();
        EXPECT_EQ(table.values[0], c.stored) << c.typed;
        EXPECT_EQ(RecordedTableAlerts().size(), c.alerts) << c.typed;
        // Return stores or refuses but does not move on, so every row works on cell 0,0, whose
        // value is values[0].
        EXPECT_EQ(table.At(), (std::pair<std::int64_t, std::int64_t>{0, 0})) << c.typed;
        EXPECT_NE(d.window, nullptr) << "the editor's keys do not close the dialog";
    }
    // front() on an empty vector is undefined, so the test ends here if no alert was recorded.
    ASSERT_FALSE(RecordedTableAlerts().empty());
    EXPECT_EQ(RecordedTableAlerts().front(), "Bad number");
    d.Cancel();
}

}  // namespace
