/*
 * Runs the linear regression dialog and turns its fields into instruction text. The table at the
 * end lays out the items with their show and enable rules; the dialog class fills them in OnInit,
 * checks them in Validate and writes the instructions in OnClose. Validate also reloads the
 * regressor and instrument lists from their boxes, so OnClose relies on it having passed first.
 * The chosen method steers the whole path: which boxes show, which are checked and which options
 * are written.
 */
#include "wizards/regwizard.h"

#include <QComboBox>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "wizards/lagdialog.h"
#include "core/datelabels.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "core/uicallbacks.h"
#include "language/compiler.h"
#include "language/symbols.h"
#include "framework/scrolllist.h"
#include "platform/gui/dialogwindow.h"
#include "regression/optiongroups.h"
#include "regression/regresults.h"

// ---- Statistics > Linear Regressions ----

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }
bool Blank(const std::string& s) { return BlankText(s); }

// The table gives some groups just a first number: RangeGroup(8) covers kStart to kEndSpin,
// RobustGroup(kRobust) covers kLags and kLagWindow, and OutputChecks(kShowOutput) covers kShowVcv.
// The values here must match the numbers those groups give out.
enum RegressionItem {
    kClear = 3, kDependent = 5, kMethod = 7, kStart = 10, kStartSpin = 11, kEnd = 12, kEndSpin = 13,
    kSmpl = 15, kSpread = 17, kRegressors = 19, kRegressorsPick = 20, kInstruments = 22, kInstrumentsPick = 23,
    kRobust = 24, kLags = 26, kLagWindow = 28, kAr1Method = 30, kRho = 32, kEstimator = 34, kQuantile = 36,
    kSelection = 38, kEnter = 40, kStay = 42, kResiduals = 44, kShowOutput = 45, kShowVcv = 46, kDefine = 48
};

// The values are the positions in the Method list that OnInit fills, so both must keep one order.
// Tests such as m <= kGmm also need the methods with the robust group to stay first.
enum Method { kLeastSquares, kTwoStage, kGmm, kAr1, kAr1Iv, kRobustRegression, kStepwise };

struct RegressionChoices {
    int method = 0, ar1Method = 0, estimator = 0, selection = 0, lagWindow = 0;
    int robust = 0, vcv = 0, showOutput = 1;
    double lags = 0, enter = 0.2, stay = 0.2, rho = 0.5, quantile = 0.5;
};

class RegressionDialogClass : public RegressionWizardDialogClass {
    // A reference into the lasting store, so an assignment in OnClose is enough to keep a choice
    // after this object is gone.
    RegressionChoices& remembered = RememberedChoices<RegressionChoices>();  // as the last OK left them
public:
    RegressionDialogClass() : RegressionWizardDialogClass(RegressionDialogTable()) {}

    void OnInit() override {
        FillSeriesList(kDependent);
        FillComboBox(kMethod, "Least Squares\nTwo Stage Least Squares\nGMM (IV with Optimal Weights)\nAR(1) Regression\n"
                              "AR(1)-Instrumental Variables\nRobust Regression\nStepwise Regression");
        SetComboIndex(kMethod, remembered.method);
        FillOptionalSeries(kSmpl);
        FillOptionalSeries(kSpread);
        FillSeriesNames(kResiduals);
        FillComboBox(kLagWindow, "Truncated (Flat)\nNewey-West(Bartlett)\nParzen\nQuadratic Spectral");
        // Added last, so it takes position 4 and leaves 0 to 3 unchanged; OnClose casts the
        // position straight to LagWindowEntry.
        if (context.calendar.panelKind == kPanelIndividuals) AddComboEntry(kLagWindow, "Panel Clustered");
        SetComboIndex(kLagWindow, remembered.lagWindow);
        SetCheck(kRobust, remembered.robust);
        SetCheck(kShowVcv, remembered.vcv);
        SetCheck(kShowOutput, remembered.showOutput);
        FillComboBox(kAr1Method, "Grid Search(Hildreth-Lu)\nIterated (CORC/Fair)\nML-Iterated\nML-Grid Search\n"
                                 "Iterated (Prais-Winsten)\nUser Input");
        SetComboIndex(kAr1Method, remembered.ar1Method);
        FillComboBox(kEstimator, "LAD (Least Absolute Deviations)\nQuantile Regression");
        SetComboIndex(kEstimator, remembered.estimator);
        FillComboBox(kSelection, "Stepwise (Forward & Backward)\nForward\nBackward");
        SetComboIndex(kSelection, remembered.selection);
        seriesItem = kDependent;
        SetItemText(kLags, FormattedNumber("%lg", remembered.lags));
        SetItemText(kEnter, FormattedNumber("%lg", remembered.enter));
        SetItemText(kStay, FormattedNumber("%lg", remembered.stay));
        SetItemText(kRho, FormattedNumber("%lg", remembered.rho));
        SetItemText(kQuantile, FormattedNumber("%lg", remembered.quantile));
        LoadLastRegression(*this, kDependent, kRegressors, regressors_);
        if (!context.instruments.empty()) {
            instruments_.LoadTerms(context.instruments);
            WriteRegressorField(*this, kInstruments, instruments_);
        }
        FocusItem(kDependent);
        // Has to follow both the method selection and the remembered robust check, since it reads
        // the first and overrides the second.
        RobustForGmm();
    }

    // GMM's standard errors are always robust: its box is checked (and greyed by its rule).
    void RobustForGmm() {
        // This ticks the box but doesn't untick it: going from GMM to Least Squares leaves it
        // ticked, and free to change.
        if (ComboIndex(kMethod) == kGmm) SetCheck(kRobust, 1);
    }

    // Resets fields on screen only; the remembered choices change in OnClose. The range, the
    // equation name and the numeric boxes are left alone.
    void ClearSettings() {
        SetComboIndex(kMethod, 0);
        SetCheck(kRobust, 0);
        SetCheck(kShowOutput, 1);
        SetComboIndex(kDependent, -1);
        SetComboIndex(kResiduals, -1);
        SetComboIndex(kSmpl, 0);
        SetComboIndex(kSpread, 0);
        SetItemText(kSmpl, "");
        SetItemText(kSpread, "");
        regressors_.Clear();
        instruments_.Clear();
        SetItemText(kRegressors, "");
        SetItemText(kInstruments, "");
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgCommand) switch (item) {
                case kClear: ClearSettings(); break;
                case kRegressorsPick: EditRegressorField(*this, kRegressors, regressors_); break;
                case kInstrumentsPick: EditRegressorField(*this, kInstruments, instruments_); break;
                case kMethod: RobustForGmm(); break;
                default: break;
            }
        return RegressionWizardDialogClass::OnItemEvent(item, message, code);
    }

    // Returns 0 at the first field that fails, otherwise the result of the last check. Boxes that
    // the chosen method doesn't use are passed over, so leftover text in a hidden one can't block
    // OK.
    int Validate() override {
        const int m = ComboIndex(kMethod);
        if (!RequireSeries(kDependent)) return 0;
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        // Also brings regressors_ up to date with the text in the box; OnClose writes the card
        // from that list without reading the box again.
        if (!ReadRegressorField(*this, kRegressors, regressors_)) return 0;
        if ((m == kTwoStage || m == kGmm || m == kAr1Iv) && !ReadRegressorField(*this, kInstruments, instruments_)) return 0;
        double value = 0;
        // m <= kGmm takes in positions 0 to 2, the methods that show the robust group. Only a
        // negative result is refused: a positive one passes, and OnClose then uses 0 lags.
        if (IsChecked(kRobust) && m <= kGmm && GetRealField(kLags, &value, 0, 1e300, 0) < 0) return 0;
        if (!CheckNewNameOfType(kDefine, kTypeEquation, 0)) return 0;
        if (!CheckNewName(kResiduals, 0)) return 0;
        if (m == kAr1 || m == kAr1Iv) {
            const int ar1 = ComboIndex(kAr1Method);
            if (ar1 == 5 && GetRealField(kRho, &value, -1, 1, 1) < 0) return 0;
            // Positions 2 to 4 are ML-Iterated, ML-Grid Search and Prais-Winsten, which leaves
            // Hildreth-Lu, CORC and User Input for use with instruments.
            if (m == kAr1Iv && ar1 >= 2 && ar1 <= 4) {
                Alert("With IV, you can't use a maximum likelihood or Prais-Winsten AR1 method");
                FocusItem(kAr1Method);
                return 0;
            }
        }
        if (m == kRobustRegression && ComboIndex(kEstimator) == 1 && GetRealField(kQuantile, &value, 0, 1, 1) < 0)
            return 0;
        if (m == kStepwise) {
            const int selection = ComboIndex(kSelection);
            double stay = 0, enter = 0;
            // Forward (1) doesn't drop variables, so the level to stay is skipped; Backward (2)
            // doesn't add them, so the level to enter is skipped. Stepwise (0) needs both.
            if (selection != 1 && GetRealField(kStay, &stay, 0, 1, 1) < 0) return 0;
            if (selection != 2 && GetRealField(kEnter, &enter, 0, 1, 1) < 0) return 0;
            // With 0.05 to stay and 0.2 to enter, a variable with significance 0.1 would qualify
            // to come in and at once to be thrown out again. Equal levels pass.
            if (selection == 0 && stay < enter) {
                Alert("Sig Level to Stay must be >= Sig Level to Enter");
                FocusItem(kEnter);
                return 0;
            }
        }
        if (!CheckExpressionField(kSmpl)) return 0;
        return CheckExpressionField(kSpread);
    }

    // Writes the lines in the order they must run: INSTRUMENTS when needed, the estimation
    // instruction, then its card. A method's own settings are remembered only when that method is
    // written, so those of the others survive.
    void OnClose() override {
        NewWizardArrays();
        const int m = ComboIndex(kMethod);
        remembered.method = m;
        const char* name = m == kAr1 || m == kAr1Iv ? "AR1" : m == kRobustRegression ? "RREG" : m == kStepwise ? "STWISE" : "LINREG";
        WizardInsertion insertion(*this);
        InstructionText options(name);
        // The instrument list must be set before the instruction whose INST option uses it, so
        // this line is composed while the other options are still to come.
        if (m == kTwoStage || m == kGmm || m == kAr1Iv) {
            instruments_.RowTexts(*WizardParameters);
            ComposeInstruction("INSTRUMENTS", nullptr, WizardParameters.get());
            options.Switch("INST");
        }
        if (m == kGmm) options.Switch("OPTIMALWEIGHTS");
        const std::string smpl = ItemText(kSmpl, 255), spread = ItemText(kSpread, 255);
        if (!Blank(smpl)) options.Value("SMPL", smpl);
        if (!Blank(spread)) options.Value("SPREAD", spread);
        double value = 0;
        if (m == kAr1 || m == kAr1Iv) {
            remembered.ar1Method = ComboIndex(kAr1Method);
            // Indexed by list position: 3, ML-Grid Search, gives SEARCH. User Input is position 5,
            // past the end of the table, and is written as RHO with no METHOD.
            static const char* const kAr1Methods[] = {"HILU", "CORC", "MAXL", "SEARCH", "PW"};
            if (remembered.ar1Method >= 0 && remembered.ar1Method < 5) options.Choice("METHOD", kAr1Methods[remembered.ar1Method]);
            if (remembered.ar1Method == 5 && GetRealField(kRho, &value, -1, 1, 1) == 0) {
                remembered.rho = value;
                options.Real("RHO", value);
            }
        } else if (m == kRobustRegression) {
            remembered.estimator = ComboIndex(kEstimator);
            if (remembered.estimator == 1 && GetRealField(kQuantile, &value, 0, 1, 1) == 0) {
                remembered.quantile = value;
                options.Choice("METHOD", "QUANTILE");
                options.Real("QUANTILE", value);
            }
        } else if (m == kStepwise) {
            const int selection = remembered.selection = ComboIndex(kSelection);
            options.Choice("METHOD", selection == 1 ? "FORWARD" : selection == 2 ? "BACKWARD" : "STEPWISE");
            // The conditions match Validate's: Forward writes just SLENTER and Backward just
            // SLSTAY, and the level left out keeps its remembered value.
            if (selection != 1 && GetRealField(kStay, &value, 0, 1, 1) == 0) {
                remembered.stay = value;
                options.Real("SLSTAY", value);
            }
            if (selection != 2 && GetRealField(kEnter, &value, 0, 1, 1) == 0) {
                remembered.enter = value;
                options.Real("SLENTER", value);
            }
        } else {
            remembered.robust = IsChecked(kRobust);
            if (remembered.robust) {
                const int window = remembered.lagWindow = ComboIndex(kLagWindow);
                double lags = 0;
                if (GetRealField(kLags, &lags, 0, 1e300, 0) != 0) lags = 0;
                remembered.lags = lags;
                // The second argument is false just for GMM, which already has OPTIMALWEIGHTS
                // among its options.
                WriteCovarianceOptions(options, m != kGmm, lags, static_cast<LagWindowEntry>(window));
            }
        }
        remembered.showOutput = IsChecked(kShowOutput);
        if (!remembered.showOutput) options.SwitchOff("PRINT");
        remembered.vcv = IsChecked(kShowVcv);
        if (remembered.vcv) options.Switch("VCV");
        std::string define;
        if (GetNameField(kDefine, define, 0) == 0 && !define.empty()) options.Value("DEFINE", define);
        // A fresh array, because the old one may hold the instruments' names, which would
        // otherwise come first. Parameters count by position: the dependent series, the range,
        // then the residuals if a name was given.
        WizardParameters = std::make_unique<StringArray>();
        AddSeriesParameter(kDependent, false);
        ReadRangeParameters();
        std::string residuals;
        if (GetNameField(kResiduals, residuals, 0) == 0 && !residuals.empty()) WizardParameters->Add(residuals.c_str());
        ComposeInstruction(options, WizardParameters.get());
        WizardParameters = std::make_unique<StringArray>();
        regressors_.RowTexts(*WizardParameters);
        ComposeInstruction("#", nullptr, WizardParameters.get());
    }

private:
    RegressItemList regressors_;
    RegressItemList instruments_;
};

}  // namespace

// Built at the first call and kept. The rules mirror the method tests in Validate and OnClose, so
// a new method needs a change in each. The robust pane shows for GMM too, but its group is enabled
// only for Least Squares and Two Stage, so GMM's ticked box can be seen but not changed.
const dlg::DialogTable& RegressionDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    using dlg::ShowWhen;
    using dlg::EnableWhen;
    // One rule for both the instruments box and its button, so that the two are greyed together.
    const dlg::Rule iv = EnableWhen(kMethod, {kTwoStage, kGmm, kAr1Iv});
    static const dlg::DialogTable t(
        "Univariate Linear Regressions",
        {{kDependent, Kind::SeriesDrop, "Dependent Variable", "dependent"},
         {kMethod, Kind::Drop, "Method", "method"},
         {RangeGroup(8)},
         {SmplSpreadGroup(14)},
         {ResidualsField(kResiduals)},
         dlg::NextColumn(),
         {RegressorsField(kRegressors)},
         {kInstruments, Kind::Edit, "Instruments", "instruments", dlg::Width(130), iv},
         {kInstrumentsPick, Kind::Button, "...", "instrumentsPick", Place::Beside, iv},
         // The robust, AR1, robust-method and selection groups share one place.
         dlg::Pane(1, ShowWhen(kMethod, {kLeastSquares, kTwoStage, kGmm})),
         {RobustGroup(kRobust, {EnableWhen(kMethod, {kLeastSquares, kTwoStage})})},
         dlg::Pane(1, ShowWhen(kMethod, {kAr1, kAr1Iv})),
         {kAr1Method, Kind::Drop, "AR1 Method", "ar1Method"},
         {kRho, Kind::Edit, "Input Value", "rho", Place::LabelBeside, EnableWhen(kAr1Method, {5})},
         dlg::Pane(1, ShowWhen(kMethod, {kRobustRegression})),
         {kEstimator, Kind::Drop, "Estimator", "estimator"},
         {kQuantile, Kind::Edit, "Quantile", "quantile", Place::LabelBeside, EnableWhen(kEstimator, {1})},
         dlg::Pane(1, ShowWhen(kMethod, {kStepwise})),
         {kSelection, Kind::Drop, "Selection Method", "selection"},
         {kEnter, Kind::Edit, "Sig Level to Enter", "enter", Place::LabelBeside, EnableWhen(kSelection, {0, 1})},
         {kStay, Kind::Edit, "Sig Level to Stay", "stay", Place::LabelBeside, EnableWhen(kSelection, {0, 2})},
         dlg::EndPane(),
         {OutputChecks(kShowOutput)},
         {DefineField(kDefine)},
         {ClearButton()}});
    return t;
}

void RunRegressionDialog() {
    RegressionDialogClass dialog;
    dialog.RunModal();
}
