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

constexpr const char* kData =
    "calendar(m) 1990:1\n"
    "allocate 2001:12\n"
    "set x = sin(0.5236*t) + 0.4*cos(1.3*t) + 0.01*t\n"
    "set y = x{2} + 0.3*sin(2.1*t)\n";
constexpr const char* kMatrix = "declare rectangular mm\ncompute mm = %identity(2)\n";

enum { kSeries = 4, kStart = 7, kEnd = 9, kNumber = 13, kMethod = 15, kCorrelations = 17, kPartials = 19 };

std::function<void(DialogDriver&)> Corrs(const char* number, const char* method,
                                         const std::function<void(DialogDriver&)>& more = nullptr) {
    return [=](DialogDriver& d) {
        d.Pick(kSeries, "X");
        d.SetText(kNumber, number);
        d.Pick(kMethod, method);
        if (more) more(d);
        d.OK();
    };
}

class CorrsWizard : public WizardTest {};

TEST_F(CorrsWizard, WritesCorrelateThatRunsAsTheSameByHand) {
    const std::vector<GoldenCase> cases = {
        {"Burg with blank dates and number", Corrs("", "Burg"), "CORRELATE X\n", "cor(method=burg) x\n"},
        {"24 by Yule", Corrs("24", "Yule"), "CORRELATE(NUMBER=24,METHOD=YULE) X\n", "correlate(method=yule,num=24) x\n"},
        {"a number written whole, the results stored, a range",
         Corrs("12.9", "Yule",
               [](DialogDriver& d) {
                   d.TypeCombo(kCorrelations, "AC");
                   d.TypeCombo(kPartials, "PA");
                   d.SetText(kStart, "1991:1");
                   d.SetText(kEnd, "1999:12");
               }),
         "CORRELATE(NUMBER=12,CORRS=AC,PARTIALS=PA,METHOD=YULE) X 1991:01 1999:12\n",
         "cor(number=12,results=ac,partials=pa,method=yule) x 1991:1 1999:12\n", {"AC", "PA"}},
    };
    ExpectGoldenCases(RunCorrsDialog, kData, cases);
}

TEST_F(CorrsWizard, RemembersTheMethodAndTheNumber) {
    Open(RunCorrsDialog, kData, Corrs("10", "Burg"));
    Open(RunCorrsDialog, kData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kMethod), "Burg");
        EXPECT_EQ(d.Text(kNumber), "10");
        d.Pick(kSeries, "X");
        d.SetText(kNumber, "");
        d.OK();
    });
    EXPECT_EQ(scope.window.text, "CORRELATE X\n");
    Open(RunCorrsDialog, kData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text(kNumber), "");
        d.Cancel();
    });
}

TEST_F(CorrsWizard, RefusesWhatCannotRunAndStaysOpen) {
    const Form base = {{kSeries, "X"}, {kNumber, "10"}, {kCorrelations, ""}};
    ExpectAlerts(RunCorrsDialog, std::string(kData) + kMatrix, base,
                 {
                     {kSeries, "", "Please Select a Series"},
                     {kNumber, "0", "Value is too Small"},
                     {kCorrelations, "MM", "MM is already in use as a RECTANGULAR"},
                 });
}

// ---- Cross correlations ----

enum { kFirst = 4, kSecond = 6, kCStart = 9, kCEnd = 11, kResults = 14, kFromLag = 16, kToLag = 18, kCenter = 21,
       kCovariances = 22 };

class CrossWizard : public WizardTest {};

TEST_F(CrossWizard, WritesCrossThatRunsAsTheSameByHand) {
    const std::vector<GoldenCase> cases = {
        {"only a To Lag",
         [](DialogDriver& d) {
             d.Pick(kFirst, "X");
             d.Pick(kSecond, "Y");
             d.SetText(kFromLag, "");
             d.SetText(kToLag, "12");
             d.OK();
         },
         "CROSS(TO=12) X Y\n", "cross(to=12) x y\n"},
        {"leads and lags, results, no means removed, covariances, a range",
         [](DialogDriver& d) {
             EXPECT_EQ(d.Text(kToLag), "12");
             d.Pick(kFirst, "X");
             d.Pick(kSecond, "Y");
             d.SetText(kFromLag, "-4");
             d.SetText(kToLag, "4.7");
             d.TypeCombo(kResults, "CC");
             d.Click(kCenter);
             d.Click(kCovariances);
             d.SetText(kCStart, "1991:1");
             d.SetText(kCEnd, "1999:12");
             d.OK();
         },
         "CROSS(FROM=-4,TO=4,RESULTS=CC,NOCENTER,COVARIANCES) X Y 1991:01 1999:12\n",
         "cross(cov,nocenter,from=-4,to=4,results=cc) x y 1991:1 1999:12\n", {"CC"}},
    };
    ExpectGoldenCases(RunCrossDialog, kData, cases);
    // The boxes start over on every run: means removed, correlations.
    Open(RunCrossDialog, kData, [](DialogDriver& d) {
        EXPECT_TRUE(d.Checked(kCenter));
        EXPECT_FALSE(d.Checked(kCovariances));
        EXPECT_EQ(d.Text(kFromLag), "-4");
        d.Cancel();
    });
}

TEST_F(CrossWizard, RefusesWhatCannotRunAndStaysOpen) {
    const Form base = {{kFirst, "X"}, {kSecond, "Y"}, {kFromLag, "-4"}, {kResults, ""}};
    ExpectAlerts(RunCrossDialog, std::string(kData) + kMatrix, base,
                 {
                     {kSecond, "", "Please Select a Series"},
                     {kFromLag, "1.x", "Ill-Formatted Number"},
                     {kResults, "MM", "MM is already in use as a RECTANGULAR"},
                 });
}

}  // namespace
