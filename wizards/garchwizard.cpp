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

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;

enum GarchItem {
    kDependent = 4, kDependentPick = 5, kMean = 7, kMeanPick = 8, kShift = 10, kShiftPick = 11, kStart = 14,
    kStartSpin = 15, kEnd = 16, kEndSpin = 17, kQ = 19, kQSpin = 20, kP = 22, kPSpin = 23, kIGarch = 25,
    kModelType = 27, kUnivariate = 29, kAsymmetric = 30, kDistribution = 32, kShape = 34, kMethod = 36, kIters = 38,
    kPreliminary = 40, kPIters = 42, kResiduals = 44, kVariances = 46, kRobust = 47, kLags = 49, kLagWindow = 51,
    kShowOutput = 52, kShowVcv = 53
};

enum { kSetNone, kSetUnivariate, kSetMultivariate };
enum { kNoMean, kConstantOnly, kOtherRegressors };
// The multivariate types whose variances take a univariate model.
bool TakesUnivariateModel(int type) { return type == 2 || type == 3 || type == 7 || type == 8; }
bool VariancesOption(int type) { return type == 2 || type == 3 || type == 7; }

struct GarchChoices {
    double q = 1, p = 1, shape = 0, lags = 0;
    int iGarch = 0, distribution = 0, asymmetric = 0, meanState = kConstantOnly, showOutput = 1, vcv = 0, robust = 0;
    int lagWindow = 0, univariate = 0, method = 0, preliminary = 0;
    double iters = 200, pIters = 10;
};

const plat::DialogTemplate& GARCHTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "GARCH Wizard", 340, 276,
        {Item(kItemDefaultButton, kClassButton, 210, 254, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 270, 254, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 10, 8, 145, 8, 3, "Dependent Variable(s)"),
         Item(kItemEdit, kClassEdit, 10, 18, 125, 14, kDependent, ""),
         Item(kItemButton, kClassButton, 139, 18, 16, 14, kDependentPick, "..."),
         Item(kItemStatic, kClassStatic, 10, 36, 145, 8, 6, "Mean Model Variables"),
         Item(kItemEdit, kClassEdit, 10, 46, 125, 14, kMean, ""),
         Item(kItemButton, kClassButton, 139, 46, 16, 14, kMeanPick, "..."),
         Item(kItemStatic, kClassStatic, 10, 64, 145, 8, 9, "Variance Shift Variables"),
         Item(kItemEdit, kClassEdit, 10, 74, 125, 14, kShift, ""),
         Item(kItemButton, kClassButton, 139, 74, 16, 14, kShiftPick, "..."),
         Item(kItemStatic, kClassStatic, 10, 94, 145, 8, 12, "Sample Start and End"),
         Item(kItemStatic, kClassStatic, 10, 103, 145, 8, 13, "(Leave Blank for Full Range)"),
         Item(kItemEdit, kClassEdit, 10, 114, 60, 12, kStart, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 71, 114, 9, 12, ItemControlId(kStartSpin)),
         Item(kItemEdit, kClassEdit, 85, 114, 60, 12, kEnd, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 146, 114, 9, 12, ItemControlId(kEndSpin)),
         Item(kItemStatic, kClassStatic, 10, 134, 70, 8, 18, "Lagged u^2 (q)"),
         Item(kItemEdit, kClassEdit, 85, 132, 30, 12, kQ, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 116, 132, 9, 12, ItemControlId(kQSpin)),
         Item(kItemStatic, kClassStatic, 10, 150, 70, 8, 21, "Lagged Variance (p)"),
         Item(kItemEdit, kClassEdit, 85, 148, 30, 12, kP, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 116, 148, 9, 12, ItemControlId(kPSpin)),
         Item(kItemStatic, kClassStatic, 10, 166, 70, 8, 24, "I-GARCH"),
         Item(kDropList, kClassComboBox, 10, 176, 145, 100, kIGarch, ""),
         Item(kItemStatic, kClassStatic, 10, 194, 70, 8, 26, "Model Type"),
         Item(kDropList, kClassComboBox, 10, 204, 145, 100, kModelType, ""),
         Item(kItemStatic, kClassStatic, 10, 222, 70, 8, 28, "Univariate Models"),
         Item(kDropList, kClassComboBox, 10, 232, 145, 100, kUnivariate, ""),
         Item(kItemCheckBox, kClassButton, 170, 8, 150, 10, kAsymmetric, "Asymmetric Effects"),
         Item(kItemStatic, kClassStatic, 170, 24, 70, 8, 31, "Distribution"),
         Item(kDropList, kClassComboBox, 170, 34, 80, 100, kDistribution, ""),
         Item(kItemStatic, kClassStatic, 255, 24, 80, 8, 33, "Shape(Blank=Estimated)"),
         Item(kItemEdit, kClassEdit, 255, 34, 60, 12, kShape, ""),
         Item(kItemStatic, kClassStatic, 170, 52, 80, 8, 35, "Estimation Method"),
         Item(kDropList, kClassComboBox, 170, 62, 80, 100, kMethod, ""),
         Item(kItemStatic, kClassStatic, 255, 52, 60, 8, 37, "Iterations"),
         Item(kItemEdit, kClassEdit, 255, 62, 60, 12, kIters, ""),
         Item(kItemStatic, kClassStatic, 170, 80, 85, 8, 39, "(Preliminary) Estimation Method"),
         Item(kDropList, kClassComboBox, 170, 90, 80, 100, kPreliminary, ""),
         Item(kItemStatic, kClassStatic, 255, 80, 60, 8, 41, "Iterations"),
         Item(kItemEdit, kClassEdit, 255, 90, 60, 12, kPIters, ""),
         Item(kItemStatic, kClassStatic, 170, 108, 80, 8, 43, "Residuals To"),
         Item(kItemCombo, kClassComboBox, 170, 118, 145, 100, kResiduals, ""),
         Item(kItemStatic, kClassStatic, 170, 136, 80, 8, 45, "Variances To"),
         Item(kItemCombo, kClassComboBox, 170, 146, 145, 100, kVariances, ""),
         Item(kItemCheckBox, kClassButton, 170, 166, 150, 10, kRobust, "Robust (HAC) Standard Errors"),
         Item(kItemStatic, kClassStatic, 170, 182, 65, 8, 48, "Lags/Bandwidth"),
         Item(kItemEdit, kClassEdit, 255, 180, 60, 12, kLags, ""),
         Item(kItemStatic, kClassStatic, 170, 196, 80, 8, 50, "Lag Window Type"),
         Item(kDropList, kClassComboBox, 170, 206, 145, 100, kLagWindow, ""),
         Item(kItemCheckBox, kClassButton, 170, 224, 150, 10, kShowOutput, "Show Standard Output"),
         Item(kItemCheckBox, kClassButton, 170, 236, 150, 10, kShowVcv, "Show VCV of Coefficients")});
    return t;
}

class GARCHDialogClass : public WizardDialogClass {
    GarchChoices& garchRemembered = RememberedChoices<GarchChoices>();  // as the last OK left them
public:
    GARCHDialogClass() : WizardDialogClass(53, nullptr, &GARCHTemplate()) {}

    void OnInit() override {
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = 0;
        const GarchChoices& k = garchRemembered;
        dependents_.LoadSelection();
        WriteSeriesListField(*this, kDependent, dependents_);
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
        UpdateControls();
    }

    bool Multivariate() const { return typeSet_ == kSetMultivariate; }

    void UpdateControls() {
        if (!ReadSeriesListField(*this, kDependent, dependents_)) return;
        const int wanted = dependents_.count >= 2 ? kSetMultivariate : kSetUnivariate;
        if (wanted != typeSet_) {
            typeSet_ = wanted;
            if (window)
                if (auto* combo = qobject_cast<QComboBox*>(window->Control(ItemToControlId(kModelType)))) combo->clear();
            FillComboBox(kModelType, wanted == kSetUnivariate
                                         ? "Simple\nE-GARCH with asymmetry\nE-GARCH w/o asymmetry"
                                         : "Simple (Diagonal VECH)\nBEKK\nCC (Constant Correlation)\n"
                                           "DCC (Dynamic Conditional)\nTriangular BEKK\nDiagonal BEKK\nFull VECH\n"
                                           "Diagonal\nEWMA");
            SetComboIndex(kModelType, 0);
        }
        const bool shape = ComboIndex(kDistribution) != 0;
        ShowItem(33, shape);
        ShowItem(kShape, shape);
        const bool univariateModels = Multivariate() && TakesUnivariateModel(ComboIndex(kModelType));
        ShowItem(28, univariateModels);
        ShowItem(kUnivariate, univariateModels);
        const bool robust = IsChecked(kRobust) != 0;
        EnableItem(kLags, robust);
        EnableItem(kLagWindow, robust);
        const bool iGarch = !Multivariate() || univariateModels;
        if (!iGarch) SetComboIndex(kIGarch, 0);
        EnableItem(kIGarch, iGarch);
        const bool preliminary = ComboIndex(kPreliminary) != 0;
        EnableItem(41, preliminary);
        EnableItem(kPIters, preliminary);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code, kSpinDefaultRange);
            return 1;
        }
        if (message == plat::kMsgNotify && item == kQSpin) {
            StepIntegerField(item, kQ, code, 1, LONG_MAX, 0);
            return 1;
        }
        if (message == plat::kMsgNotify && item == kPSpin) {
            StepIntegerField(item, kP, code, 0, LONG_MAX, 0);
            return 1;
        }
        switch (item) {
            case kDependentPick: EditSeriesListField(*this, kDependent, dependents_); break;
            case kMeanPick: EditRegressorField(*this, kMean, mean_); return 1;
            case kShiftPick: EditRegressorField(*this, kShift, shift_); return 1;
            case kAsymmetric:
            case kRobust:
            case kShowOutput:
            case kShowVcv: ToggleCheck(item); break;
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
        return dependents_.count >= 2 ? InternTypeCode(kKindSeries, element, 0) : kTypeSeriesReal;
    }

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

    double Number(int item, double empty) {
        double value = empty;
        return GetRealField(item, &value, kNoBound, kNoBound, 0) == 0 ? value : empty;
    }

    void OnClose() override {
        NewWizardArrays();
        GarchChoices& k = garchRemembered;
        StringArray& options = *WizardOptions;
        k.q = std::trunc(Number(kQ, 0));
        k.p = std::trunc(Number(kP, 0));
        options.AddFormatted("P=%ld", static_cast<long>(k.p));
        options.AddFormatted("Q=%ld", static_cast<long>(k.q));
        k.iGarch = ComboIndex(kIGarch);
        if (k.iGarch == 1) options.Add("I=DRIFT");
        if (k.iGarch == 2) options.Add("I=NODRIFT");
        const int type = ComboIndex(kModelType);
        bool asymmetricWritten = false;
        std::string residuals, variances;
        if (GetNameField(kResiduals, residuals, 0) != 0) residuals.clear();
        if (GetNameField(kVariances, variances, 0) != 0) variances.clear();
        if (!Multivariate()) {
            if (type == 1) {
                options.Add("EXP,ASYMMETRIC");
                asymmetricWritten = true;
            }
            if (type == 2) options.Add("EXP");
            if (!residuals.empty()) options.AddFormatted("RESIDS=%s", residuals.c_str());
            if (!variances.empty()) options.AddFormatted("HSERIES=%s", variances.c_str());
        } else {
            static const char* const kTypes[] = {nullptr,     "MV=BEKK",  "MV=CC",       "MV=DCC", "MV=TBEKK",
                                                 "MV=DBEKK",  "MV=VECH",  "MV=DIAGONAL", "MV=EWMA"};
            if (type >= 1 && type <= 8) options.Add(kTypes[type]);
            if (VariancesOption(type)) {
                k.univariate = ComboIndex(kUnivariate);
                static const char* const kVariancesOptions[] = {nullptr, "VARIANCES=VARMA", "VARIANCES=EXPONENTIAL",
                                                                "VARIANCES=SPILLOVER"};
                if (k.univariate >= 1 && k.univariate <= 3) options.Add(kVariancesOptions[k.univariate]);
            }
            if (!residuals.empty()) options.AddFormatted("RVECTORS=%s", residuals.c_str());
            if (!variances.empty()) options.AddFormatted("HMATRICES=%s", variances.c_str());
        }
        k.distribution = ComboIndex(kDistribution);
        if (k.distribution != 0) {
            options.Add(k.distribution == 1 ? "DIST=T" : "DIST=GED");
            double shape = 0;
            if (GetRealField(kShape, &shape, 0, kNoBound, 0) == 0) {
                k.shape = shape;
                options.AddFormatted("SHAPE=%lg", shape);
            } else {
                k.shape = 0;
            }
        }
        // E-GARCH with asymmetry has asked for the switch already: it is written once.
        k.asymmetric = IsChecked(kAsymmetric);
        if (k.asymmetric && !asymmetricWritten) options.Add("ASYMMETRIC");
        if (shift_.Rows() > 0) options.Add("XREGRESSORS");
        const auto& terms = mean_.Terms();
        std::int64_t liveRows = mean_.Rows();
        bool constantOnly = false;
        if (liveRows == 1) {
            constantOnly = true;
            for (const auto& term : terms)
                if (term.row >= 0 && (!term.series || term.series->number != kSeriesConstant)) constantOnly = false;
        }
        k.meanState = liveRows == 0 ? kNoMean : constantOnly ? kConstantOnly : kOtherRegressors;
        if (k.meanState == kNoMean) options.Add("NOMEAN");
        if (k.meanState == kOtherRegressors) options.Add("REGRESSORS");
        k.showOutput = IsChecked(kShowOutput);
        k.vcv = IsChecked(kShowVcv);
        if (!k.showOutput) options.Add("NOPRINT");
        if (k.vcv) options.Add("VCV");
        k.robust = IsChecked(kRobust);
        if (k.robust) {
            options.Add("ROBUST");
            k.lagWindow = ComboIndex(kLagWindow);
            k.lags = Number(kLags, 0);
            if (k.lags > 0) {
                options.AddFormatted("LAGS=%lg", k.lags);
                static const char* const kWindows[] = {nullptr, "LWINDOW=NEWEY", "LWINDOW=PARZEN", "LWINDOW=QUADRATIC"};
                if (k.lagWindow >= 1 && k.lagWindow <= 3) options.Add(kWindows[k.lagWindow]);
            }
        }
        k.method = ComboIndex(kMethod);
        static const char* const kMethods[] = {nullptr, "METHOD=BHHH", "METHOD=SIMPLEX", "METHOD=GENETIC"};
        if (k.method >= 1 && k.method <= 3) options.Add(kMethods[k.method]);
        k.iters = std::trunc(Number(kIters, 200));
        if (k.iters != 200) options.AddFormatted("ITERS=%d", static_cast<int>(k.iters));
        k.preliminary = ComboIndex(kPreliminary);
        if (k.preliminary >= 1 && k.preliminary <= 4) {
            static const char* const kPreliminaries[] = {nullptr, "SIMPLEX", "GENETIC", "BFGS", "BHHH"};
            k.pIters = std::trunc(Number(kPIters, 10));
            options.AddFormatted("PMETHOD=%s", kPreliminaries[k.preliminary]);
            options.AddFormatted("PITERS=%d", static_cast<int>(k.pIters));
        }
        ReadRangeParameters();
        SeriesLabelTexts(dependents_, *WizardParameters);
        BeginInsertion();
        ComposeInstruction("GARCH", &options, WizardParameters.get());
        StringArray card;
        if (k.meanState == kOtherRegressors) {
            mean_.RowTexts(card);
            ComposeInstruction("#", nullptr, &card);
            card.Clear();
        }
        if (shift_.Rows() > 0) {
            shift_.RowTexts(card);
            ComposeInstruction("#", nullptr, &card);
        }
        dependents_.Remember();
        EndInsertion();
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
