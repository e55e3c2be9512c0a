// The data list: row texts, the filter and its comment terms, sorting, deletion, additions,
// renames, the value search and undo of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/missing.h"
#include "formats/reader.h"
#include "formats/writer.h"
#include "framework/exportdoc.h"
#include "tests/common/calendars.h"
#include "tests/common/tempfile.h"
#include "windows/dataedit.h"
#include "windows/datatransfer.h"
#include "windows/datalist.h"
#include "windows/importguess.h"
#include "formats/cells.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The start date is stored twice: as year, month and day fields, with the month in startPeriod,
// and as the day number in base. Both come from the same arguments, so they cannot disagree.
// Callers pass a day-based type; for period calendars the tests use PeriodsPerYear instead.
CalendarInfo DayBased(int type, int frequency, int year, int month, int day) {
    CalendarInfo c;
    c.type = static_cast<std::int16_t>(type);
    c.frequency = frequency;
    c.startYear = static_cast<std::int16_t>(year);
    c.startPeriod = static_cast<std::int16_t>(month);
    c.startDay = static_cast<std::int16_t>(day);
    c.base = static_cast<std::int32_t>(DayNumber(year, month, day));
    return c;
}

// Nothing compares count with values.size(), so a caller that passes values must keep the two
// equal. A null comment leaves the comment fields at their defaults. The vector is taken by value
// so that it can be moved into the entry.
DataEntry Series(const char* name, CalendarInfo c, std::int64_t count, const char* comment = nullptr,
                 std::vector<double> values = {}) {
    DataEntry e;
    e.name = name;
    e.calendar = c;
    e.count = count;
    if (comment) {
        e.commentCount = 1;
        e.comment1 = comment;
    }
    // An empty vector leaves hasPending unset: the entry then states a count but carries no
    // values, which is enough for tests of row texts, filters and names.
    if (!values.empty()) {
        e.hasPending = true;
        e.pending = std::move(values);
    }
    return e;
}

// Walks the displayed rows, not the stored entries. Rows count from 0, and RowEntry turns a row
// into the entry number, which counts from 1. The result therefore shows filter and sort order,
// and a test has to call ApplyFilter after a change before it looks here.
std::vector<std::string> Names(const DataList& list) {
    std::vector<std::string> names;
    for (std::int64_t r = 0; r < list.RowCount(); ++r) names.push_back(list.Entry(list.RowEntry(r)).name);
    return names;
}

// Starts by clearing the selection, so the given names replace what was selected before. The
// comparison is exact in case, and a name that no displayed row has is passed over silently, so
// the rows must be up to date first.
void SelectByName(DataList& list, const std::vector<std::string>& names) {
    list.SelectAll(false);
    for (std::int64_t r = 0; r < list.RowCount(); ++r)
        for (const std::string& n : names)
            if (list.Entry(list.RowEntry(r)).name == n) list.SelectRow(r, true);
}

}  // namespace

TEST(DataListRows, TextOfEachKindOfEntry) {
    struct Case {
        DataEntry entry;
        const char* text;
    };
    // The last date is the start plus count - 1 periods: six quarters from 1990:03 run 90:3, 90:4,
    // 91:1, 91:2, 91:3, 91:4 and end at 1991:04, and two entries seven days apart from January 1
    // end on January 8. Period and undated ranges have two spaces between their ends, day-based
    // ranges have one. The tab before the comment stays even when there is no comment.
    const Case cases[] = {
        {Series("M1", PeriodsPerYear(12, 1990, 1), 12, "money"), "M1\t12\tM\t1990:01  1990:12\tmoney"},
        {Series("Q", PeriodsPerYear(4, 1990, 3), 6), "Q\t6\tQ\t1990:03  1991:04\t"},
        {Series("D", DayBased(kCalDaysPerWeek, 7, 1990, 1, 1), 31), "D\t31\tD\t1990:01:01 1990:01:31\t"},
        {Series("EMPTY", PeriodsPerYear(4, 1990, 1), 0, "none yet"), "EMPTY\t0\tQ\tNo Data\tnone yet"},
        {Series("U", CalendarInfo{}, 5), "U\t5\tU\t1  5\t"},
        {Series("W", DayBased(kCalEveryNDays, 7, 1990, 1, 1), 2), "W\t2\tW\t1990:01:01 1990:01:08\t"},
    };
    for (const Case& c : cases) EXPECT_EQ(DataRowText(c.entry), c.text) << c.entry.name;
}

TEST(DataListFilter, CommentWordsCutIntoTerms) {
    using Terms = std::vector<std::string>;
    // A quoted phrase stays one term with its inner space, and the quotes themselves are dropped.
    EXPECT_EQ(TokenizeCommentWords("ca \"real wage\""), (Terms{"ca", "real wage"}));
    // Single quotes work like double ones, and a closing quote ends the term even with no blank
    // after it, so the d that follows 'b c' becomes a term of its own. Leading, repeated and
    // trailing blanks produce no empty terms.
    EXPECT_EQ(TokenizeCommentWords("  a  'b c'd "), (Terms{"a", "b c", "d"}));
    // A quote that is not closed takes the rest of the text as its term.
    EXPECT_EQ(TokenizeCommentWords("x \"open to end"), (Terms{"x", "open to end"}));
    EXPECT_EQ(TokenizeCommentWords("   "), Terms{});
}

TEST(DataListFilter, EachTestListsWhatItShould) {
    // The six entries are chosen so that each filter separates them differently. GDP runs from
    // 1990:01 to 1991:04, GDPQ from 1991:01 to 1992:04 and X1 through the months of 1991; XA is
    // undated, and W1 and W7 hold ten weeks each in the two weekly encodings.
    DataList list;
    list.AppendEntry(Series("GDP", PeriodsPerYear(4, 1990, 1), 8, "Real GDP, CA"), 0, 1);
    list.AppendEntry(Series("GDPQ", PeriodsPerYear(4, 1991, 1), 8, "ca: REAL WAGE index"), 0, 2);
    list.AppendEntry(Series("X1", PeriodsPerYear(12, 1991, 1), 12, "wage real ca"), 0, 3);
    list.AppendEntry(Series("XA", CalendarInfo{}, 10), 0, 4);
    list.AppendEntry(Series("W1", DayBased(kCalDaysPerWeek, 1, 1989, 1, 2), 10), 0, 5);
    list.AppendEntry(Series("W7", DayBased(kCalEveryNDays, 7, 1985, 1, 2), 10), 0, 6);
    using Names_ = std::vector<std::string>;
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(ListFilter&);
        Names_ listed;
    };
    // Without a sort order the rows keep entry order. The phrase case rejects GDP, which lacks
    // "wage", and X1, which has the words in another order. An empty word list matches nothing,
    // while the undated XA passes both year tests. GDP meets "end >= 1991" because its eighth
    // quarter is 1991:04. Sorting by comment puts the entries without one first, in entry order,
    // and then compares case: "Real" comes before "ca" because capitals sort ahead of small
    // letters.
    const Case cases[] = {
        {"name GDP", [](ListFilter& f) { f.nameTest = true; f.pattern = "GDP"; }, {"GDP"}},
        {"name GDP*", [](ListFilter& f) { f.nameTest = true; f.pattern = "gdp*"; }, {"GDP", "GDPQ"}},
        {"name X#", [](ListFilter& f) { f.nameTest = true; f.pattern = "X#"; }, {"X1"}},
        {"quoted phrase", [](ListFilter& f) { f.commentTest = true; f.words = "ca \"real wage\""; }, {"GDPQ"}},
        {"empty words", [](ListFilter& f) { f.commentTest = true; f.words = ""; }, {}},
        {"start <= 1990", [](ListFilter& f) { f.startTest = true; f.startYear = 1990; }, {"GDP", "XA", "W1", "W7"}},
        {"end >= 1991", [](ListFilter& f) { f.endTest = true; f.endYear = 1991; }, {"GDP", "GDPQ", "X1", "XA"}},
        {"monthly", [](ListFilter& f) { f.frequencyTest = true; f.frequency = FilterFrequency(1); }, {"X1"}},
        // Both encodings of weekly data are listed under Weekly.
        {"weekly", [](ListFilter& f) { f.frequencyTest = true; f.frequency = FilterFrequency(5); }, {"W1", "W7"}},
        {"sort only", [](ListFilter& f) { f.sortOrder = 1; }, {"GDP", "GDPQ", "W1", "W7", "X1", "XA"}},
        {"by frequency", [](ListFilter& f) { f.sortOrder = 2; }, {"X1", "GDP", "GDPQ", "XA", "W1", "W7"}},
        {"by comment", [](ListFilter& f) { f.sortOrder = 3; }, {"XA", "W1", "W7", "GDP", "GDPQ", "X1"}},
    };
    for (const Case& c : cases) {
        // A fresh filter for each case keeps the tests and sort order set by one case from leaking
        // into the next.
        list.Filter() = ListFilter{};
        c.set(list.Filter());
        list.ApplyFilter();
        EXPECT_EQ(Names(list), c.listed) << c.what;
    }
}

TEST(DataListEdits, DeleteThenUndoRestoresTheRowAtItsPlace) {
    DataList list;
    // The entries are numbered 1, 2 and 3 in the order they are appended, which is why B is looked
    // up as Entry(2) further down.
    for (const char* n : {"A", "B", "C"}) list.AppendEntry(Series(n, PeriodsPerYear(1, 1990, 1), 3), 0, 1);
    list.ApplyFilter();
    SelectByName(list, {"B"});
    EXPECT_EQ(list.DeleteSelected(), 1);
    // Deleting changes the entry; the rows are rebuilt by ApplyFilter, so it follows each delete,
    // Undo and Redo before the names are compared.
    list.ApplyFilter();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C"}));
    std::string text;
    ASSERT_TRUE(list.GetUndoText(text));
    EXPECT_EQ(text, "Deletion");
    list.Undo();
    // The list counts as changed after the Undo even though the state of the restored entry is
    // back to 0.
    EXPECT_TRUE(list.changed);
    list.ApplyFilter();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(list.Entry(2).state, 0);
    list.Redo();
    list.ApplyFilter();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "C"}));
    // Nothing selected: nothing deleted, no action.
    list.SelectAll(false);
    EXPECT_EQ(list.DeleteSelected(), 0);
}

TEST(DataListEdits, AdditionsReplaceAnEntryOfTheSameNameInAnyCase) {
    DataList list;
    // The last argument, 7, is kept as the entry's sourceRecord. It is unusual on purpose, so that
    // the check after the replacement shows the old record number was carried over.
    list.AppendEntry(Series("GDP", PeriodsPerYear(4, 1990, 1), 2, nullptr, {1, 2}), 0, 7);
    // Everything between BeginAction and EndAction forms one undo step; that is why the single
    // Undo below reverts both the replacement and the new entry.
    list.BeginAction("Additions");
    // The result is the entry number used. "gdp" finds GDP and takes its place as entry 1, while
    // CPI matches nothing and is appended as entry 2.
    EXPECT_EQ(list.AddEntryFrom(Series("gdp", PeriodsPerYear(4, 1991, 1), 3, nullptr, {4, 5, 6})), 1);
    EXPECT_EQ(list.AddEntryFrom(Series("CPI", PeriodsPerYear(12, 1990, 1), 1, nullptr, {9})), 2);
    list.EndAction();
    ASSERT_EQ(list.Entries().size(), 2u);
    // A replacement is marked as changed in header and values, not as new, and still points to
    // source record 7. An entry with no predecessor gets kEntryNew instead.
    EXPECT_EQ(list.Entry(1).state, kEntryHeaderChanged | kEntryValuesChanged);
    EXPECT_EQ(list.Entry(1).sourceRecord, 7);
    EXPECT_EQ(list.EntryValues(1), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(list.Entry(2).state, kEntryNew);
    list.ApplyFilter();
    EXPECT_EQ(list.RowCount(), 2);
    // One Undo takes back both additions: the new entry is gone, the old one is back.
    list.Undo();
    list.ApplyFilter();
    EXPECT_EQ(Names(list), std::vector<std::string>{"GDP"});
    EXPECT_EQ(list.Entry(1).count, 2);
    EXPECT_EQ(list.Entry(1).state, 0);
    // A deleted entry takes part in the look-up: re-adding it replaces it (state 3).
    list.ApplyFilter();
    SelectByName(list, {"GDP"});
    list.DeleteSelected();
    list.AddEntryFrom(Series("Gdp", PeriodsPerYear(4, 1990, 1), 1, nullptr, {1}));
    // The count stays at 2: Gdp takes over the slot of the deleted GDP, and the CPI entry that was
    // undone still holds its own slot although no row shows it. Entry numbers therefore stay
    // stable, and Entries().size() is not the number of visible series.
    EXPECT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(list.Entry(1).state, 3);
}

TEST(DataListEdits, RenameChecksNamesAndCancelKeepsEarlierRenames) {
    DataList list;
    for (const char* n : {"A", "B", "C", "TAKEN"}) list.AppendEntry(Series(n, PeriodsPerYear(1, 1990, 1), 3), 0, 1);
    list.ApplyFilter();
    // CheckRename receives the name by reference and the number of the entry being renamed. An
    // empty result means the name is accepted; otherwise the result is the message to show.
    std::string name = "taken";
    EXPECT_EQ(list.CheckRename(name, 1), "Series Already Exists");
    name = "Taken";
    EXPECT_EQ(list.CheckRename(name, 4), "");  // its own name in other letters
    // An accepted name comes back in capitals, so a caller has to use the variable after the check
    // and not the text it passed in.
    EXPECT_EQ(name, "TAKEN");
    name = "1abc";
    // A name may not begin with a digit. The wording of the message is left open here; only its
    // presence is checked.
    EXPECT_NE(list.CheckRename(name, 1), "");
    name = "";
    EXPECT_EQ(list.CheckRename(name, 1), "Name must be provided");

    SelectByName(list, {"A", "B", "C"});
    int asked = 0;
    // The callback is asked once per selected entry and edits the record it is given. Returning
    // false stops the whole run: A is renamed, B is refused and C is never asked about, so asked
    // ends at 2 and renamed at 1.
    const int renamed = list.RenameSelected([&](DataEntry& e) {
        if (++asked == 2) return false;  // Cancel on the second
        e.name = "ALPHA";
        e.comment1 = "renamed";
        return true;
    });
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(list.Entry(1).name, "ALPHA");
    // The callback filled in comment1 but did not touch commentCount, so the count of 1 is worked
    // out by RenameSelected from the comment lines.
    EXPECT_EQ(list.Entry(1).commentCount, 1);
    EXPECT_EQ(list.Entry(1).state, kEntryHeaderChanged);
    EXPECT_EQ(list.Entry(2).name, "B");
    std::string text;
    list.GetUndoText(text);
    EXPECT_EQ(text, "Series Rename");
    // A run that was cancelled halfway is still an undoable action for the renames it completed.
    list.Undo();
    EXPECT_EQ(list.Entry(1).name, "A");
    EXPECT_EQ(list.Entry(1).state, 0);
}

TEST(DataListEdits, FindAndTypeAhead) {
    DataList list;
    // Entry order and name order are opposite here: B is entry 1 but row 1, and A is entry 2 but
    // row 0. Each series holds a missing value and 0.5, at different positions, so the observation
    // number tells which series was found.
    list.AppendEntry(Series("B", PeriodsPerYear(1, 1990, 1), 3, nullptr, {1, MissingValue, 0.5}), 0, 1);
    list.AppendEntry(Series("A", PeriodsPerYear(1, 1990, 1), 3, nullptr, {7, 0.5, MissingValue}), 0, 2);
    list.Filter().sortOrder = 1;
    list.ApplyFilter();
    std::int64_t row = -1, obs = -1;
    // The search follows the displayed rows, so A comes first although it was appended second.
    // Observations count from 1: its missing value is the third.
    ASSERT_TRUE(list.FindValue(MissingValue, row, obs));
    EXPECT_EQ(list.Entry(list.RowEntry(row)).name, "A");
    EXPECT_EQ(obs, 3);
    ASSERT_TRUE(list.FindValue(0.5, row, obs));
    // Position 2 can only be A's 0.5, since B has it at 3. The second search therefore begins
    // again at the top and does not continue after the previous hit at A's observation 3.
    EXPECT_EQ(obs, 2);
    // A successful search also selects the row it found.
    EXPECT_TRUE(list.RowSelected(row));
    EXPECT_FALSE(list.FindValue(2.0, row, obs));
    EXPECT_EQ(list.TypeAheadRow("b"), 1);
    EXPECT_EQ(list.TypeAheadRow("a"), 0);
    // Type-ahead relies on the rows being in name order. Under another sort order it answers -1,
    // even for a name that is in the list.
    list.Filter().sortOrder = 2;
    list.ApplyFilter();
    EXPECT_EQ(list.TypeAheadRow("b"), -1);
}

TEST(DataListEdits, Y2KUpdateAndRedate) {
    DataList list;
    // A start year of 95 stands for a year stored with two digits. The other two entries must come
    // through untouched: one already has four digits, the other has no dates.
    list.AppendEntry(Series("TWO", PeriodsPerYear(1, 95, 1), 3), 0, 1);
    list.AppendEntry(Series("FOUR", PeriodsPerYear(1, 1995, 1), 3), 0, 1);
    list.AppendEntry(Series("UND", CalendarInfo{}, 3), 0, 1);
    list.ApplyFilter();
    list.SelectAll();
    // All three entries are selected, but only TWO is altered: 95 becomes 1995. FOUR keeps state
    // 0, so an entry that needs no update is not marked as changed.
    list.Y2KUpdate();
    EXPECT_EQ(list.Entry(1).calendar.startYear, 1995);
    EXPECT_EQ(list.Entry(2).calendar.startYear, 1995);
    EXPECT_EQ(list.Entry(2).state, 0);
    EXPECT_EQ(list.Entry(3).calendar.startYear, CalendarInfo{}.startYear);
    list.Undo();
    EXPECT_EQ(list.Entry(1).calendar.startYear, 95);
    SelectByName(list, {"UND"});
    // Redating swaps the calendar and keeps the count: three observations from 2000:02 cover
    // quarters 2, 3 and 4. The values are not involved, so only the header flag is set.
    list.RedateSelected(PeriodsPerYear(4, 2000, 2));
    EXPECT_EQ(DataRowText(list.Entry(3)), "UND\t3\tQ\t2000:02  2000:04\t");
    EXPECT_EQ(list.Entry(3).state, kEntryHeaderChanged);
}

// The contents dialog: typing ticks the test in front of the field, a ticked year must be a
// number of at least 1, OK writes the filter and remembers the shared choices.
TEST(DataListContents, DialogSetsTheFilterAndRemembersItsChoices) {
    CollectAlerts();
    ListFilter filter;
    // RunScripted takes the call that opens the dialog and the script that operates it, and
    // returns the dialog's result: 1 for OK, 0 for Cancel.
    EXPECT_EQ(RunScripted([&] { return RunContentsDialog(filter); },
                          [](DialogDriver& d) {
                              EXPECT_EQ(d.Text("pattern"), "*");
                              // These first expectations need remembered choices that no earlier
                              // dialog has altered, since the choices outlive the dialog that made
                              // them.
                              EXPECT_EQ(d.Text("sort"), "Name");  // remembered sort order at first
                              d.SetText("pattern", "GDP*");
                              EXPECT_TRUE(d.Checked("nameTest"));
                              d.SetText("pattern", "");
                              EXPECT_FALSE(d.Checked("nameTest"));
                              d.SetText("pattern", "GDP*");
                              d.SetText("words", "ca \"real wage\"");
                              // Index 5 is Weekly, as the second dialog shows. Choosing a
                              // frequency also turns its test on; no separate box is ticked here,
                              // yet frequencyTest is expected to be set afterwards.
                              d.SelectCombo("frequency", 5);
                              d.Click("startTest");  // ticked with an empty year: refused
                              d.OK();
                              EXPECT_TRUE(d.IsOpen());
                              d.SetText("startYear", "0");
                              d.OK();
                              EXPECT_TRUE(d.IsOpen());
                              d.SetText("startYear", "1990");
                              d.SelectCombo("sort", 2);
                              d.OK();
                          }),
              1);
    // One alert for each refused OK, in order: first the empty year, then the year 0. The third OK
    // adds none.
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_EQ(Alerts()[0], "Value must be provided");
    EXPECT_EQ(Alerts()[1], "Value is too Small");
    EXPECT_TRUE(filter.nameTest);
    EXPECT_EQ(filter.pattern, "GDP*");
    EXPECT_TRUE(filter.commentTest);
    EXPECT_EQ(filter.words, "ca \"real wage\"");
    EXPECT_TRUE(filter.frequencyTest);
    EXPECT_TRUE(SameListFrequency(filter.frequency, DayBased(kCalDaysPerWeek, 1, 1990, 1, 1)));
    EXPECT_TRUE(filter.startTest);
    EXPECT_EQ(filter.startYear, 1990);
    EXPECT_EQ(filter.sortOrder, 2);
    // Cancel changes nothing; the next dialog offers the remembered year and order, and the
    // window's own name test.
    const ListFilter before = filter;
    EXPECT_EQ(RunScripted([&] { return RunContentsDialog(filter); },
                          [](DialogDriver& d) {
                              EXPECT_EQ(d.Text("startYear"), "1990");
                              EXPECT_TRUE(d.Checked("startTest"));
                              EXPECT_EQ(d.Text("sort"), "Frequency");
                              EXPECT_EQ(d.Text("frequency"), "Weekly");
                              EXPECT_EQ(d.Text("pattern"), "GDP*");
                              d.Cancel();
                          }),
              0);
    EXPECT_EQ(filter.pattern, before.pattern);
    EXPECT_EQ(filter.sortOrder, before.sortOrder);
    // A list of the other ListFilter's own: its name test is off, the shared choices shown.
    ListFilter other;
    // A filter that has not been used takes the year, frequency and sort order from the remembered
    // choices but not the name pattern. The script clears just the shared ones, and after that
    // AnyTest has to be false.
    RunScripted([&] { return RunContentsDialog(other); }, [](DialogDriver& d) {
        EXPECT_FALSE(d.Checked("nameTest"));
        EXPECT_TRUE(d.Checked("startTest"));
        d.Click("startTest");
        d.SelectCombo("frequency", 0);
        d.SelectCombo("sort", 0);
        d.OK();
    });
    EXPECT_FALSE(other.AnyTest());
    EXPECT_EQ(other.sortOrder, 0);
}

// The export dialog: down the page with dates at first, then what was chosen last; Cancel
// abandons and remembers nothing.
TEST(DataListExport, DialogOffersTheLastLayout) {
    CopyTableOptions options;
    EXPECT_EQ(RunScripted([&] { return RunExportDialog(options); },
                          [](DialogDriver& d) {
                              // The starting state holds as long as no earlier export dialog has
                              // been confirmed, because the remembered layout passes from one
                              // dialog to the next.
                              EXPECT_TRUE(d.Checked("down"));
                              EXPECT_FALSE(d.Checked("across"));
                              EXPECT_TRUE(d.Checked("dates"));
                              // Down and across exclude each other: clicking one clears the other.
                              // Dates is an independent box that each click toggles.
                              d.Click("across");
                              d.Click("dates");
                              EXPECT_TRUE(d.Checked("across"));
                              EXPECT_FALSE(d.Checked("down"));
                              d.OK();
                          }),
              1);
    // Organization 1 is across and 0 is down; dates is 1 or 0 for with or without.
    EXPECT_EQ(options.organization, 1);
    EXPECT_EQ(options.dates, 0);
    CopyTableOptions other;
    EXPECT_EQ(RunScripted([&] { return RunExportDialog(other); },
                          [](DialogDriver& d) {
                              EXPECT_TRUE(d.Checked("across"));
                              EXPECT_FALSE(d.Checked("dates"));
                              d.Click("down");
                              d.Click("dates");
                              d.Cancel();
                          }),
              0);
    // The second dialog was switched to down with dates and then cancelled, so the remembered
    // layout must still be the one confirmed in the first.
    EXPECT_EQ(RememberedExportLayout().organization, 1);
    EXPECT_EQ(RememberedExportLayout().dates, 0);
}

namespace {

// Two missing values count as equal, a missing value against a number does not. Numbers may differ
// by 1e-9 of the value in b, which is the expected side: 4e6 allows 0.004, 0.001 allows 1e-12, and
// a zero in b demands an exact match. The sizes are compared first so that b[i] stays within
// range.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (IsMissingValue(a[i]) != IsMissingValue(b[i]) || (!IsMissingValue(a[i]) && std::fabs(a[i] - b[i]) > 1e-9 * std::fabs(b[i])))
            return false;
    return true;
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened yields an
// empty string, not an error.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Two selected series exported in each format the list offers, then read back (by the
// project's readers where the format has one) into a second list: same names, calendar,
// counts and values; HTML and TeX hold the numbers as text.
TEST(DataListTransfer, ExportsAndReadsBackEveryFormat) {
    CollectAlerts();
    DataList list;
    // The values mix a fraction, a negative, a large and a very small number and a missing value,
    // since formats differ in how they store these. Six quarters from 1990:01 end at 1991:02, the
    // range expected after reading back.
    list.AppendEntry(Series("GDP", PeriodsPerYear(4, 1990, 1), 6, "output", {1.5, 2.25, -3, 4e6, 5.125, 6}), 0, 0);
    list.AppendEntry(Series("CPI", PeriodsPerYear(4, 1990, 1), 6, nullptr, {100, 101.5, MissingValue, 103, 104.75, 0.001}), 0, 0);
    // LEFT is never selected. It would show up as a third row if an export took the whole list
    // instead of the selection.
    list.AppendEntry(Series("LEFT", PeriodsPerYear(4, 1990, 1), 2, nullptr, {9, 9}), 0, 0);
    list.ApplyFilter();
    SelectByName(list, {"GDP", "CPI"});
    const std::vector<DataEntry> chosen = list.SelectedSeries();
    ASSERT_EQ(chosen.size(), 2u);
    struct Format {
        DataFormatCode code;
        const char* extension;
        bool readable;
    };
    const Format formats[] = {{kFormatXls, "xls", true},  {kFormatVosk, "vkd", true}, {kFormatWks, "wks", true},
                              {kFormatCdf, "csv", true},  {kFormatTsd, "tsd", true},  {kFormatPrn, "prn", true},
                              {kFormatTex, "tex", false}, {kFormatPortable, "por", true}, {kFormatHtml, "htm", false},
                              {kFormatDbf, "dbf", true},  {kFormatDif, "dif", true}};
    for (const Format& f : formats) {
        const std::string path = testsupport::TempFilePath("datalist_two." + std::string(f.extension));
        int asked = 0;
        // Stands in for the layout question: down the page with dates, so that a table file
        // carries the calendar needed for reading back. Returning 1 accepts the layout, 0 would
        // cancel the export.
        const auto layout = [&](CopyTableOptions& o) {
            ++asked;
            o.organization = 0;
            o.dates = 1;
            return 1;
        };
        // Starts as false so that the check below proves the writer reported success.
        // RunReportingByAlert itself says whether the call got through without an error; if not,
        // the last alert is added to the failure text.
        bool written = false;
        ASSERT_TRUE(RunReportingByAlert([&] { written = WriteSeriesToFile(chosen, f.code, path, layout); }))
            << f.extension << ": " << (Alerts().empty() ? "" : Alerts().back());
        ASSERT_TRUE(written) << f.extension;
        if (!f.readable) {
            const std::string text = FileText(path);
            for (const char* s : {"GDP", "CPI", "2.25", "101.5", "104.75"}) EXPECT_NE(text.find(s), std::string::npos) << f.extension << " " << s;
            // Setting the environment variable VOSK_KEEP_EXPORTS leaves the files in place so that
            // they can be opened and inspected by hand.
            if (!std::getenv("VOSK_KEEP_EXPORTS")) std::remove(path.c_str());
            continue;
        }
        std::vector<DataEntry> read;
        ASSERT_TRUE(RunReportingByAlert([&] { read = ReadSeriesFromFile(path, f.code); }))
            << f.extension << ": " << (Alerts().empty() ? "" : Alerts().back());
        DataList back;
        back.ImportEntries(read);
        back.ApplyFilter();
        ASSERT_EQ(back.RowCount(), 2) << f.extension;
        for (const DataEntry& want : chosen) {
            // The series are looked up by name, so a format may return them in another order. The
            // ASSERT on the iterator must come before got is dereferenced.
            const auto got = std::find_if(back.Entries().begin(), back.Entries().end(),
                                          [&](const DataEntry& e) { return e.name == want.name; });
            ASSERT_NE(got, back.Entries().end()) << f.extension << " " << want.name;
            EXPECT_EQ(got->count, want.count) << f.extension << " " << want.name;
            EXPECT_EQ(EntryDatesText(*got), "1990:01  1991:02") << f.extension << " " << want.name;
            EXPECT_TRUE(SameValues(got->pending, want.pending)) << f.extension << " " << want.name;
        }
        if (!std::getenv("VOSK_KEEP_EXPORTS")) std::remove(path.c_str());
        // One Undo takes the whole import back.
        back.Undo();
        back.ApplyFilter();
        EXPECT_EQ(back.RowCount(), 0) << f.extension;
    }
}

// A table writer whose layout question is cancelled writes nothing and leaves the file
// that was there as it was.
TEST(DataListTransfer, CancelledLayoutLeavesTheFileAlone) {
    CollectAlerts();
    const std::string path = testsupport::TempFilePath("datalist_kept.xls");
    { std::ofstream(path) << "before"; }
    const std::vector<DataEntry> one = {Series("A", PeriodsPerYear(1, 1990, 1), 2, nullptr, {1, 2})};
    // Starts as true so that the false expected below can only have been set by the writer.
    // Cancelling is not an error: RunReportingByAlert still returns true.
    bool written = true;
    ASSERT_TRUE(RunReportingByAlert([&] { written = WriteSeriesToFile(one, kFormatXls, path, [](CopyTableOptions&) { return 0; }); }));
    EXPECT_FALSE(written);
    EXPECT_EQ(FileText(path), "before");
    // No half-written companion file may remain beside the target either.
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
    std::remove(path.c_str());
}

// The import dialog's guess of the date form, from the statistics a scan of the strings
// keeps; the compaction offer; the bounds left in the reader.
TEST(DataListImport, GuessesTheDateFormFromTheScan) {
    // Each call begins with fresh statistics, so one set of strings cannot influence the guess for
    // the next. The collecting flag is set before the first string is classified, and the guess is
    // made from the statistics alone, not from the strings.
    auto scan = [](std::vector<std::string> texts) {
        DateStatistics st;
        st.collecting = true;
        for (const std::string& t : texts) ClassifyCellText(t.c_str(), &st);
        return GuessDateForm(st);
    };
    std::vector<std::string> quarters, monthsFirst, daysFirst, yearFirst, twoYears, monthly, noDates;
    // The largest value of a component is what separates the forms: here the second part runs to 4
    // and is read as a quarter, while in the monthly strings it runs to 12 and is read as a month.
    for (int y = 1990; y <= 1999; ++y)
        for (int q = 1; q <= 4; ++q) quarters.push_back(std::to_string(y) + ":" + std::to_string(q));
    // A part that runs to 31 cannot be a month, which settles day against month: in 1/31/1990 the
    // middle part is the day, in 31.12.1990 the first part is.
    for (int d = 1; d <= 31; ++d) {
        monthsFirst.push_back("1/" + std::to_string(d) + "/1990");
        daysFirst.push_back(std::to_string(d) + ".12.1990");
        yearFirst.push_back("1990-03-" + std::to_string(d));
    }
    monthsFirst.push_back("2/1/1990");
    daysFirst.push_back("1.1.1991");
    for (int m = 1; m <= 12; ++m) monthly.push_back("1995/" + std::to_string(m));
    for (int k = 0; k < 5; ++k) twoYears.push_back(std::to_string(1990 + k) + ":" + std::to_string(40 + k));
    noDates = {"1.5", "2", "abc"};
    EXPECT_EQ(scan(quarters), "y:q");
    EXPECT_EQ(scan(monthsFirst), "m/d/y");
    EXPECT_EQ(scan(daysFirst), "d.m.y");
    EXPECT_EQ(scan(monthly), "y/m");
    EXPECT_EQ(scan(twoYears), "");  // two components above 31: no guess
    EXPECT_EQ(scan(noDates), "");

    // Compaction is offered when the first calendar has more periods per year than the second, as
    // from monthly to quarterly. Equal frequencies, or going from quarterly to monthly, give no
    // offer.
    EXPECT_TRUE(OffersCompaction(PeriodsPerYear(12, 1990, 1), PeriodsPerYear(4, 1990, 1)));
    EXPECT_FALSE(OffersCompaction(PeriodsPerYear(4, 1990, 1), PeriodsPerYear(4, 1990, 1)));
    EXPECT_FALSE(OffersCompaction(PeriodsPerYear(4, 1990, 1), PeriodsPerYear(12, 1990, 1)));
    // A bound equal to the full extent is returned as -999. Any smaller one is lowered by one: 39
    // of 40 becomes 38.
    EXPECT_EQ(ReaderBound(40, 40), -999);
    EXPECT_EQ(ReaderBound(39, 40), 38);
}

// A file whose columns have names that are no identifiers: those columns are skipped.
TEST(DataListImport, SkipsSeriesWhoseNamesAreNotIdentifiers) {
    CollectAlerts();
    const std::string path = testsupport::TempFilePath("datalist_names.csv");
    { std::ofstream(path) << "\"\",\"GOOD\",\"1BAD\",\"low_er\"\n\"1990:01\",1,2,3\n\"1990:02\",4,5,6\n"; }
    // The first column, with the empty heading, supplies the dates. Skipping 1BAD must not shift
    // the columns after it: LOW_ER has to receive 3 and 6, not 2 and 5. Its name also shows that
    // small letters are accepted and turned into capitals.
    std::vector<DataEntry> read;
    ASSERT_TRUE(RunReportingByAlert([&] { read = ReadSeriesFromFile(path, kFormatCdf); }))
        << (Alerts().empty() ? "" : Alerts().back());
    std::remove(path.c_str());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "GOOD");
    EXPECT_EQ(read[1].name, "LOW_ER");
    EXPECT_EQ(read[1].count, 2);
    EXPECT_EQ(read[1].pending, (std::vector<double>{3, 6}));
}

// The spreadsheet made by openpyxl (datalist/make_fixture.py): the two series with their
// calendar and values, the column named 1BAD skipped.
TEST(DataListImport, ReadsASpreadsheetIntoTheList) {
    CollectAlerts();
    std::vector<DataEntry> read;
    // The fixture folder macro must expand to a string literal, since it is joined to the file
    // name by literal concatenation.
    ASSERT_TRUE(RunReportingByAlert([&] { read = ReadSeriesFromFile(VOSK_DATALIST_FIXTURES "/two.xlsx", kFormatXlsx); }))
        << (Alerts().empty() ? "" : Alerts().back());
    DataList list;
    // ImportEntries returns how many series it took over. They keep the order of the file, so GDP
    // is entry 1 and CPI entry 2.
    EXPECT_EQ(list.ImportEntries(read), 2);
    list.ApplyFilter();
    ASSERT_EQ(list.RowCount(), 2);
    EXPECT_EQ(list.RowText(0), "GDP\t6\tQ\t1990:01  1991:02\t");
    EXPECT_EQ(list.RowText(1), "CPI\t6\tQ\t1990:01  1991:02\t");
    EXPECT_TRUE(SameValues(list.EntryValues(1), {1.5, 2.25, -3, 4e6, 5.125, 6}));
    EXPECT_TRUE(SameValues(list.EntryValues(2), {100, 101.5, MissingValue, 103, 104.75, 0.001}));
    EXPECT_EQ(list.Entry(1).state, kEntryNew);
}

namespace {

// The editor with its questions answered by the test.
class TestDataEditor : public DataEditDocument {
public:
    using DataEditDocument::DataEditDocument;
    bool AskNewSeriesDates(CalendarInfo& c) override {
        // Counted before the answer is decided, so a refused question is counted as well.
        ++datesAsked;
        if (!giveDates) return false;
        c = PeriodsPerYear(4, 2000, 1);
        return true;
    }
    bool AskRecord(DataEntry& record) override {
        // An empty newName means the name dialog is cancelled. Otherwise just the name is set and
        // the rest of the record stays as the editor prepared it.
        if (newName.empty()) return false;
        record.name = newName;
        return true;
    }
    bool giveDates = true;
    int datesAsked = 0;
    std::string newName;
};

}  // namespace

// Editing an entry: each Save is one "Series Edit" action of the list, a value inserted at
// the start moves the entry's start one period earlier, Undo in the list reverts the last
// Save; a new series asks its dates first and Cancel there opens nothing.
TEST(DataListEditor, SavesHandTheSeriesToTheList) {
    DataList list;
    list.AppendEntry(Series("GDP", PeriodsPerYear(4, 1990, 2), 3, "output", {1, 2, 3}), 0, 5);
    list.ApplyFilter();
    TestDataEditor editor(list);
    ASSERT_TRUE(editor.LoadEntry(1));
    editor.StartEditingSeries();
    EXPECT_EQ(editor.Values(), (std::vector<double>{1, 2, 3}));
    // Inserting one position before first puts 0.5 ahead of the series. The start moves from
    // 1990:02 to 1990:01 and the count from 3 to 4, while the end stays at 1990:04.
    editor.InsertValue(editor.first - 1, 0.5);
    ASSERT_EQ(editor.Save(), 1);
    EXPECT_EQ(DataRowText(list.Entry(1)), "GDP\t4\tQ\t1990:01  1990:04\toutput");
    EXPECT_EQ(list.EntryValues(1), (std::vector<double>{0.5, 1, 2, 3}));
    EXPECT_EQ(list.Entry(1).state, kEntryHeaderChanged | kEntryValuesChanged);
    editor.SetValueAt(editor.last, 30);
    ASSERT_EQ(editor.Save(), 1);
    EXPECT_EQ(list.EntryValues(1), (std::vector<double>{0.5, 1, 2, 30}));
    std::string text;
    list.GetUndoText(text);
    EXPECT_EQ(text, "Series Edit");
    // Two Saves made two actions, so the first Undo restores the last value from 30 to 3, and the
    // second removes the inserted 0.5 and returns the entry to state 0.
    list.Undo();
    EXPECT_EQ(list.EntryValues(1), (std::vector<double>{0.5, 1, 2, 3}));
    list.Undo();
    EXPECT_EQ(list.EntryValues(1), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(list.Entry(1).state, 0);

    TestDataEditor refused(list);
    refused.giveDates = false;
    // Entry number -1 asks for a new series, which needs dates before anything can be edited. A
    // refused date question makes the load itself fail.
    EXPECT_FALSE(refused.LoadEntry(-1));
    EXPECT_EQ(refused.datesAsked, 1);

    TestDataEditor fresh(list);
    ASSERT_TRUE(fresh.LoadEntry(-1));
    // Checks just the beginning of the generated name, so whatever follows NewEdit may vary.
    EXPECT_EQ(fresh.seriesName.rfind("NewEdit", 0), 0u);
    fresh.StartEditingSeries();
    fresh.SetValueAt(fresh.first, 7);
    EXPECT_EQ(fresh.Save(), 0);  // the name dialog cancelled: nothing handed over
    EXPECT_EQ(list.Entries().size(), 1u);
    // The editor keeps its value after the cancelled question, so the same Save can simply be
    // repeated once a name is available. One value from 2000:01 gives a series that starts and
    // ends in that quarter.
    fresh.newName = "NEWONE";
    ASSERT_EQ(fresh.Save(), 1);
    ASSERT_EQ(list.Entries().size(), 2u);
    EXPECT_EQ(DataRowText(list.Entry(2)), "NEWONE\t1\tQ\t2000:01  2000:01\t");
    EXPECT_EQ(list.Entry(2).state, kEntryNew);
}

// The rename dialog: a name another entry holds in any case is refused, the entry's own
// name in other letters is taken, the comment lines set the comment count.
TEST(DataListEditor, RenameDialogChecksTheName) {
    CollectAlerts();
    DataList list;
    list.AppendEntry(Series("GDP", PeriodsPerYear(4, 1990, 1), 3), 0, 1);
    list.AppendEntry(Series("CPI", PeriodsPerYear(4, 1990, 1), 3), 0, 2);
    // A copy of the entry: the dialog writes its answers here, and the list keeps its own record.
    DataEntry record = list.Entry(2);
    EXPECT_EQ(RunScripted([&] { return RunRenameDialog(list, record); },
                          [](DialogDriver& d) {
                              // The fields are addressed by number: 4 is the name and 8 the second
                              // comment line.
                              EXPECT_EQ(d.Text(4), "CPI");
                              d.SetText(4, "gdp");
                              d.OK();
                              EXPECT_TRUE(d.IsOpen());
                              d.SetText(4, "cpi");
                              // The first comment line is left empty, yet the count becomes 2: it
                              // reaches to the last line that is filled and does not count the
                              // filled ones.
                              d.SetText(8, "second line");
                              d.OK();
                          }),
              1);
    ASSERT_EQ(Alerts().size(), 1u);
    EXPECT_EQ(Alerts()[0], "Series Already Exists");
    EXPECT_EQ(record.name, "CPI");
    EXPECT_EQ(record.commentCount, 2);
    EXPECT_EQ(record.comment2, "second line");
}

// The catalog of the list, as Export Catalog writes it in a format (CSV here).
TEST(DataListExport, CatalogListsTheRowsOrTheSelection) {
    DataList list;
    list.AppendEntry(Series("GDP", PeriodsPerYear(12, 1990, 1), 12, "money"), 0, 1);
    list.AppendEntry(Series("EMPTY", PeriodsPerYear(4, 1990, 1), 0), 0, 2);
    list.ApplyFilter();
    // With false every displayed row is listed. In CSV the texts are quoted and the counts are
    // not, and an entry without a comment still gets an empty quoted field, so that all rows have
    // five columns.
    EXPECT_EQ(ExportTableBytes(CatalogTable(list, false), kFormatCdf),
              "\"Name\",\"Obs\",\"F\",\"Dates\",\"Comments\"\n"
              "\"GDP\",12,\"M\",\"1990:01  1990:12\",\"money\"\n"
              "\"EMPTY\",0,\"Q\",\"No Data\",\"\"\n");
    SelectByName(list, {"EMPTY"});
    // With true the table is limited to the selected rows, here one of the two.
    const ExportTable selected = CatalogTable(list, true);
    ASSERT_EQ(selected.rows.size(), 1u);
    EXPECT_EQ(selected.rows[0][0].text, "EMPTY");
}

// A file without dates asks for its dates once, for all its series; without an answer its
// series are undated.
TEST(DataListImport, AFileWithoutDatesAsksForThemOnce) {
    CollectAlerts();
    const std::string path = testsupport::TempFilePath("datalist_undated.csv");
    { std::ofstream(path) << "\"A\",\"B\"\n1,2\n3,4\n5,6\n"; }
    int asked = 0;
    std::vector<DataEntry> read;
    ASSERT_TRUE(RunReportingByAlert([&] {
        // The callback serves the whole file: two series are read, but asked must be 1. Three
        // yearly observations from 1950 end in 1952.
        read = ReadSeriesFromFile(path, kFormatCdf, [&](CalendarInfo& c) {
            ++asked;
            c = PeriodsPerYear(1, 1950, 1);
            return true;
        });
    })) << (Alerts().empty() ? "" : Alerts().back());
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(DataRowText(read[1]), "B\t3\tA\t1950:01  1952:01\t");
    // Declining the dates does not abandon the import. Both series still arrive with their values,
    // and the calendar is undated, letter U.
    ASSERT_TRUE(RunReportingByAlert([&] { read = ReadSeriesFromFile(path, kFormatCdf, [](CalendarInfo&) { return false; }); }));
    std::remove(path.c_str());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(FrequencyLetter(read[0].calendar), 'U');
    EXPECT_EQ(read[0].pending, (std::vector<double>{1, 3, 5}));
}
