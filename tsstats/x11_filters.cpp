// X-11's moving averages and extreme-value treatment: the combination of series by mode,
// the centred and seasonal moving averages, the Henderson trend-cycle with Musgrave end
// weights, the sigma-limit weights of the irregular and the replacement of extreme SI
// values.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/dates.h"
#include "core/missing.h"
#include "tsstats/x11.h"

namespace x11 {

// The mode has to be set before this call, because Neutral() reads it to fill previousFactors. The
// extended length leaves at least one period-year beyond the output for projected factors: with P
// = 12, 120 output entries and no leads, nw is 120 and nx is 132, while 24 leads make both 144.
// Negative leads count as none, and a two-digit year is taken as 19xx.
void Run::Prepare(const CalendarInfo& c, Entry first, long outputLength, long leads) {
    calendar = c;
    P = static_cast<int>(c.frequency);
    start = first;
    ne = outputLength;
    nw = outputLength + std::max(leads, 0L);
    nx = std::max(ne + P, nw);
    CalendarDate date;
    EntryToDate(first, c, date);
    firstYear = date.year < 100 ? 1900 + date.year : date.year;
    firstPeriod = date.period >= 1 && date.period <= P ? date.period : 1;
    for (std::vector<double>* v : {&O, &PF, &A, &X, &TC, &SI, &SA, &IR, &WT, &D8, &SF, &TDF, &R, &CF})
        v->assign(static_cast<std::size_t>(nx), 0.0);
    previousFactors.assign(static_cast<std::size_t>(nx), Neutral());
}

// Both inputs are read before out[t] is written, so out may be the same vector as a or b. The kind
// matters only in the pseudo-additive mode, apart from kCopy: the multiplicative mode divides and
// the two additive modes subtract, log-additive series being logarithms already. In the
// pseudo-additive mode kAdjustment and kPreliminary read aux without testing it, so callers must
// pass the trend-cycle there.
void X11Combine(const Run& run, std::vector<double>& out, const std::vector<double>& a, const std::vector<double>& b,
                const std::vector<double>* aux, CombineKind kind, long lo, long hi) {
    const long half = run.P / 2;
    for (long t = lo; t <= hi; ++t) {
        const double x = a[t], y = b[t];
        double v;
        if (kind == kCopy) {
            v = x;
        } else if (run.mode == kMultiplicative) {
            v = x / y;
        } else if (run.mode != kPseudoAdditive) {
            v = x - y;
        } else if (kind == kExtremeIrregular) {
            // Both operands are centred on 1, so the difference is moved back to that centre: an
            // SI of 1.25 against a factor of 1.20 gives 1.05.
            v = x - y + 1.0;
        } else if (kind == kAdjustment) {
            // The seasonal effect is a share of the trend-cycle, not of the series: 110 with a
            // factor of 1.2 and a trend-cycle of 100 gives 110 - 0.2 * 100 = 90.
            v = x - (y - 1.0) * (*aux)[t];
        } else if (kind == kPreliminary) {
            // Within P/2 points of either end the trend-cycle of this stage is only a copy of the
            // nearest centred average, so the factor is divided out there instead of being scaled
            // by that trend-cycle.
            v = t - lo < half || hi - t < half ? x / y : x - (y - 1.0) * (*aux)[t];
        } else if (kind == kRemoveFactors && aux) {
            v = (x - y) / (*aux)[t];
        } else {
            // Ratios, and factors removed where no trend-cycle goes with them.
            v = x / y;
        }
        out[t] = v;
    }
}

// Each row adds up to 1, so a constant series passes unchanged. The two end rows match the half
// width of the five central weights, which leaves no gap once a segment has five values.
EndFilter SeasonalFilter3x3() {
    EndFilter f;
    f.endRows = {{11.0 / 27, 11.0 / 27, 5.0 / 27}, {7.0 / 27, 10.0 / 27, 7.0 / 27, 3.0 / 27}};
    f.central = {1.0 / 9, 2.0 / 9, 3.0 / 9, 2.0 / 9, 1.0 / 9};
    return f;
}

// The central row spans seven values, so three end rows are needed. From six values on, the rows
// of the two ends meet or leave the middle to the central row.
EndFilter SeasonalFilter3x5() {
    EndFilter f;
    f.endRows = {{17.0 / 60, 17.0 / 60, 17.0 / 60, 9.0 / 60},
                 {15.0 / 60, 15.0 / 60, 15.0 / 60, 11.0 / 60, 4.0 / 60},
                 {9.0 / 60, 13.0 / 60, 13.0 / 60, 13.0 / 60, 8.0 / 60, 4.0 / 60}};
    f.central = {1.0 / 15, 2.0 / 15, 3.0 / 15, 3.0 / 15, 3.0 / 15, 2.0 / 15, 1.0 / 15};
    return f;
}

// With five values only the middle point is three or more places from neither end. The third end
// row is dropped and the central row becomes a plain five-term mean, whose half width of 2 fits
// the two rows that remain.
EndFilter SeasonalFilter3x5Short() {
    EndFilter f = SeasonalFilter3x5();
    f.endRows.pop_back();
    f.central.assign(5, 1.0 / 5);
    return f;
}

// n must be odd, so that (n + 3) / 2 is exact and the weights have a middle: n = 13 gives m = 8.
// The outer weights can be negative: n = 5 gives about -0.073, 0.294, 0.559, 0.294, -0.073, adding
// up to 1.
std::vector<double> HendersonSymmetric(int n) {
    const double m = (n + 3) / 2;
    const double denominator =
        8.0 * m * (m * m - 1.0) * (4.0 * m * m - 1.0) * (4.0 * m * m - 9.0) * (4.0 * m * m - 25.0);
    std::vector<double> w(static_cast<std::size_t>(n));
    const int half = (n - 1) / 2;
    for (int j = -half; j <= half; ++j) {
        const double jj = static_cast<double>(j) * j;
        w[static_cast<std::size_t>(j + half)] = 315.0 * ((m - 1) * (m - 1) - jj) * (m * m - jj) *
                                                 ((m + 1) * (m + 1) - jj) * (3.0 * m * m - 16.0 - 11.0 * jj) /
                                                 denominator;
    }
    return w;
}

// The weights beyond the first m would fall on values after the end of the series. Their sum d is
// shared equally among the m kept, and the slope term tilts the result according to e, the moment
// of the lost weights about the centre. The tilt adds up to zero, so the total of w is kept. A
// smaller ratio makes beta larger and the tilt stronger, and m equal to w.size() returns w itself.
std::vector<double> MusgraveWeights(const std::vector<double>& w, int m, double ratio) {
    const double beta = 4.0 / (std::numbers::pi * ratio * ratio);
    const double centre = (m - 1) / 2.0;
    double d = 0.0, e = 0.0;
    for (std::size_t j = static_cast<std::size_t>(m); j < w.size(); ++j) {
        d += w[j];
        e += (static_cast<double>(j) - centre) * w[j];
    }
    const double mm = m;
    const double slope = beta * e / (1.0 + mm * (mm - 1.0) * (mm + 1.0) * beta / 12.0);
    std::vector<double> u(static_cast<std::size_t>(m));
    for (int j = 0; j < m; ++j) u[static_cast<std::size_t>(j)] = w[static_cast<std::size_t>(j)] + d / mm + (j - centre) * slope;
    return u;
}

// A point i places from the end has (n + 1) / 2 + i values within reach, so for n = 13 the rows
// hold 7 to 12 weights. For n = 7 the three rows hold 3, 4 and 5 weights from the five-term
// source, and the last of them is that symmetric average unchanged.
EndFilter HendersonFilter(int n, double ratio) {
    EndFilter f;
    f.central = HendersonSymmetric(n);
    const bool seven = n == 7;
    const std::vector<double> source = seven ? HendersonSymmetric(5) : f.central;
    const int rows = (n - 1) / 2;
    for (int i = 0; i < rows; ++i) {
        const int m = seven ? 3 + i : (n + 1) / 2 + i;
        std::vector<double> u = MusgraveWeights(source, m, seven ? 0.001 : ratio);
        std::reverse(u.begin(), u.end());  // weight 0 on the value at the segment's end
        f.endRows.push_back(std::move(u));
    }
    return f;
}

// x and y must not overlap, because later sums still read x values at places already written in y.
// The same end rows serve both ends: step 1 walks inward from the start and step -1 from the end.
void ApplyEndFilter(const EndFilter& f, const double* x, double* y, long length, bool rescale) {
    const auto sumRow = [&](const std::vector<double>& row, long base, int step) {
        double sum = 0.0, weights = 0.0;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const long at = base + step * static_cast<long>(k);
            if (at < 0 || at >= length) break;
            sum += row[k] * x[at];
            weights += row[k];
        }
        return rescale && weights != 0.0 ? sum / weights : sum;
    };
    const long h = static_cast<long>(f.endRows.size());
    // In a segment shorter than twice the number of end rows, a point can be written from both
    // sides, and the later write stands.
    for (long i = 0; i < h && i < length; ++i) {
        y[i] = sumRow(f.endRows[static_cast<std::size_t>(i)], 0, 1);
        y[length - 1 - i] = sumRow(f.endRows[static_cast<std::size_t>(i)], length - 1, -1);
    }
    // This runs after the end rows, so the symmetric weights win wherever they fit. A segment
    // shorter than the central row never enters the loop.
    const long half = static_cast<long>(f.central.size() - 1) / 2;
    for (long t = half; t < length - half; ++t) y[t] = sumRow(f.central, t - half, 1);
}

// The window holds P + 1 values, the two outermost at half weight, so each period of the year
// counts equally. For P = 4 the weights are 1, 2, 2, 2, 1 over 8. With fewer than P + 1 values in
// the span y is left as it was, and x and y must be different vectors.
void CentredMovingAverage(const Run& run, const std::vector<double>& x, std::vector<double>& y, long lo, long hi) {
    const long q = run.P / 2;
    if (hi - lo < 2 * q) return;
    for (long t = lo + q; t <= hi - q; ++t) {
        double sum = 0.0;
        for (long k = t - q; k <= t + q; ++k) sum += x[k];
        y[t] = (2.0 * sum - x[t - q] - x[t + q]) / (2.0 * run.P);
    }
    for (long k = 0; k < q; ++k) {
        y[lo + k] = y[lo + q];
        y[hi - k] = y[hi - q];
    }
}

void SeasonalFactors(const Run& run, const std::vector<double>& si, std::vector<double>& sf, long lo, long hi,
                     bool firstStage) {
    const long count = hi - lo + 1;
    std::vector<double> smoothed(si.size(), 0.0);
    std::vector<double> values, out;
    // j is an offset from lo, not a calendar period. Entries P apart still belong to the same
    // period, whichever one lo falls in.
    for (long j = 0; j < run.P && lo + j <= hi; ++j) {
        values.clear();
        for (long t = lo + j; t <= hi; t += run.P) values.push_back(si[t]);
        const long L = static_cast<long>(values.size());
        out.assign(values.size(), 0.0);
        if (count < 5L * run.P) {
            double sum = 0.0;
            long n = 0;
            for (double v : values)
                if (IsValidValue(v)) sum += v, ++n;
            std::fill(out.begin(), out.end(), n > 0 ? sum / n : MissingValue);
        } else {
            // The number of values can differ between periods of one span: 66 months give six
            // values to the first six offsets and five to the others, so both forms of the 3x5
            // average may be used in one call.
            const EndFilter f = firstStage ? SeasonalFilter3x3() : L > 5 ? SeasonalFilter3x5() : SeasonalFilter3x5Short();
            ApplyEndFilter(f, values.data(), out.data(), L, run.P == 4);
        }
        for (long k = 0; k < L; ++k) smoothed[lo + j + k * run.P] = out[static_cast<std::size_t>(k)];
    }
    // Dividing by (or subtracting) the centred average keeps the level of the factors neutral over
    // a year, so they carry no trend of their own.
    std::vector<double> average(si.size(), 0.0);
    CentredMovingAverage(run, smoothed, average, lo, hi);
    X11Combine(run, sf, smoothed, average, nullptr, kNormalise, lo, hi);
}

int TrendCycle(const Run& run, const std::vector<double>& sa, std::vector<double>& tc, int pass) {
    const long lo = 0, hi = run.nw - 1, q = run.P / 2;
    const bool ratios = run.Multiplicative();
    // A preliminary (P+1)-term Henderson average at the inner points gives the ratio of the
    // irregular's changes to the trend-cycle's.
    double ratio = 999.0;
    // At least two inner trend points are needed to form one change. Without them, or when the
    // trend does not move at all, the ratio stays at 999 and counts as very irregular.
    if (hi - lo >= 2 * q + 1) {
        const std::vector<double> w = HendersonSymmetric(run.P + 1);
        std::vector<double> trend(sa.size(), 0.0), irregular(sa.size(), 0.0);
        for (long t = lo + q; t <= hi - q; ++t) {
            double sum = 0.0;
            for (long k = -q; k <= q; ++k) sum += w[static_cast<std::size_t>(k + q)] * sa[t + k];
            trend[t] = sum;
        }
        X11Combine(run, irregular, sa, trend, &trend, kIrregular, lo + q, hi - q);
        double ibar = 0.0, cbar = 0.0;
        for (long t = lo + q + 1; t <= hi - q; ++t) {
            const double di = irregular[t] - irregular[t - 1], dc = trend[t] - trend[t - 1];
            ibar += std::fabs(ratios ? di / irregular[t - 1] : di);
            cbar += std::fabs(ratios ? dc / trend[t - 1] : dc);
        }
        // The factor 12 / P puts quarterly data on the monthly scale: a quotient of 1.2 becomes
        // 3.6 for P = 4, which passes the 3.5 limit.
        if (cbar > 0.0 && std::isfinite(cbar)) ratio = ibar / cbar * 12.0 / run.P;
    }
    int n;
    double r;
    if (run.P == 12) {
        // For monthly data a ratio below 1 takes 9 terms and otherwise 13, except that 3.5 or more
        // takes 23 in passes 2 and 3. The first pass stops at 13 terms.
        n = 13, r = 3.5;
        if (ratio < 1.0) n = 9, r = 1.0;
        else if (ratio >= 3.5 && pass != 1) n = 23, r = 4.5;
    } else {
        n = 5, r = 0.001;
        if (ratio >= 3.5 && pass != 1) n = 7;
    }
    ApplyEndFilter(HendersonFilter(n, r), sa.data() + lo, tc.data() + lo, hi - lo + 1, run.P == 4);
    return n;
}

namespace {

// The two rounds of sigma limits over the windows of one group: sigma over [sLo, sHi],
// weights for [wLo, wHi].
struct Window {
    // The limits may reach outside the span being weighted, so ExtremeWeights clips them to it
    // when it loops.
    long sLo, sHi, wLo, wHi;
};

}  // namespace

void ExtremeWeights(const Run& run, const std::vector<double>& ir, std::vector<double>& wt, long lo, long hi) {
    for (long t = lo; t <= hi; ++t) wt[t] = 1.0;
    if (!run.graduate) return;
    const long P = run.P;
    const double c = run.Neutral();
    std::vector<Window> windows;
    const long r = run.YearStart(lo);
    // m starts the last window of five calendar years. With ten full years of months from index 0,
    // r = 0 and m = 60: the first window weights 0 to 35, the next ones a year each from 36 to 83,
    // and the last 84 to 119. The weight ranges join without overlap.
    const long m = run.YearStart(hi) - 4 * P;
    if (r >= m) {
        windows.push_back({lo, hi, lo, hi});
    } else {
        // An incomplete year at either end widens the sigma range of the outer window, so that it
        // still contains five complete years.
        const long firstFull = r < lo ? r + P : r;
        const long lastComplete = run.Period(hi) == P ? run.YearStart(hi) : run.YearStart(hi) - P;
        for (long u = r; u <= m; u += P) {
            if (u == r)
                windows.push_back({lo, firstFull + 5 * P - 1, lo, r + 3 * P - 1});
            else if (u < m)
                windows.push_back({u, u + 5 * P - 1, u + 2 * P, u + 3 * P - 1});
            else
                windows.push_back({lastComplete + P - 5 * P, hi, m + 2 * P, hi});
        }
    }
    // The verdicts of the first round are kept apart from wt, because the second round changes wt
    // while later windows still need to know which values were excluded.
    std::vector<double> first(wt.size(), 1.0);
    for (int round = 1; round <= 2; ++round) {
        for (const Window& w : windows) {
            double sum = 0.0;
            long count = 0;
            for (long t = std::max(w.sLo, lo); t <= std::min(w.sHi, hi); ++t)
                if (round == 1 || first[t] != 0.0) sum += (ir[t] - c) * (ir[t] - c), ++count;
            // Sigma is measured about the neutral value, not the mean. A zero sigma makes f zero,
            // so nothing is treated as extreme.
            const double sigma = count > 0 ? std::sqrt(sum / count) : 0.0;
            for (long t = std::max(w.wLo, lo); t <= std::min(w.wHi, hi); ++t) {
                const double f = sigma > 0.0 ? std::fabs(ir[t] - c) / sigma : 0.0;
                if (round == 1) {
                    first[t] = wt[t] = f > run.upper ? 0.0 : 1.0;
                } else if (f > run.upper) {
                    wt[t] = 0.0;
                } else if (f >= run.lower) {
                    // The weight falls linearly between the limits: with 1.5 and 2.5, f = 2 gives
                    // 0.5. Below the lower limit the weight of the first round stands.
                    wt[t] = (run.upper - f) / (run.upper - run.lower);
                }
            }
        }
    }
}

// Changes si in place, so a caller that needs the unmodified values must use them first. With
// graduate off all weights are 1, si stays as it is and r is missing over the span.
void ReplaceExtremes(const Run& run, std::vector<double>& si, std::vector<double>& r, long lo, long hi,
                     bool firstStage) {
    std::vector<double> sf(si.size(), 0.0), irregular(si.size(), 0.0), wt(si.size(), 1.0);
    SeasonalFactors(run, si, sf, lo, hi, firstStage);
    X11Combine(run, irregular, si, sf, nullptr, kExtremeIrregular, lo, hi);
    ExtremeWeights(run, irregular, wt, lo, hi);
    for (long t = lo; t <= hi; ++t) r[t] = MissingValue;
    const long P = run.P;
    std::vector<long> full;
    for (long j = 0; j < P && lo + j <= hi; ++j) {
        double sum = 0.0;
        long n = 0;
        full.clear();
        for (long t = lo + j; t <= hi; t += P) {
            if (IsValidValue(si[t])) sum += si[t], ++n;
            // Only entries without full weight are overwritten below, so the neighbours gathered
            // here still hold their original values.
            if (wt[t] == 1.0) full.push_back(t);
        }
        const double mean = n > 0 ? sum / n : MissingValue;
        for (long t = lo + j; t <= hi; t += P) {
            const double w = wt[t];
            if (w == 1.0) continue;
            // The nearest full-weight values of the period: two on each side where they
            // exist, else more from the side that has them.
            const long before = std::lower_bound(full.begin(), full.end(), t) - full.begin();
            const long haveAfter = static_cast<long>(full.size()) - before;
            long takeAfter = std::min(2L, haveAfter);
            // With one full-weight value before t and five after, takeAfter starts at 2,
            // takeBefore is 1 and takeAfter then grows to 3.
            const long takeBefore = std::min(before, 4 - takeAfter);
            takeAfter = std::min(haveAfter, 4 - takeBefore);
            if (takeBefore + takeAfter == 4) {
                double neighbours = 0.0;
                for (long k = before - takeBefore; k < before + takeAfter; ++k) neighbours += si[full[static_cast<std::size_t>(k)]];
                // The value keeps its own weight beside four neighbours of weight 1: 1.4 with w =
                // 0.5 and neighbours adding up to 4.0 becomes 4.7 / 4.5, about 1.044. With w = 0
                // it is the plain mean of the four.
                si[t] = (w * si[t] + neighbours) / (w + 4.0);
            } else {
                // With fewer than four full-weight values the period's mean is used. It was taken
                // before any replacement, so it includes the extreme values.
                si[t] = mean;
            }
            r[t] = si[t];
        }
    }
}

}  // namespace x11
