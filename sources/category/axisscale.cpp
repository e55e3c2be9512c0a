/*
 * Lays out axes with round tick steps, names a printf format for their labels and bins data over
 * them. The range is tried at several interval counts: each count gives a round unit, the ends are
 * snapped outward to whole multiples of it, and the tightest fit is stored in the AxisScale.
 * Labels and histograms then read that filled scale, so it has to be chosen before either is asked
 * for. On a log axis the stored ends are exponents, which labels raise back to the base and the
 * histogram matches by taking logarithms.
 */
#include "sources/category/axisscale.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "core/missing.h"
#include "sources/category/numformat.h"

namespace {

// The largest first tick (in units) the scale can hold without overflow.
constexpr double kMaxTicks = 4.0e18;

// The smallest 1, 2 or 5 times a power of ten that is at least r (r > 0).
double NiceUnitAtLeast(double r) {
    // Starts at the power of ten at or below r and climbs 1, 2, 5: for r = 0.7 the power is 0.1,
    // the units 0.1, 0.2 and 0.5 are too small, and the next round returns 1.
    double power = std::pow(10.0, std::floor(std::log10(r)));
    for (int round = 0; round < 3; ++round) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double u = m * power;
            // The relative slack keeps an r that rounding left just above 2 from jumping to 5.
            if (u >= r * (1.0 - 1e-12)) return u;
        }
        power *= 10.0;
    }
    return 10.0 * power;
}

struct Candidate {
    double unit;
    std::int64_t first;
    std::int64_t intervals;
};

// Snaps the low end down and the high end up to whole units: 3 to 97 at unit 20 gives first 0,
// last 5 and 5 intervals. On failure c is left untouched.
bool Fit(double low, double high, double unit, Candidate& c) {
    const double lo = low / unit, hi = high / unit;
    // Bounding both ends keeps the casts to int64 below in range; the negated test refuses NaN as
    // well.
    if (!(std::fabs(lo) < kMaxTicks && std::fabs(hi) < kMaxTicks)) return false;
    // A slack of a billionth of a unit keeps an end that lies on a tick on that tick.
    const double first = std::floor(lo + 1e-9);
    const double last = std::ceil(hi - 1e-9);
    c.unit = unit;
    c.first = static_cast<std::int64_t>(first);
    c.intervals = static_cast<std::int64_t>(last - first);
    if (c.intervals < 1) c.intervals = 1;
    return true;
}

void Store(const Candidate& c, AxisScale& scale) {
    scale.unit = c.unit;
    scale.first = c.first;
    scale.unitsPerInterval = 1;
    scale.intervals = static_cast<std::int32_t>(c.intervals);
    // The mantissa is the leading 1, 2 or 5 of the unit. A unit of 20 gets 4 subdivisions of 5,
    // while 10 and 50 get 5 subdivisions of 2 and 10.
    const double mantissa = c.unit / std::pow(10.0, std::floor(std::log10(c.unit) + 1e-12));
    scale.subdivisions = std::fabs(mantissa - 2.0) < 1e-6 ? 4 : 5;
}

void Fallback(AxisScale& scale) {
    scale.unit = 1.0;
    scale.first = 0;
    scale.unitsPerInterval = 1;
    scale.intervals = 1;
    scale.subdivisions = 5;
}

}  // namespace

bool ChooseAxisScale(double low, double high, int fewest, int most, AxisScale& scale, bool integerOnly) {
    if (!IsValidValue(low) || !IsValidValue(high)) {
        Fallback(scale);
        return false;
    }
    if (low > high) std::swap(low, high);
    if (scale.logBase > 1.0) {
        if (low <= 0.0) {
            scale.logBase = 1.0;
        } else {
            const double lb = std::log(scale.logBase);
            low = std::log(low) / lb;
            high = std::log(high) / lb;
            integerOnly = true;
            fewest = 1;
        }
    }
    // Tested after the logarithms, so equal ends on a log axis move apart by one power of the base
    // each way.
    if (low == high) {
        low -= 1.0;
        high += 1.0;
    }
    if (fewest < 1) fewest = 1;
    // The order matters: raising most to fewest first, capping it, then lowering fewest leaves 1
    // <= fewest <= most <= 1000.
    if (most < fewest) most = fewest;
    if (most > 1000) most = 1000;
    if (fewest > most) fewest = most;
    const double range = high - low;
    // Finite ends can still differ by an infinite amount, and equal ends too large for a change of
    // 1 to register leave a range of 0.
    if (!std::isfinite(range) || range <= 0.0) {
        Fallback(scale);
        return false;
    }
    bool found = false;
    Candidate best{};
    double bestScore = -1.0;
    Candidate widest{};
    bool haveWidest = false;
    // For 3 to 97 with 4 to 6 intervals, m = 4 gives unit 50 and just 2 intervals, which is
    // rejected; m = 5 gives unit 20 and scores 94/100; m = 6 gives unit 20 again and does not
    // replace it.
    for (int m = fewest; m <= most; ++m) {
        double unit = NiceUnitAtLeast(range / m);
        if (integerOnly && unit < 1.0) unit = 1.0;
        Candidate c;
        if (!Fit(low, high, unit, c)) continue;
        if (!haveWidest || c.unit > widest.unit) {
            widest = c;
            haveWidest = true;
        }
        if (c.intervals < fewest || c.intervals > most) continue;
        const double score = range / (static_cast<double>(c.intervals) * c.unit);
        if (score > bestScore) {
            best = c;
            bestScore = score;
            found = true;
        }
    }
    if (!found) {
        if (!haveWidest) {
            Fallback(scale);
            return false;
        }
        // No count in the bounds came out exactly: widen the unit until the ticks fit.
        Candidate c = widest;
        // The factor 1.5 moves the unit one rung at a time (1 to 2, 2 to 5, 5 to 10). If Fit
        // fails, c keeps the last unit that worked.
        for (int guard = 0; guard < 64 && c.intervals > most; ++guard) {
            if (!Fit(low, high, NiceUnitAtLeast(c.unit * 1.5), c)) break;
        }
        best = c;
    }
    Store(best, scale);
    return true;
}

const char* AxisLabelFormat(const AxisScale& scale, char* buffer) {
    double v[3] = {scale.LowEnd(), scale.Interval(), scale.HighEnd()};
    const double tiny = 100 * 1e-12 * std::fabs(scale.Interval());
    for (double& x : v) {
        // Snapping comes before the power, so an exponent that is zero but for rounding gives
        // exactly 1.
        if (std::fabs(x) <= tiny) x = 0.0;
        if (scale.logBase > 1.0) x = std::pow(scale.logBase, x);
    }
    NumberFormatState state(kNoWidthLimit);
    for (double x : v) state.Add(x);
    if (!IsValidValue(v[0]) || !IsValidValue(v[2]) || state.integerDigits > 15 ||
        (state.decimals >= 12 && std::fabs(v[1]) < 1e-6)) {
        std::snprintf(buffer, 20, "%%lg");
        return buffer;
    }
    std::snprintf(buffer, 20, "%%.%dlf", state.decimals);
    return buffer;
}

std::int64_t HistogramCounts(const AxisScale& scale, const double* values, std::int64_t count, std::int64_t* counts) {
    const std::int64_t bins = scale.intervals > 0 ? scale.intervals : 0;
    for (std::int64_t b = 0; b < bins; ++b) counts[b] = 0;
    if (bins == 0 || !values) return 0;
    const double low = scale.LowEnd();
    const double step = scale.Interval();
    if (!(step > 0)) return 0;
    const double slack = 1e-9 * step;
    std::int64_t largest = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        double x = values[i];
        if (!IsValidValue(x)) continue;
        if (scale.logBase > 1.0) {
            if (x <= 0) continue;
            x = std::log(x) / std::log(scale.logBase);
        }
        const double pos = (x - low) / step;
        // Positions are in intervals, so the slack is a billionth of an interval beyond either
        // end.
        if (pos < -slack / step || pos > bins + slack / step) continue;
        std::int64_t b = static_cast<std::int64_t>(std::floor(pos));
        // The clamps catch what the slack let through and the high end itself: with 5 bins of 20
        // from 0, the value 20 goes to bin 1 and 100 to bin 4.
        if (b < 0) b = 0;
        if (b >= bins) b = bins - 1;
        if (++counts[b] > largest) largest = counts[b];
    }
    return largest;
}
