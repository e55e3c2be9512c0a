/*
 * Runs two dialogs that create a new series from an existing one or from a formula, and writes the
 * matching instruction into the input window. In both, OnInit fills the fields, Validate refuses
 * incomplete input, and OnClose reads the fields again and composes the text through the shared
 * WizardParameters array. The transformation dialog chooses between SET, DIFF and ACCUM, while the
 * differencing dialog writes DIFF with options and keeps its numeric settings for the next use.
 * The enums tie the code to the dialog tables at the end, so item numbers and list orders have to
 * agree.
 */
#include "wizards/transformwizard.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"
#include "core/calendar.h"
#include "core/state.h"
#include "framework/fields.h"

namespace {

void Alert(const char* text) { UICallbacks().Alert(text); }

// ---- Data/Graphics > Transformations ----

enum TransformItem {
    kCreate = 4, kHow = 6, kFrom = 8, kStart = 11, kStartSpin = 12, kEnd = 13, kEndSpin = 14, kFormula = 16
};
// The values are positions in the list that OnInit puts into the kHow box, so a new transformation
// must go in the same place in both.
enum Transformation { kLog, kSquareRoot, kDifference, kGrowthRate, kRemovedMean, kPartialSums, kFormulaInput };

class TransformDialogClass : public WizardDialogClass {
public:
    TransformDialogClass() : WizardDialogClass(TransformDialogTable()) {}

    void OnInit() override {
        FillSeriesList(kFrom);
        FillSeriesNames(kCreate);
        FillComboBox(kHow, "Log\nSquare Root\nDifference\nGrowth Rate\nRemoved Mean\nPartial Sums (Accumulation)\n"
                           "General-Input Formula");
        SetComboIndex(kHow, kFormulaInput);
        seriesItem = kFrom;
        FocusItem(kCreate);
    }

    // Handles only the two spin controls of the range; other events need no action here.
    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStartSpin || item == kEndSpin)) {
            // A formula's range is the workspace's, else the source series'.
            SpinRangeField(item, code, ComboIndex(kHow) == kFormulaInput ? kSpinOpenEnded : kSpinSeriesRange);
        }
        return 1;
    }

    // Stops at the first failed check. The source series is required for each choice except the
    // formula, and the expression is checked only for the formula. A negative index means that
    // nothing is selected in the list.
    int Validate() override {
        const int how = ComboIndex(kHow);
        if (how < 0) {
            Alert("Please Select a Transformation");
            FocusItem(kHow);
            return 0;
        }
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (how != kFormulaInput && !RequireSeries(kFrom)) return 0;
        if (!CheckNewName(kCreate, 1)) return 0;
        return how != kFormulaInput || CheckRequiredExpression(kFormula, kTypeReal);
    }

    void OnClose() override {
        // Must come first, since the reference to WizardParameters taken below has to refer to the
        // new arrays.
        NewWizardArrays();
        const int how = ComboIndex(kHow);
        std::string created;
        GetNameField(kCreate, created, 1);
        SERIES* from = SelectedSeries(kFrom);
        char old[64] = "";
        // With a formula there may be no source series, and old then stays empty; the formula case
        // does not use it.
        if (from) from->LabelText(old, sizeof old);
        StringArray& parameters = *WizardParameters;
        InstructionText options(how == kRemovedMean ? "DIFF" : how == kPartialSums ? "ACCUM" : "SET");
        // DIFF and ACCUM take the source, the range and then the new series. SET takes the new
        // series, the range, an equals sign and an expression, so the names trade places between
        // the two branches.
        if (how == kRemovedMean || how == kPartialSums) {
            if (how == kRemovedMean) options.Switch("CENTER");
            parameters.Add(old);
            ReadRangeParameters();
            parameters.Add(created.c_str());
        } else {
            parameters.Add(created.c_str());
            ReadRangeParameters();
            parameters.Add("=");
            switch (how) {
                case kLog: parameters.AddFormatted("LOG(%s)", old); break;
                case kSquareRoot: parameters.AddFormatted("SQRT(%s)", old); break;
                // The {1} is a lag of one period, so a series GDP gives GDP-GDP{1}.
                case kDifference: parameters.AddFormatted("%s-%s{1}", old, old); break;
                // The growth rate is a fraction, not a percentage: going from 100 to 110 gives
                // 0.1.
                case kGrowthRate: parameters.AddFormatted("(%s/%s{1}-1)", old, old); break;
                default: parameters.Add(ItemText(kFormula, 255).c_str()); break;
            }
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }
};

// ---- Data/Graphics > Differencing ----

enum DifferItem {
    kInput = 4, kOutput = 6, kDStart = 9, kDStartSpin = 10, kDEnd = 11, kDEndSpin = 12, kType = 14, kRegular = 16,
    kSeasonal = 18, kFraction = 20, kPadding = 22, kSpan = 24
};
// As with the transformations, the order must match the list filled into kType, because the combo
// index is compared with these values.
enum DifferType { kOneRegular, kTwoRegular, kOneSeasonal, kRegularAndSeasonal, kOther, kFractional };

// The settings kept from one run to the next, with their first values. The dialog holds them by
// reference, so what OnClose assigns is what the next OnInit shows.
struct DifferChoices {
    double fraction = 0.5, padding = 0;
    long regular = 0, seasonal = 0, span = 12;
};

class DifferDialogClass : public WizardDialogClass {
    DifferChoices& differ = RememberedChoices<DifferChoices>();  // as the last OK left them
public:
    DifferDialogClass() : WizardDialogClass(DifferDialogTable()) {}

    void OnInit() override {
        const int preselected = FillSeriesList(kInput);
        FillSeriesNames(kOutput);
        FillComboBox(kType, "One Regular\nTwo Regular\nOne Seasonal\nOne Regular, One Seasonal\nOther\nFractional");
        SetComboIndex(kType, kOneRegular);
        seriesItem = kInput;
        SetItemTextf(kFraction, "%lg", differ.fraction);
        SetItemTextf(kPadding, "%lg", differ.padding);
        SetItemTextf(kRegular, "%ld", differ.regular);
        SetItemTextf(kSeasonal, "%ld", differ.seasonal);
        SetItemTextf(kSpan, "%ld", differ.span);
        // If a series is already selected as input, the focus moves on to the type; otherwise the
        // input has to be chosen first.
        FocusItem(preselected ? kType : kInput);
        // Off a periods-a-year calendar the seasonal span must be given.
        spanAsked_ = context.calendar.type != kCalPeriodsPerYear;
        ShowSpan();
    }

    // The span shows for the seasonal types where the calendar does not give it.
    void ShowSpan() {
        const int type = ComboIndex(kType);
        // For the "Other" type the field shows whatever seasonal count is entered, so this test is
        // wider than SpanNeeded.
        const bool span = spanAsked_ && (type == kOneSeasonal || type == kRegularAndSeasonal || type == kOther);
        // The item numbered just before the field is its label, and the two are shown and hidden
        // together.
        ShowItem(kSpan - 1, span);
        ShowItem(kSpan, span);
    }

    // Decides whether a span is checked and written. The two seasonal types need one, and "Other"
    // needs one only with a seasonal count above zero: a count of 0 leaves the span out, a count
    // of 1 asks for it. On a periods-a-year calendar the answer is no for each type.
    bool SpanNeeded() {
        const int type = ComboIndex(kType);
        if (!spanAsked_) return false;
        if (type == kOneSeasonal || type == kRegularAndSeasonal) return true;
        double seasonal = 0;
        return type == kOther && GetRealField(kSeasonal, &seasonal, 0, kNoBound, 0) == 0 && seasonal > 0;
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kDStartSpin || item == kDEndSpin)) {
            SpinRangeField(item, code, kSpinSeriesRange);
            return 1;
        }
        // A new type can change whether the span is relevant, so its visibility is worked out
        // again on each event from the type list.
        if (item == kType) ShowSpan();
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kDStartSpin, kDEndSpin)) return 0;
        if (!RequireSeries(kInput)) return 0;
        if (!CheckNewName(kOutput, 1)) return 0;
        const int type = ComboIndex(kType);
        double value = 0;
        // Only a negative result refuses the counts. Other results than 0 pass, and OnClose then
        // takes the count as 0. The fields of the types not chosen are not checked, as they are
        // hidden.
        if (type == kOther &&
            (GetRealField(kRegular, &value, 0, kNoBound, 0) < 0 || GetRealField(kSeasonal, &value, 0, kNoBound, 0) < 0))
            return 0;
        if (type == kFractional &&
            (GetRealField(kFraction, &value, -1, 1, 1) < 0 || GetRealField(kPadding, &value, kNoBound, kNoBound, 0) < 0))
            return 0;
        // The span must be read successfully and be at least 1, but only where one is going to be
        // written.
        return !SpanNeeded() || GetRealField(kSpan, &value, 1, kNoBound, 1) == 0;
    }

    void OnClose() override {
        NewWizardArrays();
        // The parameter order is input series, range, output series, so the three steps here
        // cannot be swapped.
        AddSeriesParameter(kInput, false);
        ReadRangeParameters();
        std::string output;
        GetNameField(kOutput, output, 1);
        WizardParameters->Add(output.c_str());
        InstructionText options("DIFF");
        double value = 0;
        // One regular difference needs no option and falls through to the default case, leaving a
        // plain DIFF. The other types spell out their counts; regular with seasonal gives both
        // DIFFS and SDIFFS as 1.
        switch (ComboIndex(kType)) {
            case kTwoRegular: options.Integer("DIFFS", 2); break;
            case kOneSeasonal: options.Integer("SDIFFS", 1); break;
            case kRegularAndSeasonal: options.Integer("DIFFS", 1).Integer("SDIFFS", 1); break;
            case kOther:
                // A count that cannot be read is remembered as 0, and counts of 0 add no option.
                // Entering 2 regular and 0 seasonal writes DIFFS as 2 and nothing else.
                differ.regular = GetRealField(kRegular, &value, 0, kNoBound, 0) == 0 ? static_cast<long>(value) : 0;
                differ.seasonal = GetRealField(kSeasonal, &value, 0, kNoBound, 0) == 0 ? static_cast<long>(value) : 0;
                if (differ.regular > 0) options.Integer("DIFFS", differ.regular);
                if (differ.seasonal > 0) options.Integer("SDIFFS", differ.seasonal);
                break;
            case kFractional:
                // The fraction keeps its earlier value if the field cannot be read, while the
                // padding falls back to 0. FRACTION is always written for this type, PADDING only
                // when it is not zero.
                if (GetRealField(kFraction, &value, -1, 1, 1) == 0) differ.fraction = value;
                differ.padding = GetRealField(kPadding, &value, kNoBound, kNoBound, 0) == 0 ? value : 0;
                options.Real("FRACTION", differ.fraction);
                if (differ.padding != 0) options.Real("PADDING", differ.padding);
                break;
            default: break;
        }
        if (SpanNeeded()) {
            // The remembered span changes only when it was needed and read, so a run without one
            // leaves it for next time.
            if (GetRealField(kSpan, &value, 1, kNoBound, 1) == 0) differ.span = static_cast<long>(value);
            options.Integer("SPAN", differ.span);
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }

private:
    // Set in OnInit from the calendar, before the first ShowSpan; while it is false the span is
    // neither shown, checked nor written.
    bool spanAsked_ = false;
};

}  // namespace

// The table is built on the first call and shared afterwards. RangeGroup(9) covers the start and
// end fields with their spins, which the enum numbers 11 to 14, and the formula shows only while
// the formula choice is selected.
const dlg::DialogTable& TransformDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    static const dlg::DialogTable t(
        "Basic Transformations",
        {{kCreate, Kind::Combo, "Create", "create", Place::LabelBeside, dlg::LabelWidth(40), dlg::Width(120)},
         {kHow, Kind::Drop, "By/As", "how", Place::LabelBeside, dlg::LabelWidth(40), dlg::Width(185)},
         {kFrom, Kind::SeriesDrop, "From", "from", Place::LabelBeside, dlg::LabelWidth(40), dlg::Width(120)},
         {RangeGroup(9)},
         {kFormula, Kind::Edit, "Formula for Transformation", "formula", dlg::Width(230),
          dlg::ShowWhen(kHow, {kFormulaInput})}});
    return t;
}

// The range group begins at 7 here, so its fields are 9 to 12, the same distance from the base as
// in the other dialog. Moving the base means renumbering the enum.
const dlg::DialogTable& DifferDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    // The "Other" fields and the "Fractional" fields share their place; the seasonal span
    // shows by the calendar too (in code).
    static const dlg::DialogTable t(
        "Differencing Data",
        {{kInput, Kind::SeriesDrop, "Input Series", "input", dlg::Width(120)},
         {RangeGroup(7)},
         {kType, Kind::Drop, "Type", "type", Place::LabelBeside, dlg::LabelWidth(40), dlg::Width(140)},
         dlg::Pane(1, dlg::ShowWhen(kType, {kOther})),
         {kRegular, Kind::Edit, "Regular", "regular", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(40)},
         {kSeasonal, Kind::Edit, "Seasonal", "seasonal", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(40)},
         dlg::Pane(1, dlg::ShowWhen(kType, {kFractional})),
         {kFraction, Kind::Edit, "Fractional d", "fraction", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(40)},
         {kPadding, Kind::Edit, "Pad Value", "padding", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(40)},
         dlg::EndPane(),
         dlg::NextColumn(),
         {kOutput, Kind::Combo, "Output Series", "output", dlg::Width(120)},
         {kSpan, Kind::Edit, "Seasonal Span", "span", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(40)}});
    return t;
}

// The result of the modal run is not needed, because the dialog composes its instruction itself
// when it closes.
void RunTransformDialog() {
    TransformDialogClass dialog;
    dialog.RunModal();
}

void RunDifferDialog() {
    DifferDialogClass dialog;
    dialog.RunModal();
}
