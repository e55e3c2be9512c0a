/*
 * Runs a modal dialog that gathers the settings of a GARCH model and turns them into one GARCH
 * instruction with up to two supplementary cards. The number of dependent series steers much of
 * it: UpdateControls swaps the list of model types when that number passes between one and
 * several, and the result types and option names follow. Validate must run before OnClose, because
 * it reads the dependent, mean and shift fields into the lists that OnClose writes from without
 * reading them again. OnClose also stores the settings in a record that outlives the dialog and
 * fills the controls at the next opening.
 */
#include "wizards/garchwizard.h"

#include <QComboBox>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/fields.h"
#include "framework/uicallbacks.h"
#include "platform/gui/dialogwindow.h"
#include "regression/optiongroups.h"

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

// Item numbers as the dialog table assigns them. Those without a table row of their own, such as
// 5, 14 to 17, 49, 51 and 53, belong to controls added by the helpers that build several items
// from one number. A change here has to be matched in the table and in the literal 28 of
// UpdateControls.
enum GarchItem {
    kDependent = 4, kDependentPick = 5, kMean = 7, kMeanPick = 8, kShift = 10, kShiftPick = 11, kStart = 14,
    kStartSpin = 15, kEnd = 16, kEndSpin = 17, kQ = 19, kQSpin = 20, kP = 22, kPSpin = 23, kIGarch = 25,
    kModelType = 27, kUnivariate = 29, kAsymmetric = 30, kDistribution = 32, kShape = 34, kMethod = 36, kIters = 38,
    kPreliminary = 40, kPIters = 42, kResiduals = 44, kVariances = 46, kRobust = 47, kLags = 49, kLagWindow = 51,
    kShowOutput = 52, kShowVcv = 53
};

enum { kSetNone, kSetUnivariate, kSetMultivariate };
// The state of the mean model, kept between openings. Only kOtherRegressors calls for a REGRESSORS
// switch and a card of its own; kConstantOnly writes nothing, and kNoMean writes the MEAN switch
// turned off.
enum { kNoMean, kConstantOnly, kOtherRegressors };
// The multivariate types whose variances take a univariate model.
bool TakesUnivariateModel(int type) { return type == 2 || type == 3 || type == 7 || type == 8; }
// Positions in the multivariate list for which OnClose writes VARIANCES=: CC (2), DCC (3) and
// Diagonal (7).
bool VariancesOption(int type) { return type == 2 || type == 3 || type == 7; }

// The initial values serve the first opening. Two carry a meaning: a shape of 0 stands for a blank
// field, and 200 iterations is the value for which no ITERS option is written.
struct GarchChoices {
    double q = 1, p = 1, shape = 0, lags = 0;
    int iGarch = 0, distribution = 0, asymmetric = 0, meanState = kConstantOnly, showOutput = 1, vcv = 0, robust = 0;
    int lagWindow = 0, univariate = 0, method = 0, preliminary = 0;
    double iters = 200, pIters = 10;
};

// Built on the first call and shared by later dialogs. The shape field appears only for Student t
// and GED (positions 1 and 2 of the distribution list), and the preliminary iterations are enabled
// only for positions 1 to 4, that is, for anything but None. These positions must follow the
// entries that OnInit puts in the lists.
const dlg::DialogTable& GARCHTable() {
    using dlg::Kind;
    using dlg::Place;
    static const dlg::DialogTable t(
        "GARCH Wizard",
        {{PickField(kDependent, "Dependent Variable(s)", "dependent", 125)},
         {PickField(kMean, "Mean Model Variables", "mean", 125)},
         {PickField(kShift, "Variance Shift Variables", "shift", 125)},
         {RangeGroup(12)},
         {kQ, Kind::Edit, "Lagged u^2 (q)", "q", Place::LabelBeside, dlg::LabelWidth(70), dlg::Width(30)},
         {kQSpin, Kind::Spin, "", "qSpin"},
         {kP, Kind::Edit, "Lagged Variance (p)", "p", Place::LabelBeside, dlg::LabelWidth(70), dlg::Width(30)},
         {kPSpin, Kind::Spin, "", "pSpin"},
         {kIGarch, Kind::Drop, "I-GARCH", "iGarch"},
         {kModelType, Kind::Drop, "Model Type", "modelType"},
         {kUnivariate, Kind::Drop, "Univariate Models", "univariate"},
         dlg::NextColumn(),
         {kAsymmetric, Kind::Check, "Asymmetric Effects", "asymmetric"},
         {kDistribution, Kind::Drop, "Distribution", "distribution", dlg::Width(80)},
         {kShape, Kind::Edit, "Shape(Blank=Estimated)", "shape", Place::LabelBeside, dlg::LabelWidth(85),
          dlg::ShowWhen(kDistribution, {1, 2})},
         {kMethod, Kind::Drop, "Estimation Method", "method", dlg::Width(80)},
         {kIters, Kind::Edit, "Iterations", "iters", Place::LabelBeside, dlg::LabelWidth(85)},
         {kPreliminary, Kind::Drop, "(Preliminary) Estimation Method", "preliminary", dlg::Width(80)},
         {kPIters, Kind::Edit, "Iterations", "pIters", Place::LabelBeside, dlg::LabelWidth(85),
          dlg::EnableWhen(kPreliminary, {1, 2, 3, 4})},
         {ResidualsField(kResiduals)},
         {kVariances, Kind::Combo, "Variances To", "variances"},
         {RobustGroup(kRobust)},
         {OutputChecks(kShowOutput)}});
    return t;
}

class GARCHDialogClass : public WizardDialogClass {
    GarchChoices& garchRemembered = RememberedChoices<GarchChoices>();  // as the last OK left them
public:
    GARCHDialogClass() : WizardDialogClass(GARCHTable()) { rangeSpinKind = kSpinDefaultRange; }

    void OnInit() override {
        seriesItem = 0;
        const GarchChoices& k = garchRemembered;
        dependents_.LoadSelection();
        WriteSeriesListField(*this, kDependent, dependents_);
        // Of the mean model only its state is remembered: after a run with other regressors the
        // dialog opens again with the constant alone, and after a run without a mean the list
        // starts empty.
        if (k.meanState != kNoMean) {
            mean_.AddTerm(SeriesByNumber(kSeriesConstant), 0);
            WriteRegressorField(*this, kMean, mean_);
        }
        FillComboBox(kIGarch, "No\nWith Drift\nWithout Drift");
        SetComboIndex(kIGarch, k.iGarch);
        FillComboBox(kUnivariate, "Simple\nVARMA\nExponential\nSpillover");
        SetComboIndex(kUnivariate, k.univariate);
        FillComboBox(kDistribution, "Normal\nStudent t\nGED");
        SetComboIndex(kDistribution, k.distribution);
        FillComboBox(kMethod, "BFGS\nBHHH\nSimplex\nGenetic");
        SetComboIndex(kMethod, k.method);
        FillComboBox(kPreliminary, "None\nSimplex\nGenetic\nBFGS\nBHHH");
        SetComboIndex(kPreliminary, k.preliminary);
        FillComboBox(kLagWindow, "Truncated\nNewey-West(Bartlett)\nParzen\nQuadratic Spectral");
        SetComboIndex(kLagWindow, k.lagWindow);
        SetCheck(kAsymmetric, k.asymmetric);
        SetCheck(kShowOutput, k.showOutput);
        SetCheck(kShowVcv, k.vcv);
        SetCheck(kRobust, k.robust);
        SetItemTextf(kQ, "%d", static_cast<int>(k.q));
        SetItemTextf(kP, "%d", static_cast<int>(k.p));
        if (k.shape > 0) SetItemTextf(kShape, "%lg", k.shape);
        else SetItemText(kShape, "");
        SetItemTextf(kLags, "%lg", k.lags);
        SetItemTextf(kIters, "%d", static_cast<int>(k.iters));
        SetItemTextf(kPIters, "%d", static_cast<int>(k.pIters));
        FillSeriesNames(kResiduals);
        FillSeriesNames(kVariances);
        FocusItem(kDependent);
        // Comes last, because it needs the dependent series in their field to pick the list of
        // model types, and it may reset the I-GARCH choice set above.
        UpdateControls();
    }

    bool Multivariate() const { return typeSet_ == kSetMultivariate; }

    void UpdateControls() {
        if (!ReadSeriesListField(*this, kDependent, dependents_)) return;
        const int wanted = dependents_.count >= 2 ? kSetMultivariate : kSetUnivariate;
        // The list is rebuilt only when the set changes; otherwise each event would throw the
        // user's choice of type back to position 0.
        if (wanted != typeSet_) {
            typeSet_ = wanted;
            // Empties the control first, so that positions in the new list start from 0 and match
            // the numbers that OnClose tests.
            if (window)
                if (auto* combo = qobject_cast<QComboBox*>(window->Control(ItemToControlId(kModelType)))) combo->clear();
            FillComboBox(kModelType, wanted == kSetUnivariate
                                         ? "Simple\nE-GARCH with asymmetry\nE-GARCH w/o asymmetry"
                                         : "Simple (Diagonal VECH)\nBEKK\nCC (Constant Correlation)\n"
                                           "DCC (Dynamic Conditional)\nTriangular BEKK\nDiagonal BEKK\nFull VECH\n"
                                           "Diagonal\nEWMA");
            SetComboIndex(kModelType, 0);
        }
        const bool univariateModels = Multivariate() && TakesUnivariateModel(ComboIndex(kModelType));
        ShowItem(28, univariateModels);
        ShowItem(kUnivariate, univariateModels);
        // I-GARCH applies to one series, or to several when the type builds on univariate models.
        // For BEKK, say, the choice goes back to No before the control is disabled, so that
        // OnClose reads position 0 and writes no I= option.
        const bool iGarch = !Multivariate() || univariateModels;
        if (!iGarch) SetComboIndex(kIGarch, 0);
        EnableItem(kIGarch, iGarch);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin))
            return WizardDialogClass::OnItemEvent(item, message, code);
        if (message == plat::kMsgNotify && item == kQSpin) {
            StepIntegerField(item, kQ, code, 1, LONG_MAX, 0);
            return 1;
        }
        if (message == plat::kMsgNotify && item == kPSpin) {
            StepIntegerField(item, kP, code, 0, LONG_MAX, 0);
            return 1;
        }
        // Picking dependents leads on to UpdateControls, since the number of series may change.
        // The mean and shift lists have no effect on other controls, so their cases return at
        // once.
        switch (item) {
            case kDependentPick: EditSeriesListField(*this, kDependent, dependents_); break;
            case kMeanPick: EditRegressorField(*this, kMean, mean_); return 1;
            case kShiftPick: EditRegressorField(*this, kShift, shift_); return 1;
            case kAsymmetric:
            case kRobust:
            case kShowOutput:
            case kShowVcv:
            case kIGarch:
            case kModelType:
            case kDistribution:
            case kMethod:
            case kPreliminary: break;
            default: return 1;
        }
        UpdateControls();
        return 1;
    }

    // The type a results name must have: a series for one dependent series, else the
    // series of vectors (residuals) or of symmetric arrays (variances).
    TypeCode ResultType(TypeCode element) const {
        // For two series the residuals are checked as a series of real vectors and the variances
        // as a series of real symmetric arrays; for one series both are plain real series and
        // element is not used.
        return dependents_.count >= 2 ? InternTypeCode(kKindSeries, element, 0) : kTypeSeriesReal;
    }

    // Returns 0 at the first field that fails. The dependent series are read before the two result
    // names are checked, because ResultType depends on their number. Fields that the choices make
    // irrelevant are not tested: lags without robust errors, shape with a normal distribution,
    // preliminary iterations with None.
    int Validate() override {
        double value = 0;
        if (GetRealField(kQ, &value, 1, kNoBound, 1) < 0) return 0;
        if (GetRealField(kP, &value, 0, kNoBound, 0) < 0) return 0;
        if (!ReadSeriesListField(*this, kDependent, dependents_)) return 0;
        if (!ReadRegressorField(*this, kMean, mean_)) return 0;
        if (!ReadRegressorField(*this, kShift, shift_)) return 0;
        if (dependents_.count == 0) {
            Alert("You need at least one variable");
            FocusItem(kDependent);
            return 0;
        }
        if (IsChecked(kRobust) && GetRealField(kLags, &value, 0, kNoBound, 0) < 0) return 0;
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!CheckNewNameOfType(kResiduals, ResultType(kTypeVectorReal), 0)) return 0;
        if (!CheckNewNameOfType(kVariances, ResultType(kTypeSymmetricReal), 0)) return 0;
        if (ComboIndex(kDistribution) != 0 && GetRealField(kShape, &value, 0, kNoBound, 0) < 0) return 0;
        if (GetRealField(kIters, &value, 0, kNoBound, 1) < 0) return 0;
        if (ComboIndex(kPreliminary) != 0 && GetRealField(kPIters, &value, 0, kNoBound, 1) < 0) return 0;
        return 1;
    }

    // The value of a field, or empty when the read does not return 0. With Number(kIters, 200)
    // such a field counts as 200, so that no ITERS option follows.
    double Number(int item, double empty) {
        double value = empty;
        return GetRealField(item, &value, kNoBound, kNoBound, 0) == 0 ? value : empty;
    }

    void OnClose() override {
        NewWizardArrays();
        GarchChoices& k = garchRemembered;
        InstructionText options("GARCH");
        k.q = std::trunc(Number(kQ, 0));
        k.p = std::trunc(Number(kP, 0));
        options.Integer("P", static_cast<long>(k.p));
        options.Integer("Q", static_cast<long>(k.q));
        k.iGarch = ComboIndex(kIGarch);
        if (k.iGarch == 1) options.Choice("I", "DRIFT");
        if (k.iGarch == 2) options.Choice("I", "NODRIFT");
        const int type = ComboIndex(kModelType);
        bool asymmetricWritten = false;
        std::string residuals, variances;
        if (GetNameField(kResiduals, residuals, 0) != 0) residuals.clear();
        if (GetNameField(kVariances, variances, 0) != 0) variances.clear();
        if (!Multivariate()) {
            if (type == 1) {
                options.Switch("EXP").Switch("ASYMMETRIC");
                asymmetricWritten = true;
            }
            if (type == 2) options.Switch("EXP");
            if (!residuals.empty()) options.Value("RESIDS", residuals);
            if (!variances.empty()) options.Value("HSERIES", variances);
        } else {
            // Indexed by list position, so the order must be that of the multivariate entries in
            // UpdateControls. Position 0, the diagonal VECH, writes no MV option.
            static const char* const kTypes[] = {nullptr, "BEKK", "CC",   "DCC",      "TBEKK",
                                                 "DBEKK", "VECH", "DIAGONAL", "EWMA"};
            if (type >= 1 && type <= 8) options.Choice("MV", kTypes[type]);
            if (VariancesOption(type)) {
                k.univariate = ComboIndex(kUnivariate);
                static const char* const kVariances[] = {nullptr, "VARMA", "EXPONENTIAL", "SPILLOVER"};
                if (k.univariate >= 1 && k.univariate <= 3) options.Choice("VARIANCES", kVariances[k.univariate]);
            }
            if (!residuals.empty()) options.Value("RVECTORS", residuals);
            if (!variances.empty()) options.Value("HMATRICES", variances);
        }
        k.distribution = ComboIndex(kDistribution);
        if (k.distribution != 0) {
            options.Choice("DIST", k.distribution == 1 ? "T" : "GED");
            double shape = 0;
            // A shape is written only if the field yields a number; otherwise SHAPE= is left out
            // and 0 is stored, which OnInit shows as a blank field.
            if (GetRealField(kShape, &shape, 0, kNoBound, 0) == 0) {
                k.shape = shape;
                options.Real("SHAPE", shape);
            } else {
                k.shape = 0;
            }
        }
        // E-GARCH with asymmetry has asked for the switch already: it is written once.
        k.asymmetric = IsChecked(kAsymmetric);
        if (k.asymmetric && !asymmetricWritten) options.Switch("ASYMMETRIC");
        if (shift_.Rows() > 0) options.Switch("XREGRESSORS");
        const auto& terms = mean_.Terms();
        std::int64_t liveRows = mean_.Rows();
        bool constantOnly = false;
        // A single row can still be something other than the constant, so its terms are looked at;
        // terms with a negative row number are passed over. A term without a series, or with one
        // other than the constant, makes it an ordinary regressor list. Two rows or more are never
        // treated as constant only.
        if (liveRows == 1) {
            constantOnly = true;
            for (const auto& term : terms)
                if (term.row >= 0 && (!term.series || term.series->number != kSeriesConstant)) constantOnly = false;
        }
        k.meanState = liveRows == 0 ? kNoMean : constantOnly ? kConstantOnly : kOtherRegressors;
        if (k.meanState == kNoMean) options.SwitchOff("MEAN");
        if (k.meanState == kOtherRegressors) options.Switch("REGRESSORS");
        k.showOutput = IsChecked(kShowOutput);
        k.vcv = IsChecked(kShowVcv);
        if (!k.showOutput) options.SwitchOff("PRINT");
        if (k.vcv) options.Switch("VCV");
        k.robust = IsChecked(kRobust);
        if (k.robust) {
            k.lagWindow = ComboIndex(kLagWindow);
            k.lags = Number(kLags, 0);
            WriteCovarianceOptions(options, true, k.lags, static_cast<LagWindowEntry>(k.lagWindow));
        }
        k.method = ComboIndex(kMethod);
        static const char* const kMethods[] = {nullptr, "BHHH", "SIMPLEX", "GENETIC"};
        if (k.method >= 1 && k.method <= 3) options.Choice("METHOD", kMethods[k.method]);
        k.iters = std::trunc(Number(kIters, 200));
        if (k.iters != 200) options.Integer("ITERS", static_cast<int>(k.iters));
        k.preliminary = ComboIndex(kPreliminary);
        if (k.preliminary >= 1 && k.preliminary <= 4) {
            // Not the order of kMethods: here position 0 is None and BFGS is written out, so the
            // two tables can't be shared.
            static const char* const kPreliminaries[] = {nullptr, "SIMPLEX", "GENETIC", "BFGS", "BHHH"};
            k.pIters = std::trunc(Number(kPIters, 10));
            options.Choice("PMETHOD", kPreliminaries[k.preliminary]);
            options.Integer("PITERS", static_cast<int>(k.pIters));
        }
        ReadRangeParameters();
        SeriesLabelTexts(dependents_, *WizardParameters);
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
        StringArray card;
        if (k.meanState == kOtherRegressors) {
            mean_.RowTexts(card);
            ComposeInstruction("#", nullptr, &card);
            card.Clear();
        }
        // The same test as for XREGRESSORS, so that the switch and its card come together.
        if (shift_.Rows() > 0) {
            shift_.RowTexts(card);
            ComposeInstruction("#", nullptr, &card);
        }
        dependents_.Remember();
    }

private:
    DepvarList dependents_;
    RegressItemList mean_;
    RegressItemList shift_;
    int typeSet_ = kSetNone;
};

}  // namespace

void RunGARCHDialog() {
    GARCHDialogClass dialog;
    dialog.RunModal();
}
