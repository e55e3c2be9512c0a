// Statistics > Covariance Matrix worked through its controls: each text is compared with
// its golden text, then run beside the same VCV typed by hand, and both must print the same
// matrix and leave the same covariance matrix.
#include <gtest/gtest.h>

#include "wizards/picklists.h"
#include "wizards/vcvwizard.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The picking test selects by position in the list GDP, M1, R, so a series added here can shift
// its picks. The quarters run from 1980:1 to 2001:4, 22 years of 4 or 88 entries, so the ranges
// typed below lie inside them.
constexpr const char* kData =
    "calendar(q) 1980:1\n"
    "allocate 2001:4\n"
    "set gdp = 100 + 0.5*t + sin(0.8*t)\n"
    "set m1 = 50 + 0.2*t + cos(1.1*t)\n"
    "set r = sin(2.3*t)\n";
// What VCV leaves, shown after both.
constexpr const char* kShow = "display %sigma\n";

std::function<void(DialogDriver&)> Vcv(const char* variables, bool print, bool center,
                                       const std::function<void(DialogDriver&)>& more = nullptr) {
    // Captures by value, because the returned function runs after this call has ended. The
    // variables text is captured as a pointer only, so it must outlive the script, as a string
    // literal does.
    return [=](DialogDriver& d) {
        d.SetText("variables", variables);
        // A click flips a box, so it is clicked only when it shows the other state. The dialog can
        // open with the boxes an earlier run left, and this keeps a case independent of them.
        if (d.Checked("print") != print) d.Click("print");
        if (d.Checked("center") != center) d.Click("center");
        if (more) more(d);
        d.OK();
    };
}

class VcvWizard : public WizardTest {};

TEST_F(VcvWizard, WritesVcvThatRunsAsTheSameByHand) {
    // The text typed by hand differs on purpose in case, option order and date form (1985:1
    // against 1985:01), so only the results of the two runs can be expected to agree.
    const std::vector<GoldenCase> cases = {
        {"printed, not centred", Vcv("gdp m1", true, false), "VCV\n# GDP M1\n", "vcv\n# gdp m1\n", {}, kShow},
        {"centred, not printed", Vcv("gdp m1", false, true), "VCV(NOPRINT,CENTER)\n# GDP M1\n",
         "vcv(center,noprint)\n# gdp m1\n", {}, kShow},
        {"a name given twice is listed once, an SMPL of blanks writes nothing",
         Vcv("gdp;m1 gdp", true, false, [](DialogDriver& d) { d.TypeCombo("smpl", "   "); }), "VCV\n# GDP M1\n",
         "vcv\n# gdp m1\n", {}, kShow},
        {"an SMPL formula, a spread series and a range",
         Vcv("gdp m1 r", true, false,
             [](DialogDriver& d) {
                 d.TypeCombo("smpl", "t>3");
                 d.TypeCombo("spread", "M1");
                 d.SetText("start", "1985:1");
                 d.SetText("end", "1999:4");
             }),
         "VCV(SMPL=t>3,SPREAD=M1) 1985:01 1999:04\n# GDP M1 R\n", "vcv(spread=m1,smpl=t>3) 1985:1 1999:4\n# gdp m1 r\n",
         {}, kShow},
    };
    ExpectGoldenCases(RunVCVDialog, kData, cases);
}

TEST_F(VcvWizard, RemembersItsBoxesAndPicksSeriesInSelectVariables) {
    Open(RunVCVDialog, kData, Vcv("gdp", false, true));
    const std::string text = Open(RunVCVDialog, kData, [](DialogDriver& d) {
        EXPECT_FALSE(d.Checked("print"));
        EXPECT_TRUE(d.Checked("center"));
        d.SetText("variables", "r");
        // Registered before the click, because the click is what opens the second dialog.
        ScriptWhenOpens("Select Variables", [](DialogDriver& p) {
            // The available series: GDP, M1, R.
            p.ListSelect(6, {1, 0});
            p.Click(7);
            p.OK();
        });
        d.Click("variablesPick");
        EXPECT_EQ(d.Text("variables"), "R GDP M1 ");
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
    // A copy, so the last check compares with the list as it stood before the dialog ran.
    const std::vector<std::int64_t> before = TheWizardState().lastSeriesList;
    RunScripted(
        [] {
            RunVCVDialog();
            return 1;
        },
        [](DialogDriver& d) {
            EXPECT_EQ(d.Text("variables"), "M1 R ");
            d.SetText("variables", "gdp");
            d.OK();
        });
    // Skips the first line, whose options depend on the boxes remembered from earlier runs. With
    // no newline, npos + 1 wraps to 0 and the whole text is compared.
    EXPECT_EQ(scope.window.text.substr(scope.window.text.find('\n') + 1), "# GDP\n");
    EXPECT_EQ(TheWizardState().lastSeriesList, before);
}

TEST_F(VcvWizard, RefusesWhatCannotRunAndStaysOpen) {
    // The end 1985:1 is refused because it falls before this form's start, 1990:1.
    ExpectAlerts(RunVCVDialog, kData, {{"variables", "gdp"}, {"start", "1990:1"}},
                 {
                     {"variables", "", "You need at least one variable"},
                     {"variables", "gdp w", "Identifier W Isn't Recognizable"},
                     {"smpl", "t>(", ""},  // the compiler's message
                     {"end", "1985:1", "Date Too Small"},
                 });
}

}  // namespace
