// Grids in document windows: key navigation, scrolling, spanning texts, the in-place
// editor (check, commit, discard), what is repainted, finding values, tiling windows.
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "core/missing.h"
#include "tests/gui/frame_fixture.h"
#include "framework/twod.h"
#include "tests/gui/modal.h"
#include "platform/gui/celleditor.h"
#include "platform/gui/docwindow.h"

namespace {

// A grid of numbers shown with three decimals; some cells span or are covered.
class GridDocument : public ETwoDDisplayDocument {
public:
    GridDocument(std::int64_t rows, std::int64_t columns, unsigned flags)
        : ETwoDDisplayDocument(0, flags, 0), values(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(columns))) {
        SetTitle("Grid");
        // Each value spells its own place, ten times the row plus the column, so 21 stands at row
        // 2, column 1. With fewer than ten columns no value occurs twice.
        for (size_t r = 0; r < values.size(); ++r)
            for (size_t c = 0; c < values[r].size(); ++c) values[r][c] = static_cast<double>(10 * r + c);
    }
    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override {
        rows = static_cast<std::int64_t>(values.size());
        // A grid without rows has no first row to take the width from, so it reports no columns
        // either.
        columns = values.empty() ? 0 : static_cast<std::int64_t>(values[0].size());
    }
    int GetCellText(std::int64_t r, std::int64_t c, std::string& text, CellFormat& format) override {
        // This comes first: a covered cell returns -5 and leaves text and format as they were.
        if (covered.count({r, c})) return -5;
        format.alignment = 1;
        // A span is given by the index of its last column, not by its length: 2 for a cell in
        // column 1 makes it cover columns 1 and 2.
        format.spanEnd = spans.count({r, c}) ? spans[{r, c}] : kSpanNone;
        if (labels.count({r, c})) {
            text = "label";
            return kCellLabelColours;
        }
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.3f", values[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        text = buffer;
        return kCellOrdinary;
    }
    int GetCellValue(std::int64_t r, std::int64_t c, double& value) override {
        value = values[static_cast<size_t>(r)][static_cast<size_t>(c)];
        return 1;
    }
    int GetColumnLabel(std::int64_t c, std::string& text, int& alignment) override {
        text = "C" + std::to_string(c);
        alignment = 2;
        return 1;
    }
    int ColumnWidth(std::int64_t) override { return 70; }
    int RowLabelWidth() override { return 40; }
    int ValidateText(const std::string& text) override {
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        // The number must use up the whole text. The test for an empty text is needed as well,
        // since strtod stops at once there and the end mark would look like success.
        if (text.empty() || *end != '\0') {
            RejectBadNumber();
            return 0;
        }
        return 1;
    }
    void StoreText(const std::string& text) override {
        // The value goes to the cell being edited, which is kept apart from the current cell. The
        // text is parsed without a check, as ValidateText is where bad numbers are refused.
        values[static_cast<size_t>(editRow)][static_cast<size_t>(editColumn)] = std::strtod(text.c_str(), nullptr);
        ++stores;
        // Invalidating this one cell is what keeps the repaint after a commit down to a single
        // rectangle.
        InvalidateCell(editRow, editColumn);
    }
    int ShouldDrawCell(const WinRect& cell) override {
        // The rectangle is recorded before the base class decides, so drawn also holds cells that
        // the table then leaves to the editor.
        drawn.push_back(cell);
        return ETwoDDisplayDocument::ShouldDrawCell(cell);
    }
    int HandleCommandKey(int command, int, int) override {
        offered.push_back(command);
        // With 0 the command counts as not taken, and the key goes on to its normal navigation.
        return 0;
    }
    void BeforeNavigate(int, int) override { ++before; }
    void AfterNavigate(int, int) override { ++after; }

    // The cell rectangle placed in the window (window order).
    WinRect Placed(std::int64_t r, std::int64_t c) { return ZoneToWindowRect(PlacedCellRect(r, c)); }
    // The rectangles must match exactly, so a span drawn one pixel too narrow counts as not drawn.
    bool WasDrawn(const WinRect& r) const { return std::find(drawn.begin(), drawn.end(), r) != drawn.end(); }
    std::int64_t Row() { return Rows().current; }
    std::pair<std::int64_t, std::int64_t> At() { return {Rows().current, Columns().current}; }
    std::int64_t Column() { return Columns().current; }

    std::vector<std::vector<double>> values;
    std::set<std::pair<std::int64_t, std::int64_t>> covered, labels;
    std::map<std::pair<std::int64_t, std::int64_t>, int> spans;
    std::vector<WinRect> drawn;
    std::vector<int> offered;
    int stores = 0, before = 0, after = 0;
};

// Builds the pair for comparison with At(). A braced list cannot be written inside EXPECT_EQ,
// because the macro would split it at the comma.
std::pair<std::int64_t, std::int64_t> Cell(std::int64_t r, std::int64_t c) {
    return {r, c};
}

class GridTest : public FrameTest {
protected:
    // The order counts: the floating flag is set before the window comes up, and editing starts
    // once the window has settled in front.
    GridDocument* Open(std::int64_t rows, std::int64_t columns, unsigned flags, bool floatingEditor = false) {
        auto* d = new GridDocument(rows, columns, flags);
        if (floatingEditor) d->floating = 1;
        d->BringToFront();
        Settle();
        d->StartEditing();
        Settle();
        return d;
    }
    static void Key(GridDocument* d, Qt::Key key) {
        // Goes to the view, as if the table had the focus; EditorKey sends its keys to the editor
        // instead, where an edited text has to be dealt with before the cell can change.
        QTest::keyClick(d->Window()->View(), key);
        Settle();
    }
    static plat::CellEditor* Editor(GridDocument* d) { return d->Editor(); }
    static void TypeInEditor(GridDocument* d, const char* text) {
        // The typed text replaces the old one because everything is selected first.
        Editor(d)->selectAll();
        QTest::keyClicks(Editor(d), text);
    }
    static void EditorKey(GridDocument* d, Qt::Key key) {
        QTest::keyClick(Editor(d), key);
        Settle();
    }
};

TEST_F(GridTest, NavigationKeysByEnterDirection) {
    struct Case {
        unsigned flags;
        std::int64_t row, column;
        Qt::Key key;
        std::int64_t toRow, toColumn;
    } cases[] = {
        {0, 4, 1, Qt::Key_Down, 4, 1},                     // Down on the last row stays
        {0, 0, 1, Qt::Key_Up, 0, 1},                       // Up on the first row stays
        {0, 2, 1, Qt::Key_Return, 2, 1},                   // Enter moves nowhere
        {kDisplayEnterDown, 2, 1, Qt::Key_Return, 3, 1},   // Enter moves down
        {kDisplayEnterRight, 2, 1, Qt::Key_Return, 2, 2},  // Enter moves right
        {kDisplayEnterRight, 2, 2, Qt::Key_Home, 2, 0},    // Home goes to the first column
        {kDisplayEnterRight, 2, 1, Qt::Key_End, 2, 3},     // End to the last column
        {0, 2, 2, Qt::Key_Home, 0, 2},                     // else to the first row
        {0, 2, 2, Qt::Key_End, 4, 2},                      // and the last row
        {0, 2, 0, Qt::Key_Left, 2, 0},                     // Left in the first column stays
        {0, 2, 2, Qt::Key_Right, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " key " << c.key << " at " << c.row << "," << c.column);
        // The editor is switched off in all cases, so the keys sent to the view meet the table's
        // own navigation and no commit comes between.
        GridDocument* d = Open(5, 4, c.flags | kDisplayNoEditor);
        d->SetCurrentCell(c.row, c.column, 0);
        // Cleared after the cell has been placed, so the counts below belong to the one key alone.
        d->before = d->after = 0;
        d->offered.clear();
        Key(d, c.key);
        EXPECT_EQ(d->Row(), c.toRow);
        EXPECT_EQ(d->Column(), c.toColumn);
        EXPECT_EQ(d->before, 1) << "a table key always passes through both navigation steps";
        EXPECT_EQ(d->after, 1);
        EXPECT_EQ(d->offered.size(), 1u) << "every table key is offered to the command-key step first";
        // The window is closed before the next case opens its own.
        d->Close();
        Settle();
    }
}

TEST_F(GridTest, MovingOneRowBelowTheViewScrollsByOneRow) {
    GridDocument* d = Open(200, 4, kDisplayNoEditor);
    // How many rows fit depends on the window and the font, so the test takes the page from the
    // axis and counts from there.
    const std::int64_t page = d->Rows().page;
    // With a tiny page the positions below would run into each other and prove nothing.
    ASSERT_GT(page, 3);
    d->SetCurrentCell(page - 1, 0, 0);
    ASSERT_EQ(d->Rows().top, 0) << "the last row of the first page needs no scrolling";
    Key(d, Qt::Key_Down);
    EXPECT_EQ(d->Row(), page);
    EXPECT_EQ(d->Rows().top, 1);
    Key(d, Qt::Key_PageDown);
    // The current row is one page further on, and so is the top: 2 * page - (1 + page) = page - 1,
    // the same last screen row as before.
    EXPECT_EQ(d->Row(), 2 * page);
    EXPECT_EQ(d->Rows().top, 1 + page) << "a move within one page pages down";
}

TEST_F(GridTest, ASpanToTheViewEndIsDrawnToTheViewsEdgeAndCoversItsNeighbours) {
    GridDocument* d = Open(3, 4, kDisplayNoEditor);
    d->spans[{1, 0}] = kSpanToViewEnd;
    // Cells 1 to 3 of the row lie under the spanning text and answer -5 when asked for theirs.
    for (std::int64_t c = 1; c < 4; ++c) d->covered.insert({1, c});
    d->spans[{2, 1}] = 2;  // a span over two columns
    d->covered.insert({2, 2});
    // Emptied before the whole window is invalidated, so the list holds this one repaint.
    d->drawn.clear();
    d->InvalidateWindow(nullptr);
    Settle();
    const WinRect view = d->ZoneToWindowRect(d->Columns().viewRect);
    WinRect span = d->Placed(1, 0);
    // The expected rectangle starts at the cell and ends at the view's right edge, not at the edge
    // of the last column: four columns of 70 pixels need not fill the view.
    span.right = view.right;
    EXPECT_TRUE(d->WasDrawn(span)) << "the spanning text runs to the right edge of the view";
    for (std::int64_t c = 1; c < 4; ++c) EXPECT_FALSE(d->WasDrawn(d->Placed(1, c))) << "covered cell " << c;
    WinRect pair = d->Placed(2, 1);
    // From the left edge of column 1 to the right edge of column 2, the last column of the span.
    pair.right = d->Placed(2, 2).right;
    EXPECT_TRUE(d->WasDrawn(pair));
    // The first cell after the span is drawn as usual, so skipping stops where the span ends.
    EXPECT_TRUE(d->WasDrawn(d->Placed(2, 3)));
}

TEST_F(GridTest, ClicksMoveTheCurrentCellOnlyInsideTheData) {
    GridDocument* d = Open(5, 4, kDisplayNoEditor);
    const WinRect target = d->Placed(3, 2);
    QTest::mouseClick(d->Window()->View(), Qt::LeftButton, {}, QPoint(target.left + 5, target.top + 5));
    Settle();
    EXPECT_EQ(d->Row(), 3);
    EXPECT_EQ(d->Column(), 2);
    const WinRect label = d->ZoneToWindowRect(d->Columns().viewRect);
    // The same horizontal place as the first click, but three pixels below the top of the columns'
    // area: only the height decides that this click meets a label.
    QTest::mouseClick(d->Window()->View(), Qt::LeftButton, {}, QPoint(target.left + 5, label.top + 3));
    Settle();
    EXPECT_EQ(d->Row(), 3) << "a click in the column labels leaves the current cell";
    EXPECT_EQ(d->Column(), 2);
}

TEST_F(GridTest, AnEmptyTablePaintsOnlyItsBands) {
    GridDocument* d = Open(0, 0, kDisplayNoEditor);
    d->InvalidateWindow(nullptr);
    Settle();
    // Without rows and columns a point has no index to map to, and -2 says so in both directions.
    EXPECT_EQ(d->RowAtPoint(5), -2);
    EXPECT_EQ(d->ColumnAtPoint(5), -2);
    WinRect box;
    EXPECT_FALSE(d->GetFocusBox(box)) << "no cell, no focus box";
}

TEST_F(GridTest, TheEntryLineRefusesBadNumbersKeepsTheCellAndEscapeRestores) {
    GridDocument* d = Open(5, 4, 0);
    ASSERT_NE(Editor(d), nullptr);
    EXPECT_TRUE(Editor(d)->isVisible()) << "a document's entry line is always shown";
    d->SetCurrentCell(1, 1, 0);
    // Row 1, column 1 holds 10 * 1 + 1, shown with three decimals.
    EXPECT_EQ(Editor(d)->text(), "11.000");
    TypeInEditor(d, "abc");
    EditorKey(d, Qt::Key_Return);
    ASSERT_EQ(RecordedAlerts(), std::vector<std::string>{"Bad number"});
    EXPECT_EQ(Editor(d)->text(), "abc") << "the refused text stays for correcting";
    // Leaving the cell tries to commit the edited text first; as the check refuses it, the move
    // does not take place.
    EditorKey(d, Qt::Key_Down);
    EXPECT_EQ(d->Row(), 1) << "a refused text keeps the current cell";
    const WinRect other = d->Placed(3, 3);
    QTest::mouseClick(d->Window()->View(), Qt::LeftButton, {}, QPoint(other.left + 4, other.top + 4));
    Settle();
    EXPECT_EQ(d->Row(), 1) << "so does a click on another cell";
    EXPECT_EQ(d->Column(), 1);
    // None of the three attempts, Return, Down and the click, reached StoreText.
    EXPECT_EQ(d->stores, 0);
    EditorKey(d, Qt::Key_Escape);
    EXPECT_EQ(Editor(d)->text(), "11.000") << "Escape shows the stored text again";
    // With the modified mark gone there is nothing left to commit, so the next move is free again.
    EXPECT_FALSE(Editor(d)->isModified());
}

TEST_F(GridTest, EnterCommitsWithoutMovingAndRepaintsOnlyThatCell) {
    GridDocument* d = Open(5, 4, kDisplayEnterDown);
    d->SetCurrentCell(2, 1, 0);
    Settle();
    TypeInEditor(d, "2.5");
    // Emptied after the typing, so what follows is the repaint caused by the commit alone.
    d->drawn.clear();
    EditorKey(d, Qt::Key_Return);
    EXPECT_EQ(d->stores, 1);
    EXPECT_DOUBLE_EQ(d->values[2][1], 2.5);
    EXPECT_EQ(d->Row(), 2) << "Enter on a changed text commits it in place, whatever the Enter direction";
    EXPECT_EQ(Editor(d)->text(), "2.500") << "and shows the cell as stored";
    // The comparison is with the whole list, so a second cell, or the same cell drawn twice, would
    // fail it.
    EXPECT_EQ(d->drawn, std::vector<WinRect>{d->Placed(2, 1)}) << "only the changed cell is painted again";
    // Unchanged, Enter moves as the direction says and stores nothing.
    EditorKey(d, Qt::Key_Return);
    // The first Return cleared the edit, so this one meets an unchanged text and moves down from
    // row 2 to row 3.
    EXPECT_EQ(d->Row(), 3);
    EXPECT_EQ(d->stores, 1);
}

TEST_F(GridTest, TheFloatingEditorCoversItsCellAndWaitsWhileTheCellIsOutOfView) {
    GridDocument* d = Open(200, 4, 0, true);
    d->SetCurrentCell(1, 1, 0);
    Settle();
    ASSERT_TRUE(Editor(d)->isVisible());
    const WinRect cell = d->Placed(1, 1);
    EXPECT_EQ(Editor(d)->geometry(), QRect(cell.left, cell.top, cell.Width(), cell.Height()));
    // The qualified call asks the table's own rule directly and bypasses the override above, so
    // these questions add nothing to drawn.
    EXPECT_EQ(d->ETwoDDisplayDocument::ShouldDrawCell(cell), 0) << "the table leaves the cell to the editor";
    EXPECT_EQ(d->ETwoDDisplayDocument::ShouldDrawCell(d->Placed(1, 2)), 1);
    d->HandleVScroll(plat::kScrollLineDown, 0);  // row 1 partly scrolled away
    d->HandleVScroll(plat::kScrollLineDown, 0);
    Settle();
    EXPECT_FALSE(Editor(d)->isVisible()) << "not shown over another cell";
    // Back at the top the cell is in view again, and the waiting editor returns without a new call
    // to SetCurrentCell.
    d->HandleVScroll(plat::kScrollTop, 0);
    Settle();
    EXPECT_TRUE(Editor(d)->isVisible());
    // Typing over a cell: the whole text is selected, the first character replaces it.
    QTest::keyClicks(Editor(d), "7");
    // Right does two things here: it commits the typed 7 over the 11 of row 1, column 1, and then
    // moves to column 2.
    EditorKey(d, Qt::Key_Right);
    EXPECT_EQ(d->Column(), 2) << "arrows leave a field that was typed into from the table";
    EXPECT_DOUBLE_EQ(d->values[1][1], 7.0);
}

TEST_F(GridTest, WithoutEditingThereIsNoEditorAndLabelCellsGetNone) {
    GridDocument* plain = Open(3, 3, kDisplayNoEditor);
    // Recomputing the metrics must neither create an editor nor reserve room for one above the
    // table.
    plain->UpdateMetrics();
    Settle();
    EXPECT_EQ(plain->Editor(), nullptr) << "no editor, also after a change of fonts";
    EXPECT_EQ(plain->topMargin, 0);
    GridDocument* d = Open(3, 3, 0);
    d->labels.insert({2, 2});
    // The editor is first opened on an ordinary cell, so that the move to the label cell has
    // something to end.
    d->SetCurrentCell(1, 1, 0);
    d->SetCurrentCell(2, 2, 0);
    // The edited cell stays the last ordinary one while the current cell moves on; with editing at
    // 0 the old row number has no effect on the label cell.
    EXPECT_EQ(d->editRow, 1) << "a cell in label colours opens no editor";
    EXPECT_EQ(d->editing, 0);
}

TEST_F(GridTest, FindValueToleranceAndExtremes) {
    GridDocument* d = Open(2, 3, kDisplayNoEditor);
    // The shape stays 2 by 3, as the window was opened. The first row has a value 1e-13 away from
    // 1 and a true zero, the second a missing value and two equal nines.
    d->values = {{5, 1.0000000000001, 0}, {MissingValue, 9, 9}};
    struct Case {
        double target;
        bool found;
        std::int64_t row, column;
    } cases[] = {
        {1, true, 0, 1},          // within 1e-12 of the target
        {1.00001, false, 0, 0},   // far beyond it
        {0, true, 0, 2},          // 0 matches only 0
        {1e-300, false, 0, 0},
        {9, true, 1, 1},          // the first in walking order (columns, then rows)
        {MissingValue, true, 1, 0},
    };
    for (const Case& c : cases) {
        // The place is compared only when a value was found; without a match there is none to
        // check.
        std::int64_t row = -1, column = -1;
        EXPECT_EQ(d->FindValue(c.target, row, column), c.found) << c.target;
        if (c.found) {
            EXPECT_EQ(row, c.row) << c.target;
            EXPECT_EQ(column, c.column) << c.target;
        }
    }
    d->FindExtreme(true);
    EXPECT_EQ(d->At(), Cell(1, 1))
        << "the first of two equal maxima";
    // The least value is the 0 in row 0, column 2; the missing value takes no part in the search.
    d->FindExtreme(false);
    EXPECT_EQ(d->At(), Cell(0, 2));
    // The current cell still stands at row 0, column 2 from the search for the minimum, which is
    // the place the next check expects it to keep.
    d->values = {{MissingValue, MissingValue, MissingValue}, {MissingValue, MissingValue, MissingValue}};
    d->FindExtreme(true);
    EXPECT_EQ(d->At(), Cell(0, 2))
        << "only missing values: no move";
}

TEST_F(GridTest, FindWithoutAMatchSaysSoAndStays) {
    GridDocument* d = Open(3, 3, kDisplayNoEditor);
    d->SetCurrentCell(1, 1, 0);
    // The handler has to be set before Find, because Find puts up the dialog and does not return
    // until it has been answered.
    WhenModal([](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        // The largest value in a 3 by 3 grid is 22, so 4242 cannot match.
        QTest::keyClicks(field, "4242");
        QTest::keyClick(field, Qt::Key_Return);
    });
    d->Find();
    EXPECT_EQ(RecordedAlerts(), std::vector<std::string>{"Not found"});
    EXPECT_EQ(d->Row(), 1);
    EXPECT_EQ(d->Column(), 1);
    // The second dialog gets its own handler, which types a value that exists: 21 = 10 * 2 + 1.
    WhenModal([](QWidget* modal) {
        auto* field = modal->findChild<QLineEdit*>();
        QTest::keyClicks(field, "21");
        QTest::keyClick(field, Qt::Key_Return);
    });
    d->Find();
    EXPECT_EQ(d->Row(), 2);
    EXPECT_EQ(d->Column(), 1);
}

TEST_F(GridTest, DeactivationHidesTheFocusBoxAndActivationShowsItOnTheSameCell) {
    GridDocument* first = Open(3, 3, kDisplayNoEditor);
    first->SetCurrentCell(2, 1, 0);
    Settle();
    EXPECT_EQ(first->shown, 1);
    // Opening the second window takes the activation away from the first, with no call to the
    // first document.
    GridDocument* second = Open(3, 3, kDisplayNoEditor);
    EXPECT_EQ(first->shown, 0);
    EXPECT_EQ(second->shown, 1);
    first->BringToFront();
    Settle();
    EXPECT_EQ(first->shown, 1);
    WinRect box;
    ASSERT_TRUE(first->GetFocusBox(box));
    const WinRect cell = first->Placed(2, 1);
    // Only the upper left corner is compared, which is enough to tell that the box came back on
    // the same cell.
    EXPECT_EQ(box.left, cell.left);
    EXPECT_EQ(box.top, cell.top);
}

TEST_F(GridTest, TilingPutsWindowsInGridCellsOnePixelInside) {
    GridDocument* top = Open(2, 2, kDisplayNoEditor);
    GridDocument* bottom = Open(2, 2, kDisplayNoEditor);
    // The arguments are the row and column of the place, then the number of rows and columns: here
    // the upper and the lower half of the area.
    TileWindowInGrid(*top, 0, 0, 2, 1);
    TileWindowInGrid(*bottom, 1, 0, 2, 1);
    Settle();
    const QRect a = top->Window()->SubWindow()->geometry(), b = bottom->Window()->SubWindow()->geometry();
    const WinRect area = top->Window()->AreaRect();
    EXPECT_EQ(a.left(), 1);
    // One pixel is left free on the left and one on the right.
    EXPECT_EQ(a.width(), area.Width() - 2);
    // QRect::bottom() is the last row inside the rectangle, so one is added to get the edge. Each
    // window gives up one pixel there, which makes the gap two.
    EXPECT_EQ(b.top() - (a.bottom() + 1), 2) << "one above the other with a two-pixel gap";
    TileWindowInGrid(*top, 0, 0, 1, 2);
    TileWindowInGrid(*bottom, 0, 1, 1, 2);
    Settle();
    const QRect l = top->Window()->SubWindow()->geometry(), r = bottom->Window()->SubWindow()->geometry();
    EXPECT_EQ(l.top(), r.top());
    EXPECT_EQ(r.left() - (l.right() + 1), 2) << "side by side";
    // The window opened last is still the active one, although both were moved twice.
    EXPECT_EQ(app->Active(), bottom) << "tiling activates nothing";
    // The arithmetic: products before the division.
    EXPECT_EQ(GridCellRect({0, 0, 101, 10}, 0, 1, 1, 3), (WinRect{33, 0, 67, 10}));
}

}  // namespace

namespace {

// A grid of series whose rows are also the entries of a selectable list.
class SeriesGrid : public EHybridDocument {
public:
    explicit SeriesGrid(std::int64_t rows) : rows_(rows) {
        SetTitle("Series Grid");
        // List entry r stands for grid row r. The stored numbers run from 1 and are all different,
        // so AddUnique keeps one entry for each row and positions match row numbers.
        for (std::int64_t r = 0; r < rows; ++r) list.AddUnique(static_cast<std::uint64_t>(r + 1));
    }
    void GetDimensions(std::int64_t& rows, std::int64_t& columns) override {
        rows = rows_;
        columns = 3;
    }
    int GetCellText(std::int64_t r, std::int64_t c, std::string& text, CellFormat& format) override {
        text = std::to_string(r) + "." + std::to_string(c);
        format.alignment = 1;
        return kCellOrdinary;
    }
    int ColumnWidth(std::int64_t) override { return 70; }
    int RowLabelWidth() override { return 40; }
    // Activation is only noted down, in order, so a test can see which cells were activated and
    // that a plain selection activates none.
    void ActivateCell(std::int64_t r, std::int64_t c) override { activated.emplace_back(r, c); }

    std::set<std::int64_t> Selected() {
        std::set<std::int64_t> rows;
        // Asks about each list entry in turn, so the set gives the selection by row, whatever
        // order the rows were chosen in.
        for (std::int64_t r = 0; r < list.count; ++r)
            if (IsSelected(r)) rows.insert(r);
        return rows;
    }
    QPoint Point(std::int64_t r, std::int64_t c) {
        const WinRect w = ZoneToWindowRect(PlacedCellRect(r, c));
        // A few pixels inside the cell, clear of the border it shares with its neighbours.
        return QPoint(w.left + 5, w.top + 3);
    }

    std::vector<std::pair<std::int64_t, std::int64_t>> activated;

private:
    std::int64_t rows_;
};

class HybridTest : public FrameTest {
protected:
    SeriesGrid* Open(std::int64_t rows) {
        auto* d = new SeriesGrid(rows);
        d->BringToFront();
        Settle();
        return d;
    }
};

// One gesture on the grid: a click on a row, a key, or a press on a row dragged to another.
struct HybridGesture {
    char what;  // 'c' click, 'k' key, 'd' drag
    // A row for a click or a drag, a Qt::Key for a key; what decides how it is read.
    int rowOrKey;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Used by a drag alone: the row where the button is released.
    int toRow = 0;
};

TEST_F(HybridTest, RowsSelectAsInAListWindow) {
    struct Case {
        const char* name;
        std::vector<HybridGesture> gestures;
        std::set<std::int64_t> selected;
    };
    // Shift extends from the row clicked first, so 2 and two Shift+Down give 2, 3 and 4. Ctrl
    // toggles one row, so doing it twice leaves nothing. A plain Down moves the current row and
    // leaves the selection on 2.
    const Case cases[] = {
        {"click", {{'c', 1}}, {1}},
        {"click, Shift-click", {{'c', 1}, {'c', 3, Qt::ShiftModifier}}, {1, 2, 3}},
        {"click, Ctrl-click", {{'c', 1}, {'c', 3, Qt::ControlModifier}}, {1, 3}},
        {"Ctrl-click twice", {{'c', 1, Qt::ControlModifier}, {'c', 1, Qt::ControlModifier}}, {}},
        {"click, Shift+Down twice", {{'c', 2}, {'k', Qt::Key_Down, Qt::ShiftModifier}, {'k', Qt::Key_Down, Qt::ShiftModifier}}, {2, 3, 4}},
        {"Down moves without selecting", {{'c', 2}, {'k', Qt::Key_Down}}, {2}},
        {"Escape clears", {{'c', 2}, {'c', 4, Qt::ControlModifier}, {'k', Qt::Key_Escape}}, {}},
        {"Space leaves the selection", {{'c', 2}, {'k', Qt::Key_Space}}, {2}},
        {"a press dragged down two rows", {{'d', 1, Qt::NoModifier, 3}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, so no selection carries over from the one before.
        SeriesGrid* d = Open(8);
        QWidget* view = d->Window()->View();
        for (const HybridGesture& g : c.gestures) {
            if (g.what == 'c') {
                QTest::mouseClick(view, Qt::LeftButton, g.modifiers, d->Point(g.rowOrKey, 1));
            } else if (g.what == 'k') {
                QTest::keyClick(view, static_cast<Qt::Key>(g.rowOrKey), g.modifiers);
            } else {
                QTest::mousePress(view, Qt::LeftButton, g.modifiers, d->Point(g.rowOrKey, 1));
                // The pointer goes over the next row before it reaches the target, as in a real
                // drag: from 1 over 2 to 3.
                QTest::mouseMove(view, d->Point(g.rowOrKey + 1, 1));
                QTest::mouseMove(view, d->Point(g.toRow, 1));
                QTest::mouseRelease(view, Qt::LeftButton, g.modifiers, d->Point(g.toRow, 1));
            }
            Settle();
        }
        EXPECT_EQ(d->Selected(), c.selected) << c.name;
        // Selecting by click, key or drag must not count as activating a cell.
        EXPECT_TRUE(d->activated.empty()) << c.name;
        d->Close();
        Settle();
    }
}

TEST_F(HybridTest, ReturnAndADoubleClickActivateAndSelectedRowsAreHighlighted) {
    SeriesGrid* d = Open(8);
    QWidget* view = d->Window()->View();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, d->Point(2, 1));
    QTest::keyClick(view, Qt::Key_Return);
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, d->Point(5, 2));
    Settle();
    // Return activates the cell the click made current, row 2, column 1, and the double click its
    // own cell. The plain first click adds no entry. The extra parentheses keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ(d->activated, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 1}, {5, 2}}));
    EXPECT_EQ(d->Rows().current, 5) << "the double-clicked cell becomes current";

    // Row 2 alone is selected: its cells are drawn in the highlight colour, row 3's not.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, d->Point(2, 1));
    Settle();
    // The pixel checks below make sense only if row 2 is selected and row 3 is not, so the test
    // stops here otherwise.
    ASSERT_EQ(d->Selected(), (std::set<std::int64_t>{2}));
    view->repaint();
    const QImage image = view->grab().toImage();
    // The colour comes from the view's own palette, so the test holds under whatever theme is in
    // use.
    const QColor highlight = view->palette().color(QPalette::Highlight);
    const auto inside = [&](std::int64_t r) {  // left of the text in the row's first cell
        const WinRect w = d->ZoneToWindowRect(d->PlacedCellRect(r, 0));
        // A third of the way across and at mid-height, so the pixel shows the cell's background
        // and not a letter or a border.
        return QPoint(w.left + (w.right - w.left) / 3, (w.top + w.bottom) / 2);
    };
    const QPoint selected = inside(2), plain = inside(3);
    EXPECT_EQ(image.pixelColor(selected), highlight);
    EXPECT_NE(image.pixelColor(plain), highlight);

    // The Edit menu: Copy with a selection, Select All always.
    app->UpdateMenus();
    EXPECT_TRUE(app->Frame()->Action(Cmd::Copy)->isEnabled());
    EXPECT_TRUE(app->Frame()->Action(Cmd::SelectAll)->isEnabled());
    EXPECT_TRUE(app->DoCommand(Cmd::SelectAll));
    // All eight rows, including those that were not selected before.
    EXPECT_EQ(d->Selected().size(), 8u);
    QTest::keyClick(view, Qt::Key_Escape);
    // The menus are brought up to date again after Escape has changed the selection, before the
    // state of Copy is read.
    app->UpdateMenus();
    EXPECT_FALSE(app->Frame()->Action(Cmd::Copy)->isEnabled()) << "nothing selected, nothing to copy";
}

}  // namespace
