/*
 * Computes autocorrelations with their partial and inverse forms, and the Ljung-Box Q statistic.
 * The moment route takes deviations from the mean, with zeros at unusable entries, divides their
 * lag products by the sum of squares, and derives the partial and inverse forms from the resulting
 * correlations by Toeplitz systems. The Burg route works the other way round: its recursion yields
 * the partial autocorrelations first and builds the autocorrelations and the autoregressive
 * coefficients from them. In both routes scaling to covariances comes last, because the earlier
 * steps need a lag-0 value of 1.
 */
#include "tsstats/autocorr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "numeric/machine.h"
#include "tsstats/lagsums.h"
#include "tsstats/statsums.h"

namespace {

bool Usable(const EntryArray<double>& x, const EntryRange& range, Entry t) {
    const double* v = x.at(t);
    return v && IsValidValue(*v) && RangeEntryUsable(range, t);
}


// The values of the range as one block of storage, when every entry is usable but for
// missing values (no mask, no weights) and x holds them all; else null.
const double* RangeBlock(const EntryArray<double>& x, const EntryRange& range) {
    // An empty range gives null too, so a block has at least one entry.
    if (!range.mask.empty() || !range.weight.empty() || range.end < range.start) return nullptr;
    return x.contains(range.start) && x.contains(range.end) ? x.at(range.start) : nullptr;
}

// Deviations from mu over the whole range, zero at unusable entries.
std::vector<double> Deviations(const EntryArray<double>& x, const EntryRange& range, double mu) {
    const std::int64_t n = range.end - range.start + 1;
    // Zeros keep the time positions. The values 3, missing, 5 about 4 give -1, 0, 1: the lag-1 sum
    // is 0 and the lag-2 sum -1, whereas closing the gap would make lag 2 look like lag 1.
    std::vector<double> d(static_cast<std::size_t>(n > 0 ? n : 0), 0.0);
    if (const double* v = RangeBlock(x, range)) {
        for (std::int64_t t = 0; t < n; ++t)
            if (IsValidValue(v[t])) d[static_cast<std::size_t>(t)] = v[t] - mu;
        return d;
    }
    for (std::int64_t t = 0; t < n; ++t)
        if (Usable(x, range, range.start + t)) d[static_cast<std::size_t>(t)] = x[range.start + t] - mu;
    return d;
}

// The count of a block's valid values and their sum, in order: the sums of
// tsstats::WeightedPowerSums with unit weights.
void BlockSums(const double* v, std::int64_t n, std::int64_t& count, double& sum) {
    count = 0;
    sum = 0.0;
    for (std::int64_t t = 0; t < n; ++t)
        if (IsValidValue(v[t])) {
            ++count;
            sum += v[t];
        }
}

// The deviations of a block from its mean (from 0 without centring), zero at missing
// values: the mean is refined as tsstats::WeightedPowerSums refines it, so it is the same
// double.
std::vector<double> BlockDeviations(const double* v, std::int64_t n, bool centre, std::int64_t count, double sum) {
    // Every value valid (the usual case): the same sums without a test an entry.
    const bool allValid = count == n;
    // Stays 0 without centring, and also without a valid value, which avoids dividing by a zero
    // count.
    double mean = 0.0;
    if (centre && count > 0) {
        const double sw = static_cast<double>(count);
        mean = sum / sw;
        // The average of what is left after subtracting the first mean corrects its rounding
        // error. Both branches add the same values in the same order.
        double correction = 0.0;
        if (allValid) {
            for (std::int64_t t = 0; t < n; ++t) correction += v[t] - mean;
        } else {
            for (std::int64_t t = 0; t < n; ++t)
                if (IsValidValue(v[t])) correction += v[t] - mean;
        }
        mean += correction / sw;
    }
    std::vector<double> d(static_cast<std::size_t>(n));
    if (allValid) {
        for (std::int64_t t = 0; t < n; ++t) d[static_cast<std::size_t>(t)] = v[t] - mean;
    } else {
        for (std::int64_t t = 0; t < n; ++t) d[static_cast<std::size_t>(t)] = IsValidValue(v[t]) ? v[t] - mean : 0.0;
    }
    return d;
}

// The autocorrelations of deviations d (zero where a value is missing) of count values:
// acf[k] = (sum d[t] d[t + k]) / (sum d[t]^2), acf[0] = 1; all zero lags and 0 when the sum
// of squares is zero. *c0 receives the lag-0 autocovariance.
int AutocorrelationsOfDeviations(const std::vector<double>& d, std::int64_t count, int m, double* acf, double* c0) {
    std::vector<double> sums(static_cast<std::size_t>(m) + 1);
    LagProductSums(d.data(), static_cast<std::int64_t>(d.size()), m, sums.data());
    const double S = sums[0];
    acf[0] = 1.0;
    for (int k = 1; k <= m; ++k) acf[k] = 0.0;
    // No variation: acf already holds 1, 0, 0 and so on, and *c0 keeps the caller's value.
    if (S == 0.0 || count == 0) return 0;
    *c0 = S / static_cast<double>(count);
    // Each lag is divided by the full sum of squares, not by its own number of products.
    // Deviations -1, 0, 1 give S = 2 and acf[2] = -0.5.
    for (int k = 1; k <= m; ++k) acf[k] = sums[static_cast<std::size_t>(k)] / S;
    return 1;
}

// Toeplitz matrix R(i, j) = r[|i - j|] of order m in packed lower storage.
std::vector<double> PackedToeplitz(const double* r, int m) {
    // Rows follow one another up to the diagonal; order 3 is stored as r0, r1, r0, r2, r1, r0.
    std::vector<double> R(static_cast<std::size_t>(m) * (m + 1) / 2);
    std::size_t k = 0;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j <= i; ++j) R[k++] = r[i - j];
    return R;
}

// q[k] = sum psi[i] psi[i + k] for psi = (-1, phi[1..m]), divided by q[0]; returns q[0].
double InverseFromCoefficients(const double* phi, int m, double* out) {
    // phi[0] is not read. For m = 1 and phi[1] = 0.5, psi is (-1, 0.5), q0 is 1.25 and out[1] is
    // -0.5 / 1.25 = -0.4. q0 is at least 1 because of psi[0], so the division is defined; it is
    // copied first because the loop also overwrites out[0].
    std::vector<double> psi(static_cast<std::size_t>(m) + 1);
    psi[0] = -1.0;
    for (int i = 1; i <= m; ++i) psi[static_cast<std::size_t>(i)] = phi[i];
    for (int k = 0; k <= m; ++k) {
        double s = 0.0;
        for (int i = 0; i + k <= m; ++i) s += psi[static_cast<std::size_t>(i)] * psi[static_cast<std::size_t>(i + k)];
        out[k] = s;
    }
    const double q0 = out[0];
    for (int k = 0; k <= m; ++k) out[k] /= q0;
    return q0;
}

}  // namespace

// acf is required and takes m + 1 values; the other outputs may be null. Without variation the
// result is 0, with *usable set but pacf and iacf left untouched.
int ComputeAutocorrelations(const EntryArray<double>& x, const EntryRange& range, int m, bool centre,
                            double* acf, double* pacf, double* iacf, bool covariances, std::int64_t* usable) {
    std::int64_t count = 0;
    std::vector<double> d;
    if (const double* block = RangeBlock(x, range)) {
        const std::int64_t n = range.end - range.start + 1;
        double sum = 0.0;
        BlockSums(block, n, count, sum);
        d = BlockDeviations(block, n, centre, count, sum);
    } else {
        const tsstats::WeightedMoments mo = tsstats::WeightedPowerSums(x, range, 1);
        count = mo.count;
        d = Deviations(x, range, centre ? mo.mean : 0.0);
    }
    if (usable) *usable = count;
    double c0 = 0.0;
    if (!AutocorrelationsOfDeviations(d, count, m, acf, &c0)) return 0;
    // Both derived forms read acf as correlations, so they must run before the loop below
    // multiplies it by c0.
    if (pacf) PartialAutocorrelations(acf, m, pacf);
    if (iacf) InverseAutocorrelations(acf, m, iacf, covariances, c0);
    if (covariances)
        for (int k = 0; k <= m; ++k) acf[k] *= c0;
    return 1;
}

// count and sum must be those of the valid values of x. A count equal to n selects the loops
// without a missing-value test, so a wrong one would let missing values into the mean.
int BlockAutocorrelations(const double* x, std::int64_t n, std::int64_t count, double sum, int m, double* acf) {
    double c0 = 0.0;
    return AutocorrelationsOfDeviations(BlockDeviations(x, n, true, count, sum), count, m, acf, &c0);
}

void PartialAutocorrelations(const double* r, int m, double* out) {
    out[0] = 1.0;
    if (m < 1) return;
    out[1] = r[1];
    if (m < 2) return;
    std::vector<double> L = PackedToeplitz(r, m);
    FactorInvertPacked(L.data(), m, kCholInvertFactor, nullptr, nullptr);
    for (int k = 2; k <= m; ++k) {
        // Row k, counted from 1, starts after the k(k - 1)/2 values of the rows before it: row 3
        // at index 3.
        const std::size_t row = static_cast<std::size_t>(k - 1) * k / 2;
        double s = 0.0;
        for (int j = 1; j <= k; ++j) s += r[j] * L[row + static_cast<std::size_t>(j - 1)];
        out[k] = L[row + static_cast<std::size_t>(k - 1)] * s;
    }
}

// Solves the Yule-Walker equations R phi = r for an autoregression of order m and takes the
// autocorrelations of its coefficients. r must hold correlations; c0 matters only for covariances.
void InverseAutocorrelations(const double* r, int m, double* out, bool covariances, double c0) {
    std::vector<double> phi(static_cast<std::size_t>(m) + 1, 0.0);
    if (m >= 1) {
        std::vector<double> Rinv = PackedToeplitz(r, m);
        FactorInvertPacked(Rinv.data(), m, kCholInverse, nullptr, nullptr);
        for (int i = 0; i < m; ++i) {
            double s = 0.0;
            for (int j = 0; j < m; ++j) {
                // Only the lower triangle is stored, so the larger index goes first.
                const int a = i > j ? i : j, b = i > j ? j : i;
                s += Rinv[static_cast<std::size_t>(a) * (a + 1) / 2 + static_cast<std::size_t>(b)] * r[j + 1];
            }
            phi[static_cast<std::size_t>(i) + 1] = s;
        }
    }
    const double q0 = InverseFromCoefficients(phi.data(), m, out);
    if (!covariances) return;
    double fitted = 0.0;
    for (int i = 1; i <= m; ++i) fitted += phi[static_cast<std::size_t>(i)] * r[i];
    // The innovation variance. With m = 1, r1 = 0.5 and c0 = 4 it is 4 * (1 - 0.25) = 3, and
    // out[0], normalised to 1, becomes 1.25 / 3.
    const double sigma2 = c0 * (1.0 - fitted);
    for (int k = 0; k <= m; ++k) out[k] *= q0 / sigma2;
}

int BurgAutocorrelations(const EntryArray<double>& x, const EntryRange& range, int m, bool centre,
                         double* acf, double* pacf, double* iacf, bool covariances, std::int64_t* usable) {
    // The recursion reads acf at earlier lags and writes both arrays, so outputs the caller does
    // not want get working storage.
    std::vector<double> acfWork, pacfWork;
    if (!acf) {
        acfWork.assign(static_cast<std::size_t>(m) + 1, 0.0);
        acf = acfWork.data();
    }
    if (!pacf) {
        pacfWork.assign(static_cast<std::size_t>(m) + 1, 0.0);
        pacf = pacfWork.data();
    }
    const tsstats::WeightedMoments mo = tsstats::WeightedPowerSums(x, range, 2);
    if (usable) *usable = mo.count;
    // The centred second moment, or the raw mean square without centring.
    const double v = centre ? mo.m2 : mo.m2 + mo.mean * mo.mean;
    const double mu = centre ? mo.mean : 0.0;
    for (int k = 0; k <= m; ++k) acf[k] = pacf[k] = k == 0 ? 1.0 : 0.0;
    double sigma2 = v;
    std::vector<double> a(static_cast<std::size_t>(m) + 1, 0.0), prev(static_cast<std::size_t>(m) + 1, 0.0);
    // A variance within rounding of the squared mean counts as none, so the recursion does not run
    // on rounding noise.
    const bool constant = mo.count == 0 || v == 0.0 || std::fabs(v) <= MachineEpsilon * mo.mean * mo.mean;
    double q0 = 1.0;
    if (constant) {
        ReportWarning(Msg::ValuesHaveNoVariation);
        sigma2 = 0.0;
        if (iacf)
            for (int k = 0; k <= m; ++k) iacf[k] = k == 0 ? 1.0 : 0.0;
    } else {
        std::vector<double> f = Deviations(x, range, mu);
        const std::int64_t n = static_cast<std::int64_t>(f.size());
        // b is f moved one entry on, so equal indices pair values one lag apart.
        std::vector<double> b(f.size() > 0 ? f.size() - 1 : 0);
        for (std::size_t t = 0; t < b.size(); ++t) b[t] = f[t + 1];
        std::int64_t L = n - 1;
        a[0] = -1.0;
        // The sums of lag 1; those of each later lag are taken in the pass that updates the
        // prediction errors, in the same order of t.
        double num = 0.0, den = 0.0;
        for (std::int64_t t = 0; t < L; ++t) {
            const std::size_t u = static_cast<std::size_t>(t);
            num += f[u] * b[u];
            den += f[u] * f[u] + b[u] * b[u];
        }
        double* fp = f.data();
        double* bp = b.data();
        for (int j = 1; j <= m; ++j) {
            // Since 2fb cannot exceed f^2 + b^2 in size, kappa lies between -1 and 1 up to
            // rounding. Deviations 2, 1, -1, -2 give num = 3, den = 12 and kappa = 0.5. With no
            // pairs left den is 0, and so are the remaining partials.
            const double kappa = den > 0.0 ? 2.0 * num / den : 0.0;
            pacf[j] = kappa;
            // Coefficients k and j - k each need the other's old value, hence the copy. After 0.5,
            // a kappa of 0.2 gives a[1] = 0.5 - 0.2 * 0.5 = 0.4.
            prev = a;
            a[static_cast<std::size_t>(j)] = kappa;
            for (int k = 1; k < j; ++k)
                a[static_cast<std::size_t>(k)] = prev[static_cast<std::size_t>(k)] - kappa * prev[static_cast<std::size_t>(j - k)];
            // Extends the autocorrelations by the current coefficients: 0.4 * 0.5 + 0.2 * 1 = 0.4
            // at lag 2 in the same example. This relies on acf[0] still being 1.
            double r = 0.0;
            for (int k = 1; k <= j; ++k) r += a[static_cast<std::size_t>(k)] * acf[j - k];
            acf[j] = r;
            sigma2 *= 1.0 - kappa * kappa;
            num = den = 0.0;
            if (j < m)
                for (std::int64_t t = 0; t + 1 < L; ++t) {
                    // Entry t + 1 is read before the next turn overwrites it, so one ascending
                    // pass updates both errors in place. The new b comes from t + 1, which widens
                    // the pairing by one lag and costs one pair.
                    const double ft = fp[t], bt1 = bp[t + 1], ft1 = fp[t + 1];
                    const double fu = ft - kappa * bp[t], bu = bt1 - kappa * ft1;
                    fp[t] = fu;
                    bp[t] = bu;
                    num += fu * bu;
                    den += fu * fu + bu * bu;
                }
            if (L > 0) --L;
        }
        if (iacf) q0 = InverseFromCoefficients(a.data(), m, iacf);
    }
    double scale = sigma2;
    if (covariances) {
        for (int k = 0; k <= m; ++k) acf[k] *= v;
        if (iacf) {
            // Undoes the division by q0 and divides by the innovation variance, as
            // InverseAutocorrelations does; a zero variance gives zeros.
            scale = sigma2 != 0.0 ? q0 / sigma2 : 0.0;
            for (int k = 0; k <= m; ++k) iacf[k] *= scale;
        }
    } else {
        // Without covariances lag 0 carries the variance v, not 1 as in ComputeAutocorrelations,
        // while the other lags stay correlations.
        acf[0] = v;
    }
    // Also 0 when the innovation variance has fallen to zero, as after a kappa of 1 or -1.
    return !constant && scale != 0.0 ? 1 : 0;
}

// r points at lag 0, so first may be negative; n must exceed the largest lag in size. For r1 =
// 0.5, r2 = 0.4 and n = 100, Q is 10200 * (0.25 / 99 + 0.16 / 98), about 42.4.
double LjungBoxQ(const double* r, int first, int last, std::int64_t n, std::int64_t fitted, double* significance) {
    double s = 0.0;
    for (int k = first; k <= last; ++k) s += r[k] * r[k] / static_cast<double>(n - std::abs(k));
    const double q = static_cast<double>(n) * static_cast<double>(n + 2) * s;
    // Fitted parameters each cost a degree of freedom. When none remain the significance is set to
    // 0, which is then not a test result, and Q is still returned.
    const std::int64_t df = static_cast<std::int64_t>(last - first + 1) - fitted;
    if (significance) *significance = df > 0 ? ChiSquareTail(q, static_cast<double>(df)) : 0.0;
    return q;
}
