/*
 * Two modal dialogs each turn a list of endogenous series and a few settings into a procedure call
 * followed by a # line that names the series. OnInit fills the fields from the choices kept at the
 * last OK, Validate refuses bad input by returning 0, and OnClose reads the fields again, keeps
 * the choices and writes the lines. OnClose depends on Validate having passed, for example on a
 * test being selected. The PLOX dialog looks its procedure up during Validate, while the test
 * dialog takes its procedure name, lag label and permitted choices from a table of rows.
 */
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

// The endogenous series field of both wizards: read, at least one series.
int ReadEndogenous(EDialog& dialog, int item, DepvarList& list) {
    // A field that can't be read ends the check here, so the alert below is for a field that reads
    // well but names no series.
    if (!ReadSeriesListField(dialog, item, list)) return 0;
    if (list.count > 0) return 1;
    Alert("You need at least one endogenous variable");
    dialog.FocusItem(item);
    return 0;
}

// The names of the list as the card.
void AddEndogenousCard(WizardText& text, const DepvarList& list) {
    // The names go into a local array rather than WizardParameters, which still holds the
    // parameters of the call. Callers compose the call first, because the card has to follow it.
    StringArray names;
    SeriesLabelTexts(list, names);
    text.ComposeInstruction("#", nullptr, &names);
}

// ---- PLOX ----

enum PloxItem { kPloxList = 4, kPloxPick = 5, kPloxTrend = 7, kPloxLags = 9, kPloxStartSpin = 13, kPloxEndSpin = 15 };

// trend is a position in the combo box and in kTrends, so the starting value 3 is "Restricted
// Trend", written as CIDRIFT.
struct PloxChoices {
    int trend = 3;
    int lags = 2;
};

// Validate's lookup leaves its result in sourceFile_: empty when the procedure is already defined,
// else the path for which OnClose writes a SOURCE line.
class PloxDialogClass : public WizardDialogClass {
    PloxChoices& ploxKept = RememberedChoices<PloxChoices>();  // as the last OK left them
public:
    PloxDialogClass() : WizardDialogClass(PloxDialogTable()) { rangeSpinKind = kSpinDefaultRange; }
    void OnInit() override {
        list_.LoadSelection();
        if (list_.count > 0) WriteSeriesListField(*this, kPloxList, list_);
        // The order of these entries must match kTrends in OnClose, which turns the chosen
        // position into the DETTREND keyword.
        FillComboBox(kPloxTrend, "None\nRestricted Constant (CIMEAN)\nUnrestricted Constant (DRIFT)\nRestricted Trend");
        SetComboIndex(kPloxTrend, ploxKept.trend);
        SetItemTextf(kPloxLags, "%d", ploxKept.lags);
        FocusItem(kPloxList);
    }
    int OnItemEvent(int item, int message, int code) override {
        if (item == kPloxPick && message == plat::kMsgCommand) EditSeriesListField(*this, kPloxList, list_);
        return WizardDialogClass::OnItemEvent(item, message, code);
    }
    int Validate() override {
        if (!ReadEndogenous(*this, kPloxList, list_)) return 0;
        double lags = 0;
        // Any result but 0 is refused, so this dialog insists on a lag count of at least 1. The
        // test dialog refuses only a negative result and can go on without lags.
        if (GetRealField(kPloxLags, &lags, 1, 1e300, 1) != 0) return 0;
        if (!CheckRangeFields(kPloxStartSpin, kPloxEndSpin)) return 0;
        // The lookup comes last because it may open files and raise its own alert; that is
        // pointless while a field still needs correcting.
        return LookUpProcedure();
    }
    void OnClose() override {
        NewWizardArrays();
        // The insertion object lives to the end of the method, so the SOURCE line, the call and
        // the card are all composed while it is in force.
        WizardInsertion insertion(*this);
        if (!sourceFile_.empty()) {
            WizardParameters->AddFormatted("'%s'", sourceFile_.c_str());
            ComposeInstruction("SOURCE", nullptr, WizardParameters.get());
            // A new array drops the file name just written; otherwise it would turn up again among
            // the parameters of @PLOX.
            WizardParameters = std::make_unique<StringArray>();
        }
        double lags = 0;
        // If the field does not read, the count kept from the last OK stands in. The cast below
        // drops a fraction, so 4.7 becomes 4.
        if (GetRealField(kPloxLags, &lags, 1, 1e300, 1) != 0) lags = ploxKept.lags;
        ploxKept.lags = static_cast<int>(lags);
        // The clamp keeps the index inside the four entries of kTrends: a -1 from a combo box
        // without a choice becomes 0, NONE.
        ploxKept.trend = std::clamp(ComboIndex(kPloxTrend), 0, 3);
        static const char* const kTrends[] = {"NONE", "CIMEAN", "DRIFT", "CIDRIFT"};
        InstructionText options("@PLOX");
        options.Integer("LAGS", ploxKept.lags);
        options.Choice("DETTREND", kTrends[ploxKept.trend]);
        ReadRangeParameters();
        ComposeInstruction(options, WizardParameters.get());
        AddEndogenousCard(*this, list_);
        list_.Remember();
    }

private:
    // Whether @PLOX can be called: defined already, or its file found (kept for SOURCE).
    int LookUpProcedure() {
        // Once a lookup has succeeded it holds for the life of the dialog, so a later Validate
        // neither searches again nor changes sourceFile_.
        if (looked_) return 1;
        const SymbolEntry* e = LookupSymbol("PLOX");
        if (e && e->kind == kSymbolProcedure) {
            looked_ = true;
            return 1;
        }
        // Placeholder, pending and missing-procedure entries do not block the name; they go on to
        // the file search below. A symbol of any other kind does, since the name then already
        // means something else.
        if (e && e->kind != kSymbolPlaceholder && e->kind != kSymbolPendingProcedure && e->kind != kSymbolMissingProcedure) {
            char text[160];
            std::snprintf(text, sizeof text, "Can't use. PLOX is already in use as a %s", SymbolKindText(*e).c_str());
            Alert(text);
            return 0;
        }
        // The package's file in the PLOX folder, else by its bare name from the current folder.
        std::vector<std::string> tried;
        const std::string folder = ThePreferences().plox;
        // The slash is added only where it is needed: "/a/b" and "/a/b/" both give
        // "/a/b/plox.src". The test for an empty folder also protects the call of back().
        if (!folder.empty()) tried.push_back(folder + (folder.back() == '/' ? "" : "/") + "plox.src");
        tried.push_back("plox.src");
        for (const std::string& path : tried) {
            // Opening the file serves only to show that it exists and can be read, so it is closed
            // at once and just its path is kept.
            if (std::FILE* f = OpenFileMode(path.c_str(), 0)) {
                CloseFile(f);
                // The file name goes between single quotes: one holding a quote cannot.
                if (path.find('\'') != std::string::npos) break;
                // The bare name depends on the current folder. The absolute path keeps the SOURCE
                // line good if that folder changes before the line runs.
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

// deterministic lists codes, not positions: each code indexes both kCointDeterministicNames and
// kCointDeterministicChoices. The order of the list is the order of the combo entries for that
// test. lagSelection says whether the METHOD and SIGNIF options apply.
struct CointRow {
    const char* text;
    const char* procedure;
    const char* lagLabel;
    bool lagSelection;
    std::vector<int> deterministic;
};
const std::vector<CointRow>& CointRows() {
    // The position of a row matters in three places: kGregoryHansen names one by number, the list
    // box stores position plus 1, and the remembered choice is a position. Reordering the rows
    // means changing kGregoryHansen too.
    static const std::vector<CointRow> rows = {
        {"Engle-Granger", "@EGTEST", "Number of (Augmenting) Lags", true, {1, 2}},
        {"Phillips-Ouliaris", "@POTEST", "Number of (Window) Lags", false, {1, 2}},
        {"Johansen Likelihood", "@JOHMLE", "Number of (Augmenting) Lags", false, {0, 1, 2, 3, 4}},
        {"Gregory-Hansen", "@GREGORYHANSEN", "Number of (Augmenting) Lags", true, {1, 2}},
    };
    return rows;
}
const char* const kCointDeterministicNames[] = {"None", "Constant", "Trend (Linear)", "Restricted Constant", "Restricted Trend"};
// Parallel to the names above. The null entry for code 1, Constant, means that no DET option is
// written.
const char* const kCointDeterministicChoices[] = {"NONE", nullptr, "TREND", "RC", "RTREND"};
constexpr int kGregoryHansen = 3;

struct CointChoices {
    // code is a deterministic code from CointRow, not a combo position, so it keeps its meaning
    // when another test lists its choices in a different order.
    int row = 0, code = 1, method = 0, breakType = 0;
    long lags = -1;  // none
    double signif = 0.1;
};

class CointTestSelectList : public DialogSelectList {
public:
    CointTestSelectList() : DialogSelectList(kListEscapeToOwner, &rows_) {
        // Values run from 1 to the number of rows, so that 0 is left to mean no selection: row 2
        // is stored as 3, and SelectedRow turns it back by subtracting 1.
        for (std::uint64_t r = 1; r <= CointRows().size(); ++r) rows_.AddUnique(r);
    }
    std::string FormatItem(std::uint64_t value) override {
        return value >= 1 && value <= CointRows().size() ? CointRows()[value - 1].text : "";
    }
    // Gives a row counted from 0, or -1 when nothing is selected. Validate turns -1 into an alert,
    // while ReadCode and ShowRow treat it as row 0.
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

// The selected test and the lag method decide which fields are enabled and what the deterministic
// list offers; ShowRow applies both. code_ carries the deterministic choice from one test to
// another, since the combo box is refilled on the way.
class CointTestDialogClass : public WizardDialogClass {
    CointChoices& cointKept = RememberedChoices<CointChoices>();  // as the last OK left them
public:
    CointTestDialogClass() : WizardDialogClass(CointTestDialogTable()) {}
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
        // A negative count means that none was given last time, so the field is left as it is.
        if (cointKept.lags >= 0) SetItemTextf(kCointLags, "%ld", cointKept.lags);
        SetItemTextf(kCointSignif, "%lg", cointKept.signif);
        FocusItem(kCointList);
        // This has to come after the lines above: ShowRow reads the selected test, the method
        // combo box and code_.
        ShowRow();
    }
    int OnItemEvent(int item, int message, int code) override {
        // Range spins go to the base class, while the lag and break spins step their own fields
        // here. Notifications end in this block and do not reach the switch below.
        if (message == plat::kMsgNotify) {
            if (item == kCointStartSpin || item == kCointEndSpin) return WizardDialogClass::OnItemEvent(item, message, code);
            if (item == kCointLagSpin) StepIntegerField(kCointLagSpin, kCointLags, code, 0, 2147483647L, 0);
            if (item == kCointBreaksSpin) StepIntegerField(kCointBreaksSpin, kCointBreaks, code, 0, 3, 1);
            return 1;
        }
        switch (item) {
            case kCointPick: EditSeriesListField(*this, kCointList, list_); break;
            case kCointTests:
            case kCointMethod: ShowRow(); break;
            // The choice is taken into code_ at once, so that ShowRow can look for the same code
            // after a change of test.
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
        // The significance level is checked under the condition by which ShowRow enables it: a
        // test with lag selection and method 4, General-to-Specific. A bad value left in the
        // disabled field does not hold up the dialog.
        if (CointRows()[static_cast<std::size_t>(row)].lagSelection && ComboIndex(kCointMethod) == 4 &&
            GetRealField(kCointSignif, &value, 0, 1e300, 0) < 0)
            return 0;
        return 1;
    }
    void OnClose() override {
        const int row = tests_.SelectedRow();
        // The row is used as an index without a test because Validate has already refused -1.
        const CointRow& r = CointRows()[static_cast<std::size_t>(row)];
        NewWizardArrays();
        WizardInsertion insertion(*this);
        ReadRangeParameters();
        // Read before code_ is kept and used below, so that the combo box as it stands now
        // decides.
        ReadCode();
        cointKept.row = row;
        cointKept.code = code_;
        InstructionText options(r.procedure);
        if (const char* det = kCointDeterministicChoices[code_]) options.Choice("DET", det);
        double lags = 0;
        if (GetRealField(kCointLags, &lags, 0, 1e300, 0) == 0) {
            cointKept.lags = static_cast<long>(lags);
            options.Integer("LAGS", cointKept.lags);
        } else {
            // Without a lag count no LAGS option is written, and -1 makes OnInit leave the field
            // unfilled next time.
            cointKept.lags = -1;
        }
        // The method is kept only for tests that use it, so a run of Phillips-Ouliaris or Johansen
        // leaves the remembered method alone.
        if (r.lagSelection) {
            cointKept.method = ComboIndex(kCointMethod);
            static const char* const kMethods[] = {nullptr, "AIC", "BIC", "HQ", "GTOS"};
            // Position 0, Fixed, has a null keyword and writes no METHOD option; the bounds also
            // keep a -1 away from the array.
            if (cointKept.method >= 1 && cointKept.method <= 4) options.Choice("METHOD", kMethods[cointKept.method]);
            if (cointKept.method == 4) {
                double signif = 0;
                if (GetRealField(kCointSignif, &signif, 0, 1e300, 0) != 0) signif = 0;
                cointKept.signif = signif;
                options.Real("SIGNIF", signif);
            }
        }
        if (row == kGregoryHansen) {
            cointKept.breakType = ComboIndex(kCointBreak) > 0 ? 1 : 0;
            options.Choice("BREAK", cointKept.breakType ? "ALL" : "INTERCEPT");
        }
        ComposeInstruction(options, WizardParameters.get());
        AddEndogenousCard(*this, list_);
        list_.Remember();
    }

private:
    void ReadCode() {
        const int row = std::max(tests_.SelectedRow(), 0);
        const std::vector<int>& codes = CointRows()[static_cast<std::size_t>(row)].deterministic;
        const int at = ComboIndex(kCointDeterministic);
        // Turns the combo position into a code of the selected test. Position 1 is code 2, TREND,
        // for Engle-Granger with {1, 2}, but code 1, Constant, for Johansen with {0, 1, 2, 3, 4}.
        // A position outside the list leaves code_ unchanged.
        if (at >= 0 && at < static_cast<int>(codes.size())) code_ = codes[static_cast<std::size_t>(at)];
    }
    void ShowRow() {
        const int row = std::max(tests_.SelectedRow(), 0);
        const CointRow& r = CointRows()[static_cast<std::size_t>(row)];
        std::string names;
        for (const int c : r.deterministic) names += std::string(kCointDeterministicNames[c]) + "\n";
        RefillComboBox(kCointDeterministic, names.c_str());
        // The refilled list has its own positions, so the one to select is worked out from code_
        // and the codes of this test.
        SetComboIndex(kCointDeterministic, DeterministicChoiceFor(r.deterministic, code_));
        EnableItem(kCointBreakLabel, row == kGregoryHansen);
        EnableItem(kCointBreak, row == kGregoryHansen);
        // The number of breaks is shown but not offered for change: it follows the test, its
        // controls stay disabled, and OnClose writes no option from it.
        SetItemText(kCointBreaks, row == kGregoryHansen ? "1" : "0");
        for (const int item : {kCointBreaksLabel, kCointBreaks, kCointBreaksSpin}) EnableItem(item, false);
        EnableItem(kCointLagLabel, true);
        EnableItem(kCointLags, true);
        SetItemText(kCointLagLabel, r.lagLabel);
        EnableItem(kCointMethodLabel, r.lagSelection);
        EnableItem(kCointMethod, r.lagSelection);
        // Keep this condition in step with the one in Validate and with the METHOD and SIGNIF part
        // of OnClose.
        const bool gtos = r.lagSelection && ComboIndex(kCointMethod) == 4;
        EnableItem(kCointSignifLabel, gtos);
        EnableItem(kCointSignif, gtos);
    }
    DepvarList list_;
    CointTestSelectList tests_;
    int code_ = 1;
};

// The endogenous series field with its "..." button, as both dialogs start.
dlg::DialogFragment EndogenousField() {
    // The PLOX item numbers serve both dialogs, because kCointList and kCointPick are also 4 and
    // 5. Changing one pair means changing the other.
    return {{{kPloxList, dlg::Kind::MultiLineEdit, "Endogenous Variables", "endogenous", dlg::Width(130), dlg::Height(40)},
             {kPloxPick, dlg::Kind::Button, "...", "endogenousPick", dlg::Place::Beside}}};
}

}  // namespace

const dlg::DialogTable& PloxDialogTable() {
    using dlg::Kind;
    // The number given to RangeGroup fixes the items inside it: with 10 its spins are 13 and 15,
    // the values of kPloxStartSpin and kPloxEndSpin.
    static const dlg::DialogTable t(
        "PLOX Wizard", {{EndogenousField()},
                        {RangeGroup(10)},
                        dlg::NextColumn(),
                        {kPloxTrend, Kind::Drop, "Standard Deterministic Components", "trend", dlg::Width(150)},
                        {kPloxLags, Kind::Edit, "Lags", "lags", dlg::Width(50)}});
    return t;
}

const dlg::DialogTable& CointTestDialogTable() {
    using dlg::Kind;
    // RangeGroup(8) puts the range spins at 11 and 13. The deterministic, lag and break items are
    // not listed here; they come from LagSelectionRows(14), so their enum values must agree with
    // it.
    static const dlg::DialogTable t(
        "Cointegration Test Wizard",
        {{EndogenousField()},
         {kCointTests, Kind::List, "Testing Procedure", "tests", dlg::Width(145), dlg::Height(50)},
         {RangeGroup(8)},
         dlg::NextColumn(),
         {LagSelectionRows(14)}});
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
