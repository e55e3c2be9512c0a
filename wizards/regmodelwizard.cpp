#include "wizards/regmodelwizard.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "wizards/regwizard.h"
#include "core/calendar.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"
#include "regression/regresults.h"

namespace {

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;
using plat::kClassButton;
using plat::kClassComboBox;
using plat::kClassEdit;
using plat::kClassStatic;

// "SMPL=" and the field's text, when it is not blank.
void AddSmplOption(WizardDialogClass& dialog, int item) { dialog.AddPrefixedOption(dialog.ItemText(item, 255), "SMPL="); }

// A name typed into a result field, or empty.
std::string TypedName(WizardDialogClass& dialog, int item) {
    std::string name;
    if (dialog.GetNameField(item, name, 0) != 0) name.clear();
    return name;
}

// The instruction and then its card of regressor rows.
void ComposeWithCard(WizardDialogClass& dialog, const char* name, const RegressItemList& list) {
    dialog.BeginInsertion();
    dialog.ComposeInstruction(name, WizardOptions.get(), WizardParameters.get());
    WizardParameters = std::make_unique<StringArray>();
    list.RowTexts(*WizardParameters);
    dialog.ComposeInstruction("#", nullptr, WizardParameters.get());
    dialog.EndInsertion();
}

// ---- Limited/Discrete Dependent Variables ----

enum DDVItem {
    kDdvClear = 3, kDdvDependent = 5, kDdvMethod = 7, kDdvDistLabel = 8, kDdvDist = 9, kDdvLowerLabel = 10,
    kDdvLower = 11, kDdvUpperLabel = 12, kDdvUpper = 13, kDdvStart = 16, kDdvStartSpin = 17, kDdvEnd = 18,
    kDdvEndSpin = 19, kDdvSmpl = 21, kDdvGresids = 23, kDdvRegressors = 25, kDdvPick = 26, kDdvRobust = 27,
    kDdvLags = 29, kDdvLagWindow = 31, kDdvShowOutput = 32, kDdvShowVcv = 33
};

enum DDVMethod {
    kProbit, kLogit, kBinaryChoice, kOrdered, kMultinomial, kConditional, kCount, kCensored, kTruncated
};

struct DDVChoices {
    int method = 0, distribution = 0, robust = 0, lagWindow = 0, vcv = 0, showOutput = 1;
    double lags = 0;
};

class DDVDialogClass : public WizardDialogClass {
    DDVChoices& ddvRemembered = RememberedChoices<DDVChoices>();  // as the last OK left them
public:
    DDVDialogClass() : WizardDialogClass(33, nullptr, &DDVDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kDdvDependent);
        FillComboBox(kDdvMethod, "Binary Probit\nBinary Logit\nBinary Choice\nOrdered Choice\nMultinomial Choice\n"
                                 "Conditional Logit\nCount Model (Poisson)\nCensored (Tobit)\nTruncated Regression");
        SetComboIndex(kDdvMethod, ddvRemembered.method);
        FillComboBox(kDdvDist, "Normal\nLogistic\nExtreme Value");
        SetComboIndex(kDdvDist, ddvRemembered.distribution);
        FillOptionalSeries(kDdvSmpl);
        FillOptionalSeries(kDdvLower);
        FillOptionalSeries(kDdvUpper);
        FillSeriesNames(kDdvGresids);
        FillComboBox(kDdvLagWindow, "Truncated (Flat)\nNewey-West(Bartlett)\nParzen\nQuadratic Spectral");
        if (context.calendar.panelKind == kPanelIndividuals) AddComboEntry(kDdvLagWindow, "Panel Clustered");
        SetComboIndex(kDdvLagWindow, ddvRemembered.lagWindow);
        SetCheck(kDdvRobust, ddvRemembered.robust);
        SetCheck(kDdvShowVcv, ddvRemembered.vcv);
        SetCheck(kDdvShowOutput, ddvRemembered.showOutput);
        startSpinItem = kDdvStartSpin;
        endSpinItem = kDdvEndSpin;
        seriesItem = kDdvDependent;
        SetItemText(kDdvLags, FormattedNumber("%lg", ddvRemembered.lags));
        LoadLastRegression(*this, kDdvDependent, kDdvRegressors, regressors_);
        FocusItem(kDdvDependent);
        UpdateControls();
    }

    void UpdateControls() {
        const int m = ComboIndex(kDdvMethod);
        static const int kForced[] = {0, 1, -1, -1, 1, 1, -1, 0, 0};
        if (m >= 0 && m <= kTruncated && kForced[m] >= 0) SetComboIndex(kDdvDist, kForced[m]);
        const bool choose = m == kBinaryChoice || m == kOrdered;
        EnableItem(kDdvDistLabel, choose);
        EnableItem(kDdvDist, choose);
        const bool limits = m == kConditional || m == kCensored || m == kTruncated;
        for (int i = kDdvLowerLabel; i <= kDdvUpper; ++i) ShowItem(i, limits);
        if (m == kConditional) {
            SetItemText(kDdvLowerLabel, "Individual ID's");
            SetItemText(kDdvUpperLabel, "Mode ID's");
        } else if (limits) {
            SetItemText(kDdvLowerLabel, "Lower Limit");
            SetItemText(kDdvUpperLabel, "Upper Limit");
        }
        const bool robust = IsChecked(kDdvRobust) != 0;
        EnableItem(kDdvLags, robust);
        EnableItem(kDdvLagWindow, robust);
    }

    void ClearSettings() {
        SetComboIndex(kDdvMethod, 0);
        SetCheck(kDdvRobust, 0);
        SetCheck(kDdvShowOutput, 1);
        SetComboIndex(kDdvDependent, -1);
        SetComboIndex(kDdvGresids, -1);
        SetComboIndex(kDdvSmpl, 0);
        SetItemText(kDdvSmpl, "");
        regressors_.Clear();
        SetItemText(kDdvRegressors, "");
        UpdateControls();
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kDdvStartSpin || item == kDdvEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        switch (item) {
            case kDdvClear: ClearSettings(); break;
            case kDdvPick: EditRegressorField(*this, kDdvRegressors, regressors_); break;
            case kDdvRobust:
                ToggleCheck(kDdvRobust);
                UpdateControls();
                break;
            case kDdvMethod: UpdateControls(); break;
            case kDdvShowOutput:
            case kDdvShowVcv: ToggleCheck(item); break;
            default: break;
        }
        return 1;
    }

    int Validate() override {
        if (!RequireSeries(kDdvDependent)) return 0;
        if (!CheckNewName(kDdvGresids, 0)) return 0;
        if (!CheckRangeFields(kDdvStartSpin, kDdvEndSpin)) return 0;
        if (!CheckExpressionField(kDdvSmpl)) return 0;
        if (!ReadRegressorField(*this, kDdvRegressors, regressors_)) return 0;
        double lags = 0;
        if (IsChecked(kDdvRobust) && GetRealField(kDdvLags, &lags, 0, kNoBound, 0) < 0) return 0;
        const int m = ComboIndex(kDdvMethod);
        if (m == kConditional || m == kCensored || m == kTruncated)
            return CheckExpressionField(kDdvLower) && CheckExpressionField(kDdvUpper);
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        StringArray& options = *WizardOptions;
        const int m = ddvRemembered.method = ComboIndex(kDdvMethod);
        const char* name = "DDV";
        switch (m) {
            case kProbit: options.Add("DIST=PROBIT"); break;
            case kLogit: options.Add("DIST=LOGIT"); break;
            case kBinaryChoice: AddDistributionOption(); break;
            case kOrdered:
                options.Add("TYPE=ORDERED");
                AddDistributionOption();
                break;
            case kMultinomial: options.Add("TYPE=MULTINOMIAL"); break;
            case kConditional: {
                options.Add("TYPE=CONDITIONAL");
                options.Add(("INDIV=" + ItemText(kDdvLower, 255)).c_str());
                AddPrefixedOption(ItemText(kDdvUpper, 255), "MODES=");
                break;
            }
            case kCount: options.Add("TYPE=COUNT"); break;
            default: {
                name = "LDV";
                const bool lower = AddPrefixedOption(ItemText(kDdvLower, 255), "LOWER=") != 0;
                const bool upper = AddPrefixedOption(ItemText(kDdvUpper, 255), "UPPER=") != 0;
                const char* which = lower && upper ? "BOTH" : lower ? "LOWER" : upper ? "UPPER" : "NEITHER";
                options.AddFormatted("%s=%s", m == kCensored ? "CENSOR" : "TRUNCATE", which);
                break;
            }
        }
        ddvRemembered.showOutput = IsChecked(kDdvShowOutput);
        if (!ddvRemembered.showOutput) options.Add("NOPRINT");
        AddSmplOption(*this, kDdvSmpl);
        ddvRemembered.robust = IsChecked(kDdvRobust);
        if (ddvRemembered.robust) {
            options.Add("ROBUST");
            const int window = ddvRemembered.lagWindow = ComboIndex(kDdvLagWindow);
            double lags = 0;
            if (GetRealField(kDdvLags, &lags, 0, kNoBound, 0) != 0) lags = 0;
            ddvRemembered.lags = lags;
            if (window == 4) {
                options.Add("LWINDOW=PANEL");
            } else if (lags > 0) {
                options.AddFormatted("LAGS=%lg", lags);
                static const char* const kWindows[] = {nullptr, "LWINDOW=NEWEY", "LWINDOW=PARZEN", "LWINDOW=QUADRATIC"};
                if (window >= 1 && window <= 3) options.Add(kWindows[window]);
            }
        }
        ddvRemembered.vcv = IsChecked(kDdvShowVcv);
        if (ddvRemembered.vcv) options.Add("VCV");
        const std::string gresids = TypedName(*this, kDdvGresids);
        if (!gresids.empty()) options.AddFormatted("%s=%s", "GRESIDS", gresids.c_str());
        WizardParameters = std::make_unique<StringArray>();
        AddSeriesParameter(kDdvDependent, true);
        ReadRangeParameters();
        ComposeWithCard(*this, name, regressors_);
    }

private:
    void AddDistributionOption() {
        static const char* const kDistributions[] = {"DIST=PROBIT", "DIST=LOGIT", "DIST=EXTREME"};
        const int d = ComboIndex(kDdvDist);
        if (d < 0 || d > 2) return;
        ddvRemembered.distribution = d;
        WizardOptions->Add(kDistributions[d]);
    }

    RegressItemList regressors_;
};

// ---- Panel Data Regressions ----

enum PRegItem {
    kPregClear = 3, kPregDependent = 5, kPregMethod = 7, kPregEffectsLabel = 8, kPregEffects = 9, kPregStart = 12,
    kPregStartSpin = 13, kPregEnd = 14, kPregEndSpin = 15, kPregRegressors = 17, kPregPick = 18, kPregSmpl = 20,
    kPregResiduals = 22, kPregFix = 23, kPregRandomLabel = 24, kPregRandom = 25, kPregIndivLabel = 26,
    kPregIndiv = 27, kPregTimeLabel = 28, kPregTime = 29, kPregShowOutput = 30, kPregShowVcv = 31
};

enum PRegMethod { kFixed, kRandom, kFirstDifferences, kSur, kBetween, kPooled };
enum PRegEffects { kIndividual, kTime, kBoth };

struct PRegChoices {
    int method = 0, effects = 0, vcv = 0, showOutput = 1;
};

class PRegDialogClass : public WizardDialogClass {
    PRegChoices& pregRemembered = RememberedChoices<PRegChoices>();  // as the last OK left them
public:
    PRegDialogClass() : WizardDialogClass(31, nullptr, &PRegDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kPregDependent);
        FillComboBox(kPregMethod, "Fixed Effects\nRandom Effects\nFirst Differences\nSUR\nBetween\nPooled");
        SetComboIndex(kPregMethod, pregRemembered.method);
        FillComboBox(kPregEffects, "Individual\nTime\nBoth Indiv & Time");
        SetComboIndex(kPregEffects, pregRemembered.effects);
        FillOptionalSeries(kPregSmpl);
        FillSeriesNames(kPregResiduals);
        SetCheck(kPregShowVcv, pregRemembered.vcv);
        SetCheck(kPregShowOutput, pregRemembered.showOutput);
        startSpinItem = kPregStartSpin;
        endSpinItem = kPregEndSpin;
        seriesItem = kPregDependent;
        FocusItem(kPregDependent);
        LoadLastRegression(*this, kPregDependent, kPregRegressors, regressors_);
        UpdateControls();
    }

    // The variances are fixed only for random effects, and only those of the effects chosen.
    bool FixedVariances() const { return ComboIndex(kPregMethod) == kRandom && IsChecked(kPregFix); }

    void UpdateControls() {
        const int m = ComboIndex(kPregMethod), e = ComboIndex(kPregEffects);
        ShowItem(kPregEffectsLabel, m == kFixed || m == kRandom);
        ShowItem(kPregEffects, m == kFixed || m == kRandom);
        ShowItem(kPregFix, m == kRandom);
        const bool fixed = FixedVariances();
        ShowItem(kPregRandomLabel, fixed);
        ShowItem(kPregRandom, fixed);
        ShowItem(kPregIndivLabel, fixed && e != kTime);
        ShowItem(kPregIndiv, fixed && e != kTime);
        ShowItem(kPregTimeLabel, fixed && e != kIndividual);
        ShowItem(kPregTime, fixed && e != kIndividual);
    }

    void ClearSettings() {
        SetComboIndex(kPregMethod, pregRemembered.method);
        SetComboIndex(kPregEffects, pregRemembered.effects);
        SetCheck(kPregShowOutput, 1);
        SetComboIndex(kPregDependent, -1);
        SetComboIndex(kPregResiduals, -1);
        SetComboIndex(kPregSmpl, 0);
        SetItemText(kPregSmpl, "");
        regressors_.Clear();
        SetItemText(kPregRegressors, "");
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kPregStartSpin || item == kPregEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        switch (item) {
            case kPregClear: ClearSettings(); break;
            case kPregPick: EditRegressorField(*this, kPregRegressors, regressors_); break;
            case kPregFix:
            case kPregShowOutput:
            case kPregShowVcv: ToggleCheck(item); break;
            default: break;
        }
        UpdateControls();
        return 1;
    }

    int Validate() override {
        if (!RequireSeries(kPregDependent)) return 0;
        if (!CheckNewName(kPregResiduals, 0)) return 0;
        if (!CheckRangeFields(kPregStartSpin, kPregEndSpin)) return 0;
        if (!CheckExpressionField(kPregSmpl)) return 0;
        if (!ReadRegressorField(*this, kPregRegressors, regressors_)) return 0;
        if (FixedVariances()) {
            const int e = ComboIndex(kPregEffects);
            double v = 0;
            if (GetRealField(kPregRandom, &v, 0, kNoBound, 1) < 0) return 0;
            if (e != kTime && GetRealField(kPregIndiv, &v, 0, kNoBound, 1) < 0) return 0;
            if (e != kIndividual && GetRealField(kPregTime, &v, 0, kNoBound, 1) < 0) return 0;
        }
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        StringArray& options = *WizardOptions;
        const int m = pregRemembered.method = ComboIndex(kPregMethod);
        const int e = pregRemembered.effects = ComboIndex(kPregEffects);
        static const char* const kMethods[] = {"METHOD=FIXED", "METHOD=RANDOM", "METHOD=FD",
                                               "METHOD=SUR", "METHOD=BETWEEN", "METHOD=POOLED"};
        if (m >= 0 && m <= kPooled) options.Add(kMethods[m]);
        if (FixedVariances()) {
            double v = 0;
            if (GetRealField(kPregRandom, &v, 0, kNoBound, 1) == 0) options.AddFormatted("VRANDOM=%lg", v);
            if (e != kTime && GetRealField(kPregIndiv, &v, 0, kNoBound, 1) == 0) options.AddFormatted("VINDIV=%lg", v);
            if (e != kIndividual && GetRealField(kPregTime, &v, 0, kNoBound, 1) == 0)
                options.AddFormatted("VTIME=%lg", v);
        }
        static const char* const kEffects[] = {"EFFECTS=INDIV", "EFFECTS=TIME", "EFFECTS=BOTH"};
        if ((m == kFixed || m == kRandom) && e >= 0 && e <= kBoth) options.Add(kEffects[e]);
        pregRemembered.showOutput = IsChecked(kPregShowOutput);
        if (!pregRemembered.showOutput) options.Add("NOPRINT");
        AddSmplOption(*this, kPregSmpl);
        pregRemembered.vcv = IsChecked(kPregShowVcv);
        if (pregRemembered.vcv) options.Add("VCV");
        WizardParameters = std::make_unique<StringArray>();
        AddSeriesParameter(kPregDependent, true);
        ReadRangeParameters();
        const std::string residuals = TypedName(*this, kPregResiduals);
        if (!residuals.empty()) WizardParameters->Add(residuals.c_str());
        ComposeWithCard(*this, "PREG", regressors_);
    }

private:
    RegressItemList regressors_;
};

// ---- Recursive Least Squares ----

enum RLSItem {
    kRlsClear = 3, kRlsDependent = 5, kRlsStart = 8, kRlsStartSpin = 9, kRlsEnd = 10, kRlsEndSpin = 11,
    kRlsRegressors = 13, kRlsPick = 14, kRlsSmpl = 16, kRlsResiduals = 18, kRlsStdErr = 20, kRlsCusums = 22,
    kRlsCusumSquares = 24, kRlsShowOutput = 25, kRlsShowVcv = 26
};

struct RLSChoices {
    int vcv = 0, showOutput = 1;
};

class RLSDialogClass : public WizardDialogClass {
    RLSChoices& rlsRemembered = RememberedChoices<RLSChoices>();  // as the last OK left them
public:
    RLSDialogClass() : WizardDialogClass(26, nullptr, &RLSDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kRlsDependent);
        FillOptionalSeries(kRlsSmpl);
        for (const int item : {kRlsResiduals, kRlsStdErr, kRlsCusums, kRlsCusumSquares}) FillSeriesNames(item);
        SetCheck(kRlsShowVcv, rlsRemembered.vcv);
        SetCheck(kRlsShowOutput, rlsRemembered.showOutput);
        startSpinItem = kRlsStartSpin;
        endSpinItem = kRlsEndSpin;
        seriesItem = kRlsDependent;
        FocusItem(kRlsDependent);
        LoadLastRegression(*this, kRlsDependent, kRlsRegressors, regressors_);
    }

    void ClearSettings() {
        SetCheck(kRlsShowOutput, 1);
        SetComboIndex(kRlsDependent, -1);
        SetComboIndex(kRlsResiduals, -1);
        SetComboIndex(kRlsSmpl, 0);
        SetItemText(kRlsSmpl, "");
        regressors_.Clear();
        SetItemText(kRlsRegressors, "");
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kRlsStartSpin || item == kRlsEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        switch (item) {
            case kRlsClear: ClearSettings(); break;
            case kRlsPick: EditRegressorField(*this, kRlsRegressors, regressors_); break;
            case kRlsShowOutput:
            case kRlsShowVcv: ToggleCheck(item); break;
            default: break;
        }
        return 1;
    }

    int Validate() override {
        if (!RequireSeries(kRlsDependent)) return 0;
        for (const int item : {kRlsResiduals, kRlsStdErr, kRlsCusums, kRlsCusumSquares})
            if (!CheckNewName(item, 0)) return 0;
        if (!CheckRangeFields(kRlsStartSpin, kRlsEndSpin)) return 0;
        if (!CheckExpressionField(kRlsSmpl)) return 0;
        return ReadRegressorField(*this, kRlsRegressors, regressors_);
    }

    void OnClose() override {
        NewWizardArrays();
        StringArray& options = *WizardOptions;
        rlsRemembered.showOutput = IsChecked(kRlsShowOutput);
        if (!rlsRemembered.showOutput) options.Add("NOPRINT");
        AddSmplOption(*this, kRlsSmpl);
        rlsRemembered.vcv = IsChecked(kRlsShowVcv);
        if (rlsRemembered.vcv) options.Add("VCV");
        static const std::pair<int, const char*> kResults[] = {
            {kRlsStdErr, "SIGHIST"}, {kRlsCusums, "CSUM"}, {kRlsCusumSquares, "CSQUARED"}};
        for (const auto& [item, keyword] : kResults) {
            const std::string name = TypedName(*this, item);
            if (!name.empty()) options.AddFormatted("%s=%s", keyword, name.c_str());
        }
        WizardParameters = std::make_unique<StringArray>();
        AddSeriesParameter(kRlsDependent, true);
        ReadRangeParameters();
        const std::string residuals = TypedName(*this, kRlsResiduals);
        if (!residuals.empty()) WizardParameters->Add(residuals.c_str());
        ComposeWithCard(*this, "RLS", regressors_);
    }

private:
    RegressItemList regressors_;
};

// The range fields with their spins, from the given item on (label, note, start, spin,
// end, spin) at x, y.
void AddRangeItems(std::vector<plat::DialogItemTemplate>& items, int first, int x, int y) {
    items.push_back(Item(kItemStatic, kClassStatic, x, y, 145, 8, first, "Sample Start and End"));
    items.push_back(Item(kItemStatic, kClassStatic, x, y + 9, 145, 8, first + 1, "(Leave Blank for Full Range)"));
    items.push_back(Item(kItemEdit, kClassEdit, x, y + 20, 60, 12, first + 2, ""));
    items.push_back(DialogClassItem(kUpDown, "msctls_updown32", x + 61, y + 20, 9, 12, first + 3 + 1000));
    items.push_back(Item(kItemEdit, kClassEdit, x + 75, y + 20, 60, 12, first + 4, ""));
    items.push_back(DialogClassItem(kUpDown, "msctls_updown32", x + 136, y + 20, 9, 12, first + 5 + 1000));
}

// OK, Cancel and "Clear Settings" along the bottom of a dialog of this size.
std::vector<plat::DialogItemTemplate> StandardButtons(int cx, int cy) {
    return {Item(kItemDefaultButton, kClassButton, cx - 130, cy - 22, 50, 14, 1, "OK"),
            Item(kItemButton, kClassButton, cx - 70, cy - 22, 50, 14, 2, "Cancel"),
            Item(kItemButton, kClassButton, 10, cy - 22, 60, 14, 3, "Clear Settings")};
}

}  // namespace

const plat::DialogTemplate& DDVDialogTemplate() {
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = StandardButtons(330, 240);
        items.insert(items.end(),
                     {Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 4, "Dependent Variable"),
                      Item(kDropList, kClassComboBox, 10, 18, 145, 100, kDdvDependent, ""),
                      Item(kItemStatic, kClassStatic, 10, 36, 120, 8, 6, "Method"),
                      Item(kDropList, kClassComboBox, 10, 46, 145, 100, kDdvMethod, ""),
                      Item(kItemStatic, kClassStatic, 10, 64, 120, 8, kDdvDistLabel, "Distribution"),
                      Item(kDropList, kClassComboBox, 10, 74, 145, 100, kDdvDist, ""),
                      Item(kItemStatic, kClassStatic, 10, 92, 120, 8, kDdvLowerLabel, "Lower Limit"),
                      Item(kItemCombo, kClassComboBox, 10, 102, 145, 100, kDdvLower, ""),
                      Item(kItemStatic, kClassStatic, 10, 120, 120, 8, kDdvUpperLabel, "Upper Limit"),
                      Item(kItemCombo, kClassComboBox, 10, 130, 145, 100, kDdvUpper, "")});
        AddRangeItems(items, 14, 10, 148);
        items.insert(items.end(),
                     {Item(kItemStatic, kClassStatic, 10, 186, 120, 8, 20, "SMPL Series"),
                      Item(kItemCombo, kClassComboBox, 10, 196, 145, 100, kDdvSmpl, ""),
                      Item(kItemStatic, kClassStatic, 170, 8, 130, 8, 22, "Generalized Residuals To"),
                      Item(kItemCombo, kClassComboBox, 170, 18, 150, 100, kDdvGresids, ""),
                      Item(kItemStatic, kClassStatic, 170, 36, 130, 8, 24, "Explanatory Variables"),
                      Item(kItemEdit, kClassEdit, 170, 46, 130, 14, kDdvRegressors, ""),
                      Item(kItemButton, kClassButton, 304, 46, 16, 14, kDdvPick, "..."),
                      Item(kItemCheckBox, kClassButton, 170, 70, 150, 10, kDdvRobust, "Robust (HAC) Standard Errors"),
                      Item(kItemStatic, kClassStatic, 170, 86, 65, 8, 28, "Lags/Bandwidth"),
                      Item(kItemEdit, kClassEdit, 240, 84, 50, 12, kDdvLags, ""),
                      Item(kItemStatic, kClassStatic, 170, 100, 100, 8, 30, "Lag Window Type"),
                      Item(kDropList, kClassComboBox, 170, 110, 150, 100, kDdvLagWindow, ""),
                      Item(kItemCheckBox, kClassButton, 170, 160, 150, 10, kDdvShowOutput, "Show Standard Output"),
                      Item(kItemCheckBox, kClassButton, 170, 174, 150, 10, kDdvShowVcv, "Show VCV of Coefficients")});
        return DialogTemplateOf("Limited/Discrete Dependent Variables", 330, 240, std::move(items));
    }();
    return t;
}

const plat::DialogTemplate& PRegDialogTemplate() {
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = StandardButtons(330, 220);
        items.insert(items.end(),
                     {Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 4, "Dependent Variable"),
                      Item(kDropList, kClassComboBox, 10, 18, 145, 100, kPregDependent, ""),
                      Item(kItemStatic, kClassStatic, 10, 36, 120, 8, 6, "Method"),
                      Item(kDropList, kClassComboBox, 10, 46, 145, 100, kPregMethod, ""),
                      Item(kItemStatic, kClassStatic, 10, 64, 120, 8, kPregEffectsLabel, "Effects"),
                      Item(kDropList, kClassComboBox, 10, 74, 145, 100, kPregEffects, "")});
        AddRangeItems(items, 10, 10, 92);
        items.insert(items.end(),
                     {Item(kItemStatic, kClassStatic, 170, 8, 130, 8, 16, "Explanatory Variables"),
                      Item(kItemEdit, kClassEdit, 170, 18, 130, 14, kPregRegressors, ""),
                      Item(kItemButton, kClassButton, 304, 18, 16, 14, kPregPick, "..."),
                      Item(kItemStatic, kClassStatic, 10, 130, 120, 8, 19, "SMPL Series"),
                      Item(kItemCombo, kClassComboBox, 10, 140, 145, 100, kPregSmpl, ""),
                      Item(kItemStatic, kClassStatic, 10, 158, 120, 8, 21, "Residuals To"),
                      Item(kItemCombo, kClassComboBox, 10, 168, 145, 100, kPregResiduals, ""),
                      Item(kItemCheckBox, kClassButton, 170, 40, 150, 10, kPregFix, "Fix Variances?"),
                      Item(kItemStatic, kClassStatic, 180, 56, 60, 8, kPregRandomLabel, "Random"),
                      Item(kItemEdit, kClassEdit, 240, 54, 60, 12, kPregRandom, ""),
                      Item(kItemStatic, kClassStatic, 180, 72, 60, 8, kPregIndivLabel, "Individual"),
                      Item(kItemEdit, kClassEdit, 240, 70, 60, 12, kPregIndiv, ""),
                      Item(kItemStatic, kClassStatic, 180, 88, 60, 8, kPregTimeLabel, "Time"),
                      Item(kItemEdit, kClassEdit, 240, 86, 60, 12, kPregTime, ""),
                      Item(kItemCheckBox, kClassButton, 170, 150, 150, 10, kPregShowOutput, "Show Standard Output"),
                      Item(kItemCheckBox, kClassButton, 170, 164, 150, 10, kPregShowVcv, "Show VCV of Coefficients")});
        return DialogTemplateOf("Panel Regression Wizard", 330, 220, std::move(items));
    }();
    return t;
}

const plat::DialogTemplate& RLSDialogTemplate() {
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = StandardButtons(330, 200);
        items.insert(items.end(), {Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 4, "Dependent Variable"),
                                   Item(kDropList, kClassComboBox, 10, 18, 145, 100, kRlsDependent, "")});
        AddRangeItems(items, 6, 10, 36);
        items.insert(items.end(),
                     {Item(kItemStatic, kClassStatic, 170, 8, 130, 8, 12, "Explanatory Variables"),
                      Item(kItemEdit, kClassEdit, 170, 18, 130, 14, kRlsRegressors, ""),
                      Item(kItemButton, kClassButton, 304, 18, 16, 14, kRlsPick, "..."),
                      Item(kItemStatic, kClassStatic, 10, 74, 120, 8, 15, "SMPL Series"),
                      Item(kItemCombo, kClassComboBox, 10, 84, 145, 100, kRlsSmpl, ""),
                      Item(kItemStatic, kClassStatic, 170, 40, 70, 8, 17, "Recursive Residuals"),
                      Item(kItemCombo, kClassComboBox, 245, 38, 75, 100, kRlsResiduals, ""),
                      Item(kItemStatic, kClassStatic, 170, 58, 70, 8, 19, "Recursive Std Err"),
                      Item(kItemCombo, kClassComboBox, 245, 56, 75, 100, kRlsStdErr, ""),
                      Item(kItemStatic, kClassStatic, 170, 76, 70, 8, 21, "Cusums"),
                      Item(kItemCombo, kClassComboBox, 245, 74, 75, 100, kRlsCusums, ""),
                      Item(kItemStatic, kClassStatic, 170, 94, 70, 8, 23, "Cusum Squares"),
                      Item(kItemCombo, kClassComboBox, 245, 92, 75, 100, kRlsCusumSquares, ""),
                      Item(kItemCheckBox, kClassButton, 170, 120, 150, 10, kRlsShowOutput, "Show Standard Output"),
                      Item(kItemCheckBox, kClassButton, 170, 134, 150, 10, kRlsShowVcv, "Show VCV of Coefficients")});
        return DialogTemplateOf("Recursive Least Squares Wizard", 330, 200, std::move(items));
    }();
    return t;
}

void RunDDVDialog() {
    DDVDialogClass dialog;
    dialog.RunModal();
}

void RunPRegDialog() {
    PRegDialogClass dialog;
    dialog.RunModal();
}

void RunRLSDialog() {
    RLSDialogClass dialog;
    dialog.RunModal();
}
