#include "wizards/cointwizard.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "wizards/picklists.h"
#include "app/preferences.h"
#include "wizards/unitroot.h"
#include "wizards/wizardbase.h"
#include "core/files.h"
#include "core/uicallbacks.h"
#include "framework/scrolllist.h"
#include "language/symbols.h"
#include "platform/gui/dialogwindow.h"

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr auto& Item = NumberedDialogItem;

// The endogenous series field of both wizards: read, at least one series.
int ReadEndogenous(EDialog& dialog, int item, DepvarList& list) {
    if (!ReadSeriesListField(dialog, item, list)) return 0;
    if (list.count > 0) return 1;
    Alert("You need at least one endogenous variable");
    dialog.FocusItem(item);
    return 0;
}

// The names of the list as the card.
void AddEndogenousCard(WizardText& text, const DepvarList& list) {
    StringArray names;
    SeriesLabelTexts(list, names);
    text.ComposeInstruction("#", nullptr, &names);
}

// ---- PLOX ----

enum PloxItem { kPloxList = 4, kPloxPick = 5, kPloxTrend = 7, kPloxLags = 9, kPloxStartSpin = 13, kPloxEndSpin = 15 };

struct PloxChoices {
    int trend = 3;
    int lags = 2;
};

class PloxDialogClass : public WizardDialogClass {
    PloxChoices& ploxKept = RememberedChoices<PloxChoices>();  // as the last OK left them
public:
    PloxDialogClass() : WizardDialogClass(15, nullptr, &PloxDialogTemplate()) {}
    void OnInit() override {
        list_.LoadSelection();
        if (list_.count > 0) WriteSeriesListField(*this, kPloxList, list_);
        FillComboBox(kPloxTrend, "None\nRestricted Constant (CIMEAN)\nUnrestricted Constant (DRIFT)\nRestricted Trend");
        SetComboIndex(kPloxTrend, ploxKept.trend);
        SetItemTextf(kPloxLags, "%d", ploxKept.lags);
        startSpinItem = kPloxStartSpin;
        endSpinItem = kPloxEndSpin;
        FocusItem(kPloxList);
    }
    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kPloxStartSpin || item == kPloxEndSpin))
            SpinRangeField(item, code, kSpinDefaultRange);
        else if (item == kPloxPick && message == plat::kMsgCommand)
            EditSeriesListField(*this, kPloxList, list_);
        return 1;
    }
    int Validate() override {
        if (!ReadEndogenous(*this, kPloxList, list_)) return 0;
        double lags = 0;
        if (GetRealField(kPloxLags, &lags, 1, 1e300, 1) != 0) return 0;
        if (!CheckRangeFields(kPloxStartSpin, kPloxEndSpin)) return 0;
        return LookUpProcedure();
    }
    void OnClose() override {
        NewWizardArrays();
        BeginInsertion();
        if (!sourceFile_.empty()) {
            WizardParameters->AddFormatted("'%s'", sourceFile_.c_str());
            ComposeInstruction("SOURCE", nullptr, WizardParameters.get());
            WizardParameters = std::make_unique<StringArray>();
        }
        double lags = 0;
        if (GetRealField(kPloxLags, &lags, 1, 1e300, 1) != 0) lags = ploxKept.lags;
        ploxKept.lags = static_cast<int>(lags);
        ploxKept.trend = std::clamp(ComboIndex(kPloxTrend), 0, 3);
        static const char* const kTrends[] = {"DETTREND=NONE", "DETTREND=CIMEAN", "DETTREND=DRIFT", "DETTREND=CIDRIFT"};
        WizardOptions->AddFormatted("LAGS=%d", ploxKept.lags);
        WizardOptions->Add(kTrends[ploxKept.trend]);
        ReadRangeParameters();
        ComposeInstruction("@PLOX", WizardOptions.get(), WizardParameters.get());
        AddEndogenousCard(*this, list_);
        EndInsertion();
        list_.Remember();
    }

private:
    // Whether @PLOX can be called: defined already, or its file found (kept for SOURCE).
    int LookUpProcedure() {
        if (looked_) return 1;
        const SymbolEntry* e = LookupSymbol("PLOX");
        if (e && e->kind == kSymbolProcedure) {
            looked_ = true;
            return 1;
        }
        if (e && e->kind != kSymbolPlaceholder && e->kind != kSymbolPendingProcedure && e->kind != kSymbolMissingProcedure) {
            char text[160];
            std::snprintf(text, sizeof text, "Can't use. PLOX is already in use as a %s", SymbolKindText(*e).c_str());
            Alert(text);
            return 0;
        }
        // The package's file in the PLOX folder, else by its bare name from the current folder.
        std::vector<std::string> tried;
        const std::string folder = ThePreferences().plox;
        if (!folder.empty()) tried.push_back(folder + (folder.back() == '/' ? "" : "/") + "plox.src");
        tried.push_back("plox.src");
        for (const std::string& path : tried) {
            if (std::FILE* f = OpenFileMode(path.c_str(), 0)) {
                CloseFile(f);
                // The file name goes between single quotes: one holding a quote cannot.
                if (path.find('\'') != std::string::npos) break;
                sourceFile_ = std::filesystem::absolute(path).string();
                looked_ = true;
                return 1;
            }
        }
        Alert("Can't find PLOX procedure");
        return 0;
    }
    DepvarList list_;
    bool looked_ = false;
    std::string sourceFile_;
};

// ---- the cointegration tests ----

enum CointItem {
    kCointList = 4, kCointPick = 5, kCointTests = 7, kCointStartSpin = 11, kCointEndSpin = 13, kCointDeterministic = 15,
    kCointLagLabel = 16, kCointLags = 17, kCointLagSpin = 18, kCointMethodLabel = 19, kCointMethod = 20,
    kCointSignifLabel = 21, kCointSignif = 22, kCointBreakLabel = 23, kCointBreak = 24, kCointBreaksLabel = 25,
    kCointBreaks = 26, kCointBreaksSpin = 27
};

struct CointRow {
    const char* text;
    const char* procedure;
    const char* lagLabel;
    bool lagSelection;
    std::vector<int> deterministic;
};
const std::vector<CointRow>& CointRows() {
    static const std::vector<CointRow> rows = {
        {"Engle-Granger", "@EGTEST", "Number of (Augmenting) Lags", true, {1, 2}},
        {"Phillips-Ouliaris", "@POTEST", "Number of (Window) Lags", false, {1, 2}},
        {"Johansen Likelihood", "@JOHMLE", "Number of (Augmenting) Lags", false, {0, 1, 2, 3, 4}},
        {"Gregory-Hansen", "@GREGORYHANSEN", "Number of (Augmenting) Lags", true, {1, 2}},
    };
    return rows;
}
const char* const kCointDeterministicNames[] = {"None", "Constant", "Trend (Linear)", "Restricted Constant", "Restricted Trend"};
const char* const kCointDeterministicOptions[] = {"DET=NONE", nullptr, "DET=TREND", "DET=RC", "DET=RTREND"};
constexpr int kGregoryHansen = 3;

struct CointChoices {
    int row = 0, code = 1, method = 0, breakType = 0;
    long lags = -1;  // none
    double signif = 0.1;
};

class CointTestSelectList : public DialogSelectList {
public:
    CointTestSelectList() : DialogSelectList(kListEscapeToOwner, &rows_) {
        for (std::uint64_t r = 1; r <= CointRows().size(); ++r) rows_.AddUnique(r);
    }
    std::string FormatItem(std::uint64_t value) override {
        return value >= 1 && value <= CointRows().size() ? CointRows()[value - 1].text : "";
    }
    int SelectedRow() {
        const std::uint64_t v = rows_.FirstSelected();
        return v >= 1 ? static_cast<int>(v - 1) : -1;
    }
    void SelectRow(int row) {
        if (row >= 0 && row < rows_.count) SetCurrent(row, 1);
    }

private:
    EList rows_;
};

class CointTestDialogClass : public WizardDialogClass {
    CointChoices& cointKept = RememberedChoices<CointChoices>();  // as the last OK left them
public:
    CointTestDialogClass() : WizardDialogClass(27, nullptr, &CointTestDialogTemplate()) {}
    void OnInit() override {
        list_.LoadSelection();
        if (list_.count > 0) WriteSeriesListField(*this, kCointList, list_);
        FillComboBox(kCointMethod, "Fixed\nAIC (Akaike)\nBIC/SBC/Schwarz\nHannan-Quinn\nGeneral-to-Specific");
        SetComboIndex(kCointMethod, cointKept.method);
        AttachSelectList(kCointTests, &tests_);
        tests_.ResetContents();
        tests_.SelectRow(cointKept.row);
        code_ = cointKept.code;
        FillComboBox(kCointBreak, "Intercept Only\nFull Break (all coefficients)");
        SetComboIndex(kCointBreak, cointKept.breakType);
        if (cointKept.lags >= 0) SetItemTextf(kCointLags, "%ld", cointKept.lags);
        SetItemTextf(kCointSignif, "%lg", cointKept.signif);
        startSpinItem = kCointStartSpin;
        endSpinItem = kCointEndSpin;
        FocusItem(kCointList);
        ShowRow();
    }
    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify) {
            if (item == kCointStartSpin || item == kCointEndSpin) SpinRangeField(item, code, kSpinSeriesRange);
            if (item == kCointLagSpin) StepIntegerField(kCointLagSpin, kCointLags, code, 0, 2147483647L, 0);
            if (item == kCointBreaksSpin) StepIntegerField(kCointBreaksSpin, kCointBreaks, code, 0, 3, 1);
            return 1;
        }
        switch (item) {
            case kCointPick: EditSeriesListField(*this, kCointList, list_); break;
            case kCointTests:
            case kCointMethod: ShowRow(); break;
            case kCointDeterministic: ReadCode(); break;
            default: break;
        }
        return 1;
    }
    int Validate() override {
        if (!ReadEndogenous(*this, kCointList, list_)) return 0;
        if (!CheckRangeFields(kCointStartSpin, kCointEndSpin)) return 0;
        const int row = tests_.SelectedRow();
        if (row < 0) {
            Alert("Please choose a testing procedure");
            FocusItem(kCointTests);
            return 0;
        }
        double value = 0;
        if (GetRealField(kCointLags, &value, 0, 1e300, 0) < 0) return 0;
        if (CointRows()[static_cast<std::size_t>(row)].lagSelection && ComboIndex(kCointMethod) == 4 &&
            GetRealField(kCointSignif, &value, 0, 1e300, 0) < 0)
            return 0;
        return 1;
    }
    void OnClose() override {
        const int row = tests_.SelectedRow();
        const CointRow& r = CointRows()[static_cast<std::size_t>(row)];
        NewWizardArrays();
        BeginInsertion();
        ReadRangeParameters();
        ReadCode();
        cointKept.row = row;
        cointKept.code = code_;
        StringArray& options = *WizardOptions;
        if (const char* det = kCointDeterministicOptions[code_]) options.Add(det);
        double lags = 0;
        if (GetRealField(kCointLags, &lags, 0, 1e300, 0) == 0) {
            cointKept.lags = static_cast<long>(lags);
            options.AddFormatted("LAGS=%ld", cointKept.lags);
        } else {
            cointKept.lags = -1;
        }
        if (r.lagSelection) {
            cointKept.method = ComboIndex(kCointMethod);
            static const char* const kMethods[] = {nullptr, "METHOD=AIC", "METHOD=BIC", "METHOD=HQ", "METHOD=GTOS"};
            if (cointKept.method >= 1 && cointKept.method <= 4) options.Add(kMethods[cointKept.method]);
            if (cointKept.method == 4) {
                double signif = 0;
                if (GetRealField(kCointSignif, &signif, 0, 1e300, 0) != 0) signif = 0;
                cointKept.signif = signif;
                options.AddFormatted("SIGNIF=%lg", signif);
            }
        }
        if (row == kGregoryHansen) {
            cointKept.breakType = ComboIndex(kCointBreak) > 0 ? 1 : 0;
            options.Add(cointKept.breakType ? "BREAK=ALL" : "BREAK=INTERCEPT");
        }
        ComposeInstruction(r.procedure, &options, WizardParameters.get());
        AddEndogenousCard(*this, list_);
        EndInsertion();
        list_.Remember();
    }

private:
    void ReadCode() {
        const int row = std::max(tests_.SelectedRow(), 0);
        const std::vector<int>& codes = CointRows()[static_cast<std::size_t>(row)].deterministic;
        const int at = ComboIndex(kCointDeterministic);
        if (at >= 0 && at < static_cast<int>(codes.size())) code_ = codes[static_cast<std::size_t>(at)];
    }
    void ShowRow() {
        const int row = std::max(tests_.SelectedRow(), 0);
        const CointRow& r = CointRows()[static_cast<std::size_t>(row)];
        std::string names;
        for (const int c : r.deterministic) names += std::string(kCointDeterministicNames[c]) + "\n";
        RefillComboBox(kCointDeterministic, names.c_str());
        SetComboIndex(kCointDeterministic, DeterministicChoiceFor(r.deterministic, code_));
        EnableItem(kCointBreakLabel, row == kGregoryHansen);
        EnableItem(kCointBreak, row == kGregoryHansen);
        SetItemText(kCointBreaks, row == kGregoryHansen ? "1" : "0");
        for (const int item : {kCointBreaksLabel, kCointBreaks, kCointBreaksSpin}) EnableItem(item, false);
        EnableItem(kCointLagLabel, true);
        EnableItem(kCointLags, true);
        SetItemText(kCointLagLabel, r.lagLabel);
        EnableItem(kCointMethodLabel, r.lagSelection);
        EnableItem(kCointMethod, r.lagSelection);
        const bool gtos = r.lagSelection && ComboIndex(kCointMethod) == 4;
        EnableItem(kCointSignifLabel, gtos);
        EnableItem(kCointSignif, gtos);
    }
    DepvarList list_;
    CointTestSelectList tests_;
    int code_ = 1;
};

// The endogenous list and the range, as both templates start.
std::vector<plat::DialogItemTemplate> EndogenousItems() {
    using plat::kClassButton;
    using plat::kClassEdit;
    using plat::kClassStatic;
    return {Item(kItemDefaultButton, kClassButton, 200, 218, 50, 14, 1, "OK"),
            Item(kItemButton, kClassButton, 260, 218, 50, 14, 2, "Cancel"),
            Item(kItemStatic, kClassStatic, 10, 8, 130, 8, 3, "Endogenous Variables"),
            Item(kItemMultilineEdit, kClassEdit, 10, 18, 130, 40, 4, ""),
            Item(kItemButton, kClassButton, 144, 18, 16, 14, 5, "...")};
}

void AddRangeItems(std::vector<plat::DialogItemTemplate>& items, int firstLabel, int y) {
    using plat::kClassEdit;
    using plat::kClassStatic;
    const int field = firstLabel + 2;
    items.push_back(Item(kItemStatic, kClassStatic, 10, y, 145, 8, firstLabel, "Sample Start and End"));
    items.push_back(Item(kItemStatic, kClassStatic, 10, y + 9, 145, 8, firstLabel + 1, "(Leave Blank for Full Range)"));
    items.push_back(Item(kItemEdit, kClassEdit, 10, y + 20, 60, 12, field, ""));
    items.push_back(DialogClassItem(kUpDown, "msctls_updown32", 71, y + 20, 9, 12, field + 1 + 1000));
    items.push_back(Item(kItemEdit, kClassEdit, 85, y + 20, 60, 12, field + 2, ""));
    items.push_back(DialogClassItem(kUpDown, "msctls_updown32", 146, y + 20, 9, 12, field + 3 + 1000));
}

}  // namespace

const plat::DialogTemplate& PloxDialogTemplate() {
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = EndogenousItems();
        items.push_back(Item(kItemStatic, plat::kClassStatic, 170, 8, 150, 8, 6, "Standard Deterministic Components"));
        items.push_back(Item(kDropList, plat::kClassComboBox, 170, 18, 150, 100, kPloxTrend, ""));
        items.push_back(Item(kItemStatic, plat::kClassStatic, 170, 38, 60, 8, 8, "Lags"));
        items.push_back(Item(kItemEdit, plat::kClassEdit, 170, 48, 50, 12, kPloxLags, ""));
        AddRangeItems(items, 10, 70);
        return DialogTemplateOf("PLOX Wizard", 330, 240, items);
    }();
    return t;
}

const plat::DialogTemplate& CointTestDialogTemplate() {
    using plat::kClassComboBox;
    using plat::kClassEdit;
    using plat::kClassStatic;
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = EndogenousItems();
        items.push_back(Item(kItemStatic, kClassStatic, 10, 64, 145, 8, 6, "Testing Procedure"));
        items.push_back(DialogClassItem(kItemList, plat::kClassDialogList, 10, 74, 145, 50, kCointTests + 1000));
        AddRangeItems(items, 8, 130);
        items.push_back(Item(kItemStatic, kClassStatic, 170, 8, 150, 8, 14, "Deterministic Components"));
        items.push_back(Item(kDropList, kClassComboBox, 170, 18, 150, 100, kCointDeterministic, ""));
        items.push_back(Item(kItemStatic, kClassStatic, 170, 38, 150, 8, kCointLagLabel, "Number of (Augmenting) Lags"));
        items.push_back(Item(kItemEdit, kClassEdit, 170, 48, 50, 12, kCointLags, ""));
        items.push_back(DialogClassItem(kUpDown, "msctls_updown32", 221, 48, 9, 12, kCointLagSpin + 1000));
        items.push_back(Item(kItemStatic, kClassStatic, 170, 68, 150, 8, kCointMethodLabel, "Method of Lag Selection"));
        items.push_back(Item(kDropList, kClassComboBox, 170, 78, 150, 100, kCointMethod, ""));
        items.push_back(Item(kItemStatic, kClassStatic, 170, 98, 150, 8, kCointSignifLabel, "Signif Level for Marginal Lag"));
        items.push_back(Item(kItemEdit, kClassEdit, 170, 108, 50, 12, kCointSignif, ""));
        items.push_back(Item(kItemStatic, kClassStatic, 170, 128, 150, 8, kCointBreakLabel, "Type of Break"));
        items.push_back(Item(kDropList, kClassComboBox, 170, 138, 150, 100, kCointBreak, ""));
        items.push_back(Item(kItemStatic, kClassStatic, 170, 158, 150, 8, kCointBreaksLabel, "Number of Breaks"));
        items.push_back(Item(kItemEdit, kClassEdit, 170, 168, 50, 12, kCointBreaks, ""));
        items.push_back(DialogClassItem(kUpDown, "msctls_updown32", 221, 168, 9, 12, kCointBreaksSpin + 1000));
        return DialogTemplateOf("Cointegration Test Wizard", 330, 240, items);
    }();
    return t;
}

void RunPloxDialog() {
    PloxDialogClass dialog;
    dialog.RunModal();
}

void RunCointTestDialog() {
    CointTestDialogClass dialog;
    dialog.RunModal();
}
