#include "wizards/transformwizard.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"
#include "core/calendar.h"
#include "core/state.h"
#include "framework/fields.h"

namespace {

constexpr std::uint32_t kDropList = 0x50210003;
constexpr auto& Item = NumberedDialogItem;

void Alert(const char* text) { UICallbacks().Alert(text); }

// ---- Data/Graphics > Transformations ----

enum TransformItem {
    kCreate = 4, kHow = 6, kFrom = 8, kStart = 11, kStartSpin = 12, kEnd = 13, kEndSpin = 14, kFormula = 16
};
enum Transformation { kLog, kSquareRoot, kDifference, kGrowthRate, kRemovedMean, kPartialSums, kFormulaInput };

class TransformDialogClass : public WizardDialogClass {
public:
    TransformDialogClass() : WizardDialogClass(16, nullptr, &TransformDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kFrom);
        FillSeriesNames(kCreate);
        FillComboBox(kHow, "Log\nSquare Root\nDifference\nGrowth Rate\nRemoved Mean\nPartial Sums (Accumulation)\n"
                           "General-Input Formula");
        SetComboIndex(kHow, kFormulaInput);
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = kFrom;
        FocusItem(kCreate);
        UpdateControls();
    }

    void UpdateControls() {
        const bool formula = ComboIndex(kHow) == kFormulaInput;
        ShowItem(15, formula);
        ShowItem(kFormula, formula);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            // A formula's range is the workspace's, else the source series'.
            SpinRangeField(item, code, ComboIndex(kHow) == kFormulaInput ? kSpinOpenEnded : kSpinSeriesRange);
            return 1;
        }
        if (item == kHow) UpdateControls();
        return 1;
    }

    int Validate() override {
        const int how = ComboIndex(kHow);
        if (how < 0) {
            Alert("Please Select a Transformation");
            FocusItem(kHow);
            return 0;
        }
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (how != kFormulaInput && !RequireSeries(kFrom)) return 0;
        if (!CheckNewName(kCreate, 1)) return 0;
        return how != kFormulaInput || CheckRequiredExpression(kFormula, kTypeReal);
    }

    void OnClose() override {
        NewWizardArrays();
        const int how = ComboIndex(kHow);
        std::string created;
        GetNameField(kCreate, created, 1);
        SERIES* from = SelectedSeries(kFrom);
        char old[64] = "";
        if (from) from->LabelText(old, sizeof old);
        StringArray& parameters = *WizardParameters;
        InstructionText options(how == kRemovedMean ? "DIFF" : how == kPartialSums ? "ACCUM" : "SET");
        if (how == kRemovedMean || how == kPartialSums) {
            if (how == kRemovedMean) options.Switch("CENTER");
            parameters.Add(old);
            ReadRangeParameters();
            parameters.Add(created.c_str());
        } else {
            parameters.Add(created.c_str());
            ReadRangeParameters();
            parameters.Add("=");
            switch (how) {
                case kLog: parameters.AddFormatted("LOG(%s)", old); break;
                case kSquareRoot: parameters.AddFormatted("SQRT(%s)", old); break;
                case kDifference: parameters.AddFormatted("%s-%s{1}", old, old); break;
                case kGrowthRate: parameters.AddFormatted("(%s/%s{1}-1)", old, old); break;
                default: parameters.Add(ItemText(kFormula, 255).c_str()); break;
            }
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }
};

// ---- Data/Graphics > Differencing ----

enum DifferItem {
    kInput = 4, kOutput = 6, kDStart = 9, kDStartSpin = 10, kDEnd = 11, kDEndSpin = 12, kType = 14, kRegular = 16,
    kSeasonal = 18, kFraction = 20, kPadding = 22, kSpan = 24
};
enum DifferType { kOneRegular, kTwoRegular, kOneSeasonal, kRegularAndSeasonal, kOther, kFractional };

struct DifferChoices {
    double fraction = 0.5, padding = 0;
    long regular = 0, seasonal = 0, span = 12;
};

class DifferDialogClass : public WizardDialogClass {
    DifferChoices& differ = RememberedChoices<DifferChoices>();  // as the last OK left them
public:
    DifferDialogClass() : WizardDialogClass(24, nullptr, &DifferDialogTemplate()) {}

    void OnInit() override {
        const int preselected = FillSeriesList(kInput);
        FillSeriesNames(kOutput);
        FillComboBox(kType, "One Regular\nTwo Regular\nOne Seasonal\nOne Regular, One Seasonal\nOther\nFractional");
        SetComboIndex(kType, kOneRegular);
        startSpinItem = kDStartSpin;
        endSpinItem = kDEndSpin;
        seriesItem = kInput;
        SetItemTextf(kFraction, "%lg", differ.fraction);
        SetItemTextf(kPadding, "%lg", differ.padding);
        SetItemTextf(kRegular, "%ld", differ.regular);
        SetItemTextf(kSeasonal, "%ld", differ.seasonal);
        SetItemTextf(kSpan, "%ld", differ.span);
        FocusItem(preselected ? kType : kInput);
        // Off a periods-a-year calendar the seasonal span must be given.
        spanAsked_ = context.calendar.type != kCalPeriodsPerYear;
        UpdateControls();
    }

    void UpdateControls() {
        const int type = ComboIndex(kType);
        for (int i = 15; i <= 18; ++i) ShowItem(i, type == kOther);
        for (int i = 19; i <= 22; ++i) ShowItem(i, type == kFractional);
        const bool span = spanAsked_ && (type == kOneSeasonal || type == kRegularAndSeasonal || type == kOther);
        ShowItem(23, span);
        ShowItem(kSpan, span);
    }

    bool SpanNeeded() {
        const int type = ComboIndex(kType);
        if (!spanAsked_) return false;
        if (type == kOneSeasonal || type == kRegularAndSeasonal) return true;
        double seasonal = 0;
        return type == kOther && GetRealField(kSeasonal, &seasonal, 0, kNoBound, 0) == 0 && seasonal > 0;
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kDStartSpin || item == kDEndSpin)) {
            SpinRangeField(item, code, kSpinSeriesRange);
            return 1;
        }
        if (item == kType) UpdateControls();
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kDStartSpin, kDEndSpin)) return 0;
        if (!RequireSeries(kInput)) return 0;
        if (!CheckNewName(kOutput, 1)) return 0;
        const int type = ComboIndex(kType);
        double value = 0;
        if (type == kOther &&
            (GetRealField(kRegular, &value, 0, kNoBound, 0) < 0 || GetRealField(kSeasonal, &value, 0, kNoBound, 0) < 0))
            return 0;
        if (type == kFractional &&
            (GetRealField(kFraction, &value, -1, 1, 1) < 0 || GetRealField(kPadding, &value, kNoBound, kNoBound, 0) < 0))
            return 0;
        return !SpanNeeded() || GetRealField(kSpan, &value, 1, kNoBound, 1) == 0;
    }

    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kInput, false);
        ReadRangeParameters();
        std::string output;
        GetNameField(kOutput, output, 1);
        WizardParameters->Add(output.c_str());
        InstructionText options("DIFF");
        double value = 0;
        switch (ComboIndex(kType)) {
            case kTwoRegular: options.Integer("DIFFS", 2); break;
            case kOneSeasonal: options.Integer("SDIFFS", 1); break;
            case kRegularAndSeasonal: options.Integer("DIFFS", 1).Integer("SDIFFS", 1); break;
            case kOther:
                differ.regular = GetRealField(kRegular, &value, 0, kNoBound, 0) == 0 ? static_cast<long>(value) : 0;
                differ.seasonal = GetRealField(kSeasonal, &value, 0, kNoBound, 0) == 0 ? static_cast<long>(value) : 0;
                if (differ.regular > 0) options.Integer("DIFFS", differ.regular);
                if (differ.seasonal > 0) options.Integer("SDIFFS", differ.seasonal);
                break;
            case kFractional:
                if (GetRealField(kFraction, &value, -1, 1, 1) == 0) differ.fraction = value;
                differ.padding = GetRealField(kPadding, &value, kNoBound, kNoBound, 0) == 0 ? value : 0;
                options.Real("FRACTION", differ.fraction);
                if (differ.padding != 0) options.Real("PADDING", differ.padding);
                break;
            default: break;
        }
        if (SpanNeeded()) {
            if (GetRealField(kSpan, &value, 1, kNoBound, 1) == 0) differ.span = static_cast<long>(value);
            options.Integer("SPAN", differ.span);
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }

private:
    bool spanAsked_ = false;
};

}  // namespace

const plat::DialogTemplate& TransformDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Basic Transformations", 250, 176,
        JoinTemplateItems({
            {Item(kItemDefaultButton, kClassButton, 130, 154, 50, 14, 1, "OK"),
             Item(kItemButton, kClassButton, 190, 154, 50, 14, 2, "Cancel"),
             Item(kItemStatic, kClassStatic, 10, 10, 40, 8, 3, "Create"),
             Item(kItemCombo, kClassComboBox, 55, 8, 120, 100, kCreate, ""),
             Item(kItemStatic, kClassStatic, 10, 30, 40, 8, 5, "By/As"),
             Item(kDropList, kClassComboBox, 55, 28, 185, 100, kHow, ""),
             Item(kItemStatic, kClassStatic, 10, 50, 40, 8, 7, "From"),
             Item(kDropList, kClassComboBox, 55, 48, 120, 100, kFrom, "")},
            RangeTemplateItems(10, 70, 9),
            {Item(kItemStatic, kClassStatic, 10, 112, 140, 8, 15, "Formula for Transformation"),
             Item(kItemEdit, kClassEdit, 10, 122, 230, 12, kFormula, "")}}));
    return t;
}

const plat::DialogTemplate& DifferDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    // The "Other" fields and the "Fractional" fields share their places.
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Differencing Data", 270, 176,
        JoinTemplateItems({
            {Item(kItemDefaultButton, kClassButton, 150, 154, 50, 14, 1, "OK"),
             Item(kItemButton, kClassButton, 210, 154, 50, 14, 2, "Cancel"),
             Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Input Series"),
             Item(kDropList, kClassComboBox, 10, 18, 120, 100, kInput, ""),
             Item(kItemStatic, kClassStatic, 140, 8, 120, 8, 5, "Output Series"),
             Item(kItemCombo, kClassComboBox, 140, 18, 120, 100, kOutput, "")},
            RangeTemplateItems(10, 38, 7),
            {Item(kItemStatic, kClassStatic, 10, 80, 40, 8, 13, "Type"),
             Item(kDropList, kClassComboBox, 55, 78, 140, 100, kType, ""),
             Item(kItemStatic, kClassStatic, 10, 100, 60, 8, 15, "Regular"),
             Item(kItemEdit, kClassEdit, 75, 98, 40, 12, kRegular, ""),
             Item(kItemStatic, kClassStatic, 10, 116, 60, 8, 17, "Seasonal"),
             Item(kItemEdit, kClassEdit, 75, 114, 40, 12, kSeasonal, ""),
             Item(kItemStatic, kClassStatic, 10, 100, 60, 8, 19, "Fractional d"),
             Item(kItemEdit, kClassEdit, 75, 98, 40, 12, kFraction, ""),
             Item(kItemStatic, kClassStatic, 10, 116, 60, 8, 21, "Pad Value"),
             Item(kItemEdit, kClassEdit, 75, 114, 40, 12, kPadding, ""),
             Item(kItemStatic, kClassStatic, 140, 100, 60, 8, 23, "Seasonal Span"),
             Item(kItemEdit, kClassEdit, 205, 98, 40, 12, kSpan, "")}}));
    return t;
}

void RunTransformDialog() {
    TransformDialogClass dialog;
    dialog.RunModal();
}

void RunDifferDialog() {
    DifferDialogClass dialog;
    dialog.RunModal();
}
