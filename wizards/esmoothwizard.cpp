/*
 * Runs the modal exponential smoothing dialog and composes one ESMOOTH instruction from it. The
 * chosen trend and seasonal forms are kept in trend_ and seasonal_, which the radio events update
 * and which decide the controls shown, the checks made and the options written. Each handled event
 * ends in UpdateControls, so dependent controls follow the current forms. Validate and OnClose
 * read the numeric fields with the same bounds, and the two must be kept in step. OnClose also
 * stores the choices that the next OnInit restores.
 */
#include "wizards/esmoothwizard.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "wizards/regwizard.h"
#include "core/calendar.h"
#include "core/uicallbacks.h"
#include "framework/fields.h"
#include "core/state.h"
#include "platform/gui/dialogwindow.h"

namespace {

// The four radio buttons of each form are numbered consecutively from its None button: 12 to 15
// for the trend, 17 to 20 for the seasonal. Only the first is named, and code adds the form's
// number to it, so the numbers after it must stay reserved.
enum ESmoothItem {
    kSeries = 4, kStart = 7, kStartSpin = 8, kEnd = 9, kEndSpin = 10, kTrendGroup = 11, kTrendNone = 12,
    kSeasonalGroup = 16, kSeasonalNone = 17, kSpanLabel = 21, kSpan = 22, kWeightsGroup = 23, kEstimate = 24,
    kConstrain = 25, kLevel = 27, kTrendWeight = 29, kSeasonalWeight = 31, kInitial = 32, kOutputGroup = 33,
    kSmoothed = 35, kFitted = 37, kResiduals = 39, kFactors = 41, kForecastGroup = 42, kForecasts = 44, kSteps = 46
};

// The forms: 0 none, 1 and 2 the two named forms, 3 chosen by the program.
constexpr int kProgramSelected = 3;

// The initial values are what the first dialog shows. Forms are stored as radio offsets 0 to 3,
// and steps of 0 stands for no forecasts.
struct ESmoothChoices {
    int trend = 0, seasonal = 0;
    double level = 0.9, trendWeight = 0.1, seasonalWeight = 0.1;
    long steps = 0, span = 12;
    int estimate = 0, constrain = 0, initial = 0;
};

const dlg::DialogTable& ESmoothDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    using dlg::EnableWhen;
    // The weights are typed unless they are estimated, a form's weight only with that form.
    const dlg::Rule given = EnableWhen(kEstimate, {0});
    // The condition is on the None button being off, so the rule covers the other three forms at
    // once.
    const dlg::Rule withTrend = EnableWhen(kTrendNone, {0});
    const dlg::Rule withSeasonal = EnableWhen(kSeasonalNone, {0});
    // The trailing pack lets a row carry as many rules as it needs: the level has one, while the
    // trend and seasonal weights have two.
    const auto weight = [](int item, const char* label, const char* name, auto... rules) {
        return dlg::DialogRow(item, Kind::Edit, label, name, Place::LabelBeside, dlg::LabelWidth(50), rules...);
    };
    const auto output = [](int item, const char* label, const char* name, auto... rules) {
        return dlg::DialogRow(item, Kind::Combo, label, name, Place::LabelBeside, dlg::LabelWidth(80), dlg::Width(70),
                              rules...);
    };
    static const dlg::DialogTable t(
        "Exponential Smoothing",
        {{kSeries, Kind::SeriesDrop, "Series", "series"},
         {kTrendGroup, Kind::Group, "Form for Trend", "trendGroup", dlg::Width(215)},
         {kTrendNone, Kind::Radio, "None", "trendNone"},
         {kTrendNone + 1, Kind::Radio, "Linear", "trendLinear"},
         {kTrendNone + 2, Kind::Radio, "Exponential", "trendExponential"},
         {kTrendNone + 3, Kind::Radio, "Program Selected", "trendSelect"},
         dlg::EndGroup(),
         {kWeightsGroup, Kind::Group, "Smoothing Parameters", "weightsGroup", dlg::Width(215)},
         {kEstimate, Kind::Check, "Estimate", "estimate"},
         {kConstrain, Kind::Check, "constrained to [0,1]", "constrain", Place::Beside, EnableWhen(kEstimate, {1})},
         weight(kLevel, "Level", "level", given),
         weight(kTrendWeight, "Trend", "trendWeight", given, withTrend),
         weight(kSeasonalWeight, "Seasonal", "seasonalWeight", given, withSeasonal),
         {kInitial, Kind::Check, "Use Only Start-of-Sample Data to Initialize Recursions", "initial"},
         dlg::EndGroup(),
         dlg::NextColumn(),
         {RangeGroup(5)},
         {kSeasonalGroup, Kind::Group, "Form for Seasonal", "seasonalGroup", dlg::Width(240)},
         {kSeasonalNone, Kind::Radio, "None", "seasonalNone"},
         {kSeasonalNone + 1, Kind::Radio, "Additive", "seasonalAdditive"},
         {kSeasonalNone + 2, Kind::Radio, "Multiplicative", "seasonalMultiplicative"},
         {kSeasonalNone + 3, Kind::Radio, "Program Selected", "seasonalSelect"},
         dlg::EndGroup(),
         {kSpan, Kind::Edit, "Seasonal Span", "span", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(40)},
         {kOutputGroup, Kind::Group, "Output Series (In Sample)", "outputGroup", dlg::Width(240)},
         output(kSmoothed, "Smoothed Series to", "smoothed"),
         output(kFitted, "Fitted Values to", "fitted"),
         output(kResiduals, "Residuals to", "residuals"),
         output(kFactors, "Seasonal Factors to", "factors", withSeasonal),
         dlg::EndGroup(),
         {kForecastGroup, Kind::Group, "Forecasts (Out of Sample)", "forecastGroup", dlg::Width(240)},
         {kForecasts, Kind::Combo, "Forecasts to", "forecasts", Place::LabelBeside, dlg::Width(70)},
         {kSteps, Kind::Edit, "Steps to Forecast", "steps", Place::Beside, Place::LabelBeside, dlg::Width(40)},
         dlg::EndGroup()});
    return t;
}

class ESmoothDialogClass : public WizardDialogClass {
    ESmoothChoices& remembered = RememberedChoices<ESmoothChoices>();  // as the last OK left them
public:
    ESmoothDialogClass() : WizardDialogClass(ESmoothDialogTable()) {}

    void OnInit() override {
        for (const int group : {kTrendGroup, kSeasonalGroup, kWeightsGroup, kOutputGroup, kForecastGroup})
            SubclassItem(group);
        FillSeriesList(kSeries);
        for (const int item : {kSmoothed, kFitted, kResiduals, kFactors, kForecasts}) FillSeriesNames(item);
        seriesItem = kSeries;
        // Working copies: clicks change these and not the remembered choices, which are written in
        // OnClose.
        trend_ = remembered.trend;
        seasonal_ = remembered.seasonal;
        SetRadioGroup(kTrendNone, 4, trend_);
        SetRadioGroup(kSeasonalNone, 4, seasonal_);
        SetItemText(kLevel, FormattedNumber("%lg", remembered.level));
        SetItemText(kTrendWeight, FormattedNumber("%lg", remembered.trendWeight));
        SetItemText(kSeasonalWeight, FormattedNumber("%lg", remembered.seasonalWeight));
        // Zero steps leaves the field blank, which ReadWholeNumber turns back into 0.
        if (remembered.steps > 0) SetItemTextf(kSteps, "%ld", remembered.steps);
        SetItemTextf(kSpan, "%ld", remembered.span);
        SetCheck(kEstimate, remembered.estimate);
        SetCheck(kConstrain, remembered.constrain);
        SetCheck(kInitial, remembered.initial);
        // Without a periods-per-year calendar the seasonal span is not known: it is asked.
        spanAsked_ = context.calendar.type != kCalPeriodsPerYear;
        FocusItem(kSeries);
        // Must come last: it needs both forms and spanAsked_, and it may tick Estimate over the
        // remembered setting restored above.
        UpdateControls();
    }

    // A form the program selects is estimated; the table's rules then grey the weights.
    // The start-of-sample box needs a trend or a seasonal, the span a seasonal and a
    // calendar without its periods per year.
    void UpdateControls() {
        // As this runs after each handled event, Estimate cannot stay cleared while a form is
        // Program Selected. Going back to another form does not untick it.
        if (trend_ == kProgramSelected || seasonal_ == kProgramSelected) SetCheck(kEstimate, 1);
        EnableItem(kInitial, trend_ != 0 || seasonal_ != 0);
        ShowItem(kSpanLabel, spanAsked_ && seasonal_ != 0);
        ShowItem(kSpan, spanAsked_ && seasonal_ != 0);
    }

    int OnItemEvent(int item, int message, int code) override {
        // Notifications go to the base class alone and skip the form handling below.
        if (message == plat::kMsgNotify) return WizardDialogClass::OnItemEvent(item, message, code);
        // The offset from None is the form: item 14 gives 14 - 12 = 2, Exponential.
        if (item >= kTrendNone && item < kTrendNone + 4) {
            trend_ = item - kTrendNone;
            SetRadioGroup(kTrendNone, 4, trend_);
        } else if (item >= kSeasonalNone && item < kSeasonalNone + 4) {
            seasonal_ = item - kSeasonalNone;
            SetRadioGroup(kSeasonalNone, 4, seasonal_);
        }
        // Also needed for items that are not radio buttons, such as a click on Estimate while the
        // program selects a form.
        UpdateControls();
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!RequireSeries(kSeries)) return 0;
        double value = 0;
        // Typed weights matter only when nothing is estimated. A program-selected form has ticked
        // Estimate, so it skips these checks as well.
        if (!IsChecked(kEstimate)) {
            // The bounds differ by weight: 0 to 2 for the level, 0 upwards for the trend, 0 to 1
            // for the seasonal. OnClose repeats them.
            if (GetRealField(kLevel, &value, 0, 2, 1) < 0) return 0;
            // A weight the text needs is required (a blank one would leave it unwritten).
            if (trend_ != 0 && GetRealField(kTrendWeight, &value, 0, kNoBound, 1) < 0) return 0;
            if (seasonal_ != 0 && GetRealField(kSeasonalWeight, &value, 0, 1, 1) < 0) return 0;
        }
        // These outputs are optional, so a blank name passes.
        for (const int item : {kSmoothed, kFitted, kResiduals, kFactors})
            if (!CheckNewName(item, 0)) return 0;
        long steps = 0;
        // A blank entry gives 0 steps, which means no forecasts, and the forecast name is then not
        // asked for.
        if (!ReadWholeNumber(kSteps, 0, 0, steps)) return 0;
        if (steps > 0 && !CheckNewName(kForecasts, 1)) return 0;
        long span = 0;
        // The span is checked under the same condition that shows its field, so a hidden field
        // cannot hold up the dialog.
        if (spanAsked_ && seasonal_ != 0 && !ReadWholeNumber(kSpan, 1, 1, span)) return 0;
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        InstructionText options("ESMOOTH");
        remembered.trend = trend_;
        remembered.seasonal = seasonal_;
        remembered.estimate = IsChecked(kEstimate);
        const bool estimating = remembered.estimate;
        // Indexed by form number, so the order must match the radio buttons. Entry 0 is a
        // placeholder that the tests for a form above 0 keep from being read.
        static const char* const kTrends[] = {nullptr, "LINEAR", "EXPONENTIAL", "SELECT"};
        static const char* const kSeasonals[] = {nullptr, "ADDITIVE", "MULTIPLICATIVE", "SELECT"};
        if (trend_ > 0) options.Choice("TREND", kTrends[trend_]);
        if (seasonal_ > 0) options.Choice("SEASONAL", kSeasonals[seasonal_]);
        long whole = 0;
        if (spanAsked_ && seasonal_ != 0 && ReadWholeNumber(kSpan, 1, 1, whole)) {
            remembered.span = whole;
            options.Integer("SPAN", whole);
        }
        // With a program-selected form neither ESTIMATE nor a weight is written. Trend 3 with
        // seasonal 0, for example, gives TREND=SELECT alone, though estimating is still true and
        // CONSTRAIN may follow below.
        if (trend_ != kProgramSelected && seasonal_ != kProgramSelected) {
            double value = 0;
            if (estimating) {
                options.Switch("ESTIMATE");
            } else {
                if (GetRealField(kLevel, &value, 0, 2, 1) == 0) {
                    remembered.level = value;
                    options.Real("ALPHA", value);
                }
                // A weight is remembered only when it is written: with trend None the earlier
                // trend weight is kept for a later run.
                if (trend_ != 0 && GetRealField(kTrendWeight, &value, 0, kNoBound, 1) == 0) {
                    remembered.trendWeight = value;
                    options.Real("GAMMA", value);
                }
                if (seasonal_ != 0 && GetRealField(kSeasonalWeight, &value, 0, 1, 1) == 0) {
                    remembered.seasonalWeight = value;
                    options.Real("DELTA", value);
                }
            }
        }
        // The box counts only when estimating. Otherwise its remembered state is left as it was.
        if (estimating) {
            remembered.constrain = IsChecked(kConstrain);
            if (remembered.constrain) options.Switch("CONSTRAIN");
        }
        // Same condition as the one that enables the box in UpdateControls, so a tick left in a
        // disabled box writes nothing.
        if (trend_ != 0 || seasonal_ != 0) {
            remembered.initial = IsChecked(kInitial);
            if (remembered.initial) options.Choice("INITIAL", "START");
        }
        AddNameOption(options, kSmoothed, "SMOOTHED");
        AddNameOption(options, kFitted, "FITTED");
        AddNameOption(options, kResiduals, "RESIDS");
        if (seasonal_ != 0) AddNameOption(options, kFactors, "FACTORS");
        long steps = 0;
        if (!ReadWholeNumber(kSteps, 0, 0, steps)) steps = 0;
        // The forecast name and STEPS are written together or not at all; a name typed with 0
        // steps is ignored.
        if (steps > 0) {
            AddNameOption(options, kForecasts, "FORECAST");
            options.Integer("STEPS", steps);
        }
        remembered.steps = steps;
        // The series has to be added before the range, since the parameters are written in the
        // order they are added.
        AddSeriesParameter(kSeries, false);
        ReadRangeParameters();
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }

private:
    // A whole number of at least low (blank: 0 unless required); 0 after the alert.
    int ReadWholeNumber(int item, double low, int required, long& out) {
        // The result runs opposite to GetRealField's: 1 is success, including a blank optional
        // field, and 0 is failure with out left unset. Callers test it as a truth value.
        double value = 0;
        // The upper bound is the largest 32-bit signed integer, so the cast to long below cannot
        // overflow even where long has 32 bits.
        const int got = GetRealField(item, &value, low, 2147483647.0, required);
        if (got < 0) return 0;
        // A result of 1 is a blank field that was not required.
        if (got == 1) {
            out = 0;
            return 1;
        }
        // A fraction is refused, not rounded: 2.5 has floor 2 and raises the alert, while 12.0
        // passes as 12.
        if (value != std::floor(value)) {
            UICallbacks().Alert("Ill-Formatted Number");
            // The whole entry is selected so that typing replaces it. The window works with
            // control ids, hence the conversion from the item number.
            if (window) window->SelectAllText(ItemToControlId(item));
            FocusItem(item);
            return 0;
        }
        out = static_cast<long>(value);
        return 1;
    }
    // Both hold 0 to 3, the offset of the chosen radio button from its None button.
    int trend_ = 0, seasonal_ = 0;
    bool spanAsked_ = false;
};

}  // namespace

// The dialog lives on the stack for the length of the modal run, and the caller gets no result
// back: what it produces is the instruction composed in OnClose.
void RunESmoothDialog() {
    ESmoothDialogClass dialog;
    dialog.RunModal();
}
