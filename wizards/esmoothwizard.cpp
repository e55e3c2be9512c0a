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

enum ESmoothItem {
    kSeries = 4, kStart = 7, kStartSpin = 8, kEnd = 9, kEndSpin = 10, kTrendGroup = 11, kTrendNone = 12,
    kSeasonalGroup = 16, kSeasonalNone = 17, kSpanLabel = 21, kSpan = 22, kWeightsGroup = 23, kEstimate = 24,
    kConstrain = 25, kLevel = 27, kTrendWeight = 29, kSeasonalWeight = 31, kInitial = 32, kOutputGroup = 33,
    kSmoothed = 35, kFitted = 37, kResiduals = 39, kFactors = 41, kForecastGroup = 42, kForecasts = 44, kSteps = 46
};

// The forms: 0 none, 1 and 2 the two named forms, 3 chosen by the program.
constexpr int kProgramSelected = 3;

struct ESmoothChoices {
    int trend = 0, seasonal = 0;
    double level = 0.9, trendWeight = 0.1, seasonalWeight = 0.1;
    long steps = 0, span = 12;
    int estimate = 0, constrain = 0, initial = 0;
};

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;

class ESmoothDialogClass : public WizardDialogClass {
    ESmoothChoices& remembered = RememberedChoices<ESmoothChoices>();  // as the last OK left them
public:
    ESmoothDialogClass() : WizardDialogClass(46, nullptr, &ESmoothDialogTemplate()) {}

    void OnInit() override {
        for (const int group : {kTrendGroup, kSeasonalGroup, kWeightsGroup, kOutputGroup, kForecastGroup})
            SubclassItem(group);
        FillSeriesList(kSeries);
        for (const int item : {kSmoothed, kFitted, kResiduals, kFactors, kForecasts}) FillSeriesNames(item);
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = kSeries;
        trend_ = remembered.trend;
        seasonal_ = remembered.seasonal;
        SetRadioGroup(kTrendNone, 4, trend_);
        SetRadioGroup(kSeasonalNone, 4, seasonal_);
        SetItemText(kLevel, FormattedNumber("%lg", remembered.level));
        SetItemText(kTrendWeight, FormattedNumber("%lg", remembered.trendWeight));
        SetItemText(kSeasonalWeight, FormattedNumber("%lg", remembered.seasonalWeight));
        if (remembered.steps > 0) SetItemTextf(kSteps, "%ld", remembered.steps);
        SetItemTextf(kSpan, "%ld", remembered.span);
        SetCheck(kEstimate, remembered.estimate);
        SetCheck(kConstrain, remembered.constrain);
        SetCheck(kInitial, remembered.initial);
        // Without a periods-per-year calendar the seasonal span is not known: it is asked.
        spanAsked_ = context.calendar.type != kCalPeriodsPerYear;
        FocusItem(kSeries);
        UpdateControls();
    }

    void UpdateControls() {
        if (trend_ == kProgramSelected || seasonal_ == kProgramSelected) SetCheck(kEstimate, 1);
        const bool estimating = IsChecked(kEstimate) != 0;
        EnableItem(kLevel, !estimating);
        EnableItem(kTrendWeight, !estimating && trend_ != 0);
        EnableItem(kSeasonalWeight, !estimating && seasonal_ != 0);
        EnableItem(kFactors, seasonal_ != 0);
        EnableItem(kConstrain, estimating);
        EnableItem(kInitial, trend_ != 0 || seasonal_ != 0);
        ShowItem(kSpanLabel, spanAsked_ && seasonal_ != 0);
        ShowItem(kSpan, spanAsked_ && seasonal_ != 0);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        if (item >= kTrendNone && item < kTrendNone + 4) {
            trend_ = item - kTrendNone;
            SetRadioGroup(kTrendNone, 4, trend_);
        } else if (item >= kSeasonalNone && item < kSeasonalNone + 4) {
            seasonal_ = item - kSeasonalNone;
            SetRadioGroup(kSeasonalNone, 4, seasonal_);
        } else if (item == kEstimate || item == kConstrain || item == kInitial) {
            ToggleCheck(item);
        }
        UpdateControls();
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!RequireSeries(kSeries)) return 0;
        double value = 0;
        if (!IsChecked(kEstimate)) {
            if (GetRealField(kLevel, &value, 0, 2, 1) < 0) return 0;
            // A weight the text needs is required (a blank one would leave it unwritten).
            if (trend_ != 0 && GetRealField(kTrendWeight, &value, 0, kNoBound, 1) < 0) return 0;
            if (seasonal_ != 0 && GetRealField(kSeasonalWeight, &value, 0, 1, 1) < 0) return 0;
        }
        for (const int item : {kSmoothed, kFitted, kResiduals, kFactors})
            if (!CheckNewName(item, 0)) return 0;
        long steps = 0;
        if (!ReadWholeNumber(kSteps, 0, 0, steps)) return 0;
        if (steps > 0 && !CheckNewName(kForecasts, 1)) return 0;
        long span = 0;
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
        static const char* const kTrends[] = {nullptr, "LINEAR", "EXPONENTIAL", "SELECT"};
        static const char* const kSeasonals[] = {nullptr, "ADDITIVE", "MULTIPLICATIVE", "SELECT"};
        if (trend_ > 0) options.Choice("TREND", kTrends[trend_]);
        if (seasonal_ > 0) options.Choice("SEASONAL", kSeasonals[seasonal_]);
        long whole = 0;
        if (spanAsked_ && seasonal_ != 0 && ReadWholeNumber(kSpan, 1, 1, whole)) {
            remembered.span = whole;
            options.Integer("SPAN", whole);
        }
        if (trend_ != kProgramSelected && seasonal_ != kProgramSelected) {
            double value = 0;
            if (estimating) {
                options.Switch("ESTIMATE");
            } else {
                if (GetRealField(kLevel, &value, 0, 2, 1) == 0) {
                    remembered.level = value;
                    options.Real("ALPHA", value);
                }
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
        if (estimating) {
            remembered.constrain = IsChecked(kConstrain);
            if (remembered.constrain) options.Switch("CONSTRAIN");
        }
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
        if (steps > 0) {
            AddNameOption(options, kForecasts, "FORECAST");
            options.Integer("STEPS", steps);
        }
        remembered.steps = steps;
        AddSeriesParameter(kSeries, false);
        ReadRangeParameters();
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }

private:
    // A whole number of at least low (blank: 0 unless required); 0 after the alert.
    int ReadWholeNumber(int item, double low, int required, long& out) {
        double value = 0;
        const int got = GetRealField(item, &value, low, 2147483647.0, required);
        if (got < 0) return 0;
        if (got == 1) {
            out = 0;
            return 1;
        }
        if (value != std::floor(value)) {
            UICallbacks().Alert("Ill-Formatted Number");
            if (window) window->SelectAllText(ItemToControlId(item));
            FocusItem(item);
            return 0;
        }
        out = static_cast<long>(value);
        return 1;
    }
    int trend_ = 0, seasonal_ = 0;
    bool spanAsked_ = false;
};

}  // namespace

const plat::DialogTemplate& ESmoothDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Exponential Smoothing", 340, 262,
        {Item(kItemDefaultButton, kClassButton, 210, 240, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 275, 240, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 10, 8, 100, 8, 3, "Series"),
         Item(kDropList, kClassComboBox, 10, 18, 145, 100, kSeries, ""),
         Item(kItemStatic, kClassStatic, 170, 8, 150, 8, 5, "Sample Start and End"),
         Item(kItemStatic, kClassStatic, 170, 17, 150, 8, 6, "(Leave Blank for Full Range)"),
         Item(kItemEdit, kClassEdit, 170, 28, 60, 12, kStart, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 231, 28, 9, 12, kStartSpin + 1000),
         Item(kItemEdit, kClassEdit, 245, 28, 60, 12, kEnd, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 306, 28, 9, 12, kEndSpin + 1000),
         Item(kItemGroupBox, kClassButton, 10, 46, 150, 62, kTrendGroup, "Form for Trend"),
         Item(kItemRadio, kClassButton, 18, 58, 130, 10, 12, "None"),
         Item(kItemRadio, kClassButton, 18, 70, 130, 10, 13, "Linear"),
         Item(kItemRadio, kClassButton, 18, 82, 130, 10, 14, "Exponential"),
         Item(kItemRadio, kClassButton, 18, 94, 130, 10, 15, "Program Selected"),
         Item(kItemGroupBox, kClassButton, 175, 46, 150, 62, kSeasonalGroup, "Form for Seasonal"),
         Item(kItemRadio, kClassButton, 183, 58, 130, 10, 17, "None"),
         Item(kItemRadio, kClassButton, 183, 70, 130, 10, 18, "Additive"),
         Item(kItemRadio, kClassButton, 183, 82, 130, 10, 19, "Multiplicative"),
         Item(kItemRadio, kClassButton, 183, 94, 130, 10, 20, "Program Selected"),
         Item(kItemStatic, kClassStatic, 175, 112, 60, 8, kSpanLabel, "Seasonal Span"),
         Item(kItemEdit, kClassEdit, 240, 110, 40, 12, kSpan, ""),
         Item(kItemGroupBox, kClassButton, 10, 112, 150, 92, kWeightsGroup, "Smoothing Parameters"),
         Item(kItemCheckBox, kClassButton, 18, 124, 50, 10, kEstimate, "Estimate"),
         Item(kItemCheckBox, kClassButton, 70, 124, 85, 10, kConstrain, "constrained to [0,1]"),
         Item(kItemStatic, kClassStatic, 18, 140, 50, 8, 26, "Level"),
         Item(kItemEdit, kClassEdit, 75, 138, 60, 12, kLevel, ""),
         Item(kItemStatic, kClassStatic, 18, 154, 50, 8, 28, "Trend"),
         Item(kItemEdit, kClassEdit, 75, 152, 60, 12, kTrendWeight, ""),
         Item(kItemStatic, kClassStatic, 18, 168, 50, 8, 30, "Seasonal"),
         Item(kItemEdit, kClassEdit, 75, 166, 60, 12, kSeasonalWeight, ""),
         Item(kItemCheckBox, kClassButton, 18, 182, 140, 18, kInitial,
              "Use Only Start-of-Sample Data to Initialize Recursions"),
         Item(kItemGroupBox, kClassButton, 175, 126, 150, 78, kOutputGroup, "Output Series (In Sample)"),
         Item(kItemStatic, kClassStatic, 183, 138, 65, 8, 34, "Smoothed Series to"),
         Item(kItemCombo, kClassComboBox, 250, 136, 70, 100, kSmoothed, ""),
         Item(kItemStatic, kClassStatic, 183, 154, 65, 8, 36, "Fitted Values to"),
         Item(kItemCombo, kClassComboBox, 250, 152, 70, 100, kFitted, ""),
         Item(kItemStatic, kClassStatic, 183, 170, 65, 8, 38, "Residuals to"),
         Item(kItemCombo, kClassComboBox, 250, 168, 70, 100, kResiduals, ""),
         Item(kItemStatic, kClassStatic, 183, 186, 65, 8, 40, "Seasonal Factors to"),
         Item(kItemCombo, kClassComboBox, 250, 184, 70, 100, kFactors, ""),
         Item(kItemGroupBox, kClassButton, 10, 206, 315, 30, kForecastGroup, "Forecasts (Out of Sample)"),
         Item(kItemStatic, kClassStatic, 18, 220, 50, 8, 43, "Forecasts to"),
         Item(kItemCombo, kClassComboBox, 70, 218, 70, 100, kForecasts, ""),
         Item(kItemStatic, kClassStatic, 175, 220, 65, 8, 45, "Steps to Forecast"),
         Item(kItemEdit, kClassEdit, 250, 218, 40, 12, kSteps, "")});
    return t;
}

void RunESmoothDialog() {
    ESmoothDialogClass dialog;
    dialog.RunModal();
}
