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
#include "regression/regresults.h"

// ---- Statistics > Linear Regressions ----

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }
bool Blank(const std::string& s) { return BlankText(s); }

enum RegressionItem {
    kClear = 3, kDependent = 5, kMethod = 7, kStart = 10, kStartSpin = 11, kEnd = 12, kEndSpin = 13,
    kSmpl = 15, kSpread = 17, kRegressors = 19, kRegressorsPick = 20, kInstruments = 22, kInstrumentsPick = 23,
    kRobust = 24, kLags = 26, kLagWindow = 28, kAr1Method = 30, kRho = 32, kEstimator = 34, kQuantile = 36,
    kSelection = 38, kEnter = 40, kStay = 42, kResiduals = 44, kShowOutput = 45, kShowVcv = 46, kDefine = 48
};

enum Method { kLeastSquares, kTwoStage, kGmm, kAr1, kAr1Iv, kRobustRegression, kStepwise };

struct RegressionChoices {
    int method = 0, ar1Method = 0, estimator = 0, selection = 0, lagWindow = 0;
    int robust = 0, vcv = 0, showOutput = 1;
    double lags = 0, enter = 0.2, stay = 0.2, rho = 0.5, quantile = 0.5;
};

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;

constexpr auto& Item = NumberedDialogItem;

class RegressionDialogClass : public WizardDialogClass {
    RegressionChoices& remembered = RememberedChoices<RegressionChoices>();  // as the last OK left them
public:
    RegressionDialogClass() : WizardDialogClass(48, nullptr, &RegressionDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kDependent);
        FillComboBox(kMethod, "Least Squares\nTwo Stage Least Squares\nGMM (IV with Optimal Weights)\nAR(1) Regression\n"
                              "AR(1)-Instrumental Variables\nRobust Regression\nStepwise Regression");
        SetComboIndex(kMethod, remembered.method);
        FillOptionalSeries(kSmpl);
        FillOptionalSeries(kSpread);
        FillSeriesNames(kResiduals);
        FillComboBox(kLagWindow, "Truncated (Flat)\nNewey-West(Bartlett)\nParzen\nQuadratic Spectral");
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
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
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
        UpdateControls();
    }

    void UpdateControls() {
        const int m = ComboIndex(kMethod);
        const auto show = [this](int from, int to, bool on) {
            for (int i = from; i <= to; ++i) ShowItem(i, on);
        };
        show(24, 28, m <= kGmm);
        show(29, 32, m == kAr1 || m == kAr1Iv);
        show(33, 36, m == kRobustRegression);
        show(37, 42, m == kStepwise);
        const bool iv = m == kTwoStage || m == kGmm || m == kAr1Iv;
        for (int i = 21; i <= 23; ++i) EnableItem(i, iv);
        if (m <= kGmm) {
            if (m == kGmm) SetCheck(kRobust, 1);
            EnableItem(kRobust, m != kGmm);
            const bool robust = IsChecked(kRobust) != 0;
            EnableItem(kLags, robust);
            EnableItem(kLagWindow, robust);
        }
        if (m == kAr1 || m == kAr1Iv) EnableItem(kRho, ComboIndex(kAr1Method) == 5);
        if (m == kRobustRegression) EnableItem(kQuantile, ComboIndex(kEstimator) == 1);
        if (m == kStepwise) {
            EnableItem(kStay, ComboIndex(kSelection) != 1);
            EnableItem(kEnter, ComboIndex(kSelection) != 2);
        }
    }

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
        UpdateControls();
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        switch (item) {
            case kClear: ClearSettings(); break;
            case kRegressorsPick: EditRegressorField(*this, kRegressors, regressors_); break;
            case kInstrumentsPick: EditRegressorField(*this, kInstruments, instruments_); break;
            case kRobust:
                ToggleCheck(kRobust);
                UpdateControls();
                break;
            case kMethod:
            case kAr1Method:
            case kEstimator:
            case kSelection: UpdateControls(); break;
            case kShowOutput:
            case kShowVcv: ToggleCheck(item); break;
            default: break;
        }
        return 1;
    }

    int Validate() override {
        const int m = ComboIndex(kMethod);
        if (!RequireSeries(kDependent)) return 0;
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!ReadRegressorField(*this, kRegressors, regressors_)) return 0;
        if ((m == kTwoStage || m == kGmm || m == kAr1Iv) && !ReadRegressorField(*this, kInstruments, instruments_)) return 0;
        double value = 0;
        if (IsChecked(kRobust) && m <= kGmm && GetRealField(kLags, &value, 0, 1e300, 0) < 0) return 0;
        if (!CheckNewNameOfType(kDefine, kTypeEquation, 0)) return 0;
        if (!CheckNewName(kResiduals, 0)) return 0;
        if (m == kAr1 || m == kAr1Iv) {
            const int ar1 = ComboIndex(kAr1Method);
            if (ar1 == 5 && GetRealField(kRho, &value, -1, 1, 1) < 0) return 0;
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
            if (selection != 1 && GetRealField(kStay, &stay, 0, 1, 1) < 0) return 0;
            if (selection != 2 && GetRealField(kEnter, &enter, 0, 1, 1) < 0) return 0;
            if (selection == 0 && stay < enter) {
                Alert("Sig Level to Stay must be >= Sig Level to Enter");
                FocusItem(kEnter);
                return 0;
            }
        }
        if (!CheckExpressionField(kSmpl)) return 0;
        return CheckExpressionField(kSpread);
    }

    void OnClose() override {
        NewWizardArrays();
        const int m = ComboIndex(kMethod);
        remembered.method = m;
        const char* name = m == kAr1 || m == kAr1Iv ? "AR1" : m == kRobustRegression ? "RREG" : m == kStepwise ? "STWISE" : "LINREG";
        BeginInsertion();
        StringArray& options = *WizardOptions;
        if (m == kTwoStage || m == kGmm || m == kAr1Iv) {
            instruments_.RowTexts(*WizardParameters);
            ComposeInstruction("INSTRUMENTS", nullptr, WizardParameters.get());
            options.Add("INST");
        }
        if (m == kGmm) options.Add("OPTIMALWEIGHTS");
        const std::string smpl = ItemText(kSmpl, 255), spread = ItemText(kSpread, 255);
        if (!Blank(smpl)) options.Add(("SMPL=" + smpl).c_str());
        if (!Blank(spread)) options.Add(("SPREAD=" + spread).c_str());
        double value = 0;
        if (m == kAr1 || m == kAr1Iv) {
            remembered.ar1Method = ComboIndex(kAr1Method);
            static const char* const kAr1Options[] = {"METHOD=HILU", "METHOD=CORC", "METHOD=MAXL", "METHOD=SEARCH",
                                                      "METHOD=PW"};
            if (remembered.ar1Method >= 0 && remembered.ar1Method < 5) options.Add(kAr1Options[remembered.ar1Method]);
            if (remembered.ar1Method == 5 && GetRealField(kRho, &value, -1, 1, 1) == 0) {
                remembered.rho = value;
                options.AddFormatted("RHO=%lg", value);
            }
        } else if (m == kRobustRegression) {
            remembered.estimator = ComboIndex(kEstimator);
            if (remembered.estimator == 1 && GetRealField(kQuantile, &value, 0, 1, 1) == 0) {
                remembered.quantile = value;
                options.Add("METHOD=QUANTILE");
                options.AddFormatted("QUANTILE=%lg", value);
            }
        } else if (m == kStepwise) {
            const int selection = remembered.selection = ComboIndex(kSelection);
            options.Add(selection == 1 ? "METHOD=FORWARD" : selection == 2 ? "METHOD=BACKWARD" : "METHOD=STEPWISE");
            if (selection != 1 && GetRealField(kStay, &value, 0, 1, 1) == 0) {
                remembered.stay = value;
                options.AddFormatted("SLSTAY=%lg", value);
            }
            if (selection != 2 && GetRealField(kEnter, &value, 0, 1, 1) == 0) {
                remembered.enter = value;
                options.AddFormatted("SLENTER=%lg", value);
            }
        } else {
            remembered.robust = IsChecked(kRobust);
            if (remembered.robust) {
                if (m != kGmm) options.Add("ROBUST");
                const int window = remembered.lagWindow = ComboIndex(kLagWindow);
                double lags = 0;
                if (GetRealField(kLags, &lags, 0, 1e300, 0) != 0) lags = 0;
                remembered.lags = lags;
                if (window == 4) {
                    options.Add("LWINDOW=PANEL");
                } else if (lags > 0) {
                    options.AddFormatted("LAGS=%lg", lags);
                    static const char* const kWindows[] = {nullptr, "LWINDOW=NEWEY", "LWINDOW=PARZEN", "LWINDOW=QUADRATIC"};
                    if (window >= 1 && window <= 3) options.Add(kWindows[window]);
                }
            }
        }
        remembered.showOutput = IsChecked(kShowOutput);
        if (!remembered.showOutput) options.Add("NOPRINT");
        remembered.vcv = IsChecked(kShowVcv);
        if (remembered.vcv) options.Add("VCV");
        std::string define;
        if (GetNameField(kDefine, define, 0) == 0 && !define.empty()) options.Add(("DEFINE=" + define).c_str());
        WizardParameters = std::make_unique<StringArray>();
        AddSeriesParameter(kDependent, false);
        ReadRangeParameters();
        std::string residuals;
        if (GetNameField(kResiduals, residuals, 0) == 0 && !residuals.empty()) WizardParameters->Add(residuals.c_str());
        ComposeInstruction(name, &options, WizardParameters.get());
        WizardParameters = std::make_unique<StringArray>();
        regressors_.RowTexts(*WizardParameters);
        ComposeInstruction("#", nullptr, WizardParameters.get());
        EndInsertion();
    }

private:
    RegressItemList regressors_;
    RegressItemList instruments_;
};

}  // namespace

const plat::DialogTemplate& RegressionDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Univariate Linear Regressions", 330, 240,
        {Item(kItemDefaultButton, kClassButton, 200, 218, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 260, 218, 50, 14, 2, "Cancel"),
         Item(kItemButton, kClassButton, 10, 218, 60, 14, kClear, "Clear Settings"),
         Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 4, "Dependent Variable"),
         Item(kDropList, kClassComboBox, 10, 18, 120, 100, kDependent, ""),
         Item(kItemStatic, kClassStatic, 10, 36, 120, 8, 6, "Method"),
         Item(kDropList, kClassComboBox, 10, 46, 145, 100, kMethod, ""),
         Item(kItemStatic, kClassStatic, 10, 64, 145, 8, 8, "Sample Start and End"),
         Item(kItemStatic, kClassStatic, 10, 73, 145, 8, 9, "(Leave Blank for Full Range)"),
         Item(kItemEdit, kClassEdit, 10, 84, 60, 12, kStart, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 71, 84, 9, 12, kStartSpin + 1000),
         Item(kItemEdit, kClassEdit, 85, 84, 60, 12, kEnd, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 146, 84, 9, 12, kEndSpin + 1000),
         Item(kItemStatic, kClassStatic, 10, 102, 120, 8, 14, "SMPL Series"),
         Item(kItemCombo, kClassComboBox, 10, 112, 145, 100, kSmpl, ""),
         Item(kItemStatic, kClassStatic, 10, 130, 120, 8, 16, "Spread Series"),
         Item(kItemCombo, kClassComboBox, 10, 140, 145, 100, kSpread, ""),
         Item(kItemStatic, kClassStatic, 170, 8, 130, 8, 18, "Explanatory Variables"),
         Item(kItemEdit, kClassEdit, 170, 18, 130, 14, kRegressors, ""),
         Item(kItemButton, kClassButton, 304, 18, 16, 14, kRegressorsPick, "..."),
         Item(kItemStatic, kClassStatic, 170, 40, 130, 8, 21, "Instruments"),
         Item(kItemEdit, kClassEdit, 170, 50, 130, 14, kInstruments, ""),
         Item(kItemButton, kClassButton, 304, 50, 16, 14, kInstrumentsPick, "..."),
         Item(kItemCheckBox, kClassButton, 170, 74, 150, 10, kRobust, "Robust (HAC) Standard Errors"),
         Item(kItemStatic, kClassStatic, 170, 90, 65, 8, 25, "Lags/Bandwidth"),
         Item(kItemEdit, kClassEdit, 240, 88, 50, 12, kLags, ""),
         Item(kItemStatic, kClassStatic, 170, 104, 100, 8, 27, "Lag Window Type"),
         Item(kDropList, kClassComboBox, 170, 114, 150, 100, kLagWindow, ""),
         Item(kItemStatic, kClassStatic, 170, 74, 100, 8, 29, "AR1 Method"),
         Item(kDropList, kClassComboBox, 170, 84, 150, 100, kAr1Method, ""),
         Item(kItemStatic, kClassStatic, 170, 104, 65, 8, 31, "Input Value"),
         Item(kItemEdit, kClassEdit, 240, 102, 50, 12, kRho, ""),
         Item(kItemStatic, kClassStatic, 170, 74, 100, 8, 33, "Estimator"),
         Item(kDropList, kClassComboBox, 170, 84, 150, 100, kEstimator, ""),
         Item(kItemStatic, kClassStatic, 170, 104, 65, 8, 35, "Quantile"),
         Item(kItemEdit, kClassEdit, 240, 102, 50, 12, kQuantile, ""),
         Item(kItemStatic, kClassStatic, 170, 74, 100, 8, 37, "Selection Method"),
         Item(kDropList, kClassComboBox, 170, 84, 150, 100, kSelection, ""),
         Item(kItemStatic, kClassStatic, 170, 104, 65, 8, 39, "Sig Level to Enter"),
         Item(kItemEdit, kClassEdit, 240, 102, 50, 12, kEnter, ""),
         Item(kItemStatic, kClassStatic, 170, 120, 65, 8, 41, "Sig Level to Stay"),
         Item(kItemEdit, kClassEdit, 240, 118, 50, 12, kStay, ""),
         Item(kItemStatic, kClassStatic, 10, 160, 120, 8, 43, "Residuals To"),
         Item(kItemCombo, kClassComboBox, 10, 170, 145, 100, kResiduals, ""),
         Item(kItemCheckBox, kClassButton, 170, 160, 150, 10, kShowOutput, "Show Standard Output"),
         Item(kItemCheckBox, kClassButton, 170, 174, 150, 10, kShowVcv, "Show VCV of Coefficients"),
         Item(kItemStatic, kClassStatic, 170, 192, 65, 8, 47, "Define Equation"),
         Item(kItemEdit, kClassEdit, 240, 190, 80, 12, kDefine, "")});
    return t;
}

void RunRegressionDialog() {
    RegressionDialogClass dialog;
    dialog.RunModal();
}
