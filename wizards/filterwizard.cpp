#include "wizards/filterwizard.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"
#include "framework/fields.h"

namespace {

enum FilterItem {
    kInput = 4, kOutput = 6, kStart = 9, kStartSpin = 10, kEnd = 11, kEndSpin = 12, kType = 14, kWidth = 16, kBy = 18,
    kTuning = 20, kEnds = 22, kTrend = 23, kSeasonal = 24, kWeights = 26, kUnitSum = 27
};
enum FilterType {
    kCenteredFlat, kCenteredNxM, kHodrickPrescott, kHenderson, kSpencer, kLaggingFlat, kLaggingWeights,
    kCenteredWeights, kRemoval
};

// What the wizard keeps from run to run (0 for a number not kept).
struct FilterChoices {
    int type = 0, ends = 0;
    long width = 0, by = 2;
    double tuning = 0;
    int trend = 1, seasonal = 0;
};

constexpr std::uint32_t kDropList = 0x50210003;
constexpr auto& Item = NumberedDialogItem;

void Alert(const char* text) { UICallbacks().Alert(text); }

// The types that take a width (and the end point choice shown).
bool HasWidth(int t) {
    return t == kCenteredFlat || t == kCenteredNxM || t == kHenderson || t == kSpencer || t == kLaggingFlat;
}
bool HasWeights(int t) { return t == kLaggingWeights || t == kCenteredWeights; }
bool UsesEnds(int t) { return HasWidth(t) || HasWeights(t); }

class FilterDialogClass : public WizardDialogClass {
    FilterChoices& remembered = RememberedChoices<FilterChoices>();  // as the last OK left them
public:
    FilterDialogClass() : WizardDialogClass(27, nullptr, &FilterDialogTemplate()) {}

    void OnInit() override {
        const int preselected = FillSeriesList(kInput);
        FillSeriesNames(kOutput);
        FillComboBox(kType, "Centered (flat)\nCentered (n x m)\nHodrick-Prescott\nHenderson\nSpencer\nLagging (flat)\n"
                            "Lagging (input weights)\nCentered (input weights)\nOLS Trend/Seasonal Removal");
        SetComboIndex(kType, remembered.type);
        FillComboBox(kEnds, "Truncate output\nExtend data with zeros\nExtend data with last value\nRescale weights\n"
                            "Minimum MSE Reweighting");
        SetComboIndex(kEnds, remembered.ends);
        if (remembered.width > 0) SetItemTextf(kWidth, "%ld", remembered.width);
        if (remembered.by > 0) SetItemTextf(kBy, "%ld", remembered.by);
        if (remembered.tuning > 0) SetItemTextf(kTuning, "%lg", remembered.tuning);
        SetCheck(kTrend, remembered.trend);
        SetCheck(kSeasonal, remembered.seasonal);
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = kInput;
        FocusItem(preselected ? kType : kInput);
        UpdateControls();
    }

    void UpdateControls() {
        const int t = ComboIndex(kType);
        const auto show = [this](int from, int to, bool on) {
            for (int i = from; i <= to; ++i) ShowItem(i, on);
        };
        show(15, 16, HasWidth(t));
        show(21, 22, HasWidth(t));
        show(17, 18, t == kCenteredNxM);
        show(19, 20, t == kHodrickPrescott);
        show(23, 24, t == kRemoval);
        show(25, 27, HasWeights(t));
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code, kSpinSeriesRange);
            return 1;
        }
        if (item == kTrend || item == kSeasonal || item == kUnitSum) ToggleCheck(item);
        else if (item == kType) UpdateControls();
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!RequireSeries(kInput)) return 0;
        if (!CheckNewName(kOutput, 1)) return 0;
        const int t = ComboIndex(kType);
        double value = 0;
        if (HasWidth(t)) {
            if (GetRealField(kWidth, &value, 1, kNoBound, 1) < 0) return 0;
            const long width = static_cast<long>(value);
            if (t == kSpencer && width != 15 && width != 21) return Refuse(kWidth, "Spencer MA must be width 15 or 21");
            if (t == kHenderson && (width < 5 || width % 2 == 0))
                return Refuse(kWidth, "Henderson MA must have odd width >= 5");
        }
        if (t == kCenteredNxM && GetRealField(kBy, &value, 1, kNoBound, 1) < 0) return 0;
        if (t == kHodrickPrescott && GetRealField(kTuning, &value, 1, kNoBound, 0) < 0) return 0;
        if (HasWeights(t) && !ReadNumberListField(weights_)) return 0;
        if (t == kRemoval && !IsChecked(kTrend) && !IsChecked(kSeasonal)) {
            Alert("Choose Component(s) to Remove");
            FocusItem(kTrend);
            return 0;
        }
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kInput, false);
        ReadRangeParameters();
        std::string output;
        GetNameField(kOutput, output, 1);
        WizardParameters->Add(output.c_str());
        InstructionText options("FILTER");
        const int t = remembered.type = ComboIndex(kType);
        double value = 0;
        switch (t) {
            case kCenteredFlat:
            case kCenteredWeights: options.Choice("TYPE", "CENTERED"); break;
            case kCenteredNxM: options.Choice("TYPE", "FLAT"); break;
            case kHodrickPrescott:
                options.Choice("TYPE", "HP");
                if (GetRealField(kTuning, &value, 1, kNoBound, 0) == 0 && value > 0) {
                    remembered.tuning = value;
                    options.Real("TUNING", value);
                }
                break;
            case kHenderson: options.Choice("TYPE", "HENDERSON"); break;
            case kSpencer: options.Choice("TYPE", "SPENCER"); break;
            case kLaggingFlat:
            case kLaggingWeights: options.Choice("TYPE", "LAGGING"); break;
            default:
                remembered.trend = IsChecked(kTrend);
                remembered.seasonal = IsChecked(kSeasonal);
                options.Choice("REMOVE", remembered.trend && remembered.seasonal ? "BOTH"
                                         : remembered.trend                      ? "TREND"
                                                                                 : "SEASONAL");
                break;
        }
        if (HasWidth(t) && GetRealField(kWidth, &value, 1, kNoBound, 1) == 0) {
            remembered.width = static_cast<long>(value);
            options.Integer("WIDTH", remembered.width);
        }
        if (t == kCenteredNxM && GetRealField(kBy, &value, 1, kNoBound, 1) == 0) {
            remembered.by = static_cast<long>(value);
            options.Integer("BY", remembered.by);
        }
        if (HasWeights(t)) {
            if (!weights_.empty()) {
                std::string text = "||";
                for (std::size_t k = 0; k < weights_.size(); ++k) {
                    char number[40];
                    std::snprintf(number, sizeof number, k ? ",%lg" : "%lg", weights_[k]);
                    text += number;
                }
                options.Value("WEIGHTS", text + "||");
            }
            if (IsChecked(kUnitSum)) options.Switch("UNITSUM");
        }
        if (UsesEnds(t)) {
            // The weights types hide the list and use the choice kept.
            if (HasWidth(t)) remembered.ends = ComboIndex(kEnds);
            static const char* const kExtend[] = {nullptr, "ZEROS", "REPEAT", "RESCALE", "MSEREWEIGHT"};
            if (remembered.ends >= 1 && remembered.ends <= 4) options.Choice("EXTEND", kExtend[remembered.ends]);
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }

private:
    int Refuse(int item, const char* text) {
        Alert(text);
        if (window) window->SelectAllText(ItemToControlId(item));
        FocusItem(item);
        return 0;
    }
    std::vector<double> weights_;
};

}  // namespace

const plat::DialogTemplate& FilterDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    // The width, "By", tuning, components and weights controls share places: the type
    // shows one set at a time.
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Filter/Smooth Data", 300, 200,
        JoinTemplateItems({
            {Item(kItemDefaultButton, kClassButton, 180, 178, 50, 14, 1, "OK"),
             Item(kItemButton, kClassButton, 240, 178, 50, 14, 2, "Cancel"),
             Item(kItemStatic, kClassStatic, 10, 8, 130, 8, 3, "Input Series"),
             Item(kDropList, kClassComboBox, 10, 18, 130, 100, kInput, ""),
             Item(kItemStatic, kClassStatic, 160, 8, 130, 8, 5, "Output Series"),
             Item(kItemCombo, kClassComboBox, 160, 18, 130, 100, kOutput, "")},
            RangeTemplateItems(10, 38, 7),
            {Item(kItemStatic, kClassStatic, 160, 38, 130, 8, 13, "Filter Type"),
             Item(kDropList, kClassComboBox, 160, 48, 130, 100, kType, ""),
             Item(kItemStatic, kClassStatic, 10, 82, 60, 8, 15, "Width/Span"),
             Item(kItemEdit, kClassEdit, 75, 80, 40, 12, kWidth, ""),
             Item(kItemStatic, kClassStatic, 130, 82, 20, 8, 17, "By"),
             Item(kItemEdit, kClassEdit, 155, 80, 40, 12, kBy, ""),
             Item(kItemStatic, kClassStatic, 10, 82, 60, 8, 19, "Tuning (Lambda)"),
             Item(kItemEdit, kClassEdit, 75, 80, 60, 12, kTuning, ""),
             Item(kItemStatic, kClassStatic, 10, 100, 120, 8, 21, "End Point Handling"),
             Item(kDropList, kClassComboBox, 10, 110, 150, 100, kEnds, ""),
             Item(kItemCheckBox, kClassButton, 10, 82, 80, 10, kTrend, "Trend"),
             Item(kItemCheckBox, kClassButton, 100, 82, 80, 10, kSeasonal, "Seasonal"),
             Item(kItemStatic, kClassStatic, 10, 82, 60, 8, 25, "Weights"),
             Item(kItemMultilineEdit, kClassEdit, 10, 92, 280, 50, kWeights, ""),
             Item(kItemCheckBox, kClassButton, 10, 148, 150, 10, kUnitSum, "Normalize to Sum=1.0")}}));
    return t;
}

void RunFilterDialog() {
    FilterDialogClass dialog;
    dialog.RunModal();
}
