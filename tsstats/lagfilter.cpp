/*
 * Builds linear filters as parallel lists of lags and weights, and applies them to series as y[t]
 * = sum of weight times x[t - lag], so a positive lag looks back and a negative one looks ahead.
 * The builders cover differences, moving averages, fixed smoothing weights, user vectors and
 * equations, and they share LagFilter::Add. Two routines apply a filter: one gives a missing value
 * when a term is missing, the other can reweight the terms that remain. Hodrick-Prescott
 * smoothing, removal of seasonal means and fractional differencing work on the data directly,
 * without a LagFilter.
 */
#include "tsstats/lagfilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "language/cards.h"
#include "numeric/cholesky.h"
#include "numeric/fft.h"
#include "numeric/lu.h"
#include "numeric/matops.h"
#include "tsmodels/ssm.h"

// The first term sets both bounds, because starting them from 0 would be wrong for a filter whose
// lags run from 3 to 5. A repeated lag is kept as a separate term, and the terms simply add up
// when the filter is applied.
void LagFilter::Add(Entry lag, double weight) {
    if (lags.empty()) {
        highestLag = lowestLag = lag;
    } else {
        highestLag = std::max(highestLag, lag);
        lowestLag = std::min(lowestLag, lag);
    }
    lags.push_back(lag);
    weights.push_back(weight);
}

// Expands (1 - L)^d (1 - L^s)^sd, with c and g running through the signed binomial coefficients of
// the two factors. For d = 1, sd = 1, s = 12 the terms are lags 0, 12, 1, 13 with weights 1, -1,
// -1, 1. With d = sd = 0 the result is the identity filter.
LagFilter BuildDifferenceFilter(int d, int sd, int s) {
    LagFilter f;
    double c = 1.0;
    for (int i = 0; i <= d; ++i) {
        double g = 1.0;
        for (int j = 0; j <= sd; ++j) {
            f.Add(static_cast<Entry>(i) + static_cast<Entry>(j) * s, c * g);
            g = g * (j - sd) / (j + 1);
        }
        // Steps to the next coefficient without factorials: for d = 2, c goes 1, then 1 * (-2) / 1
        // = -2, then -2 * (-1) / 2 = 1.
        c = c * (i - d) / (i + 1);
    }
    return f;
}

// Convolves two averages of widths m1 and m2 and scales the result to sum to 1. Widths 12 and 1
// give 13 terms, 1/24 at the ends and 1/12 between; widths 2 and 12 give the same weights. An m1
// of 0 or less gives the identity filter.
LagFilter CentredMovingAverage(std::int64_t m1, std::int64_t m2) {
    LagFilter f;
    m1 = std::max<std::int64_t>(m1, 0);
    m2 = std::max<std::int64_t>(m2, 1);
    if (m1 == 0) {
        f.Add(0, 1.0);
        return f;
    }
    // The factors of one average: 1 each, or a 2 x m average (m + 1 terms, halves at the ends)
    // when the widths differ in parity and this one is even.
    auto factors = [&](std::int64_t m, std::int64_t other) {
        std::vector<double> v;
        if ((m % 2) == (other % 2)) {
            v.assign(static_cast<std::size_t>(m), 1.0);
        } else if (m % 2 == 0) {
            v.assign(static_cast<std::size_t>(m + 1), 1.0);
            v.front() = v.back() = 0.5;
        } else {
            v.assign(static_cast<std::size_t>(m), 1.0);
        }
        return v;
    };
    const std::vector<double> a = factors(m1, m2), b = factors(m2, m1);
    // The count is odd in both cases: equal parities give m1 + m2 - 1, and unequal ones gain a
    // term from the widened even average. That is what lets the filter centre exactly on lag 0.
    const auto n = static_cast<std::int64_t>(a.size() + b.size() - 1);
    std::vector<double> w(static_cast<std::size_t>(n), 0.0);
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j) {
            w[i + j] += a[i] * b[j];
            sum += a[i] * b[j];
        }
    const std::int64_t half = (n - 1) / 2;
    for (std::int64_t i = 0; i < n; ++i) f.Add(i - half, w[static_cast<std::size_t>(i)] / sum);
    return f;
}

// Closed form of the Henderson weights for an odd number of terms n. For n = 5, k is 4 and the
// weights come to about -0.073, 0.294, 0.559, 0.294, -0.073, which sum to 1.
LagFilter HendersonWeights(std::int64_t n) {
    LagFilter f;
    const double k = static_cast<double>((n + 3) / 2);
    const double k2 = k * k;
    const double denominator =
        (8.0 / 315.0) * k * (k2 - 1.0) * (4.0 * k2 - 1.0) * (4.0 * k2 - 9.0) * (4.0 * k2 - 25.0);
    const std::int64_t first = -((n - 1) / 2);
    for (std::int64_t i = 0; i < n; ++i) {
        const auto j = static_cast<double>(first + i);
        const double j2 = j * j;
        // The last three factors vanish at |j| = k + 1, k and k - 1, the first three positions
        // outside the window (5, 4 and 3 when n = 5), so the weights taper smoothly to zero there.
        const double w = (3.0 * k2 - 16.0 - 11.0 * j2) * ((k + 1.0) * (k + 1.0) - j2) * (k2 - j2) *
                         ((k - 1.0) * (k - 1.0) - j2);
        f.Add(first + i, w / denominator);
    }
    return f;
}

// The tables hold one half, from the outer end to the centre, and the loop mirrors it. The full
// sets sum to 320 and 350, hence the scales. An n other than 21 gives the 15-term filter.
LagFilter SpencerWeights(std::int64_t n) {
    static const double k15[] = {-3, -6, -5, 3, 21, 46, 67, 74};
    static const double k21[] = {-1, -3, -5, -5, -2, 6, 18, 33, 47, 57, 60};
    const bool wide = n == 21;
    const double* half = wide ? k21 : k15;
    const std::int64_t terms = wide ? 21 : 15, b = terms / 2;
    const double scale = wide ? 350.0 : 320.0;
    LagFilter f;
    // Past the centre the index runs back: with 15 terms, i = 8 reads element 14 - 8 = 6, which is
    // 67, the same as i = 6.
    for (std::int64_t i = 0; i < terms; ++i) f.Add(i - b, half[i <= b ? i : terms - 1 - i] / scale);
    return f;
}

// Averages the current entry and the width - 1 before it: width 4 puts 0.25 on lags 0 to 3. Widths
// below 1 are taken as 1, which leaves the series unchanged.
LagFilter OneSidedAverage(std::int64_t width) {
    const std::int64_t k = std::max<std::int64_t>(width, 1);
    LagFilter f;
    for (std::int64_t i = 0; i < k; ++i) f.Add(i, 1.0 / static_cast<double>(k));
    return f;
}

// A centred vector lists the middle weight first and then one side, which is used for both. With
// unit set, {2, 1} becomes 0.5 at lag 0 and 0.25 at lags 1 and -1.
LagFilter FilterFromWeightVector(MATRIX* vector, const char* name, bool centred, bool unit) {
    if (!vector) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!vector->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, name);
    const auto* v = static_cast<const double*>(vector->data);
    const std::int64_t c = vector->elementCount;
    LagFilter f;
    if (!centred) {
        for (std::int64_t i = 0; i < c; ++i) f.Add(i, v[i]);
    } else if (c > 0) {
        f.Add(0, v[0]);
        for (std::int64_t i = 1; i < c; ++i) {
            f.Add(i, v[i]);
            f.Add(-i, v[i]);
        }
    }
    if (unit) {
        // The sum is taken over the finished filter, so mirrored weights count twice. It must not
        // be zero.
        double sum = 0.0;
        for (double w : f.weights) sum += w;
        for (double& w : f.weights) w /= sum;
    }
    return f;
}

// Takes the filter from two supplementary cards, lags then weights, when there is no equation, and
// otherwise from the terms of the equation. Either way a filter that would have no terms becomes
// the identity.
LagFilter BuildFilterWeights(const EQUATION* equation) {
    LagFilter f;
    if (!equation) {
        int count = 0;
        const auto* lags = static_cast<const std::int64_t*>(ReadSupplementaryCard(kTypeInteger, 0, &count, false));
        int weightCount = 0;
        const auto* weights = static_cast<const double*>(ReadSupplementaryCard(kTypeReal, count, &weightCount, false));
        bool allPositive = count > 0;
        for (int i = 0; i < count; ++i) allPositive = allPositive && lags[i] > 0;
        // When the listed lags are all positive, the current entry enters with weight 1: lag 1
        // with weight -0.5 gives x[t] - 0.5 x[t-1]. Listing lag 0 or a lead turns this off.
        if (allPositive) f.Add(0, 1.0);
        for (int i = 0; i < count && i < weightCount; ++i) f.Add(lags[i], weights[i]);
        if (f.lags.empty()) f.Add(0, 1.0);
        return f;
    }
    if (!EQUATION::CheckDefined(equation, true)) AbandonInstruction();
    const double* coefficients = equation->Coefficients();
    const SERIES* series = nullptr;
    bool autoregression = false;
    for (std::int64_t k = 0; k < equation->termCount; ++k) {
        const EquationTerm& term = equation->terms[k];
        if (IsConstantTerm(term.ref)) continue;
        if (!series) {
            series = term.ref.series;
            // An equation that explains a series by its own lags is turned into the filter that
            // yields its residual, before the constant. A coefficient of 0.9 on lag 1 gives
            // weights 1 and -0.9. With another series on the right, the coefficients are used as
            // they are.
            autoregression = series && series == equation->dependent;
            if (autoregression) f.Add(0, 1.0);
        } else if (term.ref.series != series) {
            RaiseErrorHere(Msg::TermsOfEquationUseMore);
        }
        f.Add(term.lag, autoregression ? -coefficients[k] : coefficients[k]);
    }
    if (f.lags.empty()) f.Add(0, 1.0);
    return f;
}

namespace {

// True when entry t - lag lies in t's individual on a panel calendar (always otherwise).
bool SameIndividualAt(Entry t, Entry lag, const CalendarInfo* calendar) {
    if (!calendar || !IsPanel(*calendar) || calendar->entriesPerIndividual <= 0) return true;
    const Entry P = calendar->entriesPerIndividual;
    // Entries count from 1, so (t - 1) % P is the place within the individual, from 0. With P = 10
    // and t = 12, lag 1 gives place 0 and is accepted, while lag 2 gives -1 and would reach the
    // previous individual. The upper bound does the same for leads.
    const Entry position = (t - 1) % P - lag;
    return position >= 0 && position < P;
}

// An entry outside the array reads as missing, so callers need no bounds check of their own.
double Value(const EntryArray<double>& x, Entry e) {
    const double* v = x.at(e);
    return v ? *v : MissingValue;
}

// A store outside the array is dropped silently.
void Store(const EntryArray<double>& y, Entry e, double v) {
    if (double* d = y.at(e)) *d = v;
}

}  // namespace

// One missing term makes the result missing. Terms may come from before or after the range as long
// as x holds them. Results are stored while later entries are still to be computed, so x and y
// need separate storage if the filter has positive lags.
void ApplyLagFilter(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                    const LagFilter& filter, const CalendarInfo* calendar) {
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) {
            Store(y, t, MissingValue);
            continue;
        }
        double sum = 0.0;
        for (std::size_t k = 0; k < filter.lags.size(); ++k) {
            const Entry lag = filter.lags[k];
            const double v = SameIndividualAt(t, lag, calendar) ? Value(x, t - lag) : MissingValue;
            if (!IsValidValue(v)) {
                sum = MissingValue;
                break;
            }
            sum += filter.weights[k] * v;
        }
        Store(y, t, sum);
    }
}

namespace {

// New weights for the usable terms (mode 2 to 4) given the full filter.
void Reweight(const LagFilter& filter, const std::vector<char>& usable, std::vector<double>& weights,
              const std::vector<Entry>& lags, MissingTermMode mode, double ratio) {
    const std::size_t u = lags.size();
    // Scales the remaining weights back to the original total. If 0.25, 0.5, 0.25 loses an end
    // term, the factor is 1 / 0.75 and the others become 1/3 and 2/3.
    if (mode == MissingTermMode::Rescale) {
        double all = 0.0, part = 0.0;
        for (double w : filter.weights) all += w;
        for (double w : weights) part += w;
        for (double& w : weights) w *= all / part;
    } else if (mode == MissingTermMode::Nearest) {
        // Hands the weight of a lost term to the usable lag closest to it, split equally on a tie.
        // If lags -1, 0, 1 carry 0.25, 0.5, 0.25 and lag 0 is lost, both neighbours are at
        // distance 1 and end with 0.5.
        for (std::size_t k = 0; k < filter.lags.size(); ++k) {
            if (usable[k]) continue;
            Entry best = -1;
            for (Entry lag : lags) {
                const Entry d = std::abs(lag - filter.lags[k]);
                if (best < 0 || d < best) best = d;
            }
            std::int64_t q = 0;
            for (Entry lag : lags) q += std::abs(lag - filter.lags[k]) == best;
            for (std::size_t i = 0; i < u; ++i)
                if (std::abs(lags[i] - filter.lags[k]) == best) weights[i] += filter.weights[k] / static_cast<double>(q);
        }
    } else if (mode == MissingTermMode::MinimumRevision) {
        // Minimise sum (w' - w)^2 + f (sum lag w')^2 subject to sum w' = 1.
        const double f = 4.0 / (std::numbers::pi * ratio * ratio);
        // The extra row and column carry the constraint, and the extra unknown is its Lagrange
        // multiplier, which is dropped after the solve.
        const std::size_t m = u + 1;
        std::vector<double> A(m * m, 0.0), b(m, 0.0), scales(m);
        std::vector<long> pivots(m);
        for (std::size_t i = 0; i < u; ++i) {
            for (std::size_t j = 0; j < u; ++j)
                A[j * m + i] = (i == j ? 1.0 : 0.0) + f * static_cast<double>(lags[i]) * static_cast<double>(lags[j]);
            A[u * m + i] = A[i * m + u] = 1.0;
            b[i] = weights[i];
        }
        b[u] = 1.0;
        // If the system cannot be solved, the weights stay as they came in.
        if (DecomposeLU(A.data(), static_cast<long>(m), pivots.data(), scales.data(), nullptr) &&
            SolveLU(A.data(), b.data(), static_cast<long>(m), pivots.data(), scales.data(), 0))
            for (std::size_t i = 0; i < u; ++i) weights[i] = b[i];
    }
}

}  // namespace

// Terms outside the range count as missing even if x holds them, so the ends of the range are
// reweighted as well. In Drop mode the usable terms are summed with their original weights.
void ApplyFilterWithMissing(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                            const LagFilter& filter, const CalendarInfo* calendar, MissingTermMode mode, double ratio) {
    const std::size_t count = filter.lags.size();
    std::vector<char> usable(count);
    std::vector<Entry> lags;
    std::vector<double> weights, values;
    lags.reserve(count);
    weights.reserve(count);
    values.reserve(count);
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) {
            Store(y, t, MissingValue);
            continue;
        }
        lags.clear();
        weights.clear();
        values.clear();
        double sum = 0.0;
        for (std::size_t k = 0; k < count; ++k) {
            const Entry e = t - filter.lags[k];
            const double v = e >= range.start && e <= range.end && SameIndividualAt(t, filter.lags[k], calendar)
                                 ? Value(x, e)
                                 : MissingValue;
            // This vector is indexed like the full filter, while lags, weights and values hold
            // just the usable terms in matching positions. Reweight relies on both layouts.
            usable[k] = IsValidValue(v);
            if (!usable[k]) continue;
            sum += filter.weights[k] * v;
            lags.push_back(filter.lags[k]);
            weights.push_back(filter.weights[k]);
            values.push_back(v);
        }
        // Must come before Reweight, which needs at least one usable term to rescale or to pass
        // weight to.
        if (lags.empty()) {
            Store(y, t, MissingValue);
            continue;
        }
        if (lags.size() < count && mode != MissingTermMode::Drop) {
            Reweight(filter, usable, weights, lags, mode, ratio);
            sum = 0.0;
            for (std::size_t i = 0; i < lags.size(); ++i) sum += weights[i] * values[i];
        }
        Store(y, t, sum);
    }
}

namespace {

// Observation callback for the smoother: a null pointer marks an entry without data.
const double* HpObservation(Entry entry, void* argument) {
    const auto& x = *static_cast<const EntryArray<double>*>(argument);
    const double* v = x.at(entry);
    return v && IsValidValue(*v) ? v : nullptr;
}

}  // namespace

// Obtains the trend by Kalman smoothing. The state is the trend now and one entry earlier, moved
// on by 2 * now - earlier plus a shock of variance 1, and the observation noise has variance
// lambda, so lambda is the ratio of the two variances.
bool HodrickPrescottFilter(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                           double lambda) {
    if (range.end < range.start) return false;
    static const double kTransition[] = {2.0, 1.0, -1.0, 0.0};  // [[2, -1], [1, 0]] column-major
    static const double kShock[] = {1.0, 0.0, 0.0};             // the shock enters the trend only
    static const double kLoading[] = {1.0, 0.0};
    StateSpaceModel m;
    StateSpaceAllocate(m, 2, 0, 1, 1);
    double noise = lambda;
    m.A = {ConstantMatrixCallback, const_cast<double*>(kTransition)};
    m.SW = {ConstantMatrixCallback, const_cast<double*>(kShock)};
    m.C = {ConstantMatrixCallback, const_cast<double*>(kLoading)};
    m.SV = {ConstantMatrixCallback, &noise};
    m.Y = {HpObservation, const_cast<EntryArray<double>*>(&x)};
    m.varianceMode = kVarianceConcentrated;
    // The trend has two unit roots and so no finite starting variance, hence the diffuse start.
    m.presampleMode = kPresampleDiffuse;
    m.likelihoodStart = range.start;
    std::vector<double> states(static_cast<std::size_t>(2 * (range.end - range.start + 1)), MissingValue);
    // The model keeps pointers to slots, states and noise, so these locals must stay alive until
    // Smooth has run.
    EntryStorage slots{range.start, 2, states.data()};
    m.states = {EntrySlotCallback, &slots};
    EntryRange all;
    all.start = range.start;
    all.end = range.end;
    m.Smooth(all);
    if (m.observationSum < 1.0) return false;
    // The two states of an entry are stored side by side, and the even slot is the current trend.
    // The test is on the range and not on x, so an entry with missing data can still get a trend
    // value.
    for (Entry t = range.start; t <= range.end; ++t)
        Store(y, t, RangeEntryUsable(range, t) ? states[static_cast<std::size_t>(2 * (t - range.start))] : MissingValue);
    return true;
}

// Stores the residuals of a regression on one dummy per season and, on request, a linear trend.
// Seasons are counted from range.start rather than from the calendar. The level is removed as
// well, so a span of 1 without trend subtracts the overall mean.
void RemoveSeasonalMeans(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                         std::int64_t span, bool trend) {
    const std::int64_t s = std::max<std::int64_t>(span, 1);
    const std::int64_t k = s + (trend ? 1 : 0);  // regressors; x comes last
    std::vector<double> cross(static_cast<std::size_t>((k + 1) * (k + 2) / 2), 0.0), row(static_cast<std::size_t>(k + 1));
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        const double v = Value(x, t);
        if (!IsValidValue(v)) continue;
        std::fill(row.begin(), row.end(), 0.0);
        row[static_cast<std::size_t>((t - range.start) % s)] = 1.0;
        if (trend) row[static_cast<std::size_t>(s)] = static_cast<double>(t - range.start);
        row[static_cast<std::size_t>(k)] = v;
        // Adds the cross products of one row, with x as the last variable, so a single pass
        // collects what the regression needs.
        PackedAddOuter(cross.data(), row.data(), static_cast<long>(k + 1));
    }
    // The regressor block, inverted, times the regressor-x products.
    std::vector<double> block(cross.begin(), cross.begin() + k * (k + 1) / 2), xy(static_cast<std::size_t>(k)),
        beta(static_cast<std::size_t>(k));
    // In the packed triangle the row of x follows the regressor block. With 4 seasons and a trend
    // k is 5, the block takes elements 0 to 14 and the products with x are elements 15 to 19.
    for (std::int64_t i = 0; i < k; ++i) xy[static_cast<std::size_t>(i)] = cross[static_cast<std::size_t>(k * (k + 1) / 2 + i)];
    FactorInvertPacked(block.data(), static_cast<long>(k), kCholInverse, nullptr, nullptr);
    MulPackedVec(block.data(), xy.data(), beta.data(), static_cast<long>(k));
    for (Entry t = range.start; t <= range.end; ++t) {
        const double v = Value(x, t);
        if (!RangeEntryUsable(range, t) || !IsValidValue(v)) {
            Store(y, t, MissingValue);
            continue;
        }
        double fit = beta[static_cast<std::size_t>((t - range.start) % s)];
        if (trend) fit += static_cast<double>(t - range.start) * beta[static_cast<std::size_t>(s)];
        Store(y, t, v - fit);
    }
}

// Computes (1 - L)^delta x over the range with transforms, which costs about n log n steps rather
// than n squared.
void FractionalDifference(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                          double delta, double pad) {
    const Entry n = range.end - range.start + 1;
    if (n <= 0) return;
    // A plain copy, in which missing values stay missing instead of becoming pad.
    if (delta == 0.0) {
        for (Entry t = range.start; t <= range.end; ++t) Store(y, t, Value(x, t));
        return;
    }
    // The weights of (1 - L)^delta up to lag n - 1: pi_0 = 1, pi_k = pi_{k-1} (k - 1 - delta) / k.
    // They are convolved with the data through transforms of N >= 2n points, so the
    // circular convolution is the plain one: no weight reaches past the range's start, where
    // the values are taken as pad (added below through the weights that reach there).
    std::vector<double> pi(static_cast<std::size_t>(n));
    pi[0] = 1.0;
    // For delta = 0.4 the weights begin 1, -0.4, -0.4 * 0.6 / 2 = -0.12. For delta = 1 they are 1,
    // -1 and then 0, the ordinary first difference.
    for (Entry k = 1; k < n; ++k)
        pi[static_cast<std::size_t>(k)] = pi[static_cast<std::size_t>(k - 1)] * (static_cast<double>(k) - 1.0 - delta) / static_cast<double>(k);
    // Rounds log2(n) up, with slightly less than 1 added so that exact powers of two are not
    // raised. n = 100 gives p = 7 and N = 256; n = 64 gives p = 6 and N = 128.
    const auto p = static_cast<long>(std::floor(std::log2(static_cast<double>(n)) + 0.999999));
    const long N = 2L << p;
    const auto NN = static_cast<std::size_t>(N);
    std::vector<double> re(NN, 0.0), im(NN, 0.0), data(2 * NN), weights(2 * NN), out(2 * NN);
    // Unusable and missing entries enter as pad, because a missing value in the transform would
    // spread to the whole output.
    for (Entry t = range.start; t <= range.end; ++t)
        re[static_cast<std::size_t>(t - range.start)] = RangeEntryUsable(range, t) && IsValidValue(Value(x, t)) ? Value(x, t) : pad;
    MixedRadixFFT(re.data(), im.data(), data.data(), N);
    // Just the real part is refilled: im is still expected to be zero, so the transform must leave
    // its inputs unchanged.
    std::fill(re.begin(), re.end(), 0.0);
    std::copy(pi.begin(), pi.end(), re.begin());
    MixedRadixFFT(re.data(), im.data(), weights.data(), N);
    // The product, conjugated and divided by N, so that a second forward transform inverts.
    for (std::size_t j = 0; j < NN; ++j) {
        const std::complex<double> z = std::complex<double>(data[2 * j], data[2 * j + 1]) *
                                       std::complex<double>(weights[2 * j], weights[2 * j + 1]);
        re[j] = z.real() / static_cast<double>(N);
        im[j] = -z.imag() / static_cast<double>(N);
    }
    MixedRadixFFT(re.data(), im.data(), out.data(), N);
    // The presample of pad values: pad times the weights beyond the data, minus the sum of
    // the weights up to the lag that reaches the start (all the weights sum to 0).
    double partial = 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        partial += pi[static_cast<std::size_t>(t - range.start)];
        // Has the effect of differencing deviations from pad. With delta 0.4, pad 10 and data 12,
        // 13 the first result is 12 - 10 = 2 and the second is 13 - 0.4 * 12 - 10 * 0.6 = 2.2, the
        // same as 3 - 0.4 * 2. The output interleaves real and imaginary parts, hence the even
        // index.
        Store(y, t, out[static_cast<std::size_t>(2 * (t - range.start))] + (pad != 0.0 ? -pad * partial : 0.0));
    }
}
