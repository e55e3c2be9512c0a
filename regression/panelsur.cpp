// The cross-individual SUR of PREGRESS: individuals as equations sharing one coefficient
// vector, a free covariance of the errors across individuals at the same period.
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/messages_2xx.h"
#include "core/messages_5xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "regression/panelfit.h"
#include "regression/sysarea.h"

namespace {

std::size_t At(std::int64_t i) { return static_cast<std::size_t>(i); }
// Masks the positions of every block outside [a, e] of the range's first and last
// positions, then every position that some block lacks, so that all individuals keep the
// same periods.
void BalanceBlockRange(EntryRange& range, std::int64_t L) {
    AllocRangeMask(range);
    // A partial first or last block limits every block to positions a to e. With L = 4 and a range
    // from 2 to 7, a = 1 and e = 2, so entries 2, 3, 6 and 7 can stay. If a > e everything is
    // masked, and the caller's entry count then raises the error.
    const std::int64_t a = (range.start - 1) % L, e = (range.end - 1) % L;
    const Entry firstBlock = range.start - a, lastBlock = range.end - e;
    for (Entry t = firstBlock; t < lastBlock + L; ++t) {
        if (t < range.start || t > range.end) continue;
        const std::int64_t p = (t - 1) % L;
        if ((a != 0 || e != L - 1) && (p < a || p > e)) range.mask[t] = 0;
    }
    // A gap in one block is spread to all: with L = 4 and a range from 1 to 8, masking entry 6
    // also masks entry 2. Slots before range.start are passed over and do not count as lacking.
    for (std::int64_t p = 0; p < L; ++p) {
        bool lacking = false;
        for (Entry t = firstBlock + p; t <= range.end && !lacking; t += L)
            lacking = t >= range.start && !RangeEntryUsable(range, t);
        if (!lacking) continue;
        for (Entry t = firstBlock + p; t <= range.end; t += L)
            if (t >= range.start) range.mask[t] = 0;
    }
}

}  // namespace

// Iterates feasible GLS: coefficients from the current sigma, residuals from the coefficients,
// then a new sigma from the residuals. The estimates go back into m, whose range is itself
// narrowed by the balancing.
SurResult FitCrossIndividualSur(PanelModel& m, std::int64_t iterationLimit, const double* cvcrit) {
    if (!m.dims.wholeBlocks || m.dims.length <= 0)
        RaiseErrorHere(Msg::Needs, "PREGRESS(METHOD=SUR)", "individuals in blocks (BLOCK with ORG=IND or a panel CALENDAR)");
    const std::int64_t L = m.dims.length, k = m.k;
    EntryRange& range = m.range;
    BalanceBlockRange(range, L);
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);

    // The system positions: the first block's entries from the range start to the position
    // of its end; equation i reads them L i entries later.
    const std::int64_t a = (range.start - 1) % L;
    const Entry firstBlock = range.start - a;
    const std::int64_t B = (range.end - firstBlock) / L + 1;
    EntryRange positions;
    positions.start = range.start;
    positions.end = firstBlock + (range.end - 1) % L;
    if (positions.end < positions.start) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    // The first block's mask can stand for all individuals because BalanceBlockRange gave every
    // block the same pattern.
    positions.mask = range.mask;

    // The columns of every individual: its k regressors and its dependent.
    const std::int64_t perEquation = k + 1;
    std::vector<ColumnData> columns(At(B * perEquation));
    SystemWork s;
    SystemWork::Init(s, B, k);
    s.variables = B * perEquation;
    for (std::int64_t i = 0; i < B; ++i) {
        SystemEquation e;
        for (std::int64_t c = 0; c <= k; ++c) {
            ColumnData column = m.columns[c];
            // Lowering the lag by i L makes equation i read its own block at the same t: with L =
            // 4 and i = 1, lag 0 becomes -4 and t = 2 reads entry 6.
            if (!column.constant) column.lag -= i * L;
            columns[At(i * perEquation + c)] = column;
            if (c < k) {
                e.variables.push_back(i * perEquation + c);
                // Every equation gets the same coefficient numbers, which ties the individuals to
                // one vector.
                e.coefficients.push_back(c);
            }
        }
        e.dependent = i * perEquation + k;
        s.equations.push_back(e);
    }
    const RegressorSource source = MakeColumnSource(columns.data(), s.variables, positions);
    s.moments.assign(At(PackedSize(s.variables)), 0.0);
    std::vector<double> row(At(s.variables + 1));
    // The moments of all equations are gathered once; the passes below change only the weights.
    AccumulateCrossProducts(s.moments.data(), nullptr, source, s.variables, row.data(), positions, 0);

    SurResult out;
    out.individuals = B;
    std::vector<double> sigma(At(PackedSize(B)), 0.0), inverse, A(At(PackedSize(k))), g(At(k)), b(At(k), 0.0), old(At(k), 0.0);
    // An identity sigma makes the first pass ordinary least squares on the pooled entries.
    for (std::int64_t i = 0; i < B; ++i) sigma[At(PackedSize(i) + i)] = 1.0;
    std::vector<EntryArray<double>> residuals;
    for (std::int64_t i = 0; i < B; ++i) residuals.push_back(NewTempEntryArray<double>(positions.start, positions.end));
    const double criterion = cvcrit ? *cvcrit
                             : PanelSearch().convergenceCriterion ? PanelSearch().convergenceCriterion()
                                                                  : 1e-5;
    std::int64_t T = 0;
    m.inverse.assign(At(PackedSize(k)), 0.0);
    // A limit of n allows n + 1 passes, since pass 0 is the unweighted fit: limit 0 stops right
    // after it, and a negative limit skips the loop.
    for (std::int64_t pass = 0; iterationLimit >= 0; ++pass) {
        // The inversion works in place, so it gets a copy. From pass 1 on, sigma comes from T
        // periods and has rank at most T, so having fewer periods than individuals makes it
        // singular.
        inverse = sigma;
        long pivot = 0;
        if (FactorInvertPacked(inverse.data(), static_cast<long>(B), kCholInverse, nullptr, nullptr, &pivot) < B)
            RaiseErrorHere(Msg::CovarianceMatrixOfEquationsSingular, "PREGRESS", static_cast<std::int64_t>(pivot));
        s.V2 = inverse;
        SystemWork::GlsNormalEquations(s, A.data(), g.data());
        if (FactorInvertPacked(A.data(), static_cast<long>(k), kCholInverse, nullptr, nullptr, &pivot) < k)
            RaiseErrorHere(Msg::MomentMatrixOfSystemSingular, "PREGRESS", static_cast<std::int64_t>(pivot));
        MulPackedVec(A.data(), g.data(), b.data(), static_cast<long>(k));
        m.inverse = A;
        SystemWork::EquationResiduals(s, b.data(), columns.data(), positions, residuals);
        // Sigma: the average cross products of the residual columns.
        std::fill(sigma.begin(), sigma.end(), 0.0);
        T = 0;
        for (Entry t = positions.start; t <= positions.end; ++t) {
            if (!RangeEntryUsable(positions, t)) continue;
            ++T;
            for (std::int64_t i = 0; i < B; ++i)
                for (std::int64_t j = 0; j <= i; ++j)
                    sigma[At(PackedSize(i) + j)] += residuals[At(i)][t] * residuals[At(j)][t];
        }
        // T is at least 1: some entry of the range is used, and its position is then used in the
        // first block too.
        for (double& v : sigma) v /= static_cast<double>(T);
        out.iterations = pass + 1;
        // The test waits for the third pass, when both b and old come from an estimated sigma.
        if (pass > 1) {
            double change = 0.0;
            for (std::int64_t j = 0; j < k; ++j) {
                const double d = std::fabs(b[At(j)] - old[At(j)]);
                // The change is relative for old values of at least 1 in size and absolute below:
                // 4 to 4.2 gives 0.05, 0.5 to 0.6 gives 0.1.
                change = std::fmax(change, std::fabs(old[At(j)]) >= 1.0 ? d / std::fabs(old[At(j)]) : d);
            }
            if (change < criterion) {
                out.converged = true;
                break;
            }
        }
        old = b;
        if (pass + 1 > iterationLimit) break;
    }
    // sigma was recomputed after the last solve, so V1 matches the final residuals, while V2 still
    // holds the inverse that produced b.
    s.V1 = sigma;
    s.count = T;
    m.b = b;
    m.rank = k;
    m.absorbed = 0;
    m.extra = B * (B + 1) / 2;
    m.logLikelihood = iterationLimit >= 0 ? SystemWork::LogLikelihood(s) : MissingValue;
    if (iterationLimit < 0) {
        // No iterations: the identity Sigma and no estimate.
        m.inverse.assign(At(PackedSize(k)), 0.0);
    }
    // The residuals of every individual at its own entries.
    for (Entry t = range.start; t <= range.end; ++t) {
        // Cleared first so that entries dropped by the balancing end up missing.
        m.residuals[t] = MissingValue;
        m.dependent[t] = MissingValue;
    }
    for (std::int64_t i = 0; i < B && iterationLimit >= 0; ++i)
        for (Entry t = positions.start; t <= positions.end; ++t) {
            const Entry entry = t + i * L;
            if (!RangeEntryUsable(positions, t) || entry > range.end) continue;
            m.residuals[entry] = residuals[At(i)][t];
            // The column's lag already holds the block shift, so it is read at t, not at entry.
            m.dependent[entry] = columns[At(i * perEquation + k)].At(t);
        }
    out.sigma = sigma;
    out.periods = T;
    std::vector<double> factor = sigma;
    double logDet = 0.0;
    out.logDet = FactorInvertPacked(factor.data(), static_cast<long>(B), kCholFactor, &logDet, nullptr) == B ? logDet
                                                                                                          : MissingValue;
    m.finalSource = 0;
    return out;
}
