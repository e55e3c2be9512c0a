// MVSTATS: statistics of a moving window of entries (trailing, or centred on the entry):
// mean, variance, minimum, maximum, median, interquartile range and fractiles, each into a
// series of its own. The window's values are kept in an order-statistic tree, so that each
// entry costs O(log W) whatever the statistic.
#include "tsstats/registration.h"

#include <cmath>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <functional>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/view.h"
#include "sources/himemory/himemory.h"
#include "tsstats/seriesjob.h"
#include "tsstats/statcommon.h"

namespace {


// Computes the requested statistics in one sweep over the range. InstrMvstats copies what the
// windows can read into a buffer, applying the extension rule as it copies, then slides the window
// one entry at a time. Two separate states follow the window, a set of running sums and an ordered
// tree, and each is kept up only if a requested statistic needs it. Results collect in work arrays
// and go to the output series after the sweep, so writing them cannot change a value still to be
// read.
constexpr OptionDescriptor kOptions[] = {
    {"WIDTH", OptionKind::Integer, 0, nullptr, 5},
    {"CENTERED", OptionKind::Switch, 0, nullptr, 0},
    {"EXTEND", OptionKind::Choice, 0, "ZERO REPEAT RESCALE SHORT", 0, {}, nullptr, "ZEROS SHORTEN"},
    {"MEAN", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "MEANS"},
    {"VARIANCE", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "VARIANCES"},
    {"MINIMUM", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "MINIMUMS"},
    {"MAXIMUM", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "MAXIMUMS"},
    {"MEDIAN", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "MEDIANS"},
    {"IQR", OptionKind::Object, kTypeSeriesReal, nullptr, 0, {}, "IQRANGES"},
    {"FRACTILES", OptionKind::Expression, 0, nullptr, 0},
    {"RESULTS", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
};
constexpr auto kOptWidth = OptionIndex(kOptions, "WIDTH");
constexpr auto kOptCentered = OptionIndex(kOptions, "CENTERED");
constexpr auto kOptExtend = OptionIndex(kOptions, "EXTEND");
constexpr auto kOptMean = OptionIndex(kOptions, "MEAN");
constexpr auto kOptVariance = OptionIndex(kOptions, "VARIANCE");
constexpr auto kOptMinimum = OptionIndex(kOptions, "MINIMUM");
constexpr auto kOptMaximum = OptionIndex(kOptions, "MAXIMUM");
constexpr auto kOptMedian = OptionIndex(kOptions, "MEDIAN");
constexpr auto kOptIqr = OptionIndex(kOptions, "IQR");
constexpr auto kOptFractiles = OptionIndex(kOptions, "FRACTILES");
constexpr auto kOptResults = OptionIndex(kOptions, "RESULTS");

// The order follows the EXTEND words, because InstrMvstats casts the option's number straight to
// these values; 0 is the default when the option is absent.
enum Extend { kNone = 0, kZero, kRepeat, kRescale, kShort };

// The values of the window by (value, position), so that equal values stay apart.
using OrderTree = __gnu_pbds::tree<std::pair<double, Entry>, __gnu_pbds::null_type, std::less<std::pair<double, Entry>>,
                                   __gnu_pbds::rb_tree_tag, __gnu_pbds::tree_order_statistics_node_update>;

// Fractile p of the j values in order: position (j - 1) p counted from 0, interpolated.
double Fractile(const OrderTree& tree, double p) {
    // Four values 1, 2, 3, 4 with p 0.25 give position 0.75, so low is 0 and the result is 1 +
    // 0.75 (2 - 1) = 1.75. With five values and p 0.5 the position is 2 and the third value comes
    // back as it is.
    const auto j = static_cast<std::int64_t>(tree.size());
    if (j == 0) return MissingValue;
    // The small addition keeps a product that rounding leaves just under a whole number from being
    // floored to the rank below; the 1e-9 test further down then keeps it out of the
    // interpolation.
    const double position = static_cast<double>(j - 1) * p + 1e-10;
    auto low = static_cast<std::int64_t>(std::floor(position));
    low = std::min<std::int64_t>(std::max<std::int64_t>(low, 0), j - 1);
    const double fraction = position - static_cast<double>(low);
    const double a = tree.find_by_order(static_cast<std::size_t>(low))->first;
    if (low + 1 >= j || fraction <= 1e-9) return a;
    const double b = tree.find_by_order(static_cast<std::size_t>(low + 1))->first;
    return a + (b - a) * fraction;
}

// The fractions of FRACTILES: one real, or every element of an array.
std::vector<double> Fractions(const InstructionView& p) {
    std::vector<double> out;
    ExpressionCode* code = p.GivenCode(kOptFractiles);
    if (!code) return out;
    MemLevelScope level;
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    if (type == kTypeReal || type == kTypeInteger) {
        out.push_back(type == kTypeReal ? r.Real() : static_cast<double>(r.value));
    } else if (KindOf(static_cast<TypeCode>(type)) >= kKindVector && KindOf(static_cast<TypeCode>(type)) <= kKindSymmetric) {
        auto* m = r.Pointer<MATRIX>();
        if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        if (!m->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, "FRACTILES");
        const auto* v = static_cast<const double*>(m->data);
        out.assign(v, v + m->elementCount);
    } else {
        p.BadInput();
    }
    // Both ends are allowed: 0 gives the minimum of the window and 1 the maximum.
    for (double f : out)
        if (!IsValidValue(f) || f < 0.0 || f > 1.0) RaiseErrorHere(Msg::RealValueNotAllowed, "FRACTILES", f, "between 0 and 1");
    return out;
}

void InstrMvstats() {
    const InstructionView p;
    std::int64_t width = p.OptionInteger(kOptWidth);
    if (width < 1) width = 5;
    const bool centred = p.Switch(kOptCentered);
    const int extend = static_cast<int>(p.OptionInteger(kOptExtend));
    const Entry half = width / 2;
    // The window at t runs from t - L to t - R. Width 5 gives L 4 and R 0 when trailing, so t - 4
    // to t, and L 2 and R -2 when centred, so t - 2 to t + 2.
    const Entry L = centred ? half : width - 1;  // the oldest offset of the window
    const Entry R = centred ? -half : 0;         // the newest
    const SeriesJob job = ResolveSeriesJob(p, L, R, extend == kNone);
    const EntryRange& range = job.range;
    const Entry start = range.start, end = range.end;

    // The values the windows read, start - L .. end - R.
    const Entry first = start - L, last = end - R;
    // Range 10 to 20 with a trailing width of 5 needs entries 6 to 20, 15 values; centred it needs
    // 8 to 22.
    std::vector<double> values(static_cast<std::size_t>(last - first + 1));
    const EntryArray<double>& x = job.source->Storage();
    for (Entry e = first; e <= last; ++e) {
        double v = MissingValue;
        // Without an extension, entries outside the range are read from the source too; with one,
        // the branches below make them up. RESCALE and SHORT have no branch, so their outside
        // entries stay missing and the windows at the ends hold fewer values.
        if (extend == kNone || (e >= start && e <= end)) {
            const double* d = x.at(e);
            v = RangeEntryUsable(range, e) && d ? *d : MissingValue;
        } else if (extend == kZero) {
            v = 0.0;
        } else if (extend == kRepeat) {
            const double* d = x.at(e < start ? start : end);
            v = d ? *d : MissingValue;
        }
        values[static_cast<std::size_t>(e - first)] = v;
    }
    auto valueAt = [&](Entry e) { return values[static_cast<std::size_t>(e - first)]; };

    SERIES* mean = p.OutputSeriesOption(kOptMean);
    SERIES* variance = p.OutputSeriesOption(kOptVariance);
    SERIES* minimum = p.OutputSeriesOption(kOptMinimum);
    SERIES* maximum = p.OutputSeriesOption(kOptMaximum);
    SERIES* median = p.OutputSeriesOption(kOptMedian);
    SERIES* iqr = p.OutputSeriesOption(kOptIqr);
    const std::vector<double> fractions = Fractions(p);
    std::vector<SERIES*> fractileSeries;
    if (!fractions.empty()) {
        if (p.OptionGiven(kOptResults)) {
            auto* results = p.OptionObject<MATRIX>(kOptResults);
            if (!results) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
            SERIES** series = ArrayElementPointers(results, static_cast<std::int64_t>(fractions.size()), 1);
            if (!series) AbandonInstruction();
            fractileSeries.assign(series, series + fractions.size());
        } else if (p.ParameterGiven(4)) {
            // A single series can hold one fractile, so only the first fraction is computed on
            // this path.
            fractileSeries.push_back(p.SeriesNamed(4, true, "Writing"));
        }
    }

    // Running sums for the mean and variance, the order tree for the rest; each window
    // differs from the last by the value that left and the one that entered.
    const bool sums = mean || variance;
    const bool order = minimum || maximum || median || iqr || !fractileSeries.empty();
    EntryArray<double> outMean = ZeroedWork(range), outVariance = ZeroedWork(range), outMin = ZeroedWork(range),
                       outMax = ZeroedWork(range), outMedian = ZeroedWork(range), outIqr = ZeroedWork(range);
    std::vector<EntryArray<double>> outFractiles;
    for (std::size_t k = 0; k < fractileSeries.size(); ++k) outFractiles.push_back(ZeroedWork(range));
    double n = 0.0, s1 = 0.0, s2 = 0.0;
    OrderTree tree;
    auto add = [&](Entry e) {
        const double v = valueAt(e);
        if (!IsValidValue(v)) return;
        if (sums) {
            n += 1.0;
            s1 += v;
            s2 += v * v;
        }
        if (order) tree.insert({v, e});
    };
    // Must undo add exactly. The buffer does not change during the sweep, so the value that leaves
    // is the same double that entered, and the pair of value and entry finds its own node even
    // among equal values.
    auto remove = [&](Entry e) {
        const double v = valueAt(e);
        if (!IsValidValue(v)) return;
        if (sums) {
            n -= 1.0;
            s1 -= v;
            s2 -= v * v;
        }
        if (order) tree.erase({v, e});
    };
    // Fills the window of the first entry, which is why the loop below does not slide at start.
    for (Entry e = start - L; e <= start - R; ++e) add(e);
    for (Entry t = start; t <= end; ++t) {
        if (t > start) {
            // Moving to t drops the entry just older than the new window and takes in its newest
            // one: with a trailing width of 5, t = 20 removes 15 and adds 20.
            remove(t - 1 - L);
            add(t - R);
        }
        if (sums) {
            outMean[t] = n >= 1.0 ? s1 / n : MissingValue;
            // Sample variance from the sums: 1, 2, 3 give s1 6, s2 14 and (14 - 36 / 3) / 2 = 1.
            // The divisor needs two valid values, and the floor at zero catches a tiny negative
            // left by rounding.
            outVariance[t] = n >= 2.0 ? std::max(0.0, (s2 - s1 * s1 / n) / (n - 1.0)) : MissingValue;
        }
        if (order) {
            // begin and rbegin may not be dereferenced on an empty tree, and the interquartile
            // range must not subtract one missing code from another. Fractile makes the empty
            // check itself.
            const bool any = !tree.empty();
            if (minimum) outMin[t] = any ? tree.begin()->first : MissingValue;
            if (maximum) outMax[t] = any ? tree.rbegin()->first : MissingValue;
            if (median) outMedian[t] = Fractile(tree, 0.5);
            if (iqr) outIqr[t] = any ? Fractile(tree, 0.75) - Fractile(tree, 0.25) : MissingValue;
            for (std::size_t k = 0; k < outFractiles.size(); ++k) outFractiles[k][t] = Fractile(tree, fractions[k]);
        }
    }
    WriteShifted(mean, job, outMean);
    WriteShifted(variance, job, outVariance);
    WriteShifted(minimum, job, outMin);
    WriteShifted(maximum, job, outMax);
    WriteShifted(median, job, outMedian);
    WriteShifted(iqr, job, outIqr);
    for (std::size_t k = 0; k < outFractiles.size(); ++k) WriteShifted(fractileSeries[k], job, outFractiles[k]);
}

}  // namespace

std::span<const InstructionRecord> MvstatsInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("MVSTATS", kOptions, "MVSTATS(options) series start end fractile newstart", InstrMvstats),
    };
    return kRecords;
}
