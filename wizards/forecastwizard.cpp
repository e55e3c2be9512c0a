/*
 * Turns two modal dialogs into forecasting instructions, one for a model of several equations and
 * one for a single equation. ForecastWizardBase holds the checks and option writers both use, and
 * finds its fields by fixed offsets from the item numbers given to its constructor. In both
 * dialogs OnInit fills the lists, OnItemEvent moves the spins and refreshes the labels, Validate
 * checks the fields the chosen action uses, and OnClose reads them again to compose the output.
 * Validate must run before OnClose: in the VAR dialog it also records which result names are new,
 * and OnClose declares those ahead of the main instruction.
 */
#include "wizards/forecastwizard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wizards/wizardbase.h"
#include "core/datelabels.h"
#include "core/equation.h"
#include "core/model.h"
#include "core/series.h"
#include "core/state.h"
#include "core/uicallbacks.h"
#include "framework/dialog.h"
#include "framework/fields.h"
#include "framework/uicallbacks.h"
#include "language/symbols.h"
#include "platform/gui/dialogwindow.h"
#include "regression/regresults.h"

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

// Positions in the Print/Show list, which both dialogs fill in this order.
enum { kShowNone = 0, kShowOutput = 1, kShowWindow = 2 };

// What the forecast wizards share: the range fields with their steps, the print choice
// and the window title, and the options written for them.
class ForecastWizardBase : public WizardDialogClass {
public:
    // The item numbers must come from StepsField and ShowFields, because the methods below reach
    // the spin and the window title by offset from them.
    ForecastWizardBase(const dlg::DialogTable& table, int stepsItem, int showItem)
        : WizardDialogClass(table), stepsItem_(stepsItem), showItem_(showItem) {}

protected:
    // The entry of a range field, kNoDate for a blank one.
    std::int64_t FieldEntry(const std::string& text) const {
        std::int64_t entry = kNoDate;
        // Text that doesn't read as a date counts as blank here, so callers that must tell the two
        // apart need CheckRangeFields first.
        if (BlankText(text) || !DateTextEntry(text.c_str(), context.calendar, entry)) return kNoDate;
        return entry;
    }
    // The edit field is numbered just before its spin: 9 and 10 for the start in the VAR dialog.
    std::int64_t StartEntry() const { return FieldEntry(ItemText(startSpinItem - 1, 19)); }
    std::int64_t EndEntry() const { return FieldEntry(ItemText(endSpinItem - 1, 19)); }
    // The steps, truncated; 0 when not given.
    long Steps() {
        double steps = 0;
        // Both a blank and a refused entry give a nonzero result and so count as no steps.
        if (GetRealField(stepsItem_, &steps, 1, kNoBound, 0) != 0) return 0;
        return static_cast<long>(std::trunc(steps));
    }
    int CheckSteps(bool required) {
        double steps = 0;
        // A blank entry passes unless steps are required, in which case GetRealField refuses it
        // with a negative result.
        return GetRealField(stepsItem_, &steps, 1, kNoBound, required ? 1 : 0) >= 0;
    }
    // A dynamic forecast needs an end or a number of steps.
    int CheckEndOrSteps() {
        // Checks for text, not for its validity, so the range and step checks have to run before
        // it, as they do in both Validate methods.
        if (!BlankText(ItemText(endSpinItem - 1, 19)) || !BlankText(ItemText(stepsItem_, 60))) return 1;
        Alert("You need to provide either a range or number of steps");
        // With no start typed the user is sent to the steps, the shorter way to finish; with a
        // start typed, to the end date that would complete the range.
        FocusItem(BlankText(ItemText(startSpinItem - 1, 19)) ? stepsItem_ : endSpinItem - 1);
        return 0;
    }
    int CheckWindowTitle() {
        if (ComboIndex(showItem_) != kShowWindow || !BlankText(ItemText(showItem_ + 2, 255))) return 1;
        Alert("Need window title");
        FocusItem(showItem_ + 2);
        return 0;
    }
    // The lower bound of 1 keeps the spin from reaching zero, which Steps uses for "not given".
    void StepSteps(int step) { StepIntegerField(stepsItem_ + 1, stepsItem_, step, 1, LONG_MAX, 1); }

    // FROM= and TO= from the range fields, STEPS= instead of an end not given.
    void AddRangeOptions(InstructionText& options) {
        char buffer[64];
        const std::int64_t start = StartEntry(), end = EndEntry();
        // A start may stand without an end: a start and 12 steps give FROM and STEPS=12. When an
        // end is given, the steps field is ignored.
        if (start != kNoDate) options.Value("FROM", FormatEntryDate(start, context.calendar, buffer, 1));
        if (end != kNoDate) options.Value("TO", FormatEntryDate(end, context.calendar, buffer, 1));
        else AddStepsOption(options);
    }
    void AddStepsOption(InstructionText& options) {
        // Zero means no option, so an entry of 12.7 writes STEPS=12 and a blank one writes
        // nothing.
        if (const long steps = Steps()) options.Integer("STEPS", steps);
    }
    // PRINT, or WINDOW='title' with an apostrophe of the title doubled.
    void AddShowOptions(InstructionText& options, std::size_t titleLimit) {
        const int show = ComboIndex(showItem_);
        if (show == kShowOutput) options.Switch("PRINT");
        if (show != kShowWindow) return;
        std::string quoted;
        // The title Bob's run is written as 'Bob''s run', so the apostrophe does not end the
        // quoted string early.
        for (const char c : ItemText(showItem_ + 2, titleLimit)) quoted += c == '\'' ? std::string("''") : std::string(1, c);
        options.Value("WINDOW", "'" + quoted + "'");
    }

    // Offsets the methods rely on: the steps spin is stepsItem_ + 1, the label of the window title
    // showItem_ + 1 and the title itself showItem_ + 2.
    int stepsItem_, showItem_;
};

// The forecast range (items label to label + 5), its note shown by the rule given.
dlg::DialogFragment ForecastRange(int labelItem, dlg::Rule noteRule) {
    // With label 7 the note is item 8, the start and its spin 9 and 10, the end and its spin 11
    // and 12. The item enums of both dialogs follow this numbering.
    dlg::DialogFragment range = RangeGroup(labelItem, "Forecast Start and End", "(Leave Blank for Estimation Range)");
    // Row 1 is the note below the group label. The rule is added to that row alone, so the date
    // fields stay visible when the note is hidden.
    range.rows[1].rules.push_back(std::move(noteRule));
    return range;
}

// The steps with their spin, the label beside them.
dlg::DialogFragment StepsField(int stepsItem) {
    return {{{stepsItem, dlg::Kind::Edit, "Steps", "steps", dlg::Place::LabelBeside, dlg::LabelWidth(40),
              dlg::Width(40)},
             {stepsItem + 1, dlg::Kind::Spin, "", "stepsSpin"}}};
}

// "Print/Show" over its list, and the window title shown for a separate window.
dlg::DialogFragment ShowFields(int showItem) {
    // The number skipped between the list and the title belongs to the title's label.
    return {{{showItem, dlg::Kind::Drop, "Print/Show", "show"},
             {showItem + 2, dlg::Kind::Edit, "Window Title", "title", dlg::Width(145),
              dlg::ShowWhen(showItem, {kShowWindow})}}};
}

// ---- VAR (Forecast/Analyze) ----

enum VarForecastItem {
    // Fields are numbered one after their labels. The two labels that change with the action,
    // kResultLabel and kSecondLabel, have names of their own so that UpdateControls can set them.
    kModel = 4, kVarAction = 6, kVarStart = 9, kVarStartSpin = 10, kVarEnd = 11, kVarEndSpin = 12, kVarSteps = 14,
    kVarStepsSpin = 15, kCovariance = 17, kMatrix = 19, kResultLabel = 20, kResult = 21, kSecondLabel = 22, kSecond = 23,
    kVarShow = 25, kVarTitle = 27
};
// The order carries meaning beyond the list positions: Validate and OnClose use a >= kImpulse to
// pick the actions that take a covariance matrix, and the label and instruction name arrays are
// indexed by these values.
enum { kDynamic = 0, kStatic = 1, kImpulse = 2, kErrors = 3, kSimulate = 4, kHistory = 5 };
enum { kModelMatrix = 0, kInputCovariance = 1, kInputFactor = 2 };

// Holds list positions. The matrix, the result names and the window title are not kept and start
// blank in a new dialog.
struct VarForecastChoices {
    int action = 0, covariance = 0, show = 0;
};

const dlg::DialogTable& VARForecastDialogTable() {
    using dlg::Kind;
    // Built on the first call and reused. The lambda gives room for the shocks rule, which the
    // covariance list and the matrix field share.
    static const dlg::DialogTable t = [] {
        // The covariance only for the actions of the model's shocks, the range only for the
        // actions over one, its note only where the estimation range is the default.
        const dlg::Rule shocks = dlg::ShowWhen(kVarAction, {kImpulse, kErrors, kSimulate, kHistory});
        return dlg::DialogTable(
            "Linear Systems Forecasts",
            {{kModel, Kind::Drop, "Model", "model", dlg::Width(120)},
             {kVarAction, Kind::Drop, "Action", "action"},
             {ForecastRange(7, dlg::ShowWhen(kVarAction, {kStatic, kSimulate, kHistory})),
              dlg::EnableWhen(kVarAction, {kDynamic, kStatic, kSimulate, kHistory})},
             {StepsField(kVarSteps)},
             {kCovariance, Kind::Drop, "Covariance Matrix", "covariance", shocks},
             {kMatrix, Kind::Edit, "Input Matrix", "matrix", dlg::Width(145), shocks,
              dlg::ShowWhen(kCovariance, {kInputCovariance, kInputFactor})},
             dlg::NextColumn(),
             {kResult, Kind::Edit, "Forecasts to", "result", dlg::Width(100)},
             {kSecond, Kind::Edit, "Std Errors", "second", dlg::Width(100),
              dlg::ShowWhen(kVarAction, {kDynamic, kStatic, kErrors})},
             {ShowFields(kVarShow)}});
    }();
    return t;
}

// The type a name for the results of the action must have (or get).
TypeCode ResultType(int action) {
    // Forecasts and simulations give one series per equation, a vector. Impulse responses,
    // decompositions and the historical decomposition need a second dimension, so they get a
    // rectangular array of series.
    return action == kDynamic || action == kStatic || action == kSimulate
               ? kTypeVectorSeries
               : InternTypeCode(kKindRectangular, kTypeSeriesReal, 0);
}

class VARForecastDialogClass : public ForecastWizardBase {
    VarForecastChoices& varRemembered = RememberedChoices<VarForecastChoices>();  // as the last OK left them
public:
    VARForecastDialogClass() : ForecastWizardBase(VARForecastDialogTable(), kVarSteps, kVarShow) {}

    void OnInit() override {
        seriesItem = -1;
        // The name is cut at its first blank; a name without one is taken whole, as find then
        // returns npos.
        for (const WizardContext::ListedModel& m : context.models) AddComboEntry(kModel, m.name.substr(0, m.name.find(' ')));
        SetComboIndex(kModel, 0);
        FillComboBox(kVarAction, "Forecast (dynamic)\nForecast (static)\nImpulse responses\nError decomposition\n"
                                 "Random (normal) simulations\nHistorical decomposition");
        SetComboIndex(kVarAction, varRemembered.action);
        FillComboBox(kCovariance, "Matrix from Model\nInput Covariance Matrix\nInput Factor Matrix");
        SetComboIndex(kCovariance, varRemembered.covariance);
        FillComboBox(kVarShow, "None\nTo Output\nTo Separate Window");
        SetComboIndex(kVarShow, varRemembered.show);
        FocusItem(kModel);
        // Sets the labels for the remembered action before the user has touched anything.
        UpdateControls();
    }

    // Responses and decompositions run for a number of steps from the shock and have no dates.
    // Validate requires the steps for them, and OnClose leaves FROM and TO out.
    bool UsesRange(int action) const { return action != kImpulse && action != kErrors; }

    // The labels of the results name what the action makes.
    void UpdateControls() {
        const int a = ComboIndex(kVarAction);
        static const char* const kResultLabels[] = {"Forecasts to", "Forecasts to", "Results to",
                                                    "Results to",   "Simulations to", "Results to"};
        static const char* const kSecondLabels[] = {"Std Errors", "Errors to", nullptr, "Std Errors", nullptr, nullptr};
        // Guards the array lookups when the list has no selection. A null second label means the
        // action has no second output; its field is hidden then.
        if (a >= 0 && a <= kHistory) {
            SetItemText(kResultLabel, kResultLabels[a]);
            if (kSecondLabels[a]) SetItemText(kSecondLabel, kSecondLabels[a]);
        }
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kVarStartSpin || item == kVarEndSpin)) {
            const int a = ComboIndex(kVarAction);
            const WizardContext::ListedModel* model = context.ModelAt(ComboIndex(kModel));
            // Without a known range for the model the spins have no bounds to work from, so they
            // run open-ended.
            if (!model || model->rangeStart <= 0 || model->rangeEnd <= 0)
                SpinRangeField(item, code, kSpinOpenEnded);
            else
                SpinRangeField(item, code, a == kDynamic || a == kSimulate ? kSpinAfterOther : kSpinSmplOrOther,
                               model->rangeStart, model->rangeEnd);
        } else if (message == plat::kMsgNotify && item == kVarStepsSpin) {
            StepSteps(code);
        }
        // Runs for any event, so a change of action reaches the labels without a case of its own.
        UpdateControls();
        return 1;
    }

    int Validate() override {
        const int a = ComboIndex(kVarAction), c = ComboIndex(kCovariance);
        if (!CheckRequiredExpression(kModel, kTypeModel)) return 0;
        if (UsesRange(a) && !CheckRangeFields(kVarStartSpin, kVarEndSpin)) return 0;
        // Steps are required just for the two actions without a range: an impulse response with no
        // steps is refused, a static forecast with none is not.
        if (!CheckSteps(!UsesRange(a))) return 0;
        if (a == kDynamic && !CheckEndOrSteps()) return 0;
        // The two choices need different types: a covariance matrix must be symmetric, a factor
        // may be any rectangular one. With "Matrix from Model" neither check applies and the field
        // is hidden.
        if (a >= kImpulse && c == kInputCovariance && !CheckRequiredExpression(kMatrix, kTypeSymmetricReal)) return 0;
        if (a >= kImpulse && c == kInputFactor && !CheckRequiredExpression(kMatrix, kTypeRectReal)) return 0;
        if (!CheckNewNameOfType(kResult, ResultType(a), 0, &newResult_)) return 0;
        // Cleared first because the next check is skipped for actions without a second output, and
        // a flag left from an earlier attempt would otherwise survive.
        newSecond_ = false;
        if (UsesSecond(a) && !CheckNewNameOfType(kSecond, kTypeVectorSeries, 0, &newSecond_)) return 0;
        return CheckWindowTitle();
    }

    // Must match the ShowWhen on kSecond in the dialog table, so that a hidden field is not
    // checked or declared.
    static bool UsesSecond(int action) { return action == kDynamic || action == kStatic || action == kErrors; }

    // The instructions store into arrays of series that exist: a new name is declared
    // first, on a line of its own.
    void DeclareNewName(bool isNew, int item, TypeCode type) {
        std::string name;
        // A blank result name is allowed, and then there is nothing to declare.
        if (!isNew || GetNameField(item, name, 0) != 0 || name.empty()) return;
        const char* typeName = type == kTypeVectorSeries ? "VECTOR[SERIES]" : "RECTANGULAR[SERIES]";
        // A local array, so the declaration does not mix its parameters with those in
        // WizardParameters.
        StringArray parameters;
        parameters.Add(typeName);
        parameters.Add(name.c_str());
        ComposeInstruction("DECLARE", nullptr, &parameters);
    }

    void OnClose() override {
        NewWizardArrays();
        const int a = varRemembered.action = ComboIndex(kVarAction);
        const int c = varRemembered.covariance = ComboIndex(kCovariance);
        varRemembered.show = ComboIndex(kVarShow);
        static const char* const kNames[] = {"FORECAST", "FORECAST", "IMPULSE", "ERRORS", "SIMULATE", "HISTORY"};
        // Dynamic and static forecasts share FORECAST and differ by the STATIC switch added below.
        // A position out of range falls back to the first name.
        InstructionText options(kNames[a >= 0 && a <= kHistory ? a : 0]);
        options.Value("MODEL", ItemText(kModel, 16));
        if (UsesRange(a)) AddRangeOptions(options);
        else AddStepsOption(options);
        // With "Matrix from Model" no option is written. Otherwise the same field goes out as CV
        // or FACTOR, depending on what Validate checked it to be.
        if (a >= kImpulse && c != kModelMatrix) options.Value(c == kInputCovariance ? "CV" : "FACTOR", ItemText(kMatrix, 255));
        AddNameOption(options, kResult, "RESULT");
        if (a == kDynamic || a == kErrors) AddNameOption(options, kSecond, "STDERRS");
        if (a == kStatic) {
            options.Switch("STATIC");
            AddNameOption(options, kSecond, "ERRORS");
        }
        AddShowOptions(options, 32);
        WizardInsertion insertion(*this);
        // Declarations go first. A new name IMPS for impulse responses gives DECLARE
        // RECTANGULAR[SERIES] IMPS, followed by the IMPULSE instruction that uses it.
        DeclareNewName(newResult_, kResult, ResultType(a));
        if (UsesSecond(a)) DeclareNewName(newSecond_, kSecond, kTypeVectorSeries);
        ComposeInstruction(options, nullptr);
    }

private:
    // Set by Validate and read by OnClose: whether each name still has to be declared.
    bool newResult_ = false, newSecond_ = false;
};

// ---- Single-Equation Forecasts ----

enum UForecastItem {
    // ForecastRange(11) takes 11 to 16, which fixes kUStart to kUEndSpin; the two output labels
    // are named because their text follows the action.
    kEquation = 4, kUAction = 6, kOutputLabel = 7, kOutput = 8, kErrorsLabel = 9, kErrorsTo = 10, kUStart = 13,
    kUStartSpin = 14, kUEnd = 15, kUEndSpin = 16, kUSteps = 18, kUStepsSpin = 19, kUShow = 21, kUTitle = 23
};
// Positions in the Action list. They are tested by equality, with no ordering assumed.
enum { kUDynamic = 0, kUStatic = 1, kURandom = 2, kUBootstrap = 3 };

struct UForecastChoices {
    int action = 0, show = 0;
};

const dlg::DialogTable& UForecastDialogTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Univariate Forecasting/Simulation",
        {{kEquation, Kind::Drop, "Equation", "equation", dlg::Width(120)},
         {kUAction, Kind::Drop, "Action", "action"},
         // The errors only of a forecast, the range's note where the estimation range is the default.
         {ForecastRange(11, dlg::ShowWhen(kUAction, {kUStatic, kURandom, kUBootstrap}))},
         {StepsField(kUSteps)},
         dlg::NextColumn(),
         {kOutput, Kind::Combo, "Forecasts to", "output", dlg::Width(120)},
         {kErrorsTo, Kind::Combo, "Std Errors to", "errors", dlg::Width(120),
          dlg::ShowWhen(kUAction, {kUDynamic, kUStatic})},
         {ShowFields(kUShow)}});
    return t;
}

class UForecastDialogClass : public ForecastWizardBase {
    UForecastChoices& uRemembered = RememberedChoices<UForecastChoices>();  // as the last OK left them
public:
    UForecastDialogClass() : ForecastWizardBase(UForecastDialogTable(), kUSteps, kUShow) {}

    void OnInit() override {
        seriesItem = -1;
        AddComboEntry(kEquation, "Last Regression");
        // Entry 0 stands for "Last Regression" and holds null. From here on equations_ must grow
        // in step with the list, since ChosenEquation uses the list position as its index.
        equations_.assign(1, nullptr);
        // EQUATION= takes a name: the equation variables of the workspace, by name (an
        // equation of the numbered table has none unless a variable holds it).
        std::vector<const SymbolEntry*> named;
        const EHashTable& table = GlobalSymbols();
        // Walks every chain of the hash table, keeping equation variables that have a value and
        // are not system symbols. Hash order means nothing to a user, hence the sort below.
        for (int slot = 0; slot < table.SlotCount(); ++slot)
            for (const SymbolEntry* e = table.Slot(slot); e; e = e->next)
                if (e->type == kTypeEquation && e->value && !e->system) named.push_back(e);
        std::sort(named.begin(), named.end(),
                  [](const SymbolEntry* a, const SymbolEntry* b) { return std::strcmp(a->name, b->name) < 0; });
        for (const SymbolEntry* e : named) {
            // strnlen bounds the read to the name field, in case a name fills it with no
            // terminator.
            std::string name(e->name, strnlen(e->name, sizeof e->name));
            AddComboEntry(kEquation, name.substr(0, name.find(' ')));
            equations_.push_back(static_cast<EQUATION*>(e->value));
        }
        SetComboIndex(kEquation, 0);
        FillComboBox(kUAction, "Dynamic (Out-of-Sample)\nStatic (In-Sample)\nRandom (Normal) Simulation\n"
                               "Bootstrap Simulation");
        SetComboIndex(kUAction, uRemembered.action);
        FillComboBox(kUShow, "None\nTo Output\nTo Separate Window");
        SetComboIndex(kUShow, uRemembered.show);
        FillSeriesNames(kOutput);
        FillSeriesNames(kErrorsTo);
        FocusItem(kEquation);
        UpdateControls();
    }

    EQUATION* ChosenEquation() const {
        const int k = ComboIndex(kEquation);
        // Null covers both "Last Regression" and a list with no selection. The pointers belong to
        // the symbols, and the dialog does not free them.
        return k > 0 && k < static_cast<int>(equations_.size()) ? equations_[static_cast<std::size_t>(k)] : nullptr;
    }

    // The estimation range of the chosen equation (its residuals' range), or of the last
    // regression; false when there is none to use.
    bool EstimationRange(std::int64_t& first, std::int64_t& last) const {
        if (EQUATION* e = ChosenEquation()) {
            const SERIES* own = e->ownSeries;
            // An equation whose own series is absent, or has nothing written, has no known range,
            // and the spins then run open-ended.
            if (!own || !own->HasWritten() || own->writtenFirst <= 0) return false;
            first = own->writtenFirst;
            last = own->writtenLast;
            return true;
        }
        // Having no chosen equation is not enough: the list must stand at "Last Regression", and
        // that regression must be linear.
        if (ComboIndex(kEquation) != 0 || !(context.lastFlags & kResultLinear)) return false;
        first = context.lastStart;
        last = context.lastEnd;
        return first > 0;
    }

    bool IsForecast() const { return ComboIndex(kUAction) == kUDynamic || ComboIndex(kUAction) == kUStatic; }

    // The labels of the outputs name what the action makes.
    void UpdateControls() {
        const int a = ComboIndex(kUAction);
        SetItemText(kOutputLabel, IsForecast() ? "Forecasts to" : "Simulations to");
        // The simulations have no case here, since their errors field is hidden.
        if (a == kUDynamic) SetItemText(kErrorsLabel, "Std Errors to");
        if (a == kUStatic) SetItemText(kErrorsLabel, "Forecast errors");
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kUStartSpin || item == kUEndSpin)) {
            std::int64_t first = kNoDate, last = kNoDate;
            if (!EstimationRange(first, last))
                SpinRangeField(item, code, kSpinOpenEnded);
            else
                SpinRangeField(item, code, ComboIndex(kUAction) == kUStatic ? kSpinSmplOrOther : kSpinAfterOther, first,
                               last);
        } else if (message == plat::kMsgNotify && item == kUStepsSpin) {
            StepSteps(code);
        }
        UpdateControls();
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kUStartSpin, kUEndSpin)) return 0;
        if (!CheckSteps(false)) return 0;
        if (ComboIndex(kUAction) == kUDynamic && !CheckEndOrSteps()) return 0;
        if (!CheckNewName(kOutput, 0)) return 0;
        // The errors field is hidden for simulations, so its contents are not checked for them.
        if (IsForecast() && !CheckNewName(kErrorsTo, 0)) return 0;
        if (!CheckWindowTitle()) return 0;
        // A named equation can be used without a preceding regression; the first list entry
        // cannot.
        if (ComboIndex(kEquation) == 0 && !(context.lastFlags & kResultLinear)) {
            Alert("No Preceding Regression or Last Regression\nIsn't in a Form Usable by UFORECAST");
            FocusItem(kEquation);
            return 0;
        }
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        const int a = uRemembered.action = ComboIndex(kUAction);
        uRemembered.show = ComboIndex(kUShow);
        InstructionText options("UFORECAST");
        std::string output;
        // The output name is optional and is the one positional parameter; everything else is
        // written as an option.
        if (GetNameField(kOutput, output, 0) == 0 && !output.empty()) WizardParameters->Add(output.c_str());
        AddRangeOptions(options);
        // No EQUATION option is written for "Last Regression", so the instruction falls back on
        // its default.
        if (ChosenEquation()) options.Value("EQUATION", ItemText(kEquation, 16));
        // One field serves two options: standard errors for a dynamic forecast, forecast errors
        // for a static one.
        if (a == kUDynamic) AddNameOption(options, kErrorsTo, "STDERRS");
        if (a == kUStatic) {
            options.Switch("STATIC");
            AddNameOption(options, kErrorsTo, "ERRORS");
        }
        if (a == kURandom) options.Switch("SIMULATE");
        if (a == kUBootstrap) options.Switch("BOOTSTRAP");
        AddShowOptions(options, 255);
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }

private:
    // Parallel to the kEquation list, with null at position 0.
    std::vector<EQUATION*> equations_;
};

}  // namespace

void RunVARForecastDialog() {
    VARForecastDialogClass dialog;
    dialog.RunModal();
}

void RunUForecastDialog() {
    UForecastDialogClass dialog;
    dialog.RunModal();
}
