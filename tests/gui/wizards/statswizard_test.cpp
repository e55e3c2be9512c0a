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
    // The marker line runs between the program under test and the show lines, so the returned text
    // starts after whatever the program itself printed. Two programs can therefore be compared by
    // what they leave in the workspace, even when one of them also draws a graph.
    const RunResult run = ParseAndRun(std::string(kData) + program + "display \"@@@\"\n" + show);
    // The newlines on both sides make the search match a line holding the marker alone, not the
    // quoted marker inside the display instruction.
    const std::size_t at = run.output.find("\n@@@\n");
    // A program that stops before the marker has no such line; the whole output is then returned,
    // so that a failing expectation can print what went wrong.
    return {at == std::string::npos ? run.output : run.output.substr(at), run.error};
}

// Fixture for the wizards of statswizard.h. SetUp clears the remembered choices once per test, and
// Run leaves them alone, so a test that calls Run several times sees in each opening what the
// earlier ones left. The memory tests below depend on this; a test that wants defaults for each
// opening has to call ResetStatsWizardChoices itself.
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
        // The data program runs before the dialog opens, since the scripts pick its series by
        // name. The window is emptied after that, so the returned text is what the wizard wrote in
        // this one opening.
        const RunResult ready = ParseAndRun(kData);
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in
        // a function that returns a string.
        EXPECT_EQ(ready.error, 0) << ready.output;
        scope.window.text.clear();
        scope.window.Select(0, 0);
        RunScripted(
            [open] {
                open();
                return 1;
            },
            script);
        // Cleared after each opening as well as in SetUp, so that a value left by one dialog does
        // not reach the next Run of the same test.
        PasteAndExecute.store(0);
        return scope.window.text;
    }
    // gtest builds a new fixture object for each test, so each test gets its own window.
    FakeInputScope scope;
};

// One wizard session and its expected result. The wizard's text must equal golden to the letter,
// while byHand may spell the options differently (CORRS=AC against results=ac, 0.3 against .3):
// the two are compared by what the show lines print after each has run.
struct GoldenCase {
    const char* what;
    void (*open)();
    std::function<void(DialogDriver&)> script;
    const char* golden;
    const char* byHand;   // the same instruction as a user would type it
    const char* show;     // lines that show what both leave
};

TEST_F(StatsWizards, WriteTheirTextsAndTheyRunAsTheSameInstructionsByHand) {
    const std::vector<GoldenCase> cases = {
        {"all three on one series with an SMPL series: NUMBER and CORRS only on CORRELATE", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "RATE");
             for (const char* box : {"basic", "extremes", "autocorrelations"}) d.Click(box);
             d.TypeCombo("smpl", "SMPLS");
             d.SetText("number", "24");
             d.TypeCombo("correlations", "AC");
             d.OK();
         },
         "STATS(SMPL=SMPLS) RATE\nEXTREMUM(SMPL=SMPLS) RATE\nCORRELATE(NUMBER=24,CORRS=AC,METHOD=YULE) RATE\n",
         "statistics(smpl=smpls) rate\nextremum(smpl=smpls) rate\ncorrelate(results=ac,number=24,method=yule) rate\n",
         "display %mean %variance %maximum %minimum\nprint / ac\n"},
        {"Burg over a range: no METHOD, NUMBER a whole number", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "R");
             d.Click("autocorrelations");
             d.SetText("start", "5");
             d.SetText("end", "60");
             // The fraction is cut off, not rounded: 12.9 is written as 12, where rounding would
             // give 13.
             d.SetText("number", "12.9");
             // Burg is written by leaving METHOD out. The instruction by hand names method=burg,
             // so the equal printouts also show that the instruction without METHOD uses Burg.
             d.Pick("method", "Burg");
             // The lower-case name comes out as typed, PARTIALS=pc. The moving window wizard
             // differs: there ma12 is written as MA12.
             d.TypeCombo("partials", "pc");
             d.OK();
         },
         "CORRELATE(NUMBER=12,PARTIALS=pc) R 5 60\n", "correlate(number=12,partials=pc,method=burg) r 5 60\n",
         "print / pc\n"},
        {"centred moving means and medians, extended by the last value", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "GDP");
             d.SetText("width", "12");
             d.Click("centered");
             d.Pick("endPoints", "Extend data with last value");
             d.TypeCombo("means", "ma12");
             d.TypeCombo("medians", "MED12");
             d.OK();
         },
         "MVStats(WIDTH=12,CENTERED,EXTEND=REPEAT,MEANS=MA12,MEDIANS=MED12) GDP\n",
         "mvstats(width=12,centered,extend=repeat,mean=ma12,median=med12) gdp\n", "print / ma12 med12\n"},
        {"a width of 2.7 is 2; lagging and truncated write nothing; a range", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "R");
             // Cut to 2, where rounding would give 3. The means and medians stay empty and their
             // options are left out; the four filled fields are written in the order variances,
             // minimums, maximums, interquartile ranges.
             d.SetText("width", "2.7");
             d.SetText("start", "5");
             d.SetText("end", "60");
             d.TypeCombo("variances", "rv");
             d.TypeCombo("minima", "rlo");
             d.TypeCombo("maxima", "rhi");
             d.TypeCombo("iqRanges", "riq");
             d.OK();
         },
         "MVStats(WIDTH=2,VARIANCES=RV,MINIMUMS=RLO,MAXIMUMS=RHI,IQRANGES=RIQ) R 5 60\n",
         "mvstats(width=2,variance=rv,min=rlo,max=rhi,iqr=riq) r 5 60\n", "print / rv rlo rhi riq\n"},
        {"LOWESS with its graph: the empty range's slash stays before the grid", RunNPRegDialog,
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("explanatory", "X");
             d.Pick("method", "LOWESS");
             // LOWESS works with a fraction of the data instead of a kernel and bandwidth, so
             // those two controls must be out of reach once the method is picked, and neither TYPE
             // nor BANDWIDTH appears in the text.
             EXPECT_FALSE(d.Reachable("bandwidth"));
             EXPECT_FALSE(d.Reachable("window"));
             d.SetText("fraction", "0.3");
             d.SetText("points", "100");
             d.TypeCombo("grid", "XG");
             d.TypeCombo("fitted", "YF");
             // The tick adds the SCATTER instruction with its two supplementary cards after NPREG.
             // The version by hand has no graph; that does not disturb the comparison, which
             // starts after the marker.
             d.Click("graph");
             d.OK();
         },
         "NPREG(METHOD=LOWESS,FRACTION=0.3,GRID=AUTOMATIC,MAXGRID=100) Y X / XG YF\n"
         "SCATTER(OVERLAY=LINE,OVSAME) 2\n# X Y\n# XG YF\n",
         "npreg(method=lowess,fraction=.3,maxpoints=100) y x / xg yf\n", "print / xg yf\n"},
        {"a Gaussian kernel with a bandwidth over a range", RunNPRegDialog,
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("explanatory", "X");
             // The opposite of the LOWESS case: under the method the dialog opens with, the kernel
             // and bandwidth apply and the fraction is out of reach.
             EXPECT_FALSE(d.Reachable("fraction"));
             d.Pick("window", "Gaussian");
             d.SetText("bandwidth", "0.5");
             // With both ends filled, 3 70 takes the place of the slash that stands for an empty
             // range.
             d.SetText("start", "3");
             d.SetText("end", "70");
             d.TypeCombo("grid", "XG");
             d.TypeCombo("fitted", "YF");
             d.OK();
         },
         "NPREG(TYPE=GAUSSIAN,BANDWIDTH=0.5,GRID=AUTOMATIC) Y X 3 70 XG YF\n",
         "npreg(type=gaussian,bandwidth=.5) y x 3 70 xg yf\n", "print / xg yf\n"},
        {"a density on a grid already in a series, with its graph", RunDensityDialog,
         [](DialogDriver& d) {
             d.Pick("series", "R");
             d.Pick("window", "Gaussian");
             d.Pick("gridSetup", "Use values already in series");
             EXPECT_FALSE(d.Shown("points"));
             // In this setup the field names an input: GX holds 30 points from -1.86 to 2.2 (-2 +
             // 0.14*t for t = 1 to 30). The number of points has no use then, which is why its
             // field must be hidden.
             d.TypeCombo("grid", "GX");
             d.TypeCombo("estimates", "RD");
             d.Click("graph");
             d.OK();
         },
         "DENSITY(TYPE=GAUSSIAN,GRID=INPUT) R / GX RD\nSCATTER(STYLE=LINE,VMIN=0.0)\n# GX RD\n",
         "density(type=gauss,grid=input) r / gx rd\n", "print / gx rd\n"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The scripts count on the defaults. The first case leaves the autocorrelations box
        // ticked, and Click toggles, so without this reset the second case would untick the box it
        // means to tick.
        ResetStatsWizardChoices();
        const std::string text = Run(c.open, c.script);
        EXPECT_EQ(text, c.golden);
        // gtest evaluates the streamed message only when the expectation fails, so front() is not
        // called on an empty list.
        EXPECT_TRUE(Alerts().empty()) << Alerts().front();
        Alerts().clear();
        const auto wizard = Printed(text, c.show);
        const auto hand = Printed(c.byHand, c.show);
        EXPECT_EQ(wizard.second, 0) << wizard.first;
        EXPECT_EQ(hand.second, 0) << hand.first;
        EXPECT_EQ(wizard.first, hand.first);
        // Equal printouts prove little if both sides failed alike or printed next to nothing.
        // Hence the checks that both runs ended with error 0, that this marker is absent, and that
        // more than 200 characters were shown.
        EXPECT_EQ(wizard.first.find("## "), std::string::npos) << wizard.first;
        EXPECT_GT(wizard.first.size(), 200u) << wizard.first;
    }
}

// One refused OK. The alert is the beginning of the expected message, not necessarily all of it,
// and focus names the control the user is put back on.
struct RefusalCase {
    const char* what;
    void (*open)();
    std::function<void(DialogDriver&)> setup;
    const char* alert;
    const char* focus;  // the field that keeps the focus
};

// Each script leaves something an OK cannot accept, and the case passes if the dialog stays open
// with the focus on the named field and nothing is written. Where a script leaves several fields
// wrong, the first alert also fixes the order in which the wizard checks them.
TEST_F(StatsWizards, RefuseWhatCannotRunAndStayOpen) {
    // Fills the four fields the regression requires, so that the one value a case then sets is the
    // only thing wrong. The density lambda below does the same for its three.
    const auto npreg = [](DialogDriver& d) {
        d.Pick("dependent", "Y");
        d.Pick("explanatory", "X");
        d.TypeCombo("fitted", "YF");
        d.TypeCombo("grid", "XG");
    };
    const auto density = [](DialogDriver& d) {
        d.Pick("series", "R");
        d.TypeCombo("estimates", "RD");
        d.TypeCombo("grid", "GX");
    };
    const std::vector<RefusalCase> cases = {
        {"statistics of no series", RunStatsDialog, [](DialogDriver& d) { d.Click("basic"); }, "Please Select a Series",
         "series"},
        {"a number to compute of 0.5", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "R");
             d.Click("autocorrelations");
             // Refused rather than cut to 0: the whole-number cut seen in the golden cases does
             // not let a value below 1 through.
             d.SetText("number", "0.5");
         },
         "Value is too Small", "number"},
        {"an SMPL expression that does not compile", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "R");
             d.Click("basic");
             d.TypeCombo("smpl", "t>(");
         },
         "", "smpl"},
        {"correlations into a matrix", RunStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "R");
             d.Click("autocorrelations");
             // MM is the matrix the loop declares before each case. A result field may name a new
             // series, but not an existing variable of another type.
             d.TypeCombo("correlations", "MM");
         },
         "MM is already in use as a RECTANGULAR", "correlations"},
        {"no series", RunMVStatsDialog, [](DialogDriver& d) { d.SetText("width", "3"); }, "Please Select a Series",
         "series"},
        {"an empty width", RunMVStatsDialog, [](DialogDriver& d) { d.Pick("series", "GDP"); }, "Value must be provided",
         "width"},
        {"a width below 1", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "GDP");
             d.SetText("width", "0.5");
         },
         "Value is too Small", "width"},
        {"maxima checked before minima", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "GDP");
             d.SetText("width", "3");
             // Both names are bad, as 1lo starts with a digit. The alert about MM and the focus on
             // the maxima show that this field is checked first, although minima come before
             // maxima in the written text.
             d.TypeCombo("minima", "1lo");
             d.TypeCombo("maxima", "mm");
         },
         "MM is already in use as a RECTANGULAR", "maxima"},
        {"an end before the start", RunMVStatsDialog,
         [](DialogDriver& d) {
             d.Pick("series", "GDP");
             d.SetText("start", "30");
             // The width is empty too, which alone would give "Value must be provided"; the date
             // alert shows that the range is checked before the width.
             d.SetText("end", "20");
         },
         "Date Too Small", "end"},
        {"no explanatory variable", RunNPRegDialog, [](DialogDriver& d) { d.Pick("dependent", "Y"); },
         "Please Select a Series", "explanatory"},
        {"no fitted series", RunNPRegDialog,
         [](DialogDriver& d) {
             // The grid name is missing as well; the focus on the fitted field shows that it is
             // checked before the grid.
             d.Pick("dependent", "Y");
             d.Pick("explanatory", "X");
         },
         "Name must be provided", "fitted"},
        {"no grid series", RunNPRegDialog,
         [](DialogDriver& d) {
             d.Pick("dependent", "Y");
             d.Pick("explanatory", "X");
             d.TypeCombo("fitted", "YF");
         },
         "Name must be provided", "grid"},
        {"a negative bandwidth", RunNPRegDialog,
         [npreg](DialogDriver& d) {
             npreg(d);
             // An empty bandwidth is accepted and simply left out of the text, but a negative one
             // is refused.
             d.SetText("bandwidth", "-1");
         },
         "Value is too Small", "bandwidth"},
        {"a fraction of 1.5", RunNPRegDialog,
         [npreg](DialogDriver& d) {
             npreg(d);
             // The method has to change first, because the fraction is out of reach under the one
             // the dialog opens with. The fraction is a share of the data, so 1.5 is above its
             // limit of 1.
             d.Pick("method", "Nearest Neighbor");
             d.SetText("fraction", "1.5");
         },
         "Value is too Large", "fraction"},
        {"a negative number of grid points", RunNPRegDialog,
         [npreg](DialogDriver& d) {
             npreg(d);
             d.SetText("points", "-4");
         },
         "Value is too Small", "points"},
        {"no density series", RunDensityDialog, [](DialogDriver& d) { d.TypeCombo("estimates", "RD"); },
         "Please Select a Series", "series"},
        {"a density into a matrix", RunDensityDialog,
         [](DialogDriver& d) {
             d.Pick("series", "R");
             d.TypeCombo("estimates", "MM");
             d.TypeCombo("grid", "GX");
         },
         "MM is already in use as a RECTANGULAR", "estimates"},
        {"a bandwidth that does not read", RunDensityDialog,
         [density](DialogDriver& d) {
             density(d);
             d.SetText("bandwidth", "wide");
         },
         "Ill-Formatted Number", "bandwidth"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        Alerts().clear();
        // An ASSERT, since without the data and MM the case would test nothing. It runs again for
        // each case, so that no case depends on the workspace another left.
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
                EXPECT_EQ(d.FocusItem(), d.Item(c.focus));
                // The refused dialog is still open, so the script has to close it before
                // RunScripted can finish.
                d.Cancel();
            });
        EXPECT_EQ(scope.window.text, "");
        // Must stop the test here: calling front() on an empty vector in the next line is
        // undefined.
        ASSERT_FALSE(Alerts().empty());
        EXPECT_EQ(Alerts().front().substr(0, std::strlen(c.alert)), c.alert);
    }
}

// Four openings that share one set of remembered choices, so their order matters: each checks what
// the one before it stored.
TEST_F(StatsWizards, UnivariateStatisticsWarnsOnceOfNothingTickedAndRemembersItsChoices) {
    // Nothing ticked: the alert the first time, the dialog closing without a word the next.
    std::string text = Run(RunStatsDialog, [](DialogDriver& d) {
        d.Pick("series", "R");
        d.OK();
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusItem(), d.Item("basic"));
        EXPECT_EQ(Alerts(), std::vector<std::string>{"You didn't select an operation"});
        d.OK();
        EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_EQ(text, "");
    text = Run(RunStatsDialog, [](DialogDriver& d) {
        d.Pick("series", "R");
        d.Click("extremes");
        d.Click("autocorrelations");
        // Written as 6, and stored as 6 too: the next opening shows the cut value, not the 6.5
        // that was typed.
        d.SetText("number", "6.5");
        d.Pick("method", "Burg");
        d.OK();
    });
    EXPECT_EQ(text, "EXTREMUM R\nCORRELATE(NUMBER=6) R\n");
    text = Run(RunStatsDialog, [](DialogDriver& d) {
        EXPECT_FALSE(d.Checked("basic"));
        EXPECT_TRUE(d.Checked("extremes"));
        EXPECT_TRUE(d.Checked("autocorrelations"));
        EXPECT_EQ(d.Text("number"), "6");
        EXPECT_EQ(d.Text("method"), "Burg");
        // An emptied number shows nothing next time.
        d.Pick("series", "R");
        // With the number empty and Burg remembered, CORRELATE has no option left to write, so its
        // parentheses go as well. The empty field is itself stored, replacing the 6.
        d.SetText("number", "");
        d.OK();
    });
    EXPECT_EQ(text, "EXTREMUM R\nCORRELATE R\n");
    Run(RunStatsDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("number"), "");
        d.Cancel();
    });
}

TEST_F(StatsWizards, MovingWindowRemembersWidthRadioAndEndPointsOnly) {
    const std::string first = Run(RunMVStatsDialog, [](DialogDriver& d) {
        EXPECT_TRUE(d.Checked("lagging"));
        EXPECT_EQ(d.Text("width"), "");
        EXPECT_EQ(d.Text("endPoints"), "Truncate output");
        d.Pick("series", "GDP");
        d.SetText("width", "6.9");
        // A start without an end is written as 4 *, the star standing for the open end.
        d.SetText("start", "4");
        d.Click("centered");
        d.Pick("endPoints", "Shorten Window");
        d.TypeCombo("means", "M6");
        d.OK();
    });
    EXPECT_EQ(first, "MVStats(WIDTH=6,CENTERED,EXTEND=SHORTEN,MEANS=M6) GDP 4 *\n");
    const std::string second = Run(RunMVStatsDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("width"), "6");
        EXPECT_TRUE(d.Checked("centered"));
        EXPECT_FALSE(d.Checked("lagging"));
        EXPECT_EQ(d.Text("endPoints"), "Shorten Window");
        // The result names and the range belong to one run and come back empty, unlike the width,
        // the radio button and the end-point choice.
        EXPECT_EQ(d.Text("means"), "");
        EXPECT_EQ(d.Text("start"), "");
        // Every result field empty: only the width and the window's choices.
        d.Pick("series", "GDP");
        d.OK();
    });
    EXPECT_EQ(second, "MVStats(WIDTH=6,CENTERED,EXTEND=SHORTEN) GDP\n");
}

// The regression and the density wizard keep their kernel, bandwidth, number of points and graph
// box in common. The openings alternate between the two, so that a change made in one must turn up
// in the other.
TEST_F(StatsWizards, SmoothingWizardsShareTheirRememberedChoices) {
    // The first opening: an empty bandwidth, the fraction 0.5, nothing else remembered.
    std::string text = Run(RunNPRegDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("bandwidth"), "");
        EXPECT_EQ(d.Text("points"), "");
        // The fraction belongs to this method, so the script switches to it to read the default
        // and then switches back. Nadaraya-Watson is written without a METHOD option.
        d.Pick("method", "LOWESS");
        EXPECT_EQ(d.Text("fraction"), "0.5");
        d.Pick("method", "Nadaraya-Watson");
        d.Pick("dependent", "Y");
        d.Pick("explanatory", "X");
        d.TypeCombo("fitted", "YF");
        d.TypeCombo("grid", "XG");
        d.Pick("window", "Parzen");
        d.SetText("bandwidth", "0.8");
        d.SetText("points", "50");
        d.Click("graph");
        d.OK();
    });
    EXPECT_EQ(text, "NPREG(TYPE=PARZEN,BANDWIDTH=0.8,GRID=AUTOMATIC,MAXGRID=50) Y X / XG YF\n"
                    "SCATTER(OVERLAY=LINE,OVSAME) 2\n# X Y\n# XG YF\n");
    // The density wizard opens with the regression's kernel, bandwidth, points and graph;
    // the bandwidth emptied there, and the points emptied too.
    text = Run(RunDensityDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("window"), "Parzen");
        EXPECT_EQ(d.Text("bandwidth"), "0.8");
        EXPECT_EQ(d.Text("points"), "50");
        EXPECT_TRUE(d.Checked("graph"));
        d.Pick("series", "R");
        d.TypeCombo("estimates", "RD");
        d.TypeCombo("grid", "GRD");
        d.SetText("bandwidth", "");
        d.SetText("points", "");
        // The box arrives ticked from the regression, so this click unticks it: no SCATTER
        // follows, and the next regression opens with the box clear.
        d.Click("graph");
        d.OK();
    });
    EXPECT_EQ(text, "DENSITY(TYPE=PARZEN,GRID=AUTOMATIC) R / GRD RD\n");
    // Back in the regression: the bandwidth is empty, the old number of points stays; with
    // nearest neighbours the kernel and a bad hidden bandwidth are neither checked nor
    // written, and an emptied fraction is empty next time.
    text = Run(RunNPRegDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("bandwidth"), "");
        // The two emptied fields are treated differently: an empty bandwidth replaces the stored
        // 0.8, while an empty number of points leaves the stored 50 in place. That is why
        // MAXGRID=50 appears in the text below although the density run had none.
        EXPECT_EQ(d.Text("points"), "50");
        EXPECT_FALSE(d.Checked("graph"));
        // Typed while the kernel method still shows the field. The refusal test has -1 turned down
        // there; here the switch to nearest neighbours takes the field out of the check, so OK
        // succeeds.
        d.SetText("bandwidth", "-3");
        d.Pick("method", "Nearest Neighbor");
        d.SetText("fraction", "");
        d.Pick("dependent", "Y");
        d.Pick("explanatory", "X");
        d.TypeCombo("fitted", "YF");
        d.TypeCombo("grid", "XG");
        d.OK();
    });
    EXPECT_EQ(text, "NPREG(METHOD=NN,GRID=AUTOMATIC,MAXGRID=50) Y X / XG YF\n");
    EXPECT_TRUE(Alerts().empty()) << Alerts().front();
    text = Run(RunNPRegDialog, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("method"), "Nearest Neighbor");
        // The emptied field was stored as it was; the default of 0.5 does not come back.
        EXPECT_EQ(d.Text("fraction"), "");
        d.Cancel();
    });
    EXPECT_EQ(text, "");
}

}  // namespace
