/*
 * Runs the dialogs for moving window statistics, nonparametric regression, kernel density
 * estimation and univariate statistics. Each takes the same path: OnInit fills the lists and shows
 * the remembered choices, Validate refuses bad fields, and OnClose reads the fields again,
 * remembers choices and composes the instructions. Series names and the range travel by position
 * through WizardParameters, so the order in which they are added matters, while the other settings
 * go into an InstructionText as options. The two smoothing dialogs share a base class and one set
 * of remembered choices.
 */
#include "wizards/statswizard.h"

#include <cstdio>
#include <string>

#include "wizards/wizardbase.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"

namespace {

// MissingValue stands for "nothing remembered" in the real-valued choices, where 0 could be a real
// entry. The whole-number choices use a test for > 0 instead.
bool Remembered(double x) { return IsValidValue(x); }

std::string Whole(std::int64_t n) { return std::to_string(n); }

// ---- Data/Graphics > Moving Window Statistics ----

enum MVStatsItem {
    kMvSeries = 4, kMeans = 6, kVariances = 8, kMinima = 10, kMaxima = 12, kMedians = 14, kIqRanges = 16,
    kMvStartSpin = 20, kMvEndSpin = 22, kWidth = 24, kLagging = 25, kCentered = 26, kEndPoints = 28
};

// A width of 0 means none has been given yet, and OnInit then writes nothing into the box.
// endPoints is the position in the End Point Handling list.
struct MVStatsChoices {
    int endPoints = 0;
    int centred = 0;
    std::int64_t width = 0;
};

class MVStatsDialogClass : public WizardDialogClass {
    // A reference to storage that outlives the dialog, so what OnClose assigns here shows at the
    // next opening.
    MVStatsChoices& mvstatsRemembered = RememberedChoices<MVStatsChoices>();  // as the last OK left them
public:
    MVStatsDialogClass() : WizardDialogClass(MVStatsDialogTable()) {}

    void OnInit() override {
        const int preselected = FillSeriesList(kMvSeries);
        for (const int item : {kMeans, kVariances, kMinima, kMaxima, kMedians, kIqRanges}) FillSeriesNames(item);
        seriesItem = kMvSeries;
        FillComboBox(kEndPoints, "Truncate output\nExtend data with zeros\nExtend data with last value\nShorten Window");
        SetComboIndex(kEndPoints, mvstatsRemembered.endPoints);
        if (mvstatsRemembered.width > 0) SetItemText(kWidth, Whole(mvstatsRemembered.width));
        SetRadioGroup(kLagging, 2, mvstatsRemembered.centred);
        // When the list came up with a series already chosen, the width is the next thing to fill
        // in, so the focus skips ahead to it.
        FocusItem(preselected ? kWidth : kMvSeries);
    }

    int OnItemEvent(int item, int message, int code) override {
        // Gives position 0 for Lagging (25 - 25) and 1 for Centered (26 - 25), the same coding as
        // the remembered centred value.
        if (message == plat::kMsgCommand && (item == kLagging || item == kCentered)) SetRadioGroup(kLagging, 2, item - kLagging);
        return WizardDialogClass::OnItemEvent(item, message, code);
    }

    int Validate() override {
        if (!CheckRangeFields(kMvStartSpin, kMvEndSpin) || !RequireSeries(kMvSeries)) return 0;
        for (const int item : {kMeans, kVariances, kMaxima, kMinima, kMedians, kIqRanges})
            if (!CheckNewName(item, 0)) return 0;
        double width = 0;
        // Asks for a result of exactly 0, so anything short of a width read properly, at 1 or
        // above, is refused. The optional numbers of the other dialogs are refused only on a
        // negative result.
        return GetRealField(kWidth, &width, 1, kNoBound, 1) == 0;
    }

    // The series goes in before the range because parameters count by position. The outputs are
    // options, each with its own keyword, so they don't take part in that order.
    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kMvSeries, false);
        ReadRangeParameters();
        InstructionText options("MVStats");
        double width = 0;
        if (GetRealField(kWidth, &width, 1, kNoBound, 1) == 0) {
            // The cast drops any fraction: 12.9 is both remembered and written as 12.
            mvstatsRemembered.width = static_cast<std::int64_t>(width);
            options.Integer("WIDTH", mvstatsRemembered.width);
        }
        // Only the Lagging button is read, and whatever isn't Lagging counts as centred. Lagging
        // adds no option to the instruction.
        mvstatsRemembered.centred = IsChecked(kLagging) ? 0 : 1;
        if (mvstatsRemembered.centred) options.Switch("CENTERED");
        mvstatsRemembered.endPoints = ComboIndex(kEndPoints);
        // Indexed by list position, so 2, "Extend data with last value", gives REPEAT. Position 0
        // truncates and needs no option; the range test below keeps its null pointer, and the -1
        // of an empty selection, from being used.
        static const char* const kExtend[] = {nullptr, "ZEROS", "REPEAT", "SHORTEN"};
        if (mvstatsRemembered.endPoints >= 1 && mvstatsRemembered.endPoints <= 3)
            options.Choice("EXTEND", kExtend[mvstatsRemembered.endPoints]);
        // Ties each output box to its keyword. A new statistic needs a row here as well as a place
        // in the loops of OnInit and Validate.
        static const std::pair<int, const char*> kResults[] = {{kMeans, "MEANS"},     {kVariances, "VARIANCES"},
                                                               {kMinima, "MINIMUMS"}, {kMaxima, "MAXIMUMS"},
                                                               {kMedians, "MEDIANS"}, {kIqRanges, "IQRANGES"}};
        for (const auto& [item, keyword] : kResults) AddNameOption(options, item, keyword);
        WizardInsertion insertion(*this);
        ComposeInstruction(options, WizardParameters.get());
    }
};

// ---- the smoothing wizards: Nonparametric Regression and (Kernel) Density Estimation ----

// The choices both wizards remember (a choice made in one shows in the other).
struct SmoothingChoices {
    int method = 0;
    int windowType = 0;
    int gridSetup = 0;
    std::int64_t gridPoints = 0;
    int graph = 0;
    double bandwidth = MissingValue;
    double fraction = 0.5;
};

// Position matters in both lists: AddGridOptions takes 1 as values from a series, and
// AddKernelOptions looks up its keyword by the window type's position.
constexpr const char* kGridSetups = "Generate automatically\nUse values already in series";
constexpr const char* kWindowTypes = "Epanechnikov\nTriangular\nGaussian\nLogistic\nFlat\nParzen";

// The options of the kernel, the bandwidth and the grid, which both wizards write alike.
class SmoothingDialogClass : public WizardDialogClass {
protected:
    SmoothingChoices& smoothingRemembered = RememberedChoices<SmoothingChoices>();  // as the last OK left them
    using WizardDialogClass::WizardDialogClass;

    // The items come in as arguments because the two dialogs number them differently. Each list is
    // filled before its position is set, since there is nothing to select in an empty list.
    // Numbers not yet remembered are skipped.
    void ShowRemembered(int windowItem, int gridItem, int pointsItem, int bandwidthItem, int graphItem) {
        FillComboBox(windowItem, kWindowTypes);
        SetComboIndex(windowItem, smoothingRemembered.windowType);
        FillComboBox(gridItem, kGridSetups);
        SetComboIndex(gridItem, smoothingRemembered.gridSetup);
        if (Remembered(smoothingRemembered.bandwidth)) SetItemText(bandwidthItem, FormattedNumber("%lg", smoothingRemembered.bandwidth));
        if (smoothingRemembered.gridPoints > 0) SetItemText(pointsItem, Whole(smoothingRemembered.gridPoints));
        SetCheck(graphItem, smoothingRemembered.graph);
    }

    void AddKernelOptions(InstructionText& options, int windowItem, int bandwidthItem) {
        smoothingRemembered.windowType = ComboIndex(windowItem);
        // Position 2 gives TYPE with GAUSSIAN. Epanechnikov, position 0, is written as no TYPE at
        // all, and the test below keeps its null entry from being read.
        static const char* const kTypes[] = {nullptr, "TRIANGULAR", "GAUSSIAN", "LOGISTIC", "FLAT", "PARZEN"};
        if (smoothingRemembered.windowType >= 1 && smoothingRemembered.windowType <= 5)
            options.Choice("TYPE", kTypes[smoothingRemembered.windowType]);
        double bandwidth = 0;
        if (GetRealField(bandwidthItem, &bandwidth, 0, kNoBound, 0) == 0) {
            smoothingRemembered.bandwidth = bandwidth;
            options.Real("BANDWIDTH", bandwidth);
        } else {
            // Without a value BANDWIDTH is left out of the instruction, and the earlier figure is
            // forgotten, so the box comes up blank next time too.
            smoothingRemembered.bandwidth = MissingValue;
        }
    }

    void AddGridOptions(InstructionText& options, int gridItem, int pointsItem) {
        smoothingRemembered.gridSetup = ComboIndex(gridItem);
        // With grid values taken from a series there is no number of points to write, so the
        // method ends here and the remembered number stays as it was.
        if (smoothingRemembered.gridSetup == 1) {
            options.Choice("GRID", "INPUT");
            return;
        }
        options.Choice("GRID", "AUTOMATIC");
        double points = 0;
        if (GetRealField(pointsItem, &points, 0, kNoBound, 0) == 0) {
            // Whole points only: an entry of 100.7 is remembered and written as 100.
            smoothingRemembered.gridPoints = static_cast<std::int64_t>(points);
            options.Integer("MAXGRID", smoothingRemembered.gridPoints);
        }
    }

    // Adds the name typed into the item as a parameter when it is a valid one.
    void AddNameParameter(int item, StringArray& to) {
        std::string name;
        if (GetNameField(item, name, 0) == 0 && !name.empty()) to.Add(name.c_str());
    }
};

// kNpPoints and kNpGraph must be kNpGridSetup + 2 and + 3, since GridRows works out their numbers
// that way: 18 gives 20 and 21.
enum NPRegItem {
    kDependent = 4, kExplanatory = 6, kNpStartSpin = 10, kNpEndSpin = 12, kFitted = 14, kNpGrid = 16, kNpGridSetup = 18,
    kNpPoints = 20, kNpGraph = 21, kMethod = 23, kNpBandwidth = 25, kFraction = 27, kNpWindow = 29
};

// The method splits this dialog in two: Nadaraya-Watson works with a bandwidth and a window type,
// LOWESS and Nearest Neighbor with a fraction of the entries. Validate, OnClose and the table's
// rules each make that split and must agree on it.
class NPRegDialogClass : public SmoothingDialogClass {
public:
    NPRegDialogClass() : SmoothingDialogClass(NPRegDialogTable()) {}

    void OnInit() override {
        FillSeriesList(kDependent);
        FillSeriesList(kExplanatory);
        FillSeriesNames(kFitted);
        FillSeriesNames(kNpGrid);
        FillComboBox(kMethod, "Nadaraya-Watson\nLOWESS\nNearest Neighbor");
        SetComboIndex(kMethod, smoothingRemembered.method);
        ShowRemembered(kNpWindow, kNpGridSetup, kNpPoints, kNpBandwidth, kNpGraph);
        seriesItem = kDependent;
        // Shows 0.5 at the first opening. After an OK that wrote no fraction the remembered value
        // is missing, and the box stays blank.
        if (Remembered(smoothingRemembered.fraction)) SetItemText(kFraction, FormattedNumber("%lg", smoothingRemembered.fraction));
        FocusItem(kDependent);
    }

    int Validate() override {
        if (!CheckRangeFields(kNpStartSpin, kNpEndSpin)) return 0;
        if (!RequireSeries(kDependent) || !RequireSeries(kExplanatory)) return 0;
        if (!CheckNewName(kFitted, 1) || !CheckNewName(kNpGrid, 1)) return 0;
        double x = 0;
        // Only the number belonging to the chosen method is checked, so a bad entry in the hidden
        // box doesn't block OK.
        if (ComboIndex(kMethod) == 0) {
            if (GetRealField(kNpBandwidth, &x, 0, kNoBound, 0) < 0) return 0;
        } else if (GetRealField(kFraction, &x, 0, 1, 0) < 0) {
            return 0;
        }
        // Setup 1 takes the grid from a series and hides the points box, so the test stops at its
        // first half. For the automatic grid the number may be absent, as only a negative result
        // is refused.
        return ComboIndex(kNpGridSetup) != 0 || GetRealField(kNpPoints, &x, 0, kNoBound, 0) >= 0;
    }

    void OnClose() override {
        NewWizardArrays();
        // Names the array in use now. It is not used after the second NewWizardArrays call further
        // down, which starts new arrays for the graph.
        StringArray& parameters = *WizardParameters;
        AddSeriesParameter(kDependent, false);
        AddSeriesParameter(kExplanatory, false);
        ReadRangeParameters();
        // The grid comes before the fitted values, after the two series and the range: X values
        // first, then Y. The graph's second card keeps the same order.
        AddNameParameter(kNpGrid, parameters);
        AddNameParameter(kFitted, parameters);
        const int method = smoothingRemembered.method = ComboIndex(kMethod);
        InstructionText options("NPREG");
        // Positions 1 and 2 take the fraction; position 0 falls to the kernel options, so FRACTION
        // and BANDWIDTH are not written together.
        if (method == 1 || method == 2) {
            options.Choice("METHOD", method == 1 ? "LOWESS" : "NN");
            double fraction = 0;
            if (GetRealField(kFraction, &fraction, 0, 1, 0) == 0) {
                smoothingRemembered.fraction = fraction;
                options.Real("FRACTION", fraction);
            } else {
                smoothingRemembered.fraction = MissingValue;
            }
        } else {
            AddKernelOptions(options, kNpWindow, kNpBandwidth);
        }
        AddGridOptions(options, kNpGridSetup, kNpPoints);
        WizardInsertion insertion(*this);
        ComposeInstruction(options, &parameters);
        smoothingRemembered.graph = IsChecked(kNpGraph);
        if (smoothingRemembered.graph) {
            // The graph lays the fitted curve over the data points. The parameter "2" announces
            // two pairs, and two cards follow: the data, then the grid with the fitted values.
            // OVERLAY makes the second pair a line.
            InstructionText scatter("SCATTER");
            scatter.Choice("OVERLAY", "LINE").Switch("OVSAME");
            StringArray count, curve;
            count.Add("2");
            ComposeInstruction(scatter, &count);
            // Clears out the parameters of NPREG, whose range would otherwise end up on the card.
            NewWizardArrays();
            // The explanatory series goes first here, the reverse of the NPREG line, because a
            // scatter pair is X and then Y.
            AddSeriesParameter(kExplanatory, false);
            AddSeriesParameter(kDependent, false);
            ComposeInstruction("#", nullptr, WizardParameters.get());
            AddNameParameter(kNpGrid, curve);
            AddNameParameter(kFitted, curve);
            ComposeInstruction("#", nullptr, &curve);
        }
    }
};

// As in the other smoothing dialog, GridRows sets two of these numbers: kDnGridSetup is 16, so the
// points are 18 and the graph box is 19.
enum DensityItem {
    kDensitySeries = 4, kDnStartSpin = 8, kDnEndSpin = 10, kEstimates = 12, kDnGrid = 14, kDnGridSetup = 16,
    kDnPoints = 18, kDnGraph = 19, kDnWindow = 21, kDnBandwidth = 23
};

class DensityDialogClass : public SmoothingDialogClass {
public:
    DensityDialogClass() : SmoothingDialogClass(DensityDialogTable()) {}

    void OnInit() override {
        FillSeriesList(kDensitySeries);
        FillSeriesNames(kEstimates);
        FillSeriesNames(kDnGrid);
        ShowRemembered(kDnWindow, kDnGridSetup, kDnPoints, kDnBandwidth, kDnGraph);
        seriesItem = kDensitySeries;
        FocusItem(kDensitySeries);
    }

    int Validate() override {
        if (!CheckRangeFields(kDnStartSpin, kDnEndSpin) || !RequireSeries(kDensitySeries)) return 0;
        if (!CheckNewName(kEstimates, 1) || !CheckNewName(kDnGrid, 1)) return 0;
        double x = 0;
        // There is no method to choose here, so the bandwidth always applies and is always
        // checked; a positive result passes and leaves the default to the instruction.
        if (GetRealField(kDnBandwidth, &x, 0, kNoBound, 0) < 0) return 0;
        return ComboIndex(kDnGridSetup) != 0 || GetRealField(kDnPoints, &x, 0, kNoBound, 0) >= 0;
    }

    // Composes DENSITY first and the graph after it, since the graph draws the grid and estimates
    // series that DENSITY fills. Both lines take these two names from the same boxes.
    void OnClose() override {
        NewWizardArrays();
        StringArray& parameters = *WizardParameters;
        AddSeriesParameter(kDensitySeries, false);
        ReadRangeParameters();
        AddNameParameter(kDnGrid, parameters);
        AddNameParameter(kEstimates, parameters);
        InstructionText options("DENSITY");
        AddKernelOptions(options, kDnWindow, kDnBandwidth);
        AddGridOptions(options, kDnGridSetup, kDnPoints);
        WizardInsertion insertion(*this);
        ComposeInstruction(options, &parameters);
        smoothingRemembered.graph = IsChecked(kDnGraph);
        if (smoothingRemembered.graph) {
            InstructionText scatter("SCATTER");
            // A density can't be negative, so the vertical axis is made to start at 0. A single
            // pair is drawn, which is why SCATTER is composed with no parameters.
            scatter.Choice("STYLE", "LINE").Value("VMIN", "0.0");
            StringArray curve;
            ComposeInstruction(scatter, nullptr);
            AddNameParameter(kDnGrid, curve);
            AddNameParameter(kEstimates, curve);
            ComposeInstruction("#", nullptr, &curve);
        }
    }
};

// ---- Statistics > Univariate Statistics ----

enum StatsItem {
    kStSeries = 4, kBasic = 5, kExtremes = 6, kAutocorrelations = 7, kStStartSpin = 11, kStEndSpin = 13, kStSmpl = 15,
    kOptionsGroup = 16, kNumber = 18, kStMethod = 20, kCorrelations = 22, kPartials = 24
};

// A number of -1 or 0 leaves the box blank, as OnInit shows only values above 0. The three leading
// fields are check states, all off at the first opening.
struct StatsChoices {
    int basic = 0, extremes = 0, autocorrelations = 0;
    int method = 0;
    std::int64_t number = -1;
};
// Set by the first OK with nothing ticked, for the rest of the program run.
struct StatsWarnings {
    bool nothingTicked = false;
};

class StatsDialogClass : public WizardDialogClass {
    StatsChoices& statsRemembered = RememberedChoices<StatsChoices>();  // as the last OK left them
    // Kept apart from StatsChoices, so that resetting the choices doesn't bring the warning back.
    bool& warnedNothingTicked = RememberedChoices<StatsWarnings>().nothingTicked;
public:
    StatsDialogClass() : WizardDialogClass(StatsDialogTable()) {}

    void OnInit() override {
        SubclassItem(kOptionsGroup);
        FillSeriesList(kStSeries);
        FillSeriesNames(kCorrelations);
        FillSeriesNames(kPartials);
        FillOptionalSeries(kStSmpl);
        FillComboBox(kStMethod, "Yule\nBurg");
        SetComboIndex(kStMethod, statsRemembered.method);
        seriesItem = kStSeries;
        if (statsRemembered.number > 0) SetItemText(kNumber, Whole(statsRemembered.number));
        SetCheck(kBasic, statsRemembered.basic);
        SetCheck(kExtremes, statsRemembered.extremes);
        SetCheck(kAutocorrelations, statsRemembered.autocorrelations);
        FocusItem(kStSeries);
    }

    // The number of autocorrelations is looked at only when that box is ticked. It is remembered
    // here, with 0 for an absent entry, and OnClose reads the box again for the instruction.
    int Validate() override {
        if (!RequireSeries(kStSeries) || !CheckRangeFields(kStStartSpin, kStEndSpin)) return 0;
        if (IsChecked(kAutocorrelations)) {
            double number = 0;
            const int got = GetRealField(kNumber, &number, 1, kNoBound, 0);
            if (got < 0) return 0;
            statsRemembered.number = got == 0 ? static_cast<std::int64_t>(number) : 0;
        }
        if (!CheckExpressionField(kStSmpl) || !CheckNewName(kCorrelations, 0) || !CheckNewName(kPartials, 0)) return 0;
        // With nothing ticked, the first OK gives the alert and keeps the dialog open; a later one
        // passes, and OnClose then composes no instruction.
        if (IsChecked(kBasic) || IsChecked(kExtremes) || IsChecked(kAutocorrelations) || warnedNothingTicked) return 1;
        UICallbacks().Alert("You didn't select an operation");
        FocusItem(kBasic);
        warnedNothingTicked = true;
        return 0;
    }

    // The series and range are gathered once and serve each instruction that was asked for. With
    // all three boxes ticked the lines come out as STATS, EXTREMUM and CORRELATE.
    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kStSeries, false);
        ReadRangeParameters();
        const std::string smpl = ItemText(kStSmpl, 255);
        statsRemembered.basic = IsChecked(kBasic);
        statsRemembered.extremes = IsChecked(kExtremes);
        statsRemembered.autocorrelations = IsChecked(kAutocorrelations);
        WizardInsertion insertion(*this);
        // STATS and EXTREMUM take the same SMPL.
        for (const auto& [asked, name] : {std::pair{statsRemembered.basic, "STATS"},
                                          std::pair{statsRemembered.extremes, "EXTREMUM"}}) {
            if (!asked) continue;
            InstructionText options(name);
            if (!BlankText(smpl)) options.Value("SMPL", smpl);
            ComposeInstruction(options, WizardParameters.get());
        }
        if (statsRemembered.autocorrelations) {
            InstructionText options("CORRELATE");
            // NUMBER takes a whole number, the one remembered (CORRELATE's NUMBER is an
            // integer option, which refuses 12.9); the correlations go to CORRS.
            double number = 0;
            if (GetRealField(kNumber, &number, 1, kNoBound, 0) == 0) options.Integer("NUMBER", static_cast<std::int64_t>(number));
            AddPrefixedOption(options, ItemText(kCorrelations, 16), "CORRS");
            AddPrefixedOption(options, ItemText(kPartials, 16), "PARTIALS");
            statsRemembered.method = ComboIndex(kStMethod);
            // Burg adds no METHOD, which leaves the choice to the instruction's default.
            if (statsRemembered.method == 0) options.Choice("METHOD", "YULE");
            ComposeInstruction(options, WizardParameters.get());
        }
    }
};

}  // namespace

// Built at the first call and kept for later ones. The left column holds the input and window
// settings, the right one the boxes that name the output series.
const dlg::DialogTable& MVStatsDialogTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Moving Window Statistics",
        {{kMvSeries, Kind::SeriesDrop, "Input Series", "series"},
         {RangeGroup(17)},
         {kWidth, Kind::Edit, "Width/Span", "width", dlg::Place::LabelBeside},
         {kLagging, Kind::Radio, "Lagging", "lagging"},
         {kCentered, Kind::Radio, "Centered", "centered", dlg::Place::Beside},
         {kEndPoints, Kind::Drop, "End Point Handling", "endPoints"},
         dlg::NextColumn(),
         {kMeans, Kind::Combo, "Means", "means", dlg::Width(110)},
         {kVariances, Kind::Combo, "Variances", "variances", dlg::Width(110)},
         {kMinima, Kind::Combo, "Minima", "minima", dlg::Width(110)},
         {kMaxima, Kind::Combo, "Maxima", "maxima", dlg::Width(110)},
         {kMedians, Kind::Combo, "Medians", "medians", dlg::Width(110)},
         {kIqRanges, Kind::Combo, "IQ Ranges", "iqRanges", dlg::Width(110)}});
    return t;
}

namespace {

// The grid's rows of both smoothing wizards: its setup, the number of points (for a grid
// made automatically) and the graph box.
dlg::DialogFragment GridRows(int setupItem) {
    using dlg::Kind;
    // The offsets fix the numbering for both callers, and the + 1 is left unused here. The points
    // row shows only for setup 0, the same case in which Validate checks it and AddGridOptions
    // writes MAXGRID.
    return {{{setupItem, Kind::Drop, "Grid Setup", "gridSetup", dlg::Width(110)},
             {setupItem + 2, Kind::Edit, "Number of Grid Points", "points", dlg::ShowWhen(setupItem, {0})},
             {setupItem + 3, Kind::Check, "Create Graph", "graph"}}};
}

}  // namespace

// The rules on kMethod follow the list positions set in OnInit: 0 shows the bandwidth and window
// type, 1 and 2 the fraction. A method added to the list would need a rule here to get its boxes.
const dlg::DialogTable& NPRegDialogTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Nonparametric Regression",
        {{kDependent, Kind::SeriesDrop, "Dependent Variable", "dependent", dlg::Width(125)},
         {kExplanatory, Kind::SeriesDrop, "Explanatory Variable", "explanatory", dlg::Width(125)},
         {RangeGroup(7)},
         {kFitted, Kind::Combo, "Output Series (Fitted Y)", "fitted", dlg::Width(125)},
         {kNpGrid, Kind::Combo, "Grid Series (X Values)", "grid", dlg::Width(125)},
         dlg::NextColumn(),
         {GridRows(kNpGridSetup)},
         {kMethod, Kind::Drop, "Method", "method", dlg::Width(110)},
         // The kernel's bandwidth and the neighbours' fraction share a place.
         dlg::Pane(1, dlg::ShowWhen(kMethod, {0})),
         {kNpBandwidth, Kind::Edit, "Bandwidth(Blank for Default)", "bandwidth"},
         dlg::Pane(1, dlg::ShowWhen(kMethod, {1, 2})),
         {kFraction, Kind::Edit, "Fraction of Entries to Use", "fraction"},
         dlg::EndPane(),
         {kNpWindow, Kind::Drop, "Window Type", "window", dlg::Width(110), dlg::ShowWhen(kMethod, {0})}});
    return t;
}

// The window type and bandwidth carry no show rule, unlike their twins in the regression table,
// because they apply to every density.
const dlg::DialogTable& DensityDialogTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Kernel Density Estimation",
        {{kDensitySeries, Kind::SeriesDrop, "Series", "series", dlg::Width(125)},
         {RangeGroup(5)},
         {kEstimates, Kind::Combo, "Density Estimates", "estimates", dlg::Width(125)},
         {kDnGrid, Kind::Combo, "Grid Series (X Values)", "grid", dlg::Width(125)},
         dlg::NextColumn(),
         {GridRows(kDnGridSetup)},
         {kDnWindow, Kind::Drop, "Window Type", "window", dlg::Width(110)},
         {kDnBandwidth, Kind::Edit, "Bandwidth (Blank for Default)", "bandwidth"}});
    return t;
}

// The rows from kNumber to kPartials sit between the group row and EndGroup, so the frame encloses
// just the settings for autocorrelations.
const dlg::DialogTable& StatsDialogTable() {
    using dlg::Kind;
    static const dlg::DialogTable t(
        "Basic Statistics",
        {{kStSeries, Kind::SeriesDrop, "Series", "series", dlg::Width(125)},
         {RangeGroup(8)},
         {kStSmpl, Kind::Combo, "SMPL Series", "smpl", dlg::Width(125)},
         dlg::NextColumn(),
         {kBasic, Kind::Check, "Basic Statistics", "basic"},
         {kExtremes, Kind::Check, "Extreme Values", "extremes"},
         {kAutocorrelations, Kind::Check, "Autocorrelations", "autocorrelations"},
         {kOptionsGroup, Kind::Group, "Options for Autocorrelations", "options"},
         {kNumber, Kind::Edit, "Number to Compute", "number"},
         {kStMethod, Kind::Drop, "Estimation Method", "method", dlg::Width(105)},
         {kCorrelations, Kind::Combo, "Correlations to", "correlations", dlg::Width(105)},
         {kPartials, Kind::Combo, "Partial Corrs to", "partials", dlg::Width(105)},
         dlg::EndGroup()});
    return t;
}

// Puts back the defaults written in the structs by assigning fresh ones. SmoothingChoices covers
// two dialogs at once. The flag for the "nothing ticked" warning is not touched.
void ResetStatsWizardChoices() {
    RememberedChoices<MVStatsChoices>() = {};
    RememberedChoices<SmoothingChoices>() = {};
    RememberedChoices<StatsChoices>() = {};
}

// As with the other run functions below, the dialog object lasts for this call only; its choices
// stay behind in RememberedChoices.
void RunStatsDialog() {
    StatsDialogClass dialog;
    dialog.RunModal();
}

void RunMVStatsDialog() {
    MVStatsDialogClass dialog;
    dialog.RunModal();
}

void RunNPRegDialog() {
    NPRegDialogClass dialog;
    dialog.RunModal();
}

void RunDensityDialog() {
    DensityDialogClass dialog;
    dialog.RunModal();
}
