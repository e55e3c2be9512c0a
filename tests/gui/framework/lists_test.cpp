// List windows as a user drives them: clicks with Shift and Ctrl, keys, type-ahead, the
// lines a gesture repaints, double clicks that open a line, and dragging selected series
// from one list window to another. Also the selection models of tables and the type-ahead
// buffer on their own.
#include <QApplication>
#include <QMdiArea>
#include <QTest>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "core/uicallbacks.h"
#include "framework/application.h"
#include "framework/linedoc.h"
#include "platform/gui/docwindow.h"

namespace {

// Drives real list windows with simulated mouse and key events, then reads the outcome from the
// documents' selection, current line and recorded calls. NameList sits between the window and
// EListDocument: it notes repaints, openings and drops and passes all but the openings on to the
// base class. The fixture builds a new application for each test, and windows must be placed and
// their events processed before a line's position can be used for a click. The table tests at the
// end need no window; they set a current cell and call the selection models directly.
constexpr int kSeriesDrag = 1030;

// A list window of names (entry values count from 1), as a series list shows series.
class NameList : public EListDocument {
public:
    NameList(const char* title, std::vector<std::string> names, unsigned flags)
        : EListDocument(flags), names_(std::move(names)) {
        SetTitle(title);
        // Values are the index plus one, and FormatItem undoes this when it looks up the name.
        for (std::size_t i = 0; i < names_.size(); ++i) list.AddUnique(i + 1);
        dragKind = kSeriesDrag;
    }
    std::string FormatItem(std::uint64_t value) override {
        // A value without a name is shown as its number, such as "#2" when an entry is dropped
        // into a list opened with no names.
        return value >= 1 && value <= names_.size() ? names_[value - 1] : "#" + std::to_string(value);
    }
    void OpenLine(std::int64_t line) override { opened.push_back(line); }
    // The lines a selection gesture repaints.
    void ShowChanges() override {
        // Recording is on only while the base class works out the changes, so repaints from
        // scrolling or activation stay out. Clearing first means the set describes the last
        // gesture, not all of them together.
        collecting_ = true;
        repainted.clear();
        EListDocument::ShowChanges();
        collecting_ = false;
    }
    void InvalidateWindow(const WinRect* rect) override {
        // One pixel below the rectangle's top lies inside the line rather than on its border with
        // the one above. A null rectangle names no line, so it is passed on without being
        // recorded.
        if (collecting_ && rect) repainted.insert(LineAtPoint(plat::PackPoint(rect->left, rect->top + 1)));
        EListDocument::InvalidateWindow(rect);
    }
    int BeginDrop(int kind) override {
        // Counted before the base class acts, so the tests can tell a refused drop, which never
        // gets here, from one that was begun.
        ++drops;
        return EListDocument::BeginDrop(kind);
    }
    int EndDrop(int kind, std::uint64_t item) override {
        ++endDrops;
        // Keeps the item of the latest call only; after values 2 and 3 are dropped it is 3.
        lastDropped = item;
        return EListDocument::EndDrop(kind, item);
    }

    // Asks IsSelected rather than reading the entries' flags, because in a list without selection
    // gestures the current line counts as selected.
    std::set<std::int64_t> Selected() {
        std::set<std::int64_t> lines;
        for (std::int64_t i = 0; i < list.count; ++i)
            if (IsSelected(i)) lines.insert(i);
        return lines;
    }
    std::vector<std::uint64_t> Values() const {
        std::vector<std::uint64_t> v;
        for (std::int64_t i = 0; i < list.count; ++i) v.push_back(list.entries[static_cast<size_t>(i)].value);
        return v;
    }
    QWidget* View() { return Window()->View(); }
    QPoint LinePoint(std::int64_t line) {
        const VViewScroll& v = Vertical();
        return QPoint(20, v.viewRect.top + static_cast<int>(line * v.pixelsPerUnit) + v.pixelsPerUnit / 2);
    }

    std::vector<std::int64_t> opened;
    std::set<std::int64_t> repainted;
    int drops = 0;
    int endDrops = 0;
    std::uint64_t lastDropped = 0;

private:
    std::vector<std::string> names_;
    bool collecting_ = false;
};

std::vector<std::string> Names(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("S" + std::to_string(i));
    return names;
}

class ListWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of this method.
        static char name[] = "vosk";
        static char* argv[] = {name, nullptr};
        static int argc = 1;
        static const std::vector<plat::MenuLine> menu = {{0, 0, "&Window"}, {1, Cmd::CloseAll, "Close &All"}};
        app = std::make_unique<EApplication>(argc, argv, menu);
        app->SetUpFrame();
        app->Frame()->resize(900, 700);
        app->Frame()->show();
        // Key events and the focus box depend on which window is active, so the frame is activated
        // explicitly.
        QApplication::setActiveWindow(app->Frame());
    }
    void TearDown() override {
        // The application is destroyed before the callbacks are reset, so that the next SetUp
        // starts from neither.
        app.reset();
        ResetUICallbacks();
    }
    // Opens a list in the left (0) or right (1) half of the frame and makes it the active one. No
    // test deletes the returned pointer, and opening a second list takes the activation from the
    // first.
    NameList* Open(const char* title, std::vector<std::string> names, unsigned flags, int column = 0) {
        auto* d = new NameList(title, std::move(names), flags);
        plat::DocumentWindow* w = d->Window();
        w->PlaceInGrid(1, 2, 0, column);
        d->BringToFront();
        // Lets the placement take effect; LinePoint reads the view's geometry, which would
        // otherwise be out of date.
        QApplication::processEvents();
        return d;
    }
    void Click(NameList* d, std::int64_t line, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(d->View(), Qt::LeftButton, modifiers, d->LinePoint(line));
    }
    std::unique_ptr<EApplication> app;
};

// One gesture: a click on a line, or a key, each with modifiers.
struct Gesture {
    char what;  // 'c' click, 'k' key
    // A zero-based line when what is 'c', a Qt key code when it is 'k'.
    int lineOrKey;
    Qt::KeyboardModifiers modifiers;
};

struct GestureCase {
    const char* name;
    std::vector<Gesture> gestures;
    std::set<std::int64_t> selected;
    // The current line is checked apart from the selection, since it need not be part of it.
    std::int64_t current;
};

TEST_F(ListWindowTest, ClicksAndKeysSelectAsTheirModifiersSay) {
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    const GestureCase cases[] = {
        {"a click selects its line alone", {{'c', 4, none}, {'c', 2, none}}, {2}, 2},
        {"Shift extends from the anchor", {{'c', 2, none}, {'c', 5, shift}}, {2, 3, 4, 5}, 5},
        {"a nearer Shift-click shrinks", {{'c', 2, none}, {'c', 5, shift}, {'c', 3, shift}}, {2, 3}, 3},
        {"crossing the anchor turns over", {{'c', 5, none}, {'c', 3, shift}, {'c', 7, shift}}, {5, 6, 7}, 7},
        {"Ctrl adds and takes away", {{'c', 1, none}, {'c', 4, ctrl}, {'c', 6, ctrl}, {'c', 1, ctrl}}, {4, 6}, 1},
        {"Ctrl+Shift extends and keeps the rest", {{'c', 1, none}, {'c', 5, ctrl}, {'c', 7, ctrl | shift}}, {1, 5, 6, 7}, 7},
        {"a click below the last line takes the last", {{'c', 15, none}}, {9}, 9},
        {"Shift+Down extends, Down only moves", {{'c', 2, none}, {'k', Qt::Key_Down, shift}, {'k', Qt::Key_Down, shift},
                                               {'k', Qt::Key_Down, none}}, {2, 3, 4}, 5},
        {"Space toggles the current line", {{'c', 2, none}, {'k', Qt::Key_Down, none}, {'k', Qt::Key_Space, none}},
         {2, 3}, 3},
        {"Escape clears", {{'c', 2, none}, {'c', 4, shift}, {'k', Qt::Key_Escape, none}}, {}, 4},
    };
    for (const GestureCase& c : cases) {
        // Each case gets a new window, so no anchor or selection carries over from the one before.
        NameList* d = Open("Series", Names(10), kListSelection);
        for (const Gesture& g : c.gestures) {
            if (g.what == 'c') Click(d, g.lineOrKey, g.modifiers);
            else QTest::keyClick(d->View(), static_cast<Qt::Key>(g.lineOrKey), g.modifiers);
        }
        EXPECT_EQ(d->Selected(), c.selected) << c.name;
        EXPECT_EQ(d->Vertical().current, c.current) << c.name;
        app->CloseDocuments(d, false);
    }
}

TEST_F(ListWindowTest, AGestureRepaintsOnlyTheLinesWhoseSelectionChanged) {
    NameList* d = Open("Series", Names(10), kListSelection);
    Click(d, 2);
    Click(d, 5, Qt::ShiftModifier);
    EXPECT_EQ(d->repainted, (std::set<std::int64_t>{3, 4, 5})) << "line 2 stayed selected";
    // The range shrinks from 2 to 5 down to 2 to 3, so only the two lines that lost their
    // selection are drawn.
    Click(d, 3, Qt::ShiftModifier);
    EXPECT_EQ(d->repainted, (std::set<std::int64_t>{4, 5}));
    Click(d, 7, Qt::ControlModifier);
    EXPECT_EQ(d->repainted, (std::set<std::int64_t>{7}));
    Click(d, 0);
    EXPECT_EQ(d->repainted, (std::set<std::int64_t>{0, 2, 3, 7}));
}

TEST_F(ListWindowTest, TypedLettersJumpToTheFirstLineStartingWithThem) {
    NameList* d = Open("Series", {"ALPHA", "BETA", "BRAVO", "CHARLIE", "BROWN"}, 0);
    // Lower-case letters match the upper-case names. "b" alone would stop at BETA; "br" goes on to
    // BRAVO.
    QTest::keyClicks(d->View(), "br");
    EXPECT_EQ(d->Vertical().current, 2);
    EXPECT_EQ(d->Selected(), (std::set<std::int64_t>{2})) << "in a list without gestures the current line is the choice";
    // Adds to the text already typed, making "bro", which BRAVO no longer matches.
    QTest::keyClicks(d->View(), "o");
    EXPECT_EQ(d->Vertical().current, 4);
    // Backspace takes the last letter back: "B" is BETA's.
    QTest::keyClick(d->View(), Qt::Key_Backspace);
    QTest::keyClick(d->View(), Qt::Key_Backspace);
    EXPECT_EQ(d->Vertical().current, 1);
    // A navigation key ends the typing: the next letter starts afresh.
    QTest::keyClick(d->View(), Qt::Key_Down);
    QTest::keyClicks(d->View(), "c");
    EXPECT_EQ(d->Vertical().current, 3);
}

TEST_F(ListWindowTest, TypingGoesBeforeTheKeysOfTheSelection) {
    NameList* d = Open("Places", {"NEWARK", "NEW YORK", "NEWTON"}, kListSelection);
    Click(d, 2);
    QTest::keyClicks(d->View(), "new y");
    EXPECT_EQ(d->Vertical().current, 1);
    EXPECT_EQ(d->Selected(), (std::set<std::int64_t>{2})) << "the blank was typed, not a toggle";
    // A click ends the typing: Space toggles again.
    Click(d, 0);
    QTest::keyClick(d->View(), Qt::Key_Down);
    QTest::keyClick(d->View(), Qt::Key_Space);
    EXPECT_EQ(d->Selected(), (std::set<std::int64_t>{0, 1}));
}

TEST_F(ListWindowTest, HoldingTheButtonBelowTheViewMovesDownALineAMove) {
    NameList* d = Open("Series", Names(200), kListSelection);
    QWidget* view = d->View();
    const int below = d->Vertical().viewRect.bottom + 20;
    const std::int64_t page = d->Vertical().page;
    // The press must land well inside the view, and page - 2 has to be a line below the first few.
    ASSERT_GT(page, 5);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, d->LinePoint(page - 2));
    // Each move is at a different x, so none repeats the position before it. From page - 2 the
    // four moves lead to page + 2, and with page lines in view the top must then be 3. The last x
    // is 35, where the button is released.
    for (int i = 0; i < 4; ++i) QTest::mouseMove(view, QPoint(20 + 5 * i, below));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(35, below));
    EXPECT_EQ(d->Vertical().current, page + 2);
    EXPECT_EQ(d->Vertical().top, 3) << "the view follows the current line";
}

TEST(TypeAheadBufferTest, KeepsThirtyCharactersAndRefusesALeadingBlank) {
    TypeAheadBuffer b;
    EXPECT_EQ(b.AddKey(' '), 0) << "a blank does not start a text";
    EXPECT_EQ(b.AddKey(8), 1) << "Backspace on an empty text";
    EXPECT_EQ(b.Length(), 0);
    // The letters run A to Z and start over; the thirtieth is 'A' + 29 % 26, which is 'D'. It must
    // still be the last one after the 'Z' that finds the buffer full.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(b.AddKey('A' + i % 26), 1);
    EXPECT_EQ(b.AddKey('Z'), 1) << "answered also when full";
    EXPECT_EQ(b.Length(), 30);
    EXPECT_EQ(std::string(b.Text()).back(), 'D');
    EXPECT_EQ(b.AddKey(' '), 1) << "a blank inside the text (dropped: full)";
    // An answer of 0 means the key is not taken as typing, so it is left for other uses; 1 means
    // it is, even when the text does not change.
    EXPECT_EQ(b.AddKey(160), 0);
    EXPECT_EQ(b.AddKey(13), 0);
    EXPECT_EQ(b.AddKey(8), 1);
    EXPECT_EQ(b.Length(), 29);
}

// As the system reports one: a press and release, the double click, its release.
void DoubleClick(QWidget* w, QPoint at) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
}

TEST_F(ListWindowTest, ADoubleClickOrReturnOpensALineAndAClickDoesNot) {
    NameList* d = Open("Files", Names(6), kListDoubleClicks);
    Click(d, 3);
    EXPECT_TRUE(d->opened.empty());
    DoubleClick(d->View(), d->LinePoint(4));
    EXPECT_EQ(d->opened, std::vector<std::int64_t>{4}) << "its first click made the line current";
    QTest::keyClick(d->View(), Qt::Key_Up);
    QTest::keyClick(d->View(), Qt::Key_Return);
    EXPECT_EQ(d->opened, (std::vector<std::int64_t>{4, 3}));
    // Without the double-click flag nothing opens.
    NameList* plain = Open("Plain", Names(6), 0, 1);
    DoubleClick(plain->View(), plain->LinePoint(2));
    QTest::keyClick(plain->View(), Qt::Key_Return);
    EXPECT_TRUE(plain->opened.empty());
}

TEST_F(ListWindowTest, AnEmptyListShowsNoFocusBoxUntilItGetsALine) {
    NameList* d = Open("Empty", {}, kListSelection);
    WinRect box;
    EXPECT_FALSE(d->GetFocusBox(box));
    d->list.AddUnique(7);
    // The entry was added to the list directly; the window learns of the new line count here.
    d->RefreshLines();
    ASSERT_TRUE(d->GetFocusBox(box));
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.Height(), d->lineHeight);
    // Another window active: the box goes; back again, it is on the same line.
    NameList* other = Open("Other", Names(2), 0, 1);
    EXPECT_FALSE(d->GetFocusBox(box));
    d->BringToFront();
    EXPECT_TRUE(d->GetFocusBox(box));
    (void)other;
}

TEST_F(ListWindowTest, RemovingLinesBelowTheCurrentOneMovesItUp) {
    NameList* d = Open("Series", Names(8), 0);
    Click(d, 6);
    for (std::uint64_t v : {5, 6, 7, 8}) d->list.RemoveValue(v);
    d->RefreshLines();
    EXPECT_EQ(d->Vertical().current, 3);
}

// Drags the lines of one window, pressed at a line, to a point in another window.
void Drag(NameList* from, std::int64_t line, QWidget* to, QPoint at) {
    // The view that got the press goes on receiving the mouse until the release, so the target's
    // point is converted through global coordinates into the source's, and may lie outside it.
    QWidget* source = from->View();
    const QPoint start = from->LinePoint(line);
    QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, start);
    // A short move inside the source comes first, so that the drag is under way before the pointer
    // reaches the target.
    QTest::mouseMove(source, start + QPoint(0, 10));
    const QPoint over = source->mapFromGlobal(to->mapToGlobal(at));
    QTest::mouseMove(source, over);
    QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, over);
}

TEST_F(ListWindowTest, SelectedSeriesDragIntoAnotherListAndNotIntoTheirOwn) {
    NameList* source = Open("Series", {"GDP", "CPI", "M1", "RATE"}, kListSelection | kListDrag);
    NameList* target = Open("Chosen", {}, kListSelection, 1);
    target->acceptKind = kSeriesDrag;
    // The source accepts the kind as well, so the refusal below comes from the window being its
    // own target and not from a kind that does not match.
    source->acceptKind = kSeriesDrag;
    source->BringToFront();
    Click(source, 1);
    Click(source, 2, Qt::ShiftModifier);
    ASSERT_EQ(source->Selected(), (std::set<std::int64_t>{1, 2}));

    // Released over its own window: refused, nothing moves.
    Drag(source, 1, source->View(), source->LinePoint(3));
    EXPECT_EQ(source->drops, 0);
    EXPECT_EQ(source->Values(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(app->cursorState.load(), 0) << "the arrow is back";
    EXPECT_EQ(source->Selected(), (std::set<std::int64_t>{1, 2})) << "a drag is no click";

    // Over the other list: both series arrive in their order, the drop ends once.
    Drag(source, 1, target->View(), QPoint(30, 10));
    EXPECT_EQ(target->Values(), (std::vector<std::uint64_t>{2, 3}));
    EXPECT_EQ(target->drops, 1);
    EXPECT_EQ(target->endDrops, 1);
    EXPECT_EQ(target->lastDropped, 3u);
    EXPECT_EQ(target->LineCount(), 2);
    EXPECT_EQ(source->Values(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(app->busy.load(), 0);

    // A press on the selection and a release in place is a click.
    QTest::mouseClick(source->View(), Qt::LeftButton, Qt::NoModifier, source->LinePoint(2));
    EXPECT_EQ(source->Selected(), (std::set<std::int64_t>{2}));
}

TEST_F(ListWindowTest, MovingFromOneTargetToAnotherMovesTheFeedback) {
    NameList* source = Open("Series", {"GDP", "CPI"}, kListSelection | kListDrag);
    NameList* first = Open("First", {}, 0, 1);
    // Open places windows in two columns; here they are put into three, so that both targets are
    // visible beside the source.
    source->Window()->PlaceInGrid(1, 3, 0, 0);
    first->Window()->PlaceInGrid(1, 3, 0, 1);
    NameList* second = Open("Second", {}, 0);
    second->Window()->PlaceInGrid(1, 3, 0, 2);
    QApplication::processEvents();
    first->acceptKind = second->acceptKind = kSeriesDrag;
    // The windows opened later are in front of the source, which must be active again for its
    // click and drag.
    source->BringToFront();
    Click(source, 0);
    QWidget* view = source->View();
    // Converts at each call, in the coordinates of the source view that holds the mouse.
    const auto over = [&](NameList* target) { return view->mapFromGlobal(target->View()->mapToGlobal(QPoint(40, 5))); };
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, source->LinePoint(0));
    // The steps are sent one by one, not through Drag, because the feedback has to be checked
    // between the moves.
    QTest::mouseMove(view, over(first));
    EXPECT_EQ(first->dropShown, 1);
    // Cursor state 3 goes with a target that accepts, 2 with one that refuses, and 0 is the arrow.
    EXPECT_EQ(app->cursorState.load(), 3);
    QTest::mouseMove(view, over(second));
    EXPECT_EQ(first->dropShown, 0) << "hidden before the next one shows it";
    EXPECT_EQ(second->dropShown, 1);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, over(second));
    EXPECT_EQ(first->drops, 0);
    EXPECT_EQ(second->Values(), std::vector<std::uint64_t>{1});
    EXPECT_EQ(second->dropShown, 0);
}

TEST_F(ListWindowTest, AWindowThatTakesNoDropsShowsTheNoDropCursor) {
    NameList* source = Open("Series", {"GDP", "CPI"}, kListSelection | kListDrag);
    // Its acceptKind is left as it was, so it does not match the kind being dragged.
    NameList* closed = Open("Report", {}, kListSelection, 1);
    source->BringToFront();
    Click(source, 0);
    QWidget* view = source->View();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, source->LinePoint(0));
    QTest::mouseMove(view, source->LinePoint(0) + QPoint(0, 8));
    QTest::mouseMove(view, view->mapFromGlobal(closed->View()->mapToGlobal(QPoint(40, 20))));
    EXPECT_EQ(app->cursorState.load(), 2);
    EXPECT_EQ(closed->dropShown, 0) << "no feedback";
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, view->mapFromGlobal(closed->View()->mapToGlobal(QPoint(40, 20))));
    EXPECT_EQ(closed->drops, 0);
    EXPECT_EQ(closed->LineCount(), 0);
    EXPECT_EQ(app->cursorState.load(), 0);
}

// ---- the models of tables ----

class Grid : public ETableCells {
public:
    Grid(std::int64_t rows, std::int64_t columns) : rows_(rows), columns_(columns) {}
    void GetTableRange(TableCell& first, TableCell& last) override {
        first = {0, 0};
        // The last cell belongs to the range: a grid of 6 by 6 ends at {5, 5}.
        last = {rows_ - 1, columns_ - 1};
    }
    // The models ask here for the cell the user is on; a test moves it by setting the field.
    TableCell OwnerCurrentCell() override { return current; }
    TableCell current;

private:
    std::int64_t rows_, columns_;
};

// The cells of a model that are selected, row by row.
template <class Model>
std::vector<TableCell> SelectedCells(Model& m, std::int64_t rows, std::int64_t columns) {
    // Collected row by row from left to right, so expected lists must be written in the same
    // order.
    std::vector<TableCell> cells;
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < columns; ++c)
            if (m.IsSelected({r, c})) cells.push_back({r, c});
    return cells;
}

template <class Model>
void ClickAt(Grid& grid, Model& m, TableCell cell, bool shift, bool control) {
    // The current cell must be set first, since the models read it from the grid and are not given
    // it as an argument. The flag they do get is true without Ctrl and false with it.
    grid.current = cell;
    if (shift) m.ExtendSelection(!control);
    else m.SelectCurrentOnly(!control, false);
}

TEST(TableSelectionTest, TheRectangleModelFollowsShiftAndCtrl) {
    Grid grid(6, 6);
    ERectSelect m(grid);
    ClickAt(grid, m, {1, 1}, false, false);
    // From the anchor {1, 1} to {3, 4}, both ends included: 3 rows and 4 columns.
    ClickAt(grid, m, {3, 4}, true, false);
    EXPECT_EQ(m.RowCount(), 3);
    EXPECT_EQ(m.ColumnCount(), 4);
    // A Shift-click nearer to the anchor shrinks it; only the cells taken away changed.
    ClickAt(grid, m, {2, 2}, true, false);
    EXPECT_EQ(SelectedCells(m, 6, 6), (std::vector<TableCell>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    // State 2 marks a cell that lost its selection in the last step and 0 one that stayed as it
    // was.
    EXPECT_EQ(m.CellState(3, 4), 2);
    EXPECT_EQ(m.CellState(1, 1), 0);
    EXPECT_EQ(m.CellState(2, 2), 0);
    // Ctrl-click elsewhere: that cell alone; Ctrl-click on it again: nothing.
    ClickAt(grid, m, {5, 0}, false, true);
    // This model holds a single rectangle, so a Ctrl-click replaces the earlier one where the flag
    // model would add to it.
    EXPECT_EQ(SelectedCells(m, 6, 6), (std::vector<TableCell>{{5, 0}}));
    ClickAt(grid, m, {5, 0}, false, true);
    EXPECT_TRUE(SelectedCells(m, 6, 6).empty());
    EXPECT_FALSE(m.HasSelection());
}

TEST(TableSelectionTest, TheFlagModelTogglesCellsOneByOne) {
    Grid grid(4, 4);
    EScatteredSelect m(grid, 0);
    // Gives the model the grid's dimensions before any cell is selected.
    m.Resize(4, 4);
    ClickAt(grid, m, {0, 0}, false, false);
    ClickAt(grid, m, {1, 1}, true, false);
    EXPECT_EQ(m.selectedCount, 4);
    // The cell was among the four selected, so Ctrl takes it away and leaves the other three.
    ClickAt(grid, m, {0, 1}, false, true);
    EXPECT_EQ(SelectedCells(m, 4, 4), (std::vector<TableCell>{{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_EQ(m.CellState(0, 1), 2);
    EXPECT_EQ(m.CellState(0, 0), 0);
    // Select All and its opposite.
    m.SelectAll(1);
    EXPECT_EQ(m.selectedCount, 16);
    m.SelectAll(0);
    EXPECT_EQ(m.selectedCount, 0);
}

TEST(TableSelectionTest, OnePerRowFollowsTheDiagonalAndOnePerColumnStaysOnTheLastRow) {
    Grid grid(3, 6);
    EScatteredSelect rows(grid, 1);
    rows.Resize(3, 6);
    rows.SelectRange({0, 0}, {2, 5}, 1);  // wider than high
    EXPECT_EQ(SelectedCells(rows, 3, 6), (std::vector<TableCell>{{0, 0}, {1, 1}, {2, 2}}));
    // Starting from column 5 the cells run to the left. They replace the earlier ones, as a row
    // can hold only one.
    rows.SelectRange({0, 5}, {2, 0}, 1);  // the other diagonal
    EXPECT_EQ(SelectedCells(rows, 3, 6), (std::vector<TableCell>{{0, 5}, {1, 4}, {2, 3}}));
    rows.SelectRange({0, 0}, {2, 5}, 0);
    EXPECT_EQ(rows.selectedCount, 3) << "deselecting does nothing in the one-per modes";
    // Even Select All yields one cell for each of the three rows.
    rows.SelectAll(1);
    EXPECT_EQ(rows.selectedCount, 3);

    EScatteredSelect columns(grid, 2);
    columns.Resize(3, 6);
    // Each of the columns 0 to 4 gets a cell. The rows run out at 2, so columns 3 and 4 stay on
    // that row.
    columns.SelectRange({0, 0}, {2, 4}, 1);
    EXPECT_EQ(SelectedCells(columns, 3, 6), (std::vector<TableCell>{{0, 0}, {1, 1}, {2, 2}, {2, 3}, {2, 4}}));
}

TEST(TableSelectionTest, TheRowModelOfAnEmptyTableDoesNoHarm) {
    EList rows;
    ERowSelect m(rows);
    // With no rows, selecting all and clearing must leave nothing selected and no state behind.
    m.SelectAll(1);
    m.ClearRows();
    EXPECT_EQ(m.RowState(0), 0);
    EXPECT_EQ(m.SelectedCount(), 0);
    for (std::uint64_t v = 1; v <= 5; ++v) rows.AddUnique(v);
    m.SelectCurrentOnly(false, false);  // current row 0
    EXPECT_EQ(m.RowState(0), 1);
    // Adds row 3 to row 0, so that clearing has two rows to report as changed, with 2, while the
    // untouched row 1 stays at 0.
    m.ToggleRow(3);
    m.ClearRows();
    EXPECT_EQ(m.SelectedCount(), 0);
    EXPECT_EQ(m.RowState(0), 2);
    EXPECT_EQ(m.RowState(3), 2);
    EXPECT_EQ(m.RowState(1), 0);
    EXPECT_EQ(m.state, 0);
}

}  // namespace
