/*
 * Settles which lag window or cluster sum a robust covariance uses, then builds its middle matrix
 * S from rows fetched through the work area. SetCovarianceOptions has to fill the options record
 * first, since the accumulators read their lags, weights, panel period or cluster index from
 * work.options. Each accumulator zeroes S, forms scores or cross products in the work area's
 * shared row buffers, and returns the number of entries used. S is packed by rows of the lower
 * triangle when the lag weights are symmetric, and is a full n x n matrix by columns otherwise.
 */
#include "regression/covariance.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/calendar.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/state.h"
#include "numeric/matops.h"
#include "regression/workarea.h"

// Indexed by window code plus one, so kWindowUser (-1) takes element 0 and kWindowParzen (4) takes
// element 5.
const char* const LagWindowNames[11] = {"User Input", "Flat", "Newey-West/Bartlett", "Newey-West/Bartlett",
                                        "Damped", "Parzen", "Quadratic Spectral", "Flat", "Panel Cluster",
                                        "White", "Flat"};

const char* LagWindowName(int code) {
    // kWindowClustered (-2) and kWindowDM2 (10) lie outside the table and get an empty name
    // instead of a read past its ends.
    if (code < -1 || code > 9) return "";
    return LagWindowNames[code + 1];
}

namespace {
// A result of 0 tells the accumulators that there are no boundaries between individuals to
// respect.
inline std::int64_t PanelPeriodOfCalendar() {
    return IsPanel(TheWorkspace().calendar) && TheWorkspace().calendar.entriesPerIndividual > 0
               ? TheWorkspace().calendar.entriesPerIndividual
               : 0;
}
}  // namespace

// The weight depends only on the distance i, so it is computed once and stored on both sides of
// the middle element. x divides by bandwidth + 1 so that lag L still has a positive Bartlett
// weight: with bandwidth 3, lags 0 to 3 get 1, 0.75, 0.5 and 0.25.
double* LagWindowWeights(std::int64_t L, double bandwidth, int window, double damping) {
    auto* w = static_cast<double*>(MemAllocTemp(2 * L + 1, sizeof(double)));
    constexpr double kSixPiFifths = 3.7699111843077517;
    constexpr double kPiSquared = 9.869604401089358;
    constexpr double kTwentyFiveTwelfths = 2.0833333333333335;
    for (std::int64_t i = 0; i <= L; ++i) {
        const double x = static_cast<double>(i) / (bandwidth + 1.0);
        double v = 1.0;
        switch (window) {
            case kWindowNewey:
            case kWindowBartlett:
            // The DM windows have no weights of their own for lags beyond 0; they take the
            // Bartlett weights, which keep S positive semidefinite.
            case kWindowDM1:
            case kWindowDM2:
                v = 1.0 - x;
                break;
            case kWindowDamped:
                v = std::pow(1.0 - x, damping);
                break;
            case kWindowParzen:
                // The two Parzen pieces meet at x = 0.5, where both give 0.25. The switch is made
                // on the integer lag: with L and bandwidth 4, lags 0 to 2 (x up to 0.4) use the
                // first piece and lags 3 and 4 the second.
                v = i <= L / 2 ? 1.0 - 6.0 * x * x * (1.0 - x) : 2.0 * std::pow(1.0 - x, 3);
                break;
            case kWindowQuadratic:
                // At lag 0 the formula would be 0/0; its limit is 1, which v already holds.
                if (x != 0.0) {
                    const double z = kSixPiFifths * x;
                    v = kTwentyFiveTwelfths / (kPiSquared * x * x) * (std::sin(z) / z - std::cos(z));
                }
                break;
            default:
                v = 1.0;
        }
        w[L + i] = v;
        w[L - i] = v;
    }
    return w;
}

// Clusters take precedence over an LWF vector, and that over the window code; the first two return
// early, so the window argument has no effect on them.
void SetCovarianceOptions(CovarianceOptions& o, const double* lags, int window, const MATRIX* lwf,
                          const double* damping, const EntryArray<double>& clusters, const EntryRange& range) {
    o = CovarianceOptions();
    o.damping = damping ? std::fabs(*damping) : 0.0;
    o.bandwidth = lags ? std::fabs(*lags) : 0.0;
    o.symmetric = 1;
    o.panelPeriod = PanelPeriodOfCalendar();
    if (clusters) {
        o.window = kWindowClustered;
        o.variant = kVariantClustered;
        o.clusters = clusters;
        // This keeps a pointer into the caller's range. AccumulateClusteredCovariance points its
        // own copy at the mask of the range it is given.
        o.membership.mask = &range.mask;
        o.membership.keys = clusters;
        o.clusterIndex = BuildGroupIndex(clusters, range);
        return;
    }
    o.window = window;
    std::int64_t N = range.end - range.start + 1;
    // In a panel no lag may cross into another individual, so the individual's length caps the
    // lags instead of the whole range.
    if (o.panelPeriod > 0 && N > o.panelPeriod) N = o.panelPeriod;
    if (lwf) {
        std::int64_t r = 0, c = 0;
        auto* data = static_cast<double*>(MATRIX::DataAndSize(const_cast<MATRIX*>(lwf), &r, &c));
        if (!data) return;
        const std::int64_t count = r * c;
        o.window = kWindowUser;
        // The middle element is lag 0: five values give lags = 2, with data[2] the weight of lag
        // 0.
        o.lags = (count - 1) / 2;
        // Compares each weight with its mirror image. One unequal pair is enough to make the score
        // and lag-window accumulators fill a full matrix, so S must then have room for n * n
        // values.
        for (std::int64_t i = 0; i < o.lags; ++i)
            if (data[2 * o.lags - i] != data[i]) o.symmetric = 0;
        // The vector is used in place and not copied, so the matrix has to outlive these options.
        o.weights = data;
        o.variant = kVariantScores;
        return;
    }
    switch (o.window) {
        // Quadratic spectral weights do not stop at the bandwidth, so every lag the data allow is
        // taken and the bandwidth only scales x.
        case kWindowQuadratic: o.lags = N > 0 ? N - 1 : 0; break;
        // Flat weights over all lags within an individual make the score sum equal, when no WEIGHT
        // is given, to the outer product of each individual's summed scores. Outside a panel only
        // lag 0 is left.
        case kWindowPanel: o.lags = o.panelPeriod > 0 ? o.panelPeriod - 1 : 0; break;
        case kWindowWhite: o.lags = 0; break;
        default: {
            // No lag reaches beyond the range: a larger LAGS is refused (it is checked as a
            // real, since it may be too large for an integer).
            const std::int64_t most = N > 0 ? N - 1 : 0;
            // The negated comparison also refuses a NaN bandwidth, which a plain greater-than test
            // would let through.
            if (!(o.bandwidth <= static_cast<double>(most))) {
                // Converting a double beyond the integer range is undefined, so such values are
                // reported as INT64_MAX.
                const std::int64_t given = o.bandwidth < 9.0e18 ? static_cast<std::int64_t>(o.bandwidth) : INT64_MAX;
                RaiseErrorHere(Msg::OutsideBounds, "LAGS", given, std::int64_t{0}, most);
            }
            o.lags = static_cast<std::int64_t>(o.bandwidth);
        }
    }
    // The damped weight is (1 - x) to the power of damping: power 0 makes every weight 1 and power
    // 1 gives Bartlett, so those cases take the simpler code. No window and no damping therefore
    // ends as flat.
    if (o.window == kWindowNone || o.window == kWindowDamped) {
        if (o.damping == 0.0) o.window = kWindowFlat;
        else if (o.damping == 1.0) o.window = kWindowBartlett;
        else o.window = kWindowDamped;
    }
    // With no lags the pointer stays null, and WeightOfLag then answers 1.
    if (o.lags != 0) o.weights = LagWindowWeights(o.lags, o.bandwidth, o.window, o.damping);
    o.variant = kVariantScores;
}

// ---------------------------------------------------------------------------------------

namespace {

// A null here counts as a spread of 1, so dividing by it changes nothing; WeightAt treats weights
// the same way.
inline double SpreadAt(const EntryRange& r, Entry t) {
    const double* s = r.spread.at(t);
    return s ? *s : 1.0;
}
inline double WeightAt(const EntryRange& r, Entry t) {
    const double* w = r.weight.at(t);
    return w ? *w : 1.0;
}
// Unlike a spread or weight, an absent value is passed on as missing and not replaced by a neutral
// number.
inline double ValueAt(const EntryArray<double>& a, Entry t) {
    const double* p = a.at(t);
    return p ? *p : MissingValue;
}
// Valid for k from -lags to lags; the offset puts lag 0 on the middle element.
inline double WeightOfLag(const CovarianceOptions& o, std::int64_t k) {
    return o.weights ? o.weights[o.lags + k] : 1.0;
}

// The score at t from the fetched row, in place: row u/s with residuals, else row/sqrt(s);
// less the centring vector, and with subtractMean also the mean score.
void FormScore(double* g, const EntryArray<double>& residuals, const RegressionWork& work, Entry t,
               const EntryRange& range, bool subtractMean) {
    const double s = SpreadAt(range, t);
    // Residual and row each carry one division by sqrt(s), hence the full s with residuals. For s
    // = 4 and a residual of 6 the factor is 1.5; without residuals it is 0.5.
    const double f = residuals ? ValueAt(residuals, t) / s : 1.0 / std::sqrt(s);
    for (std::int64_t i = 0; i < work.n; ++i) {
        g[i] *= f;
        if (work.centring) g[i] -= work.centring[i];
        if (subtractMean && work.meanScore) g[i] -= work.meanScore[i];
    }
}

void ZeroS(double* S, const RegressionWork& work, bool symmetric) {
    // The size has to match the layout the accumulator writes: for n = 3, 6 packed values or 9
    // full ones.
    const std::int64_t size = symmetric ? work.n * (work.n + 1) / 2 : work.n * work.n;
    for (std::int64_t i = 0; i < size; ++i) S[i] = 0.0;
}

}  // namespace

// Forms the weighted mean of the scores in DDouble sums. It uses work.row, leaving the
// accumulators' two buffers alone, and a total weight of zero gives a zero mean.
void RegressionWork::MeanScore(const EntryArray<double>& residuals, RegressionWork& work, const EntryRange& range) {
    if (!work.meanScore) return;
    std::vector<DDouble> sum(static_cast<std::size_t>(work.n));
    DDouble total;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!work.source.FetchRow(t, work.row)) continue;
        // The mean must not be subtracted here, since work.meanScore is what this pass is about to
        // fill.
        FormScore(work.row, residuals, work, t, range, false);
        const double w = WeightAt(range, t);
        for (std::int64_t i = 0; i < work.n; ++i) AddProduct(sum[static_cast<std::size_t>(i)], w, work.row[i]);
        AddValue(total, w);
    }
    for (std::int64_t i = 0; i < work.n; ++i)
        work.meanScore[i] = total.Value() != 0.0 ? (Normalised(sum[static_cast<std::size_t>(i)]) / Normalised(total)).Value() : 0.0;
}

// Each pair of entries is met once, from its later member t, and is added together with its
// transpose. The lagged score is fetched and formed again for every pair, so only two rows are
// held at a time.
std::int64_t AccumulateRobustCovariance(double* S, const EntryArray<double>& residuals, RegressionWork& work,
                                        int flags, const EntryRange& range) {
    const CovarianceOptions& o = *work.options;
    const bool sym = o.symmetric != 0;
    const std::int64_t n = work.n;
    ZeroS(S, work, sym);
    // This has to come before the main loop, where FormScore reads the mean if the flag asks for
    // it.
    if (work.meanScore) RegressionWork::MeanScore(residuals, work, range);
    const bool subtract = (flags & kCovSubtractMean) != 0;
    double* g = work.work;
    double* h = work.rowLag;
    double total = 0.0;
    std::int64_t count = 0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!work.source.FetchRow(t, g)) continue;
        FormScore(g, residuals, work, t, range, subtract);
        const double omega = WeightAt(range, t);
        const double w0 = omega * WeightOfLag(o, 0);
        if (sym) {
            PackedAddScaledOuter(S, g, n, w0);
        } else {
            for (std::int64_t j = 0; j < n; ++j)
                for (std::int64_t i = 0; i < n; ++i) S[i + j * n] += w0 * g[i] * g[j];
        }
        // Lags may not reach before the range: at its third entry at most lag 2 is used.
        const std::int64_t maxLag = std::min<std::int64_t>(o.lags, t - range.start);
        for (std::int64_t k = 1; k <= maxLag; ++k) {
            // With a panel period of 10, entry 13 has position 2 in its individual, so lags 1 and
            // 2 are allowed and lag 3 would be entry 10 of the previous one. Larger lags would
            // cross too, so the loop ends.
            if (o.panelPeriod > 0 && FloorMod(t - 1, o.panelPeriod) - k < 0) break;
            // A gap drops only this pair; longer lags may still find usable rows.
            if (!work.source.FetchRow(t - k, h)) continue;
            FormScore(h, residuals, work, t - k, range, subtract);
            if (sym) {
                // Equal weights at k and -k let one coefficient serve the product and its
                // transpose. WEIGHT is taken from the later entry t.
                const double c = omega * WeightOfLag(o, -k);
                for (std::int64_t i = 0; i < n; ++i)
                    for (std::int64_t j = 0; j <= i; ++j) S[i * (i + 1) / 2 + j] += c * (g[i] * h[j] + h[i] * g[j]);
            } else {
                const double cm = omega * WeightOfLag(o, -k), cp = omega * WeightOfLag(o, k);
                for (std::int64_t j = 0; j < n; ++j)
                    for (std::int64_t i = 0; i < n; ++i) S[i + j * n] += cm * g[i] * h[j] + cp * h[i] * g[j];
            }
        }
        total += omega;
        ++count;
    }
    // The divisor is the sum of the weights, which equals the count only when every weight is 1.
    if ((flags & kCovScale) && count > 0) {
        const std::int64_t size = sym ? n * (n + 1) / 2 : n * n;
        for (std::int64_t i = 0; i < size; ++i) S[i] /= total;
    }
    return count;
}

// For each lag the residual products (sigma) and the regressor cross products (Q) are summed
// separately and then multiplied, instead of summing products of scores. work.scratch needs room
// for n * n values. WEIGHT, the centring vector and the mean score take no part.
std::int64_t AccumulateLagWindowCovariance(double* S, const EntryArray<double>& residuals, RegressionWork& work,
                                           int flags, const EntryRange& range) {
    const CovarianceOptions& o = *work.options;
    const bool sym = o.symmetric != 0;
    const std::int64_t n = work.n;
    ZeroS(S, work, sym);
    double* x = work.work;
    double* y = work.rowLag;
    double* Q = work.scratch;
    std::int64_t c = 0;
    // The rows and residuals enter divided by the square root of SPREAD, as in every other
    // sum of the engine.
    auto fetch = [&](Entry t, double* row, double& u) {
        if (!work.source.FetchRow(t, row)) return false;
        const double s = SpreadAt(range, t);
        u = ValueAt(residuals, t);
        if (s != 1.0) {
            const double r = std::sqrt(s);
            for (std::int64_t i = 0; i < n; ++i) row[i] /= r;
            u /= r;
        }
        return true;
    };
    for (std::int64_t j = 0; j <= o.lags; ++j) {
        for (std::int64_t i = 0; i < n * n; ++i) Q[i] = 0.0;
        double sigma = 0.0;
        for (Entry t = range.start + j; t <= range.end; ++t) {
            double ut = 0.0, us = 0.0;
            if (!fetch(t, x, ut)) continue;
            if (j > 0) {
                // Lag j is fixed in the outer loop here, so a crossing skips just this entry;
                // later entries can still have a partner within their own individual.
                if (o.panelPeriod > 0 && FloorMod(t - 1, o.panelPeriod) - j < 0) continue;
                if (!fetch(t - j, y, us)) continue;
            } else {
                for (std::int64_t i = 0; i < n; ++i) y[i] = x[i];
                us = ut;
                // Counted at lag 0 only, so c is the number of usable entries and not of pairs.
                ++c;
            }
            for (std::int64_t b = 0; b < n; ++b)
                for (std::int64_t a = 0; a < n; ++a) Q[a + b * n] += x[a] * y[b];
            sigma += ut * us;
        }
        for (std::int64_t a = 0; a < n; ++a)
            for (std::int64_t b = 0; b < n; ++b) {
                // Lag 0 enters once; each other lag brings its transpose along to stand for the
                // opposite lag.
                double v;
                if (j == 0) v = WeightOfLag(o, 0) * sigma * Q[a + b * n];
                else if (sym) v = WeightOfLag(o, j) * sigma * (Q[a + b * n] + Q[b + a * n]);
                else v = sigma * (WeightOfLag(o, j) * Q[a + b * n] + WeightOfLag(o, -j) * Q[b + a * n]);
                if (sym) {
                    if (b <= a) S[a * (a + 1) / 2 + b] += v;
                } else {
                    S[a + b * n] += v;
                }
            }
    }
    if (c == 0) return 0;
    // sigma and Q are both plain sums, so one factor 1/c turns sigma into a mean and kCovScale
    // adds a second for Q. With c = 50 the scale is 1/50 or 1/2500.
    const double scale = (flags & kCovScale) ? 1.0 / (static_cast<double>(c) * static_cast<double>(c))
                                             : 1.0 / static_cast<double>(c);
    const std::int64_t size = sym ? n * (n + 1) / 2 : n * n;
    for (std::int64_t i = 0; i < size; ++i) S[i] *= scale;
    return c;
}

// Sums the weighted scores of each cluster into f and adds f f' to S, which brings in every cross
// product within the cluster and none between clusters. The result is packed whatever the
// symmetric option says.
std::int64_t AccumulateClusteredCovariance(double* S, const EntryArray<double>& residuals, RegressionWork& work,
                                           int flags, const EntryRange& range) {
    CovarianceOptions& o = *work.options;
    const std::int64_t n = work.n;
    ZeroS(S, work, true);
    if (work.meanScore) RegressionWork::MeanScore(residuals, work, range);
    const bool subtract = (flags & kCovSubtractMean) != 0;
    std::int64_t count = 0;
    double* f = work.rowLag;
    double* g = work.work;
    // A copy, so that stepping through the keys leaves the shared options unchanged.
    GroupExclusion membership = o.membership;
    membership.mask = &range.mask;
    const GroupRecord* records = o.clusterIndex ? GroupRecords(o.clusterIndex) : nullptr;
    for (std::int64_t r = 0; r < GroupCount(o.clusterIndex); ++r) {
        membership.currentKey = records[r].key;
        for (std::int64_t i = 0; i < n; ++i) f[i] = 0.0;
        // Only the cluster's own span needs visiting.
        const Entry first = std::max(range.start, records[r].first), last = std::min(range.end, records[r].last);
        for (Entry t = first; t <= last; ++t) {
            // Clusters may interleave: with keys 1, 2, 1 the first cluster spans entries 1 to 3,
            // and entry 2 has to be passed over.
            if (IsOutsideGroup(t, &membership)) continue;
            work.source.FillRow(t, g);
            FormScore(g, residuals, work, t, range, subtract);
            // WEIGHT counts an entry that many times, all in its own cluster.
            const double omega = WeightAt(range, t);
            for (std::int64_t i = 0; i < n; ++i) f[i] += omega * g[i];
            ++count;
        }
        PackedAddOuter(S, f, n);
    }
    if ((flags & kCovScale) && count > 0)
        for (std::int64_t i = 0; i < n * (n + 1) / 2; ++i) S[i] /= static_cast<double>(count);
    return count;
}
