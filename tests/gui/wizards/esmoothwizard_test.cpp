// Statistics > Exponential Smoothing worked through its controls: each text against its
// golden text, then run beside the same ESMOOTH typed by hand, with the same fit.
#include <gtest/gtest.h>

#include "wizards/esmoothwizard.h"
#include "tests/gui/modelwizard_fixture.h"

using namespace wizardtest;

namespace {

// Drives the exponential smoothing dialog on a quarterly series and on an undated one, comparing
// the ESMOOTH line it writes and the fit that line gives with a typed instruction. The dialog
// remembers its forms and weights, so scripts call Fresh before making their own choices, and the
// refusal test starts from the same values through kFresh. The probes read %rss after the run, and
// forecasts where there are any. The series has a trend, a wave repeating about every 4 entries
// (1.5708 is close to half of pi) and a slower one, so trend and seasonal forms have something to
// fit.
constexpr const char* kQuarterly =
    "calendar(q) 1980 1\n"
    "allocate 2004:4\n"
    "set s = 10 + 0.1*t + sin(1.5708*t) + 0.3*sin(0.9*t)\n";
constexpr const char* kFitProbe = "display *.######## %rss\n";

// The forms, "Estimate" and the weights remembered from the case before start as a fresh
// wizard's.
const Form kFresh = {{"trendLinear", kOn},   {"seasonalAdditive", kOn}, {"estimate", kOff},        {"initial", kOff},
                     {"level", "0.9"},       {"trendWeight", "0.1"},    {"seasonalWeight", "0.1"}, {"steps", ""},
                     {"trendNone", kOn},     {"seasonalNone", kOn}};
// Trend and seasonal both appear twice in kFresh, switched on before the weights and set to none
// at the end. The last setting wins, so a script starts without either form but with all three
// weights filled in.
void Fresh(DialogDriver& d) { kFresh.EnterIn(d); }

class ESmoothWizard : public ModelWizardTest {};

TEST_F(ESmoothWizard, WritesEachFormsTextAndItSmoothsAsTheInstructionByHand) {
    CheckCases(RunESmoothDialog, kQuarterly, kFitProbe,
               {
                   {"no trend, no seasonal, the level weight given",
                    [](DialogDriver& d) {
                        // Must come before the script's own choices, since it would overwrite
                        // them.
                        Fresh(d);
                        d.Pick("series", "S");
                        d.OK();
                    },
                    "ESMOOTH(ALPHA=0.9) S\n", "esmooth(alpha=.9) s\n"},
                   {"a trend chosen by the program checks Estimate and writes neither it nor a weight",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick("series", "S");
                        d.Click("trendSelect");
                        // Letting the program choose the trend needs an estimation, so the dialog
                        // checks the box itself and closes the weight fields. The 0.9 that Fresh
                        // entered must then stay out of the text.
                        EXPECT_TRUE(d.Checked("estimate"));
                        EXPECT_FALSE(d.Reachable("level"));
                        d.OK();
                    },
                    "ESMOOTH(TREND=SELECT) S\n", "esmooth(trend=select) s\n"},
                   {"linear trend, additive seasonal, estimated within [0,1]: no span on a quarterly calendar",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick("series", "S");
                        d.Click("trendLinear");
                        d.Click("seasonalAdditive");
                        // The quarterly calendar already gives the seasonal span of 4, so the
                        // dialog has no reason to ask for it.
                        EXPECT_FALSE(d.Shown("span"));
                        // Constraining the weights has a meaning only while they are estimated, so
                        // "estimate" has to be clicked before "constrain" can be.
                        EXPECT_FALSE(d.Reachable("constrain"));
                        d.Click("estimate");
                        d.Click("constrain");
                        d.OK();
                    },
                    "ESMOOTH(TREND=LINEAR,SEASONAL=ADDITIVE,ESTIMATE,CONSTRAIN) S\n",
                    "esmooth(constrain,estimate,seasonal=additive,trend=linear) s\n"},
                   {"all three weights, start-of-sample initial values, output series and a range",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick("series", "S");
                        d.Click("trendLinear");
                        d.Click("seasonalMultiplicative");
                        // Each weight differs from its Fresh value and from the others, so a swap
                        // between ALPHA, GAMMA and DELTA would show in the text.
                        d.SetText("level", "0.5");
                        d.SetText("trendWeight", "0.2");
                        d.SetText("seasonalWeight", "0.3");
                        d.Click("initial");
                        // The three output names are typed, not picked, since none of these series
                        // exists yet. They make the option list long enough for the golden text to
                        // break it with $ and go on in the next line.
                        d.TypeCombo("fitted", "FIT");
                        d.TypeCombo("factors", "FAC");
                        d.TypeCombo("residuals", "RES");
                        d.SetText("start", "1981:1");
                        d.SetText("end", "2003:4");
                        d.OK();
                    },
                    "ESMOOTH(TREND=LINEAR,SEASONAL=MULTIPLICATIVE,ALPHA=0.5,GAMMA=0.2,DELTA=0.3,INITIAL=START,"
                    "FITTED=FIT,RESIDS=RES,$\n FACTORS=FAC) S 1981:01 2003:04\n",
                    "esmooth(trend=linear,seasonal=multiplicative,alpha=.5,gamma=.2,delta=.3,initial=start,fitted=fit,"
                    "resids=res,factors=fac) s 1981:01 2003:04\n"},
               });
    // The data end at 2004:4, so eight steps run from 2005:1 to 2006:4. The probe displays the
    // first and the last forecast, and the last would be missing if fewer steps were made.
    CheckCases(RunESmoothDialog, kQuarterly, "display *.######## f(2005:1) f(2006:4) %rss\n",
               {
                   {"eight steps of forecasts",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick("series", "S");
                        d.Click("trendLinear");
                        d.TypeCombo("forecasts", "F");
                        // The wizard writes the forecast series and the steps as options, while
                        // the typed version gives them as "/ f 8" after the series; the probe must
                        // not tell them apart.
                        d.SetText("steps", "8");
                        d.OK();
                    },
                    "ESMOOTH(TREND=LINEAR,ALPHA=0.9,GAMMA=0.1,FORECAST=F,STEPS=8) S\n",
                    "esmooth(trend=linear,alpha=.9,gamma=.1) s / f 8\n"},
               });
}

TEST_F(ESmoothWizard, RefusesWhatCannotRunAndStaysOpen) {
    // The second series leaves the dialog without an obvious choice once the series field is
    // blank, and MM is a taken name that is not a series.
    const std::string data = std::string(kQuarterly) + "declare rectangular mm\nset s2 = s\n";
    const Form base = kFresh.Then({{"series", "S"}});
    // The rows change one field of a form that is otherwise valid. For steps without a forecast
    // series the fourth string names "forecasts", the field still to be filled.
    ExpectAlerts(RunESmoothDialog, data, base,
                 {
                     {"series", "", "Please Select a Series"},  // no series among two
                     {"level", "2.5", "Value is too Large"},
                     {"steps", "8", "Name must be provided", "forecasts"},
                     {"steps", "2.5", "Ill-Formatted Number"},
                     {"fitted", "MM", "MM is already in use as a RECTANGULAR"},
                 });
    // A blank trend weight for a trend.
    ExpectAlerts(RunESmoothDialog, data, base.Then({{"trendLinear", kOn}}), {{"trendWeight", "", "Value must be provided"}});
}

TEST_F(ESmoothWizard, AsksTheSpanOnACalendarWithoutSeasons) {
    // There is no CALENDAR line, so a seasonal length cannot be derived and has to be entered. The
    // sine again repeats about every 4 entries, which is the span the second case gives.
    const std::string data = "allocate 48\nset s = 5 + sin(1.5708*t) + 0.02*t\n";
    CheckRefusals(RunESmoothDialog, data,
                  {{"a seasonal form without a span",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick("series", "S");
                        // Without a seasonal form the span is not needed even here; it appears
                        // with the click on the additive form.
                        EXPECT_FALSE(d.Shown("span"));
                        d.Click("seasonalAdditive");
                        EXPECT_TRUE(d.Shown("span"));
                        // Blanked explicitly, so the refusal does not depend on what the field
                        // held before.
                        d.SetText("span", "");
                    },
                    "Value must be provided", "span"}});
    CheckCases(RunESmoothDialog, data, kFitProbe,
               {{"the span written after the forms",
                 [](DialogDriver& d) {
                     Fresh(d);
                     d.Pick("series", "S");
                     d.Click("seasonalAdditive");
                     d.SetText("span", "4");
                     d.OK();
                 },
                 "ESMOOTH(SEASONAL=ADDITIVE,SPAN=4,ALPHA=0.9,DELTA=0.1) S\n",
                 "esmooth(seasonal=additive,span=4,alpha=0.9,delta=0.1) s\n"}});
}

}  // namespace
