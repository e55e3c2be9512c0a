// Data/Graphics > Transformations and Data/Graphics > Differencing worked through their
// controls: each text is compared with its golden text, then run beside the same
// transformation typed by hand, and both must leave the same values in the new series.
#include <gtest/gtest.h>

#include "wizards/wizardbase.h"
#include "wizards/transformwizard.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// An undated workspace of 120 entries: x (positive), y.
constexpr const char* kData =
    "allocate 120\n"
    "set x = 3 + sin(0.3*t) + 0.01*t\n"
    "set y = cos(0.7*t)\n";
// The dated counterpart of kData: 1990:1 to 2001:12 gives 144 monthly entries, and the calendar
// itself supplies the seasonal span that the undated workspace has to be told.
constexpr const char* kMonthly =
    "calendar(m) 1990:1\n"
    "allocate 2001:12\n"
    "set x = 3 + sin(0.5236*t) + 0.01*t\n"
    "set y = cos(0.7*t)\n";
// Appended to kData in the refusal test, so that the name MM is already held by something that is
// not a series.
constexpr const char* kMatrix = "declare rectangular mm\ncompute mm = %identity(2)\n";

// Adds nothing to WizardTest, but gives these tests a suite name of their own; DifferWizard below
// has a test called RefusesWhatCannotRunAndStaysOpen too.
class TransformWizard : public WizardTest {};

// Picks the transformation, its source and the new name.
std::function<void(DialogDriver&)> Make(const char* how, const char* from, const char* created, const char* start = "",
                                        const char* end = "") {
    // The script runs after Make has returned, and the capture copies the pointers, not the
    // characters, so the arguments must be literals or other text that outlives the case.
    return [=](DialogDriver& d) {
        d.Pick("how", how);
        if (*from) d.Pick("from", from);
        d.TypeCombo("create", created);
        // Both ends are typed even when they are empty, so a case without a range states a blank
        // one instead of relying on what the dialog opens with.
        d.SetText("start", start);
        d.SetText("end", end);
        d.OK();
    };
}

// The golden text fixes the exact spelling the wizard writes, while the hand version only has to
// mean the same, hence its other abbreviations and spacing. Partial sums show it: a start of 10
// and a blank end are written as 10 *, and the hand version says 10 120 because the workspace has
// 120 entries.
TEST_F(TransformWizard, WritesSetDiffAndAccumThatRunAsTheSameByHand) {
    const std::vector<GoldenCase> cases = {
        {"log", Make("Log", "X", "LX"), "SET LX = LOG(X)\n", "set lx = log(x)\n", {"LX"}},
        {"square root over a range", Make("Square Root", "X", "RX", "5", "50"), "SET RX 5 50 = SQRT(X)\n",
         "set rx 5 50 = sqrt(x)\n", {"RX"}},
        {"difference from entry 2 to 100", Make("Difference", "X", "DX", "2", "100"), "SET DX 2 100 = X-X{1}\n",
         "set dx 2 100 = x - x{1}\n", {"DX"}},
        {"growth rate", Make("Growth Rate", "X", "GX"), "SET GX = (X/X{1}-1)\n", "set gx = x/x{1} - 1\n", {"GX"}},
        {"removed mean", Make("Removed Mean", "X", "XC"), "DIFF(CENTER) X / XC\n", "difference(cen) x / xc\n", {"XC"}},
        {"partial sums from entry 10", Make("Partial Sums (Accumulation)", "Y", "AY", "10", ""), "ACCUM Y 10 * AY\n",
         "accumulate y 10 120 ay\n", {"AY"}},
        {"a typed formula over an existing series",
         [](DialogDriver& d) {
             // No transformation is picked here, so the case relies on the dialog opening with the
             // formula. Y is both read and replaced: the two runs agree only if each starts from
             // the original Y, since a second pass over the result would give 4*x+y instead of
             // 2*x+y.
             EXPECT_TRUE(d.Reachable("formula"));
             d.TypeCombo("create", "y");
             d.SetText("formula", "x*2+y");
             d.OK();
         },
         "SET Y = x*2+y\n", "set y = 2*x + y\n", {"Y"}},
    };
    ExpectGoldenCases(RunTransformDialog, kData, cases);
}

TEST_F(TransformWizard, OpensOnTheFormulaWhateverWasChosenBefore) {
    // Accepted with Log, so that the second dialog has an earlier choice it could wrongly come
    // back with.
    Open(RunTransformDialog, kData, Make("Log", "X", "LX"));
    Open(RunTransformDialog, kData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("how"), "General-Input Formula");
        EXPECT_TRUE(d.Shown("formula"));
        d.Pick("how", "Square Root");
        EXPECT_FALSE(d.Shown("formula"));
        d.Cancel();
    });
    // The second dialog was cancelled, so nothing may be in the window, not even the SET line of
    // the first.
    EXPECT_EQ(scope.window.text, "");
}

TEST_F(TransformWizard, RefusesWhatCannotRunAndStaysOpen) {
    // Each row below changes one field of an otherwise acceptable form. The start of 50 is there
    // for the last row, where an end of 40 falls before it; an empty expected alert leaves the
    // wording open.
    const std::string data = std::string(kData) + kMatrix;
    // The formula the wizard opens on.
    ExpectAlerts(RunTransformDialog, data, {{"create", "Z"}, {"formula", "x"}, {"start", "50"}},
                 {
                     {"create", "", "Name must be provided"},
                     {"create", "MM", "MM is already in use as a RECTANGULAR"},
                     {"formula", "", "This field must not be empty"},
                     {"formula", "x+(", ""},  // the compiler's message
                     {"end", "40", "Date Too Small"},
                 });
    // A separate form is needed because the source series belongs to transformations such as Log,
    // not to the typed formula.
    ExpectAlerts(RunTransformDialog, data, {{"how", "Log"}, {"from", "X"}, {"create", "LX"}},
                 {{"from", "", "Please Select a Series"}});
}

// ---- Differencing ----

std::function<void(DialogDriver&)> Differ(const char* type, const char* output,
                                          const std::function<void(DialogDriver&)>& more = nullptr) {
    return [=](DialogDriver& d) {
        d.Pick("input", "X");
        d.Pick("type", type);
        d.TypeCombo("output", output);
        // Runs after the type is picked, because the type decides which fields are shown, and
        // before OK. The function object is copied into the script, so a lambda passed as a
        // temporary survives; without one the call is skipped, as calling an empty std::function
        // throws.
        if (more) more(d);
        d.OK();
    };
}

class DifferWizard : public WizardTest {};

TEST_F(DifferWizard, WritesDiffThatRunsAsTheSameDifferencesByHand) {
    // The order of these cases matters, because the dialog keeps numbers from one run to the next:
    // the span reads 12 only until a later case types another, and the padding case expects the
    // fraction of the case before it.
    const std::vector<GoldenCase> undated = {
        {"one regular, blank dates", Differ("One Regular", "DX"), "DIFF X / DX\n", "difference x / dx\n", {"DX"}},
        {"two regular", Differ("Two Regular", "D2"), "DIFF(DIFFS=2) X / D2\n", "dif(d=2) x / d2\n", {"D2"}},
        {"one seasonal asks the span off a periods-a-year calendar, 12 the first time",
         Differ("One Seasonal", "SX", [](DialogDriver& d) { EXPECT_EQ(d.Text("span"), "12"); }),
         "DIFF(SDIFFS=1,SPAN=12) X / SX\n", "dif(sdiffs=1,span=12) x / sx\n", {"SX"}},
        {"one regular and one seasonal of span 4 over a range",
         Differ("One Regular, One Seasonal", "RS",
                [](DialogDriver& d) {
                    // One regular difference and one of span 4 reach back 1 + 4 = 5 entries, so
                    // the range from 10 to 100 has all the earlier values it needs.
                    d.SetText("span", "4");
                    d.SetText("start", "10");
                    d.SetText("end", "100");
                }),
         "DIFF(DIFFS=1,SDIFFS=1,SPAN=4) X 10 100 RS\n", "dif(d=1,sdi=1,spa=4) x 10 100 rs\n", {"RS"}},
        {"other numbers",
         Differ("Other", "OX",
                [](DialogDriver& d) {
                    d.SetText("regular", "2");
                    d.SetText("seasonal", "1");
                    d.SetText("span", "6");
                }),
         "DIFF(DIFFS=2,SDIFFS=1,SPAN=6) X / OX\n", "dif(d=2,sdiffs=1,span=6) x / ox\n", {"OX"}},
        {"other with no differences writes no options",
         Differ("Other", "OX",
                [](DialogDriver& d) {
                    d.SetText("regular", "0");
                    d.SetText("seasonal", "0");
                    // The span stays on show although no seasonal difference is asked for, yet
                    // SPAN= is dropped together with the two zero counts and a bare DIFF remains.
                    EXPECT_TRUE(d.Shown("span"));
                }),
         "DIFF X / OX\n", "dif x / ox\n", {"OX"}},
        {"fractional below 0",
         Differ("Fractional", "FX", [](DialogDriver& d) { d.SetText("fraction", "-0.4"); }),
         "DIFF(FRACTION=-0.4) X / FX\n", "dif(d=-.4) x / fx\n", {"FX"}},
        {"fractional with a padding",
         Differ("Fractional", "FX",
                [](DialogDriver& d) {
                    // Left from the previous case, which has to run first.
                    EXPECT_EQ(d.Text("fraction"), "-0.4");
                    d.SetText("fraction", "0.3");
                    d.SetText("padding", "1");
                }),
         "DIFF(FRACTION=0.3,PADDING=1) X / FX\n", "dif(d=.3,pad=1) x / fx\n", {"FX"}},
    };
    ExpectGoldenCases(RunDifferDialog, kData, undated);
    // On a monthly calendar the span is the calendar's: not asked, not written.
    const std::vector<GoldenCase> monthly = {
        {"one seasonal, monthly",
         Differ("One Seasonal", "SX", [](DialogDriver& d) { EXPECT_FALSE(d.Shown("span")); }), "DIFF(SDIFFS=1) X / SX\n",
         "dif(sdiffs=1) x / sx\n", {"SX"}},
    };
    ExpectGoldenCases(RunDifferDialog, kMonthly, monthly);
}

TEST_F(DifferWizard, ShowsTheFieldsOfTheTypeAndStartsOnOneRegular) {
    Open(RunDifferDialog, kData, [](DialogDriver& d) {
        EXPECT_EQ(d.Text("type"), "One Regular");
        struct Shown {
            const char* type;
            bool other, fractional, span;
        };
        // All the types are picked in one open dialog, so a row also checks that the fields of the
        // row before have gone: Fractional must hide the counts and the span that Other has just
        // shown. Streaming the type names the failing row, since EXPECT does not stop the loop.
        for (const Shown s : {Shown{"One Regular", false, false, false}, Shown{"Two Regular", false, false, false},
                              Shown{"One Seasonal", false, false, true}, Shown{"Other", true, false, true},
                              Shown{"Fractional", false, true, false}}) {
            d.Pick("type", s.type);
            EXPECT_EQ(d.Shown("regular"), s.other) << s.type;
            EXPECT_EQ(d.Shown("seasonal"), s.other) << s.type;
            EXPECT_EQ(d.Shown("fraction"), s.fractional) << s.type;
            EXPECT_EQ(d.Shown("padding"), s.fractional) << s.type;
            EXPECT_EQ(d.Shown("span"), s.span) << s.type;
        }
        d.Cancel();
    });
}

// X differenced by a type into a series, as the error cases start.
Form Differenced(const char* type, const char* output) { return {{"input", "X"}, {"type", type}, {"output", output}}; }

TEST_F(DifferWizard, RefusesWhatCannotRunAndStaysOpen) {
    ExpectAlerts(RunDifferDialog, kData, Differenced("Fractional", "FX").Then({{"fraction", "0.5"}}),
                 {
                     {"fraction", "1.5", "Value is too Large"},
                     {"fraction", "", "Value must be provided"},
                     {"output", "", "Name must be provided"},
                 });
    // This needs the undated workspace: on a monthly calendar the span is not shown and could not
    // be left empty.
    ExpectAlerts(RunDifferDialog, kData, Differenced("One Seasonal", "SX"), {{"span", "", "Value must be provided"}});
    // The base form is complete, so an alert can come only from the changed field. The limits
    // differ: a span of 0 is refused, while a count of 0 is accepted in the golden cases and is
    // refused from -1 down.
    ExpectAlerts(RunDifferDialog, kData, Differenced("Other", "OX").Then({{"regular", "1"}, {"seasonal", "1"}, {"span", "12"}}),
                 {
                     {"span", "0", "Value is too Small"},
                     {"regular", "-1", "Value is too Small"},
                 });
}

}  // namespace
