// DENSITY: kernel density estimates or a histogram of a series on a grid of points;
// NPREG: nonparametric regression of one series on another at grid points, by a
// kernel-weighted mean, a locally weighted line (lowess) or a nearest-neighbour mean.
#include "tsstats/registration.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_12xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/fractiles.h"
#include "regression/report.h"
#include "sources/category/axisscale.h"
#include "sources/formatio/printf.h"
#include "tsstats/kernels.h"
#include "tsstats/statcommon.h"

namespace {

using namespace tsstats;

// The handler passes the chosen word's position, counted from 1, to KernelValue as the kernel
// code, so the order of these words must agree with the codes in kernels.h.
constexpr const char* kKernelWords = "EPANECHNIKOV TRIANGULAR GAUSSIAN LOGISTIC FLAT PARZEN";

// HISTOGRAM stands after the six kernel words, so that the codes of the six match those of NPREG's
// TYPE. A new kernel has to go into both lists at the same position.
constexpr OptionDescriptor kDensityOwnOptions[] = {
    {"TYPE", OptionKind::Choice, 0, "EPANECHNIKOV TRIANGULAR GAUSSIAN LOGISTIC FLAT PARZEN HISTOGRAM", 1},
    {"GRID", OptionKind::Choice, 0, "AUTOMATIC INPUT", 1},
    {"BANDWIDTH", OptionKind::Real, 0, nullptr, 0},
    {"MAXPOINTS", OptionKind::Integer, 0, nullptr, 0, AtLeast(1), "MAXGRID"},
    {"DERIVATIVES", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 0},
    {"COUNTS", OptionKind::Switch, 0, nullptr, 0},
    {"SMOOTHING", OptionKind::Real, 0, nullptr, 0},
};
// The sample and weight options are joined on before any index is taken, so the indices below
// count positions in the joined table.
constexpr auto kDensityOptions = JoinOptions(kDensityOwnOptions, kSmplGroup, kWeightGroup);
constexpr SampleSlots kDensitySample = SampleOptionSlots(kDensityOptions);
// Each index is looked up by name at compile time, so rows may be moved without touching the
// handler, but a renamed option must be renamed here too.
constexpr auto kDenType = OptionIndex(kDensityOptions, "TYPE");
constexpr auto kDenGrid = OptionIndex(kDensityOptions, "GRID");
constexpr auto kDenBandwidth = OptionIndex(kDensityOptions, "BANDWIDTH");
constexpr auto kDenMax = OptionIndex(kDensityOptions, "MAXPOINTS");
constexpr auto kDenDerivatives = OptionIndex(kDensityOptions, "DERIVATIVES");
constexpr auto kDenPrint = OptionIndex(kDensityOptions, "PRINT");
constexpr auto kDenCounts = OptionIndex(kDensityOptions, "COUNTS");
constexpr auto kDenSmoothing = OptionIndex(kDensityOptions, "SMOOTHING");

// METHOD counts from 1: NADARAYA is 1 and NN is 3, and the handler treats anything else as LOWESS.
// TYPE, BANDWIDTH and SMOOTHING are read just for method 1, FRACTION just for the other two.
constexpr OptionDescriptor kNpregOwnOptions[] = {
    {"TYPE", OptionKind::Choice, 0, kKernelWords, 1},
    {"GRID", OptionKind::Choice, 0, "AUTOMATIC INPUT", 1},
    {"BANDWIDTH", OptionKind::Real, 0, nullptr, 0},
    {"FRACTION", OptionKind::Real, 0, nullptr, 0},
    {"MAXPOINTS", OptionKind::Integer, 0, nullptr, 0, AtLeast(1), "MAXGRID"},
    {"METHOD", OptionKind::Choice, 0, "NADARAYA LOWESS NN", 1},
    {"SMOOTHING", OptionKind::Real, 0, nullptr, 0},
};
constexpr auto kNpregOptions = JoinOptions(kNpregOwnOptions, kSampleGroup);
constexpr SampleSlots kNpregSample = SampleOptionSlots(kNpregOptions);
constexpr auto kNpType = OptionIndex(kNpregOptions, "TYPE");
constexpr auto kNpGrid = OptionIndex(kNpregOptions, "GRID");
constexpr auto kNpBandwidth = OptionIndex(kNpregOptions, "BANDWIDTH");
constexpr auto kNpFraction = OptionIndex(kNpregOptions, "FRACTION");
constexpr auto kNpMax = OptionIndex(kNpregOptions, "MAXPOINTS");
constexpr auto kNpMethod = OptionIndex(kNpregOptions, "METHOD");
constexpr auto kNpSmoothing = OptionIndex(kNpregOptions, "SMOOTHING");

// The default bandwidth with the SMOOTHING factor, replaced by a positive BANDWIDTH.
double Bandwidth(const InstructionView& p, RealOption bandwidthOption, RealOption smoothingOption, const std::vector<double>& sorted) {
    const std::int64_t n = static_cast<std::int64_t>(sorted.size());
    // FractileSorted takes an array of pointers to the values. They point into the caller's
    // vector, which must stay unchanged while they are in use.
    std::vector<const double*> s(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) s[i] = &sorted[i];
    // The fractiles at 1, 25, 75 and 99 percent describe the spread of the data, and they are
    // right only if the caller has sorted the values in ascending order.
    double h = DefaultBandwidth(n, FractileSorted(s.data(), n, 0.01), FractileSorted(s.data(), n, 0.25),
                                FractileSorted(s.data(), n, 0.75), FractileSorted(s.data(), n, 0.99));
    // The factor scales the default: a default of 0.4 with SMOOTHING=1.5 gives 0.6. A zero or
    // negative factor draws a warning and leaves the default as it is.
    if (const double* factor = p.GivenReal(smoothingOption)) {
        if (*factor > 0)
            h *= *factor;
        else
            ReportWarning(Msg::RealValueNotAllowed, "SMOOTHING", *factor, ">0");
    }
    // This comes after the factor, so a valid BANDWIDTH replaces the scaled value and SMOOTHING
    // then has no effect. A rejected one keeps the bandwidth reached so far.
    if (const double* band = p.GivenReal(bandwidthOption)) {
        if (*band > 0)
            h = *band;
        else
            ReportWarning(Msg::RealValueNotAllowed, "BANDWIDTH", *band, ">0");
    }
    return h;
}

// The q fractile of values that are already in ascending order; q is a share such as 0.25, not a
// percentage.
double SortedFractile(const std::vector<double>& sorted, double q) {
    std::vector<const double*> s(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) s[i] = &sorted[i];
    return FractileSorted(s.data(), static_cast<std::int64_t>(sorted.size()), q);
}

// An input grid: the grid series' valid values over its defined entries, less the
// entries the SMPL skip list removes. Returns the points and their entries.
void InputGrid(SERIES* grid, std::vector<double>& points, std::vector<Entry>& entries) {
    EntryRange range;
    SeriesDefinedRange(grid, range.start, range.end);
    // A series with no defined entries has no start to name in the message, so entry 1 is reported
    // instead.
    if (range.start == kEmpty) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, Entry{1});
    if (!BuildSmplMask(range, nullptr)) AbandonInstruction();
    if (!SeriesEnsureRange(grid, range, "Using")) AbandonInstruction();
    const EntryArray<double> g = SeriesValues(grid, range.start, range.end);
    // The points keep the order of the series, which need not be ascending, and points and entries
    // grow together so that index i means the same point in both. With entries 3 to 5 defined and
    // 4 missing, the entries returned are 3 and 5.
    for (Entry e = range.start; e <= range.end; ++e) {
        if (!RangeEntryUsable(range, e) || !IsValidValue(g[e])) continue;
        points.push_back(g[e]);
        entries.push_back(e);
    }
    // Callers read the first grid point without a test of their own, so an empty grid has to stop
    // here.
    if (points.empty()) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
}

// A generated grid: count equally spaced points from low to high at entries 1..count,
// written into the grid series (cleared first) when one is given.
void EvenGrid(double low, double high, std::int64_t count, SERIES* grid, std::vector<double>& points,
              std::vector<Entry>& entries) {
    // Both ends are included: 0 to 10 with a count of 5 gives 0, 2.5, 5, 7.5 and 10. A count of 1
    // would divide by zero and takes low instead.
    for (std::int64_t i = 0; i < count; ++i) {
        points.push_back(count > 1 ? low + (high - low) * static_cast<double>(i) / static_cast<double>(count - 1) : low);
        entries.push_back(i + 1);
    }
    // The points are already in the caller's vectors, so leaving here loses just the copy in a
    // series.
    if (!grid) return;
    grid->Clear();
    EntryRange span;
    span.start = 1;
    span.end = count;
    EntryArray<double> out = PrepareSeriesForWriting(grid, span);
    if (out.empty()) AbandonInstruction();
    // Entries count from 1 and the vector from 0, hence the shift by one.
    for (std::int64_t i = 0; i < count; ++i) out[i + 1] = points[static_cast<std::size_t>(i)];
}

// Writes values at the grid's entries into the series (cleared first when asked).
void WriteAtGrid(SERIES* series, const std::vector<Entry>& entries, const std::vector<double>& values, bool clear) {
    // A null series is an optional output that was not asked for, and min_element below needs at
    // least one entry.
    if (!series || entries.empty()) return;
    if (clear) series->Clear();
    EntryRange span;
    // Entries from an input grid can have gaps, so the span runs from the smallest to the largest
    // entry and the loop below writes just those that belong to the grid.
    span.start = *std::min_element(entries.begin(), entries.end());
    span.end = *std::max_element(entries.begin(), entries.end());
    EntryArray<double> out = PrepareSeriesForWriting(series, span);
    if (out.empty()) AbandonInstruction();
    for (std::size_t i = 0; i < entries.size(); ++i) out[entries[i]] = values[i];
}

// Collects the usable observations, settles the grid, then fills density by one of two routes:
// sums of weights between bin edges, or a kernel sum at each grid point. Both routes index
// density, derivative and gridEntries alike, so the results can be written back at the entries of
// the grid.
void InstrDensity() {
    const InstructionView p;
    SERIES* series = p.SeriesNamed(1, false, "Using");
    if (!series) RaiseErrorHere(Msg::NoSeriesGiven);
    EntryRange range = SeriesStatRange(p, 2, {series}, p.GivenCode(kDensitySample.smpl));
    EntryArray<double> weights;
    if (ExpressionCode* code = p.GivenCode(kDensitySample.weight)) weights = EvaluateOverRange(range, code, kCheckNegative);
    const EntryArray<double> x = SeriesValues(series, range.start, range.end);
    std::vector<double> obs, obsWeight;
    for (Entry e = range.start; e <= range.end; ++e) {
        if (!RangeEntryUsable(range, e) || !IsValidValue(x[e])) continue;
        // Without a weight for the entry the observation counts as 1. A missing weight drops the
        // observation, as a missing value does.
        const double* w = weights.at(e);
        if (w && !IsValidValue(*w)) continue;
        obs.push_back(x[e]);
        obsWeight.push_back(w ? *w : 1.0);
    }
    if (obs.empty()) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    // The sort works on a copy because obs[i] and obsWeight[i] belong together by position.
    std::vector<double> sorted = obs;
    std::sort(sorted.begin(), sorted.end());
    const std::int64_t n = static_cast<std::int64_t>(sorted.size());
    const double low = sorted.front(), high = sorted.back();
    const double q25 = SortedFractile(sorted, 0.25), q75 = SortedFractile(sorted, 0.75);

    const int type = static_cast<int>(p.OptionInteger(kDenType));
    const bool histogram = type == kHistogram, counts = p.Switch(kDenCounts);
    const std::int64_t maxOption = p.OptionInteger(kDenMax);
    SERIES* gridSeries = p.SeriesNamed(4, true, "Using");
    std::vector<double> grid;
    std::vector<Entry> gridEntries;
    // GRID=INPUT without a grid series falls through to a generated grid.
    if (p.OptionInteger(kDenGrid) == 2 && gridSeries) {
        InputGrid(gridSeries, grid, gridEntries);
    } else if (histogram) {
        // The count comes from a bin width of twice the interquartile range over the cube root of
        // n. With n = 1000, a data range of 21 and an interquartile range of 4 it is 10 * 21 * 0.5
        // / 4 = 26.25, cut to 26. Results under 10 become 10, or n if that is smaller, and a zero
        // interquartile range keeps 10 and avoids the division.
        std::int64_t bins = 10;
        if (q75 - q25 > 0) {
            bins = static_cast<std::int64_t>(std::cbrt(static_cast<double>(n)) * (high - low) * 0.5 / (q75 - q25));
            if (bins < 10) bins = std::min<std::int64_t>(n, 10);
        }
        // The axis routine is given a range of counts so that it can pick a convenient step.
        // MAXPOINTS=50 allows 30 to 50, while 26 bins without MAXPOINTS allow 19 to 32.
        // MAXPOINTS=1 makes fewest 0, which the call below raises to 1.
        const int fewest = static_cast<int>(maxOption >= 1 ? 3 * maxOption / 5 : 3 * bins / 4);
        const int most = static_cast<int>(maxOption >= 1 ? maxOption : 5 * bins / 4);
        AxisScale scale;
        ChooseAxisScale(low, high, fewest > 0 ? fewest : 1, most > 0 ? most : 1, scale, false);
        const std::int64_t m = scale.intervals;
        // The loop includes i = m, so m intervals give m + 1 grid points. These become bin
        // centres, since the edges are later set halfway between them.
        for (std::int64_t i = 0; i <= m; ++i) {
            grid.push_back(scale.LowEnd() + static_cast<double>(i) * scale.Interval());
            gridEntries.push_back(i + 1);
        }
        if (gridSeries) {
            std::vector<double> copy = grid;
            WriteAtGrid(gridSeries, gridEntries, copy, true);
        }
    } else {
        EvenGrid(low, high, maxOption >= 1 ? maxOption : 100, gridSeries, grid, gridEntries);
    }
    const std::size_t G = grid.size();
    // The derivative starts out missing and is filled just for the Gaussian and logistic kernels,
    // so other types write missing values to DERIVATIVES.
    std::vector<double> density(G, 0.0), derivative(G, MissingValue);
    double totalWeight = 0.0;
    for (double w : obsWeight) totalWeight += w;
    double h = 0.0;
    // Bin edges: midpoints between grid points, the outer ones half a step outside.
    std::vector<double> edges;
    // COUNTS selects the binning route even when TYPE names a kernel.
    if (histogram || counts) {
        edges.resize(G + 1);
        // A lone point has no neighbour to take a step from, so its bin gets a width of 1.
        if (G == 1) {
            edges[0] = grid[0] - 0.5;
            edges[1] = grid[0] + 0.5;
        } else {
            // Extends the first and last bins by half of the neighbouring step: grid points 0, 2,
            // 4 give the edges -1, 1, 3, 5.
            edges[0] = 1.5 * grid[0] - 0.5 * grid[1];
            for (std::size_t k = 1; k < G; ++k) edges[k] = 0.5 * (grid[k - 1] + grid[k]);
            edges[G] = 1.5 * grid[G - 1] - 0.5 * grid[G - 2];
        }
        double counted = 0.0;
        for (std::size_t i = 0; i < obs.size(); ++i) {
            // An observation under the first edge enters neither a bin nor counted, so the
            // densities are scaled by the weight that was binned.
            if (obs[i] < edges[0]) continue;
            // upper_bound finds the first edge above the value, so a bin holds its lower edge but
            // not its upper one. With edges -1, 1, 3, 5 the value 1 finds index 2 and goes to bin
            // 1, from 1 to 3. The value 5 lies on the last edge, gets index 4, which exceeds G =
            // 3, and is put in the last bin.
            std::size_t k = static_cast<std::size_t>(std::upper_bound(edges.begin(), edges.end(), obs[i]) - edges.begin());
            k = k > G ? G - 1 : k - 1;
            density[k] += obsWeight[i];
            counted += obsWeight[i];
        }
        // COUNTS leaves the plain sums of weights. Otherwise division by bin width and binned
        // weight makes the bar areas add up to 1, and if nothing was binned the densities are 0.
        if (!counts)
            for (std::size_t k = 0; k < G; ++k)
                density[k] = counted > 0 ? density[k] / ((edges[k + 1] - edges[k]) * counted) : 0.0;
    } else {
        h = Bandwidth(p, kDenBandwidth, kDenSmoothing, sorted);
        // KernelValue need not integrate to 1, so its integral c enters the divisor of the
        // density.
        const double c = KernelIntegral(type);
        for (std::size_t k = 0; k < G; ++k) {
            double s = 0.0, ds = 0.0;
            for (std::size_t i = 0; i < obs.size(); ++i) {
                // u is the distance in bandwidths: an observation at 5, a grid point at 4 and h =
                // 0.5 give u = 2.
                const double u = (obs[i] - grid[k]) / h, K = KernelValue(type, u);
                s += obsWeight[i] * K;
                // The derivative is taken with respect to the grid point. As u falls when the grid
                // point rises, the sum collects minus the slope of the kernel, which is u * K for
                // the Gaussian and the factor below times K for the logistic. Both are zero at u =
                // 0.
                if (type == kGaussian) ds += obsWeight[i] * u * K;
                if (type == kLogistic) ds += obsWeight[i] * (1.0 - 2.0 / (1.0 + std::exp(u))) * K;
            }
            density[k] = s / (c * h * totalWeight);
            // The second h comes from the chain rule, since u changes by 1 / h for a unit change
            // in the grid point.
            if (type == kGaussian) derivative[k] = ds / (2.5066282746310007 * h * h * totalWeight);
            if (type == kLogistic) derivative[k] = ds / (h * h * totalWeight);
        }
    }
    WriteAtGrid(p.SeriesNamed(5, true, "Using"), gridEntries, density, true);
    WriteAtGrid(p.OutputSeriesOption(kDenDerivatives), gridEntries, derivative, false);
    if (!histogram) SetScalarVariable("%EBW", h);

    if (!p.Switch(kDenPrint)) return;
    auto owned = std::make_unique<SPREADREPORT_TEMP>();
    SPREADREPORT& report = *owned;
    char title[160], name[64];
    BufPrintf(title, sizeof title, "Density Function for Series %s", SeriesLabel(series, name, sizeof name));
    report.SetTitle(title);
    report.PutTextSpan(0, 0, kReportLast, kCellLeft | kCellSpan, title);
    // This is both the number of columns before the density and the index of the density column
    // itself.
    const int valueColumns = histogram ? 2 : 1;
    if (histogram) {
        report.PutText(1, 0, kCellRight, "From");
        report.PutText(1, 1, kCellRight, "to");
    } else {
        report.PutText(1, 0, kCellRight, "Value");
    }
    report.PutText(1, valueColumns, kCellRight, "Density");
    for (std::size_t k = 0; k < G; ++k) {
        // Row 0 holds the title and row 1 the headings, so grid point k is on row k + 2 and the
        // last row is G + 1.
        const std::int64_t row = static_cast<std::int64_t>(k) + 2;
        if (histogram) {
            report.PutReal(row, 0, kCellRight, edges[k]);
            report.PutReal(row, 1, kCellRight, edges[k + 1]);
        } else {
            report.PutReal(row, 0, kCellRight, grid[k]);
        }
        report.PutReal(row, valueColumns, kCellRight, density[k]);
    }
    const std::int64_t last = static_cast<std::int64_t>(G) + 1;
    // The grid values and the densities can differ widely in size, so the two groups of columns
    // are formatted separately.
    report.SetCommonFormat(2, last, 0, valueColumns - 1, 8);
    report.SetCommonFormat(2, last, valueColumns, valueColumns, 8);
    // ShowReport takes over the report, so the reference to it must not be used after this call.
    ShowReport(std::move(owned));
}

// Keeps x and y together, so that sorting by x for the window methods carries y along.
struct Point {
    double x, y;
};

// Pairs the valid x and y values, settles the grid, then fits y at each grid point. Method 1 uses
// the full sample with kernel weights; the other two slide a window of k observations over the
// data sorted by x.
void InstrNpreg() {
    const InstructionView p;
    SERIES* ySeries = p.SeriesNamed(1, false, "Using");
    SERIES* xSeries = p.SeriesNamed(2, false, "Using");
    if (!ySeries || !xSeries) RaiseErrorHere(Msg::NoSeriesGiven);
    // The grid series is needed in both GRID modes: INPUT reads it, and AUTOMATIC writes the
    // generated points to it.
    SERIES* gridSeries = p.SeriesNamed(5, true, "Using");
    if (!gridSeries) RaiseErrorHere(Msg::RequiresParameter, "NPREG", "grid");
    SERIES* fitSeries = p.SeriesNamed(6, true, "Using");
    if (!fitSeries) RaiseErrorHere(Msg::RequiresParameter, "NPREG", "fit");
    EntryRange range = SeriesStatRange(p, 3, {ySeries, xSeries}, p.GivenCode(kNpregSample.smpl));
    const EntryArray<double> x = SeriesValues(xSeries, range.start, range.end);
    const EntryArray<double> y = SeriesValues(ySeries, range.start, range.end);
    const std::int64_t method = p.OptionInteger(kNpMethod);
    EntryArray<double> weights;
    // The window methods ignore WEIGHT, so the expression is not even evaluated for them.
    if (method == 1)
        if (ExpressionCode* code = p.GivenCode(kNpregSample.weight)) weights = EvaluateOverRange(range, code, kCheckNegative);
    std::vector<Point> obs;
    std::vector<double> obsWeight;
    for (Entry e = range.start; e <= range.end; ++e) {
        if (!RangeEntryUsable(range, e) || !IsValidValue(x[e]) || !IsValidValue(y[e])) continue;
        const double* w = weights.at(e);
        if (w && !IsValidValue(*w)) continue;
        obs.push_back({x[e], y[e]});
        obsWeight.push_back(w ? *w : 1.0);
    }
    if (obs.empty()) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    std::vector<double> sortedX(obs.size());
    for (std::size_t i = 0; i < obs.size(); ++i) sortedX[i] = obs[i].x;
    std::sort(sortedX.begin(), sortedX.end());

    std::vector<double> grid;
    std::vector<Entry> gridEntries;
    if (p.OptionInteger(kNpGrid) == 2) {
        InputGrid(gridSeries, grid, gridEntries);
    } else {
        const std::int64_t maxOption = p.OptionInteger(kNpMax);
        EvenGrid(sortedX.front(), sortedX.back(), maxOption >= 1 ? maxOption : 100, gridSeries, grid, gridEntries);
    }
    // Grid points for which no fit can be computed keep the missing value.
    std::vector<double> fit(grid.size(), MissingValue);
    if (method == 1) {
        const int type = static_cast<int>(p.OptionInteger(kNpType));
        const double h = Bandwidth(p, kNpBandwidth, kNpSmoothing, sortedX);
        for (std::size_t k = 0; k < grid.size(); ++k) {
            double num = 0.0, den = 0.0;
            for (std::size_t i = 0; i < obs.size(); ++i) {
                // The integral of the kernel is not needed here, because a constant factor would
                // cancel between num and den.
                const double w = obsWeight[i] * KernelValue(type, (obs[i].x - grid[k]) / h);
                num += w * obs[i].y;
                den += w;
            }
            // If no observation near the grid point gets a weight, den is 0 and the fit stays
            // missing.
            if (den != 0.0) fit[k] = num / den;
        }
        SetScalarVariable("%EBW", h);
    } else {
        double fraction = 0.5;
        // FRACTION must lie strictly between 0 and 1; another value draws a warning and the
        // default of 0.5 stands.
        if (const double* f = p.GivenReal(kNpFraction)) {
            if (*f > 0 && *f < 1)
                fraction = *f;
            else
                ReportWarning(Msg::RealValueNotAllowed, "FRACTION", *f, "in (0.0,1.0)");
        }
        // Sorting makes a window a contiguous run of obs. The weights in obsWeight are not moved
        // along, so they no longer match obs by position from here on.
        std::sort(obs.begin(), obs.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
        const std::size_t n = obs.size();
        // A window holds at least one point, so that every grid point has a neighbour.
        std::size_t k = static_cast<std::size_t>(static_cast<double>(n) * fraction);
        // Five observations with a fraction of 0.1 give 0.5, cut to 0 and raised to 1 here. As the
        // fraction is below 1, k cannot exceed n, so lo + k - 1 stays inside obs.
        if (k < 1) k = 1;
        // An input grid may be unsorted, but the window below moves just forward. The points are
        // therefore visited in ascending order through their indices, and each fit still lands at
        // its own index.
        std::vector<std::size_t> order(grid.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return grid[a] < grid[b]; });
        std::size_t lo = 0;
        for (std::size_t gi : order) {
            // The window slides right while the observation just past it is strictly nearer to g
            // than its first one. With x = 1, 2, 4, 8, k = 2 and g = 3, the value 4 is nearer than
            // 1, so lo becomes 1; then 8 is farther than 2, and the window stays at 2 and 4.
            const double g = grid[gi];
            while (lo + k < n && std::fabs(obs[lo + k].x - g) < std::fabs(g - obs[lo].x)) ++lo;
            if (method == 3) {
                double s = 0.0;
                for (std::size_t i = lo; i < lo + k; ++i) s += obs[i].y;
                fit[gi] = s / static_cast<double>(k);
                continue;
            }
            // Since x is sorted, the farthest point of the window is at one of its ends.
            const double D = std::max(std::fabs(g - obs[lo].x), std::fabs(obs[lo + k - 1].x - g));
            double S = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0;
            for (std::size_t i = lo; i < lo + k; ++i) {
                double w = 1.0;
                // The weight falls from 1 at g to 0 at distance D; halfway it is (1 - 0.125)
                // cubed, about 0.67. If D is 0 the whole window lies at g, and equal weights avoid
                // dividing zero by zero.
                if (D > 0) {
                    const double r = std::fabs(obs[i].x - g) / D, c = 1.0 - r * r * r;
                    w = c * c * c;
                }
                S += w;
                Sx += w * obs[i].x;
                Sy += w * obs[i].y;
                Sxx += w * obs[i].x * obs[i].x;
                Sxy += w * obs[i].x * obs[i].y;
            }
            // This is the determinant of the weighted least squares equations for a line. With
            // unit weights the points (1,2) and (3,6) give S = 2, Sx = 4, Sy = 8, Sxx = 10, Sxy =
            // 20 and det = 4, hence intercept 0, slope 2 and a fit of 4 at g = 2. If all weights
            // are zero, as for a single observation away from g, the fit stays missing.
            const double det = Sxx * S - Sx * Sx;
            // A window whose x values are all equal fits its weighted mean.
            if (det != 0.0)
                fit[gi] = (Sxx * Sy - Sxy * Sx + (Sxy * S - Sx * Sy) * g) / det;
            else if (S > 0)
                fit[gi] = Sy / S;
        }
    }
    WriteAtGrid(fitSeries, gridEntries, fit, true);
}

}  // namespace

std::span<const InstructionRecord> DensityInstructionRecords() {
    // The table is static, so the returned span remains valid after the function ends.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("DENSITY", kDensityOptions, "DENSITY(options) series start end grid density", InstrDensity),
        MakeInstructionRecord("NPREG", kNpregOptions, "NPREG(options) yseries xseries start end grid fit", InstrNpreg),
    };
    return kRecords;
}
