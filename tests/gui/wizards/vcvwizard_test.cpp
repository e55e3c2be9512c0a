// Statistics > Covariance Matrix worked through its controls: each text is compared with
// its golden text, then run beside the same VCV typed by hand, and both must print the same
// matrix and leave the same covariance matrix.
#include <gtest/gtest.h>

#include "wizards/picklists.h"
#include "wizards/vcvwizard.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

constexpr const char* kData =
    "calendar(q) 1980:1\n"
    "allocate 2001:4\n"
    "set gdp = 100 + 0.5*t + sin(0.8*t)\n"
    "set m1 = 50 + 0.2*t + cos(1.1*t)\n"
    "set r = sin(2.3*t)\n";
// What VCV leaves, shown after both.
constexpr const char* kShow = "display %sigma\n";

enum { kVariables = 4, kPick = 5, kStart = 8, kEnd = 10, kSmpl = 13, kSpread = 15, kPrint = 16, kCenter = 17 };

std::function<void(DialogDriver&)> Vcv(const char* variables, bool print, bool center,
                                       const std::function<void(DialogDriver&)>& more = nullptr) {
    return [=](DialogDriver& d) {
        d.SetText(kVariables, variables);
        if (d.Checked(kPrint) != print) d.Click(kPrint);
        if (d.Checked(kCenter) != center) d.Click(kCenter);
        if (more) more(d);
        d.OK();
    };
}

class VcvWizard : public WizardTest {};

TEST_F(VcvWizard, WritesVcvThatRunsAsTheSameByHand) {
    const std::vector<GoldenCase> cases = {
        {"printed, not centred", Vcv("gdp m1", true, false), "VCV\n# GDP M1\n", "vcv\n# gdp m1\n", {}, kShow},
        {"centred, not printed", Vcv("gdp m1", false, true), "VCV(NOPRINT,CENTER)\n# GDP M1\n",
         "vcv(center,noprint)\n# gdp m1\n", {}, kShow},
        {"a name given twice is listed once, an SMPL of blanks writes nothing",
         Vcv("gdp;m1 gdp", true, false, [](DialogDriver& d) { d.TypeCombo(kSmpl, "   "); }), "VCV\n# GDP M1\n",
         "vcv\n# gdp m1\n", {}, kShow},
        {"an SMPL formula, a spread series and a range",
         Vcv("gdp m1 r", true, false,
             [](DialogDriver& d) {
                 d.TypeCombo(kSmpl, "t>3");
                 d.TypeCombo(kSpread, "M1");
                 d.SetText(kStart, "1985:1");
                 d.SetText(kEnd, "1999:4");
             }),
         "VCV(SMPL=t>3,SPREAD=M1) 1985:01 1999:04\n# GDP M1 R\n", "vcv(spread=m1,smpl=t>3) 1985:1 1999:4\n# gdp m1 r\n",
         {}, kShow},
    };
    ExpectGoldenCases(RunVCVDialog, kData, cases);
}

TEST_F(VcvWizard, RemembersItsBoxesAndPicksSeriesInSelectVariables) {
    Open(RunVCVDialog, kData, Vcv("gdp", false, true));
    const std::string text = Open(RunVCVDialog, kData, [](DialogDriver& d) {
        EXPECT_FALSE(d.Checked(kPrint));
        EXPECT_TRUE(d.Checked(kCenter));
        d.SetText(kVariables, "r");
        ScriptWhenOpens("Select Variables", [](DialogDriver& p) {
            // The available series: GDP, M1, R.
            p.ListSelect(6, {1, 0});
            p.Click(7);
            p.OK();
        });
        d.Click(kPick);
        EXPECT_EQ(d.Text(kVariables), "R GDP M1 ");
        d.OK();
    });
    EXPECT_EQ(text, "VCV(NOPRINT,CENTER)\n# R GDP M1\n");
}

TEST_F(VcvWizard, StartsFromTheListAnotherWizardRememberedAndLeavesIt) {
    // The data run first, so that the list's series numbers are this workspace's.
    ASSERT_EQ(ParseAndRun(kData).error, 0);
    DepvarList remembered;
    ASSERT_EQ(ParseSeriesNames(remembered, "m1 r"), 1);
    remembered.Remember();
    const std::vector<std::int64_t> before = TheWizardState().lastSeriesList;
    RunScripted(
        [] {
            RunVCVDialog();
            return 1;
        },
        [](DialogDriver& d) {
            EXPECT_EQ(d.Text(kVariables), "M1 R ");
            d.SetText(kVariables, "gdp");
            d.OK();
        });
    EXPECT_EQ(scope.window.text.substr(scope.window.text.find('\n') + 1), "# GDP\n");
    EXPECT_EQ(TheWizardState().lastSeriesList, before);
}

TEST_F(VcvWizard, RefusesWhatCannotRunAndStaysOpen) {
    ExpectAlerts(RunVCVDialog, kData, {{kVariables, "gdp"}, {kStart, "1990:1"}},
                 {
                     {kVariables, "", "You need at least one variable"},
                     {kVariables, "gdp w", "Identifier W Isn't Recognizable"},
                     {kSmpl, "t>(", ""},  // the compiler's message
                     {kEnd, "1985:1", "Date Too Small"},
                 });
}

}  // namespace
