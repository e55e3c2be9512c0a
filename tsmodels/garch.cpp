// The GARCH likelihoods. Every function follows the same pass over the range: the
// presample blocks, then per entry H_t, the residuals u_t, the log density and the
// residual products that later entries read.
#include "tsmodels/garch.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/matrix.h"
#include "core/missing.h"
#include "eval/evaluator.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "numeric/loglik.h"
#include "numeric/specfun.h"

namespace {

constexpr double kInv2Pi = 0.15915494309189535;
constexpr double kMeanAbsNormal = 0.7978845608028654;  // E|z| of a standard normal
// Bounds |log h| before the exponential is taken. It is looser than kVarianceBound: a log variance
// of 60 passes here, but as the first element of H its exponential, about 1.1e26, gets no density
// from GarchLogDensity.
constexpr double kLogVarianceBound = 100.0;
// A first variance above this has no density. A wild parameter point thus ends in a missing
// likelihood instead of an overflow further on.
constexpr double kVarianceBound = 1e20;

// The expression is run for its side effects and its value is dropped. A null pointer means that
// none was given.
void RunExpression(ExpressionCode* code, Entry t) {
    if (!code) return;
    double ignored = 0.0;
    EvaluateRealAtEntry(code, t, &ignored);
}

// Lags count from 1 and each lag's coefficients lie together: with start 3 and count 2, lag 2
// begins at x + 5.
const double* LagBlock(const double* x, std::int64_t start, std::int64_t count, std::int64_t lag) {
    return x + start + (lag - 1) * count;
}

// E[u_j u_k 1(selected)] under N(0, Sigma0), the presample of the asymmetric products.
void ExpectedAsymmetricProducts(double* out, const GarchState& s) {
    const double* S = s.presample.data();
    for (std::int64_t j = 0; j < s.n; ++j) {
        // A zero-mean normal variable is equally likely on either side of zero, so half its
        // variance falls on the selected side, whichever sign is selected.
        out[SymIndex(j, j)] = S[SymIndex(j, j)] / 2.0;
        for (std::int64_t k = 0; k < j; ++k) {
            double c = S[SymIndex(j, k)];
            // When the two variables select opposite signs, one is mirrored: the covariance
            // changes sign for the computation, and the result changes back when it is stored.
            const bool flip = !s.signs.empty() && s.signs[static_cast<std::size_t>(j)] * s.signs[static_cast<std::size_t>(k)] < 0.0;
            if (flip) c = -c;
            const double scale = std::sqrt(S[SymIndex(j, j)] * S[SymIndex(k, k)]);
            // A zero variance would make the correlation 0 / 0; it is taken as 0 instead.
            const double rho = scale > 0.0 ? c / scale : 0.0;
            // With unit variances and correlation 0 this gives 1 / (2 pi), about 0.159. With
            // correlation 1 the probability is 0.5 and the second term vanishes, which agrees with
            // the halved variance on the diagonal. The max keeps rounding that takes |rho| past 1
            // out of the square root.
            double v = c * BivariateNormalCdf(0.0, 0.0, rho) + std::sqrt(std::max(0.0, 1.0 - rho * rho)) * scale * kInv2Pi;
            out[SymIndex(j, k)] = flip ? -v : v;
        }
    }
}

// Gives the entries from base to start - 1 the values that the recursions read before any residual
// exists. Each store has to be filled in the units its likelihood uses.
void FillPresample(GarchState& s) {
    const std::int64_t m = s.m;
    for (Entry t = s.base; t < s.start; ++t) {
        // The univariate E-GARCH recursion reads log h, |z| and z, so their presample values are
        // the log of the variance, the mean of |z| and 0, the mean of z.
        if (s.univariate && s.exponential) {
            s.H(t)[0] = std::log(s.presample[0]);
            s.UU(t)[0] = kMeanAbsNormal;
            if (!s.lagAsym.empty()) s.Asym(t)[0] = 0.0;
            continue;
        }
        for (std::int64_t k = 0; k < m; ++k) s.H(t)[k] = s.UU(t)[k] = s.presample[static_cast<std::size_t>(k)];
        if (!s.lagAsym.empty()) ExpectedAsymmetricProducts(s.Asym(t), s);
    }
}

// The value of mean term k of variable i at entry t.
double MeanTermValue(std::size_t k, std::int64_t i, Entry t, const GarchState& s) {
    const auto e = static_cast<std::size_t>(t - s.start);
    const int work = s.termWork.empty() ? kMeanData : s.termWork[k];
    // Reads the stored variance termLag entries back, the first element of that entry's block.
    // PrepareGarchState counts varianceLags into base for this. LikelihoodEgarch stores log h,
    // hence the exponential.
    if (work == kMeanVariance) {
        const double h = s.lagH[static_cast<std::size_t>((t - s.termLag[k] - s.base) * s.m)];
        return s.exponential ? std::exp(h) : h;
    }
    if (work == kMeanMovingAverage) {
        // Residuals before the start of the range count as zero: with a lag of 2, the first two
        // entries get no moving average contribution.
        const Entry back = t - s.termLag[k] - s.start;
        return back >= 0 ? s.resid[static_cast<std::size_t>(i)][static_cast<std::size_t>(back)] : 0.0;
    }
    return s.meanX[k][e];
}

// Subtracts the mean from the data for each variable. The result goes both to u, which the density
// and products of this entry use, and to resid, which moving average terms of later entries read.
// The variances of entry t must be in the store before this runs if a mean term reads them.
void ComputeResiduals(const double* x, Entry t, GarchState& s) {
    const std::size_t e = static_cast<std::size_t>(t - s.start);
    for (std::int64_t i = 0; i < s.n; ++i) {
        double u = s.y[static_cast<std::size_t>(i)][e];
        if (s.meanOnly) {
            u -= x[i];
        } else {
            const auto v = static_cast<std::size_t>(i);
            // Each variable has its own run of coefficients in x, from coefficientFirst, and its
            // own run of terms, from termFirst; the two advance together.
            const double* beta = x + s.coefficientFirst[v];
            const std::int64_t first = s.termFirst[v];
            for (std::int64_t k = 0; k < s.termCount[v]; ++k)
                u -= beta[k] * MeanTermValue(static_cast<std::size_t>(first + k), i, t, s);
        }
        s.u[static_cast<std::size_t>(i)] = u;
        s.resid[static_cast<std::size_t>(i)][e] = u;
    }
}

// Entry t's array of a series of arrays receives the values (a vector, or a symmetric
// array packed). It is dimensioned again each time: an expression run during the
// evaluation may have resized it.
void StoreEntryArray(std::vector<MATRIX*>& arrays, Entry t, const GarchState& s, const double* values, std::int64_t columns) {
    if (arrays.empty()) return;
    MATRIX* a = arrays[static_cast<std::size_t>(t - s.start)];
    auto* data = static_cast<double*>(DimensionArray(a, s.n, columns));
    // The number of values copied follows the dimensioned array, so the caller's buffer must hold
    // that many: m for a symmetric array, n for a vector.
    if (data) std::copy(values, values + a->elementCount, data);
}

void StoreVariances(const double* H, Entry t, GarchState& s) {
    // The outputs may cover a shorter range than the estimation, so each one is tested for the
    // entry before it is written. Element k of mvh takes element k of the packed matrix.
    if (!s.hSeries.empty() && s.hSeries.contains(t)) s.hSeries[t] = H[0];
    for (std::size_t k = 0; k < s.mvh.size(); ++k)
        if (!s.mvh[k].empty() && s.mvh[k].contains(t)) s.mvh[k][t] = H[k];
    StoreEntryArray(s.hMatrices, t, s, H, s.n);
}

void StoreResiduals(Entry t, GarchState& s) {
    if (!s.residSeries.empty() && s.residSeries.contains(t)) s.residSeries[t] = s.u[0];
    for (std::size_t i = 0; i < s.rse.size(); ++i)
        if (!s.rse[i].empty() && s.rse[i].contains(t)) s.rse[i][t] = s.u[i];
    StoreEntryArray(s.rVectors, t, s, s.u.data(), 1);
}

bool Selected(std::int64_t i, const GarchState& s) {
    const double u = s.u[static_cast<std::size_t>(i)];
    if (s.signs.empty()) return u < 0.0;
    // A positive sign selects u >= 0, zero included; otherwise, as without signs, u < 0 is
    // selected. A residual of -2 is selected under a negative sign and not under a positive one.
    return (u < 0.0) != (s.signs[static_cast<std::size_t>(i)] > 0.0);
}

// Stores the packed u u' that later entries read through their lags, and for asymmetric models the
// same products with zeros unless both residuals are selected. It runs on s.u as it stands after
// the density, so changes made to u in between carry into the recursions.
void StoreProducts(Entry t, GarchState& s) {
    double* uu = s.UU(t);
    for (std::int64_t i = 0; i < s.n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) uu[SymIndex(i, j)] = s.u[static_cast<std::size_t>(i)] * s.u[static_cast<std::size_t>(j)];
    if (s.lagAsym.empty()) return;
    double* a = s.Asym(t);
    for (std::int64_t i = 0; i < s.n; ++i)
        for (std::int64_t j = 0; j <= i; ++j)
            a[SymIndex(i, j)] = Selected(i, s) && Selected(j, s) ? uu[SymIndex(i, j)] : 0.0;
}

// The variance regressors' terms at entry t: each regressor times its cCount coefficients
// added to the first cCount elements of h, or to the diagonal for diagonal constants.
void AddVarianceRegressors(double* h, const double* x, Entry t, const GarchState& s, bool diagonal) {
    const std::size_t e = static_cast<std::size_t>(t - s.start);
    for (std::int64_t k = 0; k < s.nXreg; ++k) {
        const double v = s.varX[static_cast<std::size_t>(k)][e];
        // The coefficients are grouped by regressor: with cCount 3, regressor 1 uses the three
        // starting at xStart + 3.
        const double* c = x + s.xStart + k * s.cCount;
        for (std::int64_t i = 0; i < s.cCount; ++i) h[diagonal ? SymIndex(i, i) : i] += c[i] * v;
    }
}

// The per-entry steps after H_t: outputs, residuals, density. Returns the density.
double FinishEntry(const double* H, const double* x, Entry t, GarchState& s) {
    // The order matters to the user's expressions: the variances are written out before hAdjust
    // runs, the residuals are computed after it, and uAdjust runs between the residuals and the
    // density.
    StoreVariances(H, t, s);
    RunExpression(s.hAdjust, t);
    ComputeResiduals(x, t, s);
    StoreResiduals(t, s);
    RunExpression(s.uAdjust, t);
    return GarchLogDensity(H, x, s);
}

// Adds the density of entry t to the sum and the per-entry output; false when missing.
bool Accumulate(double d, Entry t, double* out, double& sum, const GarchState& s) {
    // The density is recorded before it is tested, so a missing one also shows in the output.
    // Entries that are not counted keep their density there but stay out of the sum.
    if (out) out[t - s.start] = d;
    if (!IsValidValue(d)) return false;
    if (s.Counted(t)) sum += d;
    return true;
}

// Univariate GARCH, the standard (element by element) multivariate form and EWMA.
double LikelihoodStandard(const double* x, double* out, GarchState& s) {
    const std::int64_t m = s.m;
    double sum = 0.0;
    for (Entry t = s.start; t <= s.end; ++t) {
        double* h = s.H(t);
        for (std::int64_t k = 0; k < m; ++k) h[k] = 0.0;
        // An integrated model without drift has no constant in x, so the variances start from the
        // zeros set above.
        if (s.igarch != kIgarchNoDrift)
            for (std::int64_t k = 0; k < s.cCount; ++k) h[k] = x[s.cStart + k];
        // A weighted average of the last variance and the last product, with alpha taken from the
        // extra parameters: alpha 0.06 gives 0.94 of the old variance plus 0.06 of the product.
        if (s.form == kGarchEwma) {
            const double alpha = x[s.extraStart];
            const double* hp = s.H(t - 1);
            const double* up = s.UU(t - 1);
            for (std::int64_t k = 0; k < m; ++k) h[k] += (1.0 - alpha) * hp[k] + alpha * up[k];
        } else {
            // Element by element: each packed element of H_t depends on the same element of the
            // lagged variances and products, with its own coefficient at each lag.
            for (std::int64_t l = 1; l <= s.p; ++l) {
                const double* b = LagBlock(x, s.bStart, s.bCount, l);
                const double* hp = s.H(t - l);
                for (std::int64_t k = 0; k < m; ++k) h[k] += b[k] * hp[k];
            }
            for (std::int64_t l = 1; l <= s.q; ++l) {
                const double* a = LagBlock(x, s.aStart, s.aCount, l);
                const double* up = s.UU(t - l);
                for (std::int64_t k = 0; k < m; ++k) h[k] += a[k] * up[k];
                if (!s.asymmetric) continue;
                const double* d = LagBlock(x, s.dStart, s.dCount, l);
                const double* np = s.Asym(t - l);
                for (std::int64_t k = 0; k < m; ++k) h[k] += d[k] * np[k];
            }
        }
        AddVarianceRegressors(h, x, t, s, false);
        // The pass ends at the first entry without a density. The later elements of out keep the
        // missing value GarchEvaluate gave them.
        if (!Accumulate(FinishEntry(h, x, t, s), t, out, sum, s)) return MissingValue;
        StoreProducts(t, s);
    }
    // The log likelihood is returned with its sign changed, as in the other passes.
    return -sum;
}

}  // namespace

// Derivatives of one entry's log density with respect to its variance, residual and shape.
// UnivariateScorer combines them with dh/dtheta and du/dtheta by the chain rule. For the normal, h
// = 1 and u = 2 give q = 4, d.h = -0.5 + 2 = 1.5 and d.u = -2.
GarchDensityDerivatives UnivariateDensityDerivatives(double u, double h, double shape, int distribution) {
    GarchDensityDerivatives d;
    const double q = u * u / h;
    if (distribution == kDistNormal) {
        d.h = -0.5 / h + 0.5 * q / h;
        d.u = -u / h;
    } else if (distribution == kDistT) {
        // The factor dd rescales the t distribution so that h is its variance; with nu = 4 it is
        // 0.5. It needs nu above 2, the condition GarchLogDensity puts on a valid density.
        const double nu = shape, dd = (nu - 2.0) / nu, w = q / dd + nu;
        d.h = -0.5 / h + 0.5 * (nu + 1.0) * q / (dd * h * w);
        d.u = -(nu + 1.0) * u / (h * dd * w);
        // The derivatives of dd and w with respect to nu, with u and h held fixed, used in the
        // shape derivative below.
        const double ddPrime = 2.0 / (nu * nu);
        const double wPrime = 1.0 - q * ddPrime / (dd * dd);
        d.shape = 0.5 * Digamma((nu + 1.0) / 2.0) + 0.5 * std::log(nu) + 0.5 - 0.5 * Digamma(nu / 2.0) -
                  0.5 * ddPrime / dd - 0.5 * std::log(w) - 0.5 * (nu + 1.0) * wPrime / w;
    } else {
        const double c = shape, ln2 = std::log(2.0);
        // D is the log of the constant that makes h the variance. At shape 1 D is 0 and S equals
        // q, so d.h and d.u reduce to the normal ones.
        const double D = LogGamma(1.5 * c) + c * ln2 - LogGamma(0.5 * c);
        const double DPrime = 1.5 * Digamma(1.5 * c) + ln2 - 0.5 * Digamma(0.5 * c);
        const double S = q > 0.0 ? std::pow(std::exp(D) * q, 1.0 / c) : 0.0;
        d.h = 0.5 * S / (c * h) - 0.5 / h;
        // A zero residual would divide by zero here and take log(0) in dS. Both are given their
        // values at that point directly, as S is above.
        d.u = u != 0.0 ? -S / (c * u) : 0.0;
        const double dS = q > 0.0 ? S * (DPrime / c - (D + std::log(q)) / (c * c)) : 0.0;
        d.shape = -1.0 / c - 0.5 * dS + 0.5 * DPrime - 0.5 * ln2 - 0.5 * Digamma(0.5 * c);
    }
    return d;
}

namespace {

// y += c x over n values (no overlap); with origin, y = origin + c x.
inline void AddScaled(double* __restrict y, const double* __restrict x, double c, std::int64_t n) {
    for (std::int64_t k = 0; k < n; ++k) y[k] += c * x[k];
}
inline void Term(double* __restrict y, const double* __restrict origin, const double* __restrict x, double c, std::int64_t n) {
    if (!origin) {
        AddScaled(y, x, c, n);
        return;
    }
    for (std::int64_t k = 0; k < n; ++k) y[k] = origin[k] + c * x[k];
}

// Whether the evaluations write variances or residuals to program objects.
bool WritesOutputs(const GarchState& s) {
    // An output list counts as soon as it has elements, even if one of its arrays is empty; the
    // store functions test the arrays one by one.
    return !s.hSeries.empty() || !s.residSeries.empty() || !s.rse.empty() || !s.mvh.empty() || !s.hMatrices.empty() ||
           !s.rVectors.empty();
}

// The derivative recursions of the univariate model without E-GARCH, entry by entry after
// the entry's likelihood step: dh_t/dtheta from the lagged derivatives and the lagged
// values their coefficients multiply, the products' derivatives that later entries read
// (du_t/dtheta is that of the mean parameters only), then the scores (and the gradient
// when asked). Entry t's derivatives are block (t - base) & mask of a ring of a power of
// two blocks, more than the largest lag; the blocks are kWidth values wide, else an even
// number (the padding stays 0), so that their loops are unrolled or run in pairs.
template <std::int64_t kWidth>
class UnivariateScorer {
public:
    // Takes pointers into x and into the buffers of d, so both, and s, must outlive the scorer,
    // and the buffers must not be resized while it is in use. The gradient may be null; the score
    // arrays need a value for each entry of the range. With a free width, 9 parameters give blocks
    // of 10.
    UnivariateScorer(const double* x, const GarchState& s, GarchUnivariateScores& d)
        : s_(s), a_(x + s.aStart), b_(x + s.bStart), g_(x + s.dStart), p_(s.p), q_(s.q), params_(s.nParams),
          width_(kWidth > 0 ? kWidth : (s.nParams + 1) / 2 * 2), meanOnly_(s.meanOnly), asymmetric_(s.asymmetric),
          shape_(s.Shape(x)), distribution_(s.distribution), shapeIndex_(s.shapeIndex), xStart_(s.xStart),
          meanTerms_(s.meanTerms), firstCounted_(s.Counted(s.start) ? s.start : s.start + s.q), scores_(d.scores.data()),
          gradient_(d.gradient) {
        // The ring must be larger than the largest lag, or the block being written would be one
        // still read. Lags up to 1 give 2 blocks, lags of 2 or 3 give 4, and the mask then
        // replaces a division.
        std::int64_t ring = 1;
        while (ring <= std::max(p_, q_)) ring *= 2;
        mask_ = ring - 1;
        const auto size = static_cast<std::size_t>(ring * width_);
        // The zeros also serve as the derivatives of the presample entries, which are treated as
        // not depending on the parameters. The first entries reach them through their lags.
        d.dh.assign(size, 0.0);
        d.duu.assign(size, 0.0);
        d.dasym.assign(size, 0.0);
        d.du.assign(static_cast<std::size_t>(width_), 0.0);
        dh_ = d.dh.data();
        duu_ = d.duu.data();
        dasym_ = d.dasym.data();
        du_ = d.du.data();
        // With a mean alone, u = y - x[0], so the derivative is -1 at every entry and Score need
        // not set it again.
        if (meanOnly_) du_[0] = -1.0;
        // The unit rows: the start of dh_t/dtheta (1 at the constant), then those of the
        // B, A and asymmetric coefficients lag by lag.
        d.units.assign(static_cast<std::size_t>((1 + p_ + 2 * q_) * width_), 0.0);
        units_ = d.units.data();
        // Row 0 starts dh_t/dtheta. Without drift it stays all zero, because no constant is
        // estimated.
        if (s.igarch != kIgarchNoDrift) units_[s.cStart] = 1.0;
        // Rows 1 to p belong to the B coefficients, the next q to A, the last q to the asymmetric
        // ones. With p = q = 1 these are rows 1, 2 and 3, each with its 1 at the position of its
        // coefficient in x.
        for (std::int64_t l = 1; l <= p_; ++l) units_[l * width_ + s.bStart + l - 1] = 1.0;
        for (std::int64_t l = 1; l <= q_; ++l) {
            units_[(p_ + l) * width_ + s.aStart + l - 1] = 1.0;
            if (asymmetric_) units_[(p_ + q_ + l) * width_ + s.dStart + l - 1] = 1.0;
        }
        if (gradient_)
            for (std::int64_t k = 0; k < params_; ++k) gradient_[k] = 0.0;
    }

    // Entry t (index e from start, at from base) with its residual u, whether its density
    // was valid, and the stores of h, u^2 and the asymmetric products (by entry from base).
    [[gnu::always_inline]] void Score(Entry t, std::size_t e, std::int64_t at, double u, bool valid, const double* H,
                                      const double* UU, const double* N) {
        // For a fixed width this is a compile-time constant, which lets the loops below be
        // unrolled.
        const std::int64_t width = kWidth > 0 ? kWidth : width_;
        const std::int64_t now = (at & mask_) * width;
        double* gt = dh_ + now;
        // Whole blocks at a time: the value a coefficient multiplies is added to its own
        // element only, through its unit row (adding 0 to the others changes nothing: these
        // sums start from +0 and never reach -0). The first term starts the sums from 0, or
        // 1 for the constant.
        const double* origin = units_;
        // For b * h at lag l the derivative is b times the lagged dh plus, for b itself, the
        // lagged h. The first Term call overwrites the block, which still holds an older entry of
        // the ring.
        for (std::int64_t l = 1; l <= p_; ++l) {
            Term(gt, origin, dh_ + ((at - l) & mask_) * width, b_[l - 1], width);
            origin = nullptr;
            AddScaled(gt, units_ + l * width, H[at - l], width);
        }
        for (std::int64_t l = 1; l <= q_; ++l) {
            const std::int64_t lagged = ((at - l) & mask_) * width;
            Term(gt, origin, duu_ + lagged, a_[l - 1], width);
            origin = nullptr;
            AddScaled(gt, units_ + (p_ + l) * width, UU[at - l], width);
            if (!asymmetric_) continue;
            AddScaled(gt, dasym_ + lagged, g_[l - 1], width);
            AddScaled(gt, units_ + (p_ + q_ + l) * width, N[at - l], width);
        }
        // With p and q both zero no Term call has run, so the old contents of the block have to be
        // replaced by the constant's row here.
        if (origin)
            for (std::int64_t k = 0; k < width; ++k) gt[k] = units_[k];
        // Only the regressors' own positions change: their lagged effect already came in through
        // the lagged dh blocks.
        for (std::int64_t k = 0; k < s_.nXreg; ++k) gt[xStart_ + k] += s_.varX[static_cast<std::size_t>(k)][e];
        if (!meanOnly_)
            for (std::int64_t k = 0; k < meanTerms_; ++k) du_[k] = -s_.meanX[static_cast<std::size_t>(k)][e];
        // The derivative of u * u is 2 u du. It is kept for the lags of later entries, as dh is.
        const double twice = 2.0 * u;
        double* uu = duu_ + now;
        for (std::int64_t k = 0; k < width; ++k) uu[k] = twice * du_[k];
        if (N) {
            double* as = dasym_ + now;
            // The selection is read back from the stored product, so the caller must have stored N
            // for a valid entry before scoring it. A zero residual looks unselected, which does no
            // harm since its derivative is zero as well.
            const bool selected = N[at] != 0.0;
            for (std::int64_t k = 0; k < width; ++k) as[k] = selected ? uu[k] : 0.0;
        }
        // The derivatives are computed even for an entry that failed, but its scores are then
        // stored as missing.
        const bool usable = valid && H[at] > 0.0;
        const GarchDensityDerivatives dd = UnivariateDensityDerivatives(u, H[at], shape_, distribution_);
        const bool summed = gradient_ && t >= firstCounted_;
        for (std::int64_t k = 0; k < params_; ++k) {
            double v = dd.h * gt[k] + dd.u * du_[k];
            if (k == shapeIndex_) v += dd.shape;
            const bool kept = usable && std::isfinite(v);  // a valid score
            scores_[k][e] = kept ? v : MissingValue;
            // The gradient belongs to the negated log likelihood that the passes return, hence the
            // minus. Entries before firstCounted_ have scores but do not enter it, matching the
            // sum.
            if (summed && kept) gradient_[k] -= v;
        }
    }

    // The pass stopped at entry t: no later entry has scores.
    void Stop(Entry t) {
        // Entry t already has its scores, marked missing by Score, so the filling starts one entry
        // later.
        for (std::int64_t k = 0; k < params_; ++k)
            for (Entry r = t + 1; r <= s_.end; ++r) scores_[k][r - s_.start] = MissingValue;
    }

private:
    const GarchState& s_;
    const double* a_;
    const double* b_;
    const double* g_;
    std::int64_t p_, q_, params_, width_, mask_ = 0;
    bool meanOnly_, asymmetric_;
    double shape_;
    int distribution_;
    std::int64_t shapeIndex_, xStart_, meanTerms_;
    Entry firstCounted_;
    double* const* scores_;
    double* gradient_;
    double* dh_ = nullptr;
    double* duu_ = nullptr;
    double* dasym_ = nullptr;
    double* du_ = nullptr;
    double* units_ = nullptr;
};

// h_t of the univariate model without E-GARCH from its lagged stores (by entry from base),
// without the variance regressors.
inline double UnivariateVariance(double constant, const double* a, const double* b, const double* g, std::int64_t p,
                                 std::int64_t q, bool asymmetric, const double* H, const double* UU, const double* N,
                                 std::int64_t at) {
    // With constant 0.1, b = 0.8 on a lagged variance of 1 and a = 0.1 on a lagged square of 4,
    // this gives 0.1 + 0.8 + 0.4 = 1.3.
    double h = constant;
    for (std::int64_t l = 1; l <= p; ++l) h += b[l - 1] * H[at - l];
    for (std::int64_t l = 1; l <= q; ++l) {
        h += a[l - 1] * UU[at - l];
        if (asymmetric) h += g[l - 1] * N[at - l];
    }
    return h;
}

// The univariate model without E-GARCH in one pass over the range: per entry h_t, the
// outputs and expressions, u_t, the density and the products, the same operations in the
// same order as the general steps; with kScores the derivative recursions of the entry
// right after it.
template <bool kScores, std::int64_t kWidth>
double UnivariatePass(const double* x, double* out, GarchState& s, GarchUnivariateScores* d) {
    // Everything the loop reads is copied out of s first: the expressions it may run can
    // change anything the compiler cannot see.
    const bool outputs = WritesOutputs(s);
    const bool asymmetric = s.asymmetric, normal = s.distribution == kDistNormal, meanOnly = s.meanOnly;
    const double constant = s.igarch == kIgarchNoDrift ? 0.0 : x[s.cStart];
    const double* a = x + s.aStart;
    const double* b = x + s.bStart;
    const double* g = x + s.dStart;
    const double mean = x[0];
    const double* y = s.y[0].data();
    double* resid = s.resid[0].data();
    double* H = s.lagH.data();  // by entry from base
    double* UU = s.lagUU.data();
    double* N = s.lagAsym.empty() ? nullptr : s.lagAsym.data();
    ExpressionCode* const hAdjust = s.hAdjust;
    ExpressionCode* const uAdjust = s.uAdjust;
    const std::int64_t p = s.p, q = s.q, nXreg = s.nXreg;
    const Entry start = s.start, end = s.end, base = s.base;
    // When the first entry is not counted, the sum starts q entries later: with start 101 and q =
    // 2, at 103. The recursions still run from 101.
    const Entry firstCounted = s.Counted(start) ? start : start + q;
    const bool flipped = !s.signs.empty() && s.signs[0] > 0.0;  // SIG: the products of u >= 0
    std::optional<UnivariateScorer<kWidth>> scorer;
    if constexpr (kScores) scorer.emplace(x, s, *d);

    double sum = 0.0;
    for (Entry t = start; t <= end; ++t) {
        const std::size_t e = static_cast<std::size_t>(t - start);
        const std::int64_t at = t - base;
        double h = UnivariateVariance(constant, a, b, g, p, q, asymmetric, H, UU, N, at);
        if (nXreg > 0) AddVarianceRegressors(&h, x, t, s, false);
        // Stored before the expressions and the residuals, because a mean term or a later lag may
        // read it there.
        H[at] = h;

        if (outputs) StoreVariances(&H[at], t, s);
        if (hAdjust) RunExpression(hAdjust, t);
        double u;
        // The short form of ComputeResiduals for a mean alone. It must still set s.u and resid,
        // which the output and density functions read.
        if (meanOnly) {
            u = y[e] - mean;
            s.u[0] = u;
            resid[e] = u;
        } else {
            ComputeResiduals(x, t, s);
            u = s.u[0];
        }
        if (outputs) StoreResiduals(t, s);
        if (uAdjust) RunExpression(uAdjust, t);
        double density;
        // The normal case repeats the tests of GarchLogDensity in line, in the same order; the
        // other distributions go through the call.
        if (!normal) density = GarchLogDensity(&H[at], x, s);
        else if (!IsValidValue(h) || h > kVarianceBound || !(h > 0.0)) density = MissingValue;
        else density = UnivariateNormalLogDensity(h, u);
        if (out) out[e] = density;
        const bool valid = IsValidValue(density);
        // The products of an entry without a density are not stored. The pass ends below before a
        // later entry could read them.
        if (valid) {
            if (t >= firstCounted) sum += density;
            UU[at] = u * u;
            if (N) N[at] = (u < 0.0) != flipped ? UU[at] : 0.0;
        }
        // Scoring follows the products because Score reads N for this same entry.
        if constexpr (kScores) scorer->Score(t, e, at, u, valid, H, UU, N);
        if (!valid) {
            if constexpr (kScores) scorer->Stop(t);
            return MissingValue;
        }
    }
    return -sum;
}

// Whether the plain pass serves: a normal density, one mean constant, no variance
// regressors, outputs or expressions, and no point that gives every density a value.
bool PlainUnivariate(const GarchState& s) {
    // Outputs and expressions have to run between the steps of each entry, which a pass split into
    // stages cannot offer.
    return s.distribution == kDistNormal && s.meanOnly && s.nXreg == 0 && !WritesOutputs(s) && !s.hAdjust && !s.uAdjust;
}

// The same as UnivariatePass for the plain model, in stages without calls in their loops:
// the variances, residuals and products up to the first entry whose density has no value,
// then the densities (their logarithms), then the scores. The operations and their order
// are those of UnivariatePass: the densities' sum still runs entry by entry.
template <bool kScores, std::int64_t kWidth>
double PlainUnivariatePass(const double* x, double* out, GarchState& s, GarchUnivariateScores* d) {
    const bool asymmetric = s.asymmetric;
    const double constant = s.igarch == kIgarchNoDrift ? 0.0 : x[s.cStart];
    const double* a = x + s.aStart;
    const double* b = x + s.bStart;
    const double* g = x + s.dStart;
    const double mean = x[0];
    const double* y = s.y[0].data();
    double* resid = s.resid[0].data();
    double* H = s.lagH.data();
    double* UU = s.lagUU.data();
    double* N = s.lagAsym.empty() ? nullptr : s.lagAsym.data();
    const std::int64_t p = s.p, q = s.q;
    const Entry start = s.start, end = s.end, base = s.base;
    const Entry firstCounted = s.Counted(start) ? start : start + q;
    const bool flipped = !s.signs.empty() && s.signs[0] > 0.0;
    // The quadratic forms u^2 / h: the density has a value exactly where h is a usable
    // variance and this is finite (its logarithm then is).
    s.forms.resize(static_cast<std::size_t>(end - start + 1));
    double* qf = s.forms.data();
    // Starts one before the range, so a failure at the first entry leaves the density loop empty
    // and marks element 0 of out.
    Entry last = start - 1;  // the last entry with a density
    for (Entry t = start; t <= end; ++t) {
        const std::size_t e = static_cast<std::size_t>(t - start);
        const std::int64_t at = t - base;
        const double h = UnivariateVariance(constant, a, b, g, p, q, asymmetric, H, UU, N, at);
        H[at] = h;
        const double u = y[e] - mean;
        s.u[0] = u;
        resid[e] = u;
        // Taken before h is tested: division by a zero variance gives a value that the test on the
        // next lines rejects, so no separate guard is needed.
        const double form = u * u / h;
        qf[e] = form;
        // By this point the failing entry already has its variance and residual stored, which the
        // scoring stage reads when it visits that entry. Its products are left alone.
        if (!IsValidValue(h) || h > kVarianceBound || !(h > 0.0) || !IsValidValue(form)) break;
        last = t;
        UU[at] = u * u;
        if (N) N[at] = (u < 0.0) != flipped ? UU[at] : 0.0;
    }
    double sum = 0.0;
    for (Entry t = start; t <= last; ++t) {
        const std::size_t e = static_cast<std::size_t>(t - start);
        // The normal log density, -log sqrt(2 pi) - (log h + u^2 / h) / 2. For h = 1 and u = 0 it
        // is about -0.919.
        const double density = -kLogSqrt2Pi - (std::log(H[t - base]) + qf[e]) / 2.0;
        if (out) out[e] = density;
        if (t >= firstCounted) sum += density;
    }
    const bool complete = last == end;
    if (!complete && out) out[last + 1 - start] = MissingValue;
    if constexpr (kScores) {
        UnivariateScorer<kWidth> scorer(x, s, *d);
        // The scores also cover the failing entry, passed as invalid so that they come out
        // missing; Stop fills the entries after it. H, UU and N are indexed by entry, not by ring,
        // so they can be read after the first loop has finished.
        const Entry through = complete ? end : last + 1;
        for (Entry t = start; t <= through; ++t) {
            const std::size_t e = static_cast<std::size_t>(t - start);
            scorer.Score(t, e, t - base, resid[e], t <= last, H, UU, N);
        }
        if (!complete) scorer.Stop(through);
    }
    return complete ? -sum : MissingValue;
}

double LikelihoodUnivariate(const double* x, double* out, GarchState& s) {
    // The template width matters to the scorer alone, so 0 serves for an evaluation without
    // scores.
    if (PlainUnivariate(s)) return PlainUnivariatePass<false, 0>(x, out, s, nullptr);
    return UnivariatePass<false, 0>(x, out, s, nullptr);
}

// Univariate E-GARCH: the store of H holds log h, that of the products |z| and that of
// the asymmetric products z.
double LikelihoodEgarch(const double* x, double* out, GarchState& s) {
    // Runs the recursion in log h, which needs no sign restriction on the coefficients.
    double sum = 0.0;
    for (Entry t = s.start; t <= s.end; ++t) {
        double g = s.igarch == kIgarchNoDrift ? 0.0 : x[s.cStart];
        for (std::int64_t l = 1; l <= s.p; ++l) g += x[s.bStart + l - 1] * s.H(t - l)[0];
        for (std::int64_t l = 1; l <= s.q; ++l) {
            g += x[s.aStart + l - 1] * s.UU(t - l)[0];
            if (s.asymmetric) g += x[s.dStart + l - 1] * s.Asym(t - l)[0];
        }
        AddVarianceRegressors(&g, x, t, s, false);
        // Tested before the exponential. On this early return element t of out has not been
        // written and keeps the missing value set by GarchEvaluate.
        if (!IsValidValue(g) || std::fabs(g) >= kLogVarianceBound) return MissingValue;
        s.H(t)[0] = g;
        const double h = std::exp(g);
        const double d = FinishEntry(&h, x, t, s);
        // Uses u after FinishEntry, so a change made by uAdjust reaches the standardised residual
        // that later entries read.
        const double z = s.u[0] / std::sqrt(h);
        s.UU(t)[0] = std::fabs(z);
        if (!s.lagAsym.empty()) s.Asym(t)[0] = z;
        if (!Accumulate(d, t, out, sum, s)) return MissingValue;
    }
    return -sum;
}

// Builds H_t as C C' plus, for each lag, a product M S M' for the variances, the residual products
// and the asymmetric ones. Every term is a quadratic form, so H_t stays positive semidefinite
// whenever the presample matrices are.
double LikelihoodBekk(const double* x, double* out, GarchState& s) {
    const std::int64_t n = s.n, m = s.m;
    double* C = s.square1.data();
    double* M = s.square2.data();
    // The first m values of hWork are overwritten by GarchLogDensity; the n x n scratch of the
    // sandwich products starts after them.
    double* work = s.hWork.data() + m;
    double sum = 0.0;
    bool missing = false;
    for (Entry t = s.start; t <= s.end; ++t) {
        for (std::int64_t k = 0; k < m; ++k) C[k] = x[s.cStart + k];
        // The regressors shift the triangular factor, not H_t, so their effect enters squared
        // through C C' and cannot make the constant part indefinite.
        AddVarianceRegressors(C, x, t, s, false);
        double* h = s.H(t);
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j) {
                double v = 0.0;
                // C is lower triangular, so the sum for element (i, j) ends at l = j.
                for (std::int64_t l = 0; l <= j; ++l) v += C[SymIndex(i, l)] * C[SymIndex(j, l)];
                h[SymIndex(i, j)] = v;
            }
        for (std::int64_t l = 1; l <= s.p; ++l) {
            GarchBekkMatrix(M, LagBlock(x, s.bStart, s.bCount, l), s.bKind, n);
            AddPackedSandwich(h, M, s.H(t - l), n, work);
        }
        for (std::int64_t l = 1; l <= s.q; ++l) {
            GarchBekkMatrix(M, LagBlock(x, s.aStart, s.aCount, l), s.aKind, n);
            AddPackedSandwich(h, M, s.UU(t - l), n, work);
            if (!s.asymmetric) continue;
            GarchBekkMatrix(M, LagBlock(x, s.dStart, s.dCount, l), s.dKind, n);
            AddPackedSandwich(h, M, s.Asym(t - l), n, work);
        }
        // Unlike the standard form, this pass goes on after an entry without a density. The total
        // is still missing, but the later entries get their variances, outputs and densities.
        if (!Accumulate(FinishEntry(h, x, t, s), t, out, sum, s)) missing = true;
        StoreProducts(t, s);
    }
    return missing ? MissingValue : -sum;
}

double LikelihoodVech(const double* x, double* out, GarchState& s) {
    const std::int64_t m = s.m;
    double sum = 0.0;
    // One failed entry makes the result missing, while the loop still finishes the range.
    bool missing = false;
    // Each lag has a full m x m block stored by rows, so any packed element of H_t can depend on
    // every element of the lagged matrix. With n = 2, m is 3 and a block has 9 coefficients.
    auto add = [m](double* h, const double* block, const double* source) {
        for (std::int64_t r = 0; r < m; ++r) {
            double v = 0.0;
            for (std::int64_t k = 0; k < m; ++k) v += block[r * m + k] * source[k];
            h[r] += v;
        }
    };
    for (Entry t = s.start; t <= s.end; ++t) {
        double* h = s.H(t);
        for (std::int64_t k = 0; k < m; ++k) h[k] = x[s.cStart + k];
        AddVarianceRegressors(h, x, t, s, false);
        for (std::int64_t l = 1; l <= s.p; ++l) add(h, LagBlock(x, s.bStart, s.bCount, l), s.H(t - l));
        for (std::int64_t l = 1; l <= s.q; ++l) {
            add(h, LagBlock(x, s.aStart, s.aCount, l), s.UU(t - l));
            if (s.asymmetric) add(h, LagBlock(x, s.dStart, s.dCount, l), s.Asym(t - l));
        }
        if (!Accumulate(FinishEntry(h, x, t, s), t, out, sum, s)) missing = true;
        StoreProducts(t, s);
    }
    return missing ? MissingValue : -sum;
}

// The variance functions of the variance family: the diagonal of H_t.
bool VariancesSimple(const double* x, Entry t, GarchState& s) {
    // Fills the diagonal from each variable's own lags and leaves zeros elsewhere;
    // LikelihoodVarianceFamily supplies the covariances its form calls for. It returns true
    // whatever the values, which DiagonalUsable tests afterwards.
    double* h = s.H(t);
    for (std::int64_t k = 0; k < s.m; ++k) h[k] = 0.0;
    for (std::int64_t i = 0; i < s.n; ++i) {
        const std::int64_t ii = SymIndex(i, i);
        double v = s.igarch == kIgarchNoDrift ? 0.0 : x[s.cStart + i];
        for (std::int64_t l = 1; l <= s.p; ++l) v += LagBlock(x, s.bStart, s.bCount, l)[i] * s.H(t - l)[ii];
        for (std::int64_t l = 1; l <= s.q; ++l) {
            v += LagBlock(x, s.aStart, s.aCount, l)[i] * s.UU(t - l)[ii];
            if (s.asymmetric) v += LagBlock(x, s.dStart, s.dCount, l)[i] * s.Asym(t - l)[ii];
        }
        h[ii] = v;
    }
    AddVarianceRegressors(h, x, t, s, true);
    return true;
}

// VARMA (full B) and spillover (diagonal B) variances: row i of the lagged covariance and
// product matrices.
bool VariancesVarma(const double* x, Entry t, GarchState& s) {
    const std::int64_t n = s.n;
    double* h = s.H(t);
    for (std::int64_t k = 0; k < s.m; ++k) h[k] = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        double v = x[s.cStart + i];
        for (std::int64_t l = 1; l <= s.p; ++l) {
            const double* b = LagBlock(x, s.bStart, s.bCount, l);
            const double* hp = s.H(t - l);
            // A full B is read by rows, and its coefficient for variable k multiplies the lagged
            // covariance of i and k, not the variance of k. A diagonal B uses the variance of i
            // alone.
            if (s.bKind == 3)
                for (std::int64_t k = 0; k < n; ++k) v += b[i * n + k] * hp[SymIndex(i, k)];
            else v += b[i] * hp[SymIndex(i, i)];
        }
        for (std::int64_t l = 1; l <= s.q; ++l) {
            const double* a = LagBlock(x, s.aStart, s.aCount, l);
            const double* up = s.UU(t - l);
            for (std::int64_t k = 0; k < n; ++k) v += a[i * n + k] * up[SymIndex(i, k)];
            // The asymmetric effect comes from the variable's own product, with one coefficient
            // for each variable, even though A is a full matrix.
            if (s.asymmetric) v += LagBlock(x, s.dStart, s.dCount, l)[i] * s.Asym(t - l)[SymIndex(i, i)];
        }
        h[SymIndex(i, i)] = v;
    }
    AddVarianceRegressors(h, x, t, s, true);
    return true;
}

bool VariancesExp(const double* x, Entry t, GarchState& s) {
    const std::int64_t n = s.n;
    // The log variances are collected in scratch storage first; square2 has n * n elements and n
    // are used.
    std::vector<double>& g = s.square2;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t ii = SymIndex(i, i);
        double v = x[s.cStart + i];
        // The multivariate store keeps variances in levels, so the log is taken at each lag,
        // unlike in LikelihoodEgarch, whose store holds logs.
        for (std::int64_t l = 1; l <= s.p; ++l) v += LagBlock(x, s.bStart, s.bCount, l)[i] * std::log(s.H(t - l)[ii]);
        for (std::int64_t l = 1; l <= s.q; ++l) {
            // The size of the standardised residual, recovered from its square: a product of 9 and
            // a variance of 4 give 1.5.
            const double z = std::sqrt(s.UU(t - l)[ii] / s.H(t - l)[ii]);
            v += LagBlock(x, s.aStart, s.aCount, l)[i] * z;
            if (!s.asymmetric) continue;
            const double d = LagBlock(x, s.dStart, s.dCount, l)[i] * z;
            // The sign of the residual is read from the asymmetric product, which is zero when u
            // was not selected. With the default selection d therefore multiplies z with its sign.
            v += s.Asym(t - l)[ii] == 0.0 ? d : -d;
        }
        g[static_cast<std::size_t>(i)] = v;
    }
    double* h = s.H(t);
    for (std::int64_t k = 0; k < s.m; ++k) h[k] = 0.0;
    for (std::int64_t i = 0; i < n; ++i) h[SymIndex(i, i)] = g[static_cast<std::size_t>(i)];
    // Added while the diagonal still holds logs, so a regressor scales the variance instead of
    // shifting it.
    AddVarianceRegressors(h, x, t, s, true);
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = h[SymIndex(i, i)];
        if (!IsValidValue(v) || std::fabs(v) >= kLogVarianceBound) return false;
        h[SymIndex(i, i)] = std::exp(v);
    }
    return true;
}

// Called before the covariances are formed, because they take square roots of these variances.
bool DiagonalUsable(const double* h, const GarchState& s) {
    for (std::int64_t i = 0; i < s.n; ++i) {
        const double v = h[SymIndex(i, i)];
        if (!IsValidValue(v) || v <= 0.0) return false;
    }
    return true;
}

// For each entry: the Q recursion where the form has one, the variances through varianceFn, the
// covariances from them, then the density and the products. The extra parameters r hold the
// correlations, the DCC coefficients or the elements of L, depending on the form.
double LikelihoodVarianceFamily(const double* x, double* out, GarchState& s) {
    const std::int64_t n = s.n, m = s.m;
    const double* r = x + s.extraStart;
    double a = 0.0, b = 0.0, g = 0.0;
    const bool dcc = s.form == kGarchDcc || s.form == kGarchAdcc;
    if (dcc) {
        a = r[0];
        b = r[1];
        if (s.form == kGarchAdcc) g = r[2];
        // The negated comparisons also reject a NaN. A sum of exactly 1 is accepted and leaves the
        // presample matrix no weight in the recursion.
        if (!(a >= 0.0) || !(b >= 0.0) || a + b > 1.0) return MissingValue;
        // The recursion overwrites dccQ, so each evaluation has to start it again from the
        // presample matrix.
        s.dccQ = s.presample;
    }
    double sum = 0.0;
    for (Entry t = s.start; t <= s.end; ++t) {
        if (dcc) {
            const double* up = s.UU(t - 1);
            for (std::int64_t k = 0; k < m; ++k) {
                // With a = 0.05 and b = 0.9, the presample matrix keeps a weight of 0.05, which
                // pulls Q back towards it.
                double v = (1.0 - a - b) * s.presample[static_cast<std::size_t>(k)] + a * up[k] + b * s.dccQ[static_cast<std::size_t>(k)];
                // The asymmetric term enters as its distance from the presample value, so at the
                // first entry it contributes nothing.
                if (s.form == kGarchAdcc) v += g * s.Asym(t - 1)[k] - g * s.Asym(s.start - 1)[k];
                s.dccQ[static_cast<std::size_t>(k)] = v;
            }
        }
        if (!s.varianceFn(x, t, s)) return MissingValue;
        double* h = s.H(t);
        if (!DiagonalUsable(h, s)) return MissingValue;
        const double* H = h;
        if (s.form == kGarchCC) {
            for (std::int64_t j = 1; j < n; ++j)
                for (std::int64_t k = 0; k < j; ++k)
                    h[SymIndex(j, k)] = r[j * (j - 1) / 2 + k] * std::sqrt(h[SymIndex(j, j)]) * std::sqrt(h[SymIndex(k, k)]);
        } else if (dcc) {
            const double* Q = s.dccQ.data();
            // The diagonal of Q divides below, so each element must be positive.
            for (std::int64_t j = 0; j < n; ++j)
                if (!(Q[SymIndex(j, j)] > 0.0)) return MissingValue;
            // Q is turned into a correlation and scaled by the standard deviations: Q of 0.5 with
            // unit diagonal and variances 4 and 9 give 0.5 * 2 * 3 = 3.
            for (std::int64_t j = 1; j < n; ++j)
                for (std::int64_t k = 0; k < j; ++k)
                    h[SymIndex(j, k)] = Q[SymIndex(j, k)] * std::sqrt(h[SymIndex(j, j)] / Q[SymIndex(j, j)]) *
                                           std::sqrt(h[SymIndex(k, k)] / Q[SymIndex(k, k)]);
        } else if (s.form == kGarchCholeski) {
            // H = L G L' with L unit lower triangular; the store keeps G.
            double* full = s.square1.data();
            // The elements of L below the diagonal come from r, packed as the correlations are;
            // the lambda is called with l <= j.
            auto L = [r](std::int64_t j, std::int64_t l) { return j == l ? 1.0 : r[j * (j - 1) / 2 + l]; };
            for (std::int64_t j = 0; j < n; ++j)
                for (std::int64_t k = 0; k <= j; ++k) {
                    double v = 0.0;
                    for (std::int64_t l = 0; l <= k; ++l) v += L(j, l) * h[SymIndex(l, l)] * L(k, l);
                    full[SymIndex(j, k)] = v;
                }
            H = full;
        }
        const double d = FinishEntry(H, x, t, s);
        if (!Accumulate(d, t, out, sum, s)) return MissingValue;
        // Done after FinishEntry, so the outputs and the density see the original residuals. The
        // substitution works in place with j rising, so each step subtracts elements already
        // orthogonalised.
        if (s.form == kGarchCholeski) {
            // The recursions run on the orthogonalised residuals L^-1 u.
            for (std::int64_t j = 0; j < n; ++j)
                for (std::int64_t l = 0; l < j; ++l) s.u[static_cast<std::size_t>(j)] -= r[j * (j - 1) / 2 + l] * s.u[static_cast<std::size_t>(l)];
        }
        StoreProducts(t, s);
    }
    return -sum;
}

}  // namespace

// Expands one lag's coefficients into M for AddPackedSandwich. A full block is transposed: with n
// = 2 the values 1, 2, 3, 4 give the rows (1, 3) and (2, 4). Kind 4 fills a lower triangle and
// kind 2 the diagonal; any other kind leaves M zero.
void GarchBekkMatrix(double* M, const double* block, int kind, std::int64_t n) {
    for (std::int64_t i = 0; i < n * n; ++i) M[i] = 0.0;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) {
            if (kind == 3) M[i * n + j] = block[j * n + i];
            else if (kind == 4 && j <= i) M[i * n + j] = block[SymIndex(i, j)];
            else if (kind == 2 && i == j) M[i * n + i] = block[i];
        }
}

// Adds M S M' to H, all symmetric matrices packed. M S is formed in work, which needs n * n values
// apart from the other arguments, before H changes. With n = 1, M = 0.5 and S = 4 add 1.
void AddPackedSandwich(double* H, const double* M, const double* S, std::int64_t n, double* work) {
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t l = 0; l < n; ++l) {
            double v = 0.0;
            for (std::int64_t k = 0; k < n; ++k) v += M[i * n + k] * S[SymIndex(k, l)];
            work[i * n + l] = v;
        }
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) {
            double v = 0.0;
            for (std::int64_t l = 0; l < n; ++l) v += work[i * n + l] * M[j * n + l];
            H[SymIndex(i, j)] += v;
        }
}

// The number of coefficients in one lag's block. For n = 3: 6 for kinds 1 and 4, 3 for kind 2, 9
// for kind 3 and 36 for kind 6; other kinds have none.
std::int64_t GarchBlockCount(int kind, std::int64_t n) {
    const std::int64_t m = n * (n + 1) / 2;
    switch (kind) {
        case 1: case 4: return m;
        case 2: return n;
        case 3: return n * n;
        case 6: return m * m;
        default: return 0;
    }
}

// Sizes the stores and picks the likelihood and variance functions, so it has to run before an
// evaluation and again when the range, the lags or the form change.
void PrepareGarchState(GarchState& s) {
    // At least one presample entry is kept, since the EWMA and DCC recursions read t - 1 whatever
    // p and q are. With start 101, p = 1 and q = 2, base is 99.
    const std::int64_t lags = std::max<std::int64_t>({s.p, s.q, s.varianceLags, 1});
    s.base = s.start - lags;
    const auto blocks = static_cast<std::size_t>((s.end - s.base + 1) * s.m);
    s.lagH.assign(blocks, 0.0);
    s.lagUU.assign(blocks, 0.0);
    // An empty lagAsym is what the other functions test to skip the asymmetric products. The ADCC
    // form needs them for Q even if its variances are symmetric.
    if (s.asymmetric || s.form == kGarchAdcc) s.lagAsym.assign(blocks, 0.0);
    else s.lagAsym.clear();
    const auto T = static_cast<std::size_t>(s.end - s.start + 1);
    s.resid.assign(static_cast<std::size_t>(s.n), std::vector<double>(T, 0.0));
    s.u.assign(static_cast<std::size_t>(s.n), 0.0);
    // Holds the copy of H_t for the density in its first m values and the scratch matrix of the
    // BEKK products after it.
    s.hWork.assign(static_cast<std::size_t>(s.m + s.n * s.n), 0.0);
    s.square1.assign(static_cast<std::size_t>(std::max(s.m, s.n * s.n)), 0.0);
    s.square2.assign(static_cast<std::size_t>(s.n * s.n), 0.0);
    s.x.assign(static_cast<std::size_t>(s.nParams), 0.0);
    if (s.univariate) {
        s.likelihood = s.exponential ? LikelihoodEgarch : LikelihoodUnivariate;
        return;
    }
    switch (s.form) {
        case kGarchBekk: case kGarchTbekk: case kGarchDbekk: s.likelihood = LikelihoodBekk; break;
        case kGarchVech: s.likelihood = LikelihoodVech; break;
        case kGarchDiagonal: case kGarchCC: case kGarchDcc: case kGarchAdcc: case kGarchCholeski:
            s.likelihood = LikelihoodVarianceFamily;
            break;
        default: s.likelihood = LikelihoodStandard;
    }
    if (s.varianceFamily) {
        // The VARMA and spillover choices come before the exponential one, so they win if
        // s.exponential is set as well.
        if (s.variances == kVariancesVarma || s.variances == kVariancesSpillover) s.varianceFn = VariancesVarma;
        else if (s.variances == kVariancesExponential || s.exponential) s.varianceFn = VariancesExp;
        else s.varianceFn = VariancesSimple;
    }
}

// Describes, for each variance equation, which coefficient follows from the others when the lag
// coefficients must sum to one. The last A lag is the dependent one; the asymmetric coefficients
// are not part of the sum.
std::vector<IgarchLink> IgarchLinks(const GarchState& s) {
    std::vector<IgarchLink> links;
    if (s.igarch == kIgarchNone || (s.p == 0 && s.q == 0)) return links;
    const std::int64_t elements = s.bKind == 2 ? s.n : s.m;
    for (std::int64_t e = 0; e < elements; ++e) {
        IgarchLink link;
        for (std::int64_t l = 1; l <= s.p; ++l) link.others.push_back(s.bStart + (l - 1) * s.bCount + e);
        for (std::int64_t l = 1; l < s.q; ++l) link.others.push_back(s.aStart + (l - 1) * s.aCount + e);
        if (s.q > 0) {
            link.restricted = s.aStart + (s.q - 1) * s.aCount + e;
        } else {
            // Without A lags the last B coefficient takes that part. The early return ensures that
            // p is then above zero, so the list has an element to give up.
            link.restricted = link.others.back();
            link.others.pop_back();
        }
        links.push_back(link);
    }
    return links;
}

// Overwrites the dependent coefficients in x, whatever they held. With p = q = 1 and b = 0.9, a
// becomes 0.1.
void ApplyIgarchRestriction(double* x, const GarchState& s) {
    for (const IgarchLink& link : IgarchLinks(s)) {
        double v = 1.0;
        for (std::int64_t k : link.others) v -= x[k];
        x[link.restricted] = v;
    }
}

// The log density of the current residuals s.u given H_t, or a missing value when the point allows
// none. The callers treat that value as a failed entry, so each branch must return it and not an
// infinity or NaN.
double GarchLogDensity(const double* H, const double* x, GarchState& s) {
    const std::int64_t n = s.n;
    if (!IsValidValue(H[0]) || H[0] > kVarianceBound) return MissingValue;
    if (n == 1 && s.distribution == kDistNormal) {
        const double h = H[0], u = s.u[0];
        if (!(h > 0.0)) return MissingValue;
        return UnivariateNormalLogDensity(h, u);
    }
    double* w = s.hWork.data();
    // The factoring routine gets a copy, because H is often the stored block that later entries
    // read as a lag.
    for (std::int64_t k = 0; k < s.m; ++k) w[k] = H[k];
    const double shape = s.Shape(x);
    if (s.distribution == kDistGed) return LogGedDensity(H, s.u.data(), static_cast<long>(n), shape);
    double q = 0.0, logDet = 0.0;
    if (!LogDetAndQuadForm(w, s.u.data(), static_cast<long>(n), &q, &logDet)) return MissingValue;
    const double dn = static_cast<double>(n);
    if (s.distribution == kDistNormal) return -dn * kLogSqrt2Pi - (logDet + q) / 2.0;
    const double nu = shape;
    // With nu at 2 or below the scale (nu - 2) / nu is not positive, and the distribution has no
    // variance that H could stand for.
    if (!IsValidValue(nu) || nu <= 2.0) return MissingValue;
    const double d = (nu - 2.0) / nu;
    const double v = LogGamma((nu + dn) / 2.0) + (nu / 2.0) * std::log(nu) - LogGamma(nu / 2.0) - dn * kLogSqrtPi -
                     logDet / 2.0 - (dn / 2.0) * std::log(d) - ((nu + dn) / 2.0) * std::log(q / d + nu);
    return std::isfinite(v) ? v : MissingValue;
}

namespace {

// The point restricted into s.x, the start expression run and the presample filled.
const double* PrepareEvaluation(const double* point, GarchState& s) {
    // The restriction is applied to a copy in s.x, so the caller's point stays unchanged. The
    // likelihoods must use the returned pointer: the caller's array may still hold unrestricted
    // coefficients.
    for (std::int64_t i = 0; i < s.nParams; ++i) s.x[static_cast<std::size_t>(i)] = point[i];
    double* x = s.x.data();
    if (s.igarch != kIgarchNone) ApplyIgarchRestriction(x, s);
    RunExpression(s.startCode, s.start);
    FillPresample(s);
    return x;
}

}  // namespace

double GarchEvaluate(const double* point, double* out, GarchState& s) {
    const double* x = PrepareEvaluation(point, s);
    // Filled beforehand because several likelihoods return at the first failed entry and leave the
    // rest of out unwritten.
    if (out)
        for (Entry t = s.start; t <= s.end; ++t) out[t - s.start] = MissingValue;
    return s.likelihood(x, out, s);
}

// Returns the negated log likelihood and fills the scores, and the gradient if d has one. It calls
// the univariate passes directly, not s.likelihood, so it is valid for the univariate model
// without E-GARCH alone.
double GarchEvaluateWithScores(const double* point, GarchState& s, GarchUnivariateScores& d) {
    const double* x = PrepareEvaluation(point, s);
    // Blocks of a fixed width for the common sizes (GARCH(1,1) with a mean has 4
    // parameters).
    if (PlainUnivariate(s)) {
        // Smaller models are padded up to the width: 3 parameters run in blocks of 4 and 6 in
        // blocks of 8, the extra elements staying 0. Above 8 the width is set at run time.
        if (s.nParams <= 4) return PlainUnivariatePass<true, 4>(x, nullptr, s, &d);
        if (s.nParams <= 8) return PlainUnivariatePass<true, 8>(x, nullptr, s, &d);
        return PlainUnivariatePass<true, 0>(x, nullptr, s, &d);
    }
    if (s.nParams <= 4) return UnivariatePass<true, 4>(x, nullptr, s, &d);
    if (s.nParams <= 8) return UnivariatePass<true, 8>(x, nullptr, s, &d);
    return UnivariatePass<true, 0>(x, nullptr, s, &d);
}
