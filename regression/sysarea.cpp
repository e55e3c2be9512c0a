/*
 * Builds the pieces of joint estimation for several linear or nonlinear equations: normal
 * equations, residuals, likelihood, moment weights and covariance matrices. After Init, a GLS pass
 * goes from GlsNormalEquations to coefficients solved by the caller and on to EquationResiduals,
 * with V2 as the weight between equations and V1 as the covariance in the likelihood. For
 * instrument-based work, SelectMoments must run first, since its list of pairs fixes the row order
 * that MomentRow, KroneckerOnMoments and MomentCovariance share. Symmetric matrices are mostly
 * kept as packed lower triangles, while G and WG are column-major with one row per moment.
 */
#include "regression/sysarea.h"

#include <algorithm>

#include "core/linalg_small.h"
#include "core/missing.h"
#include "numeric/loglik.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "regression/covariance.h"
#include "regression/workarea.h"
#include "sources/himemory/himemory.h"

namespace {
std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }
// Reads either triangle from the packed lower one by swapping the indices when i < j: (1, 2) is
// read as (2, 1), at 3 + 1 = 4.
double SymAt(const double* S, std::int64_t i, std::int64_t j) { return i >= j ? S[PackedSize(i) + j] : S[PackedSize(j) + i]; }
double SymAt(const std::vector<double>& S, std::int64_t i, std::int64_t j) { return SymAt(S.data(), i, j); }
}  // namespace

// With V2 as the identity, a first GLS pass weights the equations equally and ignores links
// between them. The equations, moments and residuals are not touched here.
void SystemWork::Init(SystemWork& s, std::int64_t m, std::int64_t K) {
    s.m = m;
    s.K = K;
    s.V1.assign(static_cast<std::size_t>(PackedSize(m)), 0.0);
    s.V2.assign(static_cast<std::size_t>(PackedSize(m)), 0.0);
    PackedIdentity(s.V1.data(), m);
    PackedIdentity(s.V2.data(), m);
    s.fixedCovariance = nullptr;
    s.count = 0;
}

// Sums, over every pair of equations, the cross moments of their regressors times the pair's
// weight in V2. Coefficient numbers are system-wide, so two equations that name the same number
// share that coefficient and their contributions add up in one place.
void SystemWork::GlsNormalEquations(const SystemWork& s, double* A, double* g) {
    for (std::int64_t i = 0; i < PackedSize(s.K); ++i) A[i] = 0.0;
    for (std::int64_t i = 0; i < s.K; ++i) g[i] = 0.0;
    const double* M = s.moments.data();
    for (std::int64_t i = 0; i < s.m; ++i) {
        const SystemEquation& ei = s.equations[static_cast<std::size_t>(i)];
        for (std::size_t r = 0; r < ei.variables.size(); ++r) {
            const std::int64_t a = ei.variables[r], p = ei.coefficients[r];
            for (std::int64_t k = 0; k < s.m; ++k) {
                const double w = SymAt(s.V2.data(), i, k);
                // With a diagonal V2 this leaves just the equation's own block.
                if (w == 0.0) continue;
                const SystemEquation& ek = s.equations[static_cast<std::size_t>(k)];
                for (std::size_t c = 0; c < ek.variables.size(); ++c) {
                    const std::int64_t q = ek.coefficients[c];
                    // Only the lower triangle is stored. The mirrored term turns up when the loops
                    // reach the two equations in the other order, so dropping it here loses
                    // nothing.
                    if (q <= p) A[PackedSize(p) + q] += w * SymAt(M, a, ek.variables[c]);
                }
                g[p] += w * SymAt(M, a, ek.dependent);
            }
        }
    }
}

// The residuals vector must already hold an array for each equation, covering the range; columns
// is indexed by the same variable numbers as the moment matrix.
void SystemWork::EquationResiduals(const SystemWork& s, const double* coefficients, const ColumnData* columns,
                                   const EntryRange& range, std::vector<EntryArray<double>>& residuals) {
    for (std::int64_t i = 0; i < s.m; ++i) {
        const SystemEquation& e = s.equations[static_cast<std::size_t>(i)];
        EntryArray<double>& out = residuals[static_cast<std::size_t>(i)];
        for (Entry t = range.start; t <= range.end; ++t) {
            // Skipped entries are still written, so no value from an earlier pass is left behind
            // in the range.
            if (!RangeEntryUsable(range, t)) {
                out[t] = MissingValue;
                continue;
            }
            double v = columns[e.dependent].At(t);
            for (std::size_t r = 0; r < e.variables.size(); ++r)
                v -= coefficients[e.coefficients[r]] * columns[e.variables[r]].At(t);
            out[t] = v;
        }
    }
}

// The count must be set before this call, as Init leaves it at zero. A fixed covariance is passed
// along with V1; without one, V1 alone describes the residuals.
double SystemWork::LogLikelihood(const SystemWork& s) {
    const double T = static_cast<double>(s.count);
    if (s.fixedCovariance) return LogLikelihoodNormalCv(s.fixedCovariance, s.V1.data(), static_cast<long>(s.m), T);
    return LogLikelihoodNormalConc(s.V1.data(), static_cast<long>(s.m), T);
}

// The mask is instruments by equations, column-major, and null keeps every pair. With 2
// instruments and 2 equations, a mask of 1, 0, 1, 1 gives the pairs (0,0), (1,0), (1,1). Unmasked,
// pair (i, j) sits at j + i * instruments, the layout BlockwiseStepProducts depends on.
void SystemWork::SelectMoments(SystemWork& s, std::int64_t instruments, const double* mask) {
    s.instrumentCount = instruments;
    s.pairs.clear();
    for (std::int64_t i = 0; i < s.m; ++i)
        for (std::int64_t j = 0; j < instruments; ++j)
            if (!mask || mask[j + i * instruments] != 0.0) s.pairs.push_back({i, j});
}

// A row callback: data must point to the SystemWork, and count may not exceed the number of
// selected pairs. Usability of t is not tested here.
void SystemWork::MomentRow(Entry t, double* row, std::int64_t count, void* data) {
    const auto& s = *static_cast<const SystemWork*>(data);
    for (std::int64_t q = 0; q < count; ++q) {
        const MomentPair& p = s.pairs[At(q)];
        row[q] = s.residuals[p.equation][t] * s.instruments[p.instrument].At(t);
    }
}

// Forms the Kronecker product of R (between equations) and Q (between instruments) directly on the
// selected pairs, so masked-out moments never take up rows.
std::vector<double> SystemWork::KroneckerOnMoments(const SystemWork& s, const std::vector<double>& R,
                                                   const std::vector<double>& Q) {
    const auto M = static_cast<std::int64_t>(s.pairs.size());
    std::vector<double> out(At(PackedSize(M)));
    for (std::int64_t a = 0; a < M; ++a)
        for (std::int64_t b = 0; b <= a; ++b)
            out[At(PackedSize(a) + b)] = SymAt(R, s.pairs[At(a)].equation, s.pairs[At(b)].equation) *
                                     SymAt(Q, s.pairs[At(a)].instrument, s.pairs[At(b)].instrument);
    return out;
}

// Returns the packed covariance of the moments on the scale of a sum over entries, not a mean. The
// clustered and score-product forms accumulate the moment rows through work; any other form
// multiplies residual and instrument cross products lag by lag, and ignores center. work.n must
// match the selected pairs.
std::vector<double> SystemWork::MomentCovariance(SystemWork& s, RegressionWork& work, int form, bool center,
                                                 const EntryRange& range) {
    const std::int64_t M = work.n;
    std::vector<double> S(At(PackedSize(M)), 0.0);
    EntryRange plain = range;
    plain.spread = {};
    plain.weight = {};
    const CovarianceOptions& o = *work.options;
    if (form == kSystemClustered || form == kSystemScoreProducts) {
        if (form == kSystemClustered) AccumulateClusteredCovariance(work.S, {}, work, center ? kCovSubtractMean : 0, plain);
        else AccumulateRobustCovariance(work.S, {}, work, center ? kCovSubtractMean : 0, plain);
        // Without the symmetric option the accumulated matrix is read as a full M by M square, and
        // averaging it with its transpose makes it fit packed storage.
        const bool packed = form == kSystemClustered || o.symmetric;
        for (std::int64_t i = 0; i < M; ++i)
            for (std::int64_t j = 0; j <= i; ++j)
                S[At(PackedSize(i) + j)] = packed ? work.S[PackedSize(i) + j] : 0.5 * (work.S[i + j * M] + work.S[j + i * M]);
        return S;
    }
    const std::int64_t n = s.m, m = s.instrumentCount;
    std::int64_t count = 0;
    for (std::int64_t lag = 0; lag <= o.lags; ++lag) {
        std::vector<double> R(At(n * n), 0.0), Q(At(m * m), 0.0);
        for (Entry t = range.start + lag; t <= range.end; ++t) {
            if (!RangeEntryUsable(range, t) || !RangeEntryUsable(range, t - lag)) continue;
            // Keeps lags inside one panel unit. With a period of 10 and lag 1, entry 11 has
            // position 0 and is skipped, as entry 10 belongs to the unit before; entry 12 is kept.
            if (lag > 0 && o.panelPeriod > 0 && FloorMod(t - 1, o.panelPeriod) - lag < 0) continue;
            // Counted at lag 0 alone, so longer lags, which have fewer terms, share the same
            // divisor.
            if (lag == 0) ++count;
            for (std::int64_t i = 0; i < n; ++i)
                for (std::int64_t k = 0; k < n; ++k) R[At(i + k * n)] += s.residuals[i][t] * s.residuals[k][t - lag];
            for (std::int64_t p = 0; p < m; ++p)
                for (std::int64_t q = 0; q < m; ++q)
                    Q[At(p + q * m)] += s.instruments[p].At(t) * s.instruments[q].At(t - lag);
        }
        // The weights array is centred on lag 0: with 2 lags, lag 1 reads element 3. Lag 0 itself
        // takes weight 1 whatever the array holds.
        const double w = lag == 0 ? 1.0 : (o.weights ? o.weights[o.lags + lag] : 1.0);
        for (std::int64_t a = 0; a < M; ++a)
            for (std::int64_t b = 0; b <= a; ++b) {
                const std::int64_t I = s.pairs[At(a)].equation, J = s.pairs[At(b)].equation;
                const std::int64_t P = s.pairs[At(a)].instrument, Qi = s.pairs[At(b)].instrument;
                const double v = R[At(I + J * n)] * Q[At(P + Qi * m)];
                // The second product is the term for the opposite lag. Adding it keeps the matrix
                // symmetric, which storing one triangle requires.
                S[At(PackedSize(a) + b)] += lag == 0 ? v : w * (v + R[At(J + I * n)] * Q[At(Qi + P * m)]);
            }
    }
    // R and Q are both sums, so one division leaves a sum: with 100 entries, R = 200 and Q = 300
    // give 600, which is 100 * 2 * 3.
    if (count > 0)
        for (double& v : S) v /= static_cast<double>(count);
    return S;
}

// Puts G'WG in H (packed) and G'Wv in gradient; the latter can reuse WG because W is symmetric. WG
// is left filled for the caller, in the form CoefficientCovariance takes.
void SystemWork::WeightedStepProducts(const std::vector<double>& W, const std::vector<double>& G, const double* v,
                                      std::int64_t M, std::int64_t F, double* H, double* gradient, double* WG) {
    MulPackedMat(W.data(), G.data(), WG, static_cast<long>(M), static_cast<long>(F));
    for (std::int64_t a = 0; a < F; ++a) {
        for (std::int64_t c = 0; c <= a; ++c) {
            double sum = 0.0;
            for (std::int64_t q = 0; q < M; ++q) sum += G[At(q + a * M)] * WG[q + c * M];
            H[PackedSize(a) + c] = sum;
        }
        double sum = 0.0;
        for (std::int64_t q = 0; q < M; ++q) sum += WG[q + a * M] * v[q];
        gradient[a] = sum;
    }
}

// Gives the H and gradient that WeightedStepProducts would for the weight V2 Kronecker Q, without
// building that M by M matrix. It holds only when every equation uses every instrument, since G
// and v are cut into equal blocks of m rows.
void SystemWork::BlockwiseStepProducts(const SystemWork& s, const std::vector<double>& Q, const std::vector<double>& G,
                                       const double* v, std::int64_t F, double* H, double* gradient) {
    const std::int64_t n = s.m, m = s.instrumentCount, M = n * m;
    for (std::int64_t i = 0; i < PackedSize(F); ++i) H[i] = 0.0;
    for (std::int64_t i = 0; i < F; ++i) gradient[i] = 0.0;
    // Block k of G and v: the rows k m .. k m + m - 1.
    std::vector<double> block(At(m * F)), qg(At(m * F)), qv(At(m));
    for (std::int64_t k = 0; k < n; ++k) {
        for (std::int64_t f = 0; f < F; ++f)
            for (std::int64_t r = 0; r < m; ++r) block[At(r + f * m)] = G[At(k * m + r + f * M)];
        // These products depend on k alone, so they are formed once and reused for each equation i
        // below.
        MulPackedMat(Q.data(), block.data(), qg.data(), static_cast<long>(m), static_cast<long>(F));
        MulPackedVec(Q.data(), v + k * m, qv.data(), static_cast<long>(m));
        for (std::int64_t i = 0; i < n; ++i) {
            const double w = SymAt(s.V2, i, k);
            if (w == 0.0) continue;
            for (std::int64_t a = 0; a < F; ++a) {
                const double* gi = G.data() + i * m + a * M;
                for (std::int64_t c = 0; c <= a; ++c) {
                    double sum = 0.0;
                    for (std::int64_t r = 0; r < m; ++r) sum += gi[r] * qg[At(r + c * m)];
                    H[PackedSize(a) + c] += w * sum;
                }
                double sum = 0.0;
                for (std::int64_t r = 0; r < m; ++r) sum += gi[r] * qv[At(r)];
                gradient[a] += w * sum;
            }
        }
    }
}

// Computes A G'W S WG A. When A is the inverse of G'WG this is the sandwich covariance, and it
// reduces to A if S is also the inverse of W.
void SystemWork::CoefficientCovariance(const std::vector<double>& WG, const double* A, const std::vector<double>& S,
                                       std::int64_t M, std::int64_t F, double* out) {
    std::vector<double> P(At(M * F)), SP(At(M * F));
    MulMatPacked(WG.data(), A, P.data(), static_cast<long>(M), static_cast<long>(F));
    MulPackedMat(S.data(), P.data(), SP.data(), static_cast<long>(M), static_cast<long>(F));
    for (std::int64_t a = 0; a < F; ++a)
        for (std::int64_t c = 0; c <= a; ++c) {
            double sum = 0.0;
            for (std::int64_t q = 0; q < M; ++q) sum += P[At(q + a * M)] * SP[At(q + c * M)];
            out[PackedSize(a) + c] = sum;
        }
}

// Loads the matrices into a temporary RegressionWork so the single-equation J routines can serve
// the system. Form 1 returns the statistic and ignores value; other forms return the significance
// of value.
double SystemWork::RobustJ(int form, const std::vector<double>& W, const std::vector<double>& G, const double* A,
                           const std::vector<double>& S, const double* g, std::int64_t M, std::int64_t F,
                           double value) {
    RegressionWork work;
    RegressionWork::Init(work, M, F);
    CovarianceOptions options;
    // S arrives packed, so the options must declare symmetric storage.
    options.symmetric = 1;
    work.options = &options;
    std::copy(W.begin(), W.begin() + PackedSize(M), work.W);
    std::copy(G.begin(), G.begin() + M * F, work.ZX);
    std::copy(S.begin(), S.begin() + PackedSize(M), work.S);
    std::copy(g, g + M, work.Zu);
    std::vector<double> bread(A, A + PackedSize(F));
    work.A = bread.data();
    return form == 1 ? RegressionWork::JStatistic(work) : RegressionWork::JSignificance(work, value);
}

// The quadratic form x'Wx, with each off-diagonal element counted twice: W packed as 2, 1, 3 and x
// = (1, 2) give 2 + 4 + 12 = 18.
double SystemWork::MomentCriterion(const std::vector<double>& W, const double* x, std::int64_t n) {
    double sum = 0.0;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) sum += x[i] * SymAt(W, i, j) * x[j];
    return sum;
}

// A row callback giving each coefficient's score at t: the derivatives of the equations times V2
// times the residuals. The residuals, V2 and derivativeRow must be in place before it runs.
void SystemWork::ScoreRow(Entry t, double* row, std::int64_t K, void* data) {
    const auto& s = *static_cast<const SystemWork*>(data);
    const std::int64_t n = s.m;
    std::vector<double> wu(At(n), 0.0), D(At(n * K), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t k = 0; k < n; ++k) wu[At(i)] += SymAt(s.V2, i, k) * s.residuals[k][t];
    // D starts at zero, n by K and column-major.
    s.derivativeRow(t, D.data(), s.derivativeData);
    for (std::int64_t a = 0; a < K; ++a) {
        double v = 0.0;
        for (std::int64_t i = 0; i < n; ++i) v += D[At(i + a * n)] * wu[At(i)];
        row[a] = v;
    }
}

// Sandwiches the accumulated ScoreRow products between copies of A, the packed K by K bread.
void SystemWork::EquationCovariance(SystemWork& s, CovarianceOptions* options, const EntryRange& range,
                                    const double* A, double* covariance) {
    RegressionWork work;
    RegressionWork::InitRowSource(work, s.K, ScoreRow, &s, range, options);
    std::vector<double> bread(A, A + PackedSize(s.K));
    work.A = bread.data();
    // The scores enter as they are (divided by SPREAD where the range has one).
    EntryArray<double> ones = NewTempEntryArray<double>(range.start, range.end);
    // ScoreRow already includes the residuals, so ones take their place; passing the residuals
    // here would count them twice.
    for (Entry t = range.start; t <= range.end; ++t) ones[t] = 1.0;
    RegressionWork::SandwichCovariance(covariance, ones, nullptr, range, work);
}
