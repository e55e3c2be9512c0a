// The wizards' common tail (composing instruction text and inserting it), the date
// dialog worked through its controls, and the Calendar wizard's CALENDAR lines run back
// through the command language.
#include <gtest/gtest.h>

#include <optional>

#include "core/dates.h"
#include "core/state.h"
#include "windows/datedialog.h"
#include "tests/gui/wizard_harness.h"
#include "wizards/calendarwizard.h"

using namespace wizardtest;

namespace {

// Builds the StringArray that ComposeInstruction takes from plain strings. The caller holds the
// unique_ptr for as long as the raw pointer from get() is in use. Each text goes in through
// c_str(), so it would end at an embedded zero character.
std::unique_ptr<StringArray> Array(const std::vector<std::string>& texts) {
    auto a = std::make_unique<StringArray>();
    for (const std::string& t : texts) a->Add(t.c_str());
    return a;
}

// Terms "TRM01" to "TRMnn" from first to last, each after one blank.
std::string Terms(int first, int last) {
    // Because each term carries its blank in front, the result can follow "#" directly, and it can
    // also start a continuation line, which begins with one blank: Terms(1, 2) is " TRM01 TRM02".
    std::string s;
    char t[8];
    for (int i = first; i <= last; ++i) {
        std::snprintf(t, sizeof t, "TRM%02d", i);
        s += std::string(" ") + t;
    }
    return s;
}

// One instruction and the exact text it must produce. The optionals keep two situations apart:
// nullopt reaches ComposeInstruction as a null pointer, while an empty vector reaches it as an
// array with no elements. The expected text includes the final newline.
struct ComposeCase {
    const char* what;
    const char* name;
    std::optional<std::vector<std::string>> options;
    std::optional<std::vector<std::string>> parameters;
    std::string expected;
};

// Builds the table at run time because the two line-breaking cases need generated lists. The rules
// for slashes, blanks and parentheses are covered by the short cases, the breaking of long lines
// by the last two.
std::vector<ComposeCase> ComposeCases() {
    std::vector<std::string> forty;
    std::vector<std::string> twelve;
    char t[16];
    // Forty terms are enough for two breaks. A continuation line has no "#", so it is measured
    // from its own start: 16 terms give 96 characters, the 17th gives 102 and passes 100, and the
    // break falls after TRM34. The six terms left end without a $.
    for (int i = 1; i <= 40; ++i) {
        std::snprintf(t, sizeof t, "TRM%02d", i);
        forty.push_back(t);
    }
    // Each option is 10 characters, 11 with its comma, so twelve of them run past one line and the
    // break has to fall inside the parentheses.
    for (int i = 1; i <= 12; ++i) {
        std::snprintf(t, sizeof t, "OPTION%02d=1", i);
        twelve.push_back(t);
    }
    return {
        {"options and parameters", "LINREG", std::vector<std::string>{"ROBUST", "LAGS=4"},
         std::vector<std::string>{"Y", "1990:01", "2000:12", "RES"}, "LINREG(ROBUST,LAGS=4) Y 1990:01 2000:12 RES\n"},
        {"a last slash is dropped", "STATS", std::nullopt, std::vector<std::string>{"Y", "/"}, "STATS Y\n"},
        {"a slash between parameters stays", "RLS", std::nullopt, std::vector<std::string>{"Y", "/", "RR"},
         "RLS Y / RR\n"},
        {"a slash before = is dropped", "SET", std::nullopt, std::vector<std::string>{"X", "/", "=", "LOG(Y)"},
         "SET X = LOG(Y)\n"},
        {"no option texts, no parentheses", "VCV", std::vector<std::string>{}, std::vector<std::string>{"/"}, "VCV\n"},
        {"the supplementary card", "#", std::nullopt, std::vector<std::string>{"CONSTANT", "X{1 to 4}"},
         "# CONSTANT X{1 to 4}\n"},
        {"an empty parameter leaves one blank", "PRINT", std::nullopt, std::vector<std::string>{"A", "", "B"},
         "PRINT A B\n"},
        {"a bare name", "CALENDAR", std::nullopt, std::nullopt, "CALENDAR\n"},
        // 1 + 17 x 6 = 103 passes 100 with the 17th term: the 18th starts the next line.
        {"a long card continues with $", "#", std::nullopt, forty,
         "#" + Terms(1, 17) + " $\n" + Terms(18, 34) + " $\n" + Terms(35, 40) + "\n"},
        // 5 + 9 x 11 = 104: the break comes after the comma before the 10th option.
        {"a long option field breaks after a comma", "GRAPH", twelve, std::vector<std::string>{"2"},
         "GRAPH(OPTION01=1,OPTION02=1,OPTION03=1,OPTION04=1,OPTION05=1,OPTION06=1,OPTION07=1,OPTION08=1,"
         "OPTION09=1,$\n OPTION10=1,OPTION11=1,OPTION12=1) 2\n"},
    };
}

// Fixture for tests that compose instructions into a fake input window. The tests change the
// window's text, selection, logs and flags directly, so a loop over cases has to put back whatever
// the previous case left.
class Composer : public testing::Test {
protected:
    FakeInputScope scope;
    // Must stay declared after scope: members are initialized in declaration order, and this
    // reference binds to a window that lives inside scope.
    FakeInputWindow& w = scope.window;
    // One instruction inserted into the empty fake window.
    WizardText Insert(const char* name, const StringArray* options, const StringArray* parameters) {
        WizardText text;
        {
            // The insertion works on text and finishes in its destructor, so the inner block has
            // to close before text is returned. Callers then see the final runFlag, and the window
            // already shows the closed undo group and any run.
            WizardInsertion insertion(text);
            text.ComposeInstruction(name, options, parameters);
        }
        return text;
    }
};

TEST_F(Composer, WritesEachCaseExactly) {
    // Only the written text matters here, so running is switched off and no composed line reaches
    // the interpreter.
    PasteAndExecute.store(0);
    for (const ComposeCase& c : ComposeCases()) {
        // The window is shared by the cases, so text and selection start empty each time.
        // Otherwise the next instruction would be added to the previous one and the exact
        // comparison would fail.
        w.text.clear();
        w.Select(0, 0);
        // The arrays are held in locals so that they outlive the call to Insert. A missing list
        // becomes a null pointer and not an empty array, which is a case of its own in the table.
        auto options = c.options ? Array(*c.options) : nullptr;
        auto parameters = c.parameters ? Array(*c.parameters) : nullptr;
        Insert(c.name, options.get(), parameters.get());
        EXPECT_EQ(w.text, c.expected) << c.what;
        EXPECT_EQ(w.Selected(), c.expected) << c.what << ": the inserted lines are selected";
    }
}

// Checks both sides of the limit. 247 characters of formula fill the line to exactly 255 and it
// still runs; with 248 a single character is lost, and that is enough to clear runFlag and stop
// the run.
TEST_F(Composer, CutsLinesAt255AndNeverRunsACutLine) {
    // SET X = and a formula: 8 characters before it, so 247 of it fit on the line.
    for (const size_t length : {247u, 248u, 400u}) {
        w.text.clear();
        w.Select(0, 0);
        w.runs.clear();
        const std::string formula(length, 'Y');
        // The slash before = is dropped while composing, so what precedes the formula is "SET X =
        // ", the 8 characters counted above.
        auto parameters = Array({"X", "/", "=", formula});
        const WizardText text = Insert("SET", nullptr, parameters.get());
        const std::string kept = formula.substr(0, 247);
        EXPECT_EQ(w.text, "SET X = " + kept + "\n") << length;
        const bool cut = length > 247;
        EXPECT_EQ(text.runFlag, cut ? 0 : 1) << length;
        EXPECT_EQ(w.runs.size(), cut ? 0u : 1u) << length << ": a cut line is a different instruction";
    }
    // An option text is cut the same way.
    w.text.clear();
    w.Select(0, 0);
    auto options = Array({"HEADER=\"" + std::string(300, 'H') + "\""});
    Insert("GRAPH", options.get(), nullptr);
    // 255 characters of line plus the newline. GRAPH(HEADER=" takes 14 of them, which leaves room
    // for 241 of the 300 H's; the closing quote and parenthesis are cut away as well.
    EXPECT_EQ(w.text.size(), 256u);
    EXPECT_EQ(w.text, "GRAPH(HEADER=\"" + std::string(241, 'H') + "\n");
}

// One starting text and selection, with the result expected after one line is inserted. The
// positions from, to and start are zero-based character offsets into the text, newlines included,
// and from equal to to means a bare caret.
struct PlaceCase {
    const char* what;
    std::string text;
    std::int64_t from, to;
    std::string expected;
    std::int64_t start;  // where the inserted line starts
};

// The end of the selection decides the place. At a line start the text goes in right there,
// otherwise at the start of the following line. In "A\nBCD\nE\n" offset 4 lies inside BCD, so the
// insertion starts at 6, where E stood.
TEST_F(Composer, PlacesTheTextByTheSelection) {
    const std::string line = "CALENDAR(M) 1990:1\n";
    const PlaceCase cases[] = {
        {"a selection ending mid-line: the next line", "A\nBCD\nE\n", 2, 4, "A\nBCD\n" + line + "E\n", 6},
        {"a selection ending at a line start: that line", "A\nB\n", 0, 2, "A\n" + line + "B\n", 2},
        {"no selection, the caret inside a line: the line after it, made first", "ABC", 1, 1, "ABC\n" + line, 4},
        {"no selection, the caret inside a line: the line after it", "AB\nC\n", 2, 2, "AB\n" + line + "C\n", 3},
        {"no selection, the caret at a line start: that line", "A\nBC", 2, 2, "A\n" + line + "BC", 2},
        {"a last line without a newline gets one", "A\nBC", 2, 3, "A\nBC\n" + line, 5},
        {"a selection to the end of the text", "A\nB\n", 0, 4, "A\nB\n" + line, 4},
    };
    PasteAndExecute.store(1);
    for (const PlaceCase& c : cases) {
        w.text = c.text;
        w.Select(c.from, c.to);
        w.log.clear();
        w.runs.clear();
        // The insertion must leave bufferOut as it found it. This test uses 1 and the undo group
        // test uses 3, so resetting it to one fixed value could not satisfy both.
        w.bufferOut = 1;
        CalendarInfo monthly = UndatedDialogCalendar();
        monthly.type = kCalPeriodsPerYear;
        monthly.frequency = 12;
        monthly.startYear = 1990;
        WizardText text;
        {
            WizardInsertion insertion(text);
            ComposeCalendarInstruction(text, monthly);
        }
        EXPECT_EQ(w.text, c.expected) << c.what;
        // The selection has to cover the inserted line with its newline and nothing else. The line
        // is 19 characters long, so the first case selects 6 to 25.
        const std::int64_t end = c.start + static_cast<std::int64_t>(line.size());
        EXPECT_EQ(w.selectionStart, c.start) << c.what;
        EXPECT_EQ(w.selectionEnd, end) << c.what;
        // The order matters as well as the content: the flush comes before the undo group opens,
        // so it stays outside the group, and one begin is matched by one end.
        EXPECT_EQ(w.log, (std::vector<std::string>{"flush", "begin Wizard Insertion", "end Wizard Insertion"})) << c.what;
        EXPECT_EQ(w.bufferOut, 1) << c.what;
        // An ASSERT and not an EXPECT, because the next line indexes runs[0] and would read past
        // the end of an empty vector.
        ASSERT_EQ(w.runs.size(), 1u) << c.what << ": run once";
        EXPECT_EQ(w.runs[0], std::make_pair(c.start, end)) << c.what << ": the inserted lines run";
    }
}

// Each row after the first changes one condition: the setting is off, the interpreter is busy, or
// the window is read-only. In the first two of these the text is still written and selected, only
// not run; a read-only window takes no text at all.
TEST_F(Composer, RunsOnlyWithPasteAndExecuteAndAnIdleInterpreter) {
    auto card = Array({"CONSTANT"});
    auto parameters = Array({"Y"});
    struct {
        int pasteAndExecute;
        bool busy;
        bool readOnly;
        size_t runs;
    } cases[] = {{1, false, false, 1}, {0, false, false, 0}, {1, true, false, 0}, {1, false, true, 0}};
    for (const auto& c : cases) {
        // The read-only window starts with a line of its own under the caret. If an insertion that
        // wrote nothing still ran the current line, that line would show up in runs.
        w.text = c.readOnly ? "display 666\n" : "";
        w.Select(0, 0);
        w.runs.clear();
        w.log.clear();
        w.busy = c.busy;
        w.readOnly = c.readOnly;
        PasteAndExecute.store(c.pasteAndExecute);
        // Two instructions in one insertion: one selection, one undo group, one run.
        WizardText text;
        {
            WizardInsertion insertion(text);
            text.ComposeInstruction("LINREG", nullptr, parameters.get());
            text.ComposeInstruction("#", nullptr, card.get());
        }
        EXPECT_EQ(w.Selected(), c.readOnly ? "" : "LINREG Y\n# CONSTANT\n");
        EXPECT_EQ(w.runs.size(), c.runs) << c.pasteAndExecute << c.busy << c.readOnly
                                         << ": nothing inserted, so not the caret's line either";
        // Holds for the read-only case too: the group is opened even when nothing can be written.
        // Two instructions must not open a second one.
        EXPECT_EQ(std::count(w.log.begin(), w.log.end(), "begin Wizard Insertion"), 1);
    }
}

// Leaves an insertion by an early return and by an exception. Both must close the undo group, keep
// the line already written selected and restore bufferOut; only the early return may run the line.
TEST_F(Composer, ClosesTheUndoGroupHoweverTheInsertionIsLeft) {
    auto parameters = Array({"Y"});
    // An OK handler that writes one line and then returns early, or is stopped by a text
    // the instruction's record refuses.
    const auto handler = [&](bool stopped) {
        WizardText text;
        // Declared after text so that it is destroyed first: its destructor still works on text.
        // The same order holds when the exception unwinds the stack.
        WizardInsertion insertion(text);
        text.ComposeInstruction("STATS", nullptr, parameters.get());
        if (!stopped) return;
        throw InstructionTextError("STATS: the record has no option NOSUCH");
    };
    struct {
        bool stopped;
        size_t runs;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        w.text.clear();
        w.Select(0, 0);
        w.runs.clear();
        w.log.clear();
        w.bufferOut = 3;
        PasteAndExecute.store(1);
        if (c.stopped) {
            // The exception has to be caught here, inside the test, so that unwinding has run the
            // insertion's destructor before the window is inspected.
            EXPECT_THROW(handler(true), InstructionTextError);
        } else {
            handler(false);
        }
        // One group, closed: one undo step takes the whole line back.
        EXPECT_EQ(w.openGroups, 0) << c.stopped;
        EXPECT_EQ(w.log, (std::vector<std::string>{"flush", "begin Wizard Insertion", "end Wizard Insertion"}));
        EXPECT_EQ(w.Selected(), "STATS Y\n") << c.stopped;
        EXPECT_EQ(w.bufferOut, 3) << c.stopped;
        // A handler stopped half way never runs what it wrote.
        EXPECT_EQ(w.runs.size(), c.runs) << c.stopped;
    }
}

TEST_F(Composer, WritesNothingWithoutAnInputWindow) {
    // Replaces the source that insertions ask for their target with one that answers null, as when
    // no input window is open. The cast gives the lambda the pointer return type it would not
    // deduce from a plain nullptr.
    SetInsertionTargetSource([] { return static_cast<InsertionTarget*>(nullptr); });
    auto parameters = Array({"Y"});
    // Composing without a target must be harmless to the caller: the instruction is dropped, with
    // no exception and nothing left in the fixture's window.
    const WizardText text = Insert("STATS", nullptr, parameters.get());
    EXPECT_EQ(text.target, nullptr);
    EXPECT_TRUE(w.text.empty());
}

// ---- the date dialog ----

constexpr const char *kMonthly = "monthly", *kQuarterly = "quarterly", *kAnnual = "annual", *kDaily = "daily",
                      *kWeekly = "weekly", *kOther = "other";
// Each spin control is named apart from the edit field it changes: the scripts spin one and then
// read the new value from the other.
constexpr const char *kYear = "year", *kPeriod = "period", *kPeriodSpin = "periodSpin", *kDay = "day",
                      *kDaySpin = "daySpin";
constexpr const char *kUndated = "undated", *kPeriodsPerYear = "periodsPerYear", *kFrequency = "frequency",
                      *kFrequencySpin = "frequencySpin";
constexpr const char *kPanel = "panel", *kCount = "count", *kCountLabel = "countLabel";

// Fixture that drives the real dialog through a script and then examines the calendar it returned
// and the alerts it raised.
class DateDialog : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
        // The remembered calendar is global and a dialog closed with OK replaces it. Resetting it
        // gives every test an undated start, whatever ran before.
        RememberedCalendar() = UndatedDialogCalendar();
    }
    void TearDown() override { ResetUICallbacks(); }
    // Runs the dialog from the remembered calendar (or the given one) with the script.
    int Run(const std::function<void(DialogDriver&)>& script, const CalendarInfo* given = nullptr) {
        // Without a given calendar the dialog gets 0 as its last argument and opens on the
        // remembered one. The return value is 1 after OK and 0 after Cancel. Since result is a
        // member, it keeps its value from one Run to the next within a test.
        if (given) result = *given;
        return RunScripted([&] { return RunNewSeriesDateDialog("Workspace", &result, given ? 1 : 0); }, script);
    }
    CalendarInfo result = UndatedDialogCalendar();
};

// Annual data needs a year only. The period and day stay hidden, and the result still gets a
// startPeriod of 1. The calendar counts periods rather than days, so its base is 0 and not a day
// number.
TEST_F(DateDialog, AnnualHidesThePeriodAndTheDay) {
    EXPECT_EQ(Run([](DialogDriver& d) {
                  EXPECT_EQ(d.Text("subject"), "Workspace");
                  EXPECT_TRUE(d.Checked(kOther)) << "undated is not a standard frequency";
                  EXPECT_FALSE(d.Shown(kYear)) << "undated asks for no date";
                  d.Click(kAnnual);
                  EXPECT_TRUE(d.Checked(kPeriodsPerYear));
                  EXPECT_TRUE(d.Shown(kYear));
                  EXPECT_FALSE(d.Shown(kPeriod));
                  EXPECT_FALSE(d.Shown(kDay));
                  EXPECT_EQ(d.FocusItem(), d.Item(kYear));
                  d.SetText(kYear, "1985");
                  d.OK();
              }),
              1);
    EXPECT_EQ(result.type, kCalPeriodsPerYear);
    EXPECT_EQ(result.frequency, 1);
    EXPECT_EQ(result.startYear, 1985);
    EXPECT_EQ(result.startPeriod, 1);
    EXPECT_EQ(result.base, 0);
    EXPECT_TRUE(Alerts().empty());
}

// A refused OK leaves the dialog open with the focus on the field at fault, so the same script can
// correct the value and press OK again.
TEST_F(DateDialog, DailyTakesTheTwentyNinthOfFebruaryInLeapYearsOnly) {
    EXPECT_EQ(Run([](DialogDriver& d) {
                  d.Click(kDaily);
                  EXPECT_TRUE(d.Shown(kPeriod) && d.Shown(kDay));
                  d.SetText(kYear, "1999");
                  d.SetText(kPeriod, "2");
                  d.SetText(kDay, "29");
                  d.OK();
                  EXPECT_TRUE(d.IsOpen()) << "1999 is not a leap year";
                  EXPECT_EQ(d.FocusItem(), d.Item(kDay));
                  // Spinning up from the refused 29 does not go on to 34: the value is brought
                  // back to 28, the length of February 1999.
                  d.Spin(kDaySpin, 5);  // the day steps up to the month's length
                  EXPECT_EQ(d.Text(kDay), "28");
                  d.SetText(kYear, "2000");
                  d.SetText(kDay, "29");
                  d.OK();
              }),
              1);
    // Exactly one alert: the OK for 1999 is refused and the one for 2000, a leap year because 400
    // divides it, passes without a message.
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Value is too Large"});
    EXPECT_EQ(result.type, kCalDaysPerWeek);
    EXPECT_EQ(result.frequency, 5);
    EXPECT_EQ(result.startYear, 2000);
    EXPECT_EQ(result.startPeriod, 2);
    EXPECT_EQ(result.startDay, 29);
    EXPECT_EQ(result.base, DayNumber(2000, 2, 29));
}

TEST_F(DateDialog, WeeklyIsEverySevenDaysFromTheStartDay) {
    EXPECT_EQ(Run([](DialogDriver& d) {
                  d.Click(kWeekly);
                  d.SetText(kYear, "2001");
                  d.SetText(kPeriod, "1");
                  d.SetText(kDay, "5");
                  d.OK();
              }),
              1);
    EXPECT_EQ(result.type, kCalEveryNDays);
    EXPECT_EQ(result.frequency, 7);
    // The base is the day number of the start date itself, which fixes the day of the week that
    // the seven-day steps fall on.
    EXPECT_EQ(result.base, DayNumber(2001, 1, 5));
    // The next dialog without a calendar of its own offers this one.
    EXPECT_EQ(Run([](DialogDriver& d) {
                  EXPECT_TRUE(d.Checked(kWeekly));
                  EXPECT_EQ(d.Text(kYear), "2001");
                  EXPECT_EQ(d.Text(kDay), "5");
                  d.Cancel();
              }),
              0);
}

TEST_F(DateDialog, TypedFrequencyMakesItOtherAndBoundsThePeriod) {
    EXPECT_EQ(Run([](DialogDriver& d) {
                  d.Click(kMonthly);
                  EXPECT_EQ(d.Text(kFrequency), "12");
                  d.SetText(kFrequency, "52");
                  EXPECT_TRUE(d.Checked(kOther));
                  EXPECT_FALSE(d.Checked(kMonthly));
                  d.SetText(kPeriod, "50");
                  // Five steps up from 50 would give 55; the typed frequency of 52 is the limit.
                  // Typing is not held back in this way, so the 53 entered next stays in the field
                  // until OK refuses it.
                  d.Spin(kPeriodSpin, 5);
                  EXPECT_EQ(d.Text(kPeriod), "52");
                  d.SetText(kPeriod, "53");
                  d.SetText(kYear, "1990");
                  d.OK();
                  EXPECT_TRUE(d.IsOpen());
                  EXPECT_EQ(d.FocusItem(), d.Item(kPeriod));
                  d.SetText(kPeriod, "52");
                  d.Spin(kFrequencySpin, 1);  // 53 a year: still Other
                  EXPECT_TRUE(d.Checked(kOther));
                  d.OK();
              }),
              1);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Value is too Large"});
    EXPECT_EQ(result.type, kCalPeriodsPerYear);
    EXPECT_EQ(result.frequency, 53);
    EXPECT_EQ(result.startPeriod, 52);
}

// Leaves an empty period and a non-numeric day behind before choosing undated. Either would be an
// error if it were still read, so the absence of alerts shows that the fields are skipped.
TEST_F(DateDialog, UndatedIgnoresTheDateFields) {
    EXPECT_EQ(Run([](DialogDriver& d) {
                  d.Click(kDaily);
                  d.SetText(kYear, "2010");
                  d.SetText(kPeriod, "");
                  d.SetText(kDay, "x");
                  d.Click(kUndated);
                  EXPECT_TRUE(d.Checked(kOther));
                  EXPECT_FALSE(d.Shown(kFrequency));
                  d.OK();
              }),
              1);
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(result.type, kCalUndated);
    // The result is the plain undated calendar, starting at 1900:1:1 with base 1. The 2010 typed
    // earlier must not leak into it.
    EXPECT_EQ(result.base, 1);
    EXPECT_EQ(result.frequency, 1);
    EXPECT_EQ(result.startYear, 1900);
    EXPECT_EQ(result.startPeriod, 1);
    EXPECT_EQ(result.startDay, 1);
}

TEST_F(DateDialog, OpensOnAGivenCalendarAndCancelChangesNothing) {
    CalendarInfo monthly = UndatedDialogCalendar();
    monthly.type = kCalPeriodsPerYear;
    monthly.frequency = 12;
    monthly.startYear = 1995;
    monthly.startPeriod = 7;
    const CalendarInfo remembered = RememberedCalendar();
    EXPECT_EQ(Run(
                  [](DialogDriver& d) {
                      EXPECT_TRUE(d.Checked(kMonthly));
                      EXPECT_EQ(d.Text(kYear), "1995");
                      EXPECT_EQ(d.Text(kPeriod), "7");
                      EXPECT_FALSE(d.Shown(kDay));
                      // Changes the choice before cancelling, so the checks below can tell whether
                      // an edit got through: a frequency of 4 in result would mean that Cancel had
                      // stored it.
                      d.Click(kQuarterly);
                      d.Cancel();
                  },
                  &monthly),
              0);
    EXPECT_EQ(result.type, kCalPeriodsPerYear);
    EXPECT_EQ(result.frequency, 12);
    EXPECT_EQ(RememberedCalendar().type, remembered.type);
}

TEST_F(DateDialog, APanelAsksForItsSize) {
    EXPECT_EQ(Run([](DialogDriver& d) {
                  EXPECT_FALSE(d.Shown(kCount));
                  d.Click(kPanel);
                  EXPECT_TRUE(d.Shown(kCount));
                  EXPECT_EQ(d.Text(kCountLabel), "per individual");
                  EXPECT_EQ(d.FocusItem(), d.Item(kCount));
                  // The zero is accepted while typing and refused only at OK. By then the year is
                  // valid, so the focus returning to the count shows which field was at fault.
                  d.SetText(kCount, "0");
                  d.Click(kAnnual);
                  d.SetText(kYear, "1980");
                  d.OK();
                  EXPECT_TRUE(d.IsOpen());
                  EXPECT_EQ(d.FocusItem(), d.Item(kCount));
                  d.SetText(kCount, "20");
                  d.OK();
              }),
              1);
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Value is too Small"});
    EXPECT_EQ(result.panelKind, kPanelIndividuals);
    EXPECT_EQ(result.entriesPerIndividual, 20);
}

// ---- the Calendar wizard ----

CalendarInfo Calendar(int type, long frequency, int year = 1900, int period = 1, int day = 1, int panel = 0,
                      long count = 0) {
    CalendarInfo c = UndatedDialogCalendar();
    c.type = static_cast<std::int16_t>(type);
    c.frequency = static_cast<std::int32_t>(frequency);
    c.startYear = static_cast<std::int16_t>(year);
    c.startPeriod = static_cast<std::int16_t>(period);
    c.startDay = static_cast<std::int16_t>(day);
    c.panelKind = static_cast<std::int16_t>(panel);
    c.entriesPerIndividual = static_cast<std::int32_t>(count);
    return c;
}

TEST(CalendarWizard, WritesACalendarLineThatSetsThatCalendar) {
    // A panel option comes before the frequency, as in PPD=24,D. The date has only the parts its
    // calendar needs: year:period, year:month:day for day-based calendars, the year alone for YPP,
    // and nothing for undated or irregular ones.
    struct {
        CalendarInfo calendar;
        const char* line;
    } cases[] = {
        {Calendar(kCalPeriodsPerYear, 12, 1990, 1), "CALENDAR(M) 1990:1\n"},
        {Calendar(kCalPeriodsPerYear, 1, 1980, 1, 1, kPanelIndividuals, 20), "CALENDAR(PANELOBS=20,A) 1980:1\n"},
        {Calendar(kCalEveryNDays, 3, 2001, 1, 5), "CALENDAR(DPP=3) 2001:1:5\n"},
        {Calendar(kCalUndated, 1), "CALENDAR\n"},
        {Calendar(kCalPeriodsPerYear, 4, 1960, 2), "CALENDAR(Q) 1960:2\n"},
        {Calendar(kCalPeriodsPerYear, 52, 2005, 3), "CALENDAR(PPY=52) 2005:3\n"},
        {Calendar(kCalDaysPerWeek, 5, 2020, 3, 2), "CALENDAR(D) 2020:3:2\n"},
        // One period a week is not every 7 days (W): each has a spelling of its own.
        {Calendar(kCalDaysPerWeek, 1, 2020, 3, 4), "CALENDAR(PPW=1) 2020:3:4\n"},
        {Calendar(kCalDaysPerWeek, 7, 2020, 3, 4), "CALENDAR(PPW=7) 2020:3:4\n"},
        {Calendar(kCalEveryNDays, 7, 2001, 1, 5), "CALENDAR(W) 2001:1:5\n"},
        {Calendar(kCalEveryNDays, 1, 2001, 1, 5), "CALENDAR(7) 2001:1:5\n"},
        {Calendar(kCalEveryNDays, 14, 2001, 1, 5), "CALENDAR(B) 2001:1:5\n"},
        {Calendar(kCalEveryNYears, 5, 1950), "CALENDAR(YPP=5) 1950\n"},
        {Calendar(kCalIrregular, 1), "CALENDAR(I)\n"},
        {Calendar(kCalDaysPerWeek, 5, 2020, 3, 2, kPanelPerDay, 24), "CALENDAR(PPD=24,D) 2020:3:2\n"},
    };
    FakeInputScope scope;
    // The wizard must not run the line itself, as the test runs it below through ParseAndRun and
    // checks the outcome.
    PasteAndExecute.store(0);
    for (const auto& c : cases) {
        scope.window.text.clear();
        scope.window.Select(0, 0);
        WizardText text;
        {
            WizardInsertion insertion(text);
            ComposeCalendarInstruction(text, c.calendar);
        }
        EXPECT_EQ(scope.window.text, c.line);
        // Read back by CALENDAR, the line sets the same calendar.
        const RunResult run = ParseAndRun(scope.window.text);
        EXPECT_EQ(run.error, 0) << c.line << run.output;
        // Read after the run, because the CALENDAR instruction stores its result in the workspace.
        // Only what the line can express is compared: the panel size for panels, the start for
        // dated calendars and the day for day-based ones.
        const CalendarInfo& set = TheWorkspace().calendar;
        EXPECT_EQ(set.type, c.calendar.type) << c.line;
        EXPECT_EQ(set.panelKind, c.calendar.panelKind) << c.line;
        if (c.calendar.panelKind) {
            EXPECT_EQ(set.entriesPerIndividual, c.calendar.entriesPerIndividual) << c.line;
        }
        if (IsDated(c.calendar)) {
            EXPECT_EQ(set.frequency, c.calendar.frequency) << c.line;
            EXPECT_EQ(set.startYear, c.calendar.startYear) << c.line;
            EXPECT_EQ(set.startPeriod, c.calendar.startPeriod) << c.line;
            if (IsDayBased(c.calendar)) {
                EXPECT_EQ(set.startDay, c.calendar.startDay) << c.line;
            }
        }
    }
}

// Follows the whole path from the dialog's controls through the composed line to the interpreter.
// It has no fixture, so it makes the same preparations as DateDialog's SetUp and resets the
// callbacks at its end.
TEST(CalendarWizard, TheDateDialogsChoiceGoesIntoTheInputWindowAndRuns) {
    plat::StartGuiCalls();
    CollectAlerts();
    RememberedCalendar() = UndatedDialogCalendar();
    FakeInputScope scope;
    scope.window.text = "display 1\n";
    // The selection ends inside the first line, so the new line belongs after it, at offset 10.
    scope.window.Select(0, 3);
    RunScripted(
        [] {
            RunCalendarDialog();
            return 1;
        },
        [](DialogDriver& d) {
            d.Click(kQuarterly);
            d.SetText(kYear, "1970");
            d.SetText(kPeriod, "3");
            d.OK();
        });
    EXPECT_EQ(scope.window.text, "display 1\nCALENDAR(Q) 1970:3\n");
    EXPECT_EQ(scope.window.Selected(), "CALENDAR(Q) 1970:3\n");
    ASSERT_EQ(scope.window.runs.size(), 1u);
    // The selected text ends in a newline, so the display instruction can be appended directly.
    // With quarterly data starting at 1970:3, entry 2 is the fourth quarter, hence 1970:04 in the
    // output.
    const RunResult run = ParseAndRun(scope.window.Selected() + "display %datelabel(2)\n");
    EXPECT_EQ(run.error, 0) << run.output;
    EXPECT_NE(run.output.find("1970:04"), std::string::npos) << run.output;
    // Cancel writes nothing.
    RunScripted(
        [] {
            RunCalendarDialog();
            return 1;
        },
        [](DialogDriver& d) { d.Cancel(); });
    EXPECT_EQ(scope.window.text, "display 1\nCALENDAR(Q) 1970:3\n");
    ResetUICallbacks();
}

}  // namespace
