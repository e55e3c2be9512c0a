/*
 * Two modal dialogs write one instruction each, CORRELATE for a single series and CROSS for a
 * pair. OnInit fills the lists and restores what was remembered, Validate refuses bad input by
 * returning 0, and OnClose reads the fields again and composes the line. Series and range go into
 * WizardParameters in the order of the calls, while the optional settings gather in an
 * InstructionText. A setting left at its starting state is mostly expressed by writing no option
 * at all.
 */
#include "wizards/corrwizard.h"

#include <cmath>
#include <string>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "framework/fields.h"

namespace {

// ---- Time Series > Autocorrelations ----

enum CorrsItem {
    kSeries = 4, kStart = 7, kStartSpin = 8, kEnd = 9, kEndSpin = 10, kGroup = 11, kNumber = 13, kMethod = 15,
    kCorrelations = 17, kPartials = 19
};

// number 0 stands for a count that was not given, which works because the field accepts nothing
// below 1.
struct CorrsChoices {
    int method = 0;  // "Yule"
    long number = 0;
};

const dlg::DialogTable& CorrsDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    // RangeGroup(5) supplies items 7 to 10, the start and end fields with their spins, so these
    // enum values move with its argument.
    static const dlg::DialogTable t(
        "Autocorrelations Wizard",
        {{kSeries, Kind::SeriesDrop, "Series", "series", dlg::Width(120)},
         {RangeGroup(5)},
         {kGroup, Kind::Group, "Options for Autocorrelations", "options"},
         {kNumber, Kind::Edit, "Number to Compute", "number", Place::LabelBeside, dlg::LabelWidth(80), dlg::Width(40)},
         {kMethod, Kind::Drop, "Estimation Method", "method", Place::LabelBeside, dlg::LabelWidth(80), dlg::Width(80)},
         {kCorrelations, Kind::Combo, "Correlations to", "correlations", Place::LabelBeside, dlg::LabelWidth(80)},
         {kPartials, Kind::Combo, "Partial Corrs to", "partials", Place::LabelBeside, dlg::LabelWidth(80)},
         dlg::EndGroup()});
    return t;
}

class CorrsDialogClass : public WizardDialogClass {
    CorrsChoices& corrs = RememberedChoices<CorrsChoices>();  // as the last OK left them
public:
    CorrsDialogClass() : WizardDialogClass(CorrsDialogTable()) {}

    void OnInit() override {
        SubclassItem(kGroup);
        FillSeriesList(kSeries);
        FillSeriesNames(kCorrelations);
        FillSeriesNames(kPartials);
        // The order is relied on twice: OnInit selects the remembered position, and OnClose takes
        // position 1 as Burg and anything else as Yule.
        FillComboBox(kMethod, "Yule\nBurg");
        SetComboIndex(kMethod, corrs.method);
        seriesItem = kSeries;
        if (corrs.number > 0) SetItemTextf(kNumber, "%ld", corrs.number);
        FocusItem(kSeries);
    }

    int Validate() override {
        if (!RequireSeries(kSeries) || !CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        double number = 0;
        // Only a negative result is refused, so the number can be left out; OnClose then writes no
        // NUMBER option.
        if (GetRealField(kNumber, &number, 1, kNoBound, 0) < 0) return 0;
        return CheckNewName(kCorrelations, 0) && CheckNewName(kPartials, 0);
    }

    void OnClose() override {
        // The arrays must be new before the series and range are added, or the parameters of an
        // earlier wizard could remain in them. The series goes in ahead of the range.
        NewWizardArrays();
        AddSeriesParameter(kSeries, true);
        ReadRangeParameters();
        // The number is written as a whole number, as it is remembered.
        double number = 0;
        // The cast drops a fraction, so 12.9 is written and remembered as 12. A field that gives
        // no number is kept as 0.
        corrs.number = GetRealField(kNumber, &number, 1, kNoBound, 0) == 0 ? static_cast<long>(number) : 0;
        InstructionText options("CORRELATE");
        if (corrs.number > 0) options.Integer("NUMBER", corrs.number);
        AddPrefixedOption(options, ItemText(kCorrelations, 255), "CORRS");
        AddPrefixedOption(options, ItemText(kPartials, 255), "PARTIALS");
        corrs.method = ComboIndex(kMethod) == 1 ? 1 : 0;
        // Burg writes no METHOD option and so leaves the method to the default of CORRELATE.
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
// Lags can be zero or negative, since a negative lag is a lead, so neither 0 nor -1 could mean
// "not given". kNoLag is used as a value far from ordinary lags.
struct CrossChoices {
    long from = kNoLag, to = kNoLag;
};

const dlg::DialogTable& CrossDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    // Items 19 and 20 are plain text that no code reads, so they have no enum names. Their numbers
    // must still stay clear of the others.
    static const dlg::DialogTable t(
        "Cross-Correlations/Covariances",
        {{kFirst, Kind::SeriesDrop, "Series 1", "first", dlg::Width(120)},
         {kSecond, Kind::SeriesDrop, "Series 2", "second", dlg::Width(120)},
         {RangeGroup(7)},
         {kResults, Kind::Combo, "Save Statistics to", "results", Place::LabelBeside, dlg::Width(120)},
         {kFromLag, Kind::Edit, "From Lag", "fromLag", Place::LabelBeside, dlg::Width(40)},
         {kToLag, Kind::Edit, "To Lag", "toLag", Place::Beside, Place::LabelBeside, dlg::Width(40)},
         {19, Kind::Label, "Lags are the number of periods that Series 2 is "},
         {20, Kind::Label, "behind Series 1. Use negative numbers for leads."},
         {kCenter, Kind::Check, "With Means Subtracted from Data", "center"},
         {kCovariances, Kind::Check, "Compute Covariances, not Correlations", "covariances"}});
    return t;
}

class CrossDialogClass : public WizardDialogClass {
    CrossChoices& cross = RememberedChoices<CrossChoices>();  // as the last OK left them
public:
    CrossDialogClass() : WizardDialogClass(CrossDialogTable()) {}

    void OnInit() override {
        FillSeriesList(kFirst);
        FillSeriesList(kSecond);
        FillSeriesNames(kResults);
        seriesItem = kFirst;
        // A remembered 0 is a real lag and is shown again; only kNoLag leaves the field unfilled.
        if (cross.from != kNoLag) SetItemTextf(kFromLag, "%ld", cross.from);
        if (cross.to != kNoLag) SetItemTextf(kToLag, "%ld", cross.to);
        // The two check boxes start the same way each time, as CrossChoices keeps just the lags.
        SetCheck(kCenter, 1);
        SetCheck(kCovariances, 0);
        FocusItem(kFirst);
    }

    int Validate() override {
        if (!CheckRangeFields(kCStartSpin, kCEndSpin)) return 0;
        if (!RequireSeries(kFirst) || !RequireSeries(kSecond)) return 0;
        if (!CheckNewName(kResults, 0)) return 0;
        double lag = 0;
        // There is no bound on either side, so leads are accepted, and only a negative result of
        // the read is refused. Neither lag has to be given, and the two are not compared with each
        // other.
        return GetRealField(kFromLag, &lag, kNoBound, kNoBound, 0) >= 0 &&
               GetRealField(kToLag, &lag, kNoBound, kNoBound, 0) >= 0;
    }

    // A lag field: its whole number, or not given.
    long ReadLag(int item) {
        double lag = 0;
        // trunc cuts towards zero, so 2.7 gives 2 and -2.7 gives -2. A typed -32766 would count as
        // not given.
        return GetRealField(item, &lag, kNoBound, kNoBound, 0) == 0 ? static_cast<long>(std::trunc(lag)) : kNoLag;
    }

    void OnClose() override {
        NewWizardArrays();
        // Series 1 must be added before Series 2: the order tells CROSS which series the lags
        // apply to, as the label in the dialog explains.
        AddSeriesParameter(kFirst, false);
        AddSeriesParameter(kSecond, false);
        ReadRangeParameters();
        cross.from = ReadLag(kFromLag);
        cross.to = ReadLag(kToLag);
        InstructionText options("CROSS");
        if (cross.from != kNoLag) options.Integer("FROM", cross.from);
        if (cross.to != kNoLag) options.Integer("TO", cross.to);
        std::string results;
        // RESULTS is written only for a name that reads well and is not empty.
        if (GetNameField(kResults, results, 0) == 0 && !results.empty()) options.Value("RESULTS", results);
        // The options are written only where they differ from the starting state: CENTER when its
        // box is cleared, COVARIANCES when its box is checked. An untouched dialog writes neither.
        if (!IsChecked(kCenter)) options.SwitchOff("CENTER");
        if (IsChecked(kCovariances)) options.Switch("COVARIANCES");
        // The insertion begins after all fields have been read and stays in force while the line
        // is composed.
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }
};

}  // namespace

void RunCorrsDialog() {
    CorrsDialogClass dialog;
    dialog.RunModal();
}

void RunCrossDialog() {
    CrossDialogClass dialog;
    dialog.RunModal();
}
