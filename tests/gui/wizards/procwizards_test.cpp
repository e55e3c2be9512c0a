// The procedure wizards worked through their controls: unit-root tests, PLOX and the
// cointegration tests. Each text is compared with its golden text, then run through the
// command language over procedure files of the tests' own that show the options they got.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "wizards/cointwizard.h"
#include "wizards/picklists.h"
#include "app/preferences.h"
#include "wizards/unitroot.h"
#include "wizards/wizardbase.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// Ends in a slash because file names are appended to it directly; the PLOX test also uses it as
// the preference folder.
const std::string kProcedures = std::string(VOSK_SOURCE_DIR) + "/tests/gui/procedures/";
// Run before the dialog opens, so that there are series to pick, and again ahead of the written
// text when that is run.
constexpr const char* kData = "allocate 40\nset logy = log(t)\nset x = sin(t)\nset y = cos(t)\nset z = t\n";

// The row of a list's entry by its text.
std::int64_t RowOf(DialogDriver& d, const char* field, const std::string& text) {
    // Rows are looked up by their displayed text because their numbers shift when the list is
    // narrowed. A missing list or text records a failure and yields row 0, so the script carries
    // on with the first entry.
    DialogSelectList* list = d.Dialog()->AttachedList(d.Item(field));
    for (std::int64_t i = 0; list && i < list->entries->count; ++i)
        if (list->FormatItem(list->entries->entries[static_cast<std::size_t>(i)].value) == text) return i;
    ADD_FAILURE() << text << " is not listed";
    return 0;
}

// Types into a multi-line field, replacing what it held.
void SetLines(DialogDriver& d, const char* field, const char* text) {
    // The field is edited by key presses, as a user would do it, after a check that it can be
    // reached. A failed assertion leaves this helper only; the calling script goes on.
    const int item = d.Item(field);
    auto* edit = qobject_cast<QPlainTextEdit*>(d.Control(item));
    ASSERT_TRUE(edit && d.Reachable(item)) << "item " << item;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// The entries in display order. A field without a list gives an empty vector, the same as a list
// with no entries.
std::vector<std::string> Listed(DialogDriver& d, const char* field) {
    DialogSelectList* list = d.Dialog()->AttachedList(d.Item(field));
    std::vector<std::string> out;
    for (std::int64_t i = 0; list && i < list->entries->count; ++i)
        out.push_back(list->FormatItem(list->entries->entries[static_cast<std::size_t>(i)].value));
    return out;
}

// The lines a run of the text printed that the stand-in procedures show (their names in
// capitals first); the supplementary cards, which the stand-ins do not read, left out.
std::string Shown(const std::string& file, const std::string& text, int& error) {
    std::string lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t nl = text.find('\n', from);
        // On a last line without a newline nl is npos, and the huge length that results is cut by
        // substr to the rest of the text.
        const std::string line = text.substr(from, nl - from);
        if (line.rfind("#", 0) != 0) lines += line + "\n";
        from = nl == std::string::npos ? text.size() : nl + 1;
    }
    // The program is the data, a SOURCE of the procedure file, then the wizard's lines less their
    // cards. The error code goes back through the reference, so callers read it after this call.
    const RunResult run = ParseAndRun(std::string(kData) + "source \"" + kProcedures + file + "\"\n" + lines);
    error = run.error;
    std::string shown;
    from = 0;
    while (from < run.output.size()) {
        const std::size_t nl = run.output.find('\n', from);
        const std::string line = run.output.substr(from, nl - from);
        // Keeps lines whose first word starts with a capital, is followed by a space and has no
        // lower-case letter, parenthesis or at sign. "DFUNIT 3 0 3" passes; an echoed
        // "@DFUNIT(DET=TREND" or a heading such as "Dickey-Fuller test" does not.
        if (!line.empty() && line[0] >= 'A' && line[0] <= 'Z' && line.find(' ') != std::string::npos &&
            line.substr(0, line.find(' ')).find_first_of("abcdefghijklmnopqrstuvwxyz(@") == std::string::npos)
            shown += line + "\n";
        from = nl == std::string::npos ? run.output.size() : nl + 1;
    }
    return shown;
}

// Drives a wizard's launcher against a fake input window and hands back the text it wrote. Run
// prepares the workspace first; RunAgain skips that, so it can show what a wizard remembers from
// the run before.
class ProcedureWizard : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
        PasteAndExecute.store(0);
        // The remembered series list and the series window's selection are globals; emptied here,
        // they cannot fill in a field from an earlier test.
        TheWizardState().lastSeriesList.clear();
        SeriesWindowSelection = nullptr;
    }
    void TearDown() override { ResetUICallbacks(); }
    // The extra program text runs after the data and before the dialog opens, so it can define a
    // variable or a procedure for the wizard to find.
    std::string Run(void (*launcher)(), const std::function<void(DialogDriver&)>& script, const std::string& before = "") {
        const RunResult ready = ParseAndRun(std::string(kData) + before);
        EXPECT_EQ(ready.error, 0) << ready.output;
        return RunAgain(launcher, script);
    }
    // The wizard again on the workspace as it is (a reset forgets the series remembered).
    std::string RunAgain(void (*launcher)(), const std::function<void(DialogDriver&)>& script) {
        // Cleared on each run, so the returned text is this run's alone, and empty if the dialog
        // was cancelled.
        scope.window.text.clear();
        scope.window.Select(0, 0);
        RunScripted(
            [launcher] {
                launcher();
                return 1;
            },
            script);
        return scope.window.text;
    }
    FakeInputScope scope;
};

// ---- unit roots ----


struct UnitRootCase {
    // The script works the dialog up to OK. The text written must equal golden, and running it
    // must print the line in shown, which proves that the options are accepted as well as spelled
    // as expected.
    const char* what;
    std::function<void(DialogDriver&)> script;
    const char* golden;
    const char* shown;  // what the stand-in procedure shows
};

TEST_F(ProcedureWizard, UnitRootTestsWriteTheirCallsWithTheirOptions) {
    // The cases share one test and the wizard remembers choices between runs, so a script sets the
    // fields its text depends on: the last one types 0 lags after an earlier case left 2. With the
    // Fixed method and 0 lags, neither LAGS nor METHOD is written.
    const std::vector<UnitRootCase> cases = {
        {"Dickey-Fuller with a trend and lags by BIC",
         [](DialogDriver& d) {
             d.Pick("series", "LOGY");
             d.ListSelect("tests", {0});
             d.Pick("deterministic", "Trend (Linear)");
             d.Pick("method", "BIC/SBC/Schwarz");
             d.OK();
         },
         "@DFUNIT(DET=TREND,METHOD=BIC) LOGY\n", "DFUNIT 3 0 3           0.1 0 0\n"},
        {"Schmidt-Phillips with a quadratic trend writes P and no lags",
         [](DialogDriver& d) {
             // Typed before the test is chosen, so the field holds a value that must stay out of
             // the text once Schmidt-Phillips makes it unreachable.
             d.SetText("lags", "5");
             d.Pick("series", "LOGY");
             d.ListSelect("tests", {RowOf(d, "tests", "Schmidt-Phillips")});
             EXPECT_FALSE(d.Reachable("lags"));
             d.Pick("deterministic", "Quadratic Trend");
             d.SetText("start", "2");
             d.SetText("end", "30");
             d.OK();
         },
         "@SPUNIT(P=2) LOGY 2 30\n", "SPUNIT 2 1 1\n"},
        {"Lee-Strazicich with an empty breaks field writes BREAKS=0",
         [](DialogDriver& d) {
             d.Pick("series", "LOGY");
             d.ListSelect("tests", {RowOf(d, "tests", "Lee-Strazicich")});
             d.SetText("lags", "2");
             d.SetText("breakCount", "");
             d.Pick("method", "General-to-Specific");
             d.SetText("signif", "0.05");
             d.OK();
         },
         "@LSUNIT(LAGS=2,MODEL=CRASH,BREAKS=0,METHOD=GTOS,SIGNIF=0.05) LOGY\n",
         "LSUNIT 2 1 0 5          0.05 0 0\n"},
        {"Zivot-Andrews with both breaks",
         [](DialogDriver& d) {
             d.Pick("series", "LOGY");
             d.ListSelect("tests", {RowOf(d, "tests", "Zivot-Andrews")});
             EXPECT_EQ(d.Text("deterministic"), "Trend (Linear)");
             d.Pick("breakType", "Both Intercept & Trend");
             d.Pick("method", "Fixed");
             d.SetText("lags", "0");
             d.OK();
         },
         "@ZIVOT(BREAK=BOTH) LOGY\n", "ZIVOT 0 3 1           0.1 0 0\n"},
    };
    for (const UnitRootCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Run(RunUnitRootDialog, c.script);
        EXPECT_EQ(text, c.golden);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(Alerts().empty()) << Alerts().front();
        Alerts().clear();
        int error = 0;
        EXPECT_EQ(Shown("unitroot.src", text, error), c.shown);
        EXPECT_EQ(error, 0);
    }
}

TEST_F(ProcedureWizard, UnitRootTestsNarrowByCharacteristicsAndKeepTheirChoices) {
    Run(RunUnitRootDialog, [](DialogDriver& d) {
        d.Pick("null", "Stationarity");
        // Each filter narrows the list at once. It is set back before the next is tried, so the
        // two breaks tests come from that filter alone.
        EXPECT_EQ(Listed(d, "tests"), std::vector<std::string>{"KPSS (Kwiatkowski, etc.)"});
        d.Pick("null", "Any");
        d.Pick("structuralBreaks", "One or More Breaks");
        EXPECT_EQ(Listed(d, "tests"), (std::vector<std::string>{"Zivot-Andrews", "Lee-Strazicich"}));
        d.Pick("structuralBreaks", "Either");
        // From Dickey-Fuller with None to Phillips-Perron: Constant.
        d.ListSelect("tests", {0});
        d.Pick("deterministic", "None");
        // Row 1 is Phillips-Perron only while the filters are wide open, which is why they were
        // reset above.
        d.ListSelect("tests", {1});
        EXPECT_EQ(d.Text("deterministic"), "Constant");
        // The lags label changes its wording with the test, and this test offers no choice of
        // method for the lags.
        EXPECT_EQ(qobject_cast<QLabel*>(d.Control("lagsLabel"))->text().toStdString(), "Number of (Window) Lags");
        EXPECT_FALSE(d.Reachable("method"));
        // Nothing selected, no series: refused in order.
        d.Pick("null", "Stationarity");
        // Stationarity together with LM matches no test, which leaves the list empty and nothing
        // selected.
        d.Pick("type", "LM");
        EXPECT_TRUE(Listed(d, "tests").empty());
        d.OK();
        // Series and test are both missing here, yet there is a single alert: the series is
        // checked first and the refusal stops there.
        EXPECT_EQ(Alerts(), std::vector<std::string>{"Please Select a Series"});
        d.Pick("series", "X");
        d.OK();
        // Alerts pile up within a test, so the newest is at the back. The focus moves to the
        // control that needs an answer.
        EXPECT_EQ(Alerts().back(), "Please choose a testing procedure");
        EXPECT_EQ(d.FocusItem(), d.Item("tests"));
        // The null filter still stands at Stationarity, so row 0 is now KPSS and not
        // Dickey-Fuller.
        d.Pick("type", "Any");
        d.ListSelect("tests", {0});
        d.SetText("lags", "3");
        d.OK();
    });
    EXPECT_EQ(scope.window.text, "@KPSS(LAGS=3) X\n");
    // The next run starts from the test, the lags and the series of this one.
    RunAgain(RunUnitRootDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("series"), "X");
        EXPECT_EQ(d.Text("lags"), "3");
        // Seven tests are listed although the last run ended narrowed to one: the filters are not
        // remembered, unlike the test, the lags and the series.
        ASSERT_EQ(Listed(d, "tests").size(), 7u);
        EXPECT_EQ(d.Text("deterministic"), "Constant");
        d.Cancel();
    });
    EXPECT_EQ(scope.window.text, "");
}

// ---- cointegration ----


TEST_F(ProcedureWizard, CointegrationTestsWriteTheCallAndTheEndogenousCard) {
    const std::string text = Run(RunCointTestDialog, [](DialogDriver& d) {
        // OK on the untouched dialog: with no endogenous variable it is refused, stays open and
        // puts the focus on that field, so the script can go on.
        d.OK();
        EXPECT_EQ(Alerts(), std::vector<std::string>{"You need at least one endogenous variable"});
        EXPECT_EQ(d.FocusItem(), d.Item("endogenous"));
        // Johansen with a restricted trend, then Engle-Granger: the trend.
        d.ListSelect("tests", {2});
        d.Pick("deterministic", "Restricted Trend");
        // Row 1 is passed through on the way to Engle-Granger in row 0; the trend has to survive
        // both changes of test.
        d.ListSelect("tests", {1});
        EXPECT_EQ(qobject_cast<QLabel*>(d.Control("lagsLabel"))->text().toStdString(), "Number of (Window) Lags");
        EXPECT_FALSE(d.Reachable("method"));
        d.ListSelect("tests", {0});
        EXPECT_EQ(d.Text("deterministic"), "Trend (Linear)");
        // Engle-Granger has no breaks, so the type is out of reach and the count reads 0.
        // Gregory-Hansen, in row 3 below, turns these into a reachable type and a count of 1.
        EXPECT_FALSE(d.Reachable("breakType"));
        EXPECT_EQ(d.Text("breakCount"), "0");
        SetLines(d, "endogenous", "x y");
        d.SetText("lags", "4");
        d.Pick("method", "AIC (Akaike)");
        d.OK();
    });
    EXPECT_EQ(text, "@EGTEST(DET=TREND,LAGS=4,METHOD=AIC)\n# X Y\n");
    // The next run: the list and the choices of this one; an empty lags field writes no
    // LAGS and opens empty next time.
    const std::string hansen = RunAgain(RunCointTestDialog, [](DialogDriver& d) {
        // The remembered list comes back in capitals with a blank after each name, although the
        // card written from it ends without one.
        EXPECT_EQ(d.Text("endogenous"), "X Y ");
        EXPECT_EQ(d.Text("lags"), "4");
        d.ListSelect("tests", {3});
        EXPECT_TRUE(d.Reachable("breakType"));
        EXPECT_EQ(d.Text("breakCount"), "1");
        d.Pick("breakType", "Full Break (all coefficients)");
        d.Pick("method", "Fixed");
        d.SetText("lags", "");
        d.OK();
    });
    // DET=TREND was not picked in this run; it is carried over from the first. The Fixed method,
    // like the empty lags field, adds no option.
    EXPECT_EQ(hansen, "@GREGORYHANSEN(DET=TREND,BREAK=ALL)\n# X Y\n");
    // Opened just to see that the empty lags field was remembered as empty, not as 0 or as the
    // earlier 4, then cancelled.
    RunAgain(RunCointTestDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("lags"), "");
        d.Cancel();
    });
    // Both calls run over the stand-in procedures.
    int error = 0;
    EXPECT_EQ(Shown("coint.src", text, error), "EGTEST 3 1 2           0.1 0 0\n");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Shown("coint.src", hansen, error), "GREGORYHANSEN 3 0 1           0.1 2 0 0\n");
    EXPECT_EQ(error, 0);
}

// ---- PLOX ----


TEST_F(ProcedureWizard, PloxSourcesItsFileOnlyWhileItsProcedureIsUndefined) {
    // The preferences are shared by the whole program, so a copy is kept to put back after the
    // folder has been changed.
    Preferences saved = ThePreferences();
    ThePreferences().plox = kProcedures;
    // Not defined: the SOURCE line first.
    std::string text = Run(RunPloxDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("trend"), "Restricted Trend");
        EXPECT_EQ(d.Text("lags"), "2");
        SetLines(d, "endogenous", "x y z");
        d.OK();
    });
    EXPECT_EQ(text, "SOURCE '" + kProcedures + "plox.src'\n@PLOX(LAGS=2,DETTREND=CIDRIFT)\n# X Y Z\n");
    // The text is cut before the card, which the test procedure does not read, and the newline
    // lost in the cut is added again. The SOURCE line stays in, so this run shows that the written
    // text can load the procedure by itself.
    const RunResult sourced = ParseAndRun(std::string(kData) + text.substr(0, text.find("\n# ")) + "\n");
    EXPECT_EQ(sourced.error, 0) << sourced.output;
    EXPECT_NE(sourced.output.find("PLOX 2 4 0 0"), std::string::npos) << sourced.output;
    // Defined: the call alone.
    text = Run(RunPloxDialog, [](DialogDriver& d) {
        SetLines(d, "endogenous", "x y z");
        d.Pick("trend", "Unrestricted Constant (DRIFT)");
        d.SetText("lags", "3");
        // With a start and no end, the range is written as "5 *", the asterisk holding the place
        // of the end.
        d.SetText("start", "5");
        d.OK();
    }, "source \"" + kProcedures + "plox.src\"\n");
    EXPECT_EQ(text, "@PLOX(LAGS=3,DETTREND=DRIFT) 5 *\n# X Y Z\n");
    // Refusals, in order.
    struct Refusal {
        const char* what;
        const char* before;
        // The folder set as the PLOX preference for this case; the last case names one that does
        // not exist, so the procedure file cannot be found.
        const char* folder;
        const char* lags;
        // Just the beginning of the alert is given, and only that many characters are compared.
        const char* alert;
    };
    const std::vector<Refusal> refusals = {
        {"no lags", "", "", "0", "Value is too Small"},
        {"a variable named PLOX", "compute plox = 1.5\n", "", "2", "Can't use. PLOX is already in use as a REAL"},
        {"no file to be found", "", "/nonexistent/folder", "2", "Can't find PLOX procedure"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // Emptied for each case, because the check below looks at the first alert raised.
        Alerts().clear();
        ThePreferences().plox = r.folder;
        text = Run(RunPloxDialog, [&](DialogDriver& d) {
            // A variable is given each time, so the refusal is not for an empty list.
            SetLines(d, "endogenous", "x");
            d.SetText("lags", r.lags);
            d.OK();
            // A refused OK leaves the dialog open, and the script has to cancel it for the run to
            // end.
            EXPECT_TRUE(d.IsOpen());
            d.Cancel();
        }, r.before);
        EXPECT_EQ(text, "");
        // Asserted and not just expected, since front() on an empty list is undefined.
        ASSERT_FALSE(Alerts().empty());
        EXPECT_EQ(Alerts().front().substr(0, std::strlen(r.alert)), r.alert);
    }
    ThePreferences() = saved;
}

}  // namespace
