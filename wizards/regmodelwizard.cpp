/*
 * Runs three modal wizards that each turn a filled-in dialog into one regression instruction
 * followed by a "#" card of regressor rows. Each dialog class takes its layout from a table
 * function near the end, fills its fields in OnInit, checks them in Validate and composes the text
 * in OnClose. The regressor list is parsed from its field during Validate, and OnClose writes that
 * list, so the check has to come first. Instruction parameters pass through the shared
 * WizardParameters array, which is filled with the dependent variable and range, composed, then
 * replaced by the card's rows. Settings are kept between runs in a remembered-choices struct per
 * wizard.
 */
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
#include "regression/optiongroups.h"
#include "regression/regresults.h"

namespace {

// SMPL= and the field's text, when it is not blank.
void AddSmplOption(WizardDialogClass& dialog, InstructionText& text, int item) {
    dialog.AddPrefixedOption(text, dialog.ItemText(item, 255), "SMPL");
}

// A name typed into a result field, or empty.
std::string TypedName(WizardDialogClass& dialog, int item) {
    std::string name;
    // A nonzero result discards whatever was put into the name, so callers need only test for an
    // empty string.
    if (dialog.GetNameField(item, name, 0) != 0) name.clear();
    return name;
}

// The instruction and then its card of regressor rows.
void ComposeWithCard(WizardDialogClass& dialog, const InstructionText& text, const RegressItemList& list) {
    // This object lives to the end of the function, so its scope spans both the instruction and
    // the card.
    WizardInsertion insertion(dialog);
    // This must come before the array is replaced: the instruction still needs the dependent
    // variable and range that OnClose gathered there.
    dialog.ComposeInstruction(text, WizardParameters.get());
    // The assignment frees the old parameters, so a pointer taken from WizardParameters earlier
    // must not be used after this.
    WizardParameters = std::make_unique<StringArray>();
    list.RowTexts(*WizardParameters);
    // The rows go in as the third argument, with no parameters in the second; for the instruction
    // above, the array was the second.
    dialog.ComposeInstruction("#", nullptr, WizardParameters.get());
}

// ---- Limited/Discrete Dependent Variables ----

enum DDVItem {
    // These numbers tie the code to DDVDialogTable. The range fields there are placed with
    // RangeGroup(14), two below kDdvStart, so the group's base and the range constants have to
    // move together.
    kDdvClear = 3, kDdvDependent = 5, kDdvMethod = 7, kDdvDistLabel = 8, kDdvDist = 9, kDdvLowerLabel = 10,
    kDdvLower = 11, kDdvUpperLabel = 12, kDdvUpper = 13, kDdvStart = 16, kDdvStartSpin = 17, kDdvEnd = 18,
    kDdvEndSpin = 19, kDdvSmpl = 21, kDdvGresids = 23, kDdvRegressors = 25, kDdvPick = 26, kDdvRobust = 27,
    kDdvLags = 29, kDdvLagWindow = 31, kDdvShowOutput = 32, kDdvShowVcv = 33
};

// The order is that of the entries OnInit puts into the method box, since the combo index is used
// directly as a DDVMethod: entry 7, "Censored (Tobit)", is kCensored. The kForced table in
// MethodChanged is indexed the same way, so a new method needs a place in all three.
enum DDVMethod {
    kProbit, kLogit, kBinaryChoice, kOrdered, kMultinomial, kConditional, kCount, kCensored, kTruncated
};

// Combo indexes and check states, with the values a first run starts from. Not all are updated on
// each OK: the distribution is stored only when a DIST option is written from its box, and the lag
// window and lags only when the robust box is checked.
struct DDVChoices {
    int method = 0, distribution = 0, robust = 0, lagWindow = 0, vcv = 0, showOutput = 1;
    double lags = 0;
};

// Builds a DDV instruction for the discrete models and an LDV instruction for the censored and
// truncated ones. The two limit fields serve two purposes: limits for LDV, and individual and mode
// identifiers for the conditional logit.
class DDVDialogClass : public RegressionWizardDialogClass {
    DDVChoices& ddvRemembered = RememberedChoices<DDVChoices>();  // as the last OK left them
public:
    DDVDialogClass() : RegressionWizardDialogClass(DDVDialogTable()) {}

    // Each box is filled before its remembered index is set, because an index needs an entry to
    // select. MethodChanged comes last so that it works on the restored method and can override
    // the restored distribution: with Binary Probit remembered, the box ends at Normal whatever
    // distribution was stored.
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
        // The clustered choice is offered only for a panel of individuals and comes after the four
        // fixed windows, which keep indexes 0 to 3. OnClose casts the index to LagWindowEntry, so
        // the order of the entries matters.
        if (context.calendar.panelKind == kPanelIndividuals) AddComboEntry(kDdvLagWindow, "Panel Clustered");
        SetComboIndex(kDdvLagWindow, ddvRemembered.lagWindow);
        SetCheck(kDdvRobust, ddvRemembered.robust);
        SetCheck(kDdvShowVcv, ddvRemembered.vcv);
        SetCheck(kDdvShowOutput, ddvRemembered.showOutput);
        seriesItem = kDdvDependent;
        SetItemText(kDdvLags, FormattedNumber("%lg", ddvRemembered.lags));
        LoadLastRegression(*this, kDdvDependent, kDdvRegressors, regressors_);
        FocusItem(kDdvDependent);
        MethodChanged();
    }

    // A method that fixes the distribution sets it; the limit fields are named for the method.
    void MethodChanged() {
        const int m = ComboIndex(kDdvMethod);
        // One entry per DDVMethod: 0 forces Normal, 1 forces Logistic, and -1 leaves the box as it
        // is. Binary and ordered choice have -1 because the user picks there, and those are the
        // methods for which the table enables the box. The count model also has -1, and OnClose
        // writes no distribution for it.
        static const int kForced[] = {0, 1, -1, -1, 1, 1, -1, 0, 0};
        // The range test comes first because the index may be negative when nothing is selected.
        if (m >= 0 && m <= kTruncated && kForced[m] >= 0) SetComboIndex(kDdvDist, kForced[m]);
        // Other methods leave the labels alone, since the limit fields are shown only for the
        // conditional, censored and truncated methods.
        if (m == kConditional) {
            SetItemText(kDdvLowerLabel, "Individual ID's");
            SetItemText(kDdvUpperLabel, "Mode ID's");
        } else if (m == kCensored || m == kTruncated) {
            SetItemText(kDdvLowerLabel, "Lower Limit");
            SetItemText(kDdvUpperLabel, "Upper Limit");
        }
    }

    // Resets the fields on screen but not ddvRemembered, which changes only on the way through
    // OnClose. MethodChanged is called last so that the distribution follows the method just reset
    // to Binary Probit, and so becomes Normal.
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
        MethodChanged();
    }

    // The dialog's own commands are handled first, then each message goes on to the base class,
    // including those handled here. The notification code is not looked at, so MethodChanged may
    // run repeatedly for one method; it gives the same result each time.
    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgCommand) switch (item) {
                case kDdvClear: ClearSettings(); break;
                case kDdvPick: EditRegressorField(*this, kDdvRegressors, regressors_); break;
                case kDdvMethod: MethodChanged(); break;
                default: break;
            }
        return RegressionWizardDialogClass::OnItemEvent(item, message, code);
    }

    // Returns 0 at the first check that fails, so later fields are not examined until the earlier
    // ones pass. ReadRegressorField also refills regressors_ from the field's text, which picks up
    // typing done since the "..." button was last used.
    int Validate() override {
        if (!RequireSeries(kDdvDependent)) return 0;
        if (!CheckNewName(kDdvGresids, 0)) return 0;
        if (!CheckRangeFields(kDdvStartSpin, kDdvEndSpin)) return 0;
        if (!CheckExpressionField(kDdvSmpl)) return 0;
        if (!ReadRegressorField(*this, kDdvRegressors, regressors_)) return 0;
        double lags = 0;
        // Only a negative result refuses the dialog, and only when the robust box is checked. A
        // positive result passes, and OnClose then uses 0 lags.
        if (IsChecked(kDdvRobust) && GetRealField(kDdvLags, &lags, 0, kNoBound, 0) < 0) return 0;
        const int m = ComboIndex(kDdvMethod);
        // The limit fields are checked only for the methods that show them; text left in them
        // under another method neither blocks OK nor reaches the instruction.
        if (m == kConditional || m == kCensored || m == kTruncated)
            return CheckExpressionField(kDdvLower) && CheckExpressionField(kDdvUpper);
        return 1;
    }

    // Options are added in the order they are to appear, and the parameters are gathered only
    // after them. ComposeWithCard must be the last step, because it empties the parameter array to
    // reuse it for the card.
    void OnClose() override {
        NewWizardArrays();
        const int m = ddvRemembered.method = ComboIndex(kDdvMethod);
        // The censored and truncated models are LDV's; every other method is DDV's.
        const bool discrete = m == kProbit || m == kLogit || m == kBinaryChoice || m == kOrdered ||
                              m == kMultinomial || m == kConditional || m == kCount;
        InstructionText options(discrete ? "DDV" : "LDV");
        switch (m) {
            case kProbit: options.Choice("DIST", "PROBIT"); break;
            case kLogit: options.Choice("DIST", "LOGIT"); break;
            case kBinaryChoice: AddDistributionOption(options); break;
            case kOrdered:
                options.Choice("TYPE", "ORDERED");
                AddDistributionOption(options);
                break;
            case kMultinomial: options.Choice("TYPE", "MULTINOMIAL"); break;
            case kConditional: {
                // The conditional logit reads the lower field as the individual identifiers and
                // the upper one as the modes, matching the labels MethodChanged sets.
                options.Choice("TYPE", "CONDITIONAL");
                options.Value("INDIV", ItemText(kDdvLower, 255));
                AddPrefixedOption(options, ItemText(kDdvUpper, 255), "MODES");
                break;
            }
            case kCount: options.Choice("TYPE", "COUNT"); break;
            default: {
                // The results tell whether each limit was given, and the choice below is derived
                // from them. With 0 typed as the lower limit and a blank upper one, LOWER gets 0
                // and a censored model adds CENSOR with LOWER; with both blank the choice is
                // NEITHER. A truncated model does the same under TRUNCATE.
                const bool lower = AddPrefixedOption(options, ItemText(kDdvLower, 255), "LOWER") != 0;
                const bool upper = AddPrefixedOption(options, ItemText(kDdvUpper, 255), "UPPER") != 0;
                const char* which = lower && upper ? "BOTH" : lower ? "LOWER" : upper ? "UPPER" : "NEITHER";
                options.Choice(m == kCensored ? "CENSOR" : "TRUNCATE", which);
                break;
            }
        }
        ddvRemembered.showOutput = IsChecked(kDdvShowOutput);
        // PRINT is mentioned only to turn it off; a checked box adds nothing to the instruction.
        if (!ddvRemembered.showOutput) options.SwitchOff("PRINT");
        AddSmplOption(*this, options, kDdvSmpl);
        ddvRemembered.robust = IsChecked(kDdvRobust);
        // With the box unchecked, the lag window and lags remembered from an earlier run stay as
        // they were and return when the dialog is next opened.
        if (ddvRemembered.robust) {
            const int window = ddvRemembered.lagWindow = ComboIndex(kDdvLagWindow);
            double lags = 0;
            // An unreadable or absent number counts as 0 lags, whatever GetRealField left in the
            // variable.
            if (GetRealField(kDdvLags, &lags, 0, kNoBound, 0) != 0) lags = 0;
            ddvRemembered.lags = lags;
            WriteCovarianceOptions(options, true, lags, static_cast<LagWindowEntry>(window));
        }
        ddvRemembered.vcv = IsChecked(kDdvShowVcv);
        if (ddvRemembered.vcv) options.Switch("VCV");
        const std::string gresids = TypedName(*this, kDdvGresids);
        if (!gresids.empty()) options.Value("GRESIDS", gresids);
        WizardParameters = std::make_unique<StringArray>();
        // Parameters are positional: the dependent variable has to be added before the range.
        AddSeriesParameter(kDdvDependent, true);
        ReadRangeParameters();
        ComposeWithCard(*this, options, regressors_);
    }

private:
    // Translates the box's index to a keyword, so kDistributions follows the order of the entries
    // in OnInit: index 0, "Normal", gives PROBIT. With no selection nothing is written or
    // remembered. Because the choice is stored only here, a distribution forced by a method such
    // as Binary Logit doesn't replace the user's last own choice.
    void AddDistributionOption(InstructionText& options) {
        static const char* const kDistributions[] = {"PROBIT", "LOGIT", "EXTREME"};
        const int d = ComboIndex(kDdvDist);
        if (d < 0 || d > 2) return;
        ddvRemembered.distribution = d;
        options.Choice("DIST", kDistributions[d]);
    }

    // Filled by LoadLastRegression, edited through the "..." button and parsed again from the
    // field in Validate. OnClose writes the card from this list, not from the field's text.
    RegressItemList regressors_;
};

// ---- Panel Data Regressions ----

enum PRegItem {
    // These numbers tie the code to PRegDialogTable, where the range fields are placed with
    // RangeGroup(10), two below kPregStart.
    kPregClear = 3, kPregDependent = 5, kPregMethod = 7, kPregEffectsLabel = 8, kPregEffects = 9, kPregStart = 12,
    kPregStartSpin = 13, kPregEnd = 14, kPregEndSpin = 15, kPregRegressors = 17, kPregPick = 18, kPregSmpl = 20,
    kPregResiduals = 22, kPregFix = 23, kPregRandomLabel = 24, kPregRandom = 25, kPregIndivLabel = 26,
    kPregIndiv = 27, kPregTimeLabel = 28, kPregTime = 29, kPregShowOutput = 30, kPregShowVcv = 31
};

// The order matches both the method entries filled in OnInit and the kMethods keywords in OnClose;
// the index passes between them unconverted.
enum PRegMethod { kFixed, kRandom, kFirstDifferences, kSur, kBetween, kPooled };
// The same holds for the effects entries and kEffects. Tests such as "not kTime" stand for
// "individual or both".
enum PRegEffects { kIndividual, kTime, kBoth };

// The variance settings are not kept here, so the "Fix Variances?" box and its three values are
// not restored from an earlier run.
struct PRegChoices {
    int method = 0, effects = 0, vcv = 0, showOutput = 1;
};

// Builds a PREG instruction. The method decides which other fields count: effects matter for fixed
// and random effects, and given variances for random effects alone.
class PRegDialogClass : public RegressionWizardDialogClass {
    PRegChoices& pregRemembered = RememberedChoices<PRegChoices>();  // as the last OK left them
public:
    PRegDialogClass() : RegressionWizardDialogClass(PRegDialogTable()) {}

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
        seriesItem = kPregDependent;
        FocusItem(kPregDependent);
        LoadLastRegression(*this, kPregDependent, kPregRegressors, regressors_);
    }

    // The variances are fixed only for random effects, and only those of the effects chosen.
    bool FixedVariances() const { return ComboIndex(kPregMethod) == kRandom && IsChecked(kPregFix); }

    // Method and effects return to the remembered choices, those of the last OK, and not to the
    // first entries of their boxes.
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
        if (message == plat::kMsgCommand) switch (item) {
                case kPregClear: ClearSettings(); break;
                case kPregPick: EditRegressorField(*this, kPregRegressors, regressors_); break;
                default: break;
            }
        return RegressionWizardDialogClass::OnItemEvent(item, message, code);
    }

    int Validate() override {
        if (!RequireSeries(kPregDependent)) return 0;
        if (!CheckNewName(kPregResiduals, 0)) return 0;
        if (!CheckRangeFields(kPregStartSpin, kPregEndSpin)) return 0;
        if (!CheckExpressionField(kPregSmpl)) return 0;
        if (!ReadRegressorField(*this, kPregRegressors, regressors_)) return 0;
        // The random component is checked whichever effects are chosen, the individual one unless
        // the effects are Time, and the time one unless they are Individual. With "Both Indiv &
        // Time" all three are checked. OnClose repeats these conditions, and the table's display
        // rules follow them, so the three places must agree.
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
        InstructionText options("PREG");
        const int m = pregRemembered.method = ComboIndex(kPregMethod);
        const int e = pregRemembered.effects = ComboIndex(kPregEffects);
        static const char* const kMethods[] = {"FIXED", "RANDOM", "FD", "SUR", "BETWEEN", "POOLED"};
        // With no method selected the index is negative and the option is left out; the test also
        // keeps the index inside kMethods.
        if (m >= 0 && m <= kPooled) options.Choice("METHOD", kMethods[m]);
        if (FixedVariances()) {
            double v = 0;
            // A value is written only on a result of 0. Validate refuses just negative results, so
            // a field that gives a positive one is accepted there and simply adds no option here.
            if (GetRealField(kPregRandom, &v, 0, kNoBound, 1) == 0) options.Real("VRANDOM", v);
            if (e != kTime && GetRealField(kPregIndiv, &v, 0, kNoBound, 1) == 0) options.Real("VINDIV", v);
            if (e != kIndividual && GetRealField(kPregTime, &v, 0, kNoBound, 1) == 0) options.Real("VTIME", v);
        }
        static const char* const kEffects[] = {"INDIV", "TIME", "BOTH"};
        // Effects are written only for the two methods that show the effects box; its index may
        // still hold an earlier choice under the others.
        if ((m == kFixed || m == kRandom) && e >= 0 && e <= kBoth) options.Choice("EFFECTS", kEffects[e]);
        pregRemembered.showOutput = IsChecked(kPregShowOutput);
        if (!pregRemembered.showOutput) options.SwitchOff("PRINT");
        AddSmplOption(*this, options, kPregSmpl);
        pregRemembered.vcv = IsChecked(kPregShowVcv);
        if (pregRemembered.vcv) options.Switch("VCV");
        WizardParameters = std::make_unique<StringArray>();
        AddSeriesParameter(kPregDependent, true);
        ReadRangeParameters();
        const std::string residuals = TypedName(*this, kPregResiduals);
        // The residuals name is a parameter and not an option, so it has to follow the dependent
        // variable and the range. When the field is blank, nothing is added in its place.
        if (!residuals.empty()) WizardParameters->Add(residuals.c_str());
        ComposeWithCard(*this, options, regressors_);
    }

private:
    RegressItemList regressors_;
};

// ---- Recursive Least Squares ----

enum RLSItem {
    // These numbers tie the code to RLSDialogTable, where the range fields are placed with
    // RangeGroup(6), two below kRlsStart.
    kRlsClear = 3, kRlsDependent = 5, kRlsStart = 8, kRlsStartSpin = 9, kRlsEnd = 10, kRlsEndSpin = 11,
    kRlsRegressors = 13, kRlsPick = 14, kRlsSmpl = 16, kRlsResiduals = 18, kRlsStdErr = 20, kRlsCusums = 22,
    kRlsCusumSquares = 24, kRlsShowOutput = 25, kRlsShowVcv = 26
};

struct RLSChoices {
    int vcv = 0, showOutput = 1;
};

// Builds an RLS instruction. With no method to choose, its fields do not depend on each other, and
// the work is mostly in naming up to four result series.
class RLSDialogClass : public RegressionWizardDialogClass {
    RLSChoices& rlsRemembered = RememberedChoices<RLSChoices>();  // as the last OK left them
public:
    RLSDialogClass() : RegressionWizardDialogClass(RLSDialogTable()) {}

    void OnInit() override {
        FillSeriesList(kRlsDependent);
        FillOptionalSeries(kRlsSmpl);
        for (const int item : {kRlsResiduals, kRlsStdErr, kRlsCusums, kRlsCusumSquares}) FillSeriesNames(item);
        SetCheck(kRlsShowVcv, rlsRemembered.vcv);
        SetCheck(kRlsShowOutput, rlsRemembered.showOutput);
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
        if (message == plat::kMsgCommand) switch (item) {
                case kRlsClear: ClearSettings(); break;
                case kRlsPick: EditRegressorField(*this, kRlsRegressors, regressors_); break;
                default: break;
            }
        return RegressionWizardDialogClass::OnItemEvent(item, message, code);
    }

    int Validate() override {
        if (!RequireSeries(kRlsDependent)) return 0;
        // The four result names are checked in turn, and the first one refused keeps the dialog
        // from being accepted.
        for (const int item : {kRlsResiduals, kRlsStdErr, kRlsCusums, kRlsCusumSquares})
            if (!CheckNewName(item, 0)) return 0;
        if (!CheckRangeFields(kRlsStartSpin, kRlsEndSpin)) return 0;
        if (!CheckExpressionField(kRlsSmpl)) return 0;
        // The regressor check comes last and its result is the answer for the whole dialog; it
        // also fills the list OnClose writes.
        return ReadRegressorField(*this, kRlsRegressors, regressors_);
    }

    void OnClose() override {
        NewWizardArrays();
        InstructionText options("RLS");
        rlsRemembered.showOutput = IsChecked(kRlsShowOutput);
        if (!rlsRemembered.showOutput) options.SwitchOff("PRINT");
        AddSmplOption(*this, options, kRlsSmpl);
        rlsRemembered.vcv = IsChecked(kRlsShowVcv);
        if (rlsRemembered.vcv) options.Switch("VCV");
        // Results given as options, paired with their keywords. A name SE typed for the standard
        // errors becomes the value of SIGHIST, and a blank field adds no option. The residuals are
        // absent because they are passed as a parameter below.
        static const std::pair<int, const char*> kResults[] = {
            {kRlsStdErr, "SIGHIST"}, {kRlsCusums, "CSUM"}, {kRlsCusumSquares, "CSQUARED"}};
        for (const auto& [item, keyword] : kResults) {
            const std::string name = TypedName(*this, item);
            if (!name.empty()) options.Value(keyword, name);
        }
        WizardParameters = std::make_unique<StringArray>();
        AddSeriesParameter(kRlsDependent, true);
        ReadRangeParameters();
        // Added after the range, since its meaning comes from its position in the parameter list.
        const std::string residuals = TypedName(*this, kRlsResiduals);
        if (!residuals.empty()) WizardParameters->Add(residuals.c_str());
        ComposeWithCard(*this, options, regressors_);
    }

private:
    RegressItemList regressors_;
};

}  // namespace

// The table is a function-local static: it is built on the first call and the same object is
// returned afterwards, so the reference given to the dialog's constructor stays valid.
const dlg::DialogTable& DDVDialogTable() {
    using dlg::Kind;
    // One rule shared by both limit fields; it names the same three methods that Validate tests
    // before checking them.
    const dlg::Rule limits = dlg::ShowWhen(kDdvMethod, {kConditional, kCensored, kTruncated});
    static const dlg::DialogTable t(
        "Limited/Discrete Dependent Variables",
        {{kDdvDependent, Kind::SeriesDrop, "Dependent Variable", "dependent"},
         {kDdvMethod, Kind::Drop, "Method", "method"},
         {kDdvDist, Kind::Drop, "Distribution", "distribution", dlg::EnableWhen(kDdvMethod, {kBinaryChoice, kOrdered})},
         {kDdvLower, Kind::Combo, "Lower Limit", "lower", limits},
         {kDdvUpper, Kind::Combo, "Upper Limit", "upper", limits},
         {RangeGroup(14)},
         {kDdvSmpl, Kind::Combo, "SMPL Series", "smpl"},
         dlg::NextColumn(),
         {kDdvGresids, Kind::Combo, "Generalized Residuals To", "gresids"},
         {RegressorsField(kDdvRegressors)},
         {RobustGroup(kDdvRobust)},
         {OutputChecks(kDdvShowOutput)},
         {ClearButton()}});
    return t;
}

const dlg::DialogTable& PRegDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    // Together these two rules mirror FixedVariances: random effects chosen and the box checked.
    // The individual and time fields carry a further rule on the effects, matching the tests in
    // Validate and OnClose.
    const dlg::Rule fixed = dlg::ShowWhen(kPregFix, {1}), random = dlg::ShowWhen(kPregMethod, {kRandom});
    static const dlg::DialogTable t(
        "Panel Regression Wizard",
        {{kPregDependent, Kind::SeriesDrop, "Dependent Variable", "dependent"},
         {kPregMethod, Kind::Drop, "Method", "method"},
         {kPregEffects, Kind::Drop, "Effects", "effects", dlg::ShowWhen(kPregMethod, {kFixed, kRandom})},
         {RangeGroup(10)},
         {kPregSmpl, Kind::Combo, "SMPL Series", "smpl"},
         {ResidualsField(kPregResiduals)},
         dlg::NextColumn(),
         {RegressorsField(kPregRegressors)},
         {kPregFix, Kind::Check, "Fix Variances?", "fix", random},
         {kPregRandom, Kind::Edit, "Random", "random", Place::Indent, Place::LabelBeside, dlg::LabelWidth(40), random,
          fixed},
         {kPregIndiv, Kind::Edit, "Individual", "individual", Place::Indent, Place::LabelBeside, dlg::LabelWidth(40),
          random, fixed, dlg::ShowWhen(kPregEffects, {kIndividual, kBoth})},
         {kPregTime, Kind::Edit, "Time", "time", Place::Indent, Place::LabelBeside, dlg::LabelWidth(40), random, fixed,
          dlg::ShowWhen(kPregEffects, {kTime, kBoth})},
         {OutputChecks(kPregShowOutput)},
         {ClearButton()}});
    return t;
}

const dlg::DialogTable& RLSDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    // Built once, on the first call, and shared by later runs like the other two tables.
    static const dlg::DialogTable t(
        "Recursive Least Squares Wizard",
        {{kRlsDependent, Kind::SeriesDrop, "Dependent Variable", "dependent"},
         {RangeGroup(6)},
         {kRlsSmpl, Kind::Combo, "SMPL Series", "smpl"},
         dlg::NextColumn(),
         {RegressorsField(kRlsRegressors)},
         {kRlsResiduals, Kind::Combo, "Recursive Residuals", "residuals", Place::LabelBeside, dlg::LabelWidth(70),
          dlg::Width(75)},
         {kRlsStdErr, Kind::Combo, "Recursive Std Err", "stdErr", Place::LabelBeside, dlg::LabelWidth(70), dlg::Width(75)},
         {kRlsCusums, Kind::Combo, "Cusums", "cusums", Place::LabelBeside, dlg::LabelWidth(70), dlg::Width(75)},
         {kRlsCusumSquares, Kind::Combo, "Cusum Squares", "cusumSquares", Place::LabelBeside, dlg::LabelWidth(70),
          dlg::Width(75)},
         {OutputChecks(kRlsShowOutput)},
         {ClearButton()}});
    return t;
}

// The dialog is a local object, so its regressor list ends with the run; a later run starts again
// from the last regression and the remembered choices.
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
