#include "wizards/unitroot.h"

#include <QComboBox>
#include <algorithm>
#include <cstdio>

#include "textwindows/varlookup.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"

namespace {

enum UnitRootItem {
    kSeries = 4, kStart = 7, kStartSpin = 8, kEnd = 9, kEndSpin = 10, kTests = 12, kNull = 15, kType = 17,
    kBreaks = 19, kDeterministic = 21, kLagLabel = 22, kLags = 23, kLagSpin = 24, kMethodLabel = 25, kMethod = 26,
    kSignifLabel = 27, kSignif = 28, kBreakLabel = 29, kBreakType = 30, kBreakCountLabel = 31, kBreakCount = 32,
    kBreakSpin = 33
};
enum Row { kDickeyFuller, kPhillipsPerron, kErs, kKpss, kSchmidtPhillips, kZivotAndrews, kLeeStrazicich };

const char* const kDeterministicNames[] = {"None", "Constant", "Trend (Linear)", "Quadratic Trend", "3rd Degree Poly",
                                           "4th Degree Poly"};

// What the wizard keeps from one accepted run to the next.
struct UnitRootChoices {
    int row = 0, code = 1, method = 0;
    long lags = 0, breaks = 0;
    double signif = 0.1;
    int breakType = 0;
};

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;

class UnitRootDialogClass : public WizardDialogClass {
    UnitRootChoices& kept = RememberedChoices<UnitRootChoices>();  // as the last OK left them
public:
    UnitRootDialogClass() : WizardDialogClass(33, nullptr, &UnitRootDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kSeries);
        seriesItem = kSeries;
        startSpinItem = kStartSpin;
        endSpinItem = kEndSpin;
        FillComboBox(kNull, "Any\nUnit Root\nStationarity");
        FillComboBox(kType, "Any\nWald\nLM\nFluctuation");
        FillComboBox(kBreaks, "Either\nNo Breaks\nOne or More Breaks");
        for (const int item : {kNull, kType, kBreaks}) SetComboIndex(item, 0);
        AttachSelectList(kTests, &tests_);
        tests_.ResetContents();
        tests_.SelectRow(kept.row);
        code_ = kept.code;
        FillComboBox(kMethod, "Fixed\nAIC (Akaike)\nBIC/SBC/Schwarz\nHannan-Quinn\nGeneral-to-Specific");
        SetComboIndex(kMethod, kept.method);
        SetItemTextf(kLags, "%ld", kept.lags);
        SetItemTextf(kBreakCount, "%ld", kept.breaks);
        SetItemTextf(kSignif, "%lg", kept.signif);
        breakType_ = kept.breakType;
        FocusItem(kSeries);
        ShowRow();
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify) {
            if (item == kStartSpin || item == kEndSpin) SpinRangeField(item, code, kSpinSeriesRange);
            if (item == kLagSpin) StepIntegerField(kLagSpin, kLags, code, 0, 2147483647L, 0);
            if (item == kBreakSpin) StepIntegerField(kBreakSpin, kBreakCount, code, 0, 3, 1);
            return 1;
        }
        switch (item) {
            case kNull:
            case kType:
            case kBreaks:
                tests_.Filter(ComboIndex(kNull), ComboIndex(kType), ComboIndex(kBreaks));
                FocusItem(kTests);
                ShowRow();
                break;
            case kTests:
            case kMethod: ShowRow(); break;
            case kDeterministic: ReadCode(); break;
            case kBreakType: breakType_ = ComboIndex(kBreakType); break;
            default: break;
        }
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!RequireSeries(kSeries)) return 0;
        const int row = tests_.SelectedRow();
        if (row < 0) {
            UICallbacks().Alert("Please choose a testing procedure");
            FocusItem(kTests);
            return 0;
        }
        double value = 0;
        if (GetRealField(kLags, &value, 0, 1e300, 0) < 0) return 0;
        if (row == kLeeStrazicich && GetRealField(kBreakCount, &value, 0, 1e300, 0) < 0) return 0;
        if (UnitRootProcedures()[static_cast<std::size_t>(row)].lagSelection && ComboIndex(kMethod) == 4 &&
            GetRealField(kSignif, &value, 0, 1e300, 0) < 0)
            return 0;
        return 1;
    }

    void OnClose() override {
        const int row = tests_.SelectedRow();
        const UnitRootProcedure& p = UnitRootProcedures()[static_cast<std::size_t>(row)];
        NewWizardArrays();
        BeginInsertion();
        AddSeriesParameter(kSeries, true);
        ReadRangeParameters();
        StringArray& options = *WizardOptions;
        ReadCode();
        kept.row = row;
        kept.code = code_;
        if (row == kSchmidtPhillips) options.AddFormatted("P=%d", code_ - 1);
        else if (row != kZivotAndrews && row != kLeeStrazicich && code_ == 0) options.Add("DET=NONE");
        else if (row != kZivotAndrews && row != kLeeStrazicich && code_ == 2) options.Add("DET=TREND");
        double lags = 0;
        if (GetRealField(kLags, &lags, 0, 1e300, 0) != 0) lags = 0;
        kept.lags = static_cast<long>(lags);
        if (kept.lags > 0 && row != kSchmidtPhillips) options.AddFormatted("LAGS=%ld", kept.lags);
        if (row == kZivotAndrews) {
            static const char* const kBreak[] = {"BREAK=INTERCEPT", "BREAK=TREND", "BREAK=BOTH"};
            const int b = std::clamp(ComboIndex(kBreakType), 0, 2);
            kept.breakType = b;
            options.Add(kBreak[b]);
        } else if (row == kLeeStrazicich) {
            kept.breakType = ComboIndex(kBreakType) > 0 ? 1 : 0;
            options.Add(kept.breakType == 0 ? "MODEL=CRASH" : "MODEL=BREAK");
            double breaks = 0;
            if (GetRealField(kBreakCount, &breaks, 0, 1e300, 0) != 0) breaks = 0;
            kept.breaks = static_cast<long>(breaks);
            options.AddFormatted("BREAKS=%ld", kept.breaks);
        }
        if (p.lagSelection) {
            kept.method = ComboIndex(kMethod);
            static const char* const kMethods[] = {nullptr, "METHOD=AIC", "METHOD=BIC", "METHOD=HQ", "METHOD=GTOS"};
            if (kept.method >= 1 && kept.method <= 4) options.Add(kMethods[kept.method]);
            if (kept.method == 4) {
                double signif = 0;
                if (GetRealField(kSignif, &signif, 0, 1e300, 0) != 0) signif = 0;
                kept.signif = signif;
                options.AddFormatted("SIGNIF=%lg", signif);
            }
        }
        ComposeInstruction(p.procedure, &options, WizardParameters.get());
        EndInsertion();
    }

private:
    // The code of the deterministic choice shown (kept while the row has choices).
    void ReadCode() {
        const int row = std::max(tests_.SelectedRow(), 0);
        const std::vector<int>& codes = UnitRootProcedures()[static_cast<std::size_t>(row)].deterministic;
        const int at = ComboIndex(kDeterministic);
        if (at >= 0 && at < static_cast<int>(codes.size())) code_ = codes[static_cast<std::size_t>(at)];
    }

    // The controls of the selected row (the first row while none is selected).
    void ShowRow() {
        const int row = std::max(tests_.SelectedRow(), 0);
        const UnitRootProcedure& p = UnitRootProcedures()[static_cast<std::size_t>(row)];
        std::string names;
        for (const int c : p.deterministic) names += std::string(kDeterministicNames[c]) + "\n";
        RefillComboBox(kDeterministic, names.c_str());
        SetComboIndex(kDeterministic, DeterministicChoiceFor(p.deterministic, code_));
        const bool breaks = row == kZivotAndrews || row == kLeeStrazicich;
        EnableItem(kBreakLabel, breaks);
        EnableItem(kBreakType, breaks);
        if (row == kZivotAndrews) {
            RefillComboBox(kBreakType, "Intercept\nTrend\nBoth Intercept & Trend");
            SetComboIndex(kBreakType, std::clamp(breakType_, 0, 2));
        } else if (row == kLeeStrazicich) {
            RefillComboBox(kBreakType, "Crash (Intercept Only)\nBreak (Intercept & Trend)");
            SetComboIndex(kBreakType, std::clamp(breakType_, 0, 1));
        }
        for (const int item : {kBreakCountLabel, kBreakCount, kBreakSpin}) EnableItem(item, row == kLeeStrazicich);
        const bool lags = row != kSchmidtPhillips;
        EnableItem(kLagLabel, lags);
        EnableItem(kLags, lags);
        EnableItem(kLagSpin, lags);
        SetItemText(kLagLabel, row == kPhillipsPerron || row == kKpss ? "Number of (Window) Lags" : "Number of (Augmenting) Lags");
        EnableItem(kMethodLabel, p.lagSelection);
        EnableItem(kMethod, p.lagSelection);
        const bool gtos = p.lagSelection && ComboIndex(kMethod) == 4;
        EnableItem(kSignifLabel, gtos);
        EnableItem(kSignif, gtos);
    }

    UnitRootSelectList tests_;
    int code_ = 1;
    int breakType_ = 0;
};

}  // namespace

int DeterministicChoiceFor(const std::vector<int>& codes, int wanted) {
    for (std::size_t k = 0; k < codes.size(); ++k)
        if (codes[k] >= wanted) return static_cast<int>(k);
    return codes.empty() ? -1 : static_cast<int>(codes.size()) - 1;
}

const plat::DialogTemplate& UnitRootDialogTemplate() {
    using plat::kClassButton;
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = DialogTemplateOf(
        "Unit Root Test Wizard", 330, 240,
        {Item(kItemDefaultButton, kClassButton, 200, 218, 50, 14, 1, "OK"),
         Item(kItemButton, kClassButton, 260, 218, 50, 14, 2, "Cancel"),
         Item(kItemStatic, kClassStatic, 10, 8, 120, 8, 3, "Series"),
         Item(kDropList, kClassComboBox, 10, 18, 145, 100, kSeries, ""),
         Item(kItemStatic, kClassStatic, 10, 36, 145, 8, 5, "Sample Start and End"),
         Item(kItemStatic, kClassStatic, 10, 45, 145, 8, 6, "(Leave Blank for Full Range)"),
         Item(kItemEdit, kClassEdit, 10, 56, 60, 12, kStart, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 71, 56, 9, 12, kStartSpin + 1000),
         Item(kItemEdit, kClassEdit, 85, 56, 60, 12, kEnd, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 146, 56, 9, 12, kEndSpin + 1000),
         Item(kItemStatic, kClassStatic, 10, 76, 145, 8, 11, "Testing Procedure"),
         DialogClassItem(kItemList, plat::kClassDialogList, 10, 86, 145, 64, kTests + 1000),
         Item(kItemStatic, kClassStatic, 10, 156, 145, 8, 13, "Choose Using Characteristics"),
         Item(kItemStatic, kClassStatic, 10, 168, 60, 8, 14, "Null Hypothesis"),
         Item(kDropList, kClassComboBox, 75, 166, 80, 100, kNull, ""),
         Item(kItemStatic, kClassStatic, 10, 184, 60, 8, 16, "Test Type"),
         Item(kDropList, kClassComboBox, 75, 182, 80, 100, kType, ""),
         Item(kItemStatic, kClassStatic, 10, 200, 60, 8, 18, "Structural Breaks"),
         Item(kDropList, kClassComboBox, 75, 198, 80, 100, kBreaks, ""),
         Item(kItemStatic, kClassStatic, 170, 8, 150, 8, 20, "Deterministic Components"),
         Item(kDropList, kClassComboBox, 170, 18, 150, 100, kDeterministic, ""),
         Item(kItemStatic, kClassStatic, 170, 38, 150, 8, kLagLabel, "Number of (Augmenting) Lags"),
         Item(kItemEdit, kClassEdit, 170, 48, 50, 12, kLags, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 221, 48, 9, 12, kLagSpin + 1000),
         Item(kItemStatic, kClassStatic, 170, 68, 150, 8, kMethodLabel, "Method of Lag Selection"),
         Item(kDropList, kClassComboBox, 170, 78, 150, 100, kMethod, ""),
         Item(kItemStatic, kClassStatic, 170, 98, 150, 8, kSignifLabel, "Signif Level for Marginal Lag"),
         Item(kItemEdit, kClassEdit, 170, 108, 50, 12, kSignif, ""),
         Item(kItemStatic, kClassStatic, 170, 128, 150, 8, kBreakLabel, "Type of Break"),
         Item(kDropList, kClassComboBox, 170, 138, 150, 100, kBreakType, ""),
         Item(kItemStatic, kClassStatic, 170, 158, 150, 8, kBreakCountLabel, "Number of Breaks"),
         Item(kItemEdit, kClassEdit, 170, 168, 50, 12, kBreakCount, ""),
         DialogClassItem(kUpDown, "msctls_updown32", 221, 168, 9, 12, kBreakSpin + 1000)});
    return t;
}

void RunUnitRootDialog() {
    UnitRootDialogClass dialog;
    dialog.RunModal();
}
