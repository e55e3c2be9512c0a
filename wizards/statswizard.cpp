#include "wizards/statswizard.h"

#include <cstdio>
#include <string>

#include "wizards/wizardbase.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "framework/fields.h"
#include "platform/gui/dialogwindow.h"

namespace {

constexpr std::uint32_t kDropList = 0x50210003;
constexpr std::uint32_t kUpDown = 0x50000030;
constexpr std::uint32_t kCentredStatic = 0x50000001;

constexpr auto& Item = NumberedDialogItem;

plat::DialogItemTemplate Spin(int x, int y, int item) {
    return DialogClassItem(kUpDown, "msctls_updown32", x, y, 9, 12, ItemControlId(item));
}

// The two centred labels and the start and end fields with their spins of a sample range,
// from the first label's item on.
void AddRangeItems(std::vector<plat::DialogItemTemplate>& items, int x, int y, int firstItem) {
    using plat::kClassEdit, plat::kClassStatic;
    items.push_back(Item(kCentredStatic, kClassStatic, x, y, 125, 8, firstItem, "Sample Start and End"));
    items.push_back(Item(kCentredStatic, kClassStatic, x, y + 9, 125, 8, firstItem + 1, "(Leave Blank for Full Range)"));
    items.push_back(Item(kItemEdit, kClassEdit, x, y + 20, 50, 12, firstItem + 2, ""));
    items.push_back(Spin(x + 51, y + 20, firstItem + 3));
    items.push_back(Item(kItemEdit, kClassEdit, x + 65, y + 20, 50, 12, firstItem + 4, ""));
    items.push_back(Spin(x + 116, y + 20, firstItem + 5));
}

// A label over a field or a combo box.
void AddLabelled(std::vector<plat::DialogItemTemplate>& items, std::uint32_t style, std::uint16_t atom, int x, int y,
                 int width, int labelItem, const char* label) {
    items.push_back(Item(kItemStatic, plat::kClassStatic, x, y, width, 8, labelItem, label));
    const bool combo = atom == plat::kClassComboBox;
    items.push_back(Item(style, atom, x, y + 10, width, combo ? 100 : 12, labelItem + 1, ""));
}

bool Remembered(double x) { return IsValidValue(x); }

std::string Whole(std::int64_t n) { return std::to_string(n); }

// ---- Data/Graphics > Moving Window Statistics ----

enum MVStatsItem {
    kMvSeries = 4, kMeans = 6, kVariances = 8, kMinima = 10, kMaxima = 12, kMedians = 14, kIqRanges = 16,
    kMvStartSpin = 20, kMvEndSpin = 22, kWidth = 24, kLagging = 25, kCentered = 26, kEndPoints = 28
};

struct MVStatsChoices {
    int endPoints = 0;
    int centred = 0;
    std::int64_t width = 0;
};

class MVStatsDialogClass : public WizardDialogClass {
    MVStatsChoices& mvstatsRemembered = RememberedChoices<MVStatsChoices>();  // as the last OK left them
public:
    MVStatsDialogClass() : WizardDialogClass(28, nullptr, &MVStatsDialogTemplate()) {}

    void OnInit() override {
        const int preselected = FillSeriesList(kMvSeries);
        for (const int item : {kMeans, kVariances, kMinima, kMaxima, kMedians, kIqRanges}) FillSeriesNames(item);
        startSpinItem = kMvStartSpin;
        endSpinItem = kMvEndSpin;
        seriesItem = kMvSeries;
        FillComboBox(kEndPoints, "Truncate output\nExtend data with zeros\nExtend data with last value\nShorten Window");
        SetComboIndex(kEndPoints, mvstatsRemembered.endPoints);
        if (mvstatsRemembered.width > 0) SetItemText(kWidth, Whole(mvstatsRemembered.width));
        SetRadioGroup(kLagging, 2, mvstatsRemembered.centred);
        FocusItem(preselected ? kWidth : kMvSeries);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kMvStartSpin || item == kMvEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        if (item == kLagging || item == kCentered) SetRadioGroup(kLagging, 2, item - kLagging);
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kMvStartSpin, kMvEndSpin) || !RequireSeries(kMvSeries)) return 0;
        for (const int item : {kMeans, kVariances, kMaxima, kMinima, kMedians, kIqRanges})
            if (!CheckNewName(item, 0)) return 0;
        double width = 0;
        return GetRealField(kWidth, &width, 1, kNoBound, 1) == 0;
    }

    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kMvSeries, false);
        ReadRangeParameters();
        StringArray& options = *WizardOptions;
        double width = 0;
        if (GetRealField(kWidth, &width, 1, kNoBound, 1) == 0) {
            mvstatsRemembered.width = static_cast<std::int64_t>(width);
            options.Add(("WIDTH=" + Whole(mvstatsRemembered.width)).c_str());
        }
        mvstatsRemembered.centred = IsChecked(kLagging) ? 0 : 1;
        if (mvstatsRemembered.centred) options.Add("CENTERED");
        mvstatsRemembered.endPoints = ComboIndex(kEndPoints);
        static const char* const kExtend[] = {nullptr, "EXTEND=ZEROS", "EXTEND=REPEAT", "EXTEND=SHORTEN"};
        if (mvstatsRemembered.endPoints >= 1 && mvstatsRemembered.endPoints <= 3)
            options.Add(kExtend[mvstatsRemembered.endPoints]);
        static const std::pair<int, const char*> kResults[] = {{kMeans, "MEANS"},     {kVariances, "VARIANCES"},
                                                               {kMinima, "MINIMUMS"}, {kMaxima, "MAXIMUMS"},
                                                               {kMedians, "MEDIANS"}, {kIqRanges, "IQRANGES"}};
        for (const auto& [item, keyword] : kResults) {
            std::string name;
            if (GetNameField(item, name, 0) == 0 && !name.empty()) options.AddFormatted("%s=%s", keyword, name.c_str());
        }
        BeginInsertion();
        ComposeInstruction("MVStats", &options, WizardParameters.get());
        EndInsertion();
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

constexpr const char* kGridSetups = "Generate automatically\nUse values already in series";
constexpr const char* kWindowTypes = "Epanechnikov\nTriangular\nGaussian\nLogistic\nFlat\nParzen";

// The options of the kernel, the bandwidth and the grid, which both wizards write alike.
class SmoothingDialogClass : public WizardDialogClass {
protected:
    SmoothingChoices& smoothingRemembered = RememberedChoices<SmoothingChoices>();  // as the last OK left them
    using WizardDialogClass::WizardDialogClass;

    void ShowRemembered(int windowItem, int gridItem, int pointsItem, int bandwidthItem, int graphItem) {
        FillComboBox(windowItem, kWindowTypes);
        SetComboIndex(windowItem, smoothingRemembered.windowType);
        FillComboBox(gridItem, kGridSetups);
        SetComboIndex(gridItem, smoothingRemembered.gridSetup);
        if (Remembered(smoothingRemembered.bandwidth)) SetItemText(bandwidthItem, FormattedNumber("%lg", smoothingRemembered.bandwidth));
        if (smoothingRemembered.gridPoints > 0) SetItemText(pointsItem, Whole(smoothingRemembered.gridPoints));
        SetCheck(graphItem, smoothingRemembered.graph);
    }

    void AddKernelOptions(int windowItem, int bandwidthItem) {
        smoothingRemembered.windowType = ComboIndex(windowItem);
        static const char* const kTypes[] = {nullptr, "TYPE=TRIANGULAR", "TYPE=GAUSSIAN", "TYPE=LOGISTIC", "TYPE=FLAT",
                                             "TYPE=PARZEN"};
        if (smoothingRemembered.windowType >= 1 && smoothingRemembered.windowType <= 5)
            WizardOptions->Add(kTypes[smoothingRemembered.windowType]);
        double bandwidth = 0;
        if (GetRealField(bandwidthItem, &bandwidth, 0, kNoBound, 0) == 0) {
            smoothingRemembered.bandwidth = bandwidth;
            WizardOptions->Add(FormattedNumber("BANDWIDTH=%lg", bandwidth).c_str());
        } else {
            smoothingRemembered.bandwidth = MissingValue;
        }
    }

    void AddGridOptions(int gridItem, int pointsItem) {
        smoothingRemembered.gridSetup = ComboIndex(gridItem);
        if (smoothingRemembered.gridSetup == 1) {
            WizardOptions->Add("GRID=INPUT");
            return;
        }
        WizardOptions->Add("GRID=AUTOMATIC");
        double points = 0;
        if (GetRealField(pointsItem, &points, 0, kNoBound, 0) == 0) {
            smoothingRemembered.gridPoints = static_cast<std::int64_t>(points);
            WizardOptions->Add(("MAXGRID=" + Whole(smoothingRemembered.gridPoints)).c_str());
        }
    }

    // Adds the name typed into the item as a parameter when it is a valid one.
    void AddNameParameter(int item, StringArray& to) {
        std::string name;
        if (GetNameField(item, name, 0) == 0 && !name.empty()) to.Add(name.c_str());
    }
};

enum NPRegItem {
    kDependent = 4, kExplanatory = 6, kNpStartSpin = 10, kNpEndSpin = 12, kFitted = 14, kNpGrid = 16, kNpGridSetup = 18,
    kNpPoints = 20, kNpGraph = 21, kMethod = 23, kNpBandwidth = 25, kFraction = 27, kNpWindow = 29
};

class NPRegDialogClass : public SmoothingDialogClass {
public:
    NPRegDialogClass() : SmoothingDialogClass(29, nullptr, &NPRegDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kDependent);
        FillSeriesList(kExplanatory);
        FillSeriesNames(kFitted);
        FillSeriesNames(kNpGrid);
        FillComboBox(kMethod, "Nadaraya-Watson\nLOWESS\nNearest Neighbor");
        SetComboIndex(kMethod, smoothingRemembered.method);
        ShowRemembered(kNpWindow, kNpGridSetup, kNpPoints, kNpBandwidth, kNpGraph);
        startSpinItem = kNpStartSpin;
        endSpinItem = kNpEndSpin;
        seriesItem = kDependent;
        if (Remembered(smoothingRemembered.fraction)) SetItemText(kFraction, FormattedNumber("%lg", smoothingRemembered.fraction));
        FocusItem(kDependent);
        UpdateControls();
    }

    void UpdateControls() {
        const bool kernel = ComboIndex(kMethod) == 0;
        for (const int item : {24, 25, 28, 29}) ShowItem(item, kernel);
        for (const int item : {26, 27}) ShowItem(item, !kernel);
        for (const int item : {19, 20}) ShowItem(item, ComboIndex(kNpGridSetup) == 0);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kNpStartSpin || item == kNpEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        if (item == kNpGridSetup || item == kMethod || item == kNpWindow) UpdateControls();
        if (item == kNpGraph) ToggleCheck(kNpGraph);
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kNpStartSpin, kNpEndSpin)) return 0;
        if (!RequireSeries(kDependent) || !RequireSeries(kExplanatory)) return 0;
        if (!CheckNewName(kFitted, 1) || !CheckNewName(kNpGrid, 1)) return 0;
        double x = 0;
        if (ComboIndex(kMethod) == 0) {
            if (GetRealField(kNpBandwidth, &x, 0, kNoBound, 0) < 0) return 0;
        } else if (GetRealField(kFraction, &x, 0, 1, 0) < 0) {
            return 0;
        }
        return ComboIndex(kNpGridSetup) != 0 || GetRealField(kNpPoints, &x, 0, kNoBound, 0) >= 0;
    }

    void OnClose() override {
        NewWizardArrays();
        StringArray& parameters = *WizardParameters;
        AddSeriesParameter(kDependent, false);
        AddSeriesParameter(kExplanatory, false);
        ReadRangeParameters();
        AddNameParameter(kNpGrid, parameters);
        AddNameParameter(kFitted, parameters);
        const int method = smoothingRemembered.method = ComboIndex(kMethod);
        if (method == 1 || method == 2) {
            WizardOptions->Add(method == 1 ? "METHOD=LOWESS" : "METHOD=NN");
            double fraction = 0;
            if (GetRealField(kFraction, &fraction, 0, 1, 0) == 0) {
                smoothingRemembered.fraction = fraction;
                WizardOptions->Add(FormattedNumber("FRACTION=%lg", fraction).c_str());
            } else {
                smoothingRemembered.fraction = MissingValue;
            }
        } else {
            AddKernelOptions(kNpWindow, kNpBandwidth);
        }
        AddGridOptions(kNpGridSetup, kNpPoints);
        BeginInsertion();
        ComposeInstruction("NPREG", WizardOptions.get(), &parameters);
        smoothingRemembered.graph = IsChecked(kNpGraph);
        if (smoothingRemembered.graph) {
            StringArray options, count, curve;
            options.Add("OVERLAY=LINE");
            options.Add("OVSAME");
            count.Add("2");
            ComposeInstruction("SCATTER", &options, &count);
            NewWizardArrays();
            AddSeriesParameter(kExplanatory, false);
            AddSeriesParameter(kDependent, false);
            ComposeInstruction("#", nullptr, WizardParameters.get());
            AddNameParameter(kNpGrid, curve);
            AddNameParameter(kFitted, curve);
            ComposeInstruction("#", nullptr, &curve);
        }
        EndInsertion();
    }
};

enum DensityItem {
    kDensitySeries = 4, kDnStartSpin = 8, kDnEndSpin = 10, kEstimates = 12, kDnGrid = 14, kDnGridSetup = 16,
    kDnPoints = 18, kDnGraph = 19, kDnWindow = 21, kDnBandwidth = 23
};

class DensityDialogClass : public SmoothingDialogClass {
public:
    DensityDialogClass() : SmoothingDialogClass(23, nullptr, &DensityDialogTemplate()) {}

    void OnInit() override {
        FillSeriesList(kDensitySeries);
        FillSeriesNames(kEstimates);
        FillSeriesNames(kDnGrid);
        ShowRemembered(kDnWindow, kDnGridSetup, kDnPoints, kDnBandwidth, kDnGraph);
        startSpinItem = kDnStartSpin;
        endSpinItem = kDnEndSpin;
        seriesItem = kDensitySeries;
        FocusItem(kDensitySeries);
        UpdateControls();
    }

    void UpdateControls() {
        for (const int item : {17, 18}) ShowItem(item, ComboIndex(kDnGridSetup) == 0);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kDnStartSpin || item == kDnEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        if (item == kDnGridSetup || item == kDnWindow) UpdateControls();
        if (item == kDnGraph) ToggleCheck(kDnGraph);
        return 1;
    }

    int Validate() override {
        if (!CheckRangeFields(kDnStartSpin, kDnEndSpin) || !RequireSeries(kDensitySeries)) return 0;
        if (!CheckNewName(kEstimates, 1) || !CheckNewName(kDnGrid, 1)) return 0;
        double x = 0;
        if (GetRealField(kDnBandwidth, &x, 0, kNoBound, 0) < 0) return 0;
        return ComboIndex(kDnGridSetup) != 0 || GetRealField(kDnPoints, &x, 0, kNoBound, 0) >= 0;
    }

    void OnClose() override {
        NewWizardArrays();
        StringArray& parameters = *WizardParameters;
        AddSeriesParameter(kDensitySeries, false);
        ReadRangeParameters();
        AddNameParameter(kDnGrid, parameters);
        AddNameParameter(kEstimates, parameters);
        AddKernelOptions(kDnWindow, kDnBandwidth);
        AddGridOptions(kDnGridSetup, kDnPoints);
        BeginInsertion();
        ComposeInstruction("DENSITY", WizardOptions.get(), &parameters);
        smoothingRemembered.graph = IsChecked(kDnGraph);
        if (smoothingRemembered.graph) {
            StringArray options, curve;
            options.Add("STYLE=LINE");
            options.Add("VMIN=0.0");
            ComposeInstruction("SCATTER", &options, nullptr);
            AddNameParameter(kDnGrid, curve);
            AddNameParameter(kEstimates, curve);
            ComposeInstruction("#", nullptr, &curve);
        }
        EndInsertion();
    }
};

// ---- Statistics > Univariate Statistics ----

enum StatsItem {
    kStSeries = 4, kBasic = 5, kExtremes = 6, kAutocorrelations = 7, kStStartSpin = 11, kStEndSpin = 13, kStSmpl = 15,
    kOptionsGroup = 16, kNumber = 18, kStMethod = 20, kCorrelations = 22, kPartials = 24
};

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
    bool& warnedNothingTicked = RememberedChoices<StatsWarnings>().nothingTicked;
public:
    StatsDialogClass() : WizardDialogClass(24, nullptr, &StatsDialogTemplate()) {}

    void OnInit() override {
        SubclassItem(kOptionsGroup);
        FillSeriesList(kStSeries);
        FillSeriesNames(kCorrelations);
        FillSeriesNames(kPartials);
        FillOptionalSeries(kStSmpl);
        FillComboBox(kStMethod, "Yule\nBurg");
        SetComboIndex(kStMethod, statsRemembered.method);
        startSpinItem = kStStartSpin;
        endSpinItem = kStEndSpin;
        seriesItem = kStSeries;
        if (statsRemembered.number > 0) SetItemText(kNumber, Whole(statsRemembered.number));
        SetCheck(kBasic, statsRemembered.basic);
        SetCheck(kExtremes, statsRemembered.extremes);
        SetCheck(kAutocorrelations, statsRemembered.autocorrelations);
        FocusItem(kStSeries);
    }

    int OnItemEvent(int item, int message, int code) override {
        if (message == plat::kMsgNotify && (item == kStStartSpin || item == kStEndSpin)) {
            SpinRangeField(item, code);
            return 1;
        }
        if (item >= kBasic && item <= kAutocorrelations) ToggleCheck(item);
        return 1;
    }

    int Validate() override {
        if (!RequireSeries(kStSeries) || !CheckRangeFields(kStStartSpin, kStEndSpin)) return 0;
        if (IsChecked(kAutocorrelations)) {
            double number = 0;
            const int got = GetRealField(kNumber, &number, 1, kNoBound, 0);
            if (got < 0) return 0;
            statsRemembered.number = got == 0 ? static_cast<std::int64_t>(number) : 0;
        }
        if (!CheckExpressionField(kStSmpl) || !CheckNewName(kCorrelations, 0) || !CheckNewName(kPartials, 0)) return 0;
        if (IsChecked(kBasic) || IsChecked(kExtremes) || IsChecked(kAutocorrelations) || warnedNothingTicked) return 1;
        UICallbacks().Alert("You didn't select an operation");
        FocusItem(kBasic);
        warnedNothingTicked = true;
        return 0;
    }

    void OnClose() override {
        NewWizardArrays();
        AddSeriesParameter(kStSeries, false);
        ReadRangeParameters();
        const std::string smpl = ItemText(kStSmpl, 255);
        if (!BlankText(smpl)) WizardOptions->Add(("SMPL=" + smpl).c_str());
        statsRemembered.basic = IsChecked(kBasic);
        statsRemembered.extremes = IsChecked(kExtremes);
        statsRemembered.autocorrelations = IsChecked(kAutocorrelations);
        BeginInsertion();
        if (statsRemembered.basic) ComposeInstruction("STATS", WizardOptions.get(), WizardParameters.get());
        if (statsRemembered.extremes) ComposeInstruction("EXTREMUM", WizardOptions.get(), WizardParameters.get());
        if (statsRemembered.autocorrelations) {
            WizardOptions = std::make_unique<StringArray>();
            // NUMBER takes a whole number, the one remembered (CORRELATE's NUMBER is an
            // integer option, which refuses 12.9); the correlations go to CORRS.
            double number = 0;
            if (GetRealField(kNumber, &number, 1, kNoBound, 0) == 0)
                WizardOptions->Add(("NUMBER=" + Whole(static_cast<std::int64_t>(number))).c_str());
            AddPrefixedOption(ItemText(kCorrelations, 16), "CORRS=");
            AddPrefixedOption(ItemText(kPartials, 16), "PARTIALS=");
            statsRemembered.method = ComboIndex(kStMethod);
            if (statsRemembered.method == 0) WizardOptions->Add("METHOD=YULE");
            ComposeInstruction("CORRELATE", WizardOptions.get(), WizardParameters.get());
        }
        EndInsertion();
    }
};

}  // namespace

const plat::DialogTemplate& MVStatsDialogTemplate() {
    using plat::kClassButton, plat::kClassComboBox, plat::kClassEdit, plat::kClassStatic;
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = {
            Item(kItemDefaultButton, kClassButton, 150, 198, 50, 14, 1, "OK"),
            Item(kItemButton, kClassButton, 210, 198, 50, 14, 2, "Cancel")};
        AddLabelled(items, kDropList, kClassComboBox, 10, 8, 125, 3, "Input Series");
        const char* const results[] = {"Means", "Variances", "Minima", "Maxima", "Medians", "IQ Ranges"};
        for (int k = 0; k < 6; ++k) AddLabelled(items, kItemCombo, kClassComboBox, 150, 8 + 30 * k, 110, 5 + 2 * k, results[k]);
        AddRangeItems(items, 10, 38, 17);
        items.push_back(Item(kItemStatic, kClassStatic, 10, 94, 60, 8, 23, "Width/Span"));
        items.push_back(Item(kItemEdit, kClassEdit, 75, 92, 50, 12, kWidth, ""));
        items.push_back(Item(kItemRadio, kClassButton, 10, 112, 55, 10, kLagging, "Lagging"));
        items.push_back(Item(kItemRadio, kClassButton, 75, 112, 55, 10, kCentered, "Centered"));
        AddLabelled(items, kDropList, kClassComboBox, 10, 132, 125, 27, "End Point Handling");
        return DialogTemplateOf("Moving Window Statistics", 270, 220, std::move(items));
    }();
    return t;
}

const plat::DialogTemplate& NPRegDialogTemplate() {
    using plat::kClassButton, plat::kClassComboBox, plat::kClassEdit, plat::kClassStatic;
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = {
            Item(kItemDefaultButton, kClassButton, 150, 188, 50, 14, 1, "OK"),
            Item(kItemButton, kClassButton, 210, 188, 50, 14, 2, "Cancel")};
        AddLabelled(items, kDropList, kClassComboBox, 10, 8, 125, 3, "Dependent Variable");
        AddLabelled(items, kDropList, kClassComboBox, 10, 36, 125, 5, "Explanatory Variable");
        AddRangeItems(items, 10, 66, 7);
        AddLabelled(items, kItemCombo, kClassComboBox, 10, 108, 125, 13, "Output Series (Fitted Y)");
        AddLabelled(items, kItemCombo, kClassComboBox, 10, 136, 125, 15, "Grid Series (X Values)");
        AddLabelled(items, kDropList, kClassComboBox, 150, 8, 110, 17, "Grid Setup");
        AddLabelled(items, kItemEdit, kClassEdit, 150, 36, 110, 19, "Number of Grid Points");
        items.push_back(Item(kItemCheckBox, kClassButton, 150, 62, 110, 10, kNpGraph, "Create Graph"));
        AddLabelled(items, kDropList, kClassComboBox, 150, 80, 110, 22, "Method");
        AddLabelled(items, kItemEdit, kClassEdit, 150, 108, 110, 24, "Bandwidth(Blank for Default)");
        AddLabelled(items, kItemEdit, kClassEdit, 150, 108, 110, 26, "Fraction of Entries to Use");
        AddLabelled(items, kDropList, kClassComboBox, 150, 136, 110, 28, "Window Type");
        return DialogTemplateOf("Nonparametric Regression", 270, 210, std::move(items));
    }();
    return t;
}

const plat::DialogTemplate& DensityDialogTemplate() {
    using plat::kClassButton, plat::kClassComboBox, plat::kClassEdit;
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = {
            Item(kItemDefaultButton, kClassButton, 150, 160, 50, 14, 1, "OK"),
            Item(kItemButton, kClassButton, 210, 160, 50, 14, 2, "Cancel")};
        AddLabelled(items, kDropList, kClassComboBox, 10, 8, 125, 3, "Series");
        AddRangeItems(items, 10, 38, 5);
        AddLabelled(items, kItemCombo, kClassComboBox, 10, 80, 125, 11, "Density Estimates");
        AddLabelled(items, kItemCombo, kClassComboBox, 10, 108, 125, 13, "Grid Series (X Values)");
        AddLabelled(items, kDropList, kClassComboBox, 150, 8, 110, 15, "Grid Setup");
        AddLabelled(items, kItemEdit, kClassEdit, 150, 36, 110, 17, "Number of Grid Points");
        items.push_back(Item(kItemCheckBox, kClassButton, 150, 62, 110, 10, kDnGraph, "Create Graph"));
        AddLabelled(items, kDropList, kClassComboBox, 150, 80, 110, 20, "Window Type");
        AddLabelled(items, kItemEdit, kClassEdit, 150, 108, 110, 22, "Bandwidth (Blank for Default)");
        return DialogTemplateOf("Kernel Density Estimation", 270, 182, std::move(items));
    }();
    return t;
}

const plat::DialogTemplate& StatsDialogTemplate() {
    using plat::kClassButton, plat::kClassComboBox, plat::kClassEdit;
    static const plat::DialogTemplate t = [] {
        std::vector<plat::DialogItemTemplate> items = {
            Item(kItemDefaultButton, kClassButton, 150, 202, 50, 14, 1, "OK"),
            Item(kItemButton, kClassButton, 210, 202, 50, 14, 2, "Cancel")};
        AddLabelled(items, kDropList, kClassComboBox, 10, 8, 125, 3, "Series");
        const char* const boxes[] = {"Basic Statistics", "Extreme Values", "Autocorrelations"};
        for (int k = 0; k < 3; ++k) items.push_back(Item(kItemCheckBox, kClassButton, 150, 8 + 14 * k, 110, 10, 5 + k, boxes[k]));
        AddRangeItems(items, 10, 38, 8);
        AddLabelled(items, kItemCombo, kClassComboBox, 10, 80, 125, 14, "SMPL Series");
        items.push_back(Item(kItemGroupBox, kClassButton, 145, 60, 120, 134, kOptionsGroup, "Options for Autocorrelations"));
        AddLabelled(items, kItemEdit, kClassEdit, 152, 74, 105, 17, "Number to Compute");
        AddLabelled(items, kDropList, kClassComboBox, 152, 102, 105, 19, "Estimation Method");
        AddLabelled(items, kItemCombo, kClassComboBox, 152, 130, 105, 21, "Correlations to");
        AddLabelled(items, kItemCombo, kClassComboBox, 152, 158, 105, 23, "Partial Corrs to");
        return DialogTemplateOf("Basic Statistics", 270, 224, std::move(items));
    }();
    return t;
}

void ResetStatsWizardChoices() {
    RememberedChoices<MVStatsChoices>() = {};
    RememberedChoices<SmoothingChoices>() = {};
    RememberedChoices<StatsChoices>() = {};
}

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
