// The time-series wizards worked through their controls: VAR (Setup/Estimate),
// VAR (Forecast/Analyze) and Single-Equation Forecasts. Each text is compared with its
// golden text, then run through the command language beside the same instructions
// written by hand, and what the two leave (estimates, forecasts, responses) is printed by
// the same closing lines and must read the same.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <cstring>

#include "framework/scrolllist.h"
#include "wizards/bjwizard.h"
#include "wizards/forecastwizard.h"
#include "wizards/garchwizard.h"
#include "wizards/varwizard.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// A quarterly workspace with two related series.
constexpr const char* kData =
    "calendar(q) 1960:1\n"
    "allocate 1999:4\n"
    "set e1 = 0.3*sin(2.3*t) + 0.2*cos(5.1*t)\n"
    "set e2 = 0.25*cos(1.7*t) - 0.15*sin(4.3*t)\n"
    "set gdp = 1.0\n"
    "set m1 = 0.5\n"
    "set gdp 2 * = 0.2 + 0.6*gdp{1} + 0.2*m1{1} + e1\n"
    "set m1 2 * = 0.1 + 0.3*gdp{1} + 0.5*m1{1} + e2\n";

// The lines after a program that show what it left; the output after the marker is compared.
constexpr const char* kMarker = "display \"==results==\"\n";

// Runs the data, the program and the closing lines as one text and returns the output from the
// marker on. What the program itself prints is cut off, so a version with PRINT can be compared
// with one without it.
std::string Results(const std::string& program, const std::string& show) {
    const RunResult run = ParseAndRun(std::string(kData) + program + kMarker + show);
    EXPECT_EQ(run.error, 0) << run.output;
    // The error code is not the only sign of failure: output containing this prefix fails the case
    // as well.
    EXPECT_EQ(run.output.find("## "), std::string::npos) << run.output;
    const std::size_t at = run.output.find("==results==");
    EXPECT_NE(at, std::string::npos) << run.output;
    // The function returns a value, so it cannot use ASSERT and has to go on after a missing
    // marker. Without the test for npos, substr would throw; the empty string lets the comparison
    // finish after the failure is recorded.
    return at == std::string::npos ? std::string() : run.output.substr(at);
}

// The golden text is compared character by character, the hand version only through what the show
// lines print. Those lines are therefore chosen per case to print what the two programs must have
// in common.
struct GoldenCase {
    const char* what;
    std::function<void(DialogDriver&)> script;
    const char* golden;
    const char* byHand;  // the same instructions as a user would type them
    const char* show;    // what is printed of the results
};

// The setup only fills the dialog; CheckRefusals presses OK and Cancel itself. The alert is the
// beginning of the expected message, and the focus names the control the user must be returned to.
struct RefusalCase {
    const char* what;
    std::function<void(DialogDriver&)> setup;
    const char* alert;
    Field focus;
};

// Run builds the workspace and returns the text one dialog wrote. CheckGolden and CheckRefusals go
// through it for each case, the first expecting text and no alert, the second an alert and no
// text.
class TimeSeriesWizard : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
        // This switch is global and not part of the fixture, so it is set again for each test and
        // does not depend on what ran before.
        PasteAndExecute.store(0);
    }
    void TearDown() override { ResetUICallbacks(); }
    // Opens a wizard on the data workspace after the lines before, works it, and returns
    // what it wrote.
    std::string Run(void (*wizard)(), const std::function<void(DialogDriver&)>& script, const std::string& before = "") {
        // The data and the extra lines run before the dialog opens, because the scripts pick and
        // type names of series, models and equations that must exist by then.
        const RunResult ready = ParseAndRun(std::string(kData) + before);
        EXPECT_EQ(ready.error, 0) << ready.output;
        // Emptying the window and putting the selection at its start means that the returned text
        // is what this dialog wrote and nothing from an earlier case.
        scope.window.text.clear();
        scope.window.Select(0, 0);
        // The wizards return nothing, so the lambda supplies the result that RunScripted takes
        // from the function it calls. The script works the dialog while the wizard is still inside
        // that call.
        RunScripted(
            [wizard] {
                wizard();
                return 1;
            },
            script);
        return scope.window.text;
    }
    // Opens the wizard again on the workspace as it is (what it remembers is kept).
    void Reopen(void (*wizard)(), const std::function<void(DialogDriver&)>& script) {
        // Unlike Run, this neither runs the data again nor clears the window, and it returns no
        // text. Its callers look at what the controls hold and leave with Cancel.
        RunScripted(
            [wizard] {
                wizard();
                return 1;
            },
            script);
    }
    void CheckGolden(void (*wizard)(), const std::vector<GoldenCase>& cases, const std::string& before = "") {
        for (const GoldenCase& c : cases) {
            SCOPED_TRACE(c.what);
            // Alerts pile up in one shared list, so it is emptied per case; otherwise one alert
            // would fail all the cases after it.
            Alerts().clear();
            const std::string text = Run(wizard, c.script, before);
            EXPECT_EQ(text, c.golden);
            // The streamed part is evaluated only when the check fails, that is, when there is at
            // least one alert, so front() has an element to return.
            EXPECT_TRUE(Alerts().empty()) << Alerts().front();
            // Both programs get the same lines before them, since they may fill arrays or
            // equations declared there. The wizard's text is run as it was written, so a golden
            // text that matches but cannot run still fails here.
            EXPECT_EQ(Results(before + text, c.show), Results(before + c.byHand, c.show));
        }
    }
    void CheckRefusals(void (*wizard)(), const std::vector<RefusalCase>& cases, const std::string& before = "") {
        for (const RefusalCase& c : cases) {
            SCOPED_TRACE(c.what);
            Alerts().clear();
            const std::string text = Run(
                wizard,
                [&](DialogDriver& d) {
                    c.setup(d);
                    d.OK();
                    // These two checks use EXPECT so that the script goes on to Cancel whatever
                    // they find. An ASSERT would return from the lambda and leave the dialog open.
                    EXPECT_TRUE(d.IsOpen());
                    EXPECT_EQ(d.FocusItem(), d.ItemOf(c.focus));
                    d.Cancel();
                },
                before);
            EXPECT_EQ(text, "");
            // This one has to be an ASSERT, because the next line reads front(), which is
            // undefined on an empty list. It ends the whole function, so the remaining cases are
            // not run after it.
            ASSERT_FALSE(Alerts().empty());
            // Only the beginning is compared. For "E1 is already in use as a " that is 26
            // characters, and the kind of object named after them is left open; an alert shorter
            // than the expected text fails.
            EXPECT_EQ(Alerts().front().substr(0, std::strlen(c.alert)), c.alert);
        }
    }
    FakeInputScope scope;
};

// ---- VAR (Setup/Estimate) ----


// A case sets every choice the wizard remembers from the run before.
void Standard(DialogDriver& d, const char* action) {
    // The Bayesian fields are not touched: standard OLS writes no SPECIFY line, so whatever they
    // hold has no effect on the text.
    d.Pick("action", action);
    d.Pick("modelType", "Standard OLS");
}
// These values also show what is left out when written: a mean of 1 gives no MEAN=, while the
// relative tightness of 1 becomes the number after the closing bracket of SPECIFY. The decay is
// left to the caller, as it is not shown for the type None, so a caller sets it after this call.
void Bayesian(DialogDriver& d, const char* decayType) {
    d.Pick("action", "Define and Estimate");
    d.Pick("modelType", "Bayesian");
    d.SetText("tightness", "0.15");
    d.SetText("relative", "1");
    d.SetText("mean", "1");
    d.Pick("decayType", decayType);
}

// ESTIMATE leaves the log likelihood and the residual covariance matrix.
constexpr const char* kShowVar = "display %logl %nobs\nwrite %sigma\n";

// Wizard and hand version may list options in another order or spell them differently. What must
// agree is the printed likelihood and observation count, and with kShowVar the residual covariance
// matrix too.
TEST_F(TimeSeriesWizard, VarSetupWritesItsBlockAndItEstimatesAsTheBlockByHand) {
    CheckGolden(
        RunVARDialog,
        {
            {"the Bayesian example: a named model, a harmonic decay, the full range",
             [](DialogDriver& d) {
                 d.SetText("modelName", "small");
                 d.SetText("endogenous", "gdp m1");
                 // A single number is a count of lags, not one lag: 4 is written as LAGS 1 TO 4,
                 // which the hand version spells out as 1 2 3 4.
                 d.SetText("lags", "4");
                 d.SetText("deterministic", "constant");
                 Bayesian(d, "Harmonic (lag**-d)");
                 d.SetText("decay", "0.5");
                 d.OK();
             },
             "SYSTEM(MODEL=SMALL)\nVARIABLES GDP M1\nLAGS 1 TO 4\nDET CONSTANT\n"
             "SPECIFY(TIGHT=0.15,LAGTYPE=HARMONIC,DECAY=0.5) 1\nEND(SYSTEM)\nESTIMATE\n",
             "system(model=small)\nvariables gdp m1\nlags 1 2 3 4\ndet constant\n"
             "specify(tightness=.15,lagtype=harmonic,decay=.5) 1.0\nend(system)\nestimate(print)\n",
             kShowVar},
            {"standard OLS over a range, lags listed",
             [](DialogDriver& d) {
                 // A semicolon separates names as well as a blank does. The hand version lists the
                 // variables the other way round, which swaps the rows and columns of the
                 // covariance matrix but not the likelihood, so this case prints no matrix.
                 d.SetText("endogenous", "gdp;m1");
                 // Several numbers are the lags themselves, so lag 3 is left out of the system,
                 // unlike with the count of 4 above.
                 d.SetText("lags", "1 2 4");
                 d.SetText("deterministic", "constant");
                 Standard(d, "Define and Estimate");
                 d.SetText("start", "1962:1");
                 d.SetText("end", "1998:4");
                 d.OK();
             },
             "SYSTEM\nVARIABLES GDP M1\nLAGS 1 2 4\nDET CONSTANT\nEND(SYSTEM)\nESTIMATE 1962:01 1998:04\n",
             "system\nvariables m1 gdp\nlags 1 2 4\ndet constant\nend(system)\nestimate 1962:1 1998:4\n",
             "display %logl %nobs\n"},
            {"a TO range, a geometric decay and a mean other than 1",
             [](DialogDriver& d) {
                 d.SetText("endogenous", "m1 gdp");
                 d.SetText("lags", "1 to 6");
                 d.SetText("deterministic", "constant");
                 Bayesian(d, "Geometric (d**(lag-1))");
                 // Typed after Bayesian, which has just set the mean to 1. Any other value has to
                 // be written, so MEAN=0.9 appears in the options.
                 d.SetText("mean", "0.9");
                 d.SetText("decay", "0.8");
                 d.OK();
             },
             "SYSTEM\nVARIABLES M1 GDP\nLAGS 1 TO 6\nDET CONSTANT\n"
             "SPECIFY(TIGHT=0.15,MEAN=0.9,LAGTYPE=GEOMETRIC,DECAY=0.8) 1\nEND(SYSTEM)\nESTIMATE\n",
             "system\nvariables m1 gdp\nlags 1 to 6\ndet constant\n"
             "specify(lagtype=geometric,decay=.8,mean=.9,tightness=.15) 1\nend(system)\nestimate\n",
             kShowVar},
            {"one lag and no deterministic terms",
             [](DialogDriver& d) {
                 d.SetText("endogenous", "gdp m1");
                 // A count of 1 is written as LAGS 1 and not as a range. Neither the model name
                 // nor the deterministic terms are typed, and the text shows that nothing of them
                 // is kept from the earlier cases: SYSTEM has no option and DET stands alone.
                 d.SetText("lags", "1");
                 Standard(d, "Define and Estimate");
                 d.OK();
             },
             "SYSTEM\nVARIABLES GDP M1\nLAGS 1\nDET\nEND(SYSTEM)\nESTIMATE\n",
             "system\nvariables gdp m1\nlags 1\ndet\nend(system)\nestimate\n", kShowVar},
        });
}

TEST_F(TimeSeriesWizard, VarSetupDefinesOnlyWithoutRangeAndWithoutLagsWhenNoneAreGiven) {
    const std::string text = Run(RunVARDialog, [](DialogDriver& d) {
        d.SetText("modelName", "m");
        d.SetText("endogenous", "gdp m1");
        d.SetText("deterministic", "constant");
        Standard(d, "Define Only");
        // The range belongs to ESTIMATE, which is not written when the system is only defined. For
        // the same reason missing lags are accepted here and the LAGS line is simply left out.
        EXPECT_FALSE(d.Shown("start"));
        EXPECT_FALSE(d.Shown("end"));
        EXPECT_FALSE(d.Shown("tightness"));
        d.OK();
    });
    EXPECT_EQ(text, "SYSTEM(MODEL=M)\nVARIABLES GDP M1\nDET CONSTANT\nEND(SYSTEM)\n");
    EXPECT_TRUE(Alerts().empty());
    // The wizard remembers its choices and its series for the next run.
    Reopen(RunVARDialog, [](DialogDriver& d) {
        EXPECT_EQ(qobject_cast<QComboBox*>(d.Control("action"))->currentText().toStdString(), "Define Only");
        // The names come back in upper case with a blank after each one, so the blank at the end
        // is part of the expected text.
        EXPECT_EQ(d.Text("endogenous"), "GDP M1 ");
        // The decay field depends on two choices: the model type brings in the Bayesian fields,
        // and then the decay type shows or hides the parameter. Both settings are tried in the
        // same open dialog.
        d.Pick("modelType", "Bayesian");
        EXPECT_TRUE(d.Reachable("tightness"));
        d.Pick("decayType", "None");
        EXPECT_FALSE(d.Shown("decay")) << "no decay parameter without a decay type";
        d.Pick("decayType", "Harmonic (lag**-d)");
        EXPECT_TRUE(d.Reachable("decay"));
        d.Cancel();
    });
}

TEST_F(TimeSeriesWizard, VarSetupRefusesWhatCannotRunAndStaysOpen) {
    // Returns a script for one text in the lags field, with everything else valid. The inner
    // lambda keeps the pointer and runs later, so the text has to be a literal.
    const auto withSeries = [](const char* lags) {
        return [lags](DialogDriver& d) {
            Standard(d, "Define and Estimate");
            d.SetText("endogenous", "gdp m1");
            d.SetText("lags", lags);
        };
    };
    const auto bayesian = [](const char* decayType, const char* item, const char* value) {
        return [=](DialogDriver& d) {
            d.SetText("endogenous", "gdp m1");
            d.SetText("lags", "2");
            Bayesian(d, decayType);
            // Overwrites one of the acceptable values Bayesian has just typed, so that this item
            // alone can cause the refusal. It comes last, because the decay can be filled only
            // after its type is picked.
            d.SetText(item, value);
        };
    };
    CheckRefusals(
        RunVARDialog,
        {
            {"no endogenous variable", [](DialogDriver& d) { d.SetText("lags", "2"); },
             "You need at least one endogenous variable", "endogenous"},
            {"a name that is not a series", [](DialogDriver& d) { d.SetText("endogenous", "gdp w"); },
             "Identifier W Isn't Recognizable", "endogenous"},
            {"an unfinished TO triple", withSeries("1 to"), "TO triple not finished", "lags"},
            {"a variable among the lags", withSeries("1 x"), "Need numbers or 'TO' separated by spaces", "lags"},
            {"lag 0 defines no lag", withSeries("0"), "Lags must be at least 1", "lags"},
            {"a model name held by a series",
             [](DialogDriver& d) {
                 Standard(d, "Define Only");
                 d.SetText("endogenous", "gdp m1");
                 // E1 is one of the series in kData, so the name is taken. The case uses Define
                 // Only to show that the name is checked even when nothing is estimated.
                 d.SetText("modelName", "e1");
             },
             "E1 is already in use as a ", "modelName"},
            {"a bad date", [](DialogDriver& d) {
                 // The start field is shown only for an action that estimates, so the action is
                 // picked before the date is typed.
                 Standard(d, "Define and Estimate");
                 d.SetText("endogenous", "gdp m1");
                 d.SetText("start", "1962:x");
             }, "Illegal Date", "start"},
            {"relative tightness above 1", bayesian("None", "relative", "1.5"), "Value is too Large", "relative"},
            {"no overall tightness", bayesian("None", "tightness", ""), "Value must be provided", "tightness"},
            {"a geometric decay above 1", bayesian("Geometric (d**(lag-1))", "decay", "1.2"), "Value is too Large",
             "decay"},
        });
    // A harmonic decay has no upper bound.
    const std::string text = Run(RunVARDialog, [](DialogDriver& d) {
        d.SetText("endogenous", "gdp m1");
        d.SetText("lags", "2");
        Bayesian(d, "Harmonic (lag**-d)");
        // The labels give the reason: a geometric weight of d**(lag-1) grows with the lag once d
        // is above 1, as 1.2 gives 1.44 at lag 3. The harmonic weight lag**-d still falls, with 2
        // giving 1/4 at lag 2, so here 2 must be accepted.
        d.SetText("decay", "2");
        d.OK();
    });
    EXPECT_NE(text.find("SPECIFY(TIGHT=0.15,LAGTYPE=HARMONIC,DECAY=2) 1\n"), std::string::npos) << text;
}

// ---- VAR (Forecast/Analyze) ----

// The result options fill arrays declared before.
constexpr const char* kSmallModel =
    "declare rect[series] ir dec\ndeclare vect[series] fc se err\ndeclare rect ff\n"
    "system(model=small)\nvariables gdp m1\nlags 1 2\ndet constant\nend(system)\nestimate(noprint) * 1995:4\n"
    "compute ff = %decomp(%sigma)\n";

// The action is picked first, because it decides which fields are shown and how they are labelled.
// With show left at None, neither PRINT nor WINDOW= is written.
void VarAction(DialogDriver& d, const char* action, const char* show = "None") {
    d.Pick("action", action);
    d.Pick("show", show);
}

// Most result names used here are declared in kSmallModel; the two cases about new names use ones
// that are not, and there the wizard has to write the DECLARE lines itself.
TEST_F(TimeSeriesWizard, VarForecastsWriteTheActionsOptionsAndRunAsByHand) {
    CheckGolden(
        RunVARForecastDialog,
        {
            {"the impulse responses example",
             [](DialogDriver& d) {
                 VarAction(d, "Impulse responses", "To Separate Window");
                 EXPECT_FALSE(d.Reachable("start"));
                 EXPECT_FALSE(d.Shown("second"));
                 EXPECT_EQ(d.Text("resultLabel"), "Results to");
                 // The matrix field appears only for a covariance supplied by the user. The hand
                 // version of this case has no WINDOW=, since the window changes where the
                 // responses are shown and not their values.
                 d.Pick("covariance", "Matrix from Model");
                 EXPECT_FALSE(d.Shown("matrix"));
                 d.SetText("steps", "24");
                 d.SetText("result", "ir");
                 d.SetText("title", "Responses");
                 d.OK();
             },
             "IMPULSE(MODEL=SMALL,STEPS=24,RESULT=IR,WINDOW='Responses')\n",
             "impulse(model=small,steps=24,results=ir)\n",
             "print 1996:1 1996:4 ir(1,1) ir(2,1) ir(1,2) ir(2,2)\n"},
            {"a dynamic forecast over a range writes no steps",
             [](DialogDriver& d) {
                 VarAction(d, "Forecast (dynamic)");
                 EXPECT_EQ(d.Text("secondLabel"), "Std Errors");
                 d.SetText("start", "1996:1");
                 d.SetText("end", "1997:4");
                 // The end decides and the steps are ignored: 1996:1 to 1997:4 is 8 quarters, and
                 // the 3 typed here must not reach the text.
                 d.SetText("steps", "3");
                 d.SetText("result", "fc");
                 d.SetText("second", "se");
                 d.OK();
             },
             "FORECAST(MODEL=SMALL,FROM=1996:01,TO=1997:04,RESULT=FC,STDERRS=SE)\n",
             "forecast(model=small,from=1996:1,to=1997:4,results=fc,stderrs=se)\n",
             "print 1996:1 1997:4 fc(1) fc(2) se(1) se(2)\n"},
            {"a dynamic forecast by steps, truncated",
             [](DialogDriver& d) {
                 VarAction(d, "Forecast (dynamic)", "To Output");
                 d.SetText("start", "1996:1");
                 // The fraction is cut off, not rounded: 12.9 becomes 12, which from 1996:1 ends
                 // at 1998:4, the last quarter printed for the comparison.
                 d.SetText("steps", "12.9");
                 d.SetText("result", "fc");
                 d.OK();
             },
             "FORECAST(MODEL=SMALL,FROM=1996:01,STEPS=12,RESULT=FC,PRINT)\n",
             "forecast(model=small,from=1996:1,steps=12,results=fc,print)\n", "print 1996:1 1998:4 fc(1) fc(2)\n"},
            {"new names for the forecasts and their errors are declared first",
             [](DialogDriver& d) {
                 VarAction(d, "Forecast (dynamic)", "To Output");
                 d.SetText("start", "1996:1");
                 d.SetText("steps", "8");
                 // VF and VS are unknown in the workspace, so one DECLARE for each comes before
                 // FORECAST. Forecasts need one series per equation, hence a vector, in contrast
                 // to the rectangle for responses in the next case.
                 d.SetText("result", "vf");
                 d.SetText("second", "vs");
                 d.OK();
             },
             "DECLARE VECTOR[SERIES] VF\nDECLARE VECTOR[SERIES] VS\n"
             "FORECAST(MODEL=SMALL,FROM=1996:01,STEPS=8,RESULT=VF,STDERRS=VS,PRINT)\n",
             "declare vect[series] vf vs\nforecast(model=small,from=1996:1,steps=8,results=vf,stderrs=vs,print)\n",
             "print 1996:1 1997:4 vf(1) vf(2) vs(2)\n"},
            {"a new name for impulse responses is declared as a rectangle of series",
             [](DialogDriver& d) {
                 VarAction(d, "Impulse responses");
                 d.Pick("covariance", "Matrix from Model");
                 d.SetText("steps", "6");
                 // Responses are indexed by variable and by shock, as irn(2,2) shows, so a new
                 // name becomes a RECTANGULAR[SERIES] and not the vector used for forecasts.
                 d.SetText("result", "irn");
                 d.OK();
             },
             "DECLARE RECTANGULAR[SERIES] IRN\nIMPULSE(MODEL=SMALL,STEPS=6,RESULT=IRN)\n",
             "declare rect[series] irn\nimpulse(model=small,steps=6,results=irn)\n",
             "print 1996:1 1996:4 irn(1,1) irn(2,2)\n"},
            {"a static forecast over a range",
             [](DialogDriver& d) {
                 VarAction(d, "Forecast (static)");
                 // The second result changes its meaning with the action: a dynamic forecast
                 // writes it as STDERRS=, a static one as ERRORS=. The label is checked because it
                 // is what tells the user which one is being named.
                 EXPECT_EQ(d.Text("secondLabel"), "Errors to");
                 d.SetText("start", "1990:1");
                 d.SetText("end", "1995:4");
                 d.SetText("result", "fc");
                 d.SetText("second", "err");
                 d.OK();
             },
             "FORECAST(MODEL=SMALL,FROM=1990:01,TO=1995:04,RESULT=FC,STATIC,ERRORS=ERR)\n",
             "forecast(static,model=small,errors=err,results=fc,from=1990:1,to=1995:4)\n",
             "print 1990:1 1995:4 fc(1) err(2)\n"},
            {"an error decomposition with an input factor",
             [](DialogDriver& d) {
                 VarAction(d, "Error decomposition");
                 d.Pick("covariance", "Input Factor Matrix");
                 // The matrix is an expression and is written as typed, so FACTOR=ff stays in
                 // lower case while the result name becomes DEC. FF itself is computed in
                 // kSmallModel by factoring the residual covariance matrix.
                 d.SetText("matrix", "ff");
                 d.SetText("steps", "8");
                 d.SetText("result", "dec");
                 d.OK();
             },
             "ERRORS(MODEL=SMALL,STEPS=8,FACTOR=ff,RESULT=DEC)\n",
             "errors(model=small,steps=8,factor=ff,results=dec)\n",
             "print 1996:1 1997:4 dec(1,1) dec(2,1) dec(1,2) dec(2,2)\n"},
        },
        kSmallModel);
}

TEST_F(TimeSeriesWizard, VarForecastsRefuseWhatCannotRunAndStayOpen) {
    CheckRefusals(
        RunVARForecastDialog,
        {
            {"a dynamic forecast with neither end nor steps",
             [](DialogDriver& d) { VarAction(d, "Forecast (dynamic)"); },
             "You need to provide either a range or number of steps", "steps"},
            {"the same with a start: the focus on the end",
             [](DialogDriver& d) {
                 VarAction(d, "Forecast (dynamic)");
                 // The message is the same as in the case before, but the focus moves: once a
                 // start is given, the missing part is the end of the range.
                 d.SetText("start", "1996:1");
             },
             "You need to provide either a range or number of steps", "end"},
            {"steps 0", [](DialogDriver& d) {
                 VarAction(d, "Forecast (dynamic)");
                 d.SetText("steps", "0");
             }, "Value is too Small", "steps"},
            {"impulse responses need steps", [](DialogDriver& d) { VarAction(d, "Impulse responses"); },
             "Value must be provided", "steps"},
            {"an input covariance matrix left empty",
             [](DialogDriver& d) {
                 VarAction(d, "Impulse responses");
                 // The steps are filled in so that the empty matrix is the only thing left to
                 // refuse.
                 d.SetText("steps", "4");
                 d.Pick("covariance", "Input Covariance Matrix");
             },
             "This field must not be empty", "matrix"},
            {"a result name held by a series",
             [](DialogDriver& d) {
                 VarAction(d, "Impulse responses");
                 d.SetText("steps", "4");
                 d.Pick("covariance", "Matrix from Model");
                 // GDP exists, but as a single series, and cannot hold a rectangle of them. A name
                 // is declared by the wizard only when it is free, so here it must be refused.
                 d.SetText("result", "gdp");
             },
             "GDP is already in use as a ", "result"},
            {"a separate window without a title",
             [](DialogDriver& d) {
                 VarAction(d, "Forecast (static)", "To Separate Window");
                 // Blanks alone do not count as a title.
                 d.SetText("title", "   ");
             },
             "Need window title", "title"},
        },
        kSmallModel);
    // With no model in the workspace the dialog cannot be accepted.
    CheckRefusals(RunVARForecastDialog,
                  {{"no model", [](DialogDriver& d) { VarAction(d, "Forecast (static)"); },
                    "This field must not be empty", "model"}});
}

// ---- Single-Equation Forecasts ----

// DEFINE= fills an equation declared before.
constexpr const char* kEquations =
    "declare equation eq1\n"
    "linreg(define=eq1,noprint) gdp * 1995:4\n# constant gdp{1} m1{1}\n"
    "linreg(noprint) m1 * 1995:4\n# constant m1{1}\n";

// The counterpart of VarAction for this dialog. The equation is not set here, so a case that does
// not pick one works with what the dialog offers.
void UAction(DialogDriver& d, const char* action, const char* show = "None") {
    d.Pick("action", action);
    d.Pick("show", show);
}

TEST_F(TimeSeriesWizard, SingleEquationForecastsWriteUforecastAndRunAsByHand) {
    CheckGolden(
        RunUForecastDialog,
        {
            {"the example: 12 steps of EQ1 printed",
             [](DialogDriver& d) {
                 d.Pick("equation", "EQ1");
                 UAction(d, "Dynamic (Out-of-Sample)", "To Output");
                 d.SetText("steps", "12");
                 // FC is a new name, yet no DECLARE is written: UFORECAST creates a plain series
                 // itself, whereas the VAR results above are arrays that must be declared.
                 d.TypeCombo("output", "fc");
                 d.OK();
             },
             "UFORECAST(STEPS=12,EQUATION=EQ1,PRINT) FC\n", "uforecast(equation=eq1,print,steps=12) fc\n",
             "print 1996:1 1998:4 fc\n"},
            {"a dynamic forecast of the last regression over a range, with errors",
             [](DialogDriver& d) {
                 // This is the regression of M1, as kEquations runs it after the one that defines
                 // EQ1. It has no name, so the text has no EQUATION= at all.
                 d.Pick("equation", "Last Regression");
                 UAction(d, "Dynamic (Out-of-Sample)");
                 EXPECT_EQ(d.Text("errorsLabel"), "Std Errors to");
                 d.SetText("start", "1996:1");
                 d.SetText("end", "1999:4");
                 // Given along with an end, the steps are ignored here as well: the range of 16
                 // quarters is written and the 2 is not.
                 d.SetText("steps", "2");
                 d.TypeCombo("output", "fc");
                 d.TypeCombo("errors", "se");
                 d.OK();
             },
             "UFORECAST(FROM=1996:01,TO=1999:04,STDERRS=SE) FC\n", "uforecast(stderrs=se,from=1996:1,to=1999:4) fc\n",
             "print 1996:1 1999:4 fc se\n"},
            {"a static forecast over the estimation range",
             [](DialogDriver& d) {
                 d.Pick("equation", "EQ1");
                 UAction(d, "Static (In-Sample)", "To Separate Window");
                 EXPECT_EQ(d.Text("errorsLabel"), "Forecast errors");
                 // No range and no steps are given, which a static forecast accepts: it covers the
                 // estimation range. Printing starts at 1960:2 because EQ1 uses lag 1 and the
                 // first quarter has none.
                 d.TypeCombo("output", "fit");
                 d.TypeCombo("errors", "err");
                 // The apostrophe has to be doubled inside the quoted option, giving 'Gdp''s fit'.
                 // Written once, it would end the string after Gdp.
                 d.SetText("title", "Gdp's fit");
                 d.OK();
             },
             "UFORECAST(EQUATION=EQ1,STATIC,ERRORS=ERR,WINDOW='Gdp''s fit') FIT\n",
             "uforecast(equation=eq1,static,errors=err) fit\n", "print 1960:2 1995:4 fit err\n"},
            {"a random simulation without an output name",
             [](DialogDriver& d) {
                 d.Pick("equation", "EQ1");
                 UAction(d, "Random (Normal) Simulation");
                 EXPECT_FALSE(d.Shown("errors"));
                 d.SetText("start", "1996:1");
                 d.SetText("steps", "4");
                 // Nothing is named for the output, so the line ends with the options. The
                 // simulated values are random, so the comparison prints only the observation
                 // count.
                 d.OK();
             },
             "UFORECAST(FROM=1996:01,STEPS=4,EQUATION=EQ1,SIMULATE)\n",
             "uforecast(equation=eq1,simulate,from=1996:1,steps=4)\n", "display %nobs\n"},
        },
        kEquations);
    // Bootstrap simulations are random draws: the text only, and it runs.
    const std::string text = Run(
        RunUForecastDialog,
        [](DialogDriver& d) {
            // No equation is picked and the text has no EQUATION=, so the draws are made from the
            // last regression.
            UAction(d, "Bootstrap Simulation");
            EXPECT_FALSE(d.Shown("errorsLabel"));
            EXPECT_FALSE(d.Shown("errors"));
            d.SetText("start", "1996:1");
            d.SetText("steps", "4");
            d.TypeCombo("output", "sim");
            d.OK();
        },
        kEquations);
    EXPECT_EQ(text, "UFORECAST(FROM=1996:01,STEPS=4,BOOTSTRAP) SIM\n");
    // Results already checks that the program runs without an error and reaches the marker. The
    // values are not compared, because another run would draw other ones.
    EXPECT_NE(Results(kEquations + text, "print 1996:1 1996:4 sim\n"), "");
}

TEST_F(TimeSeriesWizard, SingleEquationForecastsRefuseWhatCannotRunAndStayOpen) {
    CheckRefusals(
        RunUForecastDialog,
        {
            {"a dynamic forecast with neither end nor steps",
             [](DialogDriver& d) { UAction(d, "Dynamic (Out-of-Sample)"); },
             "You need to provide either a range or number of steps", "steps"},
            {"steps below 1",
             [](DialogDriver& d) {
                 UAction(d, "Static (In-Sample)");
                 // Steps are cut to a whole number, and 0.5 would leave none, so the lower limit
                 // of 1 refuses it.
                 d.SetText("steps", "0.5");
             },
             "Value is too Small", "steps"},
            {"an output name held by an equation",
             [](DialogDriver& d) {
                 UAction(d, "Static (In-Sample)");
                 // EQ1 is taken by the equation declared in kEquations, and the name is checked in
                 // any case of letters.
                 d.TypeCombo("output", "eq1");
             },
             "EQ1 is already in use as a ", "output"},
            {"a separate window without a title",
             [](DialogDriver& d) { UAction(d, "Static (In-Sample)", "To Separate Window"); }, "Need window title",
             "title"},
        },
        kEquations);
    // The extra lines are left out on purpose of the case: kData runs no regression and declares
    // no equation, so there is nothing to forecast and the focus goes to the equation.
    CheckRefusals(RunUForecastDialog,
                  {{"no regression to forecast", [](DialogDriver& d) { UAction(d, "Static (In-Sample)"); },
                    "No Preceding Regression or Last Regression\nIsn't in a Form Usable by UFORECAST", "equation"}});
}

// ---- Box-Jenkins ----

// A seasonal series and an input for the transfer functions.
constexpr const char* kBjData =
    "declare equation bjeq\n"
    "set x = sin(0.4*t) + 0.1*cos(2.1*t)\n"
    "set logx = 2 + 0.01*t + 0.3*sin(1.5708*t) + 0.2*sin(0.9*t) + 0.05*cos(3.7*t)\n"
    "set y = 1 + 0.5*x + 0.4*x{1} + 0.2*sin(2.9*t)\n";

// Every choice the wizard keeps, set as a case wants it.
void BjChoices(DialogDriver& d, const char* differencing, const char* constant, const char* estimation) {
    d.Click(differencing);
    d.Click(constant);
    d.Click(estimation);
    // Empties the ARMA parts but keeps the three choices clicked above, as the DIFFS=1 and MAXL in
    // the texts below show. Callers must type their counts and lags after this call, or they would
    // be wiped.
    d.Click("clear");
}

// Adds a transfer input through "Transfer/Intervention Item".
void AddTransfer(DialogDriver& d, const char* series, const char* s, const char* r, const char* b) {
    // The script for the inner dialog is registered before the click, because the click is what
    // opens it. The three numbers go to the card in this order, after the series: s, r and b, so X
    // with 1, 0, 0 is written as # X 1 0 0.
    ScriptWhenOpens("Transfer/Intervention Item", [=](DialogDriver& t) {
        t.Pick("series", series);
        t.SetText("numerator", s);
        t.SetText("denominator", r);
        t.SetText("delay", b);
        t.OK();
    });
    d.Click("add");
}

// The coefficients are printed as well as the fit, so two models that happen to fit alike are
// still told apart. The GARCH cases use the same lines.
constexpr const char* kShowModel = "display %logl %nobs\nwrite %beta\n";

TEST_F(TimeSeriesWizard, BoxJenkinsWritesItsOptionsAndCardsAndRunsAsByHand) {
    CheckGolden(
        RunBoxJenkDialog,
        {
            {"the example: both differences, a constant, AR and seasonal MA counts",
             [](DialogDriver& d) {
                 d.Pick("series", "LOGX");
                 // Both differences give DIFFS=1 and SDIFFS=1. The estimation choice cls is the
                 // one written without an option, in contrast to MAXL in the next case.
                 BjChoices(d, "diffBoth", "constEstimated", "cls");
                 d.SetText("arCount", "1");
                 d.SetText("smaCount", "1");
                 d.OK();
             },
             "BOXJENK(DIFFS=1,SDIFFS=1,CONST,AR=1,SMA=1) LOGX\n",
             "boxjenk(sdiffs=1,diffs=1,constant,sma=1,ar=1) logx\n", kShowModel},
            {"listed lags between double bars, a count truncated, an empty range and residuals",
             [](DialogDriver& d) {
                 d.Pick("series", "LOGX");
                 BjChoices(d, "diffNone", "constEstimated", "maxl");
                 d.SetText("arCount", "3");
                 // Count and list are both filled, and the list wins: AR=||1,4|| is written and
                 // the count of 3 is dropped. The MA part below has only its count, which is cut
                 // from 1.7 to 1.
                 d.SetText("arLags", "1 4");
                 d.SetText("maCount", "1.7");
                 // The residuals come after the range on the command, so an empty range must still
                 // be written, as a slash, or RES would be read as the start entry.
                 d.TypeCombo("residuals", "res");
                 d.OK();
             },
             "BOXJENK(MAXL,CONST,AR=||1,4||,MA=1) LOGX / RES\n",
             "boxjenk(maxl,constant,ar=||1,4||,ma=1) logx * * res\n", "display %logl\nprint 1961:1 1961:4 res\n"},
            {"a TO range of seasonal MA lags and an equation defined",
             [](DialogDriver& d) {
                 d.Pick("series", "LOGX");
                 BjChoices(d, "diffOne", "constNone", "cls");
                 // Here a TO range is written out as ||1,2||, whereas the VAR setup keeps its TO.
                 // With a start and no end, the missing end becomes an asterisk.
                 d.SetText("smaLags", "1 to 2");
                 d.SetText("define", "bjeq");
                 d.SetText("start", "1962:1");
                 d.OK();
             },
             "BOXJENK(DIFFS=1,SMA=||1,2||,DEFINE=BJEQ) LOGX 1962:01 *\n",
             "boxjenk(diffs=1,define=bjeq,sma=||1,2||) logx 1962:1 *\n", kShowModel},
            {"regressors with maximum likelihood and differences applied: GLS alone",
             [](DialogDriver& d) {
                 d.Pick("series", "Y");
                 BjChoices(d, "diffOne", "constEstimated", "cls");
                 // The constant is listed among the regressors, so CONST is not written although
                 // it was chosen above. The card keeps x{0 1} as typed, which the hand version
                 // spells out as x x{1}.
                 d.SetText("regressors", "constant x{0 1}");
                 d.Click("glsOptions");
                 // Applying the differences to the regressors is on from the start, and it is this
                 // box that makes the text say GLS.
                 EXPECT_TRUE(d.Checked("applyDiffs"));
                 d.SetText("arCount", "1");
                 d.OK();
             },
             "BOXJENK(DIFFS=1,GLS,AR=1) Y\n# CONSTANT X{0 1}\n", "boxjenk(gls,ar=1,diffs=1) y\n# constant x x{1}\n",
             kShowModel},
            {"differences not applied to the regressors: maximum likelihood of the regression",
             [](DialogDriver& d) {
                 d.Pick("series", "Y");
                 BjChoices(d, "diffOne", "constEstimated", "cls");
                 d.SetText("regressors", "constant x{0 1}");
                 d.Click("glsOptions");
                 EXPECT_TRUE(d.Reachable("applyDiffs"));
                 // Taking the tick away replaces GLS by MAXL,REGRESSORS with everything else the
                 // same. The checks around the click make sure that it really changed the box.
                 d.Click("applyDiffs");
                 EXPECT_FALSE(d.Checked("applyDiffs"));
                 d.SetText("arCount", "1");
                 d.OK();
             },
             "BOXJENK(DIFFS=1,MAXL,REGRESSORS,AR=1) Y\n# CONSTANT X{0 1}\n",
             "boxjenk(maxl,regressors,ar=1,diffs=1) y\n# constant x x{1}\n", kShowModel},
            {"two inputs added and the first removed",
             [](DialogDriver& d) {
                 d.Pick("series", "Y");
                 BjChoices(d, "diffNone", "constEstimated", "cls");
                 // LOGX is added first and so becomes row 0, X row 1. Both the line check and the
                 // removal below depend on this order.
                 AddTransfer(d, "LOGX", "0", "0", "0");
                 AddTransfer(d, "X", "1", "0", "0");
                 // The list shows its columns under a header, at tab stops: a wide one of
                 // names and three narrow ones of numbers.
                 DialogSelectList* list = d.Dialog()->AttachedList(d.Item("transfers"));
                 ASSERT_NE(list, nullptr);
                 std::string header, line;
                 bool selected = false;
                 list->GetHeaderText(header);
                 EXPECT_EQ(header, "Series\ts\tr\tb");
                 EXPECT_GT(list->HeaderHeight(list->viewRect, 0), 0);
                 // Rows count from 0, so this is the X line. Its fields are separated by tabs in
                 // the order of the header.
                 ASSERT_TRUE(list->GetLineText(1, line, selected));
                 EXPECT_EQ(line, "X\t1\t0\t0");
                 // The number of stops is asserted first, because the two lines after it index
                 // into them.
                 ASSERT_EQ(list->stops.size(), 4u);
                 EXPECT_GT(list->stops[0].width, 2 * list->stops[1].width);
                 EXPECT_GT(list->stops[1].width, 0);
                 d.ListSelect("transfers", {0});
                 // With row 0 gone, INPUTS= must count the one input left, and its card alone may
                 // follow. The remaining orders of 1, 0, 0 suit the data, where Y depends on X and
                 // its first lag.
                 d.Click("remove");
                 d.OK();
             },
             "BOXJENK(INPUTS=1,CONST) Y\n# X 1 0 0\n", "boxjenk(constant,inputs=1) y\n# x 1 0 0\n", kShowModel},
        },
        kBjData);
    // Clear Settings empties every part: no ARMA option, and nothing is kept of them.
    const std::string text = Run(
        RunBoxJenkDialog,
        [](DialogDriver& d) {
            d.Pick("series", "LOGX");
            d.SetText("arCount", "2");
            d.SetText("smaLags", "4");
            // A count is reset to 0 and a list to empty, and both then write nothing. The three
            // choices are clicked again afterwards, so the expected text does not depend on what
            // an earlier case chose.
            d.Click("clear");
            EXPECT_EQ(d.Text("arCount"), "0");
            EXPECT_EQ(d.Text("smaLags"), "");
            d.Click("diffNone");
            d.Click("constEstimated");
            d.Click("cls");
            d.OK();
        },
        kBjData);
    EXPECT_EQ(text, "BOXJENK(CONST) LOGX\n");
}

TEST_F(TimeSeriesWizard, BoxJenkinsRefusesWhatCannotRunAndStaysOpen) {
    CheckRefusals(
        RunBoxJenkDialog,
        {
            {"no series", [](DialogDriver&) {}, "Please Select a Series", "series"},
            {"a negative count",
             [](DialogDriver& d) {
                 d.Pick("series", "LOGX");
                 // A negative count is refused, while the 0 that Clear Settings leaves simply
                 // means no such term.
                 d.SetText("maCount", "-1");
             },
             "Value is too Small", "maCount"},
            {"an expression among the lags",
             [](DialogDriver& d) {
                 d.Pick("series", "LOGX");
                 // N is a name and not a number. The lag fields take literal numbers and TO, so
                 // nothing is evaluated here.
                 d.SetText("arLags", "1 n");
             },
             "Need numbers or 'TO' separated by spaces", "arLags"},
            {"an equation name held by a series",
             [](DialogDriver& d) {
                 d.Pick("series", "LOGX");
                 d.SetText("define", "x");
             },
             "X is already in use as a ", "define"},
            {"transfer inputs and regressors together",
             [](DialogDriver& d) {
                 d.Pick("series", "Y");
                 // Either part alone is accepted in the golden cases. Both are given as cards
                 // under the command, and the refusal sends the user to the regressors rather than
                 // to the list of inputs.
                 AddTransfer(d, "X", "0", "0", "0");
                 d.SetText("regressors", "constant");
             },
             "You can't use both transfer terms and other regressors", "regressors"},
        },
        kBjData);
}

// ---- GARCH ----


// Returns with conditional variance: a GARCH(1,1) path driven by fixed normal draws.
constexpr const char* kGarchData =
    "seed 4711\n"
    "set u = %ran(1.0)\n"
    "set w = %ran(1.0)\n"
    "set h = 1.0\n"
    "set r = 0.0\n"
    "set h 2 * = 0.1 + 0.15*r{1}**2 + 0.75*h{1}\n"
    "set r 2 * = 0.05 + sqrt(h)*u\n"
    "set r2 = 0.5*r + 0.3*w\n";

// Every choice the wizard keeps, back at its start-up value.
void GarchDefaults(DialogDriver& d) {
    // The series and the model type are not set here. The list of model types depends on how many
    // series are typed, so the callers type the series first and pick a type after this call.
    d.SetText("q", "1");
    d.SetText("p", "1");
    d.Pick("iGarch", "No");
    d.Pick("distribution", "Normal");
    // A click flips a box, so its state is read first. Clicking blindly would switch it on
    // whenever it was already off, and what it holds can come from the run before.
    if (d.Checked("asymmetric")) d.Click("asymmetric");
    if (!d.Checked("showOutput")) d.Click("showOutput");
    if (d.Checked("showVcv")) d.Click("showVcv");
    if (d.Checked("robust")) d.Click("robust");
    d.Pick("method", "BFGS");
    d.SetText("iters", "200");
    d.Pick("preliminary", "None");
    d.SetText("mean", "constant");
}

// kGarchData begins with a fixed seed, so both programs of a case draw the same returns and their
// estimates can be compared as printed text.
TEST_F(TimeSeriesWizard, GarchWritesItsOptionsAndCardsAndRunsAsByHand) {
    CheckGolden(
        RunGARCHDialog,
        {
            {"the example: one series, the start-up settings",
             [](DialogDriver& d) {
                 d.SetText("dependent", "r");
                 GarchDefaults(d);
                 d.OK();
             },
             "GARCH(P=1,Q=1) / R\n", "garch(q=1,p=1) * * r\n", kShowModel},
            {"E-GARCH with asymmetry and Asymmetric Effects ask for the switch once",
             [](DialogDriver& d) {
                 d.SetText("dependent", "r");
                 GarchDefaults(d);
                 d.Pick("modelType", "E-GARCH with asymmetry");
                 // The model type and the box both ask for asymmetry, and ASYMMETRIC must still
                 // appear once.
                 d.Click("asymmetric");
                 d.OK();
             },
             "GARCH(P=1,Q=1,EXP,ASYMMETRIC) / R\n", "garch(p=1,q=1,asymmetric,exp) / r\n", kShowModel},
            {"no mean, Student t, robust errors, iterations, variances kept",
             [](DialogDriver& d) {
                 d.SetText("dependent", "r");
                 GarchDefaults(d);
                 // An empty mean is a choice of its own and writes NOMEAN, while a mean of just
                 // the constant writes nothing.
                 d.SetText("mean", "");
                 d.Pick("distribution", "Student t");
                 d.SetText("shape", "");
                 d.Click("robust");
                 d.SetText("lags", "4");
                 d.Pick("lagWindow", "Parzen");
                 // Differs from the 200 set by GarchDefaults, so ITERS= is written here and left
                 // out of the cases that keep 200.
                 d.SetText("iters", "150");
                 d.TypeCombo("variances", "hh");
                 // An end without a start writes an asterisk in place of the start, so the date
                 // stays in second position.
                 d.SetText("end", "1995:4");
                 d.OK();
             },
             "GARCH(P=1,Q=1,HSERIES=HH,DIST=T,NOMEAN,ROBUST,LAGS=4,LWINDOW=PARZEN,ITERS=150) * 1995:04 R\n",
             "garch(p=1,q=1,nomean,dist=t,hseries=hh,robust,lags=4,lwindow=parzen,iters=150) * 1995:4 r\n",
             "display %logl\nprint 1990:1 1990:4 hh\n"},
            {"mean regressors and a variance shift with a preliminary method",
             [](DialogDriver& d) {
                 d.SetText("dependent", "r");
                 GarchDefaults(d);
                 d.SetText("mean", "constant r{1}");
                 // The options name the variance shift before the mean regressors, but the cards
                 // come the other way round: the mean first, then the shift. Swapped cards would
                 // put W in the mean and the lag of R in the variance.
                 d.SetText("shift", "w");
                 d.Pick("preliminary", "BHHH");
                 d.SetText("pIters", "5");
                 // GarchDefaults has left this box ticked, so the click turns the output off and
                 // NOPRINT is written.
                 d.Click("showOutput");
                 d.OK();
             },
             "GARCH(P=1,Q=1,XREGRESSORS,REGRESSORS,NOPRINT,PMETHOD=BHHH,PITERS=5) / R\n# CONSTANT R{1}\n# W\n",
             "garch(p=1,q=1,regressors,xregressors,noprint,pmethod=bhhh,piters=5) / r\n# constant r{1}\n# w\n",
             kShowModel},
            {"two series switch to the multivariate types",
             [](DialogDriver& d) {
                 d.SetText("dependent", "r r2");
                 GarchDefaults(d);
                 // The second series alone has changed the list of types, without any type having
                 // been picked.
                 EXPECT_EQ(qobject_cast<QComboBox*>(d.Control("modelType"))->currentText().toStdString(),
                           "Simple (Diagonal VECH)");
                 d.Pick("modelType", "CC (Constant Correlation)");
                 EXPECT_TRUE(d.Reachable("iGarch"));
                 // Picked under CC, hidden under BEKK and still in force under DCC: the final text
                 // has VARIANCES=EXPONENTIAL although it is not chosen again. This checks that
                 // hiding the field does not lose its value.
                 d.Pick("univariate", "Exponential");
                 d.Pick("modelType", "BEKK");
                 EXPECT_FALSE(d.Reachable("iGarch")) << "BEKK takes no I-GARCH";
                 EXPECT_FALSE(d.Shown("univariate"));
                 d.Pick("modelType", "DCC (Dynamic Conditional)");
                 d.OK();
             },
             "GARCH(P=1,Q=1,MV=DCC,VARIANCES=EXPONENTIAL) / R R2\n", "garch(p=1,q=1,mv=dcc,variances=exponential) / r r2\n",
             kShowModel},
        },
        kGarchData);
    // The last series are offered again; one series switches the types back.
    Run(
        RunGARCHDialog,
        [](DialogDriver& d) {
            d.SetText("dependent", "r r2");
            GarchDefaults(d);
            d.OK();
        },
        kGarchData);
    Reopen(
        RunGARCHDialog,
        [](DialogDriver& d) {
            // The names come from the accepted run just before; as in the VAR setup, a blank
            // follows each of them.
            EXPECT_EQ(d.Text("dependent"), "R R2 ");
            d.SetText("dependent", "r");
            // Another control is used between typing the series and reading the type. The second
            // click after the check puts the box back as it was.
            d.Click("showVcv");
            EXPECT_EQ(qobject_cast<QComboBox*>(d.Control("modelType"))->currentText().toStdString(), "Simple");
            d.Click("showVcv");
            d.Cancel();
        });
}

TEST_F(TimeSeriesWizard, GarchRefusesWhatCannotRunAndStaysOpen) {
    CheckRefusals(
        RunGARCHDialog,
        {
            {"no q", [](DialogDriver& d) { d.SetText("q", ""); }, "Value must be provided", "q"},
            {"q 0", [](DialogDriver& d) { d.SetText("q", "0"); }, "Value is too Small", "q"},
            {"no series",
             [](DialogDriver& d) {
                 d.SetText("q", "1");
                 d.SetText("p", "1");
                 // Emptied explicitly, because the wizard offers the series of its last run again
                 // and the field might not be blank. The two orders are valid, so the missing
                 // series is what is refused.
                 d.SetText("dependent", "");
             },
             "You need at least one variable", "dependent"},
            {"no iterations",
             [](DialogDriver& d) {
                 d.SetText("q", "1");
                 d.SetText("p", "1");
                 d.SetText("dependent", "r");
                 // The iterations have a start-up value but no fallback: once the field is cleared
                 // the dialog asks for a number instead of returning to 200.
                 d.SetText("iters", "");
             },
             "Value must be provided", "iters"},
        },
        kGarchData);
}

}  // namespace
