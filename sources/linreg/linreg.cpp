#include "sources/linreg/linreg.h"

#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/missing.h"

double ColumnData::At(Entry t) const {
    if (constant) return 1.0;
    const double* v = values.at(SubtractEntries(t, lag));
    return v ? *v : MissingValue;
}

void RegressorSource::FillRow(Entry entry, double* row) const {
    if (element)
        for (std::int64_t i = 0; i < columns; ++i) row[i] = element(entry, i, elementData, elementExtra);
    if (rowFn) rowFn(entry, row, columns, rowData);
}

int RegressorSource::FetchRow(Entry entry, double* row) const {
    if (exclude && exclude(entry, exclusionData)) return 0;
    FillRow(entry, row);
    return 1;
}

double FetchSeriesElement(Entry entry, std::int64_t column, void* data, void*) {
    return static_cast<const ColumnData*>(data)[column].At(entry);
}

int MaskExclusion(Entry entry, void* data) {
    const auto* mask = static_cast<const EntryArray<std::int32_t>*>(data);
    if (!mask) return 0;
    const std::int32_t* m = mask->at(entry);
    return (m && *m == 0) ? 1 : 0;
}

RegressorSource MakeColumnSource(ColumnData* columns, std::int64_t n, const EntryRange& range) {
    RegressorSource s;
    s.columns = n;
    s.elementData = columns;
    s.element = FetchSeriesElement;
    if (range.mask) {
        s.exclude = MaskExclusion;
        s.exclusionData = const_cast<EntryArray<std::int32_t>*>(&range.mask);
    }
    return s;
}

namespace {

// The SPREAD and WEIGHT values of an entry (1 when absent).
inline double SpreadAt(const EntryRange& r, Entry t) {
    const double* s = r.spread.at(t);
    return s ? *s : 1.0;
}
inline double WeightAt(const EntryRange& r, Entry t) {
    const double* w = r.weight.at(t);
    return w ? *w : 1.0;
}
inline bool RangeGiven(const EntryRange& r) {
    return r.start != kNotGiven && r.end != kNotGiven && r.start != kEmpty && r.end != kEmpty &&
           r.start <= r.end;
}
inline std::int64_t PackedSize(std::int64_t n) { return n * (n + 1) / 2; }

// x - m rounded to double, with m in double-double.
inline double CentredValue(double x, const DDouble& m) {
    const DDouble d = TwoSum(x, -m.hi);
    return d.hi + (d.lo - m.lo);
}

void AddRowOuter(DDouble* xx, const double* row, std::int64_t n) {
    DDouble* p = xx;
    for (std::int64_t i = 0; i < n; ++i) {
        const double ri = row[i];
        for (std::int64_t j = 0; j <= i; ++j) AddProduct(*p++, ri, row[j]);
    }
}

void PollBreak() {
    if (Hooks().checkBreak) Hooks().checkBreak();
}

}  // namespace

std::int64_t AccumulateCrossProductsExtended(DDouble* xx, DDouble* means, const RegressorSource& source,
                                             std::int64_t n, double* row, const EntryRange& range,
                                             int flags) {
    PollBreak();
    const std::int64_t np = PackedSize(n);
    for (std::int64_t i = 0; i < np; ++i) xx[i] = DDouble();
    const bool ranged = RangeGiven(range);
    if (means) {
        for (std::int64_t i = 0; i < n; ++i) means[i] = DDouble();
        DDouble total;
        std::int64_t used = 0;
        if (ranged) {
            for (Entry t = range.start; t <= range.end; ++t) {
                if (!source.FetchRow(t, row)) continue;
                const double w = WeightAt(range, t);
                const double c = w / std::sqrt(SpreadAt(range, t));
                for (std::int64_t i = 0; i < n; ++i) AddProduct(means[i], c, row[i]);
                AddValue(total, w);
                ++used;
            }
        }
        if ((flags & kCrossCentre) && used == 0) {
            RaiseError(1499, __FILE__, __LINE__);
            return 0;
        }
        if (used > 0)
            for (std::int64_t i = 0; i < n; ++i) means[i] = Normalised(means[i]) / Normalised(total);
    } else if (flags & kCrossCentre) {
        RaiseError(1499, __FILE__, __LINE__);
        return 0;
    }
    const bool centre = (flags & kCrossCentre) != 0;
    DDouble total;
    std::int64_t used = 0;
    if (ranged) {
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!source.FetchRow(t, row)) continue;
            const double s = SpreadAt(range, t);
            const double w = WeightAt(range, t);
            if (s != 1.0) {
                const double r = std::sqrt(s);
                for (std::int64_t i = 0; i < n; ++i) row[i] /= r;
            }
            if (centre)
                for (std::int64_t i = 0; i < n; ++i) row[i] = CentredValue(row[i], means[i]);
            if (w != 1.0) {
                const double f = std::sqrt(w);
                for (std::int64_t i = 0; i < n; ++i) row[i] *= f;
            }
            AddRowOuter(xx, row, n);
            AddValue(total, w);
            ++used;
        }
    }
    for (std::int64_t i = 0; i < np; ++i) xx[i] = Normalised(xx[i]);
    if ((flags & kCrossAverage) && used > 0) {
        const DDouble tw = Normalised(total);
        for (std::int64_t i = 0; i < np; ++i) xx[i] = xx[i] / tw;
    }
    return used;
}

std::int64_t AccumulateCrossProducts(double* xx, double* means, const RegressorSource& source,
                                     std::int64_t n, double* row, const EntryRange& range, int flags) {
    std::vector<DDouble> acc(static_cast<std::size_t>(PackedSize(n)));
    std::vector<DDouble> m(means ? static_cast<std::size_t>(n) : 0);
    const std::int64_t used = AccumulateCrossProductsExtended(acc.data(), means ? m.data() : nullptr, source,
                                                              n, row, range, flags);
    for (std::int64_t i = 0; i < PackedSize(n); ++i) xx[i] = acc[i].Value();
    if (means)
        for (std::int64_t i = 0; i < n; ++i) means[i] = m[i].Value();
    return used;
}

std::int64_t AccumulateCrossProductsOfTwo(double* xz, const RegressorSource& sourceX, std::int64_t nx,
                                          double* rowX, const RegressorSource& sourceZ, std::int64_t nz,
                                          double* rowZ, const EntryRange& range) {
    std::vector<DDouble> acc(static_cast<std::size_t>(nx * nz));
    std::int64_t used = 0;
    if (RangeGiven(range)) {
        for (Entry t = range.start; t <= range.end; ++t) {
            if (sourceX.exclude && sourceX.exclude(t, sourceX.exclusionData)) continue;
            if (sourceZ.exclude && sourceZ.exclude(t, sourceZ.exclusionData)) continue;
            sourceX.FillRow(t, rowX);
            sourceZ.FillRow(t, rowZ);
            const double c = WeightAt(range, t) / SpreadAt(range, t);
            for (std::int64_t j = 0; j < nz; ++j) {
                const double zj = c == 1.0 ? rowZ[j] : c * rowZ[j];
                DDouble* col = acc.data() + j * nx;
                for (std::int64_t i = 0; i < nx; ++i) AddProduct(col[i], rowX[i], zj);
            }
            ++used;
        }
    }
    for (std::int64_t i = 0; i < nx * nz; ++i) xz[i] = acc[i].Value();
    return used;
}

std::int64_t AccumulateXtVector(double* xu, const RegressorSource& source, std::int64_t n, double* row,
                                const EntryRange& range, const EntryArray<double>& u) {
    std::vector<DDouble> acc(static_cast<std::size_t>(n));
    std::int64_t used = 0;
    if (RangeGiven(range)) {
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!source.FetchRow(t, row)) continue;
            const double* ut = u.at(t);
            const double c = (ut ? *ut : MissingValue) * WeightAt(range, t) / SpreadAt(range, t);
            for (std::int64_t i = 0; i < n; ++i) AddProduct(acc[i], c, row[i]);
            ++used;
        }
    }
    for (std::int64_t i = 0; i < n; ++i) xu[i] = acc[i].Value();
    return used;
}

double WeightedSumOfSquares(const EntryArray<double>& x, const EntryRange& range) {
    DDouble acc;
    if (!RangeGiven(range)) return 0.0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (MaskExclusion(t, const_cast<EntryArray<std::int32_t>*>(&range.mask))) continue;
        const double* v = x.at(t);
        const double xt = v ? *v : MissingValue;
        AddProduct(acc, xt * WeightAt(range, t) / SpreadAt(range, t), xt);
    }
    return acc.Value();
}

namespace {
void StoreAt(const EntryArray<double>& a, Entry t, double v) {
    if (double* p = a.at(t)) *p = v;
}
double ResidualOf(double y, const double* b, const double* row, std::int64_t n) {
    DDouble acc(y);
    for (std::int64_t i = 0; i < n; ++i) AddProduct(acc, -b[i], row[i]);
    return acc.Value();
}
}  // namespace

void ComputeResiduals(const EntryArray<double>& residuals, const EntryArray<double>& y,
                      const RegressorSource& source, const double* coefficients, std::int64_t n,
                      double* row, const EntryRange& range) {
    if (!RangeGiven(range)) return;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!source.FetchRow(t, row)) {
            StoreAt(residuals, t, MissingValue);
            continue;
        }
        const double* yt = y.at(t);
        StoreAt(residuals, t, ResidualOf(yt ? *yt : MissingValue, coefficients, row, n));
    }
}

void ComputeSourceResiduals(const double* coefficients, const EntryArray<double>& residuals,
                            const EntryArray<double>& y, const RegressorSource& source, std::int64_t n,
                            double* row, const EntryRange& range) {
    ComputeResiduals(residuals, y, source, coefficients, n, row, range);
}

void ComputeResidualsWithDependent(const EntryArray<double>& residuals, const EntryArray<double>& dependent,
                                   const RegressorSource& source, const double* coefficients,
                                   std::int64_t n, double* row, const EntryRange& range) {
    if (!RangeGiven(range)) return;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!source.FetchRow(t, row)) {
            StoreAt(residuals, t, MissingValue);
            StoreAt(dependent, t, MissingValue);
            continue;
        }
        StoreAt(dependent, t, row[n]);
        StoreAt(residuals, t, ResidualOf(row[n], coefficients, row, n));
    }
}

// ---------------------------------------------------------------------------------------
// Factoring and solving in double-double.

namespace {
constexpr double kExtendedRankTolerance = 1e-20;
constexpr int kRefinementPasses = 2;
inline DDouble& P(DDouble* a, std::int64_t i, std::int64_t j) { return a[i * (i + 1) / 2 + j]; }
}  // namespace

namespace {

// Cholesky in place with the rank test; regular[i] marks the regular pivots, deficient rows
// are zeroed.
std::int64_t FactorExtended(DDouble* a, std::int64_t n, std::vector<char>& regular, std::int64_t* firstDeficient) {
    std::int64_t rank = 0, first = 0;
    regular.assign(static_cast<std::size_t>(n), 0);
    for (std::int64_t i = 0; i < n; ++i) {
        const double diag = std::fabs(P(a, i, i).hi);
        for (std::int64_t j = 0; j <= i; ++j) {
            DDouble s = P(a, i, j);
            for (std::int64_t k = 0; k < j; ++k) s -= P(a, i, k) * P(a, j, k);
            if (j < i) {
                P(a, i, j) = regular[static_cast<std::size_t>(j)] ? s / P(a, j, j) : DDouble();
            } else if (s.hi > kExtendedRankTolerance * diag && s.hi > 0.0 && std::isfinite(s.hi)) {
                P(a, i, i) = Sqrt(s);
                regular[static_cast<std::size_t>(i)] = 1;
                ++rank;
            } else {
                for (std::int64_t k = 0; k <= i; ++k) P(a, i, k) = DDouble();
                if (first == 0) first = i + 1;
            }
        }
    }
    if (firstDeficient) *firstDeficient = first;
    return rank;
}

void SolveFactored(const DDouble* L, std::int64_t n, const std::vector<char>& regular, DDouble* rhs) {
    DDouble* a = const_cast<DDouble*>(L);
    for (std::int64_t i = 0; i < n; ++i) {
        if (!regular[static_cast<std::size_t>(i)]) {
            rhs[i] = DDouble();
            continue;
        }
        DDouble s = rhs[i];
        for (std::int64_t k = 0; k < i; ++k) s -= P(a, i, k) * rhs[k];
        rhs[i] = s / P(a, i, i);
    }
    for (std::int64_t i = n - 1; i >= 0; --i) {
        if (!regular[static_cast<std::size_t>(i)]) {
            rhs[i] = DDouble();
            continue;
        }
        DDouble s = rhs[i];
        for (std::int64_t k = i + 1; k < n; ++k) s -= P(a, k, i) * rhs[k];
        rhs[i] = s / P(a, i, i);
    }
}

// The (generalised) inverse as a full n x n double-double array from the factor, refined by
// one Newton step X <- X + X (I - A X) against the original matrix when it is given (the
// regular block only).
void InverseFromFactor(const DDouble* L, std::int64_t n, const std::vector<char>& regular, const DDouble* original,
                       std::vector<DDouble>& X) {
    X.assign(static_cast<std::size_t>(n * n), DDouble());
    std::vector<DDouble> e(static_cast<std::size_t>(n));
    for (std::int64_t j = 0; j < n; ++j) {
        if (!regular[static_cast<std::size_t>(j)]) continue;
        for (auto& v : e) v = DDouble();
        e[static_cast<std::size_t>(j)] = DDouble(1.0);
        SolveFactored(L, n, regular, e.data());
        for (std::int64_t i = 0; i < n; ++i) X[static_cast<std::size_t>(i + j * n)] = e[static_cast<std::size_t>(i)];
    }
    if (!original) return;
    DDouble* A = const_cast<DDouble*>(original);
    auto Aij = [&](std::int64_t i, std::int64_t j) { return i >= j ? P(A, i, j) : P(A, j, i); };
    // R = I - A X over the regular rows and columns.
    std::vector<DDouble> R(static_cast<std::size_t>(n * n));
    for (std::int64_t j = 0; j < n; ++j) {
        if (!regular[static_cast<std::size_t>(j)]) continue;
        for (std::int64_t i = 0; i < n; ++i) {
            if (!regular[static_cast<std::size_t>(i)]) continue;
            DDouble s(i == j ? 1.0 : 0.0);
            for (std::int64_t k = 0; k < n; ++k)
                if (regular[static_cast<std::size_t>(k)]) s -= Aij(i, k) * X[static_cast<std::size_t>(k + j * n)];
            R[static_cast<std::size_t>(i + j * n)] = s;
        }
    }
    std::vector<DDouble> Y = X;
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) {
            DDouble s;
            for (std::int64_t k = 0; k < n; ++k) s += X[static_cast<std::size_t>(i + k * n)] * R[static_cast<std::size_t>(k + j * n)];
            Y[static_cast<std::size_t>(i + j * n)] += s;
        }
    X.swap(Y);
}

void PackInverse(const std::vector<DDouble>& X, std::int64_t n, double* inverse) {
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j)
            inverse[i * (i + 1) / 2 + j] =
                ((X[static_cast<std::size_t>(i + j * n)] + X[static_cast<std::size_t>(j + i * n)]) * DDouble(0.5)).Value();
}

}  // namespace

std::int64_t InvertCrossProductsExtended(DDouble* a, std::int64_t n, double* inverse, DDouble* rhs,
                                         std::int64_t* firstDeficient) {
    const std::vector<DDouble> original(a, a + PackedSize(n));
    std::vector<char> regular;
    const std::int64_t rank = FactorExtended(a, n, regular, firstDeficient);
    if (rhs) SolveFactored(a, n, regular, rhs);
    if (inverse) {
        std::vector<DDouble> X;
        InverseFromFactor(a, n, regular, original.data(), X);
        PackInverse(X, n, inverse);
    }
    return rank;
}

std::int64_t SolveLeastSquaresExtended(double* inverse, double* gradient, double* step, double* diagonal,
                                       const RegressorSource& source, const EntryArray<double>& u,
                                       std::int64_t m, double* row, const EntryRange& range,
                                       std::int64_t* firstDeficient) {
    PollBreak();
    const std::int64_t np = PackedSize(m);
    const auto um = static_cast<std::size_t>(m);
    std::vector<DDouble> xx(static_cast<std::size_t>(np)), xu(um), mean(um);
    std::vector<double> constant(um, 0.0);
    std::vector<char> isConstant(um, 1);
    DDouble totalWeight, meanU;
    std::int64_t used = 0;
    const bool ranged = RangeGiven(range);
    auto uAt = [&](Entry t) {
        const double* p = u.at(t);
        return p ? *p : MissingValue;
    };
    // Pass 1: weighted means and the columns that are constant over the used entries.
    if (ranged && range.spread.empty()) {
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!source.FetchRow(t, row)) continue;
            const double w = WeightAt(range, t);
            for (std::int64_t i = 0; i < m; ++i) {
                if (used == 0) constant[static_cast<std::size_t>(i)] = row[i];
                else if (row[i] != constant[static_cast<std::size_t>(i)]) isConstant[static_cast<std::size_t>(i)] = 0;
                AddProduct(mean[static_cast<std::size_t>(i)], w, row[i]);
            }
            AddProduct(meanU, w, uAt(t));
            AddValue(totalWeight, w);
            ++used;
        }
    }
    // Centring needs weight to centre by: with every weight zero the raw equations are
    // all zero, and their rank 0 zeroes every coefficient.
    std::int64_t k = -1;
    const bool weighted = used > 0 && Normalised(totalWeight).Value() > 0.0;
    for (std::int64_t i = 0; i < m && weighted; ++i)
        if (isConstant[static_cast<std::size_t>(i)] && constant[static_cast<std::size_t>(i)] != 0.0) {
            k = i;
            break;
        }

    if (k < 0) {
        // Raw normal equations in double-double.
        used = 0;
        if (ranged) {
            for (Entry t = range.start; t <= range.end; ++t) {
                if (!source.FetchRow(t, row)) continue;
                const double f = std::sqrt(WeightAt(range, t) / SpreadAt(range, t));
                double ut = uAt(t);
                if (f != 1.0) {
                    for (std::int64_t i = 0; i < m; ++i) row[i] *= f;
                    ut *= f;
                }
                AddRowOuter(xx.data(), row, m);
                for (std::int64_t i = 0; i < m; ++i) AddProduct(xu[static_cast<std::size_t>(i)], row[i], ut);
                ++used;
            }
        }
        for (auto& v : xx) v = Normalised(v);
        for (std::int64_t i = 0; i < m; ++i) {
            xu[static_cast<std::size_t>(i)] = Normalised(xu[static_cast<std::size_t>(i)]);
            gradient[i] = xu[static_cast<std::size_t>(i)].Value();
            if (diagonal) diagonal[i] = P(xx.data(), i, i).Value();
        }
        if (used == 0) {
            for (std::int64_t i = 0; i < np; ++i) inverse[i] = 0.0;
            for (std::int64_t i = 0; i < m; ++i) step[i] = 0.0;
            if (firstDeficient) *firstDeficient = m > 0 ? 1 : 0;
            return 0;
        }
        const std::vector<DDouble> original = xx;
        std::vector<char> regular;
        const std::int64_t rank = FactorExtended(xx.data(), m, regular, firstDeficient);
        std::vector<DDouble> b = xu;
        SolveFactored(xx.data(), m, regular, b.data());
        // Refinement from residuals carried in double-double (semi-normal equations).
        for (int pass = 0; pass < kRefinementPasses; ++pass) {
            std::vector<DDouble> g(um);
            for (Entry t = range.start; t <= range.end; ++t) {
                if (!source.FetchRow(t, row)) continue;
                const double c = WeightAt(range, t) / SpreadAt(range, t);
                DDouble e(uAt(t));
                for (std::int64_t i = 0; i < m; ++i) e -= b[static_cast<std::size_t>(i)] * DDouble(row[i]);
                if (c != 1.0) e = e * DDouble(c);
                for (std::int64_t i = 0; i < m; ++i) g[static_cast<std::size_t>(i)] += e * DDouble(row[i]);
            }
            SolveFactored(xx.data(), m, regular, g.data());
            for (std::int64_t i = 0; i < m; ++i) b[static_cast<std::size_t>(i)] += g[static_cast<std::size_t>(i)];
        }
        for (std::int64_t i = 0; i < m; ++i) step[i] = b[static_cast<std::size_t>(i)].Value();
        std::vector<DDouble> X;
        InverseFromFactor(xx.data(), m, regular, original.data(), X);
        PackInverse(X, m, inverse);
        return rank;
    }

    // Centred about the weighted means, the constant column k taken out.
    const DDouble W = Normalised(totalWeight);
    for (std::int64_t i = 0; i < m; ++i) mean[static_cast<std::size_t>(i)] = Normalised(mean[static_cast<std::size_t>(i)]) / W;
    meanU = Normalised(meanU) / W;
    const std::int64_t mz = m - 1;
    std::vector<std::int64_t> zIndex;  // full index of each z column
    for (std::int64_t i = 0; i < m; ++i)
        if (i != k) zIndex.push_back(i);
    std::vector<DDouble> cz(static_cast<std::size_t>(PackedSize(mz))), czu(static_cast<std::size_t>(mz));
    // The centred values are kept in double-double: rounding them to double would perturb
    // the design, which costs digits in proportion to the squared condition when the
    // residuals are large.
    std::vector<DDouble> d(static_cast<std::size_t>(mz));
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!source.FetchRow(t, row)) continue;
        const double w = WeightAt(range, t);
        for (std::int64_t j = 0; j < mz; ++j) {
            const std::int64_t i = zIndex[static_cast<std::size_t>(j)];
            d[static_cast<std::size_t>(j)] = DDouble(row[i]) - mean[static_cast<std::size_t>(i)];
        }
        DDouble du = DDouble(uAt(t)) - meanU;
        if (w != 1.0) du = du * DDouble(w);
        DDouble* p = cz.data();
        for (std::int64_t a = 0; a < mz; ++a) {
            const DDouble da = w != 1.0 ? d[static_cast<std::size_t>(a)] * DDouble(w) : d[static_cast<std::size_t>(a)];
            for (std::int64_t b = 0; b <= a; ++b) *p++ += da * d[static_cast<std::size_t>(b)];
            czu[static_cast<std::size_t>(a)] += d[static_cast<std::size_t>(a)] * du;
        }
    }
    for (auto& v : cz) v = Normalised(v);
    for (auto& v : czu) v = Normalised(v);
    const double c = constant[static_cast<std::size_t>(k)];
    // Gradient and diagonal of the raw matrix: X'u = C u + W m ubar, diag = C_ii + W m_i^2.
    for (std::int64_t j = 0; j < mz; ++j) {
        const std::int64_t i = zIndex[static_cast<std::size_t>(j)];
        const DDouble mi = mean[static_cast<std::size_t>(i)];
        gradient[i] = (czu[static_cast<std::size_t>(j)] + W * mi * meanU).Value();
        if (diagonal) diagonal[i] = (P(cz.data(), j, j) + W * mi * mi).Value();
    }
    gradient[k] = (W * DDouble(c) * meanU).Value();
    if (diagonal) diagonal[k] = (W * TwoProd(c, c)).Value();

    std::vector<double> invZ(static_cast<std::size_t>(PackedSize(mz)));
    std::int64_t deficientZ = 0;
    const std::vector<DDouble> originalZ = cz;
    std::vector<char> regular;
    const std::int64_t rankZ = FactorExtended(cz.data(), mz, regular, &deficientZ);
    std::vector<DDouble> bz = czu;
    SolveFactored(cz.data(), mz, regular, bz.data());
    if (firstDeficient) *firstDeficient = deficientZ > 0 ? zIndex[static_cast<std::size_t>(deficientZ - 1)] + 1 : 0;
    // b_k = (ubar - m_z'b_z) / c.
    auto constantCoefficient = [&](const DDouble& ubar, const std::vector<DDouble>& slopes) {
        DDouble v = ubar;
        for (std::int64_t j = 0; j < mz; ++j)
            v -= mean[static_cast<std::size_t>(zIndex[static_cast<std::size_t>(j)])] * slopes[static_cast<std::size_t>(j)];
        return v / DDouble(c);
    };
    DDouble bk = constantCoefficient(meanU, bz);
    // Refinement from residuals carried in double-double, in the centred coordinates.
    for (int pass = 0; pass < kRefinementPasses; ++pass) {
        std::vector<DDouble> g(static_cast<std::size_t>(mz));
        DDouble ebar;
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!source.FetchRow(t, row)) continue;
            const double w = WeightAt(range, t);
            DDouble e = DDouble(uAt(t)) - bk * DDouble(c);
            for (std::int64_t j = 0; j < mz; ++j)
                e -= bz[static_cast<std::size_t>(j)] * DDouble(row[zIndex[static_cast<std::size_t>(j)]]);
            if (w != 1.0) e = e * DDouble(w);
            ebar += e;
            for (std::int64_t j = 0; j < mz; ++j) {
                const std::int64_t i = zIndex[static_cast<std::size_t>(j)];
                g[static_cast<std::size_t>(j)] += (DDouble(row[i]) - mean[static_cast<std::size_t>(i)]) * e;
            }
        }
        ebar = ebar / W;
        SolveFactored(cz.data(), mz, regular, g.data());
        for (std::int64_t j = 0; j < mz; ++j) bz[static_cast<std::size_t>(j)] += g[static_cast<std::size_t>(j)];
        bk += constantCoefficient(ebar, g);
    }
    {
        std::vector<DDouble> X;
        InverseFromFactor(cz.data(), mz, regular, originalZ.data(), X);
        PackInverse(X, mz, invZ.data());
    }
    for (std::int64_t j = 0; j < mz; ++j) step[zIndex[static_cast<std::size_t>(j)]] = bz[static_cast<std::size_t>(j)].Value();
    step[k] = bk.Value();
    // Inverse: A_zz = C^-1, A_zk = -C^-1 m_z / c, A_kk = 1/(W c^2) + m_z'C^-1 m_z / c^2.
    std::vector<double> am(static_cast<std::size_t>(mz), 0.0);
    for (std::int64_t a = 0; a < mz; ++a)
        for (std::int64_t b = 0; b < mz; ++b) {
            const double v = a >= b ? invZ[static_cast<std::size_t>(a * (a + 1) / 2 + b)]
                                    : invZ[static_cast<std::size_t>(b * (b + 1) / 2 + a)];
            am[static_cast<std::size_t>(a)] += v * mean[static_cast<std::size_t>(zIndex[static_cast<std::size_t>(b)])].Value();
        }
    auto put = [&](std::int64_t i, std::int64_t j, double v) {
        if (i < j) std::swap(i, j);
        inverse[i * (i + 1) / 2 + j] = v;
    };
    for (std::int64_t a = 0; a < mz; ++a)
        for (std::int64_t b = 0; b <= a; ++b)
            put(zIndex[static_cast<std::size_t>(a)], zIndex[static_cast<std::size_t>(b)],
                invZ[static_cast<std::size_t>(a * (a + 1) / 2 + b)]);
    double quad = 0.0;
    for (std::int64_t a = 0; a < mz; ++a) {
        put(zIndex[static_cast<std::size_t>(a)], k, -am[static_cast<std::size_t>(a)] / c);
        quad += am[static_cast<std::size_t>(a)] * mean[static_cast<std::size_t>(zIndex[static_cast<std::size_t>(a)])].Value();
    }
    put(k, k, 1.0 / (W.Value() * c * c) + quad / (c * c));
    return rankZ + 1;
}
