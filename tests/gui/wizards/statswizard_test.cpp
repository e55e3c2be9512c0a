// Statistics > Univariate Statistics, Data/Graphics > Moving Window Statistics,
// Statistics > Nonparametric Regression and (Kernel) Density Estimation worked through
// their controls: each text is compared with its golden text, then run through the
// command language beside the same instructions written by hand, and what both leave
// must print alike.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <cstring>

#include "wizards/statswizard.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The workspace: GDP, R, X, Y, GX (the grid of the density wizard's input grid), RATE
// and SMPLS (a sample to take).
constexpr const char* kData =
    "allocate 80\n"
    "set gdp = 100 + t + 5*sin(0.4*t)\n"
    "set r = sin(1.7*t) + 0.5*cos(0.31*t*t)\n"
    "set x = 0.1*t + sin(2.1*t)\n"
    "set y = sin(x) + 0.2*cos(3.7*t)\n"
    "set gx 1 30 = -2 + 0.14*t\n"
    "set rate = sin(1.1*t) + 0.01*t\n"
    "set smpls = t>5\n";

// What the program shows after it ran on the data workspace (from the marker on), with
// the error that ended the run.
std::pair<std::string, int> Printed(const std::string& program, const char* show) {
    const RunResult run = ParseAndRun(std::string(kData) + program + "display \"@@@\"\n" + show);
    const std::size_t at = run.output.find("\n@@@\n");
    return {at == std::string::npos ? run.output : run.output.substr(at), run.error};
}

class StatsWizards : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        CollectAlerts();
        PasteAndExecute.store(0);
        ResetStatsWizardChoices();
    }
    void TearDown() override { ResetUICallbacks(); }
    // Opens a wizard on the data workspace, works it, and returns what it wrote.
    std::string Run(void (*open)(), const std::function<void(DialogDriver&)>& script) {
        const RunResult ready = ParseAndRun(kData);
        EXPECT_EQ(ready.error, 0) << ready.output;
        scope.window.text.clear();
        scope.window.Select(0, 0);
        RunScripted(
            [open] {
                open();
                return 1;
            },
            script);
        PasteAndExecute.store(0);
        return scope.window.text;
    }
    FakeInputScope scope;
};

struct GoldenCase {
    const char* what;
    void (*open)();
    std::function<void(DialogDriver&)> script;
    const char* golden;
    const char* byHand;   // the same instruction as a user would type it
    const char* show;     // lines that show what both leave
};

// Univariate Statistics items.
enum { kStSeries = 4, kBasic = 5, kExtremes = 6, kAutocorrelations = 7, kStStart = 10, kStEnd = 12, kStSmpl = 15,
       kNumber = 18, kStMethod = 20, kCorrelations = 22, kPartials = 24 };
// Moving Window Statistics items.
enum { kMvSeries = 4, kMeans = 6, kVariances = 8, kMinima = 10, kMaxima = 12, kMedians = 14, kIqRanges = 16,
       kMvStart = 19, kMvEnd = 21, kWidth = 24, kLagging = 25, kCentered = 26, kEndPoints = 28 };
// Nonparametric Regression items.
enum { kDependent = 4, kExplanatory = 6, kNpStart = 9, kNpEnd = 11, kFitted = 14, kNpGrid = 16, kNpGridSetup = 18,
       kNpPoints = 20, kNpGraph = 21, kMethod = 23, kNpBandwidth = 25, kFraction = 27, kNpWindow = 29 };
// Kernel Density Estimation items.
enum { kDnSeries = 4, kDnStart = 7, kDnEnd = 9, kEstimates = 12, kDnGrid = 14, kDnGridSetup = 16, kDnPoints = 18,
       kDnGraph = 19, kDnWindow = 21, kDnBandwidth = 23 };

TEST_F(StatsWizards, WriteTheirTextsAndTheyRunAsTheSameInstructionsByHand) {
    const std::vector<GoldenCase> cases = {
        {"all three on one series with an SMPL series: NUMBER and CORRS only on CORRELATE", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kStSeries, "RATE");
             for (const int box : {kBasic, kExtremes, kAutocorrelations}) d.Click(box);
             d.TypeCombo(kStSmpl, "SMPLS");
             d.SetText(kNumber, "24");
             d.TypeCombo(kCorrelations, "AC");
             d.OK();
         },
         "STATS(SMPL=SMPLS) RATE\nEXTREMUM(SMPL=SMPLS) RATE\nCORRELATE(NUMBER=24,CORRS=AC,METHOD=YULE) RATE\n",
         "statistics(smpl=smpls) rate\nextremum(smpl=smpls) rate\ncorrelate(results=ac,number=24,method=yule) rate\n",
         "display %mean %variance %maximum %minimum\nprint / ac\n"},
        {"Burg over a range: no METHOD, NUMBER a whole number", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kStSeries, "R");
             d.Click(kAutocorrelations);
             d.SetText(kStStart, "5");
             d.SetText(kStEnd, "60");
             d.SetText(kNumber, "12.9");
             d.Pick(kStMethod, "Burg");
             d.TypeCombo(kPartials, "pc");
             d.OK();
         },
         "CORRELATE(NUMBER=12,PARTIALS=pc) R 5 60\n", "correlate(number=12,partials=pc,method=burg) r 5 60\n",
         "print / pc\n"},
        {"centred moving means and medians, extended by the last value", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kMvSeries, "GDP");
             d.SetText(kWidth, "12");
             d.Click(kCentered);
             d.Pick(kEndPoints, "Extend data with last value");
             d.TypeCombo(kMeans, "ma12");
             d.TypeCombo(kMedians, "MED12");
             d.OK();
         },
         "MVStats(WIDTH=12,CENTERED,EXTEND=REPEAT,MEANS=MA12,MEDIANS=MED12) GDP\n",
         "mvstats(width=12,centered,extend=repeat,mean=ma12,median=med12) gdp\n", "print / ma12 med12\n"},
        {"a width of 2.7 is 2; lagging and truncated write nothing; a range", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kMvSeries, "R");
             d.SetText(kWidth, "2.7");
             d.SetText(kMvStart, "5");
             d.SetText(kMvEnd, "60");
             d.TypeCombo(kVariances, "rv");
             d.TypeCombo(kMinima, "rlo");
             d.TypeCombo(kMaxima, "rhi");
             d.TypeCombo(kIqRanges, "riq");
             d.OK();
         },
         "MVStats(WIDTH=2,VARIANCES=RV,MINIMUMS=RLO,MAXIMUMS=RHI,IQRANGES=RIQ) R 5 60\n",
         "mvstats(width=2,variance=rv,min=rlo,max=rhi,iqr=riq) r 5 60\n", "print / rv rlo rhi riq\n"},
        {"LOWESS with its graph: the empty range's slash stays before the grid", RunNPRegDialog,
         [](DialogDriver& d) {
             d.Pick(kDependent, "Y");
             d.Pick(kExplanatory, "X");
             d.Pick(kMethod, "LOWESS");
             EXPECT_FALSE(d.Reachable(kNpBandwidth));
             EXPECT_FALSE(d.Reachable(kNpWindow));
             d.SetText(kFraction, "0.3");
             d.SetText(kNpPoints, "100");
             d.TypeCombo(kNpGrid, "XG");
             d.TypeCombo(kFitted, "YF");
             d.Click(kNpGraph);
             d.OK();
         },
         "NPREG(METHOD=LOWESS,FRACTION=0.3,GRID=AUTOMATIC,MAXGRID=100) Y X / XG YF\n"
         "SCATTER(OVERLAY=LINE,OVSAME) 2\n# X Y\n# XG YF\n",
         "npreg(method=lowess,fraction=.3,maxpoints=100) y x / xg yf\n", "print / xg yf\n"},
        {"a Gaussian kernel with a bandwidth over a range", RunNPRegDialog,
         [](DialogDriver& d) {
             d.Pick(kDependent, "Y");
             d.Pick(kExplanatory, "X");
             EXPECT_FALSE(d.Reachable(kFraction));
             d.Pick(kNpWindow, "Gaussian");
             d.SetText(kNpBandwidth, "0.5");
             d.SetText(kNpStart, "3");
             d.SetText(kNpEnd, "70");
             d.TypeCombo(kNpGrid, "XG");
             d.TypeCombo(kFitted, "YF");
             d.OK();
         },
         "NPREG(TYPE=GAUSSIAN,BANDWIDTH=0.5,GRID=AUTOMATIC) Y X 3 70 XG YF\n",
         "npreg(type=gaussian,bandwidth=.5) y x 3 70 xg yf\n", "print / xg yf\n"},
        {"a density on a grid already in a series, with its graph", RunDensityDialog,
         [](DialogDriver& d) {
             d.Pick(kDnSeries, "R");
             d.Pick(kDnWindow, "Gaussian");
             d.Pick(kDnGridSetup, "Use values already in series");
             EXPECT_FALSE(d.Shown(kDnPoints));
             d.TypeCombo(kDnGrid, "GX");
             d.TypeCombo(kEstimates, "RD");
             d.Click(kDnGraph);
             d.OK();
         },
         "DENSITY(TYPE=GAUSSIAN,GRID=INPUT) R / GX RD\nSCATTER(STYLE=LINE,VMIN=0.0)\n# GX RD\n",
         "density(type=gauss,grid=input) r / gx rd\n", "print / gx rd\n"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetStatsWizardChoices();
        const std::string text = Run(c.open, c.script);
        EXPECT_EQ(text, c.golden);
        EXPECT_TRUE(Alerts().empty()) << Alerts().front();
        Alerts().clear();
        const auto wizard = Printed(text, c.show);
        const auto hand = Printed(c.byHand, c.show);
        EXPECT_EQ(wizard.second, 0) << wizard.first;
        EXPECT_EQ(hand.second, 0) << hand.first;
        EXPECT_EQ(wizard.first, hand.first);
        EXPECT_EQ(wizard.first.find("## "), std::string::npos) << wizard.first;
        EXPECT_GT(wizard.first.size(), 200u) << wizard.first;
    }
}

struct RefusalCase {
    const char* what;
    void (*open)();
    std::function<void(DialogDriver&)> setup;
    const char* alert;
    int focus;
};

TEST_F(StatsWizards, RefuseWhatCannotRunAndStayOpen) {
    const auto npreg = [](DialogDriver& d) {
        d.Pick(kDependent, "Y");
        d.Pick(kExplanatory, "X");
        d.TypeCombo(kFitted, "YF");
        d.TypeCombo(kNpGrid, "XG");
    };
    const auto density = [](DialogDriver& d) {
        d.Pick(kDnSeries, "R");
        d.TypeCombo(kEstimates, "RD");
        d.TypeCombo(kDnGrid, "GX");
    };
    const std::vector<RefusalCase> cases = {
        {"statistics of no series", RunStatsDialog, [](DialogDriver& d) { d.Click(kBasic); }, "Please Select a Series",
         kStSeries},
        {"a number to compute of 0.5", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kStSeries, "R");
             d.Click(kAutocorrelations);
             d.SetText(kNumber, "0.5");
         },
         "Value is too Small", kNumber},
        {"an SMPL expression that does not compile", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kStSeries, "R");
             d.Click(kBasic);
             d.TypeCombo(kStSmpl, "t>(");
         },
         "", kStSmpl},
        {"correlations into a matrix", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kStSeries, "R");
             d.Click(kAutocorrelations);
             d.TypeCombo(kCorrelations, "MM");
         },
         "MM is already in use as a RECTANGULAR", kCorrelations},
        {"no series", RunMVStatsDialog, [](DialogDriver& d) { d.SetText(kWidth, "3"); }, "Please Select a Series",
         kMvSeries},
        {"an empty width", RunMVStatsDialog, [](DialogDriver& d) { d.Pick(kMvSeries, "GDP"); }, "Value must be provided",
         kWidth},
        {"a width below 1", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kMvSeries, "GDP");
             d.SetText(kWidth, "0.5");
         },
         "Value is too Small", kWidth},
        {"maxima checked before minima", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kMvSeries, "GDP");
             d.SetText(kWidth, "3");
             d.TypeCombo(kMinima, "1lo");
             d.TypeCombo(kMaxima, "mm");
         },
         "MM is already in use as a RECTANGULAR", kMaxima},
        {"an end before the start", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick(kMvSeries, "GDP");
             d.SetText(kMvStart, "30");
             d.SetText(kMvEnd, "20");
         },
         "Date Too Small", kMvEnd},
        {"no explanatory variable", RunNPRegDialog, [](DialogDriver& d) { d.Pick(kDependent, "Y"); },
         "Please Select a Series", kExplanatory},
        {"no fitted series", RunNPRegDialog,
         [](DialogDriver& d) {
             d.Pick(kDependent, "Y");
             d.Pick(kExplanatory, "X");
         },
         "Name must be provided", kFitted},
        {"no grid series", RunNPRegDialog,
         [](DialogDriver& d) {
             d.Pick(kDependent, "Y");
             d.Pick(kExplanatory, "X");
             d.TypeCombo(kFitted, "YF");
         },
         "Name must be provided", kNpGrid},
        {"a negative bandwidth", RunNPRegDialog,
         [npreg](DialogDriver& d) {
             npreg(d);
             d.SetText(kNpBandwidth, "-1");
         },
         "Value is too Small", kNpBandwidth},
        {"a fraction of 1.5", RunNPRegDialog,
         [npreg](DialogDriver& d) {
             npreg(d);
             d.Pick(kMethod, "Nearest Neighbor");
             d.SetText(kFraction, "1.5");
         },
         "Value is too Large", kFraction},
        {"a negative number of grid points", RunNPRegDialog,
         [npreg](DialogDriver& d) {
             npreg(d);
             d.SetText(kNpPoints, "-4");
         },
         "Value is too Small", kNpPoints},
        {"no density series", RunDensityDialog, [](DialogDriver& d) { d.TypeCombo(kEstimates, "RD"); },
         "Please Select a Series", kDnSeries},
        {"a density into a matrix", RunDensityDialog,
         [](DialogDriver& d) {
             d.Pick(kDnSeries, "R");
             d.TypeCombo(kEstimates, "MM");
             d.TypeCombo(kDnGrid, "GX");
         },
         "MM is already in use as a RECTANGULAR", kEstimates},
        {"a bandwidth that does not read", RunDensityDialog,
         [density](DialogDriver& d) {
             density(d);
             d.SetText(kDnBandwidth, "wide");
         },
         "Ill-Formatted Number", kDnBandwidth},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        Alerts().clear();
        ASSERT_EQ(ParseAndRun(std::string(kData) + "declare rectangular mm\ncompute mm = %identity(2)\n").error, 0);
        scope.window.text.clear();
        RunScripted(
            [&c] {
                c.open();
                return 1;
            },
            [&](DialogDriver& d) {
                c.setup(d);
                d.OK();
                EXPECT_TRUE(d.IsOpen());
                EXPECT_EQ(d.FocusItem(), c.focus);
                d.Cancel();
            });
        EXPECT_EQ(scope.window.text, "");
        ASSERT_FALSE(Alerts().empty());
        EXPECT_EQ(Alerts().front().substr(0, std::strlen(c.alert)), c.alert);
    }
}

TEST_F(StatsWizards, UnivariateStatisticsWarnsOnceOfNothingTickedAndRemembersItsChoices) {
    // Nothing ticked: the alert the first time, the dialog closing without a word the next.
    std::string text = Run(RunStatsDialog, [](DialogDriver& d) {
        d.Pick(kStSeries, "R");
        d.OK();
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusItem(), kBasic);
        EXPECT_EQ(Alerts(), std::vector<std::string>{"You didn't select an operation"});
        d.OK();
        EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_EQ(text, "");
    text = Run(RunStatsDialog, [](DialogDriver& d) {
        d.Pick(kStSeries, "R");
        d.Click(kExtremes);
        d.Click(kAutocorrelations);
        d.SetText(kNumber, "6.5");
        d.Pick(kStMethod, "Burg");
        d.OK();
    });
    EXPECT_EQ(text, "EXTREMUM R\nCORRELATE(NUMBER=6) R\n");
    text = Run(RunStatsDialog, [](DialogDriver& d) {
        EXPECT_FALSE(d.Checked(kBasic));
        EXPECT_TRUE(d.Checked(kExtremes));
        EXPECT_TRUE(d.Checked(kAutocorrelations));
        EXPECT_EQ(d.Text(kNumber), "6");
        EXPECT_EQ(d.Text(kStMethod), "Burg");
        // An emptied number shows nothing next time.
        d.Pick(kStSeries, "R");
        d.SetText(kNumber, "");
        d.OK();
    });
    EXPECT_EQ(text, "EXTREMUM R\nCORRELATE R\n");
    Run(RunStatsDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kNumber), "");
        d.Cancel();
    });
}

TEST_F(StatsWizards, MovingWindowRemembersWidthRadioAndEndPointsOnly) {
    const std::string first = Run(RunMVStatsDialog, [](DialogDriver& d) {
        EXPECT_TRUE(d.Checked(kLagging));
        EXPECT_EQ(d.Text(kWidth), "");
        EXPECT_EQ(d.Text(kEndPoints), "Truncate output");
        d.Pick(kMvSeries, "GDP");
        d.SetText(kWidth, "6.9");
        d.SetText(kMvStart, "4");
        d.Click(kCentered);
        d.Pick(kEndPoints, "Shorten Window");
        d.TypeCombo(kMeans, "M6");
        d.OK();
    });
    EXPECT_EQ(first, "MVStats(WIDTH=6,CENTERED,EXTEND=SHORTEN,MEANS=M6) GDP 4 *\n");
    const std::string second = Run(RunMVStatsDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kWidth), "6");
        EXPECT_TRUE(d.Checked(kCentered));
        EXPECT_FALSE(d.Checked(kLagging));
        EXPECT_EQ(d.Text(kEndPoints), "Shorten Window");
        EXPECT_EQ(d.Text(kMeans), "");
        EXPECT_EQ(d.Text(kMvStart), "");
        // Every result field empty: only the width and the window's choices.
        d.Pick(kMvSeries, "GDP");
        d.OK();
    });
    EXPECT_EQ(second, "MVStats(WIDTH=6,CENTERED,EXTEND=SHORTEN) GDP\n");
}

TEST_F(StatsWizards, SmoothingWizardsShareTheirRememberedChoices) {
    // The first opening: an empty bandwidth, the fraction 0.5, nothing else remembered.
    std::string text = Run(RunNPRegDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kNpBandwidth), "");
        EXPECT_EQ(d.Text(kNpPoints), "");
        d.Pick(kMethod, "LOWESS");
        EXPECT_EQ(d.Text(kFraction), "0.5");
        d.Pick(kMethod, "Nadaraya-Watson");
        d.Pick(kDependent, "Y");
        d.Pick(kExplanatory, "X");
        d.TypeCombo(kFitted, "YF");
        d.TypeCombo(kNpGrid, "XG");
        d.Pick(kNpWindow, "Parzen");
        d.SetText(kNpBandwidth, "0.8");
        d.SetText(kNpPoints, "50");
        d.Click(kNpGraph);
        d.OK();
    });
    EXPECT_EQ(text, "NPREG(TYPE=PARZEN,BANDWIDTH=0.8,GRID=AUTOMATIC,MAXGRID=50) Y X / XG YF\n"
                    "SCATTER(OVERLAY=LINE,OVSAME) 2\n# X Y\n# XG YF\n");
    // The density wizard opens with the regression's kernel, bandwidth, points and graph;
    // the bandwidth emptied there, and the points emptied too.
    text = Run(RunDensityDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kDnWindow), "Parzen");
        EXPECT_EQ(d.Text(kDnBandwidth), "0.8");
        EXPECT_EQ(d.Text(kDnPoints), "50");
        EXPECT_TRUE(d.Checked(kDnGraph));
        d.Pick(kDnSeries, "R");
        d.TypeCombo(kEstimates, "RD");
        d.TypeCombo(kDnGrid, "GRD");
        d.SetText(kDnBandwidth, "");
        d.SetText(kDnPoints, "");
        d.Click(kDnGraph);
        d.OK();
    });
    EXPECT_EQ(text, "DENSITY(TYPE=PARZEN,GRID=AUTOMATIC) R / GRD RD\n");
    // Back in the regression: the bandwidth is empty, the old number of points stays; with
    // nearest neighbours the kernel and a bad hidden bandwidth are neither checked nor
    // written, and an emptied fraction is empty next time.
    text = Run(RunNPRegDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kNpBandwidth), "");
        EXPECT_EQ(d.Text(kNpPoints), "50");
        EXPECT_FALSE(d.Checked(kNpGraph));
        d.SetText(kNpBandwidth, "-3");
        d.Pick(kMethod, "Nearest Neighbor");
        d.SetText(kFraction, "");
        d.Pick(kDependent, "Y");
        d.Pick(kExplanatory, "X");
        d.TypeCombo(kFitted, "YF");
        d.TypeCombo(kNpGrid, "XG");
        d.OK();
    });
    EXPECT_EQ(text, "NPREG(METHOD=NN,GRID=AUTOMATIC,MAXGRID=50) Y X / XG YF\n");
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    text = Run(RunNPRegDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kMethod), "Nearest Neighbor");
        EXPECT_EQ(d.Text(kFraction), "");
        d.Cancel();
    });
    EXPECT_EQ(text, "");
}

}  // namespace
