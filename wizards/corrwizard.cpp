#include "wizards/corrwizard.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "platform/gui/dialogwindow.h"
#include "framework/fields.h"

namespace {

constexpr std::uint32_t kDropList = 0x50210003;
constexpr auto& Item = NumberedDialogItem;

// ---- Time Series > Autocorrelations ----

enum CorrsItem {
    kSeries = 4, kStart = 7, kStartSpin = 8, kEnd = 9, kEndSpin = 10, kGroup = 11, kNumber = 13, kMethod = 15,
    kCorrelations = 17, kPartials = 19
};

struct CorrsChoices {
    int method = 0;  // "Yule"
    long number = 0;
};

class CorrsDialogClass : public WizardDialogClass {
    CorrsChoices& corrs = RememberedChoices<CorrsChoices>();  // as the last OK left them
public:
    CorrsDialogClass() : WizardDialogClass(19, nullptr, &CorrsDialogTemplate()) {}

    void OnInit() override {
        SubclassItem(kGroup);
        FillSeriesList(kSeries);
        FillSeriesNames(kCorrelations);
        FillSeriesNames(kPartials);
        FillComboBox(kMethod, "Yule\nBurg");
        SetComboIndex(kMethod, corrs.method);
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        seriesItem = kSeries;
        if (corrs.number > 0) SetItemTextf(kNumber, "%ld", corrs.number);
        FocusItem(kSeries);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin))
            SpinRangeField(item, code, kSpinSeriesRange);
        return 1;
    }

    int Validate() override {
        if (!RequireSeries(kSeries) || !CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        double number = 0;
        if (GetRealField(kNumber, &number, 1, kNoBound, 0) < 0) return 0;
        return CheckNewName(kCorrelations, 0) && CheckNewName(kPartials, 0);
    }

    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kSeries, true);
        ReadRangeParameters();
        // The number is written as a whole number, as it is remembered.
        double number = 0;
        corrs.number = GetRealField(kNumber, &number, 1, kNoBound, 0) == 0 ? static_cast<long>(number) : 0;
        InstructionText options("CORRELATE");
        if (corrs.number > 0) options.Integer("NUMBER", corrs.number);
        AddPrefixedOption(options, ItemText(kCorrelations, 255), "CORRS");
        AddPrefixedOption(options, ItemText(kPartials, 255), "PARTIALS");
        corrs.method = ComboIndex(kMethod) == 1 ? 1 : 0;
        if (corrs.method == 0) options.Choice("METHOD", "YULE");
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }
};

// ---- Time Series > Cross Correlations ----

enum CrossItem {
    kFirst = 4, kSecond = 6, kCStart = 9, kCStartSpin = 10, kCEnd = 11, kCEndSpin = 12, kResults = 14, kFromLag = 16,
    kToLag = 18, kCenter = 21, kCovariances = 22
};

// A lag not given.
constexpr long kNoLag = -32766;
struct CrossChoices {
    long from = kNoLag, to = kNoLag;
};

class CrossDialogClass : public WizardDialogClass {
    CrossChoices& cross = RememberedChoices<CrossChoices>();  // as the last OK left them
public:
    CrossDialogClass() : WizardDialogClass(22, nullptr, &CrossDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kFirst);
        FillSeriesList(kSecond);
        FillSeriesNames(kResults);
        startSpinItem = kCStartSpin;
        endSpinItem = kCEndSpin;
        seriesItem = kFirst;
        if (cross.from != kNoLag) SetItemTextf(kFromLag, "%ld", cross.from);
        if (cross.to != kNoLag) SetItemTextf(kToLag, "%ld", cross.to);
        SetCheck(kCenter, 1);
        SetCheck(kCovariances, 0);
        FocusItem(kFirst);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kCStartSpin || item == kCEndSpin))
            SpinRangeField(item, code, kSpinSeriesRange);
        else if (item == kCenter || item == kCovariances)
            ToggleCheck(item);
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kCStartSpin, kCEndSpin)) return 0;
        if (!RequireSeries(kFirst) || !RequireSeries(kSecond)) return 0;
        if (!CheckNewName(kResults, 0)) return 0;
        double lag = 0;
        return GetRealField(kFromLag, &lag, kNoBound, kNoBound, 0) >= 0 &&
               GetRealField(kToLag, &lag, kNoBound, kNoBound, 0) >= 0;
    }

    // A lag field: its whole number, or not given.
    long ReadLag(int item) {
        double lag = 0;
        return GetRealField(item, &lag, kNoBound, kNoBound, 0) == 0 ? static_cast<long>(std::trunc(lag)) : kNoLag;
    }

    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kFirst, false);
        AddSeriesParameter(kSecond, false);
        ReadRangeParameters();
        cross.from = ReadLag(kFromLag);
        cross.to = ReadLag(kToLag);
        InstructionText options("CROSS");
        if (cross.from != kNoLag) options.Integer("FROM", cross.from);
        if (cross.to != kNoLag) options.Integer("TO", cross.to);
        std::string results;
        if (GetNameField(kResults, results, 0) == 0 && !results.empty()) options.Value("RESULTS", results);
        if (!IsChecked(kCenter)) options.SwitchOff("CENTER");
        if (IsChecked(kCovariances)) options.Switch("COVARIANCES");
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }
};

}  // namespace

const plat::DialogTemplate& CorrsDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Autocorrelations Wizard", 270, 196,
        JoinTemplateItems({
            {Item(kItemDefaultButton, kClassButton, 150, 174, 50, 14, 1, "OK"),
             Item(kItemButton, kClassButton, 210, 174, 50, 14, 2, "Cancel"),
             Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Series"),
             Item(kDropList, kClassComboBox, 10, 18, 120, 100, kSeries, "")},
            RangeTemplateItems(10, 38, 5),
            {Item(kItemGroupBox, kClassButton, 10, 80, 250, 86, kGroup, "Options for Autocorrelations"),
             Item(kItemStatic, kClassStatic, 20, 96, 80, 8, 12, "Number to Compute"),
             Item(kItemEdit, kClassEdit, 105, 94, 40, 12, kNumber, ""),
             Item(kItemStatic, kClassStatic, 20, 114, 80, 8, 14, "Estimation Method"),
             Item(kDropList, kClassComboBox, 105, 112, 80, 100, kMethod, ""),
             Item(kItemStatic, kClassStatic, 20, 132, 80, 8, 16, "Correlations to"),
             Item(kItemCombo, kClassComboBox, 105, 130, 145, 100, kCorrelations, ""),
             Item(kItemStatic, kClassStatic, 20, 150, 80, 8, 18, "Partial Corrs to"),
             Item(kItemCombo, kClassComboBox, 105, 148, 145, 100, kPartials, "")}}));
    return t;
}

const plat::DialogTemplate& CrossDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Cross-Correlations/Covariances", 270, 206,
        JoinTemplateItems({
            {Item(kItemDefaultButton, kClassButton, 150, 184, 50, 14, 1, "OK"),
             Item(kItemButton, kClassButton, 210, 184, 50, 14, 2, "Cancel"),
             Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Series 1"),
             Item(kDropList, kClassComboBox, 10, 18, 120, 100, kFirst, ""),
             Item(kItemStatic, kClassStatic, 140, 8, 120, 8, 5, "Series 2"),
             Item(kDropList, kClassComboBox, 140, 18, 120, 100, kSecond, "")},
            RangeTemplateItems(10, 38, 7),
            {Item(kItemStatic, kClassStatic, 10, 80, 80, 8, 13, "Save Statistics to"),
             Item(kItemCombo, kClassComboBox, 95, 78, 120, 100, kResults, ""),
             Item(kItemStatic, kClassStatic, 10, 98, 50, 8, 15, "From Lag"),
             Item(kItemEdit, kClassEdit, 60, 96, 40, 12, kFromLag, ""),
             Item(kItemStatic, kClassStatic, 120, 98, 40, 8, 17, "To Lag"),
             Item(kItemEdit, kClassEdit, 160, 96, 40, 12, kToLag, ""),
             Item(kItemStatic, kClassStatic, 10, 114, 250, 8, 19, "Lags are the number of periods that Series 2 is "),
             Item(kItemStatic, kClassStatic, 10, 123, 250, 8, 20, "behind Series 1. Use negative numbers for leads."),
             Item(kItemCheckBox, kClassButton, 10, 140, 250, 10, kCenter, "With Means Subtracted from Data"),
             Item(kItemCheckBox, kClassButton, 10, 156, 250, 10, kCovariances, "Compute Covariances, not Correlations")}}));
    return t;
}

void RunCorrsDialog() {
    CorrsDialogClass dialog;
    dialog.RunModal();
}

void RunCrossDialog() {
    CrossDialogClass dialog;
    dialog.RunModal();
}
