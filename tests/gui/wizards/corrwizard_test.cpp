// Time Series > Autocorrelations and Time Series > Cross Correlations worked through their
// controls: each text is compared with its golden text, then run beside the same
// instruction typed by hand, and both must print the same report and store the same
// correlations.
#include <gtest/gtest.h>

#include "wizards/corrwizard.h"
#include "wizards/wizardbase.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// No random draws, so each run of this program builds the same X and Y. The golden cases need
// that, since they compare stored series bit for bit between two separate runs.
constexpr const char* kData =
    "calendar(m) 1990:1\n"
    "allocate 2001:12\n"
    "set x = sin(0.5236*t) + 0.4*cos(1.3*t) + 0.01*t\n"
    "set y = x{2} + 0.3*sin(2.1*t)\n";
// Takes the name MM for a matrix, so that a results field given MM meets a name already in use by
// something that is not a series.
constexpr const char* kMatrix = "declare rectangular mm\ncompute mm = %identity(2)\n";

// Builds a script that fills the series, number and method, then runs the extra steps before OK,
// since OK closes the dialog. An empty number clears the field, whatever it held on opening.
std::function<void(DialogDriver&)> Corrs(const char* number, const char* method,
                                         const std::function<void(DialogDriver&)>& more = nullptr) {
    // Captures by value, because the script runs after this call has returned. The two texts are
    // copied as pointers only, so pass literals.
    return [=](DialogDriver& d) {
        d.Pick("series", "X");
        d.SetText("number", number);
        d.Pick("method", method);
        if (more) more(d);
        d.OK();
    };
}

class CorrsWizard : public WizardTest {};

TEST_F(CorrsWizard, WritesCorrelateThatRunsAsTheSameByHand) {
    // Each row fixes how choices turn into text: a blank number and Burg write no option at all,
    // 12.9 is cut to 12, and 1991:1 becomes 1991:01. The hand version reorders or respells the
    // options, so equal results don't come from equal text.
    const std::vector<GoldenCase> cases = {
        {"Burg with blank dates and number", Corrs("", "Burg"), "CORRELATE X\n", "cor(method=burg) x\n"},
        {"24 by Yule", Corrs("24", "Yule"), "CORRELATE(NUMBER=24,METHOD=YULE) X\n", "correlate(method=yule,num=24) x\n"},
        {"a number written whole, the results stored, a range",
         Corrs("12.9", "Yule",
               [](DialogDriver& d) {
                   // AC and PA are not among the data's series, so their names are typed, not
                   // picked from the entries.
                   d.TypeCombo("correlations", "AC");
                   d.TypeCombo("partials", "PA");
                   d.SetText("start", "1991:1");
                   d.SetText("end", "1999:12");
               }),
         "CORRELATE(NUMBER=12,CORRS=AC,PARTIALS=PA,METHOD=YULE) X 1991:01 1999:12\n",
         "cor(number=12,results=ac,partials=pa,method=yule) x 1991:1 1999:12\n", {"AC", "PA"}},
    };
    ExpectGoldenCases(RunCorrsDialog, kData, cases);
}

TEST_F(CorrsWizard, RemembersTheMethodAndTheNumber) {
    Open(RunCorrsDialog, kData, Corrs("10", "Burg"));
    // Every Open starts from an emptied workspace, so the choices seen here were kept outside it.
    // They must be read before the script changes them.
    Open(RunCorrsDialog, kData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("method"), "Burg");
        EXPECT_EQ(d.Text("number"), "10");
        d.Pick("series", "X");
        d.SetText("number", "");
        d.OK();
    });
    // Must come before the next Open, which clears the window's text.
    EXPECT_EQ(scope.window.text, "CORRELATE X\n");
    Open(RunCorrsDialog, kData, [](DialogDriver& d) {
        // A blank number is remembered too, and does not fall back to 10.
        EXPECT_EQ(d.Text("number"), "");
        d.Cancel();
    });
}

TEST_F(CorrsWizard, RefusesWhatCannotRunAndStaysOpen) {
    // Has to be valid as it stands, because it is also run alone at the end and must be taken.
    // Each row replaces one entry in place: the second enters X, 0 and a blank name.
    const Form base = {{"series", "X"}, {"number", "10"}, {"correlations", ""}};
    ExpectAlerts(RunCorrsDialog, std::string(kData) + kMatrix, base,
                 {
                     {"series", "", "Please Select a Series"},
                     {"number", "0", "Value is too Small"},
                     {"correlations", "MM", "MM is already in use as a RECTANGULAR"},
                 });
}

// ---- Cross correlations ----

class CrossWizard : public WizardTest {};

TEST_F(CrossWizard, WritesCrossThatRunsAsTheSameByHand) {
    // The order matters: the second case expects the To Lag that the first one left.
    const std::vector<GoldenCase> cases = {
        {"only a To Lag",
         [](DialogDriver& d) {
             d.Pick("first", "X");
             d.Pick("second", "Y");
             d.SetText("fromLag", "");
             d.SetText("toLag", "12");
             d.OK();
         },
         "CROSS(TO=12) X Y\n", "cross(to=12) x y\n"},
        {"leads and lags, results, no means removed, covariances, a range",
         [](DialogDriver& d) {
             EXPECT_EQ(d.Text("toLag"), "12");
             d.Pick("first", "X");
             d.Pick("second", "Y");
             d.SetText("fromLag", "-4");
             d.SetText("toLag", "4.7");
             d.TypeCombo("results", "CC");
             // A click toggles. The means box opens checked, so this clears it and gives NOCENTER;
             // the covariances box opens clear, so the next click sets it.
             d.Click("center");
             d.Click("covariances");
             d.SetText("start", "1991:1");
             d.SetText("end", "1999:12");
             d.OK();
         },
         "CROSS(FROM=-4,TO=4,RESULTS=CC,NOCENTER,COVARIANCES) X Y 1991:01 1999:12\n",
         "cross(cov,nocenter,from=-4,to=4,results=cc) x y 1991:1 1999:12\n", {"CC"}},
    };
    ExpectGoldenCases(RunCrossDialog, kData, cases);
    // The boxes start over on every run: means removed, correlations.
    Open(RunCrossDialog, kData, [](DialogDriver& d) {
        // The last case left both boxes the other way round, while its From Lag of -4 is still
        // remembered.
        EXPECT_TRUE(d.Checked("center"));
        EXPECT_FALSE(d.Checked("covariances"));
        EXPECT_EQ(d.Text("fromLag"), "-4");
        d.Cancel();
    });
}

TEST_F(CrossWizard, RefusesWhatCannotRunAndStaysOpen) {
    const Form base = {{"first", "X"}, {"second", "Y"}, {"fromLag", "-4"}, {"results", ""}};
    // The matrix is added to the data for the last row; the others fail on their own field before
    // anything is written.
    ExpectAlerts(RunCrossDialog, std::string(kData) + kMatrix, base,
                 {
                     {"second", "", "Please Select a Series"},
                     {"fromLag", "1.x", "Ill-Formatted Number"},
                     {"results", "MM", "MM is already in use as a RECTANGULAR"},
                 });
}

}  // namespace
