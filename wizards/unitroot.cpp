/*
 * Puts together a call of one unit-root test from a series, a range and the options the chosen
 * test takes. The selected row of the test list drives the rest: it indexes UnitRootProcedures(),
 * ShowRow fits the right-hand controls to it, Validate checks the fields and OnClose writes the
 * options. The deterministic code and the break type are held as wanted values apart from what
 * their boxes show, so they outlast a visit to a row that cannot offer them.
 */
#include "wizards/unitroot.h"

#include <QComboBox>
#include <algorithm>
#include <cstdio>

#include "textwindows/varlookup.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"

namespace {

// The items from kDeterministic to kBreakSpin are the numbers LagSelectionRows(20) gives out: 20 +
// 1 is kDeterministic, 20 + 13 is kBreakSpin. Change the argument and these values together.
enum UnitRootItem {
    kSeries = 4, kStart = 7, kStartSpin = 8, kEnd = 9, kEndSpin = 10, kTests = 12, kNull = 15, kType = 17,
    kBreaks = 19, kDeterministic = 21, kLagLabel = 22, kLags = 23, kLagSpin = 24, kMethodLabel = 25, kMethod = 26,
    kSignifLabel = 27, kSignif = 28, kBreakLabel = 29, kBreakType = 30, kBreakCountLabel = 31, kBreakCount = 32,
    kBreakSpin = 33
};
// Positions in UnitRootProcedures(), so the two must keep the same order; the row tests below
// choose options by them.
enum Row { kDickeyFuller, kPhillipsPerron, kErs, kKpss, kSchmidtPhillips, kZivotAndrews, kLeeStrazicich };

// Indexed by deterministic code, so a code listed by a procedure must lie between 0 and 5.
const char* const kDeterministicNames[] = {"None", "Constant", "Trend (Linear)", "Quadratic Trend", "3rd Degree Poly",
                                           "4th Degree Poly"};

// What the wizard keeps from one accepted run to the next.
struct UnitRootChoices {
    // code is a deterministic code, not a position in the box, because the same position can mean
    // different choices in different rows.
    int row = 0, code = 1, method = 0;
    long lags = 0, breaks = 0;
    double signif = 0.1;
    int breakType = 0;
};

class UnitRootDialogClass : public WizardDialogClass {
    UnitRootChoices& kept = RememberedChoices<UnitRootChoices>();  // as the last OK left them
public:
    UnitRootDialogClass() : WizardDialogClass(UnitRootDialogTable()) {}

    // ShowRow comes last because it reads the selected test, code_, breakType_ and the lag method,
    // which must be set by then.
    void OnInit() override {
        FillSeriesList(kSeries);
        seriesItem = kSeries;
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
            if (item == kStartSpin || item == kEndSpin) return WizardDialogClass::OnItemEvent(item, message, code);
            if (item == kLagSpin) StepIntegerField(kLagSpin, kLags, code, 0, 2147483647L, 0);
            if (item == kBreakSpin) StepIntegerField(kBreakSpin, kBreakCount, code, 0, 3, 1);
            return 1;
        }
        switch (item) {
            case kNull:
            case kType:
            case kBreaks:
                // If the filter leaves no test selected, ShowRow shows the controls of row 0,
                // while Validate still asks for a choice.
                tests_.Filter(ComboIndex(kNull), ComboIndex(kType), ComboIndex(kBreaks));
                FocusItem(kTests);
                ShowRow();
                break;
            case kTests:
            case kMethod: ShowRow(); break;
            // A pick by the user replaces the wanted code; a mere change of row does not, so Trend
            // comes back after a visit to a row that offers just Constant.
            case kDeterministic: ReadCode(); break;
            case kBreakType: breakType_ = ComboIndex(kBreakType); break;
            default: break;
        }
        return 1;
    }

    // A negative result from GetRealField refuses the OK. A positive one passes here, and OnClose
    // then puts 0 in place of the number.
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

    // Relies on Validate having turned away a negative row, since the row indexes the table
    // unchecked here.
    void OnClose() override {
        const int row = tests_.SelectedRow();
        const UnitRootProcedure& p = UnitRootProcedures()[static_cast<std::size_t>(row)];
        NewWizardArrays();
        WizardInsertion insertion(*this);
        AddSeriesParameter(kSeries, true);
        ReadRangeParameters();
        InstructionText options(p.procedure);
        // Takes the choice shown, which may differ from the wanted one: with code_ 2 and a row
        // offering 0 and 1, the box shows Constant and code_ becomes 1, so no DET option is
        // written.
        ReadCode();
        kept.row = row;
        kept.code = code_;
        // For Schmidt-Phillips code 2 (linear) gives P=1 and code 3 (quadratic) gives P=2. The two
        // break tests get no DET; the other tests get it for codes 0 and 2, and a constant is left
        // unsaid.
        if (row == kSchmidtPhillips) options.Integer("P", code_ - 1);
        else if (row != kZivotAndrews && row != kLeeStrazicich && code_ == 0) options.Choice("DET", "NONE");
        else if (row != kZivotAndrews && row != kLeeStrazicich && code_ == 2) options.Choice("DET", "TREND");
        double lags = 0;
        if (GetRealField(kLags, &lags, 0, 1e300, 0) != 0) lags = 0;
        // The cast drops a fraction, so 4.7 is kept as 4. A count of 0 writes no LAGS option.
        kept.lags = static_cast<long>(lags);
        if (kept.lags > 0 && row != kSchmidtPhillips) options.Integer("LAGS", kept.lags);
        if (row == kZivotAndrews) {
            static const char* const kBreak[] = {"INTERCEPT", "TREND", "BOTH"};
            // The clamp keeps an index of -1 (nothing selected) inside the array. The order of
            // kBreak must match the lines ShowRow puts in the box.
            const int b = std::clamp(ComboIndex(kBreakType), 0, 2);
            kept.breakType = b;
            options.Choice("BREAK", kBreak[b]);
        } else if (row == kLeeStrazicich) {
            kept.breakType = ComboIndex(kBreakType) > 0 ? 1 : 0;
            options.Choice("MODEL", kept.breakType == 0 ? "CRASH" : "BREAK");
            double breaks = 0;
            if (GetRealField(kBreakCount, &breaks, 0, 1e300, 0) != 0) breaks = 0;
            kept.breaks = static_cast<long>(breaks);
            options.Integer("BREAKS", kept.breaks);
        }
        if (p.lagSelection) {
            kept.method = ComboIndex(kMethod);
            // Slot 0 stands for Fixed, which writes no METHOD; the rest follow the order of the
            // lines filled in OnInit.
            static const char* const kMethods[] = {nullptr, "AIC", "BIC", "HQ", "GTOS"};
            if (kept.method >= 1 && kept.method <= 4) options.Choice("METHOD", kMethods[kept.method]);
            if (kept.method == 4) {
                double signif = 0;
                if (GetRealField(kSignif, &signif, 0, 1e300, 0) != 0) signif = 0;
                kept.signif = signif;
                options.Real("SIGNIF", signif);
            }
        }
        ComposeInstruction(options, WizardParameters.get());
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
        // The choices differ by row, so the list is rebuilt first and the position then looked up
        // from the wanted code.
        RefillComboBox(kDeterministic, names.c_str());
        SetComboIndex(kDeterministic, DeterministicChoiceFor(p.deterministic, code_));
        const bool breaks = row == kZivotAndrews || row == kLeeStrazicich;
        EnableItem(kBreakLabel, breaks);
        EnableItem(kBreakType, breaks);
        if (row == kZivotAndrews) {
            RefillComboBox(kBreakType, "Intercept\nTrend\nBoth Intercept & Trend");
            // Both break tests share this box with lists of different length. The clamp is for
            // display and leaves breakType_ alone: 2 (both) shows as 1 under Lee-Strazicich and
            // returns as 2 here.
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

// Expects the codes in ascending order. For {0, 1, 2} and wanted 1 the result is 1; for {1, 2} and
// wanted 0 it is 0; for {0, 1} and wanted 2 no code is high enough, so it is 1, the last position.
// An empty list gives -1.
int DeterministicChoiceFor(const std::vector<int>& codes, int wanted) {
    for (std::size_t k = 0; k < codes.size(); ++k)
        if (codes[k] >= wanted) return static_cast<int>(k);
    return codes.empty() ? -1 : static_cast<int>(codes.size()) - 1;
}

// Numbers run on from labelItem, and the skipped ones belong to the labels: with 20, the lags
// field is 23 and its label 22. A dialog using these rows must leave labelItem to labelItem + 13
// free.
dlg::DialogFragment LagSelectionRows(int labelItem) {
    using dlg::Kind;
    return {{{labelItem + 1, Kind::Drop, "Deterministic Components", "deterministic", dlg::Width(150)},
             {labelItem + 3, Kind::Edit, "Number of (Augmenting) Lags", "lags", dlg::Width(50)},
             {labelItem + 4, Kind::Spin, "", "lagsSpin"},
             {labelItem + 6, Kind::Drop, "Method of Lag Selection", "method", dlg::Width(150)},
             {labelItem + 8, Kind::Edit, "Signif Level for Marginal Lag", "signif", dlg::Width(50)},
             {labelItem + 10, Kind::Drop, "Type of Break", "breakType", dlg::Width(150)},
             {labelItem + 12, Kind::Edit, "Number of Breaks", "breakCount", dlg::Width(50)},
             {labelItem + 13, Kind::Spin, "", "breakCountSpin"}}};
}

const dlg::DialogTable& UnitRootDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    static const dlg::DialogTable t(
        "Unit Root Test Wizard",
        {{kSeries, Kind::SeriesDrop, "Series", "series"},
         {RangeGroup(5)},
         {kTests, Kind::List, "Testing Procedure", "tests", dlg::Width(145), dlg::Height(64)},
         {13, Kind::Label, "Choose Using Characteristics"},
         {kNull, Kind::Drop, "Null Hypothesis", "null", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(80)},
         {kType, Kind::Drop, "Test Type", "type", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(80)},
         {kBreaks, Kind::Drop, "Structural Breaks", "structuralBreaks", Place::LabelBeside, dlg::LabelWidth(60),
          dlg::Width(80)},
         dlg::NextColumn(),
         {LagSelectionRows(20)}});
    return t;
}

void RunUnitRootDialog() {
    UnitRootDialogClass dialog;
    dialog.RunModal();
}
