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

std::size_t Index(Entry t, const GarchState& s) { return static_cast<std::size_t>(t - s.start); }

void Evaluate(GarchRun& run, const double* x, std::vector<double>& out) {
    out.assign(static_cast<std::size_t>(run.s->end - run.s->start + 1), MissingValue);
    GarchEvaluate(x, out.data(), *run.s);
}

// The per-entry scores by finite differences of the per-entry log densities.
void NumericalScores(GarchRun& run, const double* x, int mode) {
    GarchState& s = *run.s;
    OptimizerState& o = run.opt;
    const std::int64_t N = s.nParams;
    Evaluate(run, x, run.f0);
    ++o.functionCalls;
    std::vector<double> point(x, x + N);
    const std::size_t T = run.f0.size();
    for (std::int64_t i = 0; i < N; ++i) {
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
        point[iu] = x[i];
        EntryArray<double>& score = run.scores[iu];
        for (std::size_t t = 0; t < T; ++t) {
            double d = MissingValue;
            const double f0 = run.f0[t], fp = run.fp[t];
            if (mode == 1) {
                if (IsValidValue(fp) && IsValidValue(f0)) d = (fp - f0) / h;
            } else if (mode == 2) {
                if (IsValidValue(fp) && IsValidValue(run.fm[t])) d = (fp - run.fm[t]) / (2 * h);
            } else if (IsValidValue(fp) && IsValidValue(run.fm[t]) && IsValidValue(run.fp2[t]) && IsValidValue(run.fm2[t])) {
                d = (8 * fp - run.fp2[t] - 8 * run.fm[t] + run.fm2[t]) / (12 * h);
            }
            score[s.start + static_cast<Entry>(t)] = d;
        }
    }
    // The stores end at x.
    Evaluate(run, x, run.f0);
}

// Derivatives of the entry's log density with respect to h, u and the shape.
struct DensityDerivatives {
    double h = 0.0, u = 0.0, shape = 0.0;
};

DensityDerivatives UnivariateDensityDerivatives(double u, double h, double shape, int distribution) {
    DensityDerivatives d;
    const double q = u * u / h;
    if (distribution == kDistNormal) {
        d.h = -0.5 / h + 0.5 * q / h;
        d.u = -u / h;
    } else if (distribution == kDistT) {
        const double nu = shape, dd = (nu - 2.0) / nu, w = q / dd + nu;
        d.h = -0.5 / h + 0.5 * (nu + 1.0) * q / (dd * h * w);
        d.u = -(nu + 1.0) * u / (h * dd * w);
        const double ddPrime = 2.0 / (nu * nu);
        const double wPrime = 1.0 - q * ddPrime / (dd * dd);
        d.shape = 0.5 * Digamma((nu + 1.0) / 2.0) + 0.5 * std::log(nu) + 0.5 - 0.5 * Digamma(nu / 2.0) -
                  0.5 * ddPrime / dd - 0.5 * std::log(w) - 0.5 * (nu + 1.0) * wPrime / w;
    } else {
        const double c = shape, ln2 = std::log(2.0);
        const double D = LogGamma(1.5 * c) + c * ln2 - LogGamma(0.5 * c);
        const double DPrime = 1.5 * Digamma(1.5 * c) + ln2 - 0.5 * Digamma(0.5 * c);
        const double S = q > 0.0 ? std::pow(std::exp(D) * q, 1.0 / c) : 0.0;
        d.h = 0.5 * S / (c * h) - 0.5 / h;
        d.u = u != 0.0 ? -S / (c * u) : 0.0;
        const double dS = q > 0.0 ? S * (DPrime / c - (D + std::log(q)) / (c * c)) : 0.0;
        d.shape = -1.0 / c - 0.5 * dS + 0.5 * DPrime - 0.5 * ln2 - 0.5 * Digamma(0.5 * c);
    }
    return d;
}

// The scores of the univariate model by the recursions of dh_t/dtheta, at x.
void AnalyticScores(GarchRun& run, const double* xIn) {
    GarchState& s = *run.s;
    const std::int64_t N = s.nParams;
    Evaluate(run, xIn, run.f0);
    ++run.opt.functionCalls;
    const double* x = s.x.data();  // restricted
    const Entry first = s.base;
    const auto span = static_cast<std::size_t>(s.end - first + 1);
    std::vector<double> dh(span * static_cast<std::size_t>(N), 0.0), duu(dh.size(), 0.0), dasym(dh.size(), 0.0);
    std::vector<double> du(static_cast<std::size_t>(N), 0.0);
    auto at = [&](std::vector<double>& v, Entry t) { return v.data() + static_cast<std::size_t>(t - first) * static_cast<std::size_t>(N); };
    const double shape = s.Shape(x);
    for (Entry t = s.start; t <= s.end; ++t) {
        const std::size_t e = Index(t, s);
        double* g = at(dh, t);
        for (std::int64_t k = 0; k < N; ++k) g[k] = 0.0;
        if (s.igarch != kIgarchNoDrift) g[s.cStart] = 1.0;
        for (std::int64_t l = 1; l <= s.p; ++l) {
            const double b = x[s.bStart + l - 1];
            const double* gp = at(dh, t - l);
            for (std::int64_t k = 0; k < N; ++k) g[k] += b * gp[k];
            g[s.bStart + l - 1] += s.H(t - l)[0];
        }
        for (std::int64_t l = 1; l <= s.q; ++l) {
            const double a = x[s.aStart + l - 1];
            const double* up = at(duu, t - l);
            for (std::int64_t k = 0; k < N; ++k) g[k] += a * up[k];
            g[s.aStart + l - 1] += s.UU(t - l)[0];
            if (!s.asymmetric) continue;
            const double d = x[s.dStart + l - 1];
            const double* ap = at(dasym, t - l);
            for (std::int64_t k = 0; k < N; ++k) g[k] += d * ap[k];
            g[s.dStart + l - 1] += s.Asym(t - l)[0];
        }
        for (std::int64_t k = 0; k < s.nXreg; ++k) g[s.xStart + k] += s.varX[static_cast<std::size_t>(k)][e];
        // du_t/dtheta: the mean parameters only.
        for (std::int64_t k = 0; k < N; ++k) du[static_cast<std::size_t>(k)] = 0.0;
        if (s.meanOnly) du[0] = -1.0;
        else
            for (std::int64_t k = 0; k < s.meanTerms; ++k) du[static_cast<std::size_t>(k)] = -s.meanX[static_cast<std::size_t>(k)][e];
        const double u = s.resid[0][e];
        const bool selected = !s.lagAsym.empty() && s.Asym(t)[0] != 0.0;
        double* uu = at(duu, t);
        double* as = at(dasym, t);
        for (std::int64_t k = 0; k < N; ++k) {
            uu[k] = 2.0 * u * du[static_cast<std::size_t>(k)];
            as[k] = selected ? uu[k] : 0.0;
        }
        const double h = s.H(t)[0];
        const bool usable = IsValidValue(run.f0[e]) && h > 0.0;
        const DensityDerivatives dd = UnivariateDensityDerivatives(u, h, shape, s.distribution);
        for (std::int64_t k = 0; k < N; ++k) {
            double v = dd.h * g[k] + dd.u * du[static_cast<std::size_t>(k)];
            if (k == s.shapeIndex) v += dd.shape;
            run.scores[static_cast<std::size_t>(k)][t] = usable && std::isfinite(v) ? v : MissingValue;
        }
    }
    // The restricted coefficients follow the free ones.
    for (const IgarchLink& link : IgarchLinks(s)) {
        EntryArray<double>& r = run.scores[static_cast<std::size_t>(link.restricted)];
        for (Entry t = s.start; t <= s.end; ++t) {
            for (std::int64_t k : link.others) {
                EntryArray<double>& o = run.scores[static_cast<std::size_t>(k)];
                if (IsValidValue(o[t]) && IsValidValue(r[t])) o[t] -= r[t];
            }
            if (IsValidValue(r[t])) r[t] = 0.0;
        }
    }
}

void InvertPacked(double* packed, std::int64_t n) {
    FactorInvertPacked(packed, static_cast<long>(n), kCholInverse, nullptr, nullptr);
}

// The gradient of minus the log likelihood from the scores.
void GradientFromScores(GarchRun& run, double* gradient) {
    const GarchState& s = *run.s;
    for (std::int64_t i = 0; i < s.nParams; ++i) {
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
    for (std::int64_t k = 1; k <= o.iterLimit; ++k) {
        std::memcpy(o.x, o.xNew, static_cast<std::size_t>(n) * sizeof(double));
        bool reset = k == 1;
        if (k == 1 && method != kGarchBhhh && run.hes) {
            const auto* h = static_cast<const double*>(MATRIX::CheckedData(run.hes, n, n));
            std::memcpy(o.hinv, h, static_cast<std::size_t>(n * (n + 1) / 2) * sizeof(double));
            reset = false;
        }
        SetDerivativeSteps(o, o.xNew, reset);
        GarchGradient(run, o.xNew, method == kGarchBhhh, reset);
        if (k >= 2 && method == kGarchBfgs) BfgsUpdate(o, &run);
        std::memcpy(o.xPrev, o.xNew, static_cast<std::size_t>(n) * sizeof(double));
        std::memcpy(o.gradPrev, o.gradient, static_cast<std::size_t>(n) * sizeof(double));
        o.itersDone = k;
        const double old = F;
        BfgsStep(F, GarchObjective, o, &run);
        std::memcpy(o.xAfter, o.xNew, static_cast<std::size_t>(n) * sizeof(double));
        if (o.printIterations) ReportOptimizerIteration(o, old, F);
        if (o.status != kRunning) break;
    }
}

}  // namespace

double GarchObjective(const double* x, void* context) {
    auto& run = *static_cast<GarchRun*>(context);
    return GarchEvaluate(x, nullptr, *run.s);
}

void GarchGradient(GarchRun& run, const double* x, bool bhhh, bool reset) {
    GarchState& s = *run.s;
    OptimizerState& o = run.opt;
    const std::int64_t N = s.nParams;
    if (run.analytic) AnalyticScores(run, x);
    else NumericalScores(run, x, o.derives);
    GradientFromScores(run, o.gradient);
    if (!bhhh && !reset) return;
    const std::int64_t packed = N * (N + 1) / 2;
    std::fill(o.hinv, o.hinv + packed, 0.0);
    std::vector<double> g(static_cast<std::size_t>(N));
    for (Entry t = s.start; t <= s.end; ++t) {
        if (!s.Counted(t)) continue;
        for (std::int64_t i = 0; i < N; ++i) {
            const double v = run.scores[static_cast<std::size_t>(i)][t];
            g[static_cast<std::size_t>(i)] = IsValidValue(v) ? v : 0.0;
        }
        for (std::int64_t i = 0; i < N; ++i) {
            if (!bhhh) {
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
        default: break;
    }
}

void GarchInverseHessian(GarchRun& run, const double* x, double* inverse) {
    GarchState& s = *run.s;
    OptimizerState& o = run.opt;
    const std::int64_t N = s.nParams;
    const int mode = o.derives;
    o.derives = 2;  // central differences inside the gradients
    std::vector<double> point(x, x + N), gp(static_cast<std::size_t>(N)), gm(static_cast<std::size_t>(N));
    std::vector<double> full(static_cast<std::size_t>(N * N), 0.0);
    for (std::int64_t i = 0; i < N; ++i) {
        const double h = 1e-4 * std::max(std::fabs(x[i]), 1e-2);
        const auto iu = static_cast<std::size_t>(i);
        point[iu] = x[i] + h;
        SetDerivativeSteps(o, point.data(), true);
        GarchGradient(run, point.data(), false, false);
        std::memcpy(gp.data(), o.gradient, gp.size() * sizeof(double));
        point[iu] = x[i] - h;
        SetDerivativeSteps(o, point.data(), true);
        GarchGradient(run, point.data(), false, false);
        std::memcpy(gm.data(), o.gradient, gm.size() * sizeof(double));
        point[iu] = x[i];
        for (std::int64_t j = 0; j < N; ++j) full[static_cast<std::size_t>(i * N + j)] = (gp[static_cast<std::size_t>(j)] - gm[static_cast<std::size_t>(j)]) / (2 * h);
    }
    o.derives = mode;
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
        J[static_cast<std::size_t>(link.restricted * N + link.restricted)] = 0.0;
        for (std::int64_t k : link.others) J[static_cast<std::size_t>(link.restricted * N + k)] = -1.0;
    }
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
