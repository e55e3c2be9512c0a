// The series editor: layout by calendar, edits and their undo, typed values, find, paste,
// the layout dialog's steps, and saving into the workspace (new names, dated and undated
// series, a name held by something else).
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/typeinfo.h"
#include "formats/dataexchange.h"
#include "framework/clipboard.h"
#include "framework/exportdoc.h"
#include "graphics/graph_page.h"
#include "tests/gui/frame_fixture.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "tests/gui/modal.h"
#include "platform/gui/dialogwindow.h"
#include "windows/reportwin.h"
#include "windows/quickviews.h"
#include "windows/tsedit.h"

namespace {

// The other dated calendars are built from this one. The period counts from 1, so Quarterly(1990,
// 3) starts at 1990:03. Year and period are narrowed to 16 bits, so they must fit there.
CalendarInfo Quarterly(int year, int period) {
    CalendarInfo c;
    c.type = kCalPeriodsPerYear;
    c.frequency = 4;
    c.startYear = static_cast<std::int16_t>(year);
    c.startPeriod = static_cast<std::int16_t>(period);
    c.base = 1;
    return c;
}

// Takes type, start and base from Quarterly and changes only the frequency, so the period it
// passes on is read as a month.
CalendarInfo Monthly(int year, int month) {
    CalendarInfo c = Quarterly(year, month);
    c.frequency = 12;
    return c;
}

CalendarInfo Annual(int year) {
    CalendarInfo c = Quarterly(year, 1);
    c.frequency = 1;
    return c;
}

// Leaves type and frequency at CalendarInfo's defaults and sets only the base, the number of the
// first entry.
CalendarInfo Undated(int base) {
    CalendarInfo c;
    c.base = base;
    return c;
}

// An undated calendar with individuals on top: six values with Panel(3) make two individuals of
// three entries each.
CalendarInfo Panel(int perIndividual) {
    CalendarInfo c = Undated(1);
    c.panelKind = kPanelIndividuals;
    c.entriesPerIndividual = perIndividual;
    return c;
}

// An editor over given values that the test can fill.
class TestEditor : public VoskTSEditDocument {
public:
    // Stands in for the name dialog. An empty answer counts as a cancelled dialog, and Save then
    // returns 0; name is overwritten in either case.
    bool AskName(std::string& name) override {
        name = answer;
        return !answer.empty();
    }
    // Empty until a test sets it, so an editor that has to ask for a name cannot save by default.
    std::string answer;
};

class SeriesEditorTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        ResetSeriesTable();
        RecreateGlobalSymbols();
        ResetWorkspaceCalendar();
    }
    // Opens an editor titled X over the given values and leaves it in front. The frame is resized
    // first, because a layout that fills the width depends on it. No series number is set: a test
    // that wants Save to write into an existing series sets seriesNumber itself. With no values,
    // the editor starts with one missing value.
    TestEditor* Open(const CalendarInfo& c, std::vector<double> values, int width = 800) {
        app->Frame()->resize(width + 100, 600);
        auto* d = new TestEditor;
        // The values must be in place before StartEditingSeries, which begins the editing from
        // them.
        d->loaded = values;
        d->SetSeriesInfo("X", c, static_cast<std::int64_t>(values.size()));
        d->StartEditingSeries();
        d->BringToFront();
        Settle();
        return d;
    }
    static std::vector<double> Values(TSEditDocument* d) { return d->Values(); }
    // Row and column are grid positions counted from 0, so they include the empty cells before the
    // first value. The format is thrown away.
    static std::string Cell(TSEditDocument* d, std::int64_t row, std::int64_t column) {
        std::string text;
        CellFormat f;
        d->GetCellText(row, column, text, f);
        return text;
    }
    // Compares exactly, with no tolerance. Missing values are matched through IsMissingValue, so a
    // missing entry equals only another missing one, and the result does not hang on how == treats
    // the missing code.
    static bool Same(const std::vector<double>& a, const std::vector<double>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (IsMissingValue(a[i]) != IsMissingValue(b[i]) || (!IsMissingValue(a[i]) && a[i] != b[i])) return false;
        return true;
    }
};

const double NA = MissingValue;

TEST_F(SeriesEditorTest, LaysTheValuesOutByCalendar) {
    // The offset is the number of empty cells before the first value in row 0. With 4 per row, a
    // start in Q3 gives (3 - 1) mod 4 = 2, and a start in June gives (6 - 1) mod 4 = 1, so that
    // row is labelled with month 5. The annual case checks only its first label, since later rows
    // depend on the width.
    struct Case {
        const char* what;
        CalendarInfo calendar;
        int values;
        std::int64_t perRow;  // 0: as many as fit, more than 4
        int offset;
        std::vector<std::string> rowLabels;
    } cases[] = {
        {"quarterly from Q3: two empty cells, then Q3 and Q4", Quarterly(1990, 3), 6, 4, 2, {"1990:01", "1991:01"}},
        {"monthly: rows start at months 1, 5 and 9", Monthly(1990, 1), 12, 4, 0, {"1990:01", "1990:05", "1990:09"}},
        {"monthly from June", Monthly(1990, 6), 4, 4, 1, {"1990:05", "1990:09"}},
        {"annual fills the width", Annual(1950), 30, 0, 0, {"1950:01"}},
        {"a panel has individuals as row labels", Panel(3), 6, 3, 0, {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> v;
        for (int i = 0; i < c.values; ++i) v.push_back(i + 1);
        TestEditor* d = Open(c.calendar, v);
        if (c.perRow) {
            EXPECT_EQ(d->perRow, c.perRow);
        } else {
            // As many as fit: a wider window takes more.
            EXPECT_EQ(d->perRowSetting, -1);
            // Read before the frame is widened, since the resize changes perRow.
            const std::int64_t narrow = d->perRow;
            QWidget* frame = d->Window()->parentWidget();
            frame->resize(frame->width() * 2, frame->height());
            Settle();
            EXPECT_GT(d->perRow, narrow);
        }
        EXPECT_EQ(d->rowOffset, c.offset);
        for (std::size_t r = 0; r < c.rowLabels.size(); ++r) EXPECT_EQ(d->RowLabel(static_cast<std::int64_t>(r)), c.rowLabels[r]);
        for (int k = 0; k < c.offset; ++k) EXPECT_EQ(Cell(d, 0, k), "");
        EXPECT_EQ(Cell(d, 0, c.offset), "1");
        // Each case closes its editor before the next one opens, so the cases do not pile up in
        // the frame.
        d->Destroy();
        Settle();
    }
    TestEditor* q = Open(Quarterly(1990, 3), {1, 2, 3});
    EXPECT_EQ(q->HeadingLine(), "Quarterly Data From 1990:03 To 1991:01");
    EXPECT_EQ(q->BuildTitle(), "Series Edit: X");
    // The toolbar's buttons reach the editor: Select All (1), then Remove Value (7).
    app->DoDocumentCommand(1);
    // The selection is inclusive at both ends and counts from 0: three values give 0 to 2.
    EXPECT_EQ(q->selectionStart, 0);
    EXPECT_EQ(q->selectionEnd, 2);
    // After this move the remove takes just one value, last going from 2 to 1, although all three
    // were selected before.
    q->MoveCurrentTo(1);
    q->DoDocumentCommand(7);
    EXPECT_EQ(q->last, 1);
}

TEST_F(SeriesEditorTest, EditsMoveTheValuesAndUndoPutsThemBack) {
    TestEditor* d = Open(Quarterly(1990, 1), {1, 2, 3, 4});
    // Right on the last value adds a missing value after it.
    d->MoveCurrentTo(3);
    // Entries count from 0, so 4 is one past the last of four values. With true as the second
    // argument the step adds an entry there instead of stopping.
    ASSERT_TRUE(d->StepCurrent(4, true));
    EXPECT_TRUE(Same(Values(d), {1, 2, 3, 4, NA}));
    std::string name;
    d->GetUndoText(name);
    EXPECT_EQ(name, "Add Item");
    d->Undo();
    EXPECT_TRUE(Same(Values(d), {1, 2, 3, 4}));
    // Left on the first moves the start earlier; Undo moves it back.
    d->MoveCurrentTo(0);
    ASSERT_TRUE(d->StepCurrent(-1, true));
    // Entries keep the numbers they had when the editor opened, so one added in front gets -1 and
    // the old values stay at 0 to 3, on their dates.
    EXPECT_EQ(d->first, -1);
    EXPECT_TRUE(Same(Values(d), {NA, 1, 2, 3, 4}));
    d->Undo();
    EXPECT_EQ(d->first, 0);
    EXPECT_TRUE(Same(Values(d), {1, 2, 3, 4}));
    // Insert Value on the first value itself moves the values on; Undo moves them back.
    d->MoveCurrentTo(0);
    d->InsertValueCommand();
    // Unlike the step to the left, the insert leaves the start alone: the value 1 goes from entry
    // 0 to entry 1, and every later one also lands one period on.
    EXPECT_EQ(d->first, 0);
    EXPECT_TRUE(Same(Values(d), {NA, 1, 2, 3, 4}));
    d->Undo();
    EXPECT_EQ(d->first, 0);
    EXPECT_TRUE(Same(Values(d), {1, 2, 3, 4}));
    // Remove Value on a middle value moves the later ones back; Undo and Redo.
    d->MoveCurrentTo(1);
    d->RemoveValueCommand();
    EXPECT_TRUE(Same(Values(d), {1, 3, 4}));
    EXPECT_EQ(d->last, 2);
    d->Undo();
    EXPECT_TRUE(Same(Values(d), {1, 2, 3, 4}));
    d->Redo();
    EXPECT_TRUE(Same(Values(d), {1, 3, 4}));
    // Missing Value, from the context menu's command.
    d->MoveCurrentTo(2);
    // Moving the current entry is no edit, so the redone delete is still what the menu offers to
    // undo. The tab in the item's text separates the shortcut from the label, and "Redo " ends in
    // a blank because no edit's name follows it.
    const auto items = d->ContextMenuItems();
    EXPECT_EQ(items[0].text, "Undo Delete\tCtrl+Z");
    EXPECT_TRUE(items[0].enabled);
    EXPECT_EQ(items[1].text, "Redo ");
    EXPECT_FALSE(items[1].enabled);
    d->RunCommand(kMissingValueCommand);
    EXPECT_TRUE(Same(Values(d), {1, 3, NA}));
    EXPECT_TRUE(d->IsModified());
}

TEST_F(SeriesEditorTest, RemovingTheOnlyValueDoesNothing) {
    // An empty series opens as one missing value, so there is always a current entry to type into.
    TestEditor* d = Open(Annual(2000), {});
    EXPECT_TRUE(Same(Values(d), {NA}));
    d->RemoveValueCommand();
    EXPECT_TRUE(Same(Values(d), {NA}));
    // The refused removal must leave no trace: neither an undo step nor the modified mark.
    EXPECT_FALSE(d->CanUndo());
    EXPECT_FALSE(d->IsModified());
}

TEST_F(SeriesEditorTest, TypedTexts) {
    struct Case {
        const char* text;
        bool good;
        double value;
    } cases[] = {{"na", true, NA},   {"NA", true, NA},    {".", true, NA},     {" -2.5 ", true, -2.5},
                 {"+7", true, 7},    {"12.", true, 12},   {"1e5", false, 0},   {"1.2.3", false, 0},
                 {"--1", false, 0},  {"", false, 0},      {"1 2", false, 0},   {"abc1", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double v = 0;
        // The parser returns 1 for a good text. Blanks around the number are allowed, but an
        // exponent is not, which differs from pasted text, where CellsOfText takes one.
        ASSERT_EQ(ParseEditedValue(c.text, v) == 1, c.good);
        if (c.good) {
            EXPECT_TRUE(Same({v}, {c.value}));
        }
    }
    // Through the entry line: a good text is stored at the current entry, a bad one is
    // refused with "Bad number" and nothing moves.
    TestEditor* d = Open(Quarterly(1990, 1), {1, 2, 3});
    d->MoveCurrentTo(1);
    ASSERT_NE(d->Editor(), nullptr);
    // Selecting the old text makes the typed keys replace it; otherwise they would be added to the
    // value already shown.
    d->Editor()->selectAll();
    QTest::keyClicks(d->Editor(), "1e5");
    QTest::keyClick(d->Editor(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(RecordedAlerts(), std::vector<std::string>{"Bad number"});
    EXPECT_TRUE(Same(Values(d), {1, 2, 3}));
    // The refused "1e5" is still in the entry line, so even a step to an existing entry is turned
    // down and the current entry stays at 1.
    EXPECT_EQ(d->StepCurrent(2, false), 0);
    EXPECT_EQ(d->current, 1);
    d->Editor()->selectAll();
    QTest::keyClicks(d->Editor(), "42.5");
    QTest::keyClick(d->Editor(), Qt::Key_Return);
    Settle();
    EXPECT_TRUE(Same(Values(d), {1, 42.5, 3}));
    std::string name;
    d->GetUndoText(name);
    EXPECT_EQ(name, "Edit");
    d->Undo();
    EXPECT_TRUE(Same(Values(d), {1, 2, 3}));
}

TEST_F(SeriesEditorTest, FindsExactZeroAndMissingValues) {
    TestEditor* d = Open(Annual(2000), {1e-300, -1e-13, 5, NA, 0, 7});
    // Zero is matched exactly: 1e-300 and -1e-13 come first but are passed over, and the true zero
    // at entry 4 is found.
    EXPECT_EQ(d->FindEntry(0), 4);
    EXPECT_EQ(d->FindEntry(NA), 3);
    // Other values are matched with a small tolerance: this one is about 5e-13 away from 5 and
    // still finds it. A value with no match, such as 6 below, gives -1.
    EXPECT_EQ(d->FindEntry(5 * (1 + 1e-13)), 2);
    EXPECT_EQ(d->FindEntry(6), -1);
    // True goes to the largest value, 7 at entry 5, and false to the smallest, -1e-13 at entry 1.
    // The missing value at entry 3 counts for neither.
    d->GoToExtreme(true);
    EXPECT_EQ(d->current, 5);
    d->GoToExtreme(false);
    EXPECT_EQ(d->current, 1);
}

TEST_F(SeriesEditorTest, PastesOverAndPastTheLastValueAndUndoesInOneStep) {
    TestEditor* d = Open(Quarterly(1990, 1), {1, 2, 3});
    d->MoveCurrentTo(2);
    // The cells are taken row after row as one run of six values, whatever the grid's own row
    // length. The first replaces the 3 at entry 2 and the other five extend the series to entry 7;
    // "word" still takes up its place, as a missing value.
    d->PasteCells(TSEditDocument::CellsOfText("10\t20\t30\r\n40\tword\t60\r\n"));
    EXPECT_TRUE(Same(Values(d), {1, 2, 10, 20, 30, 40, NA, 60}));
    std::string name;
    d->GetUndoText(name);
    EXPECT_EQ(name, "Paste");
    d->Undo();
    EXPECT_TRUE(Same(Values(d), {1, 2, 3}));
    EXPECT_EQ(d->last, 2);
    // Empty cells and words are missing values.
    const auto cells = TSEditDocument::CellsOfText("1\t\t3\n");
    // The line end closes the row and does not start an empty second one.
    ASSERT_EQ(cells.size(), 1U);
    EXPECT_TRUE(Same(cells[0], {1, NA, 3}));
}

// Paste reads a worksheet, DIF or tab-separated text from the clipboard, in that order of
// preference, and writes its cells from the current entry on: a text cell is missing.
TEST_F(SeriesEditorTest, PastesWorksheetDifAndTextTables) {
    RegisterDataFormats();
    ExportTable table;
    // Without this the column names A and B could arrive as a row of cells of their own.
    table.headerRow = false;
    // The word cell carries a number of 0 that must not come through: it has to paste as missing.
    // The tiny value is compared exactly, so a format that rounds it away fails the test.
    table.columns = {{"A", {}}, {"B", {}}};
    table.rows = {{{"", 10, kExportNumber}, {"word", 0, kExportText}},
                  {{"", 0.000000015, kExportNumber}, {"", -2, kExportInteger}}};
    const struct {
        int clipboardKind;  // -1 text
        int format;
    } cases[] = {{4, kExportWks}, {5, kExportDif}, {-1, kExportTabText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TestEditor* d = Open(Undated(1), {1, 2, 3});
        d->MoveCurrentTo(1);
        const std::string bytes = ExportTableBytes(table, c.format);
        ASSERT_TRUE(c.clipboardKind < 0 ? SetClipboardText(bytes) : SetClipboardFormatData(c.clipboardKind, bytes));
        ASSERT_EQ(d->CanPaste(), 1);
        d->Paste();
        // The first value stays, 2 and 3 are overwritten and two entries are added.
        EXPECT_TRUE(Same(Values(d), {1, 10, NA, 0.000000015, -2})) << bytes;
    }
    // Texts take numbers with an exponent, as copies write them, and nothing else.
    EXPECT_TRUE(Same(TSEditDocument::CellsOfText("1.5e-08\t-2E+3\t1e\tinf\t0x10\te5\t1.5e-3x\n")[0],
                     {1.5e-08, -2000, NA, NA, NA, NA, NA}));
    // A worksheet goes before the text put with it.
    TestEditor* d = Open(Undated(1), {1});
    {
        EClipboard clipboard;
        ASSERT_TRUE(clipboard.Open());
        // Clears what the loop's last case left, so the clipboard holds just the two forms put
        // here. They disagree on purpose: had the text been used, the result would be 7 and 8.
        clipboard.Empty();
        clipboard.SetText("7\t8\n");
        clipboard.SetFormatData(4, ExportTableBytes(table, kExportWks));
        clipboard.Close();
    }
    d->Paste();
    EXPECT_TRUE(Same(Values(d), {10, NA, 0.000000015, -2}));
}

// View > Autocorrelations graphs the values as the editor holds them.
TEST_F(SeriesEditorTest, AutocorrelationsGraphTheEditedValues) {
    // Static so that the lambda below can reach it without a capture, which a plain function
    // pointer does not allow. It is cleared because it outlives a single run of the test.
    static std::vector<std::string> titles;
    titles.clear();
    // The global hook is put back straight after the command and before the ASSERT, which can
    // leave the test early and would otherwise leave the hook in place for later tests.
    const GraphFinishedFn kept = GraphFinished;
    GraphFinished = [](std::unique_ptr<PictureMem>, const std::string& title) { titles.push_back(title); };
    std::vector<double> values;
    // A wave with a slight trend, because the autocorrelations of a constant series would divide
    // by a variance of zero.
    for (int i = 0; i < 60; ++i) values.push_back(std::sin(i * 0.7) + 0.01 * i);
    TestEditor* d = Open(Undated(1), values);
    EXPECT_EQ(d->DoViewCommand(Cmd::Autocorrelations), 1);
    GraphFinished = kept;
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0], "Autocorrelations of X");
}

TEST_F(SeriesEditorTest, CopiesTheSelectionLaidOutLikeTheWindow) {
    TestEditor* d = Open(Quarterly(1990, 3), {1, 2, 3, 4, 5, 6});
    // With nothing selected there are no rows to copy.
    EXPECT_EQ(d->RowCount(0), 0);
    // Entries 0 and 1 fill the last two cells of the first row, so entry 2 begins the second. A
    // selection inside one row is cut to its own columns, here three.
    d->SelectEntries(2, 4);  // 1991:1 to 1991:3, one row
    ExportTable one = d->TakeExportTable(0);
    ASSERT_EQ(one.rows.size(), 1U);
    ASSERT_EQ(one.rows[0].size(), 3U);
    EXPECT_EQ(one.rows[0][0].value, 3);
    EXPECT_EQ(one.rows[0][2].value, 5);
    d->SelectAll();
    ExportTable all = d->TakeExportTable(0);
    // Over several rows the full width is kept: two blanks, 1 and 2, then 3, 4, 5 and 6.
    ASSERT_EQ(all.rows.size(), 2U);
    ASSERT_EQ(all.rows[0].size(), 4U);
    EXPECT_EQ(all.rows[0][0].kind, kExportText);  // before the first value
    EXPECT_EQ(all.rows[0][2].value, 1);
    EXPECT_EQ(all.rows[1][3].value, 6);
}

TEST_F(SeriesEditorTest, LayoutStepsAndItsDialog) {
    struct Case {
        const char* text;
        bool up;
        std::int64_t setting;
        const char* result;
    } perRow[] = {{"4", true, 4, "8"},  {"8", true, 4, "12"}, {"12", false, 4, "8"}, {"", true, 4, "1"},
                  {"1", false, 4, ""},  {"3", true, -1, "4"}, {"6", false, 4, "4"}};
    // With a setting of 4 the steps go to multiples of 4, so 6 goes down to 4; with -1, 3 goes up
    // to 4 by one. The empty field lies below 1. Here ok starts false, so each call has to set it.
    for (const Case& c : perRow) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        EXPECT_EQ(StepNumbersPerRow(c.text, c.up, c.setting, ok), c.result);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // The third argument is the smallest width: stepping down from it empties the field, and
    // stepping up from empty gives it back.
    EXPECT_EQ(StepWidthField("4", false, 4, ok), "");
    EXPECT_EQ(StepWidthField("", true, 0, ok), "0");
    EXPECT_EQ(StepWidthField("", true, 4, ok), "4");
    EXPECT_EQ(StepWidthField("9", false, 4, ok), "8");
    // The text is no whole number. As ok was true until now, the false checked next comes from
    // this call.
    StepWidthField("1e2", true, 4, ok);
    EXPECT_FALSE(ok);

    // The dialog: both widths empty is refused; then Numbers Per Row 2 and 3 decimals.
    TestEditor* d = Open(Monthly(1990, 1), {1.5, 2.25, 3});
    // Set up before ChangeLayout, because that call runs the dialog and returns only when it is
    // closed; the steps here run while it is open.
    WhenModal([](QWidget* w) {
        EDialog* dialog = DialogOfWindow(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ItemText(dialog->ItemOf("perRow")), "4");
        dialog->SetItemText(dialog->ItemOf("numberWidth"), "");
        dialog->SetItemText(dialog->ItemOf("decimalWidth"), "");
        // A failed Validate reports its alert and leaves the dialog open, so the fields can be
        // corrected below.
        EXPECT_EQ(dialog->Validate(), 0);
        dialog->SetItemText(dialog->ItemOf("perRow"), "2");
        // One width is enough: numberWidth stays empty and the dialog is accepted.
        dialog->SetItemText(dialog->ItemOf("decimalWidth"), "3");
        dialog->Close();
    });
    EXPECT_EQ(d->ChangeLayout(), 1);
    EXPECT_EQ(RecordedAlerts(), std::vector<std::string>{"Either Number Width or Decimal Width is Needed"});
    EXPECT_EQ(d->perRow, 2);
    EXPECT_EQ(d->decimalWidth, 3);
    EXPECT_EQ(d->ValueText(1.5), "1.500");
}

TEST_F(SeriesEditorTest, NameDialogRefusesBadNames) {
    struct Case {
        const char* typed;
        const char* alert;
    } cases[] = {{"1abc", "Start Name with Letter"}, {"gdp real", "Blank within Name"}, {"", "Name must be provided"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The alerts gather over the whole test, and each case compares the full list with a
        // single alert.
        RecordedAlerts().clear();
        std::string name;
        WhenModal([&](QWidget* w) {
            EDialog* dialog = DialogOfWindow(w);
            ASSERT_NE(dialog, nullptr);
            dialog->SetItemText(dialog->ItemOf("name"), c.typed);
            EXPECT_EQ(dialog->Validate(), 0);
            // The refused name leaves the dialog open, so it has to be cancelled for RunModal to
            // return, with 0. Close, used further down, accepts it and gives 1.
            dialog->Cancel();
        });
        EditNameDialogClass dialog(name);
        EXPECT_EQ(dialog.RunModal(), 0);
        EXPECT_EQ(RecordedAlerts(), std::vector<std::string>{c.alert});
    }
    std::string name;
    WhenModal([](QWidget* w) {
        EDialog* dialog = DialogOfWindow(w);
        dialog->SetItemText(dialog->ItemOf("name"), "gdp_1");
        dialog->Close();
    });
    EditNameDialogClass dialog(name);
    EXPECT_EQ(dialog.RunModal(), 1);
    // The accepted name comes back in capitals. Digits and underscores are fine after the first
    // letter.
    EXPECT_EQ(name, "GDP_1");
}

TEST_F(SeriesEditorTest, NewSeriesAreNamedInTurnAndSavedUnderTheNameGiven) {
    TheWorkspace().calendar = Quarterly(1980, 1);
    const std::string a = VoskTSEditDocument::NextNewSeriesName();
    const std::string b = VoskTSEditDocument::NextNewSeriesName();
    ASSERT_EQ(a.substr(0, 9), "NewSeries");
    // Only the step from one name to the next is checked, since the number it starts from may
    // depend on names handed out earlier in the same process.
    EXPECT_EQ(std::stoi(b.substr(9)), std::stoi(a.substr(9)) + 1);

    TestEditor* d = Open(CalendarStartingAt(1, TheWorkspace().calendar), {});
    // The editor opened with one missing value, so the paste replaces that and adds two more,
    // filling entries 1 to 3 of the workspace.
    d->PasteCells({{1.5, 2.5, 3.5}});
    d->answer = "";
    EXPECT_EQ(d->Save(), 0);  // the name dialog cancelled
    // A cancelled save must keep the modified mark, as the edits exist only in the editor.
    EXPECT_TRUE(d->IsModified());
    d->answer = "Z";
    ASSERT_EQ(d->Save(), 1);
    EXPECT_FALSE(d->IsModified());
    EXPECT_EQ(d->BuildTitle(), "Series Edit: Z");
    SERIES* z = FindSeriesByLabel("Z");
    ASSERT_NE(z, nullptr);
    // Series entries count from 1 and the editor's from 0, so the second value, 2.5, is at entry
    // 2.
    EXPECT_EQ(*SeriesEntryAddress(z, 2), 2.5);
    SymbolEntry* e = LookupSymbol("Z");
    ASSERT_NE(e, nullptr);
    // The symbol holds the series object itself, so looking up the name and searching the series
    // table lead to the same place.
    EXPECT_EQ(e->value, reinterpret_cast<EObject*>(z));
    // A new editor saved under the name of a series writes into that series.
    TestEditor* again = Open(CalendarStartingAt(1, TheWorkspace().calendar), {});
    again->PasteCells({{9.5}});
    again->answer = "Z";
    ASSERT_EQ(again->Save(), 1);
    // Saving under an existing name ties the editor to that series by its number.
    EXPECT_EQ(again->seriesNumber, SeriesNumberOf(z));
    EXPECT_EQ(*SeriesEntryAddress(z, 1), 9.5);
    EXPECT_EQ(*SeriesEntryAddress(z, 3), 3.5) << "the values past the editor's keep theirs";
    // A second Save writes into the same series.
    d->MoveCurrentTo(0);
    d->MissingValueCommand();
    ASSERT_EQ(d->Save(), 1);
    EXPECT_TRUE(IsMissingValue(*SeriesEntryAddress(z, 1)));
}

TEST_F(SeriesEditorTest, ANameHeldByAnythingButASeriesIsRefused) {
    DeclareSymbol("MAT", 0, kTypeRectReal, CreateObjectOfType(kTypeRectReal, kPoolPermanent), kScopeGlobal);
    TestEditor* d = Open(CalendarStartingAt(1, TheWorkspace().calendar), {4});
    // Marks the editor as modified, so the check after the refused save shows that the mark
    // survived.
    d->MissingValueCommand();
    d->answer = "MAT";
    EXPECT_EQ(d->Save(), 0);
    ASSERT_EQ(RecordedAlerts().size(), 1U);
    EXPECT_NE(RecordedAlerts()[0].find("101"), std::string::npos) << RecordedAlerts()[0];
    EXPECT_TRUE(d->IsModified());
    // The refusal must come before anything is changed: the matrix keeps its type and no series of
    // that name appears.
    EXPECT_EQ(LookupSymbol("MAT")->type, kTypeRectReal);
    EXPECT_EQ(FindSeriesByLabel("MAT"), nullptr);
}

TEST_F(SeriesEditorTest, UndatedAndDatedSeriesMakeTheRoundTrip) {
    // Undated: entries 5 to 9 open as five values and go back there.
    const Entry n = CreateSeries(1);
    SERIES* s = SeriesByNumber(n);
    s->SetName("U");
    EntryRange r;
    r.start = 3;
    r.end = 10;
    // Entries 3 to 10 are opened for writing, but just 5 to 9 get numbers, 50 to 90. The missing
    // ones at both ends are trimmed on reading, which leaves five values and a base of 5.
    EntryArray<double> v = PrepareSeriesForWriting(s, r);
    for (Entry e = 3; e <= 10; ++e) v[e] = e >= 5 && e <= 9 ? e * 10.0 : MissingValue;
    SeriesRead read = ReadSeriesForEditing(n);
    EXPECT_EQ(read.name, "U");
    ASSERT_EQ(read.values.size(), 5U);
    EXPECT_EQ(read.calendar.base, 5);
    TestEditor* d = Open(read.calendar, read.values);
    // With the number set, Save writes into this series; answer is empty, so a save that had to
    // ask for a name would return 0.
    d->seriesNumber = n;
    // The editor's entry 4 is the series' entry 9, as the base is 5.
    d->MoveCurrentTo(4);
    d->MissingValueCommand();
    // Goes back to the first value, so the paste lands on entry 5 of the series.
    d->StepCurrent(0, false);
    d->PasteCells({{-1}});
    ASSERT_EQ(d->Save(), 1);
    EXPECT_EQ(*SeriesEntryAddress(s, 5), -1);
    EXPECT_EQ(*SeriesEntryAddress(s, 8), 80);
    // A missing value at the end is written like any other; were it trimmed on saving, the old 90
    // would remain.
    EXPECT_TRUE(IsMissingValue(*SeriesEntryAddress(s, 9)));
    EXPECT_EQ(d->RowLabel(0), "5");

    // Dated: an insert at the start writes a missing value before the old start.
    TheWorkspace().calendar = Quarterly(1990, 1);
    const Entry m = CreateSeries(1);
    SERIES* q = SeriesByNumber(m);
    r.start = 3;
    r.end = 5;
    EntryArray<double> w = PrepareSeriesForWriting(q, r);
    for (Entry e = 3; e <= 5; ++e) w[e] = e;
    read = ReadSeriesForEditing(m);
    EXPECT_EQ(read.calendar.startPeriod, 3);
    TestEditor* e = Open(read.calendar, read.values);
    e->seriesNumber = m;
    e->MoveCurrentTo(0);
    ASSERT_TRUE(e->StepCurrent(-1, true));
    ASSERT_EQ(e->Save(), 1);
    // The added entry moves the start of the written range from 3 to 2, while the old values stay
    // at their entries.
    EXPECT_EQ(q->writtenFirst, 2);
    EXPECT_TRUE(IsMissingValue(*SeriesEntryAddress(q, 2)));
    EXPECT_EQ(*SeriesEntryAddress(q, 3), 3);
}

TEST_F(SeriesEditorTest, BrowseOnlyChangesNothing) {
    auto* d = new TestEditor;
    // Set before the values are loaded, which is why this test builds its editor by hand: Open has
    // no place for it.
    d->SetReadOnly(1);
    d->loaded = {1, 2};
    d->SetSeriesInfo("X", Annual(2000), 2);
    d->StartEditingSeries();
    d->BringToFront();
    Settle();
    EXPECT_EQ(d->BuildTitle(), "Series Edit: X (Browse Only)");
    d->InsertValueCommand();
    d->RemoveValueCommand();
    d->MissingValueCommand();
    d->PasteCells({{9, 9, 9}});
    // Stepping past the last value would normally add one; in browse mode it must not.
    d->StepCurrent(2, true);
    EXPECT_TRUE(Same(Values(d), {1, 2}));
    EXPECT_FALSE(d->CanUndo());
}

TEST_F(SeriesEditorTest, PrintsTheListingToPdf) {
    const std::string pdf = testing::TempDir() + "series_listing.pdf";
    // Removes a file left by an earlier run, so that finding one afterwards means this run printed
    // it.
    std::remove(pdf.c_str());
    setenv("VOSK_PRINT_TO_PDF", pdf.c_str(), 1);
    TestEditor* d = Open(Quarterly(1990, 3), {1.25, 2.5, 3.75});
    // The listing takes its first line from this field, which replaces the X given on opening.
    d->seriesName = "GDP";
    const std::vector<std::string> lines = d->ListingLines();
    ASSERT_GE(lines.size(), 4U);
    EXPECT_EQ(lines[0], "GDP");
    EXPECT_EQ(lines[1], "Quarterly Data From 1990:03 To 1991:01");
    d->Print();
    // Cleared before the checks below, which can leave the test early or skip it, so later tests
    // do not print to this file.
    unsetenv("VOSK_PRINT_TO_PDF");
    std::ifstream in(pdf, std::ios::binary);
    ASSERT_TRUE(in.good()) << pdf;
    // Reading the text back needs an outside program. Without it the test still checks that the
    // file exists and then skips the rest.
    if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    const std::string txt = pdf + ".txt";
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
    std::ifstream t(txt);
    std::stringstream text;
    text << t.rdbuf();
    EXPECT_NE(text.str().find("Quarterly Data From 1990:03 To 1991:01"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("3.75"), std::string::npos) << text.str();
}

}  // namespace
namespace {

// The grid is painted below the heading and the entry line (the heading's drawing once gave
// the paint's context away, and the table went unpainted).
TEST_F(SeriesEditorTest, PaintsTheGridBelowItsHeading) {
    TestEditor* d = Open(Annual(2000), {1.25, 2.5, 3.75});
    QWidget* view = d->Window()->View();
    view->repaint();
    const QImage image = view->grab().toImage();
    const QColor base = view->palette().color(QPalette::Base);
    // The cell's rectangle is in the grid's own coordinates and has to be moved into the window's
    // before it can be compared with pixels of the grabbed image.
    const WinRect w = d->ZoneToWindowRect(d->PlacedCellRect(0, 1));
    // Counts the pixels in the cell that differ from the background.
    int inked = 0;
    for (int x = w.left; x < w.right; ++x)
        for (int y = w.top; y < w.bottom; ++y)
            if (image.pixelColor(x, y) != base) ++inked;
    EXPECT_GT(inked, 10) << "the second value's cell is blank";
    EXPECT_EQ(Cell(d, 0, 1), "2.50");
}

}  // namespace

// The editor's View > Statistics (and its toolbar button) shows the statistics of the
// values as edited, in a report window of their own; a refused typed value opens nothing.
TEST_F(SeriesEditorTest, StatisticsShowTheEditedValues) {
    TestEditor* d = Open(Quarterly(1990, 1), {1, 2, 3, 4});
    d->MoveCurrentTo(3);
    // Replaces the 4, so the mean goes from 2.5 to (1 + 2 + 3 + 10) / 4 = 4.
    d->PasteCells({{10}});
    // Collects anew at each call, so a count always reflects the documents open at that moment;
    // the cast leaves out the editor itself.
    const auto reports = [&] {
        std::vector<EReport*> out;
        for (EDocument* doc : app->Documents())
            if (auto* r = dynamic_cast<EReport*>(doc)) out.push_back(r);
        return out;
    };
    EXPECT_EQ(d->DoViewCommand(Cmd::Statistics), 1);
    ASSERT_EQ(reports().size(), 1u);
    EReport* r = reports().front();
    EXPECT_STREQ(r->Title(), "Statistics: X");
    // The mean of 1, 2, 3 and 10 is somewhere in the table.
    bool mean = false;
    std::int64_t rows = 0, columns = 0;
    r->GetDimensions(rows, columns);
    for (std::int64_t row = 0; row < rows; ++row)
        for (std::int64_t column = 0; column < columns; ++column) {
            double v = 0;
            // Cells that give no number are skipped. The exact comparison works because 16 / 4 has
            // no rounding error.
            if (r->GetCellValue(row, column, v) == 1 && v == 4.0) mean = true;
        }
    EXPECT_TRUE(mean);
    // The button opens a second report beside the first instead of reusing its window.
    d->DoDocumentCommand(17);
    EXPECT_EQ(reports().size(), 2u) << "the toolbar's Statistics";
}
