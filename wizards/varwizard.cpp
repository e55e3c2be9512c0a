/*
 * Collects the variables, lags, action and optional Bayesian prior of a vector autoregression and
 * writes them as a block of instructions. Validate reads the fields and refuses the OK at the
 * first problem; OnClose then composes the lines one after another from SYSTEM to END(SYSTEM),
 * with ESTIMATE after them when asked. One parameter array serves the lines in turn, so it must be
 * emptied between them. The action, model type and prior are kept in VarChoices for the next
 * opening.
 */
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

// RangeGroup(17) in the table covers the range items, so kStart to kEndSpin (19 to 22) move with
// that argument.
enum VarItem {
    kModelName = 4, kEndogenous = 6, kEndogenousPick = 7, kDeterministic = 9, kDeterministicPick = 10, kLags = 12,
    kAction = 14, kModelType = 16, kStart = 19, kStartSpin = 20, kEnd = 21, kEndSpin = 22, kTightness = 24,
    kRelative = 26, kMean = 28, kDecayType = 30, kDecay = 32
};

// The values are positions in the drop-down lists, so they must follow the order of the lines
// filled in OnInit. The table's ShowWhen rules use them too.
enum { kDefineAndEstimate = 0, kDefineOnly = 1 };
enum { kStandardOls = 0, kBayesian = 1 };
enum { kNoDecay = 0, kHarmonic = 1, kGeometric = 2 };

// What the wizard keeps for the rest of the run.
struct VarChoices {
    int action = kDefineAndEstimate, modelType = kStandardOls, decayType = kNoDecay;
    double tightness = 0.15, relative = 1.0, mean = 1.0, decay = 0.5;
};

const dlg::DialogTable& VARDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    const dlg::Rule bayesian = dlg::ShowWhen(kModelType, {kBayesian});
    static const dlg::DialogTable t(
        "VAR Wizard",
        {{kModelName, Kind::Edit, "Name for Model", "modelName", dlg::Width(100)},
         {PickField(kEndogenous, "Endogenous Variables", "endogenous", 125)},
         {PickField(kDeterministic, "Deterministic/Exogenous Variables", "deterministic", 125)},
         {kLags, Kind::Edit, "Lags", "lags", dlg::Width(100)},
         {kAction, Kind::Drop, "Action", "action"},
         {kModelType, Kind::Drop, "Model Type", "modelType"},
         dlg::NextColumn(),
         // The range only for an estimation, the prior only for a Bayesian model, the decay
         // parameter only with a decay type.
         {RangeGroup(17), dlg::ShowWhen(kAction, {kDefineAndEstimate})},
         {kTightness, Kind::Edit, "Overall tightness", "tightness", Place::LabelBeside, dlg::LabelWidth(110),
          dlg::Width(50), bayesian},
         {kRelative, Kind::Edit, "Relative tightness on others", "relative", Place::LabelBeside, dlg::LabelWidth(110),
          dlg::Width(50), bayesian},
         {kMean, Kind::Edit, "Mean of first own lag", "mean", Place::LabelBeside, dlg::LabelWidth(110), dlg::Width(50),
          bayesian},
         {kDecayType, Kind::Drop, "Lag Decay Type", "decayType", dlg::Width(150), bayesian},
         {kDecay, Kind::Edit, "Decay Parameter", "decay", Place::LabelBeside, dlg::LabelWidth(110), dlg::Width(50),
          bayesian, dlg::ShowWhen(kDecayType, {kHarmonic, kGeometric})}});
    return t;
}

class VARDialogClass : public WizardDialogClass {
    VarChoices& remembered = RememberedChoices<VarChoices>();  // as the last OK left them
public:
    VARDialogClass() : WizardDialogClass(VARDialogTable()) { rangeSpinKind = kSpinDefaultRange; }

    void OnInit() override {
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
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgCommand && item == kEndogenousPick) EditSeriesListField(*this, kEndogenous, endogenous_);
        else if (message == plat::kMsgCommand && item == kDeterministicPick)
            EditRegressorField(*this, kDeterministic, deterministic_);
        return WizardDialogClass::OnItemEvent(item, message, code);
    }

    // The prior's numbers with their bounds; 0 after the field's complaint.
    int ReadPrior(VarChoices& prior) {
        // The numbers go straight into prior, so a failure halfway can leave it partly changed;
        // callers therefore need to pass a copy of the remembered values.
        if (GetRealField(kTightness, &prior.tightness, 0, kNoBound, 1) < 0) return 0;
        if (GetRealField(kRelative, &prior.relative, 0, 1, 1) < 0) return 0;
        if (GetRealField(kMean, &prior.mean, kNoBound, kNoBound, 1) < 0) return 0;
        prior.decayType = ComboIndex(kDecayType);
        // Geometric decay d**(lag-1) is bounded by 1, so that the weights do not grow with the
        // lag; harmonic decay lag**-d has no upper bound. At lag 3, d = 0.5 gives 0.25 for
        // geometric and about 0.58 for harmonic. With no decay type the field is not read and
        // prior.decay keeps its value.
        if (prior.decayType != kNoDecay &&
            GetRealField(kDecay, &prior.decay, 0, prior.decayType == kGeometric ? 1 : kNoBound, 1) < 0)
            return 0;
        return 1;
    }

    int Validate() override {
        // Reads the field first, because the count tested next must come from the text as it
        // stands, not from the last pick.
        if (!ReadSeriesListField(*this, kEndogenous, endogenous_)) return 0;
        if (endogenous_.count == 0) {
            Alert("You need at least one endogenous variable");
            FocusItem(kEndogenous);
            return 0;
        }
        if (!PickLagsDialogClass::CheckLagField(*this, kLags, lags_)) return 0;
        // A VAR has at least one lag of its variables: LAGS 0 would define none.
        for (const std::int64_t lag : lags_) {
            // kLagTo marks the word TO within the list and is not a lag, so it is passed over: 1
            // TO 4 is held as 1, kLagTo, 4.
            if (lag != kLagTo && lag < 1) {
                Alert("Lags must be at least 1");
                if (window) window->SelectAllText(ItemToControlId(kLags));
                FocusItem(kLags);
                return 0;
            }
        }
        if (!CheckNewNameOfType(kModelName, kTypeModel, 0)) return 0;
        if (!ReadRegressorField(*this, kDeterministic, deterministic_)) return 0;
        // The range is hidden for Define Only, so it is checked just for an estimation.
        if (ComboIndex(kAction) == kDefineAndEstimate && !CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (ComboIndex(kModelType) == kBayesian) {
            // Works on a copy, so a refused OK changes none of the remembered numbers; OnClose
            // reads the fields again to store them.
            VarChoices prior = remembered;
            if (!ReadPrior(prior)) return 0;
        }
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        remembered.action = ComboIndex(kAction);
        remembered.modelType = ComboIndex(kModelType);
        WizardInsertion insertion(*this);
        StringArray& parameters = *WizardParameters;
        InstructionText system("SYSTEM");
        AddNameOption(system, kModelName, "MODEL");
        ComposeInstruction(system, nullptr);

        SeriesLabelTexts(endogenous_, parameters);
        ComposeInstruction("VARIABLES", nullptr, &parameters);
        // Without this the variables would turn up again among the lags.
        parameters.Clear();

        int position = 0;
        std::vector<std::int64_t> lags;
        // The field is parsed afresh, and no LAGS line is written if that fails or gives no lags.
        if (ParseLagList(ItemText(kLags, 255).c_str(), lags, position) && !lags.empty()) {
            // A single number above 1 means all lags up to it: 4 is written as 1 TO 4, while 1
            // stays 1. A longer list goes out entry by entry, so 1 and 3 are written without 2.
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
            // Stored field by field, so that the decay last used survives a run with no decay
            // type.
            if (ReadPrior(prior)) {
                remembered.tightness = prior.tightness;
                remembered.relative = prior.relative;
                remembered.mean = prior.mean;
                remembered.decayType = prior.decayType;
                if (prior.decayType != kNoDecay) remembered.decay = prior.decay;
            }
            InstructionText specify("SPECIFY");
            specify.Real("TIGHT", remembered.tightness);
            if (remembered.mean != 1.0) specify.Real("MEAN", remembered.mean);
            if (remembered.decayType != kNoDecay) {
                specify.Choice("LAGTYPE", remembered.decayType == kHarmonic ? "HARMONIC" : "GEOMETRIC");
                specify.Real("DECAY", remembered.decay);
            }
            // The relative tightness goes in as a parameter, not as an option like the other
            // numbers of the prior.
            parameters.AddFormatted("%lg", remembered.relative);
            ComposeInstruction(specify, &parameters);
            parameters.Clear();
        }

        // END(SYSTEM) goes in as it is, not through the composer.
        if (target) target->InsertText("END(SYSTEM)\n");

        if (remembered.action == kDefineAndEstimate) {
            // Reading the range waits until here because it fills the same array; any earlier and
            // the range would land in one of the lines above.
            ReadRangeParameters();
            ComposeInstruction("ESTIMATE", nullptr, &parameters);
        }
        endogenous_.Remember();
    }

private:
    DepvarList endogenous_;
    RegressItemList deterministic_;
    // Filled by the check in Validate; OnClose parses the field again and does not use it.
    std::vector<std::int64_t> lags_;
};

}  // namespace

void RunVARDialog() {
    VARDialogClass dialog;
    dialog.RunModal();
}
