// The identifier lookups worked through their controls: the reserved variables by
// category and the user's symbols by kind, the type-ahead of the name list, the lines
// that describe a picked name, and Paste; and the unit-root procedures narrowed by their
// characteristics.
#include <gtest/gtest.h>

#include <QApplication>

#include "textwindows/varlookup.h"
#include "language/symbols.h"
#include "platform/gui/docwindow.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The names the name list shows, in order.
std::vector<std::string> Listed(DialogDriver& d) {
    // Control 6 is the list of names in both lookup dialogs. If nothing is attached there, the
    // null test in the loop condition makes the result an empty vector instead of a crash.
    DialogSelectList* list = d.Dialog()->AttachedList(6);
    std::vector<std::string> names;
    for (std::int64_t i = 0; list && i < list->entries->count; ++i)
        names.push_back(list->FormatItem(list->entries->entries[static_cast<std::size_t>(i)].value));
    // The entry holds only a value; FormatItem turns it into the row's text, so the tests compare
    // what the user reads.
    return names;
}

bool Has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Needs an attached list with a current row, since neither is tested here; callers type letters
// into the list first.
std::string CurrentName(DialogDriver& d) {
    DialogSelectList* list = d.Dialog()->AttachedList(6);
    return list->FormatItem(list->entries->entries[static_cast<std::size_t>(list->current)].value);
}

// Fixture for both dialogs. The alert collector is installed before each test and the callbacks
// are reset after it, so no test inherits another's hooks.
class VariableLookup : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
    }
    void TearDown() override { ResetUICallbacks(); }
    // Runs the dialog while the script drives its controls, and returns the text it pasted, empty
    // for none. The comma expression stores that text and then yields 1, so the result handed to
    // RunScripted does not depend on what was pasted.
    std::string Standard(const std::function<void(DialogDriver&)>& script) {
        std::string pasted;
        RunScripted([&] { return (pasted = RunStandardVariablesDialog()), 1; }, script);
        return pasted;
    }
    std::string User(const std::function<void(DialogDriver&)>& script) {
        std::string pasted;
        RunScripted([&] { return (pasted = RunUserVariablesDialog()), 1; }, script);
        return pasted;
    }
};

TEST_F(VariableLookup, ListsTheReservedVariablesByCategoryInNameOrder) {
    ASSERT_EQ(ReservedVariableHelpTable().size(), 121u);
    const std::vector<LookupName> names = ReservedVariableNames();
    std::vector<std::string> first;
    // The order ignores the leading percent sign: CONSTANT stands between %COEFF and %CONVCRIT
    // because E, N-S and N-V follow the shared CO.
    for (std::size_t k = 0; k < 7; ++k) first.push_back(names[k].name);
    EXPECT_EQ(first, (std::vector<std::string>{"%BETA", "%BETASYS", "%CDSTAT", "%CMOM", "%COEFF", "CONSTANT", "%CONVCRIT"}));
    struct Case {
        std::int64_t row;
        std::size_t count;  // 0: not counted
        std::vector<const char*> has;
        std::vector<const char*> hasNot;
    };
    // Categories overlap: %BETA is expected under rows 2 and 5, and row 0 is the unrestricted list
    // of all 121 names.
    const std::vector<Case> cases = {
        {0, 121, {"%BETA", "T", "%Z"}, {}},
        {12, 1, {"%THEIL"}, {}},
        {10, 2, {"%MENUCHOICE", "%MENUSTATUS"}, {}},
        {2, 0, {"%BETA", "%NOBS"}, {"%CONVCRIT"}},
        {5, 0, {"%BETA", "%CONVCRIT"}, {"CONSTANT"}},
    };
    const std::string pasted = Standard([&](DialogDriver& d) {
        EXPECT_EQ(Listed(d).size(), 121u) << "all names at the start";
        EXPECT_EQ(d.Text(7), "");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.row);
            d.ListSelect(4, {c.row});
            const std::vector<std::string> listed = Listed(d);
            if (c.count) {
                EXPECT_EQ(listed.size(), c.count);
            }
            for (const char* n : c.has) EXPECT_TRUE(Has(listed, n)) << n;
            for (const char* n : c.hasNot) EXPECT_FALSE(Has(listed, n)) << n;
            EXPECT_EQ(d.Text(7), "") << "nothing picked after a new category";
        }
        d.Cancel();
    });
    // Cancel must leave the result empty even after many categories were chosen.
    EXPECT_EQ(pasted, "");
}

TEST_F(VariableLookup, TypeAheadMovesToTheFirstNameNotBelowTheTypedLetters) {
    Standard([](DialogDriver& d) {
        QWidget* view = d.Dialog()->window->ListControl(d.Dialog()->ItemToControlId(6))->View();
        view->setFocus();
        // Lower-case letters without the percent sign still find %BETA, so matching ignores both.
        QTest::keyClicks(view, "be");
        EXPECT_EQ(CurrentName(d), "%BETA");
        // One Backspace for each letter typed empties the prefix; otherwise the next keys would
        // extend "be" instead of starting a new search.
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClick(view, Qt::Key_Backspace);
        QTest::keyClicks(view, "CON");
        EXPECT_EQ(CurrentName(d), "CONSTANT");
        // The letter extends the prefix to CONV. CONSTANT sorts below that, so the current row
        // moves on to %CONVCRIT.
        QTest::keyClicks(view, "V");
        EXPECT_EQ(CurrentName(d), "%CONVCRIT");
        d.Cancel();
    });
}

TEST_F(VariableLookup, DescribesThePickedNameAndPastesItBare) {
    const std::string pasted = Standard([](DialogDriver& d) {
        const std::vector<std::string> all = Listed(d);
        // The name's position in the unfiltered list serves as its row number, so no category may
        // be chosen in between.
        const auto at = std::find(all.begin(), all.end(), "%NOBS") - all.begin();
        d.ListSelect(6, {at});
        EXPECT_EQ(d.Text(7), "%NOBS");
        EXPECT_EQ(d.Text(8), "Number of (Usable) Observations");
        d.OK();
    });
    EXPECT_EQ(pasted, "%NOBS");
    // The description table's spelling is mended.
    const auto& table = ReservedVariableHelpTable();
    // The std::string wrapper makes this a comparison of characters.
    const auto logdet = std::find_if(table.begin(), table.end(), [](const ReservedVariableHelp& r) { return std::string(r.name) == "%LOGDET"; });
    ASSERT_NE(logdet, table.end());
    EXPECT_STREQ(logdet->description, "Log Determinant of Covariance Matrix of Residuals");
    // Paste with nothing picked pastes nothing.
    EXPECT_EQ(Standard([](DialogDriver& d) { d.OK(); }), "");
}

TEST_F(VariableLookup, ListsTheUsersSymbolsByKindWithANoteOnTheirValues) {
    ASSERT_EQ(ParseAndRun("allocate 10\nset s = t\ndeclare vector[real] v(3)\ndeclare vector[series] vs(2)\n"
                          "declare integer n\ncompute n = 4\ncompute r = 2.5\nequation eq s\n# constant\n"
                          "declare list[integer] li\ndeclare hash[real] hr\nprocedure myproc\nend\n"
                          "function myfun x\ntype real myfun x\ncompute myfun = x\nend\nfrml ff s = t\n"
                          "declare parmset ps\ngroup mm eq\n")
                  .error,
              0);
    // A series a window made and nothing has defined again since is the system's.
    DeclareSymbol("EDITED", kSymbolVariable, kTypeSeriesReal, FindSymbolOfType("S", kTypeSeriesReal), kScopeSystem);
    struct Case {
        std::int64_t kind;  // the row of the kind list
        std::vector<std::string> names;
    };
    // Each list is matched exactly, in name order and not order of definition: MYFUN comes before
    // MYPROC although the procedure is defined first. A symbol can fall under several kinds, as V
    // does under 2 and 9.
    const std::vector<Case> cases = {
        {1, {"S"}},
        {2, {"V"}},
        {3, {"N", "R"}},
        {4, {"MYFUN", "MYPROC"}},
        {5, {"EQ"}},
        {6, {"FF"}},
        {7, {"MM"}},
        {8, {"PS"}},
        {9, {"V", "VS"}},
        {10, {"S"}},
    };
    User([&](DialogDriver& d) {
        const std::vector<std::string> all = Listed(d);
        // LI and HR belong to none of the kind cases below, so this whole list is where they are
        // checked.
        for (const char* n : {"S", "V", "VS", "N", "R", "EQ", "LI", "HR", "MYPROC", "MYFUN", "FF", "PS", "MM"})
            EXPECT_TRUE(Has(all, n)) << n;
        EXPECT_FALSE(Has(all, "EDITED"));
        EXPECT_FALSE(Has(all, "%BETA")) << "the reserved variables are the system's";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind);
            d.ListSelect(4, {c.kind});
            EXPECT_EQ(Listed(d), c.names);
        }
        // The notes: an array's dimensions, an integer's and a real's value, else nothing.
        const struct {
            std::int64_t kind, row;
            const char* note;
        } notes[] = {{2, 0, "3 x 1"}, {3, 0, "4"}, {3, 1, "2.5"}, {4, 1, ""}, {1, 0, ""}};
        for (const auto& n : notes) {
            // The kind goes first because the row counts within the narrowed list: kind 3 lists N
            // and R, so row 1 is R, with the note 2.5.
            d.ListSelect(4, {n.kind});
            d.ListSelect(6, {n.row});
            EXPECT_EQ(d.Text(8), n.note) << d.Text(7);
        }
        d.OK();
    });
}

TEST(UnitRootSelectList, NarrowsTheUnitRootTestsByTheirCharacteristics) {
    struct Case {
        int nullHypothesis, testType, breaks;
        std::vector<std::string> listed;
    };
    // Zero leaves a characteristic unrestricted, and the others must all hold: test type 2 and
    // breaks 2 each pass two tests, but together only Lee-Strazicich. A combination that nothing
    // meets gives an empty list.
    const std::vector<Case> cases = {
        {0, 0, 0,
         {"Dickey-Fuller (augmented)", "Phillips-Perron", "ERS (Elliot-Rothenberg-Stock)", "KPSS (Kwiatkowski, etc.)",
          "Schmidt-Phillips", "Zivot-Andrews", "Lee-Strazicich"}},
        {2, 0, 0, {"KPSS (Kwiatkowski, etc.)"}},
        {0, 2, 0, {"Schmidt-Phillips", "Lee-Strazicich"}},
        {0, 0, 2, {"Zivot-Andrews", "Lee-Strazicich"}},
        {1, 2, 2, {"Lee-Strazicich"}},
        {2, 2, 0, {}},
    };
    // One list serves all cases, so each Filter must start again from the full set; the second
    // case leaves one row and the third needs others back.
    UnitRootSelectList list;
    for (const Case& c : cases) {
        EXPECT_EQ(list.Filter(c.nullHypothesis, c.testType, c.breaks), static_cast<int>(c.listed.size()));
        std::vector<std::string> listed;
        for (std::int64_t i = 0; i < list.entries->count; ++i)
            listed.push_back(list.FormatItem(list.entries->entries[static_cast<std::size_t>(i)].value));
        EXPECT_EQ(listed, c.listed);
    }
    // The selected test stays selected while it passes.
    list.Filter(0, 0, 0);
    // With all seven tests listed, row 6 is Lee-Strazicich.
    list.SelectRow(6);
    list.Filter(0, 2, 0);
    // The narrowed list has just two rows, yet the answer is still 6: SelectedRow gives the test's
    // number in the full list, not its present position.
    EXPECT_EQ(list.SelectedRow(), 6);
    // Breaks value 1 excludes the selected test, which clears the selection to -1.
    list.Filter(0, 0, 1);
    EXPECT_EQ(list.SelectedRow(), -1);
}

}  // namespace
