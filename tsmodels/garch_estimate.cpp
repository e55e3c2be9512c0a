/*
 * Forms the per-entry scores of a GARCH log likelihood and turns them into gradients, inverse
 * Hessians and optimiser steps. GarchGradient is the hub: it takes analytic univariate, analytic
 * multivariate or finite-difference scores, sums them with the sign reversed unless the likelihood
 * pass already did, and on request rebuilds the packed inverse Hessian from them. DerivativeRun
 * calls it once per iteration and GarchInverseHessian twice per parameter, while the simplex and
 * genetic methods are handed only GarchObjective. They share one GarchRun, whose state, scores and
 * optimiser arrays describe the last point evaluated, so the order of evaluations matters.
 */
#include "tsmodels/garch_estimate.h"

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "nonlinear/derivative.h"
#include "nonlinear/search.h"
#include "numeric/cholesky.h"
#include "numeric/specfun.h"

namespace {

// Offset of t in vectors that begin at s.start: with start 5, entry 7 is at 2. An entry before the
// start would wrap round in the unsigned cast.
std::size_t Index(Entry t, const GarchState& s) { return static_cast<std::size_t>(t - s.start); }

// The vector is refilled with missing values first, so an entry the evaluation does not set cannot
// keep a density from an earlier point.
void Evaluate(GarchRun& run, const double* x, std::vector<double>& out) {
    out.assign(static_cast<std::size_t>(run.s->end - run.s->start + 1), MissingValue);
    GarchEvaluate(x, out.data(), *run.s);
}

// The per-entry scores by finite differences of the per-entry log densities.
void NumericalScores(GarchRun& run, const double* x, int mode) {
    GarchState& s = *run.s;
    OptimizerState& o = run.opt;
    const std::int64_t N = s.nParams;
    // Only the one-sided formula of mode 1 reads f0, but its length also sets the number of
    // entries differenced below.
    Evaluate(run, x, run.f0);
    ++o.functionCalls;
    std::vector<double> point(x, x + N);
    const std::size_t T = run.f0.size();
    for (std::int64_t i = 0; i < N; ++i) {
        // The steps must have been set for this point by SetDerivativeSteps before the call.
        const double h = o.derivSteps[i];
        const auto iu = static_cast<std::size_t>(i);
        point[iu] = x[i] + h;
        Evaluate(run, point.data(), run.fp);
        ++o.functionCalls;
        if (mode != 1) {
            point[iu] = x[i] - h;
            Evaluate(run, point.data(), run.fm);
            ++o.functionCalls;
        }
        if (mode == 3) {
            point[iu] = x[i] - 2 * h;
            Evaluate(run, point.data(), run.fm2);
            point[iu] = x[i] + 2 * h;
            Evaluate(run, point.data(), run.fp2);
        }
        // Back to the base value, so that the next parameter is moved alone.
        point[iu] = x[i];
        EntryArray<double>& score = run.scores[iu];
        for (std::size_t t = 0; t < T; ++t) {
            double d = MissingValue;
            const double f0 = run.f0[t], fp = run.fp[t];
            if (mode == 1) {
                // One-sided difference, with an error of order h: for x squared at 1 with h = 0.1
                // it gives (1.21 - 1) / 0.1 = 2.1 instead of 2.
                if (IsValidValue(fp) && IsValidValue(f0)) d = (fp - f0) / h;
            } else if (mode == 2) {
                // The central difference cancels the error of order h: the same case gives (1.21 -
                // 0.81) / 0.2 = 2.
                if (IsValidValue(fp) && IsValidValue(run.fm[t])) d = (fp - run.fm[t]) / (2 * h);
            } else if (IsValidValue(fp) && IsValidValue(run.fm[t]) && IsValidValue(run.fp2[t]) && IsValidValue(run.fm2[t])) {
                // Four points around x, exact for polynomials up to degree four: x cubed at 1 with
                // h = 1 gives (8*8 - 27 - 8*0 + (-1)) / 12 = 3.
                d = (8 * fp - run.fp2[t] - 8 * run.fm[t] + run.fm2[t]) / (12 * h);
            }
            score[s.start + static_cast<Entry>(t)] = d;
        }
    }
    // The stores end at x.
    Evaluate(run, x, run.f0);
}

// With the integrated restriction the restricted coefficients follow the free ones: their
// scores move to the coefficients they are restricted against.
void FollowRestriction(GarchRun& run) {
    const GarchState& s = *run.s;
    for (const IgarchLink& link : IgarchLinks(s)) {
        EntryArray<double>& r = run.scores[static_cast<std::size_t>(link.restricted)];
        for (Entry t = s.start; t <= s.end; ++t) {
            for (std::int64_t k : link.others) {
                EntryArray<double>& o = run.scores[static_cast<std::size_t>(k)];
                // Chain rule: the restricted coefficient falls by one when another in its link
                // rises by one. Scores of 0.8 and 0.3 give 0.8 - 0.3 = 0.5.
                if (IsValidValue(o[t]) && IsValidValue(r[t])) o[t] -= r[t];
            }
            // Zeroed only after the loop over the others has used it; the coefficient is not free,
            // so it has no score of its own.
            if (IsValidValue(r[t])) r[t] = 0.0;
        }
    }
}

// The scores of the univariate model, formed in its likelihood pass at x; without the
// integrated restriction the pass sums the gradient too (true then).
bool AnalyticScores(GarchRun& run, const double* xIn, double* gradient) {
    GarchState& s = *run.s;
    ++run.opt.functionCalls;
    GarchUnivariateScores& d = run.univariate;
    d.scores.resize(static_cast<std::size_t>(s.nParams));
    // The pass writes through these pointers straight into run.scores, which FollowRestriction and
    // the caller read afterwards.
    for (std::int64_t k = 0; k < s.nParams; ++k) d.scores[static_cast<std::size_t>(k)] = run.scores[static_cast<std::size_t>(k)].storage();
    // A gradient summed inside the pass would precede FollowRestriction and miss its changes, so
    // under a restriction the pass gets no gradient array and the caller sums the adjusted scores.
    const bool summed = s.igarch == kIgarchNone;
    d.gradient = summed ? gradient : nullptr;
    GarchEvaluateWithScores(xIn, s, d);
    FollowRestriction(run);
    return summed;
}

// Derivatives of a multivariate entry's log density through its quadratic form
// q = u' H^-1 u (d log f / dq = -w/2) and with respect to the shape.
struct QuadFormDerivatives {
    // The defaults are those of the normal density, whose log falls by q/2 and which has no shape
    // parameter; a distribution without a branch below keeps them.
    double w = 1.0, shape = 0.0;
};

QuadFormDerivatives MultivariateDensityDerivatives(double q, std::int64_t n, double shape, int distribution) {
    QuadFormDerivatives d;
    const double dn = static_cast<double>(n);
    if (distribution == kDistT) {
        // dd turns the covariance H into the scale matrix of the t density and is positive only
        // for nu above 2. With nu = 4, n = 2 and q = 2, dd = 0.5, z = 8 and w = 6 / (0.5 * 8) =
        // 1.5; at q = 12 w falls to about 0.43, so large residuals weigh less.
        const double nu = shape, dd = (nu - 2.0) / nu, z = q / dd + nu;
        const double ddPrime = 2.0 / (nu * nu);
        // Derivative of z in nu; q is held fixed and nu acts both directly and through dd.
        const double zPrime = 1.0 - q * ddPrime / (dd * dd);
        d.w = (nu + dn) / (dd * z);
        // The log density is written with log z in place of log(1 + q / (nu dd)), which leaves a
        // term 0.5 nu log(nu); its derivative is the 0.5 log(nu) + 0.5 here.
        d.shape = 0.5 * Digamma((nu + dn) / 2.0) + 0.5 * std::log(nu) + 0.5 - 0.5 * Digamma(nu / 2.0) -
                  0.5 * dn * ddPrime / dd - 0.5 * std::log(z) - 0.5 * (nu + dn) * zPrime / z;
    } else if (distribution == kDistGed) {
        // The exponential power density whose covariance is H (scale H / K).
        const double c = shape, ln2 = std::log(2.0);
        // Logs keep the gamma functions from overflowing. At shape 1 K is 1, so S = q and w = 1,
        // the normal case.
        const double logK = c * ln2 + LogGamma(0.5 * c * (dn + 2.0)) - std::log(dn) - LogGamma(0.5 * c * dn);
        const double dLogK = ln2 + 0.5 * (dn + 2.0) * Digamma(0.5 * c * (dn + 2.0)) - 0.5 * dn * Digamma(0.5 * c * dn);
        // At q = 0 the logarithm does not exist, so S, its derivative and w are set to zero there.
        const double S = q > 0.0 ? std::exp((std::log(q) + logK) / c) : 0.0;
        const double dS = q > 0.0 ? S * (dLogK / c - (std::log(q) + logK) / (c * c)) : 0.0;
        d.w = q > 0.0 ? S / (c * q) : 0.0;
        d.shape = -0.5 * dn * Digamma(1.0 + 0.5 * c * dn) - 0.5 * dn * ln2 + 0.5 * dn * dLogK - 0.5 * dS;
    }
    return d;
}

// The position (i, j) in the BEKK matrix M of element p of a lag block of the kind.
void BekkElement(std::int64_t p, int kind, std::int64_t n, std::int64_t& i, std::int64_t& j) {
    if (kind == 3) {
        // A full matrix is stored by columns: with n = 3, p = 5 gives j = 1 and i = 2.
        j = p / n;
        i = p % n;
    } else if (kind == 4) {
        // A lower triangle is stored by rows: for p = 4 the loop stops at i = 2, as 3 <= 4 < 6,
        // and j = 4 - 3 = 1.
        i = 0;
        while ((i + 1) * (i + 2) / 2 <= p) ++i;
        j = p - i * (i + 1) / 2;
    } else {
        // In the other kinds the elements are the diagonal, so p is both row and column.
        i = j = p;
    }
}

// h += scale times the derivative of W-products with respect to element (i, j) of their
// left factor: d(M S M')_ab / dM_ij = d_ai (MS)_bj + d_bi (MS)_aj with W = M S (or, for
// C C', d/dC_ij with W = C), W n x n by rows, h packed.
void AddFactorDerivative(double* h, std::int64_t i, std::int64_t j, const double* W, double scale, std::int64_t n) {
    // Row and column i of the symmetric derivative; its diagonal element takes both terms.
    for (std::int64_t k = 0; k < n; ++k) h[SymIndex(i, k)] += scale * W[k * n + j];
    // The loop reached the diagonal once, but both terms fall on it. With n = 1, M = 3 and S = 2,
    // W is 6 and the two additions give 12, the derivative 2MS.
    h[SymIndex(i, i)] += scale * W[i * n + j];
}

// The multivariate derivative stores: one packed block of m per parameter, by entry.
struct MultivariateStores {
    // Element k of the derivative in parameter th is at th * m + k of an entry's block.
    std::int64_t N = 0, m = 0;
    Entry first = 0;
    std::vector<double> dH, dUU;
    double* H(Entry t) { return dH.data() + static_cast<std::size_t>((t - first) * N * m); }
    double* UU(Entry t) { return dUU.data() + static_cast<std::size_t>((t - first) * N * m); }
};

// dH_t/dtheta of the standard (element by element) form and of EWMA.
void StandardDerivatives(double* g, Entry t, const double* x, GarchState& s, MultivariateStores& d) {
    const std::int64_t N = s.nParams, m = s.m;
    const std::size_t e = Index(t, s);
    // H_t = (1 - alpha) H_(t-1) + alpha (uu')_(t-1): the earlier derivatives carry over with these
    // weights, and alpha's own row also gets the direct term uu' - H. The first loop assigns, so
    // the direct term must come after it.
    if (s.form == kGarchEwma) {
        const double alpha = x[s.extraStart];
        const double* hp = d.H(t - 1);
        const double* up = d.UU(t - 1);
        for (std::int64_t k = 0; k < N * m; ++k) g[k] = (1.0 - alpha) * hp[k] + alpha * up[k];
        double* ga = g + s.extraStart * m;
        for (std::int64_t k = 0; k < m; ++k) ga[k] += s.UU(t - 1)[k] - s.H(t - 1)[k];
    } else {
        for (std::int64_t l = 1; l <= s.p; ++l) {
            const double* b = x + s.bStart + (l - 1) * s.bCount;
            const double* hp = d.H(t - l);
            for (std::int64_t th = 0; th < N; ++th)
                for (std::int64_t k = 0; k < m; ++k) g[th * m + k] += b[k] * hp[th * m + k];
            // A lag coefficient acts directly on its own element k only, so its row gains the
            // lagged H at k and nothing elsewhere.
            for (std::int64_t k = 0; k < m; ++k) g[(s.bStart + (l - 1) * s.bCount + k) * m + k] += s.H(t - l)[k];
        }
        for (std::int64_t l = 1; l <= s.q; ++l) {
            const double* a = x + s.aStart + (l - 1) * s.aCount;
            const double* up = d.UU(t - l);
            // Residuals depend on the mean parameters alone, which come first in the parameter
            // vector, so the later rows of the uu' store stay zero and are skipped.
            for (std::int64_t th = 0; th < s.nMeanParams; ++th)
                for (std::int64_t k = 0; k < m; ++k) g[th * m + k] += a[k] * up[th * m + k];
            for (std::int64_t k = 0; k < m; ++k) g[(s.aStart + (l - 1) * s.aCount + k) * m + k] += s.UU(t - l)[k];
        }
    }
    // Each constant enters its own element of H with derivative 1; under kIgarchNoDrift these rows
    // get no such term.
    if (s.igarch != kIgarchNoDrift)
        for (std::int64_t k = 0; k < s.cCount; ++k) g[(s.cStart + k) * m + k] += 1.0;
    // The coefficients run by regressor, then by element: with cCount = 3, regressor 1 and element
    // 2 are at xStart + 5.
    for (std::int64_t r = 0; r < s.nXreg; ++r)
        for (std::int64_t k = 0; k < s.cCount; ++k) g[(s.xStart + r * s.cCount + k) * m + k] += s.varX[static_cast<std::size_t>(r)][e];
}

// dH_t/dtheta of the BEKK forms: H_t = C_t C_t' + sum B H_(t-l) B' + sum A (uu')_(t-l) A'.
void BekkDerivatives(double* g, Entry t, const double* x, GarchState& s, MultivariateStores& d, std::vector<double>& C,
                     std::vector<double>& M, std::vector<double>& W, std::vector<double>& work) {
    const std::int64_t N = s.nParams, n = s.n, m = s.m;
    const std::size_t e = Index(t, s);
    // C_t, lower triangular by rows, with the variance regressors' terms.
    std::fill(C.begin(), C.end(), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t l = 0; l <= i; ++l) {
            double v = x[s.cStart + SymIndex(i, l)];
            for (std::int64_t r = 0; r < s.nXreg; ++r)
                v += x[s.xStart + r * s.cCount + SymIndex(i, l)] * s.varX[static_cast<std::size_t>(r)][e];
            // Places above the diagonal keep the zero of the fill, which AddFactorDerivative needs
            // because it reads whole columns of the factor.
            C[static_cast<std::size_t>(i * n + l)] = v;
        }
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t l = 0; l <= i; ++l) {
            const std::int64_t p = SymIndex(i, l);
            // C_t is linear in its coefficients, so a constant has scale 1 and a regressor
            // coefficient has the regressor's value at t.
            AddFactorDerivative(g + (s.cStart + p) * m, i, l, C.data(), 1.0, n);
            for (std::int64_t r = 0; r < s.nXreg; ++r)
                AddFactorDerivative(g + (s.xStart + r * s.cCount + p) * m, i, l, C.data(), s.varX[static_cast<std::size_t>(r)][e], n);
        }
    // Adds one lag term M S M' by the product rule: first M dS M' for the parameters S depends on,
    // then the derivative in M's own elements through W = M S.
    auto lagTerm = [&](std::int64_t start, std::int64_t count, int kind, std::int64_t l, const double* S, const double* dS,
                       std::int64_t carried) {
        GarchBekkMatrix(M.data(), x + start + (l - 1) * count, kind, n);
        for (std::int64_t th = 0; th < carried; ++th) AddPackedSandwich(g + th * m, M.data(), dS + th * m, n, work.data());
        for (std::int64_t a = 0; a < n; ++a)
            for (std::int64_t b = 0; b < n; ++b) {
                double v = 0.0;
                for (std::int64_t k = 0; k < n; ++k) v += M[static_cast<std::size_t>(a * n + k)] * S[SymIndex(k, b)];
                W[static_cast<std::size_t>(a * n + b)] = v;
            }
        for (std::int64_t p = 0; p < count; ++p) {
            std::int64_t i = 0, j = 0;
            BekkElement(p, kind, n, i, j);
            AddFactorDerivative(g + (start + (l - 1) * count + p) * m, i, j, W.data(), 1.0, n);
        }
    };
    // The lagged H depends on the whole parameter vector, so N rows are carried, against the mean
    // rows alone for uu'.
    for (std::int64_t l = 1; l <= s.p; ++l) lagTerm(s.bStart, s.bCount, s.bKind, l, s.H(t - l), d.H(t - l), N);
    for (std::int64_t l = 1; l <= s.q; ++l) lagTerm(s.aStart, s.aCount, s.aKind, l, s.UU(t - l), d.UU(t - l), s.nMeanParams);
}

// The scores of the multivariate standard, EWMA and BEKK forms, at x.
void MultivariateAnalyticScores(GarchRun& run, const double* xIn) {
    GarchState& s = *run.s;
    const std::int64_t N = s.nParams, n = s.n, m = s.m;
    // This must come first: it fills the H, uu', residuals and restricted x in the state that the
    // code below reads.
    Evaluate(run, xIn, run.f0);
    ++run.opt.functionCalls;
    const double* x = s.x.data();  // restricted
    MultivariateStores d;
    d.N = N;
    d.m = m;
    // The stores begin at s.base, so lags reaching before s.start find zero blocks: presample
    // values count as constants.
    d.first = s.base;
    const auto size = static_cast<std::size_t>((s.end - s.base + 1) * N * m);
    d.dH.assign(size, 0.0);
    d.dUU.assign(size, 0.0);
    const auto nn = static_cast<std::size_t>(n * n);
    std::vector<double> du(static_cast<std::size_t>(s.nMeanParams * n), 0.0), Hinv(static_cast<std::size_t>(m)), v(static_cast<std::size_t>(n)),
        G(static_cast<std::size_t>(m)), C(nn), M(nn), W(nn), work(nn);
    const bool bekk = s.form == kGarchBekk || s.form == kGarchTbekk || s.form == kGarchDbekk;
    const double shape = s.Shape(x);
    // Entries must go forward in time, because the derivatives at t read the blocks of earlier
    // entries.
    for (Entry t = s.start; t <= s.end; ++t) {
        const std::size_t e = Index(t, s);
        double* g = d.H(t);
        if (bekk) BekkDerivatives(g, t, x, s, d, C, M, W, work);
        else StandardDerivatives(g, t, x, s, d);
        // du_i/dtheta for the mean parameters, then d(u u')/dtheta.
        std::fill(du.begin(), du.end(), 0.0);
        for (std::int64_t i = 0; i < n; ++i) {
            // With only means in the mean model, parameter i is the mean of series i and du_i is
            // -1; otherwise du_i is minus the regressor, in the rows of equation i's own
            // coefficients.
            if (s.meanOnly) {
                du[static_cast<std::size_t>(i * n + i)] = -1.0;
                continue;
            }
            const auto iu = static_cast<std::size_t>(i);
            for (std::int64_t k = 0; k < s.termCount[iu]; ++k)
                du[static_cast<std::size_t>((s.coefficientFirst[iu] + k) * n + i)] = -s.meanX[static_cast<std::size_t>(s.termFirst[iu] + k)][e];
        }
        auto u = [&](std::int64_t i) { return s.resid[static_cast<std::size_t>(i)][e]; };
        double* duu = d.UU(t);
        for (std::int64_t th = 0; th < s.nMeanParams; ++th)
            for (std::int64_t a = 0; a < n; ++a)
                for (std::int64_t b = 0; b <= a; ++b)
                    duu[th * m + SymIndex(a, b)] = du[static_cast<std::size_t>(th * n + a)] * u(b) + u(a) * du[static_cast<std::size_t>(th * n + b)];
        // The score: sum over H's elements of d log f / dH times dH/dtheta, plus the
        // residuals' part.
        const double* H = s.H(t);
        std::copy(H, H + m, Hinv.begin());
        // An entry with a missing density or an H of less than full rank gets missing scores
        // below, but its derivative blocks are already filled and still feed later entries.
        bool usable = IsValidValue(run.f0[e]) && FactorInvertPacked(Hinv.data(), static_cast<long>(n), kCholInverse, nullptr, nullptr) == n;
        // v becomes H^-1 u and q the quadratic form u'v.
        double q = 0.0;
        for (std::int64_t a = 0; a < n; ++a) {
            double va = 0.0;
            for (std::int64_t b = 0; b < n; ++b) va += Hinv[static_cast<std::size_t>(SymIndex(a, b))] * u(b);
            v[static_cast<std::size_t>(a)] = va;
            q += u(a) * va;
        }
        const QuadFormDerivatives dd = MultivariateDensityDerivatives(q, n, shape, s.distribution);
        for (std::int64_t a = 0; a < n; ++a)
            for (std::int64_t b = 0; b <= a; ++b) {
                const std::size_t k = static_cast<std::size_t>(SymIndex(a, b));
                // Off-diagonal elements stand for two places in the symmetric H, hence the 2. With
                // n = 1, H = 2, u = 2 and w = 1, Hinv = 0.5 and v = 1, so G = -0.25 + 0.5 = 0.25.
                G[k] = (a == b ? 1.0 : 2.0) * (-0.5 * Hinv[k] + 0.5 * dd.w * v[static_cast<std::size_t>(a)] * v[static_cast<std::size_t>(b)]);
            }
        for (std::int64_t th = 0; th < N; ++th) {
            double value = 0.0;
            for (std::int64_t k = 0; k < m; ++k) value += G[static_cast<std::size_t>(k)] * g[th * m + k];
            if (th < s.nMeanParams)
                for (std::int64_t i = 0; i < n; ++i) value -= dd.w * v[static_cast<std::size_t>(i)] * du[static_cast<std::size_t>(th * n + i)];
            if (th == s.shapeIndex) value += dd.shape;
            run.scores[static_cast<std::size_t>(th)][t] = usable && std::isfinite(value) ? value : MissingValue;
        }
    }
    // Until here the restricted coefficients were differentiated as if free, so the correction
    // follows once the scores of the whole range are in place.
    FollowRestriction(run);
}

void InvertPacked(double* packed, std::int64_t n) {
    FactorInvertPacked(packed, static_cast<long>(n), kCholInverse, nullptr, nullptr);
}

// The gradient of minus the log likelihood from the scores.
void GradientFromScores(GarchRun& run, double* gradient) {
    const GarchState& s = *run.s;
    for (std::int64_t i = 0; i < s.nParams; ++i) {
        // Entries that are not counted or have no score are left out: scores 0.5, missing and -0.2
        // give -0.3.
        double g = 0.0;
        const EntryArray<double>& score = run.scores[static_cast<std::size_t>(i)];
        for (Entry t = s.start; t <= s.end; ++t)
            if (s.Counted(t) && IsValidValue(score[t])) g -= score[t];
        gradient[i] = g;
    }
}

void DerivativeRun(GarchRun& run, int method) {
    OptimizerState& o = run.opt;
    const std::int64_t n = o.n;
    AllocOptimizerWork(o, n, false);
    o.status = kRunning;
    o.subIters = 0;
    double F = GarchObjective(o.xNew, &run);
    // If the limit ends the loop, the status is still kRunning, which tells this case from a stop
    // set by the step.
    for (std::int64_t k = 1; k <= o.iterLimit; ++k) {
        std::memcpy(o.x, o.xNew, static_cast<std::size_t>(n) * sizeof(double));
        bool reset = k == 1;
        // A supplied matrix replaces the start matrix built from the scores. Clearing reset keeps
        // GarchGradient from overwriting it; BHHH ignores it, since it rebuilds the matrix at each
        // iteration.
        if (k == 1 && method != kGarchBhhh && run.hes) {
            const auto* h = static_cast<const double*>(MATRIX::CheckedData(run.hes, n, n));
            std::memcpy(o.hinv, h, static_cast<std::size_t>(n * (n + 1) / 2) * sizeof(double));
            reset = false;
        }
        SetDerivativeSteps(o, o.xNew, reset);
        GarchGradient(run, o.xNew, method == kGarchBhhh, reset);
        // The update needs the previous point and gradient, so it starts at the second iteration
        // and must run before the two copies below replace them.
        if (k >= 2 && method == kGarchBfgs) BfgsUpdate(o, &run);
        std::memcpy(o.xPrev, o.xNew, static_cast<std::size_t>(n) * sizeof(double));
        std::memcpy(o.gradPrev, o.gradient, static_cast<std::size_t>(n) * sizeof(double));
        o.itersDone = k;
        // Kept for the report, as BfgsStep is handed F itself.
        const double old = F;
        BfgsStep(F, GarchObjective, o, &run);
        std::memcpy(o.xAfter, o.xNew, static_cast<std::size_t>(n) * sizeof(double));
        if (o.printIterations) ReportOptimizerIteration(o, old, F);
        if (o.status != kRunning) break;
    }
}

}  // namespace

bool GarchHasAnalyticScores(const GarchState& s) {
    if (!s.termWork.empty()) return false;
    if (s.univariate) return !s.exponential;
    // Only multivariate models get here; asymmetry does not stop a univariate model from having
    // analytic scores.
    if (s.asymmetric) return false;
    switch (s.form) {
        case kGarchStandard: case kGarchEwma: case kGarchBekk: case kGarchTbekk: case kGarchDbekk: return true;
        default: return false;
    }
}

double GarchObjective(const double* x, void* context) {
    // The context must be the GarchRun itself. No per-entry array is passed, since the search
    // needs only the total.
    auto& run = *static_cast<GarchRun*>(context);
    return GarchEvaluate(x, nullptr, *run.s);
}

void GarchGradient(GarchRun& run, const double* x, bool bhhh, bool reset) {
    GarchState& s = *run.s;
    OptimizerState& o = run.opt;
    const std::int64_t N = s.nParams;
    bool summed = false;
    if (run.analytic && s.univariate) summed = AnalyticScores(run, x, o.gradient);
    else if (run.analytic) MultivariateAnalyticScores(run, x);
    else NumericalScores(run, x, o.derives);
    if (!summed) GradientFromScores(run, o.gradient);
    // On later BFGS iterations hinv belongs to BfgsUpdate and must stay as it is.
    if (!bhhh && !reset) return;
    const std::int64_t packed = N * (N + 1) / 2;
    std::fill(o.hinv, o.hinv + packed, 0.0);
    std::vector<double> g(static_cast<std::size_t>(N));
    for (Entry t = s.start; t <= s.end; ++t) {
        if (!s.Counted(t)) continue;
        for (std::int64_t i = 0; i < N; ++i) {
            const double v = run.scores[static_cast<std::size_t>(i)][t];
            // A missing score counts as zero, so the entry still contributes through its other
            // parameters.
            g[static_cast<std::size_t>(i)] = IsValidValue(v) ? v : 0.0;
        }
        for (std::int64_t i = 0; i < N; ++i) {
            if (!bhhh) {
                // A reset sums only the squares on the diagonal, at i(i + 3)/2 in packed form (i =
                // 2 gives 5), so the inverse is simply their reciprocals. BHHH sums the full cross
                // products.
                o.hinv[i * (i + 3) / 2] += g[static_cast<std::size_t>(i)] * g[static_cast<std::size_t>(i)];
                continue;
            }
            for (std::int64_t j = 0; j <= i; ++j) o.hinv[i * (i + 1) / 2 + j] += g[static_cast<std::size_t>(i)] * g[static_cast<std::size_t>(j)];
        }
    }
    InvertPacked(o.hinv, N);
}

void RunGarchMethod(GarchRun& run, int method) {
    switch (method) {
        case kGarchSimplex: RunSimplexFromPoint(run.opt, GarchObjective, &run); break;
        case kGarchGenetic: RunGeneticFromPoint(run.opt, GarchObjective, &run); break;
        case kGarchBhhh:
        case kGarchBfgs: DerivativeRun(run, method); break;
        // kGarchEvaluate ends here: no search runs and xNew keeps its values.
        default: break;
    }
}

void GarchInverseHessian(GarchRun& run, const double* x, double* inverse) {
    GarchState& s = *run.s;
    // On return the optimiser's gradient and steps and the scores belong to the last shifted
    // point, not to x; hinv is untouched because both flags passed to GarchGradient are false.
    OptimizerState& o = run.opt;
    const std::int64_t N = s.nParams;
    const int mode = o.derives;
    o.derives = 2;  // central differences inside the gradients
    std::vector<double> point(x, x + N), gp(static_cast<std::size_t>(N)), gm(static_cast<std::size_t>(N));
    std::vector<double> full(static_cast<std::size_t>(N * N), 0.0);
    for (std::int64_t i = 0; i < N; ++i) {
        // The step scales with the parameter but has a floor: x = 2 gives 0.0002 and x = 0 gives
        // 0.000001.
        const double h = 1e-4 * std::max(std::fabs(x[i]), 1e-2);
        const auto iu = static_cast<std::size_t>(i);
        point[iu] = x[i] + h;
        SetDerivativeSteps(o, point.data(), true);
        GarchGradient(run, point.data(), false, false);
        // Copied out because the gradient at the lower point goes into the same array.
        std::memcpy(gp.data(), o.gradient, gp.size() * sizeof(double));
        point[iu] = x[i] - h;
        SetDerivativeSteps(o, point.data(), true);
        GarchGradient(run, point.data(), false, false);
        std::memcpy(gm.data(), o.gradient, gm.size() * sizeof(double));
        point[iu] = x[i];
        for (std::int64_t j = 0; j < N; ++j) full[static_cast<std::size_t>(i * N + j)] = (gp[static_cast<std::size_t>(j)] - gm[static_cast<std::size_t>(j)]) / (2 * h);
    }
    o.derives = mode;
    // Differences leave the two halves slightly unequal, so they are averaged: 4.0 and 4.2 give
    // 4.1.
    for (std::int64_t i = 0; i < N; ++i)
        for (std::int64_t j = 0; j <= i; ++j)
            inverse[i * (i + 1) / 2 + j] = 0.5 * (full[static_cast<std::size_t>(i * N + j)] + full[static_cast<std::size_t>(j * N + i)]);
    InvertPacked(inverse, N);
}

void IgarchCovariance(const GarchState& s, double* V) {
    const std::int64_t N = s.nParams;
    std::vector<double> J(static_cast<std::size_t>(N * N), 0.0);  // by rows
    for (std::int64_t i = 0; i < N; ++i) J[static_cast<std::size_t>(i * N + i)] = 1.0;
    for (const IgarchLink& link : IgarchLinks(s)) {
        // The restricted row holds -1 for each of the others and no weight on itself. If b = 1 - a
        // and a has variance 0.04, b also gets variance 0.04 and their covariance is -0.04.
        J[static_cast<std::size_t>(link.restricted * N + link.restricted)] = 0.0;
        for (std::int64_t k : link.others) J[static_cast<std::size_t>(link.restricted * N + k)] = -1.0;
    }
    // The product J V needs its own full array, since V must stay intact until its last element
    // has been read.
    std::vector<double> JV(static_cast<std::size_t>(N * N), 0.0);
    for (std::int64_t i = 0; i < N; ++i)
        for (std::int64_t j = 0; j < N; ++j) {
            double v = 0.0;
            for (std::int64_t k = 0; k < N; ++k) v += J[static_cast<std::size_t>(i * N + k)] * V[SymIndex(k, j)];
            JV[static_cast<std::size_t>(i * N + j)] = v;
        }
    for (std::int64_t i = 0; i < N; ++i)
        for (std::int64_t j = 0; j <= i; ++j) {
            double v = 0.0;
            for (std::int64_t k = 0; k < N; ++k) v += JV[static_cast<std::size_t>(i * N + k)] * J[static_cast<std::size_t>(j * N + k)];
            V[i * (i + 1) / 2 + j] = v;
        }
}
