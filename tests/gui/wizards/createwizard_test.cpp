// Data > Trend/Seasonals/Dummies worked through its controls: each text it writes is
// compared with its golden text, then run beside the same series made by hand (spelled
// differently), and the two series must hold the same values.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <cstring>
#include <fstream>

#include "wizards/createwizard.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// A quarterly workspace 1990:1 to 2000:4.
constexpr const char* kQuarterly = "calendar(q) 1990:1\nallocate 2000:4\n";

// Types the series name into the editable "name" box key by key, as a user would. Selecting the
// old text first makes the typed name replace it instead of joining on to it. The ASSERT keeps a
// missing or fixed-list control from being dereferenced, but it leaves this helper only: the
// calling script carries on.
void TypeName(DialogDriver& d, const char* text) {
    auto* combo = qobject_cast<QComboBox*>(d.Control("name"));
    ASSERT_TRUE(combo && combo->isEditable() && d.Reachable("name"));
    combo->lineEdit()->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), text);
}

// The values of a series as the program's COPY writes them (a comma-delimited file).
std::string SeriesFile(const std::string& program, const char* name, const char* file) {
    const std::string path = testsupport::TempFilePath(file);
    // A file left by an earlier run would hide a COPY that wrote nothing, so it goes first.
    std::remove(path.c_str());
    const RunResult run = ParseAndRun(program + "open copy \"" + path + "\"\ncopy(format=cdf,org=columns) / " + name +
                                      "\nclose copy\n");
    EXPECT_EQ(run.error, 0) << run.output;
    // The output is searched as well as the error number, so a run that reports 0 but prints "## "
    // still fails.
    EXPECT_EQ(run.output.find("## "), std::string::npos) << run.output;
    std::ifstream in(path, std::ios::binary);
    // A file that was never written reads as an empty string; the caller tests for that.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CreateWizard : public WizardTest {
protected:
    std::string Run(const std::function<void(DialogDriver&)>& script, const std::string& workspace = kQuarterly) {
        return Open(RunCreateDialog, workspace, script);
    }
};

struct SeriesCase {
    const char* what;
    std::function<void(DialogDriver&)> script;
    const char* golden;
    const char* name;
    // Run after the same workspace lines as the wizard's text. If it contains "seed", the loop
    // below seeds the wizard's run too.
    const char* byHand;
};

TEST_F(CreateWizard, WritesEachKindAndItMakesTheSameSeriesAsByHand) {
    const std::vector<SeriesCase> cases = {
        {"a trend over the full range",
         [](DialogDriver& d) {
             TypeName(d, "trend");
             d.Pick("kind", "Trend");
             EXPECT_FALSE(d.Shown("onesFirst"));
             d.OK();
         },
         "SET TREND = T\n", "trend", "set trend = t\n"},
        {"a trend over a sample range",
         [](DialogDriver& d) {
             TypeName(d, "tr");
             d.Pick("kind", "Trend");
             // Dates are typed with a one-digit quarter and written with two: 1991:1 becomes
             // 1991:01 in the golden text.
             d.SetText("start", "1991:1");
             d.SetText("end", "1995:4");
             d.OK();
         },
         "SET TR 1991:01 1995:04 = T\n", "tr", "set tr 1991:1 1995:4 = t\n"},
        {"seasonal dummies",
         [](DialogDriver& d) {
             TypeName(d, "s");
             d.Pick("kind", "Seasonal");
             d.OK();
         },
         "SEASONAL S\n", "s", "seasonal s\n"},
        {"normal draws",
         [](DialogDriver& d) {
             TypeName(d, "r");
             d.Pick("kind", "Random N(0,1)");
             d.OK();
         },
         "SET R = %RAN(1.0)\n", "r", "seed 7\nset r = %ran(1)\n"},
        {"a dummy from a date on",
         [](DialogDriver& d) {
             TypeName(d, "d");
             d.Pick("kind", "Time-based Dummy");
             // The date fields for the ones belong to this kind; the first case checks that a
             // trend hides them.
             EXPECT_TRUE(d.Reachable("onesFirst"));
             d.SetText("onesFirst", "1995:1");
             d.OK();
         },
         "SET D = T>=1995:01\n", "d", "set d = t>=1995:1\n"},
        {"a dummy up to a date: no .AND.",
         [](DialogDriver& d) {
             TypeName(d, "d");
             d.Pick("kind", "Time-based Dummy");
             // With the first date left blank, just the upper bound is written. The next case
             // fills both dates and gets the two comparisons joined by .AND.
             d.SetText("onesLast", "1993:2");
             d.OK();
         },
         "SET D = T<=1993:02\n", "d", "set d = t<=1993:2\n"},
        {"a dummy between two dates",
         [](DialogDriver& d) {
             TypeName(d, "d");
             d.Pick("kind", "Time-based Dummy");
             d.SetText("onesFirst", "1995:1");
             d.SetText("onesLast", "1996:4");
             d.OK();
         },
         "SET D = T>=1995:01.AND.T<=1996:04\n", "d", "set d = t>=1995:1 .and. t<=1996:4\n"},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = Run(c.script);
        EXPECT_EQ(text, c.golden);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(Alerts().empty()) << Alerts().front();
        // Cleared so that an alert from this case does not fail the cases after it.
        Alerts().clear();
        // Random draws match only from the same seed, and the wizard writes no SEED line. The line
        // is therefore put before its text whenever the typed version has one, so both runs draw
        // from seed 7.
        const std::string seed = std::strstr(c.byHand, "seed") ? "seed 7\n" : "";
        const std::string wizard = SeriesFile(kQuarterly + seed + text, c.name, "create_wizard.csv");
        const std::string hand = SeriesFile(std::string(kQuarterly) + c.byHand, c.name, "create_hand.csv");
        // Two empty files would compare equal, so the wizard's file must hold something before the
        // comparison counts.
        EXPECT_FALSE(wizard.empty());
        EXPECT_EQ(wizard, hand);
    }
}

TEST_F(CreateWizard, RefusesWhatCannotRunAndStaysOpen) {
    // MM exists as a matrix before the dialog opens, which makes it a name of the wrong type for a
    // series.
    const std::string matrix = std::string(kQuarterly) + "declare rectangular mm\ncompute mm = %identity(2)\n";
    // The form the rows start from. Its start of 1995:1 is what makes the end 1994:1 in the last
    // row too early, and it leaves both dummy dates blank for the "kind" row, whose fourth string
    // names a control other than the one changed.
    const Form trend = {{"name", "tr"}, {"kind", "Trend"}, {"start", "1995:1"}};
    ExpectAlerts(RunCreateDialog, matrix, trend,
                 {
                     {"name", "", "Name must be provided"},
                     {"name", "mm", "MM is already in use as a RECTANGULAR"},
                     {"kind", "Time-based Dummy", "Give the start or the end of the 1.0 values", "onesFirst"},
                     {"end", "1994:1", "Date Too Small"},
                 });
    // Seasonals on an undated workspace.
    ExpectAlerts(RunCreateDialog, "allocate 50\n", {{"name", "s"}, {"kind", "Trend"}},
                 {{"kind", "Seasonal", "Wizard can't create a seasonal dummy unless the work space"}});
}

}  // namespace
