#include "tsmodels/boxjenk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <type_traits>

#include "core/missing.h"
#include "numeric/lu.h"
#include "numeric/machine.h"
#include "numeric/poly.h"

namespace {

std::vector<PolyTerm> ListTerms(const LagList& list, const double* coefficients, double sign) {
    std::vector<PolyTerm> out;
    for (std::int64_t i = 0; i < list.Count(); ++i)
        out.push_back({list.lags[static_cast<std::size_t>(i)], sign * coefficients[list.offset + i]});
    return out;
}

// The standardised prediction errors v / sqrt(f) of a run of entries (missing where there
// is no positive variance) and the sum of their squares and their count.
struct StandardisedSum {
    double lastF = MissingValue, root = 0.0, squares = 0.0;
    std::int64_t count = 0;
    double Add(double v, double f) {
        double w = MissingValue;
        if (IsValidValue(v) && IsValidValue(f) && f > 0.0) {
            // The steady state repeats its variance: one root for the run of equal ones.
            if (f != lastF) {
                lastF = f;
                root = std::sqrt(f);
            }
            w = v / root;
        }
        if (IsValidValue(w)) {
            squares += w * w;
            ++count;
        }
        return w;
    }
};

}  // namespace

std::vector<PolyTerm> MultiplyTermLists(const std::vector<PolyTerm>& x, const std::vector<PolyTerm>& y) {
    std::map<Entry, double> sum;
    for (const PolyTerm& a : x) sum[a.lag] += a.coefficient;
    for (const PolyTerm& b : y) sum[b.lag] += b.coefficient;
    for (const PolyTerm& a : x)
        for (const PolyTerm& b : y) sum[a.lag + b.lag] += a.coefficient * b.coefficient;
    std::vector<PolyTerm> out;
    for (const auto& [lag, c] : sum)
        if (lag != 0) out.push_back({lag, c});
    return out;
}

std::vector<PolyTerm> CombineLagPolynomials(const LagList& a, const LagList& b, const double* coefficients,
                                            double sign) {
    return MultiplyTermLists(ListTerms(a, coefficients, sign), ListTerms(b, coefficients, sign));
}

std::vector<PolyTerm> DifferencePolynomial(std::int64_t d, std::int64_t seasonal, Entry span) {
    std::vector<PolyTerm> p = {{0, 1.0}};
    auto times = [&p](Entry lag) {
        // p (1 - L^lag)
        std::map<Entry, double> sum;
        for (const PolyTerm& t : p) {
            sum[t.lag] += t.coefficient;
            sum[t.lag + lag] -= t.coefficient;
        }
        p.clear();
        for (const auto& [l, c] : sum)
            if (c != 0.0) p.push_back({l, c});
    };
    for (std::int64_t i = 0; i < d; ++i) times(1);
    for (std::int64_t i = 0; i < seasonal; ++i) times(span);
    return p;
}

Entry LargestLag(const std::vector<PolyTerm>& terms) {
    Entry m = 0;
    for (const PolyTerm& t : terms) m = std::max(m, t.lag);
    return m;
}

bool RootsOutside(const std::vector<PolyTerm>& terms, double floor) {
    const Entry degree = LargestLag(terms);
    if (degree == 0) return true;
    std::vector<double> c(static_cast<std::size_t>(degree + 1), 0.0);
    c[0] = 1.0;
    for (const PolyTerm& t : terms) c[static_cast<std::size_t>(t.lag)] += t.coefficient;
    for (double v : c)
        if (!IsValidValue(v) || !std::isfinite(v)) return false;
    // Trailing zero coefficients lower the degree; the polynomial is then checked as it is.
    std::vector<Complex> work(c.size()), roots(c.size());
    PolynomialRecord record;
    record.coefficients = c.data();
    record.work = work.data();
    record.degree = static_cast<long>(degree);
    const long found = PolynomialRoots(record, roots.data());
    for (long i = 0; i < found; ++i) {
        const double modulus = std::abs(roots[static_cast<std::size_t>(i)]);
        if (!std::isfinite(modulus) || modulus < floor) return false;
    }
    return true;
}

bool MaInvertibilityCheck(const std::vector<Entry>& lags, const double* theta) {
    std::vector<PolyTerm> terms;
    for (std::size_t i = 0; i < lags.size(); ++i) terms.push_back({lags[i], theta[i]});
    return RootsOutside(terms, 0.99);
}

namespace {

// phi from the modified Yule-Walker equations with MA order q.
void SolveArPart(const std::vector<Entry>& ar, double* phi, const double* gamma, Entry q) {
    const auto p = static_cast<long>(ar.size());
    if (p == 0) return;
    std::vector<double> A(static_cast<std::size_t>(p * p)), b(static_cast<std::size_t>(p)), x(static_cast<std::size_t>(p));
    for (long j = 0; j < p; ++j) {
        for (long i = 0; i < p; ++i)
            A[static_cast<std::size_t>(i * p + j)] = gamma[std::llabs(q + ar[static_cast<std::size_t>(j)] - ar[static_cast<std::size_t>(i)])];
        b[static_cast<std::size_t>(j)] = gamma[q + ar[static_cast<std::size_t>(j)]];
    }
    const bool solved = SolveGaussian(A.data(), b.data(), x.data(), p) != 0;
    for (long i = 0; i < p; ++i) phi[i] = solved ? x[static_cast<std::size_t>(i)] : 0.0;
}

}  // namespace

void ArmaStartValues(const std::vector<Entry>& arLags, double* phi, const std::vector<Entry>& maLags, double* theta,
                     const double* gamma, int iterations) {
    const std::size_t p = arLags.size();
    std::size_t r = maLags.size();
    for (std::size_t j = 0; j < r; ++j) theta[j] = 0.0;
    for (;;) {
        const Entry q = r == 0 ? 0 : maLags[r - 1];
        SolveArPart(arLags, phi, gamma, q);
        if (r == 0) return;
        // Autocovariances of the AR-filtered series.
        std::vector<double> c(static_cast<std::size_t>(q + 1));
        for (Entry k = 0; k <= q; ++k) {
            double v = gamma[k];
            for (std::size_t j = 0; j < p; ++j) {
                v -= phi[j] * (gamma[std::llabs(arLags[j] - k)] + gamma[k + arLags[j]]);
                for (std::size_t i = 0; i < p; ++i) v += phi[j] * phi[i] * gamma[std::llabs(arLags[j] + k - arLags[i])];
            }
            c[static_cast<std::size_t>(k)] = v;
        }
        bool diverged = !(c[0] > 0.0);
        for (std::size_t j = 0; j < r; ++j) theta[j] = 0.0;
        double h = diverged ? 0.0 : 1.0 / c[0];
        for (int sweep = 0; sweep < iterations && !diverged; ++sweep) {
            for (std::size_t j = 0; j < r; ++j) {
                double v = h * c[static_cast<std::size_t>(maLags[j])];
                for (std::size_t k = 0; k < r; ++k)
                    for (std::size_t l = 0; l < r; ++l)
                        if (maLags[j] + maLags[k] == maLags[l]) v -= theta[k] * theta[l];
                theta[j] = v;
            }
            double s = 1.0;
            for (std::size_t j = 0; j < r; ++j) s += theta[j] * theta[j];
            if (!(s <= 1000.0)) {
                diverged = true;
                break;
            }
            h = s / c[0];
        }
        if (!diverged && MaInvertibilityCheck(std::vector<Entry>(maLags.begin(), maLags.begin() + static_cast<std::ptrdiff_t>(r)), theta))
            return;
        // Drop the highest remaining MA lag and solve again.
        for (std::size_t j = 0; j < r; ++j) theta[j] = 0.0;
        --r;
    }
}

bool ArmaInitialCovariance(const double* arRow, const double* shockPacked, std::int64_t m, double* packed) {
    // P(i, j) = c(|i - j|) - D(i, j), D(i, j) = sum over l < min(i, j) of Q(|i - j| + l, l).
    auto D = [&](std::int64_t i, std::int64_t j) {
        const std::int64_t d = std::llabs(i - j), lo = std::min(i, j);
        double v = 0.0;
        for (std::int64_t l = 0; l < lo; ++l) v += shockPacked[SymmetricIndex(d + l, l)];
        return v;
    };
    const auto M = static_cast<std::size_t>(m);
    std::vector<double> A(M * M, 0.0), b(M, 0.0);
    // w P(i, j) on the left of equation row: w at c(|i - j|), w D(i, j) to the right side.
    auto add = [&](std::int64_t row, std::int64_t i, std::int64_t j, double w) {
        A[static_cast<std::size_t>(std::llabs(i - j) * m + row)] += w;
        b[static_cast<std::size_t>(row)] += w * D(i, j);
    };
    // The last row of P = T P T' + Q.
    for (std::int64_t j = 0; j < m; ++j) {
        b[static_cast<std::size_t>(j)] += shockPacked[SymmetricIndex(m - 1, j)];
        add(j, m - 1, j, 1.0);
        if (j < m - 1) {
            for (std::int64_t l = 0; l < m; ++l)
                if (arRow[l] != 0.0) add(j, l, j + 1, -arRow[l]);
        } else {
            for (std::int64_t l = 0; l < m; ++l)
                for (std::int64_t k = 0; k < m; ++k)
                    if (arRow[l] != 0.0 && arRow[k] != 0.0) add(j, l, k, -arRow[l] * arRow[k]);
        }
    }
    std::vector<long> pivots(M);
    std::vector<double> scales(M);
    if (!DecomposeLU(A.data(), static_cast<long>(m), pivots.data(), scales.data(), nullptr)) return false;
    if (!SolveLU(A.data(), b.data(), static_cast<long>(m), pivots.data(), scales.data(), 0)) return false;
    for (std::int64_t i = 0; i < m; ++i)
        for (std::int64_t j = 0; j <= i; ++j) {
            const double v = b[static_cast<std::size_t>(i - j)] - D(i, j);
            if (!std::isfinite(v)) return false;
            packed[SymmetricIndex(i, j)] = v;
        }
    for (std::int64_t i = 0; i < m; ++i)
        if (!(packed[SymmetricIndex(i, i)] > 0.0)) return false;
    return true;
}

namespace {

static_assert(std::is_standard_layout_v<ArmaStateSpace>, "the engine's model must start its record");

const ArmaStateSpace& Owner(const StateSpaceModel& model) {
    // The model is the first member of its ArmaStateSpace.
    return *reinterpret_cast<const ArmaStateSpace*>(&model);
}

// The state shifted up, the last element the inner product with the AR row.
void ArmaTransitionRow(const double* source, double* destination, const StateSpaceModel& model) {
    const ArmaStateSpace& s = Owner(model);
    const std::int64_t m = s.m;
    double last = 0.0;
    for (std::int64_t k = 0; k < m; ++k) last += s.arRow[static_cast<std::size_t>(k)] * source[k];
    for (std::int64_t i = 0; i + 1 < m; ++i) destination[i] = source[i + 1];
    destination[m - 1] = last;
}

// T P T' for the companion T: the shifted block, the last row and column from P times the
// AR row, the corner its quadratic form (full column-major matrices).
void ArmaTransitionStep(const double* P, double* out, const StateSpaceModel& model) {
    const ArmaStateSpace& s = Owner(model);
    const std::int64_t m = s.m;
    const double* a = s.arRow.data();
    thread_local std::vector<double> pa;
    pa.assign(static_cast<std::size_t>(m), 0.0);
    for (std::int64_t j = 0; j < m; ++j) {
        const double aj = a[j];
        if (aj == 0.0) continue;
        for (std::int64_t i = 0; i < m; ++i) pa[static_cast<std::size_t>(i)] += P[j * m + i] * aj;
    }
    double corner = 0.0;
    for (std::int64_t i = 0; i < m; ++i) corner += a[i] * pa[static_cast<std::size_t>(i)];
    for (std::int64_t j = 0; j + 1 < m; ++j)
        for (std::int64_t i = 0; i + 1 < m; ++i) out[j * m + i] = P[(j + 1) * m + i + 1];
    for (std::int64_t i = 0; i + 1 < m; ++i) {
        out[(m - 1) * m + i] = pa[static_cast<std::size_t>(i + 1)];
        out[i * m + m - 1] = pa[static_cast<std::size_t>(i + 1)];
    }
    out[(m - 1) * m + m - 1] = corner;
}

const double* ArmaObservation(Entry entry, void* argument) {
    const auto* s = static_cast<const ArmaStateSpace*>(argument);
    const double* v = s->data.at(entry);
    return v && IsValidValue(*v) ? v : nullptr;
}

}  // namespace

void ArmaStateSpace::SetUp(Entry arLargest, Entry maLargest, double* errorStorage, double* varianceStorage,
                           Entry first) {
    m = std::max<std::int64_t>({arLargest, maLargest + 1, 1});
    const auto M = static_cast<std::size_t>(m);
    StateSpaceAllocate(model, m, 0, 1, 0);
    arRow.assign(M, 0.0);
    psi.assign(M, 0.0);
    shock.assign(M * (M + 1) / 2, 0.0);
    initial.assign(M * (M + 1) / 2, 0.0);
    zeros.assign(M, 0.0);
    loading.assign(M, 0.0);
    loading[0] = 1.0;
    errors = {first, 1, errorStorage};
    variances = {first, 1, varianceStorage};
    model.C = {ConstantMatrixCallback, loading.data()};
    model.SW = {ConstantMatrixCallback, shock.data()};
    model.X0 = {ConstantMatrixCallback, zeros.data()};
    model.SX0 = {ConstantMatrixCallback, initial.data()};
    model.Y = {ArmaObservation, this};
    model.vhat = {EntrySlotCallback, &errors};
    model.svhat = {EntrySlotCallback, &variances};
    model.presampleMode = kPresampleX1;
    model.propagateMean = ArmaTransitionRow;
    model.propagateCovariance = ArmaTransitionStep;
}

namespace {

// The companion form of A(L) = 1 + sum terms (ar) and B(L) (ma) with m states: the AR row
// (a_m, ..., a_1), the psi weights and the packed R R'.
void CompanionForm(const std::vector<PolyTerm>& arTerms, const std::vector<PolyTerm>& maTerms, std::int64_t m,
                   double* arRow, double* psi, double* shock) {
    std::vector<double> a(static_cast<std::size_t>(m + 1), 0.0), b(static_cast<std::size_t>(m + 1), 0.0);
    for (const PolyTerm& t : arTerms) a[static_cast<std::size_t>(t.lag)] = -t.coefficient;
    for (const PolyTerm& t : maTerms) b[static_cast<std::size_t>(t.lag)] = t.coefficient;
    for (std::int64_t k = 1; k <= m; ++k) arRow[m - k] = a[static_cast<std::size_t>(k)];
    psi[0] = 1.0;
    for (std::int64_t i = 1; i < m; ++i) {
        double v = b[static_cast<std::size_t>(i)];
        for (std::int64_t k = 1; k <= i; ++k) v += a[static_cast<std::size_t>(k)] * psi[i - k];
        psi[i] = v;
    }
    for (std::int64_t i = 0; i < m; ++i)
        for (std::int64_t j = 0; j <= i; ++j) shock[SymmetricIndex(i, j)] = psi[i] * psi[j];
}

}  // namespace

void ArmaStateSpace::FoldDifferences(const std::vector<PolyTerm>& differenceFilter) {
    difference.clear();
    for (const PolyTerm& t : differenceFilter)
        if (t.lag != 0) difference.push_back(t);
    const Entry r0 = LargestLag(difference);
    if (r0 == 0) return;
    // y_s = z_s - sum d_k y_(s-k) taken at the first entry: the state's element i, the
    // prediction of y at 1 + i, is row i of L zeta + H delta, zeta the predictions of the
    // differenced process z and delta the r0 values before the first entry (delta_j at
    // lag j + 1).
    const auto M = static_cast<std::size_t>(m), R = static_cast<std::size_t>(r0);
    fold.assign(M * M, 0.0);
    std::vector<double> H(M * R, 0.0);
    for (std::int64_t i = 0; i < m; ++i) {
        double* l = &fold[static_cast<std::size_t>(i) * M];
        double* h = &H[static_cast<std::size_t>(i) * R];
        l[i] = 1.0;
        for (const PolyTerm& d : difference) {
            if (d.lag <= i) {
                const double* lp = &fold[static_cast<std::size_t>(i - d.lag) * M];
                const double* hp = &H[static_cast<std::size_t>(i - d.lag) * R];
                for (std::size_t j = 0; j < M; ++j) l[j] -= d.coefficient * lp[j];
                for (std::size_t j = 0; j < R; ++j) h[j] -= d.coefficient * hp[j];
            } else {
                h[static_cast<std::size_t>(d.lag - 1 - i)] -= d.coefficient;
            }
        }
    }
    diffuse.assign(M * (M + 1) / 2, 0.0);
    for (std::int64_t i = 0; i < m; ++i)
        for (std::int64_t j = 0; j <= i; ++j) {
            double v = 0.0;
            for (std::size_t k = 0; k < R; ++k) v += H[static_cast<std::size_t>(i) * R + k] * H[static_cast<std::size_t>(j) * R + k];
            diffuse[SymmetricIndex(i, j)] = v;
        }
    model.SH0 = {ConstantMatrixCallback, diffuse.data()};
}

bool ArmaStateSpace::Build(const std::vector<PolyTerm>& arTerms, const std::vector<PolyTerm>& maTerms) {
    if (LargestLag(arTerms) + LargestLag(difference) > m || LargestLag(maTerms) >= m) return false;
    if (!RootsOutside(arTerms, 1.0 + 1e-7) || !RootsOutside(maTerms, 0.99)) return false;
    if (!Folded()) {
        CompanionForm(arTerms, maTerms, m, arRow.data(), psi.data(), shock.data());
        return ArmaInitialCovariance(arRow.data(), shock.data(), m, initial.data());
    }
    // The stationary covariance of the differenced process's predictions, then the form of
    // A(L) Delta(L) and the first state's covariance L Sigma L'.
    const auto M = static_cast<std::size_t>(m);
    std::vector<double> sigma(M * (M + 1) / 2);
    CompanionForm(arTerms, maTerms, m, arRow.data(), psi.data(), shock.data());
    if (!ArmaInitialCovariance(arRow.data(), shock.data(), m, sigma.data())) return false;
    CompanionForm(MultiplyTermLists(arTerms, difference), maTerms, m, arRow.data(), psi.data(), shock.data());
    std::vector<double> ls(M * M, 0.0);  // L Sigma, by rows
    for (std::size_t i = 0; i < M; ++i)
        for (std::size_t k = 0; k <= i; ++k) {
            const double l = fold[i * M + k];
            if (l == 0.0) continue;
            for (std::size_t j = 0; j < M; ++j) ls[i * M + j] += l * sigma[SymmetricIndex(static_cast<std::int64_t>(k), static_cast<std::int64_t>(j))];
        }
    for (std::size_t i = 0; i < M; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double v = 0.0;
            for (std::size_t k = 0; k <= j; ++k) v += ls[i * M + k] * fold[j * M + k];
            if (!std::isfinite(v)) return false;
            initial[SymmetricIndex(static_cast<std::int64_t>(i), static_cast<std::int64_t>(j))] = v;
        }
    return true;
}

namespace {

// The filter for a series over the range: the same recursions as the engine's, written
// for one noiseless observation of the first state (the prediction error variance is
// P(0, 0), the gain the first column of P over it); an entry without a value, or one
// the range's mask leaves out, only predicts. Once the predicted P after an update comes out the same to the last bit
// as at the entry before, the recursion of P has reached its fixed point: every later
// entry up to the next gap would get the same P, gain, log and inverse of the variance,
// so they are kept and only the state runs on (the plain ARMA filter), with exactly the
// values the full recursion gives; a gap sends the filter back to the full recursion.
// Leaves the engine's sums and likelihood in the model. False when a variance is not
// positive or no entry has a value. With sum, the standardised prediction errors go to
// standardised (one a range entry, missing at a gap) and their sums to sum, and the errors
// and variances are not stored.
bool SteadyStateFilter(ArmaStateSpace& s, const EntryArray<double>& series, const EntryRange& range,
                       double* standardised = nullptr, StandardisedSum* sum = nullptr) {
    const std::int64_t m = s.m;
    const auto M = static_cast<std::size_t>(m);
    std::vector<double> a(M, 0.0), P(M * M), Pf(M * M), previous(M * M), K(M);
    for (std::int64_t i = 0; i < m; ++i)
        for (std::int64_t j = 0; j < m; ++j) P[static_cast<std::size_t>(j * m + i)] = s.initial[SymmetricIndex(i, j)];
    StateSpaceModel& model = s.model;
    const double* ar = s.arRow.data();
    const double* y = series.at(range.start);
    double* errors = sum ? nullptr : s.errors.data + (range.start - s.errors.first);
    double* variances = sum ? nullptr : s.variances.data + (range.start - s.variances.first);
    const std::int64_t T = range.end - range.start + 1;
    const std::int32_t* keep = range.mask.contains(range.start) && range.mask.contains(range.end) ? range.mask.at(range.start) : nullptr;
    const bool masked = static_cast<bool>(range.mask);
    const auto gap = [&](std::int64_t k) {
        if (!IsValidValue(y[k])) return true;
        if (keep) return keep[k] == 0;
        return masked && !RangeEntryUsable(range, range.start + k);
    };
    double logDet = 0.0, squares = 0.0, logF = 0.0, inverseF = 1.0, f = 0.0;
    std::int64_t k = 0, n = 0;
    // The prediction error v of entry k, with the variance f of the moment.
    const auto record = [&](std::int64_t at, double v) {
        if (sum) {
            standardised[at] = sum->Add(v, f);
        } else {
            errors[at] = v;
            variances[at] = f;
        }
        logDet += logF;
        squares += v * v * inverseF;
        ++n;
    };
    bool predicted = true;  // a and P hold the prediction of entry k
    bool updated = false;   // the entry before k was updated
    while (k < T) {
        for (; k < T; ++k) {
            if (!predicted) {
                // a = T a; P = T P T' + R R'.
                double last = 0.0;
                for (std::int64_t i = 0; i < m; ++i) last += ar[i] * a[static_cast<std::size_t>(i)];
                for (std::int64_t i = 0; i + 1 < m; ++i) a[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i + 1)];
                a[M - 1] = last;
                previous.swap(P);
                ArmaTransitionStep(Pf.data(), P.data(), model);
                for (std::int64_t i = 0; i < m; ++i)
                    for (std::int64_t j = 0; j < m; ++j) P[static_cast<std::size_t>(j * m + i)] += s.shock[SymmetricIndex(i, j)];
            }
            predicted = false;
            if (gap(k)) {
                // Nothing observed: the filtered values are the predicted ones.
                Pf = P;
                if (sum) {
                    standardised[k] = MissingValue;
                } else {
                    errors[k] = MissingValue;
                    variances[k] = MissingValue;
                }
                updated = false;
                continue;
            }
            f = P[0];
            if (!(f > 0.0)) return false;
            if (updated && P == previous) break;  // the fixed point: K, Pf, logF and inverseF stay
            const double v = y[k] - a[0];
            logF = std::log(f);
            inverseF = 1.0 / f;
            for (std::int64_t i = 0; i < m; ++i) K[static_cast<std::size_t>(i)] = P[static_cast<std::size_t>(i)] * inverseF;
            for (std::int64_t j = 0; j < m; ++j)
                for (std::int64_t i = 0; i < m; ++i)
                    Pf[static_cast<std::size_t>(j * m + i)] = P[static_cast<std::size_t>(j * m + i)] - K[static_cast<std::size_t>(i)] * P[static_cast<std::size_t>(j)];
            for (std::int64_t i = 0; i < m; ++i) a[static_cast<std::size_t>(i)] += K[static_cast<std::size_t>(i)] * v;
            record(k, v);
            updated = true;
        }
        // The steady state from entry k on, a holding its prediction: the update of each
        // entry and the prediction of the next in one sweep of the state (the same
        // operations in the same order as above), up to the next gap.
        const double* gain = K.data();
        double* state = a.data();
        for (; k < T && !gap(k); ++k) {
            const double v = y[k] - state[0];
            record(k, v);
            double last = 0.0;
            for (std::int64_t i = 0; i < m; ++i) {
                const double up = state[i] + gain[i] * v;
                last += ar[i] * up;
                if (i > 0) state[i - 1] = up;
            }
            state[m - 1] = last;
        }
        // A gap at k: a and P (the fixed point) hold its prediction.
        predicted = true;
        updated = false;
    }
    model.status = kStatusOk;
    model.likelihoodEntries = model.entryCount = n;
    model.failedEntries = 0;
    model.logDetSum = logDet;
    model.squaresSum = squares;
    model.observationSum = static_cast<double>(n);
    model.constantSum = -static_cast<double>(n) * 0.91893853320467274178;
    model.logLikelihoodSum = model.constantSum - 0.5 * (squares + logDet);
    model.varianceCount = n;
    model.FinishLikelihood(model.varianceMode);
    model.meanLogDet = n > 0 ? logDet / static_cast<double>(n) : 0.0;
    return n > 0;
}

}  // namespace

namespace {

// Whether the direct filter can take the series: a range that it covers, and no folded
// differences.
bool DirectForm(const ArmaStateSpace& s, const EntryArray<double>& series, const EntryRange& range) {
    return !s.Folded() && series.contains(range.start) && series.contains(range.end);
}

// Points the record's outputs at its own storage when the caller gave none, sized to
// reach the end of the range.
void OwnStorage(ArmaStateSpace& s, const EntryRange& range) {
    if (s.errors.data && s.errors.data != s.ownErrors.data()) return;
    const auto length = static_cast<std::size_t>(std::max<Entry>(range.end - s.errors.first + 1, 0));
    if (s.ownErrors.size() < length) {
        s.ownErrors.resize(length, MissingValue);
        s.ownVariances.resize(length, MissingValue);
    }
    s.errors.data = s.ownErrors.data();
    s.variances.data = s.ownVariances.data();
}

}  // namespace

bool ArmaStateSpace::Run(const EntryArray<double>& series, const EntryRange& range, bool concentrated) {
    data = series;
    model.varianceMode = concentrated ? kVarianceConcentrated : kVarianceKnown;
    OwnStorage(*this, range);
    // A series that covers the range runs the direct filter.
    if (DirectForm(*this, series, range)) return SteadyStateFilter(*this, series, range);
    for (Entry t = range.start; t <= range.end; ++t) {
        errors.data[t - errors.first] = MissingValue;
        variances.data[t - variances.first] = MissingValue;
    }
    model.Filter(range);
    return model.status == kStatusOk && model.likelihoodEntries > 0;
}

double ArmaStateSpace::WriteStandardised(const EntryArray<double>& out, const EntryRange& range, std::int64_t& count) const {
    StandardisedSum sum;
    for (Entry t = range.start; t <= range.end; ++t)
        out[t] = sum.Add(errors.data[t - errors.first], variances.data[t - variances.first]);
    count = sum.count;
    return sum.squares;
}

bool ArmaStateSpace::RunStandardised(const EntryArray<double>& series, const EntryRange& range, bool concentrated,
                                     const EntryArray<double>& out, double& squares, std::int64_t& count) {
    if (DirectForm(*this, series, range) && out.contains(range.start) && out.contains(range.end)) {
        data = series;
        model.varianceMode = concentrated ? kVarianceConcentrated : kVarianceKnown;
        StandardisedSum sum;
        if (!SteadyStateFilter(*this, series, range, out.at(range.start), &sum)) return false;
        squares = sum.squares;
        count = sum.count;
        return true;
    }
    if (!Run(series, range, concentrated)) return false;
    squares = WriteStandardised(out, range, count);
    return true;
}

bool ArmaStateSpace::Predicted(Entry t) const {
    const double v = errors.data[t - errors.first], f = variances.data[t - variances.first];
    return IsValidValue(v) && IsValidValue(f) && f > 0.0;
}

double ArmaStateSpace::Standardised(Entry t) const {
    return Predicted(t) ? errors.data[t - errors.first] / std::sqrt(variances.data[t - variances.first]) : 0.0;
}
