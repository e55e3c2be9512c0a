#include "wizards/varwizard.h"

#include <cstdint>
#include <string>
#include <vector>

#include "wizards/lagdialog.h"
#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/fields.h"
#include "framework/uicallbacks.h"
#include "platform/gui/dialogwindow.h"

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

enum VarItem {
    kModelName = 4, kEndogenous = 6, kEndogenousPick = 7, kDeterministic = 9, kDeterministicPick = 10, kLags = 12,
    kAction = 14, kModelType = 16, kStart = 19, kStartSpin = 20, kEnd = 21, kEndSpin = 22, kTightness = 24,
    kRelative = 26, kMean = 28, kDecayType = 30, kDecay = 32
};

enum { kDefineAndEstimate = 0, kDefineOnly = 1 };
enum { kStandardOls = 0, kBayesian = 1 };
enum { kNoDecay = 0, kHarmonic = 1, kGeometric = 2 };

// What the wizard keeps for the rest of the run.
struct VarChoices {
    int action = kDefineAndEstimate, modelType = kStandardOls, decayType = kNoDecay;
    double tightness = 0.15, relative = 1.0, mean = 1.0, decay = 0.5;
};

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;

const plat::DialogTemplate& VARDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "VAR Wizard", 330, 222,
        {Item(kItemDefaultButton, kClassButton, 200, 200, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 260, 200, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Name for Model"),
         Item(kItemEdit, kClassEdit, 10, 18, 100, 12, kModelName, ""),
         Item(kItemStatic, kClassStatic, 10, 36, 145, 8, 5, "Endogenous Variables"),
         Item(kItemEdit, kClassEdit, 10, 46, 125, 14, kEndogenous, ""),
         Item(kItemButton, kClassButton, 139, 46, 16, 14, kEndogenousPick, "..."),
         Item(kItemStatic, kClassStatic, 10, 66, 145, 8, 8, "Deterministic/Exogenous Variables"),
         Item(kItemEdit, kClassEdit, 10, 76, 125, 14, kDeterministic, ""),
         Item(kItemButton, kClassButton, 139, 76, 16, 14, kDeterministicPick, "..."),
         Item(kItemStatic, kClassStatic, 10, 96, 60, 8, 11, "Lags"),
         Item(kItemEdit, kClassEdit, 10, 106, 100, 12, kLags, ""),
         Item(kItemStatic, kClassStatic, 10, 124, 100, 8, 13, "Action"),
         Item(kDropList, kClassComboBox, 10, 134, 145, 100, kAction, ""),
         Item(kItemStatic, kClassStatic, 10, 152, 100, 8, 15, "Model Type"),
         Item(kDropList, kClassComboBox, 10, 162, 145, 100, kModelType, ""),
         Item(kItemStatic, kClassStatic, 170, 8, 145, 8, 17, "Sample Start and End"),
         Item(kItemStatic, kClassStatic, 170, 17, 145, 8, 18, "(Leave Blank for Full Range)"),
         Item(kItemEdit, kClassEdit, 170, 28, 60, 12, kStart, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 231, 28, 9, 12, ItemControlId(kStartSpin)),
         Item(kItemEdit, kClassEdit, 245, 28, 60, 12, kEnd, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 306, 28, 9, 12, ItemControlId(kEndSpin)),
         Item(kItemStatic, kClassStatic, 170, 50, 95, 8, 23, "Overall tightness"),
         Item(kItemEdit, kClassEdit, 270, 48, 50, 12, kTightness, ""),
         Item(kItemStatic, kClassStatic, 170, 66, 95, 8, 25, "Relative tightness on others"),
         Item(kItemEdit, kClassEdit, 270, 64, 50, 12, kRelative, ""),
         Item(kItemStatic, kClassStatic, 170, 82, 95, 8, 27, "Mean of first own lag"),
         Item(kItemEdit, kClassEdit, 270, 80, 50, 12, kMean, ""),
         Item(kItemStatic, kClassStatic, 170, 98, 145, 8, 29, "Lag Decay Type"),
         Item(kDropList, kClassComboBox, 170, 108, 150, 100, kDecayType, ""),
         Item(kItemStatic, kClassStatic, 170, 128, 95, 8, 31, "Decay Parameter"),
         Item(kItemEdit, kClassEdit, 270, 126, 50, 12, kDecay, "")});
    return t;
}

class VARDialogClass : public WizardDialogClass {
    VarChoices& remembered = RememberedChoices<VarChoices>();  // as the last OK left them
public:
    VARDialogClass() : WizardDialogClass(32, nullptr, &VARDialogTemplate()) {}

    void OnInit() override {
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = -1;
        if (endogenous_.LoadSelection() && endogenous_.count > 0) WriteSeriesListField(*this, kEndogenous, endogenous_);
        FillComboBox(kAction, "Define and Estimate\nDefine Only");
        SetComboIndex(kAction, remembered.action);
        FillComboBox(kModelType, "Standard OLS\nBayesian");
        SetComboIndex(kModelType, remembered.modelType);
        FillComboBox(kDecayType, "None\nHarmonic (lag**-d)\nGeometric (d**(lag-1))");
        SetComboIndex(kDecayType, remembered.decayType);
        SetItemTextf(kTightness, "%lg", remembered.tightness);
        SetItemTextf(kRelative, "%lg", remembered.relative);
        SetItemTextf(kMean, "%lg", remembered.mean);
        SetItemTextf(kDecay, "%lg", remembered.decay);
        FocusItem(kModelName);
        UpdateControls();
    }

    // The range only for an estimation, the prior only for a Bayesian model, the decay
    // parameter only with a decay type.
    void UpdateControls() {
        const bool estimate = ComboIndex(kAction) == kDefineAndEstimate;
        const bool bayesian = ComboIndex(kModelType) == kBayesian;
        for (int i = 17; i <= 22; ++i) ShowItem(i, estimate);
        for (int i = 23; i <= 30; ++i) ShowItem(i, bayesian);
        for (int i = 31; i <= 32; ++i) ShowItem(i, bayesian && ComboIndex(kDecayType) != kNoDecay);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code, kSpinDefaultRange);
        } else if (item == kEndogenousPick) {
            EditSeriesListField(*this, kEndogenous, endogenous_);
        } else if (item == kDeterministicPick) {
            EditRegressorField(*this, kDeterministic, deterministic_);
        }
        UpdateControls();
        return 1;
    }

    // The prior's numbers with their bounds; 0 after the field's complaint.
    int ReadPrior(VarChoices& prior) {
        if (GetRealField(kTightness, &prior.tightness, 0, kNoBound, 1) < 0) return 0;
        if (GetRealField(kRelative, &prior.relative, 0, 1, 1) < 0) return 0;
        if (GetRealField(kMean, &prior.mean, kNoBound, kNoBound, 1) < 0) return 0;
        prior.decayType = ComboIndex(kDecayType);
        if (prior.decayType != kNoDecay &&
            GetRealField(kDecay, &prior.decay, 0, prior.decayType == kGeometric ? 1 : kNoBound, 1) < 0)
            return 0;
        return 1;
    }

    int Validate() override {
        if (!ReadSeriesListField(*this, kEndogenous, endogenous_)) return 0;
        if (endogenous_.count == 0) {
            Alert("You need at least one endogenous variable");
            FocusItem(kEndogenous);
            return 0;
        }
        if (!PickLagsDialogClass::CheckLagField(*this, kLags, lags_)) return 0;
        // A VAR has at least one lag of its variables: LAGS 0 would define none.
        for (const std::int64_t lag : lags_) {
            if (lag != kLagTo && lag < 1) {
                Alert("Lags must be at least 1");
                if (window) window->SelectAllText(ItemToControlId(kLags));
                FocusItem(kLags);
                return 0;
            }
        }
        if (!CheckNewNameOfType(kModelName, kTypeModel, 0)) return 0;
        if (!ReadRegressorField(*this, kDeterministic, deterministic_)) return 0;
        if (ComboIndex(kAction) == kDefineAndEstimate && !CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (ComboIndex(kModelType) == kBayesian) {
            VarChoices prior = remembered;
            if (!ReadPrior(prior)) return 0;
        }
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        remembered.action = ComboIndex(kAction);
        remembered.modelType = ComboIndex(kModelType);
        BeginInsertion();
        StringArray& options = *WizardOptions;
        StringArray& parameters = *WizardParameters;
        std::string name;
        if (GetNameField(kModelName, name, 0) == 0 && !name.empty()) options.AddFormatted("MODEL=%s", name.c_str());
        ComposeInstruction("SYSTEM", &options, nullptr);
        options.Clear();

        SeriesLabelTexts(endogenous_, parameters);
        ComposeInstruction("VARIABLES", nullptr, &parameters);
        parameters.Clear();

        int position = 0;
        std::vector<std::int64_t> lags;
        if (ParseLagList(ItemText(kLags, 255).c_str(), lags, position) && !lags.empty()) {
            if (lags.size() == 1 && lags[0] > 1) {
                parameters.AddFormatted("1 TO %lld", static_cast<long long>(lags[0]));
            } else {
                for (const std::int64_t lag : lags) {
                    if (lag == kLagTo) parameters.Add("TO");
                    else parameters.AddFormatted("%lld", static_cast<long long>(lag));
                }
            }
            ComposeInstruction("LAGS", nullptr, &parameters);
            parameters.Clear();
        }

        deterministic_.RowTexts(parameters);
        ComposeInstruction("DET", nullptr, &parameters);
        parameters.Clear();

        if (remembered.modelType == kBayesian) {
            VarChoices prior = remembered;
            if (ReadPrior(prior)) {
                remembered.tightness = prior.tightness;
                remembered.relative = prior.relative;
                remembered.mean = prior.mean;
                remembered.decayType = prior.decayType;
                if (prior.decayType != kNoDecay) remembered.decay = prior.decay;
            }
            options.AddFormatted("TIGHT=%lg", remembered.tightness);
            if (remembered.mean != 1.0) options.AddFormatted("MEAN=%lg", remembered.mean);
            if (remembered.decayType != kNoDecay) {
                options.Add(remembered.decayType == kHarmonic ? "LAGTYPE=HARMONIC" : "LAGTYPE=GEOMETRIC");
                options.AddFormatted("DECAY=%lg", remembered.decay);
            }
            parameters.AddFormatted("%lg", remembered.relative);
            ComposeInstruction("SPECIFY", &options, &parameters);
            options.Clear();
            parameters.Clear();
        }

        // END(SYSTEM) goes in as it is, not through the composer.
        if (target) target->InsertText("END(SYSTEM)\n");

        if (remembered.action == kDefineAndEstimate) {
            ReadRangeParameters();
            ComposeInstruction("ESTIMATE", nullptr, &parameters);
        }
        endogenous_.Remember();
        EndInsertion();
    }

private:
    DepvarList endogenous_;
    RegressItemList deterministic_;
    std::vector<std::int64_t> lags_;
};

}  // namespace

void RunVARDialog() {
    VARDialogClass dialog;
    dialog.RunModal();
}
