// Statistics > Linear Regressions worked through its controls, and the regressor lists
// behind its fields: each wizard text is compared with its golden text, then run through
// the command language beside the same regression written by hand, and the two must give
// the same coefficients and standard errors.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <cmath>
#include <cstring>

#include "wizards/regwizard.h"
#include "wizards/testwizard.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "framework/tableedit.h"
#include "platform/gui/docwindow.h"
#include "regression/regresults.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The workspace the wizard opens on: z, v, x, e and y (user series positions 0 to 4).
constexpr const char* kData =
    "allocate 60\n"
    "set z = sin(0.7*t) + 0.03*t\n"
    "set v = 0.5*cos(1.9*t)\n"
    "set x = z + v\n"
    "set e = 0.6*sin(2.3*t) + 0.2*cos(5.1*t)\n"
    "set y = 1 + 0.8*x + e + 0.3*v\n";

// The wizard remembers its method and its robust box from run to run: a case sets both.
void LeastSquares(DialogDriver& d, bool robust) {
    // The method comes first because it decides whether the robust box can be changed: under GMM
    // the box is checked and cannot be reached, so a click made before leaving that method would
    // have no effect.
    d.Pick("method", "Least Squares");
    if (d.Checked("robust") != robust) d.Click("robust");
}

// Holds copies of one regression's estimates, so that the wizard's fit is still there once the
// typed one has been run. The two vectors are filled in pairs and have the same length.
struct Fit {
    int error = 0;
    std::string output;
    std::vector<double> beta, stderrs;
};

// Runs the data and a regression; the last regression's coefficients and errors.
Fit RunFit(const std::string& program) {
    Fit f;
    // The data are rebuilt in front of the program, so the wizard's regression and the typed one
    // start from the same series whatever ran before them.
    const RunResult run = ParseAndRun(std::string(kData) + program);
    f.error = run.error;
    f.output = run.output;
    const RegResults& r = LastRegression();
    // The two arrays are tested for null in the loop condition, so a run that leaves no estimates
    // gives empty vectors instead of reading through a null pointer.
    for (std::int64_t k = 0; k < r.regressors && r.coefficients && r.stderrs; ++k) {
        f.beta.push_back(r.coefficients[k]);
        f.stderrs.push_back(r.stderrs[k]);
    }
    return f;
}

// Keeps its own copy of the workspace handling in Run, because a test here may need a program run
// before the dialog opens, such as an earlier regression or a panel calendar.
class RegressionWizard : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
        // The flag is global, so it is set back here and again after the dialog closes; otherwise
        // a value left by one run would carry into the next.
        PasteAndExecute.store(0);
    }
    void TearDown() override { ResetUICallbacks(); }
    // Opens the wizard on the data workspace (no earlier regression), works it, and
    // returns what it wrote.
    std::string Run(const std::function<void(DialogDriver&)>& script, const std::string& before = "") {
        // The extra program follows the data, so it can use their series, and it is the last thing
        // run before the dialog opens. A regression in it is therefore the one the wizard starts
        // from.
        const RunResult ready = ParseAndRun(std::string(kData) + before);
        // An ASSERT cannot stand here, since it returns without a value and Run returns a string.
        EXPECT_EQ(ready.error, 0) << ready.output;
        // A test may call Run many times on one window. Emptying it and putting the caret at the
        // start makes the returned text that of this run alone.
        scope.window.text.clear();
        scope.window.Select(0, 0);
        // The boxes remembered from the run before start as a fresh wizard's: output
        // shown, no VCV.
        RunScripted(
            [] {
                RunRegressionDialog();
                return 1;
            },
            [&](DialogDriver& d) {
                if (!d.Checked("showOutput")) d.Click("showOutput");
                if (d.Checked("showVcv")) d.Click("showVcv");
                script(d);
            });
        PasteAndExecute.store(0);
        return scope.window.text;
    }
    FakeInputScope scope;
};

// The golden text is compared letter for letter, while the typed version may differ in case,
// option order and spelling; there the estimates have to agree, which shows that the golden text
// also means the right thing.
struct GoldenCase {
    const char* what;
    std::function<void(DialogDriver&)> script;
    const char* golden;
    const char* byHand;  // the same regression as a user would type it
};

TEST_F(RegressionWizard, WritesEachMethodsTextAndItRunsAsTheSameRegressionByHand) {
    const std::vector<GoldenCase> cases = {
        {"least squares with lags",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             LeastSquares(d, false);
             // Consecutive lags are joined into a range, so 1 2 3 4 is written as 1 to 4. The
             // typed version names four separate terms, which shows that the short form stands for
             // the same regressors in the same order.
             d.SetText("regressors", "constant x{1 2 3 4}");
             d.OK();
         },
         "LINREG Y\n# CONSTANT X{1 to 4}\n", "linreg y\n# constant x{1} x{2} x{3} x{4}\n"},
        {"two-stage least squares",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             // The method has to be chosen before the instruments are entered, because their field
             // cannot be reached under Least Squares.
             d.Pick("method", "Two Stage Least Squares");
             d.SetText("regressors", "constant x");
             d.SetText("instruments", "constant z");
             d.OK();
         },
         "INSTRUMENTS CONSTANT Z\nLINREG(INST) Y\n# CONSTANT X\n",
         "instruments constant z\nlinreg(inst) y\n# constant x\n"},
        {"GMM forces the robust box and writes no ROBUST",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("method", "GMM (IV with Optimal Weights)");
             // No click has been made on the box, so its being checked comes from the method
             // alone.
             EXPECT_TRUE(d.Checked("robust"));
             EXPECT_FALSE(d.Reachable("robust"));
             d.SetText("regressors", "constant x");
             // A plain z counts as lag 0, so z and z{1} are merged into Z{0 1}; two lags in a row
             // are listed and not written with "to".
             d.SetText("instruments", "constant z z{1} v");
             d.SetText("lags", "4");
             d.Pick("lagWindow", "Newey-West(Bartlett)");
             d.OK();
         },
         "INSTRUMENTS CONSTANT Z{0 1} V\nLINREG(INST,OPTIMALWEIGHTS,LAGS=4,LWINDOW=NEWEY) Y\n# CONSTANT X\n",
         "instruments constant z z{1} v\nlinreg(inst,optimalweights,lags=4,lwindow=newey) y\n# constant x\n"},
        {"robust errors with no lags and a range",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             LeastSquares(d, true);
             // With zero lags neither LAGS nor LWINDOW is written and ROBUST stands alone.
             d.SetText("lags", "0");
             d.SetText("start", "5");
             d.SetText("end", "50");
             d.SetText("regressors", "constant x");
             d.OK();
         },
         "LINREG(ROBUST) Y 5 50\n# CONSTANT X\n", "linreg(robust) y 5 50\n# constant x\n"},
        {"only an end, no output, VCV, residuals",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             LeastSquares(d, false);
             // The start is left empty, but an end alone would be read as the start, so an
             // asterisk holds the first place. The residual name follows the range directly and
             // needs no slash.
             d.SetText("end", "40");
             d.Click("showOutput");
             d.Click("showVcv");
             d.SetText("regressors", "constant x v");
             d.TypeCombo("residuals", "RES");
             d.OK();
         },
         "LINREG(NOPRINT,VCV) Y * 40 RES\n# CONSTANT X V\n", "linreg(noprint,vcv) y 1 40 res\n# constant x v\n"},
        {"AR(1) by Cochrane-Orcutt with an SMPL series",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("method", "AR(1) Regression");
             d.Pick("ar1Method", "Iterated (CORC/Fair)");
             d.SetText("regressors", "constant x");
             d.TypeCombo("smpl", "t>3");
             d.OK();
         },
         "AR1(SMPL=t>3,METHOD=CORC) Y\n# CONSTANT X\n", "ar1(method=corc,smpl=t>3) y\n# constant x\n"},
        {"AR(1) with a user's rho",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("method", "AR(1) Regression");
             // A rho supplied by the user replaces the estimation method, so the text has RHO and
             // no METHOD option.
             d.Pick("ar1Method", "User Input");
             d.SetText("rho", "0.25");
             d.SetText("regressors", "constant x");
             d.OK();
         },
         "AR1(RHO=0.25) Y\n# CONSTANT X\n", "ar1(rho=.25) y\n# constant x\n"},
        {"quantile regression",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("method", "Robust Regression");
             // The quantile field stays closed until the quantile estimator is picked, so the
             // order of the next two steps matters.
             EXPECT_FALSE(d.Reachable("quantile"));
             d.Pick("estimator", "Quantile Regression");
             d.SetText("quantile", "0.3");
             d.SetText("regressors", "constant x");
             d.OK();
         },
         "RREG(METHOD=QUANTILE,QUANTILE=0.3) Y\n# CONSTANT X\n", "rreg(method=quantile,quantile=.3) y\n# constant x\n"},
        {"forward stepwise writes no stay level",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("method", "Stepwise Regression");
             d.Pick("selection", "Forward");
             // A forward selection drops no variable once it is in, so the level to stay has no
             // use, and SLENTER is the one level in the text.
             EXPECT_FALSE(d.Reachable("stay"));
             d.SetText("enter", "0.1");
             d.SetText("regressors", "constant x v z");
             d.OK();
         },
         "STWISE(METHOD=FORWARD,SLENTER=0.1) Y\n# CONSTANT X V Z\n",
         "stwise(method=forward,slenter=.1) y\n# constant x v z\n"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Run(c.script);
        EXPECT_EQ(text, c.golden);
        // Reading the front of the list in the message is harmless when the list is empty, because
        // the streamed part is evaluated only if the check fails.
        EXPECT_TRUE(Alerts().empty()) << Alerts().front();
        Alerts().clear();
        // RunFit is called for one program after the other, and the first result is a copy, so the
        // second regression cannot overwrite it.
        const Fit wizard = RunFit(text);
        const Fit hand = RunFit(c.byHand);
        ASSERT_EQ(wizard.error, 0) << wizard.output;
        ASSERT_EQ(hand.error, 0) << hand.output;
        // Two runs that both left no estimates would agree with each other, so an empty result has
        // to be ruled out before the comparison.
        ASSERT_FALSE(wizard.beta.empty());
        ASSERT_EQ(wizard.beta.size(), hand.beta.size());
        for (std::size_t k = 0; k < hand.beta.size(); ++k) {
            // The values are compared exactly, without a tolerance. The typed regression must
            // therefore keep the order of the regressors and the sample, since a different order
            // of the arithmetic could change the last digits.
            EXPECT_EQ(wizard.beta[k], hand.beta[k]) << k;
            EXPECT_EQ(wizard.stderrs[k], hand.stderrs[k]) << k;
        }
        // A message with this mark in the output fails the case even if the run reported no error.
        EXPECT_EQ(wizard.output.find("## "), std::string::npos) << wizard.output;
    }
}

// The setup stops before OK, which the loop presses itself so that the checks after it are the
// same for each case.
struct RefusalCase {
    const char* what;
    std::function<void(DialogDriver&)> setup;
    const char* alert;
    const char* focus;  // the field that keeps the focus
};

TEST_F(RegressionWizard, RefusesWhatCannotRunAndStaysOpen) {
    const std::vector<RefusalCase> cases = {
        {"no dependent variable", [](DialogDriver& d) { d.SetText("regressors", "constant x"); },
         "Please Select a Series", "dependent"},
        {"an unknown regressor",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.SetText("regressors", "constant w");
         },
         "Identifier W Isn't Recognizable", "regressors"},
        {"a blank before the brace",
         [](DialogDriver& d) {
             // The blank ends the term x, so the brace starts a term with no name. That is why the
             // expected alert has two blanks in a row where the name would be.
             d.Pick("dependent", "Y");
             d.SetText("regressors", "x {1}");
         },
         "Identifier  Isn't Recognizable", "regressors"},
        {"a brace never closed",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.SetText("regressors", "constant x{1");
         },
         "{ is Never Closed", "regressors"},
        {"IV with a maximum likelihood AR1 method",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("method", "AR(1)-Instrumental Variables");
             d.Pick("ar1Method", "ML-Grid Search");
             d.SetText("regressors", "constant x");
             d.SetText("instruments", "constant z");
         },
         "With IV, you can't use a maximum likelihood or Prais-Winsten AR1 method", "ar1Method"},
        {"stay below enter",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("method", "Stepwise Regression");
             d.Pick("selection", "Stepwise (Forward & Backward)");
             // The pair 0.1 and 0.05 breaks the rule that the level to stay is at least the level
             // to enter. The focus goes to the level to enter, though either value could be
             // changed to satisfy the rule.
             d.SetText("enter", "0.1");
             d.SetText("stay", "0.05");
             d.SetText("regressors", "constant x");
         },
         "Sig Level to Stay must be >= Sig Level to Enter", "enter"},
        {"a user's rho of 1.5",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("method", "AR(1) Regression");
             d.Pick("ar1Method", "User Input");
             d.SetText("rho", "1.5");
             d.SetText("regressors", "constant x");
         },
         "Value is too Large", "rho"},
        {"residuals into a matrix's name",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.SetText("regressors", "constant x");
             // MM is a matrix made by the program that the loop below passes to Run.
             d.TypeCombo("residuals", "MM");
         },
         "MM is already in use as a RECTANGULAR", "residuals"},
        {"an equation's name to define over a series",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.SetText("regressors", "constant x");
             d.SetText("define", "Z");
         },
         "Z is already in use as a SERIES", "define"},
        {"an end before the start",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             // Both entries exist in the 60-entry workspace, so neither is refused by itself; it
             // is their order that is wrong, and the end is the field to correct.
             d.SetText("start", "30");
             d.SetText("end", "20");
             d.SetText("regressors", "constant x");
         },
         "Date Too Small", "end"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before the run, so the front of the list checked below is the first alert of
        // this case.
        Alerts().clear();
        const std::string text = Run(
            [&](DialogDriver& d) {
                c.setup(d);
                d.OK();
                EXPECT_TRUE(d.IsOpen());
                EXPECT_EQ(d.FocusItem(), d.Item(c.focus));
                // The refused dialog is still open, so it has to be cancelled for Run to come
                // back.
                d.Cancel();
            },
            "declare rectangular mm\ncompute mm = %identity(2)\n");
        EXPECT_EQ(text, "");
        ASSERT_FALSE(Alerts().empty());
        // Only the beginning is compared, as long as the expected text, so an alert may go on
        // after it.
        EXPECT_EQ(Alerts().front().substr(0, std::strlen(c.alert)), c.alert);
    }
}

TEST_F(RegressionWizard, StartsFromTheLastRegressionAndItsInstruments) {
    // Nothing earlier: empty fields and no preselection among several series.
    Run([](DialogDriver& d) {
        EXPECT_EQ(d.Text("regressors"), "");
        EXPECT_EQ(d.Text("instruments"), "");
        EXPECT_EQ(qobject_cast<QComboBox*>(d.Control("dependent"))->currentIndex(), -1);
        d.Cancel();
    });
    // After a regression: its dependent variable and its regressors, rows as typed.
    const std::string text = Run(
        [](DialogDriver& d) {
            // The field puts a blank after each term, including the last; the instruction written
            // from it has no trailing blank.
            EXPECT_EQ(d.Text("regressors"), "CONSTANT X{1 to 3} V ");
            EXPECT_EQ(d.Text("instruments"), "CONSTANT Z{0 1} ");
            EXPECT_EQ(d.Text("dependent"), "Y");
            // Choosing Least Squares keeps the preloaded instruments out of the text. The
            // regressors are not typed again, so the result shows that the preloaded field can be
            // run as it stands.
            LeastSquares(d, false);
            d.OK();
        },
        "instruments constant z z{1}\nlinreg(noprint) y\n# constant x{1 to 3} v\n");
    EXPECT_EQ(text, "LINREG Y\n# CONSTANT X{1 to 3} V\n");
}

TEST_F(RegressionWizard, SpinsOverTheDependentVariablesRange) {
    // w is defined from entry 5 to 40: an empty field counts as the range's end it faces,
    // and no click leaves the range.
    Run(
        [](DialogDriver& d) {
            d.Pick("dependent", "W");
            // The empty start counts as 5, so one step up gives 6. Three steps down from there
            // would give 3 and stop at 5. In the same way the empty end counts as 40, goes to 39,
            // and five steps up would give 44 but stop at 40.
            d.Spin("startSpin", 1);
            EXPECT_EQ(d.Text("start"), "6");
            d.Spin("startSpin", -3);
            EXPECT_EQ(d.Text("start"), "5");
            d.Spin("endSpin", -1);
            EXPECT_EQ(d.Text("end"), "39");
            d.Spin("endSpin", 5);
            EXPECT_EQ(d.Text("end"), "40");
            d.Cancel();
        },
        "set w 5 40 = t\n");
}

TEST_F(RegressionWizard, OnAPanelOffersClusteredErrorsAndTakesPanelDates) {
    // With 5 periods for each individual the 60 entries make 12 individuals. The line runs after
    // the data and is also put before both regressions, so dates such as 2//1 are read alike
    // everywhere.
    constexpr const char* kPanel = "calendar(panelobs=5)\n";
    struct PanelCase {
        const char* what;
        std::function<void(DialogDriver&)> script;
        const char* golden;
        const char* byHand;
    };
    const std::vector<PanelCase> cases = {
        {"clustered standard errors",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             LeastSquares(d, true);
             d.Pick("lagWindow", "Panel Clustered");
             d.SetText("regressors", "constant x");
             d.OK();
         },
         "LINREG(ROBUST,LWINDOW=PANEL) Y\n# CONSTANT X\n", "linreg(robust,lwindow=panel) y\n# constant x\n"},
        {"a range in the panel form",
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             LeastSquares(d, false);
             // The form is individual//period. With 5 periods, 2//1 is entry (2-1)*5+1 = 6 and
             // 9//5 is (9-1)*5+5 = 45, which are the plain numbers in the typed version.
             d.SetText("start", "2//1");
             d.SetText("end", "9//5");
             d.SetText("regressors", "constant x");
             d.OK();
         },
         "LINREG Y 2//1 9//5\n# CONSTANT X\n", "linreg y 6 45\n# constant x\n"},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Run(c.script, kPanel);
        EXPECT_EQ(text, c.golden);
        EXPECT_TRUE(Alerts().empty()) << Alerts().front();
        Alerts().clear();
        const Fit wizard = RunFit(kPanel + text);
        const Fit hand = RunFit(kPanel + std::string(c.byHand));
        ASSERT_EQ(wizard.error, 0) << wizard.output;
        ASSERT_EQ(hand.error, 0) << hand.output;
        // A constant and one slope are expected; the fixed size also rules out two empty results
        // that would agree.
        ASSERT_EQ(wizard.beta.size(), 2u);
        ASSERT_EQ(wizard.beta.size(), hand.beta.size());
        for (std::size_t k = 0; k < hand.beta.size(); ++k) {
            EXPECT_EQ(wizard.beta[k], hand.beta[k]) << k;
            EXPECT_EQ(wizard.stderrs[k], hand.stderrs[k]) << k;
        }
    }
    // Off a panel the lag windows stop at the fourth, and the panel form is refused.
    Run([](DialogDriver& d) {
        EXPECT_EQ(qobject_cast<QComboBox*>(d.Control("lagWindow"))->count(), 4);
        d.Pick("dependent", "Y");
        d.SetText("start", "2//1");
        d.SetText("regressors", "constant x");
        d.OK();
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusItem(), d.Item("start"));
        d.Cancel();
    });
    // The whole list is compared, so a second alert for the same refused date would fail the test
    // too.
    EXPECT_EQ(Alerts(), std::vector<std::string>{"Illegal Date"});
}

TEST_F(RegressionWizard, ClearSettingsEmptiesTheChoicesButNotTheRange) {
    const std::string text = Run([](DialogDriver& d) {
        d.Pick("dependent", "Y");
        d.Pick("method", "Two Stage Least Squares");
        d.SetText("regressors", "constant x");
        d.SetText("instruments", "constant z");
        d.SetText("start", "3");
        // Clear takes the method back to Least Squares, and that in turn closes the instruments
        // field. The start of the range is kept.
        d.Click("clear");
        EXPECT_EQ(d.Text("method"), "Least Squares");
        EXPECT_FALSE(d.Reachable("instruments"));
        EXPECT_EQ(d.Text("regressors"), "");
        EXPECT_EQ(d.Text("start"), "3");
        EXPECT_EQ(qobject_cast<QComboBox*>(d.Control("dependent"))->currentIndex(), -1);
        // OK after Clear shows that the dependent variable is really gone: the dialog refuses and
        // stays open, and nothing is written.
        d.OK();
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(Alerts(), std::vector<std::string>{"Please Select a Series"});
        d.Cancel();
    });
    EXPECT_EQ(text, "");
}

TEST_F(RegressionWizard, PicksRegressorsAndTheirLagsInSelectRegressors) {
    // The available list: CONSTANT, then z, v, x, e, y.
    const std::string text = Run([](DialogDriver& d) {
        d.Pick("dependent", "Y");
        LeastSquares(d, false);
        d.SetText("regressors", "v");
        // The script has to be registered before the click on the pick button, because that click
        // opens the dialog that the script works.
        ScriptWhenOpens("Select Regressors", [](DialogDriver& p) {
            // Nothing picked: the alerts, and no lag dialog.
            p.Click(7);
            p.Click(8);
            // Nothing may be selected in the list of chosen terms, or the next click would drop V
            // instead of raising the third alert.
            p.ListSelect(4, {});
            p.Click(9);
            EXPECT_EQ(Alerts(), (std::vector<std::string>{"Select a series first", "Select a series first",
                                                          "Select variable to drop"}));
            Alerts().clear();
            // Counting from 0 in the available list, 0 is CONSTANT and 3 is X. Button 7 adds them
            // after the V that came from the field.
            p.ListSelect(6, {0, 3});
            p.Click(7);
            ScriptWhenOpens("Set Lags", [](DialogDriver& lags) {
                lags.SetText(5, "1 to 3");
                lags.OK();
            });
            // X is already chosen with lag 0. Adding lags 1 to 3 through the second dialog merges
            // them into that row, which becomes X{0 to 3}.
            p.ListSelect(6, {3});
            p.Click(8);
            // The first row (V) goes.
            p.ListSelect(4, {0});
            p.Click(9);
            p.OK();
        });
        d.Click("regressorsPick");
        EXPECT_EQ(d.Text("regressors"), "CONSTANT X{0 to 3} ");
        d.OK();
    });
    EXPECT_EQ(text, "LINREG Y\n# CONSTANT X{0 to 3}\n");
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
}

// An empty list of rows marks a text that must be refused.
struct RowCase {
    const char* text;
    std::vector<std::string> rows;
};

TEST(RegressItemList, ParsesTermsIntoRowsAndFormatsThemBack) {
    // The parser looks names up among the existing series, so the data must be there first. This
    // test has no fixture, so it also sets up the alerts here and resets the callbacks at its end.
    ParseAndRun(kData);
    CollectAlerts();
    // The rows follow first appearance: x{5} after z joins the X row already there, and a lag
    // given twice is kept once. Three or more lags in sequence become a range, so 1 2 3 4 gives 1
    // to 4 while 2 3 7 stays a list. Lag 0 alone is written as the bare name.
    const std::vector<RowCase> cases = {
        {"X{1 2 3 4} Y{0} CONSTANT", {"X{1 to 4}", "Y", "CONSTANT"}},
        {"x{1 3}", {"X{1 3}"}},
        {"x{0 1}", {"X{0 1}"}},
        {"x{2 3 7}", {"X{2 3 7}"}},
        {"x{1 to 3} z x{5}", {"X{1 to 3 5}", "Z"}},
        {"x{1} z x{1 2}", {"X{1 2}", "Z"}},
        {"x;z", {}},
    };
    for (const RowCase& c : cases) {
        RegressItemList list;
        int position = -1;
        const int ok = list.ParseText(c.text, position);
        EXPECT_EQ(ok, c.rows.empty() ? 0 : 1) << c.text;
        StringArray rows;
        list.RowTexts(rows);
        std::vector<std::string> got;
        // For a refused text the loop does not run, so the result is empty and matches the empty
        // list of the case.
        for (std::size_t k = 0; ok && k < rows.Count(); ++k) got.push_back(rows.At(k));
        EXPECT_EQ(got, c.rows) << c.text;
    }
    RegressItemList list;
    int position = 0;
    EXPECT_EQ(list.ParseText("constant x{1", position), 0);
    // The position counts from 0 and points at the open brace: "constant" takes 0 to 7, the blank
    // is 8, x is 9 and the brace is 10.
    EXPECT_EQ(position, 10);
    // Removing the middle row of three keeps the rows 0 and 1.
    ASSERT_EQ(list.ParseText("x z v", position), 1);
    // The list is used again after a refused text and still gives three rows, so nothing was left
    // over from it. Removing row 1 moves V from row 2 to row 1.
    list.RemoveRow(1);
    ASSERT_EQ(list.Rows(), 2);
    EXPECT_EQ(list.FormatRow(1), "V");
    ResetUICallbacks();
}

}  // namespace

// ---- Statistics > Regression Tests ----

namespace {

// The regression the tests work on: CONSTANT, X1 and X2.
constexpr const char* kTestData =
    "allocate 40\n"
    "set x1 = sin(0.9*t)\n"
    "set x2 = cos(0.4*t) + 0.02*t\n"
    "set y = 1 + 0.6*x1 + 0.4*x2 + 0.3*sin(3.1*t)\n"
    "linreg(noprint) y\n"
    "# constant x1 x2\n";

// The statistic and significance a test leaves, after the regression and the test.
std::pair<std::string, int> Statistics(const std::string& test) {
    // The regression is run again before the test, so a result cannot depend on a test made
    // earlier.
    const RunResult run = ParseAndRun(std::string(kTestData) + test + "display *.######## %cdstat %signif\n");
    // The last line of the output holds the two numbers.
    std::string out = run.output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    // If the output is a single line, rfind finds no line break and returns npos; adding 1 wraps
    // it to 0, and the whole text is taken.
    return {out.substr(out.rfind('\n') + 1), run.error};
}

// The RESTRICT text of a general table with these rows (the rest left 0).
std::string GeneralText(const std::vector<std::vector<double>>& rows, const std::string& title) {
    // A first argument of 1 gives the general table: one column per regressor and a last one for
    // the right-hand side. Four values in a row are thus Constant, X1, X2 and the value they must
    // equal.
    LastRegressRestrict t(1, {"Constant", "X1", "X2"});
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) t.Value(static_cast<std::int64_t>(r), static_cast<std::int64_t>(c)) = rows[r][c];
    return RestrictionsText(t, title);
}

// The text is already built when the table of cases is set up, so a case holds the result of the
// text function and not its arguments.
struct TestTextCase {
    const char* what;
    std::string text;
    const char* golden;
    const char* byHand;  // null: not run (no restriction to test)
};

TEST(RegressionTests, WritesTestAndRestrictTextsThatGiveTheStatisticsByHand) {
    const double na = MissingValue;
    // Coefficients are numbered from 1, so Constant is 1, X1 is 2 and X2 is 3. The row {0, 1, 1,
    // 1} means X1 + X2 = 1 and becomes "# 2 3" with "# 1 1 1", the last number being the
    // right-hand side. In {0, 0, 0, 3} the coefficients are all zero, so the list ends there and
    // the row after it is not written.
    const std::vector<TestTextCase> cases = {
        {"exclusion with a title", ExclusionText({2, 3}, "slopes"), "TEST(ZEROS,TITLE='slopes')\n# 2 3\n",
         "exclude(title='slopes')\n# x1 x2\n"},
        {"a blank title adds nothing", ExclusionText({3}, "   "), "TEST(ZEROS)\n# 3\n", "test(zeros)\n# 3\n"},
        {"an apostrophe in a title is doubled", ExclusionText({2}, "it's \"x\""), "TEST(ZEROS,TITLE='it''s \"x\"')\n# 2\n",
         "test(zeros,title=\"it's \"\"x\"\"\")\n# 2\n"},
        {"test values, 0 written, missing left out", TestValuesText({na, 1, 0}, ""), "TEST(NOZEROS)\n# 2 3\n# 1 0\n",
         "test\n# 2 3\n# 1 0\n"},
        {"general restrictions up to the first empty row",
         GeneralText({{0, 1, 1, 1}, {0, 1, -1, 0}, {0, 0, 0, 0}}, ""),
         "RESTRICT 2\n# 2 3\n# 1 1 1\n# 2 3\n# 1 -1 0\n", "restrict 2\n# 2 3\n# 1 1 1\n# 2 3\n# 1 -1 0\n"},
        {"a row of zero coefficients ends the list, a missing cell counts as 0",
         GeneralText({{na, 1, 0, 0.5}, {0, 0, 0, 3}, {1, 1, 1, 1}}, "one"),
         "RESTRICT(TITLE='one') 1\n# 2\n# 1 0.5\n", "restrict 1\n# 2\n# 1 .5\n"},
        {"an empty first row", GeneralText({}, ""), "RESTRICT 0\n", nullptr},
    };
    for (const TestTextCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.text, c.golden);
        if (!c.byHand) continue;
        const auto wizard = Statistics(c.text);
        const auto hand = Statistics(c.byHand);
        EXPECT_EQ(wizard.second, 0) << wizard.first;
        EXPECT_EQ(hand.second, 0) << hand.first;
        EXPECT_EQ(wizard.first, hand.first);
        // Two missing statistics would print alike and pass the comparison above, so a result of
        // NA is ruled out separately.
        EXPECT_EQ(wizard.first.find("NA"), std::string::npos) << wizard.first;
    }
    // A regression of one regressor: one coefficient column, and "=" in general mode.
    LastRegressRestrict one(1, {"Constant"});
    std::int64_t rows = 0, columns = 0;
    one.GetDimensions(rows, columns);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 2);
    std::string label;
    int alignment = 0;
    one.GetColumnLabel(1, label, alignment);
    EXPECT_EQ(label, "=");
    LastRegressRestrict values(0, {"Constant"});
    values.GetDimensions(rows, columns);
    EXPECT_EQ(columns, 1);
    values.GetRowLabel(0, label, alignment);
    EXPECT_EQ(label, "Test Value");
}

// Has no Run of its own, because these tests need a particular regression to be the last one when
// the wizard opens, and each runs it itself.
class RegressionTestsWizard : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
        PasteAndExecute.store(0);
    }
    void TearDown() override { ResetUICallbacks(); }
    FakeInputScope scope;
};

TEST_F(RegressionTestsWizard, PicksExclusionsInCoefficientOrder) {
    ASSERT_EQ(ParseAndRun(kTestData).error, 0);
    // The exclusion dialog opens from the OK of the first dialog, so its script must be waiting
    // before RunScripted starts the wizard.
    ScriptWhenOpens("Exclusion Test", [](DialogDriver& d) {
        // OK with nothing picked keeps the dialog open.
        d.OK();
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(Alerts(), std::vector<std::string>{"No Regressors Selected"});
        // The rows are counted from 0 and picked in reverse. The text still lists them in
        // ascending order and counted from 1, as 2 and 3.
        d.ListSelect("regressors", {2, 1});
        d.SetText("title", "slopes");
        d.OK();
    });
    RunScripted(
        [] {
            RunRegressionTestsWizard();
            return 1;
        },
        [](DialogDriver& d) {
            // Button 4 is the exclusion test and is already chosen when the dialog opens, so OK
            // alone leads there.
            EXPECT_TRUE(d.Checked(4));
            d.OK();
        });
    EXPECT_EQ(scope.window.text, "TEST(ZEROS,TITLE='slopes')\n# 2 3\n");
}

// Runs the event loop until the condition holds (the table's keys arrive as posted messages).
bool WaitFor(const std::function<bool()>& condition) {
    // At most 400 waits of 5 ms, about two seconds, so a condition that is never met fails the
    // test instead of hanging it. It is evaluated once more on return.
    for (int i = 0; i < 400 && !condition(); ++i) QTest::qWait(5);
    return condition();
}

// What a user types into the restriction table: a key that moves to another cell (0 for
// none, -1 for OK pressed there, the dialog staying open) and the cell it reaches, then, the cell's text selected (Ctrl+A), the typing and
// a key (0 for none).
struct Stroke {
    int move;
    // Read only when move is a real key; with 0 or -1 the cases put zeros here and they are not
    // looked at.
    std::int64_t row, column;
    const char* text;
    int key;
};
// An ASSERT that fails in here ends this function alone, and the script that called it goes on to
// its own OK.
void Type(DialogDriver& d, const std::vector<Stroke>& strokes) {
    auto* table = dynamic_cast<ETableEdit*>(d.Dialog()->AttachedTable(d.Item("restrictions")));
    ASSERT_NE(table, nullptr);
    // Looks the focus up afresh at each call, and gives null while the focus is on some other
    // widget, so a key is not sent to a field that has lost it.
    const auto editor = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->objectName() == "CellEditor" ? focus : nullptr;
    };
    for (const Stroke& s : strokes) {
        ASSERT_TRUE(WaitFor([&] { return editor() != nullptr; }));
        if (s.move < 0) {
            // OK now: the dialog must stay open.
            d.OK();
            ASSERT_TRUE(d.IsOpen());
            continue;
        }
        if (s.move) {
            QTest::keyClick(editor(), static_cast<Qt::Key>(s.move));
            // The field moves to the cell after the table has painted: wait until it is there.
            ASSERT_TRUE(WaitFor([&] {
                QWidget* field = editor();
                // The table's record of the edited cell is not enough: the field must also be
                // visible and lie at the corner of that cell, otherwise the typing could begin
                // before the field has moved.
                if (table->editRow != s.row || table->editColumn != s.column || !field || !field->isVisible()) return false;
                const WinRect cell = table->ZoneToWindowRect(table->PlacedCellRect(s.row, s.column));
                return field->geometry().topLeft() == QPoint(cell.left, cell.top);
            })) << "cell " << s.row << "," << s.column;
            QTest::qWait(20);
        }
        // Selecting the old content makes the typing replace it. With an empty text nothing is
        // typed and the cell keeps its value, which is how a stroke just passes through a cell.
        QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier);
        if (*s.text) QTest::keyClicks(editor(), s.text);
        if (s.key) QTest::keyClick(editor(), static_cast<Qt::Key>(s.key));
        QTest::qWait(10);
    }
}

TEST_F(RegressionTestsWizard, TypesRestrictionsIntoTheTableCells) {
    struct CellCase {
        const char* what;
        int kind;  // the radio button: 5 other constant restrictions, 6 general restrictions
        std::vector<Stroke> typing;
        const char* golden;
        const char* byHand;
        std::vector<std::string> alerts;
    };
    // Among test values an untouched cell and a typed "na" are both left out, so just X1 appears
    // in the first case. In the general table an untouched cell counts as 0, as X2 does after the
    // refused "abc". A key of 0 leaves the text unconfirmed, and the OK that follows must take it
    // or refuse it.
    const std::vector<CellCase> cases = {
        {"test values typed cell by cell", 5,
         {{Qt::Key_Right, 0, 1, "0.5", Qt::Key_Return}, {Qt::Key_Right, 0, 2, "na", Qt::Key_Return}},
         "TEST(NOZEROS)\n# 2\n# 0.5\n", "test(nozeros)\n# 2\n# .5\n", {}},
        {"a general restriction with its right-hand side", 6,
         {{Qt::Key_Right, 0, 1, "1", Qt::Key_Return},
          {Qt::Key_Right, 0, 2, "1", Qt::Key_Return},
          {Qt::Key_Right, 0, 3, "1", Qt::Key_Return}},
         "RESTRICT 1\n# 2 3\n# 1 1 1\n", "restrict 1\n# 2 3\n# 1 1 1\n", {}},
        {"a text that is no number is refused and the cell keeps its value", 6,
         {{Qt::Key_Right, 0, 1, "abc", Qt::Key_Return},
          {0, 0, 0, "", Qt::Key_Escape},
          {0, 0, 0, "2", Qt::Key_Return},
          {Qt::Key_Right, 0, 2, "", 0},
          {Qt::Key_Right, 0, 3, "1", Qt::Key_Return}},
         "RESTRICT 1\n# 2\n# 2 1\n", "restrict 1\n# 2\n# 2 1\n", {"Bad number"}},
        {"a typed cell left unconfirmed is taken by OK", 6,
         {{Qt::Key_Right, 0, 1, "", 0}, {Qt::Key_Right, 0, 2, "-1", 0}},
         "RESTRICT 1\n# 3\n# -1 0\n", "restrict 1\n# 3\n# -1 0\n", {}},
        {"an unconfirmed text that is no number keeps the dialog open", 5,
         {{Qt::Key_Right, 0, 1, "x", 0}, {-1, 0, 0, "", 0}, {0, 0, 0, "3", 0}},
         "TEST(NOZEROS)\n# 2\n# 3\n", "test(nozeros)\n# 2\n# 3\n", {"Bad number"}},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The statistics at the end of a case run other programs, so the regression is set up
        // again before the wizard opens for the next one.
        ASSERT_EQ(ParseAndRun(kTestData).error, 0);
        scope.window.text.clear();
        scope.window.Select(0, 0);
        Alerts().clear();
        ScriptWhenOpens("General Restrictions", [&](DialogDriver& d) {
            Type(d, c.typing);
            // This OK comes after the strokes, so it also confirms a cell whose last stroke had no
            // key.
            d.OK();
        });
        RunScripted(
            [] {
                RunRegressionTestsWizard();
                return 1;
            },
            [&](DialogDriver& d) {
                d.Click(c.kind);
                d.OK();
            });
        EXPECT_EQ(scope.window.text, c.golden);
        EXPECT_EQ(Alerts(), c.alerts);
        const auto wizard = Statistics(scope.window.text);
        const auto hand = Statistics(c.byHand);
        EXPECT_EQ(wizard.second, 0);
        // The pair holds the displayed line and the error code, so the typed test must have run
        // without an error as well.
        EXPECT_EQ(wizard, hand);
    }
}

TEST_F(RegressionTestsWizard, CancelWritesNothingAndNoRegressionOpensNothing) {
    ASSERT_EQ(ParseAndRun(kTestData).error, 0);
    RunScripted(
        [] {
            RunRegressionTestsWizard();
            return 1;
        },
        [](DialogDriver& d) {
            // The buttons exclude each other: choosing the general restrictions releases the
            // exclusion test that was set at the start.
            d.Click(6);
            EXPECT_TRUE(d.Checked(6));
            EXPECT_FALSE(d.Checked(4));
            d.Cancel();
        });
    EXPECT_EQ(scope.window.text, "");
    ASSERT_EQ(ParseAndRun("allocate 5\n").error, 0);
    // Called directly and without a script, because with no regression the wizard raises its alert
    // and returns before a dialog opens.
    RunRegressionTestsWizard();
    EXPECT_EQ(Alerts(), std::vector<std::string>{"No Regression to Use or Regression Isn't Correct Form"});
    EXPECT_EQ(scope.window.text, "");
}

}  // namespace
