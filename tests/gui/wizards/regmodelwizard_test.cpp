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
void Fresh(DialogDriver& d, int showOutput, int vcv, int robust = 0) {
    if (!d.Checked(showOutput)) d.Click(showOutput);
    if (d.Checked(vcv)) d.Click(vcv);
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
constexpr const char* kChoiceProbe = "display *.######## %beta %logl %nobs\n";

enum {
    kDdvDependent = 5, kDdvMethod = 7, kDdvDist = 9, kDdvLowerLabel = 10, kDdvLower = 11, kDdvUpper = 13,
    kDdvStart = 16, kDdvEnd = 18, kDdvSmpl = 21, kDdvGresids = 23, kDdvRegressors = 25, kDdvRobust = 27,
    kDdvLags = 29, kDdvLagWindow = 31, kDdvShowOutput = 32, kDdvShowVcv = 33
};

void DdvFresh(DialogDriver& d) { Fresh(d, kDdvShowOutput, kDdvShowVcv, kDdvRobust); }

class DDVWizard : public ModelWizardTest {};

TEST_F(DDVWizard, WritesEachModelsTextAndItEstimatesAsTheModelByHand) {
    CheckCases(RunDDVDialog, kChoiceData, kChoiceProbe,
               {
                   {"binary probit",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick(kDdvDependent, "D");
                        d.Pick(kDdvMethod, "Binary Probit");
                        d.SetText(kDdvRegressors, "constant x z");
                        d.OK();
                    },
                    "DDV(DIST=PROBIT) D\n# CONSTANT X Z\n", "ddv d\n# constant x z\n"},
                   {"ordered choice with extreme values",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick(kDdvDependent, "YO");
                        d.Pick(kDdvMethod, "Ordered Choice");
                        d.Pick(kDdvDist, "Extreme Value");
                        d.SetText(kDdvRegressors, "x z");
                        d.OK();
                    },
                    "DDV(TYPE=ORDERED,DIST=EXTREME) YO\n# X Z\n", "ddv(dist=extreme,type=ordered) yo\n# x z\n"},
                   {"tobit with a lower limit only",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick(kDdvDependent, "YC");
                        d.Pick(kDdvMethod, "Censored (Tobit)");
                        EXPECT_EQ(d.Text(kDdvLowerLabel), "Lower Limit");
                        d.TypeCombo(kDdvLower, "0");
                        d.SetText(kDdvRegressors, "constant x z");
                        d.OK();
                    },
                    "LDV(LOWER=0,CENSOR=LOWER) YC\n# CONSTANT X Z\n", "ldv(censor=lower,lower=0.0) yc\n# constant x z\n"},
                   {"truncated regression with neither limit",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick(kDdvDependent, "YS");
                        d.Pick(kDdvMethod, "Truncated Regression");
                        d.SetText(kDdvRegressors, "constant x z");
                        d.OK();
                    },
                    "LDV(TRUNCATE=NEITHER) YS\n# CONSTANT X Z\n", "ldv(truncate=neither) ys\n# constant x z\n"},
                   {"robust errors by a Parzen window",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick(kDdvDependent, "D");
                        d.Pick(kDdvMethod, "Binary Probit");
                        EXPECT_FALSE(d.Reachable(kDdvLags));
                        d.Click(kDdvRobust);
                        d.SetText(kDdvLags, "3");
                        d.Pick(kDdvLagWindow, "Parzen");
                        d.SetText(kDdvRegressors, "constant x z");
                        d.OK();
                    },
                    "DDV(DIST=PROBIT,ROBUST,LAGS=3,LWINDOW=PARZEN) D\n# CONSTANT X Z\n",
                    "ddv(robust,lwindow=parzen,lags=3) d\n# constant x z\n"},
                   {"logit on a range, no output, VCV, generalized residuals into a series that exists",
                    [](DialogDriver& d) {
                        DdvFresh(d);
                        d.Pick(kDdvDependent, "D");
                        d.Pick(kDdvMethod, "Binary Logit");
                        d.SetText(kDdvStart, "5");
                        d.SetText(kDdvEnd, "55");
                        d.Click(kDdvShowOutput);
                        d.Click(kDdvShowVcv);
                        d.TypeCombo(kDdvGresids, "YS");
                        d.TypeCombo(kDdvSmpl, "t<>7");
                        d.SetText(kDdvRegressors, "constant x");
                        d.OK();
                    },
                    "DDV(DIST=LOGIT,NOPRINT,SMPL=t<>7,VCV,GRESIDS=YS) D 5 55\n# CONSTANT X\n",
                    "ddv(dist=logit,noprint,vcv,gresids=ys,smpl=t<>7) d 5 55\n# constant x\n"},
               });
}

TEST_F(DDVWizard, TheMethodSetsTheDistributionAndTheLimitFields) {
    const std::string text = Open(RunDDVDialog, kChoiceData, [](DialogDriver& d) {
        DdvFresh(d);
        d.Pick(kDdvMethod, "Binary Choice");
        d.Pick(kDdvDist, "Extreme Value");
        d.Pick(kDdvMethod, "Binary Logit");
        EXPECT_EQ(d.Text(kDdvDist), "Logistic");
        EXPECT_FALSE(d.Reachable(kDdvDist));
        EXPECT_FALSE(d.Shown(kDdvLower));
        d.Pick(kDdvMethod, "Binary Choice");
        EXPECT_TRUE(d.Reachable(kDdvDist));
        EXPECT_EQ(d.Text(kDdvDist), "Logistic");
        d.Pick(kDdvMethod, "Conditional Logit");
        EXPECT_TRUE(d.Shown(kDdvLower));
        EXPECT_EQ(d.Text(kDdvLowerLabel), "Individual ID's");
        // An empty individual field is written as it is: INDIV= with nothing after it.
        d.Pick(kDdvDependent, "D");
        d.SetText(kDdvRegressors, "x");
        d.OK();
    });
    EXPECT_EQ(text, "DDV(TYPE=CONDITIONAL,INDIV=) D\n# X\n");
}

TEST_F(DDVWizard, RefusesWhatCannotRunAndStaysOpen) {
    CheckRefusals(RunDDVDialog, kChoiceData,
                  {
                      {"no dependent variable", [](DialogDriver& d) { d.SetText(kDdvRegressors, "constant x"); },
                       "Please Select a Series", kDdvDependent},
                      {"generalized residuals into a matrix",
                       [](DialogDriver& d) {
                           d.Pick(kDdvDependent, "D");
                           d.TypeCombo(kDdvGresids, "MM");
                       },
                       "MM is already in use as a RECTANGULAR", kDdvGresids},
                      {"a lower limit that is no expression",
                       [](DialogDriver& d) {
                           DdvFresh(d);
                           d.Pick(kDdvDependent, "YC");
                           d.Pick(kDdvMethod, "Censored (Tobit)");
                           d.SetText(kDdvRegressors, "constant x");
                           d.TypeCombo(kDdvLower, "0+");
                       },
                       "110.", kDdvLower},
                      {"negative lags",
                       [](DialogDriver& d) {
                           DdvFresh(d);
                           d.Pick(kDdvDependent, "D");
                           d.Pick(kDdvMethod, "Binary Probit");
                           d.SetText(kDdvRegressors, "constant x");
                           d.Click(kDdvRobust);
                           d.SetText(kDdvLags, "-1");
                       },
                       "Value is too Small", kDdvLags},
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

enum {
    kPregClear = 3, kPregDependent = 5, kPregMethod = 7, kPregEffects = 9, kPregRegressors = 17, kPregSmpl = 20,
    kPregResiduals = 22, kPregFix = 23, kPregRandom = 25, kPregIndiv = 27, kPregTime = 29, kPregShowOutput = 30,
    kPregShowVcv = 31
};

class PanelWizard : public ModelWizardTest {};

TEST_F(PanelWizard, WritesEachMethodsTextAndItEstimatesAsTheRegressionByHand) {
    CheckCases(RunPRegDialog, kPanelData, kPanelProbe,
               {
                   {"fixed effects of both kinds",
                    [](DialogDriver& d) {
                        Fresh(d, kPregShowOutput, kPregShowVcv);
                        d.Pick(kPregDependent, "Y");
                        d.Pick(kPregMethod, "Fixed Effects");
                        d.Pick(kPregEffects, "Both Indiv & Time");
                        d.SetText(kPregRegressors, "x");
                        d.OK();
                    },
                    "PREG(METHOD=FIXED,EFFECTS=BOTH) Y\n# X\n", "pregress(effects=both) y\n# x\n"},
                   {"random effects with the three variances fixed",
                    [](DialogDriver& d) {
                        Fresh(d, kPregShowOutput, kPregShowVcv);
                        d.Pick(kPregDependent, "Y");
                        d.Pick(kPregMethod, "Random Effects");
                        d.Pick(kPregEffects, "Both Indiv & Time");
                        EXPECT_FALSE(d.Shown(kPregRandom));
                        d.Click(kPregFix);
                        d.SetText(kPregRandom, "1");
                        d.SetText(kPregIndiv, "2");
                        d.SetText(kPregTime, "3");
                        d.SetText(kPregRegressors, "constant x");
                        d.OK();
                    },
                    "PREG(METHOD=RANDOM,VRANDOM=1,VINDIV=2,VTIME=3,EFFECTS=BOTH) Y\n# CONSTANT X\n",
                    "pregress(method=random,effects=both,vtime=3.0,vindiv=2.0,vrandom=1.0) y\n# constant x\n"},
                   {"random time effects: no individual variance",
                    [](DialogDriver& d) {
                        Fresh(d, kPregShowOutput, kPregShowVcv);
                        d.Pick(kPregDependent, "Y");
                        d.Pick(kPregMethod, "Random Effects");
                        d.Pick(kPregEffects, "Time");
                        d.Click(kPregFix);
                        EXPECT_FALSE(d.Shown(kPregIndiv));
                        d.SetText(kPregRandom, "1");
                        d.SetText(kPregTime, "3");
                        d.SetText(kPregRegressors, "constant x");
                        d.OK();
                    },
                    "PREG(METHOD=RANDOM,VRANDOM=1,VTIME=3,EFFECTS=TIME) Y\n# CONSTANT X\n",
                    "pregress(method=random,effects=time,vrandom=1,vtime=3) y\n# constant x\n"},
                   {"first differences write no effects",
                    [](DialogDriver& d) {
                        Fresh(d, kPregShowOutput, kPregShowVcv);
                        d.Pick(kPregDependent, "Y");
                        d.Pick(kPregMethod, "Fixed Effects");
                        d.Pick(kPregEffects, "Time");
                        d.Pick(kPregMethod, "First Differences");
                        EXPECT_FALSE(d.Shown(kPregEffects));
                        d.SetText(kPregRegressors, "x");
                        d.OK();
                    },
                    "PREG(METHOD=FD) Y\n# X\n", "pregress(method=fd) y\n# x\n"},
                   {"pooled, no output, residuals",
                    [](DialogDriver& d) {
                        Fresh(d, kPregShowOutput, kPregShowVcv);
                        d.Pick(kPregDependent, "Y");
                        d.Pick(kPregMethod, "Pooled");
                        d.Click(kPregShowOutput);
                        d.TypeCombo(kPregResiduals, "RES");
                        d.SetText(kPregRegressors, "constant x");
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
                        d.Pick(kPregDependent, "Y");
                        d.Pick(kPregMethod, "Random Effects");
                        d.Pick(kPregEffects, "Individual");
                        if (!d.Checked(kPregFix)) d.Click(kPregFix);
                        d.SetText(kPregRandom, "");
                        d.SetText(kPregRegressors, "constant x");
                    },
                    "Value must be provided", kPregRandom}});
    // The last accepted run was pooled (above); a method changed without OK goes back.
    Open(RunPRegDialog, kPanelData, [](DialogDriver& d) {
        d.Pick(kPregMethod, "Pooled");
        d.Pick(kPregDependent, "Y");
        d.SetText(kPregRegressors, "x");
        d.OK();
    });
    Open(RunPRegDialog, kPanelData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kPregMethod), "Pooled");
        d.Pick(kPregMethod, "SUR");
        d.Click(kPregClear);
        EXPECT_EQ(d.Text(kPregMethod), "Pooled");
        EXPECT_EQ(qobject_cast<QComboBox*>(d.Control(kPregDependent))->currentIndex(), -1);
        EXPECT_EQ(d.Text(kPregRegressors), "");
        d.Cancel();
    });
}

// ---- RLS ----

constexpr const char* kRlsData =
    "allocate 60\n"
    "set x = sin(0.7*t) + 0.03*t\n"
    "set y = 1 + 0.8*x + 0.6*sin(2.3*t) + 0.2*cos(5.1*t)\n";

enum {
    kRlsClear = 3, kRlsDependent = 5, kRlsStart = 8, kRlsEnd = 10, kRlsRegressors = 13, kRlsSmpl = 16,
    kRlsResiduals = 18, kRlsStdErr = 20, kRlsCusums = 22, kRlsCusumSquares = 24, kRlsShowOutput = 25, kRlsShowVcv = 26
};

class RLSWizard : public ModelWizardTest {};

TEST_F(RLSWizard, WritesTheResultSeriesAndTheyHoldWhatTheTypedInstructionGives) {
    CheckCases(RunRLSDialog, kRlsData, "display *.######## %beta %rss\n",
               {
                   {"nothing but the regression",
                    [](DialogDriver& d) {
                        Fresh(d, kRlsShowOutput, kRlsShowVcv);
                        d.Pick(kRlsDependent, "Y");
                        d.SetText(kRlsRegressors, "constant x");
                        d.OK();
                    },
                    "RLS Y\n# CONSTANT X\n", "rls y\n# constant x\n"},
               });
    CheckCases(RunRLSDialog, kRlsData, "display *.######## %beta rr(40) cs(40) rr(60) cs(60)\n",
               {
                   {"recursive residuals and cusums: the slash stays before a parameter",
                    [](DialogDriver& d) {
                        Fresh(d, kRlsShowOutput, kRlsShowVcv);
                        d.Pick(kRlsDependent, "Y");
                        d.TypeCombo(kRlsResiduals, "RR");
                        d.TypeCombo(kRlsCusums, "CS");
                        d.SetText(kRlsRegressors, "constant x");
                        d.OK();
                    },
                    "RLS(CSUM=CS) Y / RR\n# CONSTANT X\n", "rls(csums=cs) y * * rr\n# constant x\n"},
               });
    CheckCases(RunRLSDialog, kRlsData, "display *.######## %beta se(30) cq(30) se(50) cq(50)\n",
               {
                   {"a range, no output, VCV, standard errors and cusums of squares",
                    [](DialogDriver& d) {
                        Fresh(d, kRlsShowOutput, kRlsShowVcv);
                        d.Pick(kRlsDependent, "Y");
                        d.SetText(kRlsStart, "10");
                        d.SetText(kRlsEnd, "55");
                        d.Click(kRlsShowOutput);
                        d.Click(kRlsShowVcv);
                        d.TypeCombo(kRlsStdErr, "SE");
                        d.TypeCombo(kRlsCusumSquares, "CQ");
                        d.SetText(kRlsRegressors, "constant x{0 1}");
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
                        d.Pick(kRlsDependent, "Y");
                        d.SetText(kRlsRegressors, "constant x");
                        d.TypeCombo(kRlsCusumSquares, "EE");
                    },
                    "EE is already in use as a", kRlsCusumSquares}},
                  "declare equation ee\n");
    Open(RunRLSDialog, kRlsData, [](DialogDriver& d) {
        d.Pick(kRlsDependent, "Y");
        d.TypeCombo(kRlsResiduals, "RR");
        d.TypeCombo(kRlsStdErr, "SE");
        d.TypeCombo(kRlsCusums, "CS");
        d.TypeCombo(kRlsCusumSquares, "CQ");
        d.SetText(kRlsStart, "4");
        d.SetText(kRlsRegressors, "constant x");
        d.Click(kRlsClear);
        EXPECT_EQ(d.Text(kRlsResiduals), "");
        EXPECT_EQ(d.Text(kRlsRegressors), "");
        EXPECT_EQ(d.Text(kRlsStdErr), "SE");
        EXPECT_EQ(d.Text(kRlsCusums), "CS");
        EXPECT_EQ(d.Text(kRlsCusumSquares), "CQ");
        EXPECT_EQ(d.Text(kRlsStart), "4");
        d.Cancel();
    });
}

}  // namespace
