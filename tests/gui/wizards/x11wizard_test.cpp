// Data/Graphics > X11 worked through its controls: each text is compared with its golden
// text, then run beside the same adjustment typed by hand, and both must print the same
// tables and leave the same adjusted series. The dialog opens with the settings of the
// last X11 run.
#include <gtest/gtest.h>

#include "wizards/wizardbase.h"
#include "wizards/x11wizard.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// Twelve years of monthly sales with a seasonal, and preliminary factors near 1.
constexpr const char* kData =
    "calendar(m) 1990:1\n"
    "allocate 2001:12\n"
    "set sales = 100 + 10*sin(0.5236*t) + 0.3*t + 2*cos(1.7*t)\n"
    "set pf = 1 + 0.01*sin(0.5236*t)\n"
    "set other = 50 + 0.1*t\n";

// The boxes show the last run's settings: a case sets each one it relies on.
void Boxes(DialogDriver& d, bool graduate, bool trading, bool easter, bool labor, bool thanks) {
    const std::pair<const char*, bool> boxes[] = {
        {"graduate", graduate}, {"tradingDay", trading}, {"easter", easter}, {"laborDay", labor}, {"thanksgiving", thanks}};
    for (const auto& [name, on] : boxes)
        if (d.Checked(name) != on) d.Click(name);
}

class X11Wizard : public WizardTest {};

TEST_F(X11Wizard, WritesTheAdjustmentThatRunsAsTheSameX11ByHand) {
    const std::vector<GoldenCase> cases = {
        {"multiplicative, standard output, adjusted series",
         [](DialogDriver& d) {
             d.Pick("series", "SALES");
             d.Pick("mode", "Multiplicative");
             d.Pick("level", "Standard");
             Boxes(d, true, false, false, false, false);
             d.SetText("lower", "1.5");
             d.SetText("upper", "2.5");
             d.SetText("critical", "");
             d.TypeCombo("adjusted", "SALESSA");
             d.OK();
         },
         "X11(MODE=MULT,PRINT=STANDARD,ADJUSTED=SALESSA) SALES\n", "x11(mode=mult,print=standard,adj=salessa) sales\n",
         {"SALESSA"}},
        {"additive over a range, factors, no graduation, trading days, a critical value",
         [](DialogDriver& d) {
             d.Pick("series", "SALES");
             d.Pick("mode", "Additive");
             d.Pick("level", "None");
             Boxes(d, false, true, false, false, false);
             EXPECT_TRUE(d.Reachable("lower"));
             d.SetText("lower", "9");
             d.SetText("upper", "1");
             d.SetText("start", "1991:1");
             d.SetText("end", "2000:12");
             d.TypeCombo("factors", "SF");
             d.TypeCombo("adjusted", "SA");
             d.SetText("critical", "2.75");
             d.OK();
         },
         "X11(MODE=ADDITIVE,PRINT=NONE,FACTORS=SF,ADJUSTED=SA,NOGRADUATE,TRADEDAY=APPLY,CRITICAL=2.75) SALES 1991:01 $\n"
         " 2000:12\n",
         "x11(mode=additive,nograduate,tradeday=apply,cri=2.75,factors=sf,adjusted=sa) sales 1991:1 2000:12\n",
         {"SA", "SF"}},
        {"log additive, the holidays, limits of its own",
         [](DialogDriver& d) {
             d.Pick("series", "SALES");
             d.Pick("mode", "Log Additive");
             d.Pick("level", "None");
             Boxes(d, true, false, true, true, true);
             d.SetText("lower", "1.8");
             d.SetText("upper", "2.8");
             d.SetText("critical", "");
             d.TypeCombo("adjusted", "SA");
             d.OK();
         },
         "X11(MODE=LOGADD,PRINT=NONE,ADJUSTED=SA,LOWER=1.8,UPPER=2.8,EASTER=21,LABORDAY=8,THANKSGIVING=-1) SALES\n",
         "x11(mode=logadd,print=none,low=1.8,upp=2.8,easter=21,laborday=8,thanksgiving=-1,adjusted=sa) sales\n", {"SA"}},
        {"preliminary factors",
         [](DialogDriver& d) {
             d.Pick("series", "SALES");
             d.Pick("mode", "Multiplicative");
             Boxes(d, true, false, false, false, false);
             d.SetText("lower", "1.5");
             d.SetText("upper", "2.5");
             d.TypeCombo("prefactor", "pf");
             d.TypeCombo("adjusted", "SA");
             d.OK();
         },
         "X11(MODE=MULT,PRINT=NONE,PREFACTOR=pf,ADJUSTED=SA) SALES\n", "x11(prefactors=pf,adjusted=sa) sales\n", {"SA"}},
    };
    ExpectGoldenCases(RunX11Dialog, kData, cases);
}

TEST_F(X11Wizard, OpensWithTheLastRunsSettingsAndItsOwnRememberedChoices) {
    // The boxes and the limits follow the X11 run before, whatever the wizard showed.
    Open(RunX11Dialog, std::string(kData) + "x11(tradeday=apply,nograduate,low=1.2,upp=2.2,easter=5) sales\n",
         [](DialogDriver& d) {
             EXPECT_FALSE(d.Checked("graduate"));
             EXPECT_TRUE(d.Checked("tradingDay"));
             EXPECT_TRUE(d.Checked("easter"));
             EXPECT_FALSE(d.Checked("laborDay"));
             EXPECT_FALSE(d.Checked("thanksgiving"));
             EXPECT_EQ(d.Text("lower"), " 1.2");
             EXPECT_EQ(d.Text("upper"), " 2.2");
             d.Pick("series", "OTHER");
             d.Pick("mode", "Pseudo-Additive");
             d.Pick("level", "Short");
             d.SetText("critical", "3");
             d.OK();
         });
    Open(RunX11Dialog, std::string(kData) + "x11(laborday=8) sales\n", [](DialogDriver& d) {
        EXPECT_TRUE(d.Checked("graduate"));
        EXPECT_FALSE(d.Checked("tradingDay"));
        EXPECT_FALSE(d.Checked("easter"));
        EXPECT_TRUE(d.Checked("laborDay"));
        EXPECT_EQ(d.Text("lower"), " 1.5");
        // Mode, level and critical value are the wizard's own; the series went with the
        // workspace.
        EXPECT_EQ(d.Text("mode"), "Pseudo-Additive");
        EXPECT_EQ(d.Text("level"), "Short");
        EXPECT_EQ(d.Text("critical"), " 3.0");
        EXPECT_EQ(d.Text("series"), "");
        d.Pick("series", "OTHER");
        d.SetText("critical", "");
        d.OK();
    });
    // A cleared critical value opens empty.
    Open(RunX11Dialog, kData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("critical"), "");
        d.Cancel();
    });
    EXPECT_EQ(scope.window.text, "");
}

TEST_F(X11Wizard, RefusesWhatCannotRunAndStaysOpen) {
    const Form base = {{"series", "SALES"}, {"start", "1995:1"},   {"graduate", kOn},     {"tradingDay", kOff},
                       {"easter", kOff},    {"laborDay", kOff},    {"thanksgiving", kOff}, {"lower", "2"},
                       {"upper", "2.5"}};
    // The series is left unpicked: nothing is preselected among three series.
    ExpectAlerts(RunX11Dialog, kData, base,
                 {
                     {"series", "", "Please Select a Series"},
                     {"end", "1994:1", "Date Too Small"},
                     {"prefactor", "pf*2", "Identifier PF*2 Isn't Recognizable"},
                     {"adjusted", "MM", "MM is already in use as a RECTANGULAR"},
                     {"upper", "1.5", "Value is too Small"},  // below the lower limit
                     {"lower", "", "Value must be provided"},
                     {"critical", "-1", "Value is too Small"},
                 },
                 "declare rectangular mm\ncompute mm = %identity(2)\n");
}

}  // namespace
