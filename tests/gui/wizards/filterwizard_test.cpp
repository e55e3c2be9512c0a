// Data/Graphics > Filter/Smooth worked through its controls: each text is compared with
// its golden text, then run beside the same filter typed by hand, and both must leave the
// same filtered series; the widths and weights it refuses, and the controls each type
// shows.
#include <gtest/gtest.h>

#include "wizards/filterwizard.h"
#include "wizards/wizardbase.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// Drives the filter dialog on a monthly workspace and compares the filtered series with the one a
// typed FILTER leaves. Filter builds a whole script out of a type, an output name and an optional
// step for the fields of that type; Width and Weights supply the common steps. The dialog keeps
// choices such as the end point treatment between runs, so the golden cases depend on their order
// and the second test checks the memory itself. SALES carries a trend and a wave repeating about
// every 12 months, which gives the seasonal and trend removal something to remove. OTHER is there
// so that the input is one of two series.
constexpr const char* kData =
    "calendar(m) 1990:1\n"
    "allocate 2001:12\n"
    "set sales = 100 + 10*sin(0.5236*t) + 0.3*t + 2*cos(1.7*t)\n"
    "set other = 50 + 0.1*t\n";

// SALES filtered by a type into a series, with the fields the type shows set by more.
std::function<void(DialogDriver&)> Filter(const char* type, const char* output,
                                          const std::function<void(DialogDriver&)>& more = nullptr) {
    // Captures by copy because the script runs after this function has returned. The two names are
    // kept as pointers, so callers must pass text that lives long enough, as the string literals
    // here do.
    return [=](DialogDriver& d) {
        d.Pick("input", "SALES");
        d.Pick("type", type);
        d.TypeCombo("output", output);
        // The step runs after the type is picked, when its fields are shown, and before OK. The
        // default null gives an empty function, which is skipped.
        if (more) more(d);
        d.OK();
    };
}
std::function<void(DialogDriver&)> Width(const char* width, const char* ends = "Truncate output") {
    // The end treatment is set along with the width because it is remembered. "Truncate output" is
    // the choice that writes no EXTEND option, which is why it serves as the default.
    return [=](DialogDriver& d) {
        d.SetText("width", width);
        d.Pick("ends", ends);
    };
}
std::function<void(DialogDriver&)> Weights(const char* weights, bool unitSum) {
    return [=](DialogDriver& d) {
        d.SetText("weights", weights);
        // The box keeps its state between runs, so it is clicked only when it differs from the
        // value wanted.
        if (d.Checked("unitSum") != unitSum) d.Click("unitSum");
    };
}

class FilterWizard : public WizardTest {};

TEST_F(FilterWizard, WritesFilterThatRunsAsTheSameFilterByHand) {
    // The end point choice is kept from run to run, and the weights types use it hidden:
    // the cases run in this order.
    const std::vector<GoldenCase> cases = {
        {"Henderson of width 13, ends truncated", Filter("Henderson", "SALESH", Width("13")),
         "FILTER(TYPE=HENDERSON,WIDTH=13) SALES / SALESH\n", "filter(type=hen,width=13) sales / salesh\n", {"SALESH"}},
        {"Henderson of width 7.5 is width 7", Filter("Henderson", "H7", Width("7.5")),
         "FILTER(TYPE=HENDERSON,WIDTH=7) SALES / H7\n", "filter(type=henderson,width=7) sales / h7\n", {"H7"}},
        {"centred weights", Filter("Centered (input weights)", "W", Weights("0.25, 0.5;0.25", false)),
         "FILTER(TYPE=CENTERED,WEIGHTS=||0.25,0.5,0.25||) SALES / W\n",
         "declare vector w3\ncompute w3 = ||.25,.5,.25||\nfilter(type=centered,weights=w3) sales / w\n", {"W"}},
        {"lagging weights on lines of their own, scaled to sum 1",
         Filter("Lagging (input weights)", "L", Weights("1\n2\n1", true)),
         "FILTER(TYPE=LAGGING,WEIGHTS=||1,2,1||,UNITSUM) SALES / L\n",
         "filter(type=lagging,weights=||.25,.5,.25||) sales / l\n", {"L"}},
        {"Spencer of width 15, ends repeated", Filter("Spencer", "SP", Width("15", "Extend data with last value")),
         "FILTER(TYPE=SPENCER,WIDTH=15,EXTEND=REPEAT) SALES / SP\n", "filter(type=spencer,extend=rep) sales / sp\n",
         {"SP"}},
        {"Spencer of width 21, minimum MSE", Filter("Spencer", "SP", Width("21", "Minimum MSE Reweighting")),
         "FILTER(TYPE=SPENCER,WIDTH=21,EXTEND=MSEREWEIGHT) SALES / SP\n",
         "filter(type=spe,width=21,extend=mse) sales / sp\n", {"SP"}},
        {"centred n x m writes TYPE=FLAT",
         Filter("Centered (n x m)", "F",
                [](DialogDriver& d) {
                    // Width returns a step instead of performing it, so it is called with the
                    // driver at once, and the second dimension is filled in after it.
                    Width("3", "Rescale weights")(d);
                    d.SetText("by", "12");
                }),
         "FILTER(TYPE=FLAT,WIDTH=3,BY=12,EXTEND=RESCALE) SALES / F\n",
         "filter(type=flat,width=3,by=12,extend=rescale) sales / f\n", {"F"}},
        {"centred flat over a range, ends extended by zeros",
         Filter("Centered (flat)", "C5",
                [](DialogDriver& d) {
                    Width("5", "Extend data with zeros")(d);
                    // With a range the text gives both dates where the other cases have "/", and
                    // the output name follows them.
                    d.SetText("start", "1991:1");
                    d.SetText("end", "1999:12");
                }),
         "FILTER(TYPE=CENTERED,WIDTH=5,EXTEND=ZEROS) SALES 1991:01 1999:12 C5\n",
         "filter(type=centered,width=5,extend=zeros) sales 1991:1 1999:12 c5\n", {"C5"}},
        {"lagging flat", Filter("Lagging (flat)", "LF", Width("4", "Truncate output")),
         "FILTER(TYPE=LAGGING,WIDTH=4) SALES / LF\n", "filter(type=lag,width=4) sales / lf\n", {"LF"}},
        {"Hodrick-Prescott with an empty tuning writes no EXTEND",
         Filter("Hodrick-Prescott", "HP", [](DialogDriver& d) { d.SetText("tuning", ""); }), "FILTER(TYPE=HP) SALES / HP\n",
         "filter(type=hp) sales / hp\n", {"HP"}},
        {"Hodrick-Prescott tuned", Filter("Hodrick-Prescott", "HP", [](DialogDriver& d) { d.SetText("tuning", "14400"); }),
         "FILTER(TYPE=HP,TUNING=14400) SALES / HP\n", "filter(type=hp,tuning=14400) sales / hp\n", {"HP"}},
        {"trend and seasonal removed",
         Filter("OLS Trend/Seasonal Removal", "R",
                [](DialogDriver& d) {
                    // The boxes are clicked only if they are off, so both end up checked whatever
                    // came before. The next case relies on that: its single click on "trend" turns
                    // it off and leaves the seasonal alone.
                    if (!d.Checked("trend")) d.Click("trend");
                    if (!d.Checked("seasonal")) d.Click("seasonal");
                }),
         "FILTER(REMOVE=BOTH) SALES / R\n", "filter(remove=both) sales / r\n", {"R"}},
        {"the seasonal alone removed",
         Filter("OLS Trend/Seasonal Removal", "R", [](DialogDriver& d) { d.Click("trend"); }),
         "FILTER(REMOVE=SEASONAL) SALES / R\n", "filter(remove=seasonal) sales / r\n", {"R"}},
    };
    // The last list in a case names the series compared after both runs. Among the pairs, the
    // weights 1,2,1 with UNITSUM are divided by their sum of 4 and must match the typed
    // .25,.5,.25.
    ExpectGoldenCases(RunFilterDialog, kData, cases);
}

TEST_F(FilterWizard, ShowsTheControlsOfTheTypeAndKeepsItsChoices) {
    // This run exists for the choices it leaves behind; its width 9, second dimension 4 and end
    // treatment are read back in the run that follows.
    Open(RunFilterDialog, kData, Filter("Centered (n x m)", "F", [](DialogDriver& d) {
        Width("9", "Rescale weights")(d);
        d.SetText("by", "4");
    }));
    Open(RunFilterDialog, kData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("type"), "Centered (n x m)");
        EXPECT_EQ(d.Text("width"), "9");
        EXPECT_EQ(d.Text("by"), "4");
        EXPECT_EQ(d.Text("ends"), "Rescale weights");
        // The focus is on the type once a series is preselected (the one of the last run
        // is not remembered by this wizard; one of two series is not chosen).
        struct Shown {
            // One row per type tried, with a flag for each group of fields that should be
            // reachable under it.
            const char* type;
            bool width, by, tuning, components, weights;
        };
        // The order moves between types with different fields, so each pick has to hide the
        // previous type's fields as well as show its own.
        for (const Shown s : {Shown{"Centered (flat)", true, false, false, false, false},
                              Shown{"Centered (n x m)", true, true, false, false, false},
                              Shown{"Hodrick-Prescott", false, false, true, false, false},
                              Shown{"Henderson", true, false, false, false, false},
                              Shown{"Lagging (input weights)", false, false, false, false, true},
                              Shown{"OLS Trend/Seasonal Removal", false, false, false, true, false}}) {
            d.Pick("type", s.type);
            EXPECT_EQ(d.Reachable("width"), s.width) << s.type;
            // The end treatment goes with the width and has no flag of its own: Hodrick-Prescott,
            // the input weights and the removal show neither.
            EXPECT_EQ(d.Reachable("ends"), s.width) << s.type;
            EXPECT_EQ(d.Reachable("by"), s.by) << s.type;
            EXPECT_EQ(d.Reachable("tuning"), s.tuning) << s.type;
            // "trend" stands for the component boxes here; "seasonal" is not looked at separately.
            EXPECT_EQ(d.Reachable("trend"), s.components) << s.type;
            EXPECT_EQ(d.Reachable("weights"), s.weights) << s.type;
            EXPECT_EQ(d.Reachable("unitSum"), s.weights) << s.type;
        }
        d.Cancel();
    });
    // The last run was cancelled, so no text may be left in the window however many types were
    // tried.
    EXPECT_EQ(scope.window.text, "");
}

// SALES filtered by a type into S, as the error cases start.
Form Filtered(const char* type) { return {{"input", "SALES"}, {"output", "S"}, {"type", type}}; }

TEST_F(FilterWizard, RefusesWidthsAndWeightsItCannotWrite) {
    // The base has the smallest width accepted, 5. Width 4 breaks both halves of the rule and 6
    // just the parity, so the odd check is tested on its own.
    ExpectAlerts(RunFilterDialog, kData, Filtered("Henderson").Then({{"width", "5"}}),
                 {
                     {"width", "4", "Henderson MA must have odd width >= 5"},
                     {"width", "6", "Henderson MA must have odd width >= 5"},
                     {"output", "", "Name must be provided"},
                 });
    // The field of each type.
    const struct {
        // A form that fits the type, from which the row changes a single field. The types have
        // different fields, so they cannot share one base as the Henderson rows do.
        Form base;
        AlertRow row;
    } types[] = {
        {Filtered("Spencer").Then({{"width", "15"}}), {"width", "17", "Spencer MA must be width 15 or 21"}},
        {Filtered("Centered (flat)"), {"width", "", "Value must be provided"}},
        {Filtered("Centered (n x m)").Then({{"width", "3"}}), {"by", "0", "Value is too Small"}},
        {Filtered("Hodrick-Prescott"), {"tuning", "0.5", "Value is too Small"}},
        {Filtered("Lagging (input weights)"),
         {"weights", "0.5 1e-3", "Ill-Formatted Number. Note: you can't use expressions here"}},
        // Nothing to remove.
        {Filtered("OLS Trend/Seasonal Removal").Then({{"trend", kOn}, {"seasonal", kOff}}),
         {"trend", kOff, "Choose Component(s) to Remove"}},
    };
    // The rows are tried one at a time. Spencer's 17 is odd and above 5, so it would pass the
    // Henderson rule and shows that the check depends on the type; the removal row turns off the
    // last component left.
    for (const auto& t : types) ExpectAlerts(RunFilterDialog, kData, t.base, {t.row});
}

}  // namespace
