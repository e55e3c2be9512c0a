// Statistics > Exponential Smoothing worked through its controls: each text against its
// golden text, then run beside the same ESMOOTH typed by hand, with the same fit.
#include <gtest/gtest.h>

#include "wizards/esmoothwizard.h"
#include "tests/gui/modelwizard_fixture.h"

using namespace wizardtest;

namespace {

constexpr const char* kQuarterly =
    "calendar(q) 1980 1\n"
    "allocate 2004:4\n"
    "set s = 10 + 0.1*t + sin(1.5708*t) + 0.3*sin(0.9*t)\n";
constexpr const char* kFitProbe = "display *.######## %rss\n";

enum {
    kSeries = 4, kStart = 7, kEnd = 9, kTrendNone = 12, kTrendLinear = 13, kTrendSelect = 15, kSeasonalNone = 17,
    kSeasonalAdditive = 18, kSeasonalMultiplicative = 19, kSpan = 22, kEstimate = 24, kConstrain = 25, kLevel = 27,
    kTrendWeight = 29, kSeasonalWeight = 31, kInitial = 32, kSmoothed = 35, kFitted = 37, kResiduals = 39,
    kFactors = 41, kForecasts = 44, kSteps = 46
};

// The forms, "Estimate" and the weights remembered from the case before start as a fresh
// wizard's.
const Form kFresh = {{kTrendLinear, kOn},   {kSeasonalAdditive, kOn}, {kEstimate, kOff},        {kInitial, kOff},
                     {kLevel, "0.9"},       {kTrendWeight, "0.1"},    {kSeasonalWeight, "0.1"}, {kSteps, ""},
                     {kTrendNone, kOn},     {kSeasonalNone, kOn}};
void Fresh(DialogDriver& d) { kFresh.EnterIn(d); }

class ESmoothWizard : public ModelWizardTest {};

TEST_F(ESmoothWizard, WritesEachFormsTextAndItSmoothsAsTheInstructionByHand) {
    CheckCases(RunESmoothDialog, kQuarterly, kFitProbe,
               {
                   {"no trend, no seasonal, the level weight given",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick(kSeries, "S");
                        d.OK();
                    },
                    "ESMOOTH(ALPHA=0.9) S\n", "esmooth(alpha=.9) s\n"},
                   {"a trend chosen by the program checks Estimate and writes neither it nor a weight",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick(kSeries, "S");
                        d.Click(kTrendSelect);
                        EXPECT_TRUE(d.Checked(kEstimate));
                        EXPECT_FALSE(d.Reachable(kLevel));
                        d.OK();
                    },
                    "ESMOOTH(TREND=SELECT) S\n", "esmooth(trend=select) s\n"},
                   {"linear trend, additive seasonal, estimated within [0,1]: no span on a quarterly calendar",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick(kSeries, "S");
                        d.Click(kTrendLinear);
                        d.Click(kSeasonalAdditive);
                        EXPECT_FALSE(d.Shown(kSpan));
                        EXPECT_FALSE(d.Reachable(kConstrain));
                        d.Click(kEstimate);
                        d.Click(kConstrain);
                        d.OK();
                    },
                    "ESMOOTH(TREND=LINEAR,SEASONAL=ADDITIVE,ESTIMATE,CONSTRAIN) S\n",
                    "esmooth(constrain,estimate,seasonal=additive,trend=linear) s\n"},
                   {"all three weights, start-of-sample initial values, output series and a range",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick(kSeries, "S");
                        d.Click(kTrendLinear);
                        d.Click(kSeasonalMultiplicative);
                        d.SetText(kLevel, "0.5");
                        d.SetText(kTrendWeight, "0.2");
                        d.SetText(kSeasonalWeight, "0.3");
                        d.Click(kInitial);
                        d.TypeCombo(kFitted, "FIT");
                        d.TypeCombo(kFactors, "FAC");
                        d.TypeCombo(kResiduals, "RES");
                        d.SetText(kStart, "1981:1");
                        d.SetText(kEnd, "2003:4");
                        d.OK();
                    },
                    "ESMOOTH(TREND=LINEAR,SEASONAL=MULTIPLICATIVE,ALPHA=0.5,GAMMA=0.2,DELTA=0.3,INITIAL=START,"
                    "FITTED=FIT,RESIDS=RES,$\n FACTORS=FAC) S 1981:01 2003:04\n",
                    "esmooth(trend=linear,seasonal=multiplicative,alpha=.5,gamma=.2,delta=.3,initial=start,fitted=fit,"
                    "resids=res,factors=fac) s 1981:01 2003:04\n"},
               });
    CheckCases(RunESmoothDialog, kQuarterly, "display *.######## f(2005:1) f(2006:4) %rss\n",
               {
                   {"eight steps of forecasts",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick(kSeries, "S");
                        d.Click(kTrendLinear);
                        d.TypeCombo(kForecasts, "F");
                        d.SetText(kSteps, "8");
                        d.OK();
                    },
                    "ESMOOTH(TREND=LINEAR,ALPHA=0.9,GAMMA=0.1,FORECAST=F,STEPS=8) S\n",
                    "esmooth(trend=linear,alpha=.9,gamma=.1) s / f 8\n"},
               });
}

TEST_F(ESmoothWizard, RefusesWhatCannotRunAndStaysOpen) {
    const std::string data = std::string(kQuarterly) + "declare rectangular mm\nset s2 = s\n";
    const Form base = kFresh.Then({{kSeries, "S"}});
    ExpectAlerts(RunESmoothDialog, data, base,
                 {
                     {kSeries, "", "Please Select a Series"},  // no series among two
                     {kLevel, "2.5", "Value is too Large"},
                     {kSteps, "8", "Name must be provided", kForecasts},
                     {kSteps, "2.5", "Ill-Formatted Number"},
                     {kFitted, "MM", "MM is already in use as a RECTANGULAR"},
                 });
    // A blank trend weight for a trend.
    ExpectAlerts(RunESmoothDialog, data, base.Then({{kTrendLinear, kOn}}), {{kTrendWeight, "", "Value must be provided"}});
}

TEST_F(ESmoothWizard, AsksTheSpanOnACalendarWithoutSeasons) {
    const std::string data = "allocate 48\nset s = 5 + sin(1.5708*t) + 0.02*t\n";
    CheckRefusals(RunESmoothDialog, data,
                  {{"a seasonal form without a span",
                    [](DialogDriver& d) {
                        Fresh(d);
                        d.Pick(kSeries, "S");
                        EXPECT_FALSE(d.Shown(kSpan));
                        d.Click(kSeasonalAdditive);
                        EXPECT_TRUE(d.Shown(kSpan));
                        d.SetText(kSpan, "");
                    },
                    "Value must be provided", kSpan}});
    CheckCases(RunESmoothDialog, data, kFitProbe,
               {{"the span written after the forms",
                 [](DialogDriver& d) {
                     Fresh(d);
                     d.Pick(kSeries, "S");
                     d.Click(kSeasonalAdditive);
                     d.SetText(kSpan, "4");
                     d.OK();
                 },
                 "ESMOOTH(SEASONAL=ADDITIVE,SPAN=4,ALPHA=0.9,DELTA=0.1) S\n",
                 "esmooth(seasonal=additive,span=4,alpha=0.9,delta=0.1) s\n"}});
}

}  // namespace
