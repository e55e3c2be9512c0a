/*
 * Reduces the used entries of a panel range to group statistics, and runs a Kalman filter whose
 * state holds the effects. PanelGroupOf maps an entry to its group through the work record.
 * PanelGroupMeans comes first, since the sums of squares and variances read its means. The filter
 * runs in the order EffectsFilterAllocate, EffectsFilterInit, EffectsFilterRun, with its source
 * set before the run. Init is needed again before another run, because Run continues from the
 * effects and covariances it finds.
 */
#include "regression/panelstats.h"

#include <cmath>

#include "core/missing.h"
#include "numeric/machine.h"

namespace {

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }
// Element (i, j) of a packed symmetric matrix.
double& Sym(std::vector<double>& S, std::int64_t i, std::int64_t j) {
    // Only the lower triangle is stored, so a pair above the diagonal is swapped: (1, 2) and (2,
    // 1) both reach element 3 + 1 = 4.
    return i >= j ? S[At(PackedSize(i) + j)] : S[At(PackedSize(j) + i)];
}

}  // namespace

// Any dimension other than 1 means 2. Callers must test for -1 before using the result as an
// index.
std::int64_t PanelGroupOf(PanelWork& work, int dimension, Entry t) {
    const GroupOfEntryFn f = work.groupOfEntry[dimension == 1 ? 0 : 1];
    return f ? f(t, work) : -1;
}

void PanelGroupMeans(const EntryArray<double>& x, PanelWork& work, const EntryRange& range, PanelMeans& out) {
    const std::int64_t NI = work.NI, NT = work.NT;
    out.NI = NI;
    out.NT = NT;
    out.mean.assign(At(NI + NT + 1), 0.0);
    out.count.assign(At(NI + NT + 1), 0.0);
    out.withData[0] = out.withData[1] = 0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        const double v = x[t];
        const std::int64_t g1 = PanelGroupOf(work, 1, t);
        const std::int64_t g2 = PanelGroupOf(work, 2, t);
        if (g1 >= 0 && g1 < NI) {
            double& c = out.count[At(g1)];
            // c refers to the stored count, so the mean update divides by the new count: values 2
            // and 4 give 2, then 2 + (4 - 2) / 2 = 3.
            if (++c == 1.0) ++out.withData[0];
            out.mean[At(g1)] += (v - out.mean[At(g1)]) / c;
        }
        if (g2 >= 0 && g2 < NT) {
            double& c = out.count[At(NI + g2)];
            if (++c == 1.0) ++out.withData[1];
            out.mean[At(NI + g2)] += (v - out.mean[At(NI + g2)]) / c;
        }
    }
    // Balance by counts: equal individual counts, and every period with data held by
    // every individual with data.
    out.balanced = true;
    double reference = 0.0;
    for (std::int64_t g = 0; g < NI; ++g) {
        const double c = out.count[At(g)];
        if (c == 0.0) continue;
        if (reference == 0.0) reference = c;
        else if (c != reference) out.balanced = false;
    }
    if (NT > 0) {
        for (std::int64_t p = 0; p < NT; ++p) {
            const double c = out.count[At(NI + p)];
            if (c != 0.0 && c != static_cast<double>(out.withData[0])) out.balanced = false;
        }
    }
    // Weights the dimension-1 means by their counts, so entries without an individual stay out.
    // Means 3 (2 entries) and 6 (1 entry) give 3, then 3 + (6 - 3) * 1 / 3 = 4.
    double total = 0.0, grand = 0.0;
    for (std::int64_t g = 0; g < NI; ++g) {
        const double c = out.count[At(g)];
        if (c == 0.0) continue;
        total += c;
        grand += (out.mean[At(g)] - grand) * c / total;
    }
    out.count[At(NI + NT)] = total;
    out.mean[At(NI + NT)] = grand;
    out.grandMean = grand;
}

GroupSumsOfSquares PanelSumsOfSquares(const EntryArray<double>& x, int dimension, PanelWork& work,
                                      const PanelMeans& means, const EntryRange& range, int flags, std::int64_t dfc) {
    GroupSumsOfSquares s;
    // Adding 1 per group with data below turns this into groups minus dfc, or groups minus 1 when
    // dfc is 0.
    s.betweenDF = dfc != 0 ? -static_cast<double>(dfc) : -1.0;
    const std::int64_t groups = means.Groups(dimension);
    if (flags & kSumsBetween) {
        for (std::int64_t g = 0; g < groups; ++g) {
            const double n = means.Count(dimension, g);
            if (n == 0.0) continue;
            const double h = (flags & kSumsCentred) ? means.Mean(dimension, g) - means.grandMean : means.Mean(dimension, g);
            s.betweenSS += ((flags & kSumsSquaredCounts) ? n * n : n) * h * h;
            s.betweenDF += 1.0;
            // Gathered only in this branch, so withinDF, totalSS and totalDF are complete only
            // when kSumsBetween is set with kSumsWithin.
            s.withinDF += n - 1.0;
            s.sumSquaredCounts += n * n;
            s.total += n;
        }
    }
    if (flags & kSumsWithin) {
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!RangeEntryUsable(range, t)) continue;
            const std::int64_t g = PanelGroupOf(work, dimension, t);
            if (g < 0 || g >= groups) continue;
            const double d = x[t] - means.Mean(dimension, g);
            s.withinSS += d * d;
        }
        s.totalSS = s.withinSS + s.betweenSS;
        s.totalDF = dfc != 0 ? s.total - static_cast<double>(dfc) : s.total;
    }
    return s;
}

std::vector<double> PanelGroupVariances(const EntryArray<double>& x, int dimension, PanelWork& work,
                                        const PanelMeans& means, const EntryRange& range, double* statistic,
                                        std::int64_t* degrees) {
    const std::int64_t groups = means.Groups(dimension);
    std::vector<double> dev(At(groups), 0.0), tot(At(groups), 0.0), variance(At(groups), 0.0);
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        const std::int64_t g = PanelGroupOf(work, dimension, t);
        if (g < 0 || g >= groups) continue;
        const double d = x[t] - means.Mean(dimension, g), e = x[t] - means.grandMean;
        dev[At(g)] += d * d;
        tot[At(g)] += e * e;
    }
    std::int64_t kept = 0, N = 0;
    double T = 0.0, S = 0.0;
    for (std::int64_t g = 0; g < groups; ++g) {
        // A group with no entries or with identical values has a sum of exactly 0; skipping it
        // keeps log(0) out of S.
        if (dev[At(g)] == 0.0) continue;
        const double n = means.Count(dimension, g);
        variance[At(g)] = dev[At(g)] / n;
        ++kept;
        N += static_cast<std::int64_t>(n);
        T += tot[At(g)];
        S += n * std::log(variance[At(g)]);
    }
    if (statistic) *statistic = N > 0 ? static_cast<double>(N) * std::log(T / static_cast<double>(N)) - S : 0.0;
    if (degrees) *degrees = kept - 1;
    return variance;
}

bool IsBalancedRange(PanelWork& work, const EntryRange& range) {
    const std::int64_t L = work.length;
    if (L <= 0) return false;
    const std::int64_t a = (range.start - 1) % L, b = (range.end - 1) % L;
    if (!range.mask) return a == 0 && b == L - 1;
    // Compares each position across the blocks with its first occurrence. A position before a is
    // absent from the first block and so must be unused everywhere: with L = 4 and start 3,
    // position 0 would be entry 1, so checking begins at entry 5 with reference false.
    for (std::int64_t i = 0; i < L; ++i) {
        Entry first = range.start + i - a;
        bool reference = false;
        if (first < range.start) first += L;
        else reference = RangeEntryUsable(range, first);
        for (Entry t = first; t <= range.end; t += L)
            if (RangeEntryUsable(range, t) != reference) return false;
        // The last block would be cut short.
        if (i > b && reference) return false;
    }
    return true;
}

// An entry counts only if it has both an individual and a period; a cell above 1 means several
// entries share them.
TwoWayCounts PanelTwoWayCounts(PanelWork& work, const EntryRange& range) {
    TwoWayCounts c;
    c.NI = work.NI;
    c.NT = work.NT;
    c.cells.assign(At(c.NI * c.NT), 0.0);
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        const std::int64_t i = PanelGroupOf(work, 1, t), p = PanelGroupOf(work, 2, t);
        if (i >= 0 && i < c.NI && p >= 0 && p < c.NT) c.cells[At(i + p * c.NI)] += 1.0;
    }
    return c;
}

// ---------------------------------------------------------------------------------------
// The effects filter.

std::int64_t EffectsFilter::IndividualEffect(Entry t) const { return PanelGroupOf(*work, 1, t); }
// With both kinds the periods follow the individuals in the state: for NI = 10, period 2 is
// element 12.
std::int64_t EffectsFilter::TimeEffect(Entry t) const {
    const std::int64_t p = PanelGroupOf(*work, 2, t);
    return p < 0 ? -1 : (kind == kEffectsBoth ? NI + p : p);
}

void EffectsFilterAllocate(EffectsFilter& f, std::int64_t columns, PanelWork& work, int kind,
                           const EntryArray<double>& output, int backward) {
    f.work = &work;
    f.kind = kind;
    f.backward = backward;
    f.columns = columns;
    f.NI = work.NI;
    f.m = kind == kEffectsIndividual ? work.NI : kind == kEffectsTime ? work.NT : work.NI + work.NT;
    // With one kind an entry touches a single effect, so the effects stay uncorrelated and
    // variances are enough. With both, each entry links an individual to a period, which needs the
    // full covariance.
    const std::int64_t size = kind == kEffectsBoth ? PackedSize(f.m) : f.m;
    f.P.assign(At(size), 0.0);
    f.Pinf.assign(At(size), 0.0);
    f.A.assign(At(columns * f.m), 0.0);
    f.gain.assign(At(f.m), 0.0);
    f.gain2.assign(At(f.m), 0.0);
    f.row.assign(At(columns), 0.0);
    f.innovation.assign(At(columns), 0.0);
    f.output = output;
    // EffectsFilterRun takes an empty crossProducts as the sign to skip that accumulation.
    if (!output) f.crossProducts.assign(At(PackedSize(columns)), 0.0);
    else f.crossProducts.clear();
}

void EffectsFilterInit(EffectsFilter& f, double sigmaEta, double sigmaMu, double sigmaLambda) {
    std::fill(f.A.begin(), f.A.end(), 0.0);
    std::fill(f.P.begin(), f.P.end(), 0.0);
    std::fill(f.Pinf.begin(), f.Pinf.end(), 0.0);
    f.measurementVariance = sigmaEta;
    const bool muMissing = !IsValidValue(sigmaMu), lambdaMissing = !IsValidValue(sigmaLambda);
    f.diffusePresent = (f.kind != kEffectsTime && muMissing) || (f.kind != kEffectsIndividual && lambdaMissing);
    for (std::int64_t i = 0; i < f.m; ++i) {
        const bool time = f.kind == kEffectsTime || i >= f.NI;
        const double v = time ? sigmaLambda : sigmaMu;
        const std::int64_t d = f.kind == kEffectsBoth ? PackedSize(i) + i : i;
        // A missing variance is treated as infinite: the 1 in Pinf marks the effect as unknown,
        // while its finite part in P stays 0.
        if (!IsValidValue(v)) f.Pinf[At(d)] = 1.0;
        else f.P[At(d)] = v;
    }
}

void EffectsFilterRun(EffectsFilter& f, const EntryRange& range) {
    std::fill(f.crossProducts.begin(), f.crossProducts.end(), 0.0);
    f.diffuseSteps = 0;
    f.steps = 0;
    f.logSum = 0.0;
    f.failed = false;
    const std::int64_t k = f.columns, m = f.m;
    const bool both = f.kind == kEffectsBoth;
    const Entry first = f.backward ? range.end : range.start, last = f.backward ? range.start : range.end;
    const Entry step = f.backward ? -1 : 1;
    // Ending at last + step serves both directions, and makes no pass when range.end is
    // range.start - 1.
    for (Entry t = first; t != last + step; t += step) {
        if (!RangeEntryUsable(range, t)) continue;
        if (!f.source.FetchRow(t, f.row.data())) continue;
        const std::int64_t h = f.kind == kEffectsTime ? -1 : f.IndividualEffect(t);
        const std::int64_t l = f.kind == kEffectsIndividual ? -1 : f.TimeEffect(t);
        // An index of -1 would fall outside the state, so an entry lacking a group its kind needs
        // adds nothing, not even to steps.
        if ((f.kind != kEffectsTime && h < 0) || (f.kind != kEffectsIndividual && l < 0)) continue;
        const std::int64_t j = f.kind == kEffectsTime ? l : h;
        auto prediction = [&](std::vector<double>& M) {
            if (!both) return M[At(j)];
            return Sym(M, h, h) + Sym(M, l, l) + 2.0 * Sym(M, h, l);
        };
        const double F = prediction(f.P) + f.measurementVariance;
        double Finf = 0.0;
        if (f.diffusePresent) Finf = prediction(f.Pinf);
        // The step is diffuse while the entry still involves an effect that the data have not
        // fixed. Rounding can leave Pinf slightly off 0 after its updates, hence a tolerance.
        const bool diffuse = f.diffusePresent && std::fabs(Finf) > 1e-12;
        std::vector<double>& M = diffuse ? f.Pinf : f.P;
        const double D = diffuse ? Finf : F;
        // The negated test also catches NaN. Returning here leaves the sums partly built, so
        // failed must be checked before they are used.
        if (!(D > 0.0)) {
            f.failed = true;
            return;
        }
        f.logSum += std::log(D);
        ++f.steps;
        // Gain and covariance update on M.
        if (both) {
            // Both gains must be complete before the updates below, which overwrite the matrices
            // they are read from.
            for (std::int64_t i = 0; i < m; ++i) f.gain[At(i)] = Sym(M, i, l) + Sym(M, i, h);
            if (diffuse)
                for (std::int64_t i = 0; i < m; ++i) f.gain2[At(i)] = Sym(f.P, i, l) + Sym(f.P, i, h);
            for (std::int64_t a = 0; a < m; ++a)
                for (std::int64_t b = 0; b <= a; ++b) M[At(PackedSize(a) + b)] -= f.gain[At(a)] * f.gain[At(b)] / D;
            if (diffuse) {
                ++f.diffuseSteps;
                // The finite covariance changes at a diffuse step too, through the exact diffuse
                // recursion, with F taken before either matrix was updated.
                const double c = F / (Finf * Finf);
                for (std::int64_t a = 0; a < m; ++a)
                    for (std::int64_t b = 0; b <= a; ++b) {
                        const double Ka = f.gain[At(a)], Kb = f.gain[At(b)];
                        const double Sa = f.gain2[At(a)], Sb = f.gain2[At(b)];
                        f.P[At(PackedSize(a) + b)] += -(Ka * Sb + Sa * Kb) / Finf + Ka * Kb * c;
                    }
            }
        } else {
            // With sigmaEta = 2 and a diffuse effect, the first entry has K = 1, Finf = 1 and F =
            // 2, so Pinf drops to 0 and P becomes 2. The second has K = 2 and D = 4, so P becomes
            // 2 - 4 / 4 = 1, the variance of a mean of two entries.
            const double K = M[At(j)];
            f.gain[At(j)] = K;
            M[At(j)] -= K * K / D;
            if (diffuse) {
                ++f.diffuseSteps;
                const double p = f.P[At(j)];
                f.P[At(j)] = p - 2.0 * K * p / Finf + K * K * F / (Finf * Finf);
            }
        }
        // Innovations and state update of every column.
        const double scale = 1.0 / std::sqrt(D);
        // The columns share one gain, so a single run filters them all. In the example above,
        // values 5 and 9 give the effect 5, then 5 + (4 / 4) * 2 = 7, their mean.
        for (std::int64_t c = 0; c < k; ++c) {
            double* a = f.A.data() + c * m;
            double v = f.row[At(c)];
            if (h >= 0) v -= a[h];
            if (l >= 0) v -= a[l];
            f.innovation[At(c)] = v * scale;
            const double w = v / D;
            if (both) {
                for (std::int64_t i = 0; i < m; ++i) a[i] += w * f.gain[At(i)];
            } else {
                a[j] += w * f.gain[At(j)];
            }
        }
        // A diffuse innovation is used up in fixing an effect, so it enters logSum and steps but
        // not the cross products.
        if (!diffuse && !f.crossProducts.empty()) {
            for (std::int64_t a = 0; a < k; ++a)
                for (std::int64_t b = 0; b <= a; ++b)
                    f.crossProducts[At(PackedSize(a) + b)] += f.innovation[At(a)] * f.innovation[At(b)];
        }
        if (f.output) {
            if (double* o = f.output.at(t)) *o = diffuse ? 0.0 : f.innovation[0];
        }
    }
}
