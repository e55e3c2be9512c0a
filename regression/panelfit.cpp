/*
 * Fits panel regressions from packed cross-product moments. A fit fills m.S, SolvePanelMoments
 * turns it into coefficients, inverse, rank and residual sum of squares, and a residual pass over
 * the entries follows. All of them write to the same PanelModel fields, so a new fit replaces the
 * last one; the fixed-effects results are copied aside because the variance components and the
 * Hausman contrast need them later. Random effects need the components set first, either checked
 * as given or estimated from a small system of moment equations whose building runs several of
 * these fits itself.
 */
#include "regression/panelfit.h"

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/messages_14xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "numeric/cholesky.h"
#include "numeric/lu.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "sources/himemory/himemory.h"

namespace {

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }
// Reads entry t - 1 by position and does not look at individual boundaries, so which differences
// count is decided by the range mask. A constant column gives 0 without reading its values.
double DifferenceElement(Entry t, std::int64_t column, void* data, void*) {
    const ColumnData& c = static_cast<const ColumnData*>(data)[column];
    if (c.constant) return 0.0;
    return c.At(t) - c.At(t - 1);
}

// The packed leading block of order k of a packed matrix of larger order is its first
// PackedSize(k) elements; element (i, j) of a packed matrix.
double SymAt(const std::vector<double>& S, std::int64_t i, std::int64_t j) {
    // Rows of the lower triangle are stored one after another, so (2, 1) is at PackedSize(2) + 1 =
    // 3 + 1 = 4. Swapping the indices when i < j lets callers ask for either triangle.
    return i >= j ? S[At(PackedSize(i) + j)] : S[At(PackedSize(j) + i)];
}

// Sums of the raw columns over the groups of a dimension (flags 1, 2) or over all entries
// (flag 4), accumulated as s s' / n_g (flag 16) or s s' into a packed kc x kc matrix.
inline constexpr int kBetweenDimension1 = 1;
inline constexpr int kBetweenDimension2 = 2;
inline constexpr int kBetweenAll = 4;
inline constexpr int kBetweenMeans = 16;

// The sums have stride kc and so include the dependent variable and the instruments. A group
// without usable entries keeps zero sums and a zero count, which readers must test before
// dividing.
struct GroupSums {
    std::vector<double> sums;   // group g's column sums at g * kc
    std::vector<double> count;  // entries of each group
    std::int64_t groups = 0;
};

GroupSums SumByGroup(PanelModel& m, int flags) {
    GroupSums g;
    // The all-entries flag wins over the dimension flags, and dimension 1 is the fallback when
    // neither it nor the dimension 2 flag is set.
    const int dimension = (flags & kBetweenAll) ? 0 : (flags & kBetweenDimension2) ? 2 : 1;
    g.groups = dimension == 0 ? 1 : dimension == 1 ? m.dims.NI : m.dims.NT;
    g.sums.assign(At(g.groups * m.kc), 0.0);
    g.count.assign(At(g.groups), 0.0);
    std::vector<double> row(At(m.kc + 1));
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        if (!RangeEntryUsable(m.range, t)) continue;
        const std::int64_t group = dimension == 0 ? 0 : PanelGroupOf(m.dims, dimension, t);
        // An entry outside the groups adds to neither the sums nor the count, which keeps the two
        // consistent for the divisions made later.
        if (group < 0 || group >= g.groups) continue;
        if (!m.raw.FetchRow(t, row.data())) continue;
        double* s = g.sums.data() + group * m.kc;
        for (std::int64_t c = 0; c < m.kc; ++c) s[c] += row[At(c)];
        g.count[At(group)] += 1.0;
    }
    return g;
}

// Adds one outer product per group with data. With kBetweenMeans, a group of 2 entries whose
// column sums are 6 and 4 adds 6 * 4 / 2 = 12 to their cross element, which is 2 times the product
// of the means 3 and 2; without the flag it adds 24. kBetweenAll with kBetweenMeans gives n times
// the outer product of the overall means.
std::vector<double> BetweenMoments(PanelModel& m, int flags, double* used = nullptr) {
    const GroupSums g = SumByGroup(m, flags);
    std::vector<double> S(At(PackedSize(m.kc)), 0.0);
    double total = 0.0;
    for (std::int64_t i = 0; i < g.groups; ++i) {
        const double n = g.count[At(i)];
        if (n <= 0.0) continue;
        total += n;
        PackedAddScaledOuter(S.data(), g.sums.data() + i * m.kc, static_cast<long>(m.kc),
                             (flags & kBetweenMeans) ? 1.0 / n : 1.0);
    }
    if (used) *used = total;
    return S;
}

// The leading k x k block of a packed kc x kc matrix.
std::vector<double> Leading(const std::vector<double>& S, std::int64_t k) {
    return std::vector<double>(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(PackedSize(k)));
}

double Trace(const std::vector<double>& A, const std::vector<double>& B, std::int64_t k) {
    return TracePackedProduct(A.data(), B.data(), static_cast<long>(k));
}
// tr(P B P Q).
double TraceSandwich(const std::vector<double>& P, const std::vector<double>& B, const std::vector<double>& Q,
                     std::int64_t k) {
    std::vector<double> PBP(At(PackedSize(k)));
    MulPackedSandwich(B.data(), P.data(), PBP.data(), static_cast<long>(k));
    return Trace(PBP, Q, k);
}

// Residuals y - x'b over the raw columns into out (used entries only), with b of k
// elements; returns the array.
EntryArray<double> RawResiduals(PanelModel& m, const std::vector<double>& b) {
    // Takes b as an argument rather than m.b, so coefficients from a fit on transformed data can
    // be applied to the raw columns. The effects then stay in the residuals, which is what the
    // between sums of squares measure.
    EntryArray<double> e = NewTempEntryArray<double>(m.range.start, m.range.end);
    std::vector<double> row(At(m.kc + 1));
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        e[t] = MissingValue;
        if (!RangeEntryUsable(m.range, t) || !m.raw.FetchRow(t, row.data())) continue;
        double v = row[At(m.k)];
        for (std::int64_t c = 0; c < m.k; ++c) v -= b[At(c)] * row[At(c)];
        e[t] = v;
    }
    return e;
}

}  // namespace

PanelSearchHooks& PanelSearch() {
    // The function-local static is built on the first call, so code that installs the hooks during
    // start-up does not depend on the initialisation order of source files.
    static PanelSearchHooks hooks;
    return hooks;
}

RegressorSource PanelColumnSource(PanelModel& m, ColumnData* columns, std::int64_t count, bool differenced) {
    RegressorSource s = MakeColumnSource(columns, count, m.range);
    // Just the element callback changes; the columns and the range mask stay those of the raw
    // source. The column array must outlive the returned source.
    if (differenced) s.element = DifferenceElement;
    return s;
}

// Needs m.S filled for all kc columns. It overwrites b, inverse, rank, rss and the criterion, but
// leaves the variance components alone, so the likelihood search can call it at each trial point.
void SolvePanelMoments(PanelModel& m) {
    const std::int64_t k = m.k;
    m.b.assign(At(k), 0.0);
    m.inverse.assign(At(PackedSize(k)), 0.0);
    const std::vector<double> XX = Leading(m.S, k);
    std::vector<double> Xy(At(k));
    // The dependent variable is column k, so row k of the moments holds X'y in its first k
    // elements and y'y on the diagonal.
    for (std::int64_t i = 0; i < k; ++i) Xy[At(i)] = SymAt(m.S, k, i);
    const double yy = SymAt(m.S, k, k);
    if (m.instruments.empty()) {
        m.inverse = XX;
        // Inverts in place and returns the rank. The raw cross products, when present, serve as
        // the reference for the rank test, so that a regressor the effects sweep out can be judged
        // against its size before the transformation.
        m.rank = FactorInvertPacked(m.inverse.data(), static_cast<long>(k), kCholInverse, nullptr,
                                    m.reference.empty() ? nullptr : m.reference.data());
        MulPackedVec(m.inverse.data(), Xy.data(), m.b.data(), static_cast<long>(k));
        m.criterion = 0.0;
        m.criterionDegrees = 0;
    } else {
        // Two-stage least squares from the moments: A = X'Z (Z'Z)^-1 Z'X, c = X'Z (Z'Z)^-1 Z'y.
        const std::int64_t j = static_cast<std::int64_t>(m.instruments.size());
        // ZX is column-major, with instrument a and regressor c at a + c * j. Instruments are
        // looked up by column number because one may also be a regressor, in which case its column
        // is below k and its moments are already in S.
        std::vector<double> ZZ(At(PackedSize(j))), ZX(At(j * k)), Zy(At(j));
        for (std::int64_t a = 0; a < j; ++a) {
            const std::int64_t ca = m.instruments[At(a)];
            for (std::int64_t b = 0; b <= a; ++b) ZZ[At(PackedSize(a) + b)] = SymAt(m.S, ca, m.instruments[At(b)]);
            for (std::int64_t c = 0; c < k; ++c) ZX[At(a + c * j)] = SymAt(m.S, ca, c);
            Zy[At(a)] = SymAt(m.S, ca, k);
        }
        std::vector<double> W = ZZ;
        // The rank, not the number of instruments, enters the degrees of the criterion: with 5
        // independent instruments and 3 identified coefficients they are 5 - 3 = 2.
        const long zRank = FactorInvertPacked(W.data(), static_cast<long>(j), kCholInverse, nullptr, nullptr);
        std::vector<double> WZX(At(j * k)), WZy(At(j)), A(At(PackedSize(k))), c(At(k));
        MulPackedMat(W.data(), ZX.data(), WZX.data(), static_cast<long>(j), static_cast<long>(k));
        MulPackedVec(W.data(), Zy.data(), WZy.data(), static_cast<long>(j));
        for (std::int64_t a = 0; a < k; ++a) {
            // A is symmetric, so its lower triangle is enough for the packed form. It is built
            // from Z'X and (Z'Z)^-1 Z'X without another pass over the data.
            for (std::int64_t b = 0; b <= a; ++b) {
                double s = 0.0;
                for (std::int64_t i = 0; i < j; ++i) s += ZX[At(i + a * j)] * WZX[At(i + b * j)];
                A[At(PackedSize(a) + b)] = s;
            }
            double s = 0.0;
            for (std::int64_t i = 0; i < j; ++i) s += ZX[At(i + a * j)] * WZy[At(i)];
            c[At(a)] = s;
        }
        m.inverse = A;
        m.rank = FactorInvertPacked(m.inverse.data(), static_cast<long>(k), kCholInverse, nullptr, nullptr);
        MulPackedVec(m.inverse.data(), c.data(), m.b.data(), static_cast<long>(k));
        // Z'e is obtained as Z'y - Z'X b from the moments, so the criterion needs no residual
        // series.
        std::vector<double> Ze = Zy;
        for (std::int64_t i = 0; i < j; ++i)
            for (std::int64_t a = 0; a < k; ++a) Ze[At(i)] -= ZX[At(i + a * j)] * m.b[At(a)];
        double q = 0.0;
        for (double v : Ze) q += v * v;
        m.criterion = q;
        m.criterionDegrees = zRank - m.rank;
    }
    // The residual sum of squares of the structural residuals y - X b.
    double bXy = 0.0;
    for (std::int64_t i = 0; i < k; ++i) bXy += m.b[At(i)] * Xy[At(i)];
    // XX is kept apart from m.inverse because this needs the plain X'X, also with instruments. For
    // x = (1, 2) and y = (1, 3), b = 7 / 5 = 1.4 and the sum is 9.8 + 10 - 19.6 = 0.2, matching
    // the residuals -0.4 and 0.2.
    m.rss = QuadFormPacked(XX.data(), m.b.data(), static_cast<long>(k)) + yy - 2.0 * bXy;
}

// Runs the filter on the raw columns and solves from the cross products it leaves. The filter's
// state must stay untouched until ComputePanelResiduals has run, since the effects are read from
// it.
void FitWithEffectsFilter(PanelModel& m, int mode) {
    m.filter.source = m.raw;
    // Mode 1 uses an idiosyncratic variance of 1, so its inverse is unscaled and must be
    // multiplied by sigmaEta to become a covariance matrix. In the other mode the variances are
    // already in the moments.
    if (mode == 1) EffectsFilterInit(m.filter, 1.0, MissingValue, MissingValue);
    else EffectsFilterInit(m.filter, m.sigmaEta, m.sigmaMu, m.sigmaLambda);
    EffectsFilterRun(m.filter, m.range);
    if (m.filter.failed) RaiseErrorHere(Msg::IdiosyncraticVarianceNotPositive, m.sigmaEta);
    m.S = m.filter.crossProducts;
    SolvePanelMoments(m);
    m.absorbed = m.filter.diffuseSteps;
    // Later fits overwrite b, inverse, rss, rank and absorbed, so the fixed-effects values are
    // copied before any of them can run.
    if (mode == 1) {
        m.haveFixed = true;
        m.bFixed = m.b;
        m.inverseFixed = m.inverse;
        m.rssFixed = m.rss;
        m.rankFixed = m.rank;
        m.absorbedFixed = m.absorbed;
        m.extra = 1;
    } else {
        // The moments are already weighted by the variances, so rss enters without a further
        // division; logSum supplies the determinant part of the Gaussian likelihood.
        m.logLikelihood = -0.5 * (static_cast<double>(m.n) * kLogTwoPi + m.rss + m.filter.logSum);
    }
}

// Call it after FitWithEffectsFilter and before another filter run or solve: it combines the
// effects held in the filter with m.b, and the two must come from the same fit.
void ComputePanelResiduals(PanelModel& m) {
    // Arrays from an earlier pass are reused when there is already one for each column.
    if (m.transformed.size() != At(m.kc)) {
        m.transformed.clear();
        for (std::int64_t c = 0; c < m.kc; ++c) m.transformed.push_back(NewTempEntryArray<double>(m.range.start, m.range.end));
    }
    std::vector<double> row(At(m.kc + 1));
    const EffectsFilter& f = m.filter;
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        m.residuals[t] = MissingValue;
        m.dependent[t] = MissingValue;
        // Unusable entries get zeros in the transformed columns but missing values in the
        // residuals and the dependent variable.
        for (auto& x : m.transformed) x[t] = 0.0;
        if (!RangeEntryUsable(m.range, t) || !m.raw.FetchRow(t, row.data())) continue;
        // A negative index means no effect to subtract, either because the model has no effects of
        // that kind or because the filter gives none for the entry. Individual and time effects
        // share one numbering in Effect.
        const std::int64_t g = m.kind == kEffectsTime ? -1 : f.IndividualEffect(t);
        const std::int64_t p = m.kind == kEffectsIndividual ? -1 : f.TimeEffect(t);
        for (std::int64_t c = 0; c < m.kc; ++c) {
            double v = row[At(c)];
            if (g >= 0) v -= f.Effect(c, g);
            if (p >= 0) v -= f.Effect(c, p);
            m.transformed[At(c)][t] = v;
        }
        double e = m.transformed[At(m.k)][t];
        // The coefficients are applied to the transformed columns, so the residual is net of the
        // estimated effects as well as of the regressors.
        for (std::int64_t c = 0; c < m.k; ++c) e -= m.b[At(c)] * m.transformed[At(c)][t];
        m.residuals[t] = e;
        m.dependent[t] = m.transformed[At(m.k)][t];
    }
    m.finalSource = 1;
}

// The same source serves the moments and the residuals. With differencing, both the residuals and
// the stored dependent variable are therefore in differences.
void FitDifferencedOrPooled(PanelModel& m, bool differenced) {
    const RegressorSource source = PanelColumnSource(m, m.columns, m.kc, differenced);
    m.S.assign(At(PackedSize(m.kc)), 0.0);
    std::vector<double> row(At(m.kc + 1));
    AccumulateCrossProducts(m.S.data(), nullptr, source, m.kc, row.data(), m.range, 0);
    SolvePanelMoments(m);
    ComputeResidualsWithDependent(m.residuals, m.dependent, source, m.b.data(), m.k, row.data(), m.range);
    m.absorbed = 0;
    m.extra = 1;
    m.finalSource = differenced ? 2 : 0;
}

// The moments weight each group mean by its number of entries, so a group of 4 entries with mean
// residual 0.5 adds 4 * 0.25 = 1 to rss. Overwrites the last fit and the residual series.
double FitBetween(PanelModel& m, int dimension) {
    m.S = BetweenMoments(m, (dimension == 2 ? kBetweenDimension2 : kBetweenDimension1) | kBetweenMeans);
    SolvePanelMoments(m);
    std::vector<double> row(At(m.kc + 1));
    const RegressorSource source = PanelColumnSource(m, m.columns, m.kc, false);
    ComputeResidualsWithDependent(m.residuals, m.dependent, source, m.b.data(), m.k, row.data(), m.range);
    // Each entry carries its group's mean residual.
    PanelMeans means;
    // The means must be complete before the loop below, which replaces the entry residuals they
    // are computed from.
    PanelGroupMeans(m.residuals, m.dims, m.range, means);
    std::int64_t groups = 0;
    for (Entry t = m.range.start; t <= m.range.end; ++t) {
        if (!RangeEntryUsable(m.range, t) || !IsValidValue(m.residuals[t])) continue;
        const std::int64_t g = PanelGroupOf(m.dims, dimension, t);
        if (g >= 0) m.residuals[t] = means.Mean(dimension, g);
    }
    // withData is indexed from 0, individuals first. Groups without data supply no observation to
    // the between regression and must not count as degrees of freedom.
    groups = means.withData[dimension == 2 ? 1 : 0];
    m.absorbed = 0;
    m.extra = 1;
    m.finalSource = 0;
    // Returns 0 when there are no more groups than coefficients, which avoids dividing by zero or
    // by a negative number.
    return groups > m.rank ? m.rss / static_cast<double>(groups - m.rank) : 0.0;
}

void FitRandomEffects(PanelModel& m) {
    // The value tells how the components were obtained: CheckGivenComponents sets 0 and
    // EstimateVarianceComponents sets 1. It has to survive the fit.
    const std::int64_t extra = m.extra;
    FitWithEffectsFilter(m, 2);
    ComputePanelResiduals(m);
    m.extra = extra;
}

// Compares the saved fixed-effects fit with the current one, so run it straight after the
// random-effects fit, while b, inverse and sigmaEta belong together. Without a saved fixed fit,
// the statistic and its degrees are both 0.
void HausmanContrast(PanelModel& m) {
    m.hausman = 0.0;
    m.hausmanDegrees = 0;
    if (!m.haveFixed) return;
    const std::int64_t k = m.k;
    std::vector<double> D(At(PackedSize(k))), d(At(k));
    // The covariance of the difference is the fixed-effects covariance minus the random-effects
    // one. Just the fixed inverse is scaled, because its filter ran with unit variance.
    for (std::int64_t i = 0; i < PackedSize(k); ++i)
        D[At(i)] = m.sigmaEta * m.inverseFixed[At(i)] - m.inverse[At(i)];
    for (std::int64_t i = 0; i < k; ++i) d[At(i)] = m.bFixed[At(i)] - m.b[At(i)];
    // Coefficients the fixed-effects fit cannot identify (swept out) are left out.
    std::vector<std::int64_t> keep;
    // A zero on the diagonal of the fixed inverse marks a dropped coefficient. If 0 and 2 of three
    // are kept, element (1, 0) of the reduced matrix is D(2, 0), at packed position 3 + 0 = 3.
    for (std::int64_t i = 0; i < k; ++i)
        if (m.inverseFixed[At(PackedSize(i) + i)] != 0.0) keep.push_back(i);
    const std::int64_t q = static_cast<std::int64_t>(keep.size());
    std::vector<double> Dk(At(PackedSize(q))), dk(At(q));
    for (std::int64_t a = 0; a < q; ++a) {
        dk[At(a)] = d[At(keep[At(a)])];
        for (std::int64_t b = 0; b <= a; ++b) Dk[At(PackedSize(a) + b)] = SymAt(D, keep[At(a)], keep[At(b)]);
    }
    // Dk holds its own inverse from here on, which is what the quadratic form needs. The degrees
    // are the rank found, which can be below the number of kept coefficients.
    const long rank = FactorInvertPacked(Dk.data(), static_cast<long>(q), kCholInverse, nullptr, nullptr);
    m.hausmanDegrees = rank;
    m.hausman = rank > 0 ? QuadFormPacked(Dk.data(), dk.data(), static_cast<long>(q)) : 0.0;
}

// A variance for an effect the model lacks is ignored and set to 0 rather than rejected. The
// model's components are overwritten before the checks, so after a return of 0 they must not be
// used for a fit.
int CheckGivenComponents(PanelModel& m, const double* vrandom, const double* vindiv, const double* vtime) {
    m.extra = 0;
    m.sigmaEta = vrandom ? *vrandom : MissingValue;
    m.sigmaMu = vindiv ? *vindiv : 0.0;
    m.sigmaLambda = vtime ? *vtime : 0.0;
    if (m.kind == kEffectsTime) {
        if (m.sigmaLambda < 0.0) {
            ReportWarning(Msg::RealValueNotAllowed, "VTIME", m.sigmaLambda, ">=0");
            return 0;
        }
    } else if (m.sigmaMu < 0.0) {
        ReportWarning(Msg::RealValueNotAllowed, "VINDIV", m.sigmaMu, ">=0");
        return 0;
    }
    if (m.kind == kEffectsBoth && m.sigmaLambda < 0.0) {
        ReportWarning(Msg::RealValueNotAllowed, "VTIME", m.sigmaLambda, ">=0");
        return 0;
    }
    // Written as a negated comparison so that a NaN is refused too. Zero is allowed for the effect
    // variances but not here.
    if (!(m.sigmaEta > 0.0)) {
        ReportWarning(Msg::RealValueNotAllowed, "VRANDOM", m.sigmaEta, ">0");
        return 0;
    }
    if (m.kind == kEffectsIndividual) m.sigmaLambda = 0.0;
    if (m.kind == kEffectsTime) m.sigmaMu = 0.0;
    return 1;
}

namespace {

// The quantities of the two-way table for both kinds of effects: cell counts, the
// regressor sums of each individual (R_i) and period (C_t).
struct TwoWaySums {
    TwoWayCounts cells;
    GroupSums rows, columns;
};

// a_t = sum_i (n_it / n_i) R_i (individual form) or b_i = sum_t (n_it / n_t) C_t.
std::vector<double> WeightedSums(const PanelModel& m, const TwoWaySums& w, bool individual) {
    const std::int64_t NI = m.dims.NI, NT = m.dims.NT, kc = m.kc;
    const std::int64_t outer = individual ? NT : NI, inner = individual ? NI : NT;
    std::vector<double> out(At(outer * kc), 0.0);
    for (std::int64_t o = 0; o < outer; ++o)
        for (std::int64_t i = 0; i < inner; ++i) {
            const double nit = individual ? w.cells.Cell(i, o) : w.cells.Cell(o, i);
            const GroupSums& g = individual ? w.rows : w.columns;
            const double ni = g.count[At(i)];
            if (nit == 0.0 || ni == 0.0) continue;
            // Each cell adds its entry count times the group mean: an individual with 2 entries
            // summing to 10 and one entry in this period adds 1 / 2 * 10 = 5.
            for (std::int64_t c = 0; c < kc; ++c) out[At(o * kc + c)] += nit / ni * g.sums[At(i * kc + c)];
        }
    return out;
}

// U (individual form) = sum_i sum_t n_it^2 / n_i, or V with n_t.
double CountRatio(const TwoWaySums& w, bool individual) {
    double s = 0.0;
    for (std::int64_t i = 0; i < w.cells.NI; ++i)
        for (std::int64_t t = 0; t < w.cells.NT; ++t) {
            const double nit = w.cells.Cell(i, t);
            const double d = individual ? w.rows.count[At(i)] : w.columns.count[At(t)];
            if (nit != 0.0 && d != 0.0) s += nit * nit / d;
        }
    return s;
}

// A linear system with one row per quadratic form and one column per variance. Column 0 belongs to
// sigmaEta, and count must be set before M and q are sized.
struct Components {
    int count = 2;
    std::vector<double> M;   // count x count, column-major
    std::vector<double> q;
    int rows = 0;
    double& At2(int r, int c) { return M[static_cast<std::size_t>(r + c * count)]; }
};

}  // namespace

namespace {

// Objective for the search. It writes each trial into the model, so afterwards the model holds the
// last trial, not the best one. A failed filter returns a missing value instead of raising an
// error, so that one bad point does not end the search.
double ComponentsNegLogLikelihood(const double* x, void* context) {
    auto& m = *static_cast<PanelModel*>(context);
    m.sigmaEta = x[0];
    // The effect variances are packed without gaps: with time effects alone, x[1] is sigmaLambda.
    // EstimateComponentsML must fill and read x in the same order.
    int i = 1;
    m.sigmaMu = m.kind != kEffectsTime ? x[i++] : 0.0;
    m.sigmaLambda = m.kind != kEffectsIndividual ? x[i++] : 0.0;
    if (!(m.sigmaEta > 0.0) || m.sigmaMu < 0.0 || m.sigmaLambda < 0.0) return MissingValue;
    m.filter.source = m.raw;
    EffectsFilterInit(m.filter, m.sigmaEta, m.sigmaMu, m.sigmaLambda);
    EffectsFilterRun(m.filter, m.range);
    if (m.filter.failed) return MissingValue;
    m.S = m.filter.crossProducts;
    SolvePanelMoments(m);
    return 0.5 * (static_cast<double>(m.n) * kLogTwoPi + m.rss + m.filter.logSum);
}

// Starts from the components already in the model. On return the moments and coefficients may
// still be those of a trial point, so a fit with the final components has to follow.
void EstimateComponentsML(PanelModel& m) {
    double x[3] = {m.sigmaEta, m.sigmaMu, m.sigmaLambda};
    int count = 1;
    if (m.kind != kEffectsTime) x[count++] = m.sigmaMu;
    if (m.kind != kEffectsIndividual) x[count++] = m.sigmaLambda;
    // A component estimated as 0 would start the search on the edge of the allowed region, so it
    // is moved inside: with sigmaEta = 2 it starts at 0.2.
    for (int i = 1; i < count; ++i)
        if (x[i] == 0.0) x[i] = 0.1 * x[0];
    const PanelSearchHooks& hooks = PanelSearch();
    if (hooks.minimize) hooks.minimize(count, x, ComponentsNegLogLikelihood, &m, 30);
    // The components are those of the best point, not of the last trial.
    m.sigmaEta = x[0];
    int i = 1;
    m.sigmaMu = m.kind != kEffectsTime ? x[i++] : 0.0;
    m.sigmaLambda = m.kind != kEffectsIndividual ? x[i++] : 0.0;
    if (m.sigmaMu < 0.0) m.sigmaMu = 0.0;
    if (m.sigmaLambda < 0.0) m.sigmaLambda = 0.0;
}

}  // namespace

// Sets quadratic forms of residuals equal to their expectations, which are linear in the
// variances, and solves for these. It needs m.n and dependentMeans filled beforehand, and it
// replaces the last fit and, for some methods, the residual series.
void EstimateVarianceComponents(PanelModel& m, ComponentMethod method, ComponentCorrection cor) {
    const bool hasIndiv = m.kind != kEffectsTime, hasTime = m.kind != kEffectsIndividual;
    const bool both = hasIndiv && hasTime;
    const double n = static_cast<double>(m.n);
    const std::int64_t k = m.k;
    Components sys;
    sys.count = both ? 3 : 2;
    sys.M.assign(static_cast<std::size_t>(sys.count * sys.count), 0.0);
    sys.q.assign(static_cast<std::size_t>(sys.count), 0.0);
    // Maps a dimension, 1 or 2, to its column in the system. With time effects alone the map is
    // {0, -1, 1}; with both kinds, 3 - d picks the other dimension.
    const int ownCol[3] = {0, hasIndiv ? 1 : -1, hasTime ? (hasIndiv ? 2 : 1) : -1};
    const bool full = cor == ComponentCorrection::Full, none = cor == ComponentCorrection::None,
               degrees = cor == ComponentCorrection::Degrees;
    // Returns the row whose coefficients the caller then fills. The methods below add at most
    // count rows; a new one must keep to that, since the returned index is used without a test for
    // -1.
    auto addRow = [&](double q) {
        if (sys.rows >= sys.count) return -1;
        sys.q[static_cast<std::size_t>(sys.rows)] = q;
        return sys.rows++;
    };
    auto dims = [&]() {
        std::vector<int> d;
        if (hasIndiv) d.push_back(1);
        if (hasTime) d.push_back(2);
        return d;
    };
    auto sumSquaredCounts = [&](int d) {
        double s = 0.0;
        for (std::int64_t g = 0; g < m.dependentMeans.Groups(d); ++g) {
            const double c = m.dependentMeans.Count(d, g);
            s += c * c;
        }
        return s;
    };
    auto groupsWithData = [&](int d) { return static_cast<double>(m.dependentMeans.withData[d - 1]); };
    const int dimFlag[3] = {0, kBetweenDimension1, kBetweenDimension2};

    // The two-way table for both kinds of effects.
    TwoWaySums tw;
    double U = 0.0, V = 0.0;
    if (both) {
        tw.cells = PanelTwoWayCounts(m.dims, m.range);
        tw.rows = SumByGroup(m, kBetweenDimension1);
        tw.columns = SumByGroup(m, kBetweenDimension2);
        U = m.dependentMeans.balanced ? groupsWithData(1) : CountRatio(tw, true);
        V = m.dependentMeans.balanced ? groupsWithData(2) : CountRatio(tw, false);
    }
    // The packed k x k matrix sum over o of x_o y_o' + y_o x_o' for kc-strided sums.
    auto symCross = [&](const std::vector<double>& X, const std::vector<double>& Y, std::int64_t count) {
        std::vector<double> S(At(PackedSize(k)), 0.0);
        for (std::int64_t o = 0; o < count; ++o)
            PackedAddSymOuter(S.data(), X.data() + o * m.kc, Y.data() + o * m.kc, static_cast<long>(k));
        return S;
    };
    auto outer = [&](const std::vector<double>& X, std::int64_t count) {
        std::vector<double> S(At(PackedSize(k)), 0.0);
        for (std::int64_t o = 0; o < count; ++o) PackedAddOuter(S.data(), X.data() + o * m.kc, static_cast<long>(k));
        return S;
    };

    // These methods take their first equation from the fixed-effects fit. The others do not run
    // it, so the Hausman contrast then depends on an earlier fixed fit.
    const bool fixedEquation = method == ComponentMethod::WK || method == ComponentMethod::FB ||
                               method == ComponentMethod::SA || method == ComponentMethod::ML ||
                               method == ComponentMethod::GRE || method == ComponentMethod::NER;
    if (fixedEquation) {
        FitWithEffectsFilter(m, 1);
        const int r = addRow(m.rssFixed);
        // Sweeping out the effects leaves just sigmaEta in the expectation, so the other
        // coefficients stay at zero. With 100 entries, 10 absorbed effects and rank 3 it is 87, or
        // 90 without correction.
        sys.At2(r, 0) = n - static_cast<double>(m.absorbedFixed) - (none ? 0.0 : static_cast<double>(m.rankFixed));
    }
    if (method == ComponentMethod::WK || method == ComponentMethod::ML) {
        const EntryArray<double> e = RawResiduals(m, m.bFixed);
        PanelMeans means;
        PanelGroupMeans(e, m.dims, m.range, means);
        const std::vector<double> nxx = Leading(BetweenMoments(m, kBetweenAll | kBetweenMeans), k);
        for (int d : dims()) {
            const GroupSumsOfSquares s = PanelSumsOfSquares(e, d, m.dims, means, m.range, kSumsBetween | kSumsCentred, 0);
            const int r = addRow(s.betweenSS);
            // Centring costs one degree. The full correction adds a trace for the sampling error
            // of the fixed coefficients, using between moments around the overall mean, hence the
            // subtraction of nxx.
            double eta = groupsWithData(d) - 1.0;
            if (full) {
                std::vector<double> B = Leading(BetweenMoments(m, dimFlag[d] | kBetweenMeans), k);
                for (std::size_t i = 0; i < B.size(); ++i) B[i] -= nxx[i];
                eta += Trace(m.inverseFixed, B, k);
            }
            sys.At2(r, 0) = eta;
            // For 5 groups of 4 entries this is 20 - 80 / 20 = 16. The coefficient of the other
            // dimension below is 5 - 100 / 20 = 0 in that balanced panel, because each individual
            // mean contains the same average of the time effects.
            sys.At2(r, ownCol[d]) = n - sumSquaredCounts(d) / n;
            if (both) sys.At2(r, ownCol[3 - d]) = (d == 1 ? U : V) - sumSquaredCounts(3 - d) / n;
        }
    }
    if (method == ComponentMethod::SA) {
        for (int d : dims()) {
            FitBetween(m, d);
            // Copied because the next dimension's between fit overwrites both.
            const std::vector<double> bBetween = m.b, PB = m.inverse;
            const double r = static_cast<double>(m.rank);
            const EntryArray<double> e = RawResiduals(m, bBetween);
            PanelMeans means;
            PanelGroupMeans(e, m.dims, m.range, means);
            const GroupSumsOfSquares s = PanelSumsOfSquares(e, d, m.dims, means, m.range, kSumsBetween, 0);
            const int row = addRow(s.betweenSS);
            const double G = groupsWithData(d);
            double eta = G, own = n;
            // Two routes to the loss from estimating the coefficients. In a balanced panel with
            // full rank they agree: for 5 groups of 4 and r = 2, both give 20 - 8 = 12, since the
            // sum moments are then 4 times the mean moments that PB inverts.
            if (degrees) {
                eta = G - r;
                own = n - r * sumSquaredCounts(d) / n;
            } else if (full) {
                eta = G - r;
                own = n - Trace(PB, Leading(BetweenMoments(m, dimFlag[d]), k), k);
            }
            sys.At2(row, 0) = eta;
            sys.At2(row, ownCol[d]) = own;
            if (both) {
                double cross = d == 1 ? U : V;
                // Each weighted sum collects how one effect of the other dimension enters the
                // group means, so their outer products measure how much of it the between
                // regression absorbs.
                if (full) cross -= Trace(PB, outer(WeightedSums(m, tw, d == 1), d == 1 ? m.dims.NT : m.dims.NI), k);
                sys.At2(row, ownCol[3 - d]) = cross;
            }
        }
    }
    const bool pooledResiduals = method == ComponentMethod::WH || method == ComponentMethod::GRE ||
                                 method == ComponentMethod::WOO || (method == ComponentMethod::FB && !both);
    if (pooledResiduals) {
        // Replaces the current fit, so the inverse and rank are copied at once for the traces
        // below. The fixed-effects copies are not affected.
        FitDifferencedOrPooled(m, false);
        const std::vector<double> P = m.inverse;
        const double r = static_cast<double>(m.rank);
        const EntryArray<double> e = RawResiduals(m, m.b);
        const int row = addRow(m.rss);
        sys.At2(row, 0) = none ? n : n - r;
        std::vector<double> Q[3], B[3];
        for (int d : dims()) {
            Q[d] = Leading(BetweenMoments(m, dimFlag[d]), k);
            B[d] = Leading(BetweenMoments(m, dimFlag[d] | kBetweenMeans), k);
            double c = n;
            // GRE and WOO use n - r whatever correction was chosen; this test must come first.
            if (method == ComponentMethod::GRE || method == ComponentMethod::WOO) c = n - r;
            else if (full) c = n - Trace(P, Q[d], k);
            else if (degrees) c = n - r * sumSquaredCounts(d) / n;
            sys.At2(row, ownCol[d]) = c;
        }
        if (method == ComponentMethod::WH || method == ComponentMethod::WOO) {
            const bool woo = method == ComponentMethod::WOO;
            PanelMeans means;
            PanelGroupMeans(e, m.dims, m.range, means);
            for (int d : dims()) {
                const GroupSumsOfSquares s =
                    PanelSumsOfSquares(e, d, m.dims, means, m.range, kSumsBetween | (woo ? kSumsSquaredCounts : 0), 0);
                const int rr = addRow(s.betweenSS);
                const double G = groupsWithData(d), nn = sumSquaredCounts(d);
                double eta = G, own = n;
                // WOO has its own coefficients in these between rows and ignores the correction
                // choice here.
                if (woo) {
                    eta = n - r;
                    own = nn - 3.0 * r;
                } else if (degrees) {
                    eta = G - r;
                    own = n - r * nn / n;
                } else if (full) {
                    // Pooled residuals are the errors minus their projection on X. For sigmaEta
                    // the sandwich term collapses because P X'X P = P, leaving one trace; for the
                    // effects it does not, so the next line needs both terms.
                    eta = G - Trace(P, B[d], k);
                    own = n - 2.0 * Trace(P, Q[d], k) + TraceSandwich(P, B[d], Q[d], k);
                }
                sys.At2(rr, 0) = eta;
                sys.At2(rr, ownCol[d]) = own;
                if (both) {
                    const int o = 3 - d;
                    double cross = d == 1 ? U : V;
                    if (woo) cross = n - r;
                    else if (degrees) cross -= r * sumSquaredCounts(o) / n;
                    else if (full) {
                        // The expectation of the between form of the pooled residuals under the
                        // other dimension's effects: U - 2 tr(P sum C a') + tr(P B P Q_other).
                        const std::vector<double> a = WeightedSums(m, tw, d == 1);
                        const GroupSums& other = d == 1 ? tw.columns : tw.rows;
                        // symCross adds each product and its transpose, because packed storage
                        // needs a symmetric matrix. As P is symmetric, the single trace already
                        // includes the factor 2.
                        cross -= Trace(P, symCross(other.sums, a, other.groups), k);
                        cross += TraceSandwich(P, B[d], Q[o], k);
                    }
                    sys.At2(rr, ownCol[o]) = cross;
                }
            }
        }
    }
    // Solve M (sigma_eta, ...) = q.
    std::vector<double> x(static_cast<std::size_t>(sys.count));
    // The row count is tested first, so an incomplete system is not passed to the solver. GRE, for
    // example, supplies two equations, enough for one kind of effects but not for both.
    if (sys.rows < sys.count || !SolveGaussian(sys.M.data(), sys.q.data(), x.data(), sys.count))
        RaiseErrorHere(Msg::VcoEquationsOfVarianceComponentsSingular, method == ComponentMethod::NER ? "NER" : method == ComponentMethod::FB ? "FB"
                                 : method == ComponentMethod::GRE                                  ? "GRE"
                                                                                                   : "VCO");
    m.sigmaEta = x[0];
    // Moment estimates of the effect variances can come out negative and are cut off at 0.
    // sigmaEta is not cut off, because a value that is not positive makes the filter unusable and
    // raises an error.
    m.sigmaMu = hasIndiv ? std::fmax(x[static_cast<std::size_t>(ownCol[1])], 0.0) : 0.0;
    m.sigmaLambda = hasTime ? std::fmax(x[static_cast<std::size_t>(ownCol[2])], 0.0) : 0.0;
    if (!(m.sigmaEta > 0.0)) RaiseErrorHere(Msg::IdiosyncraticVarianceNotPositive, m.sigmaEta);
    // Runs last because the search starts from the estimates just found and scales zero starts by
    // sigmaEta, which must already be known to be positive.
    if (method == ComponentMethod::ML) EstimateComponentsML(m);
    m.extra = 1;
}
