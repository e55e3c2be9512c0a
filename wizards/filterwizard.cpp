/*
 * Runs the modal dialog behind a FILTER instruction and composes that instruction from its fields.
 * OnInit fills the lists and restores the choices of the previous run, Validate refuses OK until
 * the fields suit the chosen filter type, and OnClose reads the fields again and builds the
 * options. The filter type steers all three: HasWidth, HasWeights and UsesEnds say which fields
 * count for it, so layout, checks and output have to agree with them. Validate also leaves the
 * parsed weights in weights_ for OnClose, so it must run first.
 */
#include "wizards/filterwizard.h"

#include <cstdio>
#include <string>
#include <vector>

#include "wizards/picklists.h"
#include "wizards/wizardbase.h"
#include "core/uicallbacks.h"
#include "platform/gui/dialogwindow.h"
#include "framework/fields.h"

namespace {

// The gaps are label items: the label of a field takes the number just before it, so kWidth = 16
// leaves 15 for "Width/Span". RangeGroup(7) occupies 7 to 12, which fixes kStart to kEndSpin.
enum FilterItem {
    kInput = 4, kOutput = 6, kStart = 9, kStartSpin = 10, kEnd = 11, kEndSpin = 12, kType = 14, kWidth = 16, kBy = 18,
    kTuning = 20, kEnds = 22, kTrend = 23, kSeasonal = 24, kWeights = 26, kUnitSum = 27
};
// The values are positions in the kType list, since ComboIndex is compared with them directly. A
// new type needs its line at the same position in OnInit.
enum FilterType {
    kCenteredFlat, kCenteredNxM, kHodrickPrescott, kHenderson, kSpencer, kLaggingFlat, kLaggingWeights,
    kCenteredWeights, kRemoval
};

// What the wizard keeps from run to run (0 for a number not kept).
struct FilterChoices {
    int type = 0, ends = 0;
    // With by = 2 the "By" field opens showing 2, while width and tuning start at 0 and leave
    // their fields blank.
    long width = 0, by = 2;
    double tuning = 0;
    int trend = 1, seasonal = 0;
};

void Alert(const char* text) { UICallbacks().Alert(text); }

// The types that take a width (and the end point choice shown).
bool HasWidth(int t) {
    // The same five types stand in the ShowWhen of the width pane in FilterDialogTable. Change
    // both together, or Validate will demand a width from a field the user can't see.
    return t == kCenteredFlat || t == kCenteredNxM || t == kHenderson || t == kSpencer || t == kLaggingFlat;
}
bool HasWeights(int t) { return t == kLaggingWeights || t == kCenteredWeights; }
bool UsesEnds(int t) { return HasWidth(t) || HasWeights(t); }

// The width, "By", tuning, components and weights fields share one place: the type shows
// the set it takes.
const dlg::DialogTable& FilterDialogTable() {
    using dlg::Kind;
    using dlg::Place;
    using dlg::ShowWhen;
    static const dlg::DialogTable t(
        "Filter/Smooth Data",
        {{kInput, Kind::SeriesDrop, "Input Series", "input", dlg::Width(130)},
         {kOutput, Kind::Combo, "Output Series", "output", dlg::Width(130)},
         {RangeGroup(7)},
         dlg::NextColumn(),
         {kType, Kind::Drop, "Filter Type", "type", dlg::Width(130)},
         dlg::Pane(1, ShowWhen(kType, {kCenteredFlat, kCenteredNxM, kHenderson, kSpencer, kLaggingFlat})),
         {kWidth, Kind::Edit, "Width/Span", "width", Place::LabelBeside, dlg::LabelWidth(60), dlg::Width(40)},
         {kBy, Kind::Edit, "By", "by", Place::Beside, Place::LabelBeside, dlg::Width(40),
          ShowWhen(kType, {kCenteredNxM})},
         {kEnds, Kind::Drop, "End Point Handling", "ends", dlg::Width(150)},
         dlg::Pane(1, ShowWhen(kType, {kHodrickPrescott})),
         {kTuning, Kind::Edit, "Tuning (Lambda)", "tuning", Place::LabelBeside, dlg::LabelWidth(60)},
         dlg::Pane(1, ShowWhen(kType, {kRemoval})),
         {kTrend, Kind::Check, "Trend", "trend"},
         {kSeasonal, Kind::Check, "Seasonal", "seasonal", Place::Beside},
         dlg::Pane(1, ShowWhen(kType, {kLaggingWeights, kCenteredWeights})),
         {kWeights, Kind::MultiLineEdit, "Weights", "weights", dlg::Width(150), dlg::Height(50)},
         {kUnitSum, Kind::Check, "Normalize to Sum=1.0", "unitSum"},
         dlg::EndPane()});
    return t;
}

class FilterDialogClass : public WizardDialogClass {
    FilterChoices& remembered = RememberedChoices<FilterChoices>();  // as the last OK left them
public:
    FilterDialogClass() : WizardDialogClass(FilterDialogTable()) {}

    void OnInit() override {
        const int preselected = FillSeriesList(kInput);
        FillSeriesNames(kOutput);
        FillComboBox(kType, "Centered (flat)\nCentered (n x m)\nHodrick-Prescott\nHenderson\nSpencer\nLagging (flat)\n"
                            "Lagging (input weights)\nCentered (input weights)\nOLS Trend/Seasonal Removal");
        SetComboIndex(kType, remembered.type);
        FillComboBox(kEnds, "Truncate output\nExtend data with zeros\nExtend data with last value\nRescale weights\n"
                            "Minimum MSE Reweighting");
        SetComboIndex(kEnds, remembered.ends);
        if (remembered.width > 0) SetItemTextf(kWidth, "%ld", remembered.width);
        if (remembered.by > 0) SetItemTextf(kBy, "%ld", remembered.by);
        if (remembered.tuning > 0) SetItemTextf(kTuning, "%lg", remembered.tuning);
        SetCheck(kTrend, remembered.trend);
        SetCheck(kSeasonal, remembered.seasonal);
        seriesItem = kInput;
        // With an input series already picked, the user can go straight to the filter type.
        FocusItem(preselected ? kType : kInput);
    }

    int Validate() override {
        if (!CheckRangeFields(kStartSpin, kEndSpin)) return 0;
        if (!RequireSeries(kInput)) return 0;
        if (!CheckNewName(kOutput, 1)) return 0;
        const int t = ComboIndex(kType);
        double value = 0;
        if (HasWidth(t)) {
            // The last argument makes the width required, and a negative result means the entry
            // was refused. The fraction is dropped, so 15.7 is checked as 15; OnClose truncates in
            // the same way and writes the width that was checked.
            if (GetRealField(kWidth, &value, 1, kNoBound, 1) < 0) return 0;
            const long width = static_cast<long>(value);
            if (t == kSpencer && width != 15 && width != 21) return Refuse(kWidth, "Spencer MA must be width 15 or 21");
            // Width 7 passes, 6 fails for being even and 3 for being too small.
            if (t == kHenderson && (width < 5 || width % 2 == 0))
                return Refuse(kWidth, "Henderson MA must have odd width >= 5");
        }
        if (t == kCenteredNxM && GetRealField(kBy, &value, 1, kNoBound, 1) < 0) return 0;
        // Tuning is optional, so a blank field passes here and OnClose leaves TUNING out.
        if (t == kHodrickPrescott && GetRealField(kTuning, &value, 1, kNoBound, 0) < 0) return 0;
        // Fills weights_, which OnClose writes out without reading the field again.
        if (HasWeights(t) && !ReadNumberListField(weights_)) return 0;
        if (t == kRemoval && !IsChecked(kTrend) && !IsChecked(kSeasonal)) {
            Alert("Choose Component(s) to Remove");
            FocusItem(kTrend);
            return 0;
        }
        return 1;
    }

    void OnClose() override {
        NewWizardArrays();
        // Parameters are positional: the input series, then the range, then the output name.
        // Changing the order of these calls changes the meaning of the instruction.
        AddSeriesParameter(kInput, false);
        ReadRangeParameters();
        std::string output;
        GetNameField(kOutput, output, 1);
        WizardParameters->Add(output.c_str());
        InstructionText options("FILTER");
        const int t = remembered.type = ComboIndex(kType);
        double value = 0;
        switch (t) {
            case kCenteredFlat:
            case kCenteredWeights: options.Choice("TYPE", "CENTERED"); break;
            case kCenteredNxM: options.Choice("TYPE", "FLAT"); break;
            case kHodrickPrescott:
                options.Choice("TYPE", "HP");
                // A result of 0 means a number was read. For a blank field the remembered tuning
                // stays as it was.
                if (GetRealField(kTuning, &value, 1, kNoBound, 0) == 0 && value > 0) {
                    remembered.tuning = value;
                    options.Real("TUNING", value);
                }
                break;
            case kHenderson: options.Choice("TYPE", "HENDERSON"); break;
            case kSpencer: options.Choice("TYPE", "SPENCER"); break;
            case kLaggingFlat:
            case kLaggingWeights: options.Choice("TYPE", "LAGGING"); break;
            default:
                remembered.trend = IsChecked(kTrend);
                remembered.seasonal = IsChecked(kSeasonal);
                // Validate has made sure that at least one box is checked, so SEASONAL can stand
                // for the remaining case.
                options.Choice("REMOVE", remembered.trend && remembered.seasonal ? "BOTH"
                                         : remembered.trend                      ? "TREND"
                                                                                 : "SEASONAL");
                break;
        }
        if (HasWidth(t) && GetRealField(kWidth, &value, 1, kNoBound, 1) == 0) {
            remembered.width = static_cast<long>(value);
            options.Integer("WIDTH", remembered.width);
        }
        if (t == kCenteredNxM && GetRealField(kBy, &value, 1, kNoBound, 1) == 0) {
            remembered.by = static_cast<long>(value);
            options.Integer("BY", remembered.by);
        }
        if (HasWeights(t)) {
            if (!weights_.empty()) {
                // Weights 0.25, 0.5 and 0.25 become ||0.25,0.5,0.25||. The test on k keeps a comma
                // from going before the first number.
                std::string text = "||";
                for (std::size_t k = 0; k < weights_.size(); ++k) {
                    char number[40];
                    std::snprintf(number, sizeof number, k ? ",%lg" : "%lg", weights_[k]);
                    text += number;
                }
                options.Value("WEIGHTS", text + "||");
            }
            if (IsChecked(kUnitSum)) options.Switch("UNITSUM");
        }
        if (UsesEnds(t)) {
            // The weights types hide the list and use the choice kept.
            if (HasWidth(t)) remembered.ends = ComboIndex(kEnds);
            static const char* const kExtend[] = {nullptr, "ZEROS", "REPEAT", "RESCALE", "MSEREWEIGHT"};
            // Position 0, truncation, has no keyword and writes no EXTEND; position 2 writes
            // EXTEND with REPEAT. The bounds also keep a list without a selection from indexing
            // the array.
            if (remembered.ends >= 1 && remembered.ends <= 4) options.Choice("EXTEND", kExtend[remembered.ends]);
        }
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }

private:
    // Returns 0 so that Validate can pass the refusal on in one statement. The text is selected so
    // the user can type over the bad entry.
    int Refuse(int item, const char* text) {
        Alert(text);
        if (window) window->SelectAllText(ItemToControlId(item));
        FocusItem(item);
        return 0;
    }
    std::vector<double> weights_;
};

}  // namespace

// The dialog object lasts for this call; what carries over to the next run is held by
// RememberedChoices.
void RunFilterDialog() {
    FilterDialogClass dialog;
    dialog.RunModal();
}
