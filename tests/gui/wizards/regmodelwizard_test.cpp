// Statistics > Limited/Discrete Dependent Variables, Panel Data Regressions and Recursive
// Least Squares worked through their controls: each text against its golden text, then
// run beside the same instruction typed by hand, with the same estimates.
#include <gtest/gtest.h>

#include <QComboBox>

#include "wizards/regmodelwizard.h"
#include "tests/gui/modelwizard_fixture.h"

using namespace wizardtest;

namespace {

// The choices the wizards remember start each case as a fresh wizard's: output shown,
// no VCV, no robust errors.
void Fresh(DialogDriver& d, const char* showOutput, const char* vcv, const char* robust = nullptr) {
    // A click toggles the box, so it is made just when the present state differs from the wanted
    // one. An unconditional click would switch output off whenever the run before had left it on.
    if (!d.Checked(showOutput)) d.Click(showOutput);
    if (d.Checked(vcv)) d.Click(vcv);
    // The pointer is tested first because the panel and RLS scripts pass no third name; with null
    // there is no robust box to ask about.
    if (robust && d.Checked(robust)) d.Click(robust);
}

// ---- DDV and LDV ----

constexpr const char* kChoiceData =
    "allocate 60\n"
    "set x = sin(t*0.37)*2\n"
    "set z = cos(t*0.91)\n"
    "set d = (sin(t*1.3)+0.8*x-0.3+z)>0.0\n"
    "set ys = 0.5+0.8*x+z+sin(t*2.3)\n"
    "set yc = %if(ys>0,ys,0)\n"
    "set yo = (ys>0)+(ys>1.5)\n";
// Eight decimals of the coefficients, the log likelihood and the observation count are shown, so a
// different sample or a different model would show up here even if the instruction ran without an
// error.
constexpr const char* kChoiceProbe = "display *.######## %beta %logl %nobs\n";


// Clearing the robust box here matters to the text as well as to the estimates: an option such as
// ROBUST or VCV then appears in a golden text just because the case clicked for it.
void DdvFresh(DialogDriver& d) { Fresh(d, "showOutput", "showVcv", "robust"); }

// Adds nothing to the shared fixture; it gives the DDV and LDV cases a suite name of their own.
class DDVWizard : public ModelWizardTest {};

TEST_F(DDVWizard, WritesEachModelsTextAndItEstimatesAsTheModelByHand) {
    // The dependent variables fit the models tried on them. D is a comparison, so 0 or 1. YC is YS
    // with its non-positive values set to 0, which suits a lower limit of 0. YO adds two
    // comparisons: a YS of -1 gives 0, 1 gives 1 and 2 gives 2, which makes three ordered
    // categories.
    CheckCases(RunDDVDialog, kChoiceData, kChoiceProbe,
               {
                   {"binary probit",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick("dependent", "D");
                        // The wizard writes DIST=PROBIT while the typed instruction has no DIST at
                        // all, so equal estimates also show that probit is what DDV does by
                        // default.
                        d.Pick("method", "Binary Probit");
                        d.SetText("regressors", "constant x z");
                        d.OK();
                    },
                    "DDV(DIST=PROBIT) D\n# CONSTANT X Z\n", "ddv d\n# constant x z\n"},
                   {"ordered choice with extreme values",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick("dependent", "YO");
                        d.Pick("method", "Ordered Choice");
                        // The distribution is picked after the method because choosing a method
                        // can change it, as Binary Logit does in the test of the distribution
                        // field below.
                        d.Pick("distribution", "Extreme Value");
                        d.SetText("regressors", "x z");
                        d.OK();
                    },
                    "DDV(TYPE=ORDERED,DIST=EXTREME) YO\n# X Z\n", "ddv(dist=extreme,type=ordered) yo\n# x z\n"},
                   {"tobit with a lower limit only",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick("dependent", "YC");
                        d.Pick("method", "Censored (Tobit)");
                        // The same field serves several methods and its label follows the method:
                        // a limit here, the individual identifiers under Conditional Logit.
                        EXPECT_EQ(d.Text("lowerLabel"), "Lower Limit");
                        // The upper limit is left alone, and the wizard derives CENSOR=LOWER from
                        // the one limit that was filled in. The typed version gives 0.0 for 0 and
                        // swaps the options, neither of which may change the estimates.
                        d.TypeCombo("lower", "0");
                        d.SetText("regressors", "constant x z");
                        d.OK();
                    },
                    "LDV(LOWER=0,CENSOR=LOWER) YC\n# CONSTANT X Z\n", "ldv(censor=lower,lower=0.0) yc\n# constant x z\n"},
                   {"truncated regression with neither limit",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick("dependent", "YS");
                        d.Pick("method", "Truncated Regression");
                        // Neither limit is entered, and the text then says TRUNCATE=NEITHER with
                        // no limit option beside it.
                        d.SetText("regressors", "constant x z");
                        d.OK();
                    },
                    "LDV(TRUNCATE=NEITHER) YS\n# CONSTANT X Z\n", "ldv(truncate=neither) ys\n# constant x z\n"},
                   {"robust errors by a Parzen window",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick("dependent", "D");
                        d.Pick("method", "Binary Probit");
                        // The lag field opens with the robust box, so the click has to come before
                        // the lags and the window are entered.
                        EXPECT_FALSE(d.Reachable("lags"));
                        d.Click("robust");
                        d.SetText("lags", "3");
                        d.Pick("lagWindow", "Parzen");
                        d.SetText("regressors", "constant x z");
                        d.OK();
                    },
                    "DDV(DIST=PROBIT,ROBUST,LAGS=3,LWINDOW=PARZEN) D\n# CONSTANT X Z\n",
                    "ddv(robust,lwindow=parzen,lags=3) d\n# constant x z\n"},
                   {"logit on a range, no output, VCV, generalized residuals into a series that exists",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick("dependent", "D");
                        d.Pick("method", "Binary Logit");
                        d.SetText("start", "5");
                        d.SetText("end", "55");
                        // DdvFresh has just switched output on and the VCV off, so these two
                        // clicks reverse both and lead to NOPRINT and VCV.
                        d.Click("showOutput");
                        d.Click("showVcv");
                        // YS is already a series in the data and its name is accepted, unlike the
                        // matrix name in the refusal test below.
                        d.TypeCombo("gresids", "YS");
                        // The expression reaches the text in the case it was typed, SMPL=t<>7,
                        // whereas the series names and the regressors come out in capitals.
                        d.TypeCombo("smpl", "t<>7");
                        d.SetText("regressors", "constant x");
                        d.OK();
                    },
                    "DDV(DIST=LOGIT,NOPRINT,SMPL=t<>7,VCV,GRESIDS=YS) D 5 55\n# CONSTANT X\n",
                    "ddv(dist=logit,noprint,vcv,gresids=ys,smpl=t<>7) d 5 55\n# constant x\n"},
               });
}

TEST_F(DDVWizard, TheMethodSetsTheDistributionAndTheLimitFields) {
    const std::string text = Open(RunDDVDialog, kChoiceData, [](DialogDriver& d) {
        DdvFresh(d);
        d.Pick("method", "Binary Choice");
        // Extreme Value is chosen first so that the Logistic expected after Binary Logit must come
        // from the change of method and not from a value the field already had.
        d.Pick("distribution", "Extreme Value");
        d.Pick("method", "Binary Logit");
        EXPECT_EQ(d.Text("distribution"), "Logistic");
        EXPECT_FALSE(d.Reachable("distribution"));
        EXPECT_FALSE(d.Shown("lower"));
        d.Pick("method", "Binary Choice");
        EXPECT_TRUE(d.Reachable("distribution"));
        // Going back to Binary Choice opens the field again but does not bring back the earlier
        // Extreme Value; the distribution set by the logit stays.
        EXPECT_EQ(d.Text("distribution"), "Logistic");
        d.Pick("method", "Conditional Logit");
        // The field that was hidden under the logit comes back here in its other role, holding the
        // individual identifiers.
        EXPECT_TRUE(d.Shown("lower"));
        EXPECT_EQ(d.Text("lowerLabel"), "Individual ID's");
        // An empty individual field is written as it is: INDIV= with nothing after it.
        d.Pick("dependent", "D");
        d.SetText("regressors", "x");
        d.OK();
    });
    EXPECT_EQ(text, "DDV(TYPE=CONDITIONAL,INDIV=) D\n# X\n");
}

TEST_F(DDVWizard, RefusesWhatCannotRunAndStaysOpen) {
    // These scripts stop before OK. A row ends with the alert expected and the control it
    // concerns, and the last argument declares MM as a matrix so that its name is taken when the
    // dialog opens.
    CheckRefusals(RunDDVDialog, kChoiceData,
                  {
                      {"no dependent variable", [](DialogDriver& d) { d.SetText("regressors", "constant x"); },
                       "Please Select a Series", "dependent"},
                      {"generalized residuals into a matrix",
                       [](DialogDriver& d) {
                           d.Pick("dependent", "D");
                           d.TypeCombo("gresids", "MM");
                       },
                       "MM is already in use as a RECTANGULAR", "gresids"},
                      {"a lower limit that is no expression",
                       [](DialogDriver& d) {
                           DdvFresh(d);
                           d.Pick("dependent", "YC");
                           d.Pick("method", "Censored (Tobit)");
                           d.SetText("regressors", "constant x");
                           // The plus sign has no right-hand operand, so the text cannot be read
                           // as an expression.
                           d.TypeCombo("lower", "0+");
                       },
                       "110.", "lower"},
                      {"negative lags",
                       [](DialogDriver& d) {
                           DdvFresh(d);
                           d.Pick("dependent", "D");
                           d.Pick("method", "Binary Probit");
                           d.SetText("regressors", "constant x");
                           // The box is known to be off after DdvFresh, so this click is sure to
                           // turn it on and open the lag field for the negative value.
                           d.Click("robust");
                           d.SetText("lags", "-1");
                       },
                       "Value is too Small", "lags"},
                  },
                  "declare rectangular mm\n");
}

// ---- PREGRESS ----

constexpr const char* kPanelData =
    "calendar(panelobs=6)\n"
    "allocate 4//6\n"
    "set x = sin(1.7*t)\n"
    "set y = 1 + 0.5*x + 0.4*%indiv(t) + 0.2*%period(t) + sin(7.3*t)\n";
constexpr const char* kPanelProbe = "display *.######## %beta %rss %nobs\n";


// An empty fixture again, so that the panel cases are reported under their own name.
class PanelWizard : public ModelWizardTest {};

TEST_F(PanelWizard, WritesEachMethodsTextAndItEstimatesAsTheRegressionByHand) {
    // The calendar has 6 periods and the allocation runs to 4//6, which makes 4 x 6 = 24 entries.
    // Y rises by 0.4 per individual and 0.2 per period, so individual and time effects both have
    // something to pick up.
    CheckCases(RunPRegDialog, kPanelData, kPanelProbe,
               {
                   {"fixed effects of both kinds",
                    [](DialogDriver& d) {
                        Fresh(d, "showOutput", "showVcv");
                        d.Pick("dependent", "Y");
                        d.Pick("method", "Fixed Effects");
                        // The typed instruction leaves METHOD=FIXED out, so the comparison also
                        // rests on fixed effects being the default of PREGRESS.
                        d.Pick("effects", "Both Indiv & Time");
                        d.SetText("regressors", "x");
                        d.OK();
                    },
                    "PREG(METHOD=FIXED,EFFECTS=BOTH) Y\n# X\n", "pregress(effects=both) y\n# x\n"},
                   {"random effects with the three variances fixed",
                    [](DialogDriver& d) {
                        Fresh(d, "showOutput", "showVcv");
                        d.Pick("dependent", "Y");
                        d.Pick("method", "Random Effects");
                        d.Pick("effects", "Both Indiv & Time");
                        EXPECT_FALSE(d.Shown("random"));
                        // The variance fields are hidden until this box is clicked, so they can be
                        // filled in only afterwards.
                        d.Click("fix");
                        d.SetText("random", "1");
                        d.SetText("individual", "2");
                        d.SetText("time", "3");
                        d.SetText("regressors", "constant x");
                        d.OK();
                    },
                    "PREG(METHOD=RANDOM,VRANDOM=1,VINDIV=2,VTIME=3,EFFECTS=BOTH) Y\n# CONSTANT X\n",
                    "pregress(method=random,effects=both,vtime=3.0,vindiv=2.0,vrandom=1.0) y\n# constant x\n"},
                   {"random time effects: no individual variance",
                    [](DialogDriver& d) {
                        Fresh(d, "showOutput", "showVcv");
                        d.Pick("dependent", "Y");
                        d.Pick("method", "Random Effects");
                        d.Pick("effects", "Time");
                        // Fresh does not touch this box, so the plain click relies on its starting
                        // unchecked, although the case before this one checked it.
                        d.Click("fix");
                        // With time effects alone there is no individual component: its field
                        // stays hidden and VINDIV is absent from the text, while the random and
                        // time variances are still written.
                        EXPECT_FALSE(d.Shown("individual"));
                        d.SetText("random", "1");
                        d.SetText("time", "3");
                        d.SetText("regressors", "constant x");
                        d.OK();
                    },
                    "PREG(METHOD=RANDOM,VRANDOM=1,VTIME=3,EFFECTS=TIME) Y\n# CONSTANT X\n",
                    "pregress(method=random,effects=time,vrandom=1,vtime=3) y\n# constant x\n"},
                   {"first differences write no effects",
                    [](DialogDriver& d) {
                        Fresh(d, "showOutput", "showVcv");
                        d.Pick("dependent", "Y");
                        d.Pick("method", "Fixed Effects");
                        // Time is chosen while the effects field is still available, so a leftover
                        // choice exists when the method changes. The golden text then shows that a
                        // hidden choice is not written.
                        d.Pick("effects", "Time");
                        d.Pick("method", "First Differences");
                        EXPECT_FALSE(d.Shown("effects"));
                        d.SetText("regressors", "x");
                        d.OK();
                    },
                    "PREG(METHOD=FD) Y\n# X\n", "pregress(method=fd) y\n# x\n"},
                   {"pooled, no output, residuals",
                    [](DialogDriver& d) {
                        Fresh(d, "showOutput", "showVcv");
                        d.Pick("dependent", "Y");
                        d.Pick("method", "Pooled");
                        d.Click("showOutput");
                        // The residual series comes after the range, so with no range given a
                        // slash holds its place: Y / RES. The typed version fills the same two
                        // places with asterisks.
                        d.TypeCombo("residuals", "RES");
                        d.SetText("regressors", "constant x");
                        d.OK();
                    },
                    "PREG(METHOD=POOLED,NOPRINT) Y / RES\n# CONSTANT X\n",
                    "pregress(method=pooled,noprint) y * * res\n# constant x\n"},
               });
}

TEST_F(PanelWizard, RefusesAMissingVarianceAndClearSettingsGoesBackToTheLastRun) {
    CheckRefusals(RunPRegDialog, kPanelData,
                  {{"a fixed random variance left empty",
                    [](DialogDriver& d) {
                        d.Pick("dependent", "Y");
                        d.Pick("method", "Random Effects");
                        d.Pick("effects", "Individual");
                        // The state is tested here, so the case works whether the box starts
                        // checked or not; the empty variance is refused just when the variances
                        // are to be fixed.
                        if (!d.Checked("fix")) d.Click("fix");
                        d.SetText("random", "");
                        d.SetText("regressors", "constant x");
                    },
                    "Value must be provided", "random"}});
    // The last accepted run was pooled (above); a method changed without OK goes back.
    Open(RunPRegDialog, kPanelData, [](DialogDriver& d) {
        d.Pick("method", "Pooled");
        d.Pick("dependent", "Y");
        d.SetText("regressors", "x");
        d.OK();
    });
    Open(RunPRegDialog, kPanelData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("method"), "Pooled");
        // SUR is chosen so that Clear has a change to undo. The dialog had opened on Pooled, and
        // without this step the check after Clear would pass even if the button did nothing to the
        // method.
        d.Pick("method", "SUR");
        d.Click("clear");
        EXPECT_EQ(d.Text("method"), "Pooled");
        // An index of -1 means that the combo box has no current item. The method goes back to the
        // remembered one, but the dependent variable and the regressors are emptied.
        EXPECT_EQ(qobject_cast<QComboBox*>(d.Control("dependent"))->currentIndex(), -1);
        EXPECT_EQ(d.Text("regressors"), "");
        d.Cancel();
    });
}

// ---- RLS ----

constexpr const char* kRlsData =
    "allocate 60\n"
    "set x = sin(0.7*t) + 0.03*t\n"
    "set y = 1 + 0.8*x + 0.6*sin(2.3*t) + 0.2*cos(5.1*t)\n";


// Separates the recursive least squares cases from the others without adding any setup.
class RLSWizard : public ModelWizardTest {};

TEST_F(RLSWizard, WritesTheResultSeriesAndTheyHoldWhatTheTypedInstructionGives) {
    // The cases are split over three calls because each needs its own probe. This one creates no
    // series, so its probe can ask only for the regression's own results.
    CheckCases(RunRLSDialog, kRlsData, "display *.######## %beta %rss\n",
               {
                   {"nothing but the regression",
                    [](DialogDriver& d) {
                        Fresh(d, "showOutput", "showVcv");
                        d.Pick("dependent", "Y");
                        d.SetText("regressors", "constant x");
                        d.OK();
                    },
                    "RLS Y\n# CONSTANT X\n", "rls y\n# constant x\n"},
               });
    // Entry 40 lies inside the sample and entry 60 is its last one, so the series are compared
    // both midway and at the end of the recursion.
    CheckCases(RunRLSDialog, kRlsData, "display *.######## %beta rr(40) cs(40) rr(60) cs(60)\n",
               {
                   {"recursive residuals and cusums: the slash stays before a parameter",
                    [](DialogDriver& d) {
                        Fresh(d, "showOutput", "showVcv");
                        d.Pick("dependent", "Y");
                        d.TypeCombo("residuals", "RR");
                        d.TypeCombo("cusums", "CS");
                        d.SetText("regressors", "constant x");
                        d.OK();
                    },
                    "RLS(CSUM=CS) Y / RR\n# CONSTANT X\n", "rls(csums=cs) y * * rr\n# constant x\n"},
               });
    // Entries 30 and 50 lie inside the range 10 to 55 that the case sets; entry 60, used by the
    // probe above, would fall outside it.
    CheckCases(RunRLSDialog, kRlsData, "display *.######## %beta se(30) cq(30) se(50) cq(50)\n",
               {
                   {"a range, no output, VCV, standard errors and cusums of squares",
                    [](DialogDriver& d) {
                        Fresh(d, "showOutput", "showVcv");
                        d.Pick("dependent", "Y");
                        d.SetText("start", "10");
                        d.SetText("end", "55");
                        d.Click("showOutput");
                        d.Click("showVcv");
                        d.TypeCombo("stdErr", "SE");
                        d.TypeCombo("cusumSquares", "CQ");
                        // The wizard keeps the lag list as one term, X{0 1}, while the typed
                        // version spells it as x and x{1}; both mean the current value and the
                        // first lag.
                        d.SetText("regressors", "constant x{0 1}");
                        d.OK();
                    },
                    "RLS(NOPRINT,VCV,SIGHIST=SE,CSQUARED=CQ) Y 10 55\n# CONSTANT X{0 1}\n",
                    "rls(csquared=cq,sighistory=se,vcv,noprint) y 10 55\n# constant x x{1}\n"},
               });
}

TEST_F(RLSWizard, RefusesANameInUseAndClearSettingsKeepsTheOtherResults) {
    CheckRefusals(RunRLSDialog, kRlsData,
                  {{"cusums of squares into an equation",
                    [](DialogDriver& d) {
                        d.Pick("dependent", "Y");
                        d.SetText("regressors", "constant x");
                        d.TypeCombo("cusumSquares", "EE");
                    },
                    "EE is already in use as a", "cusumSquares"}},
                  "declare equation ee\n");
    // The fields are all filled before Clear so that what it empties can be told from what it
    // leaves. The residuals and the regressors go; the standard errors, both cusum series and the
    // start of the range stay.
    Open(RunRLSDialog, kRlsData, [](DialogDriver& d) {
        d.Pick("dependent", "Y");
        d.TypeCombo("residuals", "RR");
        d.TypeCombo("stdErr", "SE");
        d.TypeCombo("cusums", "CS");
        d.TypeCombo("cusumSquares", "CQ");
        d.SetText("start", "4");
        d.SetText("regressors", "constant x");
        d.Click("clear");
        EXPECT_EQ(d.Text("residuals"), "");
        EXPECT_EQ(d.Text("regressors"), "");
        EXPECT_EQ(d.Text("stdErr"), "SE");
        EXPECT_EQ(d.Text("cusums"), "CS");
        EXPECT_EQ(d.Text("cusumSquares"), "CQ");
        EXPECT_EQ(d.Text("start"), "4");
        d.Cancel();
    });
}

}  // namespace
