#include "sources/linreg/linreg.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "sources/linreg/sumskernel.h"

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

// The columns of the range straight from the series' storage (null for the constant),
// when the source is the standard one over the range without a mask and every column
// covers the range; false otherwise.
bool DirectColumns(const RegressorSource& source, std::int64_t m, const EntryRange& range, std::vector<const double*>& x) {
    if (source.element != FetchSeriesElement || source.rowFn || source.exclude || range.mask) return false;
    const auto* columns = static_cast<const ColumnData*>(source.elementData);
    x.assign(static_cast<std::size_t>(m), nullptr);
    for (std::int64_t i = 0; i < m; ++i) {
        const ColumnData& c = columns[i];
        if (c.constant) continue;
        const Entry first = SubtractEntries(range.start, c.lag), last = SubtractEntries(range.end, c.lag);
        if (!c.values.contains(first) || !c.values.contains(last)) return false;
        x[static_cast<std::size_t>(i)] = c.values.at(first);
    }
    return true;
}

// AccumulateCrossProducts over columns in memory without SPREAD and WEIGHT: the means
// from one pass of column sums, the products (about the means with kCrossCentre) from a
// second, both summed in double-double by the vector kernel.
std::int64_t CrossProductsOfColumns(double* xx, double* means, const std::vector<const double*>& x, std::int64_t n,
                                    std::int64_t count, int flags) {
    const auto un = static_cast<std::size_t>(n);
    const DDouble total(static_cast<double>(count));
    std::vector<double> centreHi(un), centreLo(un);
    const bool centre = (flags & kCrossCentre) != 0;
    if (means) {
        std::vector<double> hi(un), lo(un);
        ActiveSumsKernel().centredSums(x.data(), nullptr, nullptr, n, count, false, hi.data(), lo.data());
        for (std::size_t i = 0; i < un; ++i) {
            const DDouble mean = Normalised(DDouble(hi[i], lo[i])) / total;
            centreHi[i] = mean.hi;
            centreLo[i] = mean.lo;
            means[i] = mean.Value();
        }
    }
    const std::int64_t np = PackedSize(n);
    std::vector<double> hi(static_cast<std::size_t>(np + n)), lo(hi.size());
    ActiveSumsKernel().centredSums(x.data(), centre ? centreHi.data() : nullptr, centre ? centreLo.data() : nullptr, n,
                                   count, true, hi.data(), lo.data());
    for (std::int64_t i = 0; i < np; ++i) {
        DDouble v = Normalised(DDouble(hi[static_cast<std::size_t>(i)], lo[static_cast<std::size_t>(i)]));
        if (flags & kCrossAverage) v = v / total;
        xx[i] = v.Value();
    }
    return count;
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
            RaiseError(Msg::InternalInconsistencyInAtLine, __FILE__, __LINE__);
            return 0;
        }
        if (used > 0)
            for (std::int64_t i = 0; i < n; ++i) means[i] = Normalised(means[i]) / Normalised(total);
    } else if (flags & kCrossCentre) {
        RaiseError(Msg::InternalInconsistencyInAtLine, __FILE__, __LINE__);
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
    std::vector<const double*> x;
    if (RangeGiven(range) && range.spread.empty() && range.weight.empty() && n > 0 &&
        (means || !(flags & kCrossCentre)) && DirectColumns(source, n, range, x)) {
        PollBreak();
        return CrossProductsOfColumns(xx, means, x, n, range.end - range.start + 1, flags);
    }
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

// The (generalised) inverse as a full n x n double-double array from the factor: column j
// solves for the unit vector e_j, whose forward solve can start at row j.
void InverseFromFactor(const DDouble* L, std::int64_t n, const std::vector<char>& regular, std::vector<DDouble>& X) {
    DDouble* a = const_cast<DDouble*>(L);
    const auto un = static_cast<std::size_t>(n);
    X.assign(un * un, DDouble());
    std::vector<DDouble> e(un);
    for (std::int64_t j = 0; j < n; ++j) {
        if (!regular[static_cast<std::size_t>(j)]) continue;
        for (auto& v : e) v = DDouble();
        for (std::int64_t i = j; i < n; ++i) {
            if (!regular[static_cast<std::size_t>(i)]) continue;
            DDouble s(i == j ? 1.0 : 0.0);
            for (std::int64_t k = j; k < i; ++k) s -= P(a, i, k) * e[static_cast<std::size_t>(k)];
            e[static_cast<std::size_t>(i)] = s / P(a, i, i);
        }
        for (std::int64_t i = n - 1; i >= 0; --i) {
            if (!regular[static_cast<std::size_t>(i)]) continue;
            DDouble s = e[static_cast<std::size_t>(i)];
            for (std::int64_t k = i + 1; k < n; ++k) s -= P(a, k, i) * e[static_cast<std::size_t>(k)];
            e[static_cast<std::size_t>(i)] = s / P(a, i, i);
        }
        for (std::int64_t i = 0; i < n; ++i) X[static_cast<std::size_t>(i + j * n)] = e[static_cast<std::size_t>(i)];
    }
}

// One Newton step X <- X + X (I - A X) against the matrix the factor came from (the
// regular block only).
void RefineInverse(std::int64_t n, const std::vector<char>& regular, const DDouble* original, std::vector<DDouble>& X) {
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
        InverseFromFactor(a, n, regular, X);
        RefineInverse(n, regular, original.data(), X);
        PackInverse(X, n, inverse);
    }
    return rank;
}

namespace {

// The rows of the used entries of a general source, each with its dependent value and the
// factor w/s its products carry.
struct SourceRows {
    const RegressorSource& source;
    const EntryArray<double>& u;
    const EntryRange& range;
    double* row;
    template <class F>
    void operator()(F&& f) const {
        if (!RangeGiven(range)) return;
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!source.FetchRow(t, row)) continue;
            const double* p = u.at(t);
            f(static_cast<const double*>(row), p ? *p : MissingValue, WeightAt(range, t) / SpreadAt(range, t));
        }
    }
};

// The used entries' data in memory, column by column: pointers into the series' storage,
// when the range has no mask and every column covers it (else the data are copied a block
// at a time, ForEachBlock). A null column is the constant 1.
struct ColumnView {
    std::vector<const double*> x;
    const double* y = nullptr;
    std::int64_t count = 0;
};

bool ViewDirect(const RegressorSource& source, const EntryArray<double>& u, std::int64_t m, const EntryRange& range,
                ColumnView& v) {
    if (!u.contains(range.start) || !u.contains(range.end) || !DirectColumns(source, m, range, v.x)) return false;
    v.y = u.at(range.start);
    v.count = range.end - range.start + 1;
    return true;
}

// Data with a mask or lags are copied block by block only up to this size; larger data
// are read row by row by the general path instead.
constexpr std::int64_t kMaxCopyValues = std::int64_t{1} << 23;

// Rows a block of copied data holds: a whole number of the sums' chunks, so that sums
// taken block by block are those of one pass over all the rows.
constexpr std::int64_t kBlockRows = 64 * kRawSumsChunk;

// The used rows of a source copied column by column, a block at a time, into data: f gets
// the block's columns (the m regressors, then the dependent), its row count and the entry
// of each row. Memory stays that of one block whatever the sample.
template <class F>
void ForEachBlock(const RegressorSource& source, const EntryArray<double>& u, std::int64_t m, double* row,
                  const EntryRange& range, F&& f) {
    // A sample shorter than a block is one block of its own length: the buffer is never
    // larger than a copy of the whole sample.
    const std::int64_t rows = std::min<std::int64_t>(kBlockRows, range.end - range.start + 1);
    std::vector<double> data(static_cast<std::size_t>((m + 1) * rows));
    std::vector<Entry> entries(static_cast<std::size_t>(rows));
    std::vector<const double*> cols(static_cast<std::size_t>(m + 1));
    for (std::int64_t i = 0; i <= m; ++i) cols[static_cast<std::size_t>(i)] = data.data() + i * rows;
    std::int64_t n = 0;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!source.FetchRow(t, row)) continue;
        for (std::int64_t i = 0; i < m; ++i) data[static_cast<std::size_t>(i * rows + n)] = row[i];
        const double* p = u.at(t);
        data[static_cast<std::size_t>(m * rows + n)] = p ? *p : MissingValue;
        entries[static_cast<std::size_t>(n)] = t;
        if (++n == rows) {
            f(static_cast<const double* const*>(cols.data()), n, static_cast<const Entry*>(entries.data()));
            n = 0;
        }
    }
    if (n > 0) f(static_cast<const double* const*>(cols.data()), n, static_cast<const Entry*>(entries.data()));
}

// The rows of a column view, as SourceRows gives them (every factor 1).
struct ViewRows {
    const ColumnView& v;
    double* row;
    template <class F>
    void operator()(F&& f) const {
        const std::int64_t m = static_cast<std::int64_t>(v.x.size());
        for (std::int64_t t = 0; t < v.count; ++t) {
            for (std::int64_t i = 0; i < m; ++i) {
                const double* c = v.x[static_cast<std::size_t>(i)];
                row[i] = c ? c[t] : 1.0;
            }
            f(static_cast<const double*>(row), v.y[t], 1.0);
        }
    }
};

// ---------------------------------------------------------------------------------------
// When the passes that refine a solution are needed.
//
// Scaled by its diagonal, A = D^1/2 A_s D^1/2, a system whose matrix entries carry errors
// up to delta (relative to the diagonal, |dA_ij| <= delta d_i d_j) and whose right-hand side
// carries errors r_i, has its scaled solution b_s = D^1/2 b moved by at most about
// ||A_s^-1|| (n delta ||b_s|| + ||D^-1/2 r||) (1-norms), and its inverse's scaled entries by
// ||A_s^-1||^2 n delta. The norm of A_s^-1 is estimated from the factor in O(n^2); the
// refinement passes run only when such a bound reaches the distance from a double-double
// result to the nearest point where its rounding to double would change.

// The 1-norm of the inverse of D^-1/2 A D^-1/2 (L the factor of A, d = sqrt(diag A)),
// estimated by one greedy solve through the factor.
double EstimateScaledInverseNorm(DDouble* L, std::int64_t n, const std::vector<char>& regular,
                                 const std::vector<double>& d) {
    const auto un = static_cast<std::size_t>(n);
    std::vector<double> y(un, 0.0), z(un, 0.0);
    // L_s y = e with each e_i = +-1 chosen to make |y_i| grow, then L_s' z = y, where
    // L_s = D^-1/2 L; ||z|| / ||y|| estimates the norm from below, within a small factor.
    auto Ls = [&](std::int64_t i, std::int64_t j) { return P(L, i, j).hi / d[static_cast<std::size_t>(i)]; };
    double ny = 0.0, nz = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (!regular[static_cast<std::size_t>(i)]) continue;
        double s = 0.0;
        for (std::int64_t j = 0; j < i; ++j) s += Ls(i, j) * y[static_cast<std::size_t>(j)];
        const double e = s >= 0.0 ? -1.0 : 1.0;
        y[static_cast<std::size_t>(i)] = (e - s) / Ls(i, i);
        ny += std::fabs(y[static_cast<std::size_t>(i)]);
    }
    for (std::int64_t i = n - 1; i >= 0; --i) {
        if (!regular[static_cast<std::size_t>(i)]) continue;
        double s = y[static_cast<std::size_t>(i)];
        for (std::int64_t j = i + 1; j < n; ++j) s -= Ls(j, i) * z[static_cast<std::size_t>(j)];
        z[static_cast<std::size_t>(i)] = s / Ls(i, i);
        nz += std::fabs(z[static_cast<std::size_t>(i)]);
    }
    return ny > 0.0 ? nz / ny : 0.0;
}

// True when a double-double value rounded to double could round otherwise were it moved
// by up to err.
bool RoundingCanChange(const DDouble& v, double err) {
    if (!(err < HUGE_VAL)) return true;
    const double r = v.hi + v.lo;
    const double a = std::fabs(r);
    if (a == 0.0) return err > 0.0;
    const double halfUlp = (std::nextafter(a, HUGE_VAL) - a) / 2.0;
    const double off = std::fabs((v.hi - r) + v.lo);
    return err >= halfUlp - off;
}

// An off-diagonal entry of the inverse of a positive definite matrix is at most
// sqrt(X_ii X_jj) in size, its scale. One near zero (regressors nearly uncorrelated) has
// doubles about it far finer than the error bound of sums taken once, and that bound grows
// with the rows: the passes that refine it would be taken for a digit far below those of
// the entries about it. It is final when its error stays below half a unit in the last
// place of its scale: rounded, it is then within one such unit of the exact value.
bool WithinHalfUlpOfScale(double err, const std::vector<DDouble>& X, std::int64_t n, std::int64_t i, std::int64_t j) {
    const double scale = std::sqrt(std::fabs(X[static_cast<std::size_t>(i + i * n)].hi) *
                                   std::fabs(X[static_cast<std::size_t>(j + j * n)].hi));
    if (!(scale > 0.0) || !(scale < HUGE_VAL)) return false;
    return err < (std::nextafter(scale, HUGE_VAL) - scale) / 2.0;
}

// The error scale of sums over `count` rows in double-double with a safety margin.
inline double SumErrorScale(std::int64_t count, std::int64_t columns) {
    return 4.0 * static_cast<double>(count + columns + 2) * 0x1p-104;
}

// The normal equations from raw sums, with the bounds of their entries' errors: entry
// (i, j) of the matrix is off by at most delta * d_i * d_j, entry i of the right-hand side
// by rhsError[i].
struct GivenEquations {
    std::vector<DDouble> matrix, rhs;
    double delta = 0.0;
    std::vector<double> rhsError;
};

// Whether the results of a solve from given equations (A, its factor L, the step b and
// the inverse X) are final: the step and the inverse entries as they are packed must round
// to the same doubles anywhere within their error bounds. absError receives the bounds of
// the step's entries.
bool SolutionIsFinal(const DDouble* A, DDouble* L, std::int64_t n, const std::vector<char>& regular,
                     const GivenEquations& g, const std::vector<DDouble>& b, const std::vector<DDouble>& X,
                     std::vector<double>& absError) {
    const auto un = static_cast<std::size_t>(n);
    std::vector<double> d(un, 1.0);
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = P(const_cast<DDouble*>(A), i, i).hi;
        d[static_cast<std::size_t>(i)] = v > 0.0 ? std::sqrt(v) : 1.0;
    }
    const double inverseNorm = EstimateScaledInverseNorm(L, n, regular, d);
    double bs = 0.0, rs = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (!regular[static_cast<std::size_t>(i)]) continue;
        bs += std::fabs(b[static_cast<std::size_t>(i)].hi) * d[static_cast<std::size_t>(i)];
        rs += g.rhsError[static_cast<std::size_t>(i)] / d[static_cast<std::size_t>(i)];
    }
    const double nd = static_cast<double>(n) * g.delta;
    // Scaled solution error; the factor 4 covers the estimate's own looseness.
    const double es = 4.0 * inverseNorm * (nd * bs + rs);
    const double ex = 4.0 * inverseNorm * inverseNorm * nd;
    absError.assign(un, 0.0);
    for (std::int64_t i = 0; i < n; ++i) {
        if (!regular[static_cast<std::size_t>(i)]) continue;
        absError[static_cast<std::size_t>(i)] = es / d[static_cast<std::size_t>(i)];
        if (RoundingCanChange(b[static_cast<std::size_t>(i)], absError[static_cast<std::size_t>(i)])) return false;
        for (std::int64_t j = 0; j <= i; ++j) {
            if (!regular[static_cast<std::size_t>(j)]) continue;
            const DDouble x = (X[static_cast<std::size_t>(i + j * n)] + X[static_cast<std::size_t>(j + i * n)]) * DDouble(0.5);
            const double err = ex / (d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)]);
            if (RoundingCanChange(x, err) && (i == j || !WithinHalfUlpOfScale(err, X, n, i, j))) return false;
        }
    }
    return true;
}

// Least squares without a constant column: the raw normal equations in double-double, refined
// from residuals carried in double-double (semi-normal equations) unless the given sums
// make that pointless.
template <class Rows>
std::int64_t SolveRaw(double* inverse, double* gradient, double* step, double* diagonal, const Rows& rows,
                      std::int64_t m, std::int64_t* firstDeficient, GivenEquations* given) {
    const std::int64_t np = PackedSize(m);
    const auto um = static_cast<std::size_t>(m);
    std::vector<DDouble> xx, xu;
    std::int64_t used = 0;
    if (given) {
        xx = std::move(given->matrix);
        xu = given->rhs;
        used = 1;
    } else {
        xx.assign(static_cast<std::size_t>(np), DDouble());
        xu.assign(um, DDouble());
        std::vector<double> scaled(um);
        rows([&](const double* row, double ut, double c) {
            const double f = std::sqrt(c);
            const double* r = row;
            if (f != 1.0) {
                for (std::int64_t i = 0; i < m; ++i) scaled[static_cast<std::size_t>(i)] = row[i] * f;
                ut *= f;
                r = scaled.data();
            }
            AddRowOuter(xx.data(), r, m);
            for (std::int64_t i = 0; i < m; ++i) AddProduct(xu[static_cast<std::size_t>(i)], r[i], ut);
            ++used;
        });
        for (auto& v : xx) v = Normalised(v);
        for (auto& v : xu) v = Normalised(v);
    }
    for (std::int64_t i = 0; i < m; ++i) {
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
    std::vector<DDouble> X;
    InverseFromFactor(xx.data(), m, regular, X);
    std::vector<double> absError;
    // A deficient pivot is decided on the raw sums either way; the refinement runs for it.
    if (!given || rank < m || !SolutionIsFinal(original.data(), xx.data(), m, regular, *given, b, X, absError)) {
        for (int pass = 0; pass < kRefinementPasses; ++pass) {
            std::vector<DDouble> g(um);
            rows([&](const double* row, double ut, double c) {
                DDouble e(ut);
                for (std::int64_t i = 0; i < m; ++i) e -= b[static_cast<std::size_t>(i)] * DDouble(row[i]);
                if (c != 1.0) e = e * DDouble(c);
                for (std::int64_t i = 0; i < m; ++i) g[static_cast<std::size_t>(i)] += e * DDouble(row[i]);
            });
            SolveFactored(xx.data(), m, regular, g.data());
            for (std::int64_t i = 0; i < m; ++i) b[static_cast<std::size_t>(i)] += g[static_cast<std::size_t>(i)];
        }
        RefineInverse(m, regular, original.data(), X);
    }
    for (std::int64_t i = 0; i < m; ++i) step[i] = b[static_cast<std::size_t>(i)].Value();
    PackInverse(X, m, inverse);
    return rank;
}

// The weighted sums of the centred design: C (packed, the z columns) and C'u, each
// centred value kept in double-double (rounding it to double would perturb the design,
// which costs digits in proportion to the squared condition when the residuals are large).
template <class Rows>
void CentredSums(const Rows& rows, const std::vector<std::int64_t>& zIndex, const std::vector<DDouble>& mean,
                 const DDouble& meanU, std::vector<DDouble>& cz, std::vector<DDouble>& czu) {
    const auto mz = static_cast<std::int64_t>(zIndex.size());
    cz.assign(static_cast<std::size_t>(PackedSize(mz)), DDouble());
    czu.assign(static_cast<std::size_t>(mz), DDouble());
    std::vector<DDouble> d(static_cast<std::size_t>(mz));
    rows([&](const double* row, double ut, double w) {
        for (std::int64_t j = 0; j < mz; ++j) {
            const std::int64_t i = zIndex[static_cast<std::size_t>(j)];
            d[static_cast<std::size_t>(j)] = DDouble(row[i]) - mean[static_cast<std::size_t>(i)];
        }
        DDouble du = DDouble(ut) - meanU;
        if (w != 1.0) du = du * DDouble(w);
        DDouble* p = cz.data();
        for (std::int64_t a = 0; a < mz; ++a) {
            const DDouble da = w != 1.0 ? d[static_cast<std::size_t>(a)] * DDouble(w) : d[static_cast<std::size_t>(a)];
            for (std::int64_t b = 0; b <= a; ++b) *p++ += da * d[static_cast<std::size_t>(b)];
            czu[static_cast<std::size_t>(a)] += d[static_cast<std::size_t>(a)] * du;
        }
    });
    for (auto& v : cz) v = Normalised(v);
    for (auto& v : czu) v = Normalised(v);
}

// Least squares with the constant column k (value c) taken out by centring the others about
// their weighted means (mean, meanU over total weight W). With given equations (from raw
// sums) the centred sums are not accumulated again unless their errors could show.
template <class Rows>
std::int64_t SolveCentred(double* inverse, double* gradient, double* step, double* diagonal, const Rows& rows,
                          std::int64_t m, std::int64_t k, double c, const std::vector<DDouble>& mean,
                          const DDouble& meanU, const DDouble& W, std::int64_t* firstDeficient, GivenEquations* given) {
    const std::int64_t mz = m - 1;
    std::vector<std::int64_t> zIndex;  // full index of each z column
    for (std::int64_t i = 0; i < m; ++i)
        if (i != k) zIndex.push_back(i);
    std::vector<DDouble> cz, czu;
    auto factorAndSolve = [&](std::vector<DDouble>& factor, std::vector<char>& regular, std::vector<DDouble>& bz,
                              std::int64_t& deficientZ) {
        factor = cz;
        const std::int64_t rankZ = FactorExtended(factor.data(), mz, regular, &deficientZ);
        bz = czu;
        SolveFactored(factor.data(), mz, regular, bz.data());
        return rankZ;
    };
    std::vector<DDouble> factor, bz, X;
    std::vector<char> regular;
    std::int64_t deficientZ = 0, rankZ = 0;
    bool final = false;
    if (given) {
        cz = std::move(given->matrix);
        czu = given->rhs;
        rankZ = factorAndSolve(factor, regular, bz, deficientZ);
        InverseFromFactor(factor.data(), mz, regular, X);
        std::vector<double> absError;
        // A deficient pivot is decided on the accurately centred sums.
        final = rankZ == mz && SolutionIsFinal(cz.data(), factor.data(), mz, regular, *given, bz, X, absError);
        if (final) {
            // b_k = (ubar - m_z'b_z) / c must round as it is, too.
            double err = std::fabs(meanU.hi) * given->delta;
            for (std::int64_t j = 0; j < mz; ++j)
                err += std::fabs(mean[static_cast<std::size_t>(zIndex[static_cast<std::size_t>(j)])].hi) *
                       absError[static_cast<std::size_t>(j)];
            DDouble v = meanU;
            for (std::int64_t j = 0; j < mz; ++j)
                v -= mean[static_cast<std::size_t>(zIndex[static_cast<std::size_t>(j)])] * bz[static_cast<std::size_t>(j)];
            final = !RoundingCanChange(v / DDouble(c), 4.0 * err / std::fabs(c));
        }
    }
    if (!final) {
        CentredSums(rows, zIndex, mean, meanU, cz, czu);
        rankZ = factorAndSolve(factor, regular, bz, deficientZ);
    }
    // Gradient and diagonal of the raw matrix: X'u = C u + W m ubar, diag = C_ii + W m_i^2.
    for (std::int64_t j = 0; j < mz; ++j) {
        const std::int64_t i = zIndex[static_cast<std::size_t>(j)];
        const DDouble mi = mean[static_cast<std::size_t>(i)];
        gradient[i] = (czu[static_cast<std::size_t>(j)] + W * mi * meanU).Value();
        if (diagonal) diagonal[i] = (P(cz.data(), j, j) + W * mi * mi).Value();
    }
    gradient[k] = (W * DDouble(c) * meanU).Value();
    if (diagonal) diagonal[k] = (W * TwoProd(c, c)).Value();
    if (firstDeficient) *firstDeficient = deficientZ > 0 ? zIndex[static_cast<std::size_t>(deficientZ - 1)] + 1 : 0;
    // b_k = (ubar - m_z'b_z) / c.
    auto constantCoefficient = [&](const DDouble& ubar, const std::vector<DDouble>& slopes) {
        DDouble v = ubar;
        for (std::int64_t j = 0; j < mz; ++j)
            v -= mean[static_cast<std::size_t>(zIndex[static_cast<std::size_t>(j)])] * slopes[static_cast<std::size_t>(j)];
        return v / DDouble(c);
    };
    DDouble bk = constantCoefficient(meanU, bz);
    if (!final) {
        // Refinement from residuals carried in double-double, in the centred coordinates.
        for (int pass = 0; pass < kRefinementPasses; ++pass) {
            std::vector<DDouble> g(static_cast<std::size_t>(mz));
            DDouble ebar;
            rows([&](const double* row, double ut, double w) {
                DDouble e = DDouble(ut) - bk * DDouble(c);
                for (std::int64_t j = 0; j < mz; ++j)
                    e -= bz[static_cast<std::size_t>(j)] * DDouble(row[zIndex[static_cast<std::size_t>(j)]]);
                if (w != 1.0) e = e * DDouble(w);
                ebar += e;
                for (std::int64_t j = 0; j < mz; ++j) {
                    const std::int64_t i = zIndex[static_cast<std::size_t>(j)];
                    g[static_cast<std::size_t>(j)] += (DDouble(row[i]) - mean[static_cast<std::size_t>(i)]) * e;
                }
            });
            ebar = ebar / W;
            SolveFactored(factor.data(), mz, regular, g.data());
            for (std::int64_t j = 0; j < mz; ++j) bz[static_cast<std::size_t>(j)] += g[static_cast<std::size_t>(j)];
            bk += constantCoefficient(ebar, g);
        }
        InverseFromFactor(factor.data(), mz, regular, X);
        RefineInverse(mz, regular, cz.data(), X);
    }
    std::vector<double> invZ(static_cast<std::size_t>(PackedSize(mz)));
    PackInverse(X, mz, invZ.data());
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

// The column of a view that is constant over its rows with a non-zero value, the first such,
// or -1; c receives its value.
std::int64_t ConstantColumn(const ColumnView& v, double& c) {
    for (std::size_t i = 0; i < v.x.size(); ++i) {
        const double* x = v.x[i];
        if (!x) {
            c = 1.0;
            return static_cast<std::int64_t>(i);
        }
        const double first = x[0];
        if (first == 0.0) continue;
        std::int64_t t = 1;
        while (t < v.count && x[t] == first) ++t;
        if (t == v.count) {
            c = first;
            return static_cast<std::int64_t>(i);
        }
    }
    return -1;
}

// The raw sums of one pass over the used rows: of every column but the constant column k
// (the first column constant over the rows with a non-zero value, -1 for none; c its
// value), in column order, then of the dependent.
struct RawSums {
    std::int64_t k = -1;
    double c = 1.0;
    std::int64_t count = 0;            // rows summed
    std::vector<std::int64_t> index;  // full index of each summed column
    std::vector<double> hi, lo;       // packed products, then the column sums
};

// The sums of a view of the data in memory; false when it has a second constant column
// (the general path takes that).
bool SumsOfView(const ColumnView& v, std::int64_t m, RawSums& s) {
    s.k = ConstantColumn(v, s.c);
    std::vector<const double*> cols;
    for (std::int64_t i = 0; i < m; ++i) {
        if (i == s.k) continue;
        if (!v.x[static_cast<std::size_t>(i)]) return false;
        cols.push_back(v.x[static_cast<std::size_t>(i)]);
        s.index.push_back(i);
    }
    cols.push_back(v.y);
    const auto p = static_cast<std::int64_t>(cols.size());
    s.hi.assign(static_cast<std::size_t>(PackedSize(p) + p), 0.0);
    s.lo.assign(s.hi.size(), 0.0);
    ActiveSumsKernel().rawSums(cols.data(), p, v.count, s.hi.data(), s.lo.data());
    s.count = v.count;
    return true;
}

// The same sums over the used rows of a source, copied a block at a time: the same bits as
// over a copy of all the rows. The constant column is guessed from the first block and
// left out of the sums; in the rare case that the guess fails later (a column constant
// over the first block only), a second pass sums again without the true one. False when
// no row is used or the data are too large for the copied path.
bool SumsOfBlocks(const RegressorSource& source, const EntryArray<double>& u, std::int64_t m, double* row,
                  const EntryRange& range, RawSums& s) {
    const std::int64_t span = range.end - range.start + 1;
    if (span > kMaxCopyValues / (m + 1)) return false;
    const auto um = static_cast<std::size_t>(m);
    std::vector<double> first(um, 0.0), lanes;
    std::vector<char> constant(um, 1);
    std::vector<const double*> summed;
    // One pass leaving column `skip` out (-2: decide on the first block); the skipped column.
    const auto pass = [&](std::int64_t skip) {
        s.count = 0;
        s.index.clear();
        constant.assign(um, 1);
        ForEachBlock(source, u, m, row, range, [&](const double* const* cols, std::int64_t n, const Entry*) {
            for (std::int64_t i = 0; i < m; ++i) {
                const double* x = cols[i];
                if (s.count == 0) first[static_cast<std::size_t>(i)] = x[0];
                const double f = first[static_cast<std::size_t>(i)];
                for (std::int64_t t = s.count == 0 ? 1 : 0; t < n && constant[static_cast<std::size_t>(i)]; ++t)
                    if (!(x[t] == f)) constant[static_cast<std::size_t>(i)] = 0;
            }
            if (s.count == 0) {
                if (skip == -2) {
                    skip = -1;
                    for (std::int64_t i = 0; i < m && skip < 0; ++i)
                        if (constant[static_cast<std::size_t>(i)] && first[static_cast<std::size_t>(i)] != 0.0) skip = i;
                }
                for (std::int64_t i = 0; i < m; ++i)
                    if (i != skip) s.index.push_back(i);
                lanes.assign(static_cast<std::size_t>(2 * (PackedSize(m + 1) + m + 1) * kRawSumsLanes), 0.0);
            }
            summed.clear();
            for (const std::int64_t i : s.index) summed.push_back(cols[i]);
            summed.push_back(cols[m]);
            ActiveSumsKernel().addRawSums(summed.data(), static_cast<std::int64_t>(summed.size()), n, lanes.data());
            s.count += n;
        });
        return skip;
    };
    const std::int64_t skipped = pass(-2);
    if (s.count == 0) return false;
    // The constant column as a view of all the rows would find it.
    s.k = -1;
    for (std::int64_t i = 0; i < m && s.k < 0; ++i)
        if (constant[static_cast<std::size_t>(i)] && first[static_cast<std::size_t>(i)] != 0.0) s.k = i;
    if (s.k != skipped) pass(s.k);
    s.c = s.k >= 0 ? first[static_cast<std::size_t>(s.k)] : 1.0;
    const auto p = static_cast<std::int64_t>(s.index.size()) + 1;
    s.hi.assign(static_cast<std::size_t>(PackedSize(p) + p), 0.0);
    s.lo.assign(s.hi.size(), 0.0);
    ActiveSumsKernel().finishRawSums(lanes.data(), p, s.hi.data(), s.lo.data());
    return true;
}

// Unweighted least squares from the raw sums of one pass, centred afterwards when there is
// a constant column; rows gives the same rows again for the passes that refine.
template <class Rows>
std::int64_t SolveFromSums(double* inverse, double* gradient, double* step, double* diagonal, const RawSums& s,
                           const Rows& rows, std::int64_t m, std::int64_t* firstDeficient) {
    const std::int64_t k = s.k;
    const double c = s.c;
    const std::vector<std::int64_t>& index = s.index;
    const auto p = static_cast<std::int64_t>(index.size()) + 1;
    const std::int64_t pairs = PackedSize(p);
    auto S = [&](std::int64_t a, std::int64_t b) {
        const std::size_t at = static_cast<std::size_t>(a * (a + 1) / 2 + b);
        return DDouble(s.hi[at], s.lo[at]);
    };
    auto sum = [&](std::int64_t a) {
        const std::size_t at = static_cast<std::size_t>(pairs + a);
        return DDouble(s.hi[at], s.lo[at]);
    };
    const std::int64_t q = p - 1;  // the dependent's index among the summed columns
    const double gamma = SumErrorScale(s.count, p);
    GivenEquations g;
    g.matrix.resize(static_cast<std::size_t>(PackedSize(q)));
    g.rhs.resize(static_cast<std::size_t>(q));
    g.rhsError.resize(static_cast<std::size_t>(q));
    const double rootYY = std::sqrt(S(q, q).hi);
    if (k < 0) {
        for (std::int64_t a = 0; a < q; ++a) {
            for (std::int64_t b = 0; b <= a; ++b) g.matrix[static_cast<std::size_t>(a * (a + 1) / 2 + b)] = S(a, b);
            g.rhs[static_cast<std::size_t>(a)] = S(q, a);
            g.rhsError[static_cast<std::size_t>(a)] = gamma * std::sqrt(S(a, a).hi) * rootYY;
        }
        g.delta = gamma;
        return SolveRaw(inverse, gradient, step, diagonal, rows, m, firstDeficient, &g);
    }
    const DDouble W(static_cast<double>(s.count));
    std::vector<DDouble> mean(static_cast<std::size_t>(m));
    mean[static_cast<std::size_t>(k)] = DDouble(c);
    for (std::int64_t a = 0; a < q; ++a) mean[static_cast<std::size_t>(index[static_cast<std::size_t>(a)])] = sum(a) / W;
    const DDouble meanU = sum(q) / W;
    // C_ab = S_ab - s_a m_b, C'u_a = S_ua - s_a ubar. The centring cancels the leading digits
    // of the raw sums in proportion to S_aa / C_aa, which scales their errors.
    double growth = 1.0;
    for (std::int64_t a = 0; a < q; ++a) {
        const DDouble sa = sum(a);
        for (std::int64_t b = 0; b <= a; ++b)
            g.matrix[static_cast<std::size_t>(a * (a + 1) / 2 + b)] =
                S(a, b) - sa * mean[static_cast<std::size_t>(index[static_cast<std::size_t>(b)])];
        g.rhs[static_cast<std::size_t>(a)] = S(q, a) - sa * meanU;
        const double caa = g.matrix[static_cast<std::size_t>(a * (a + 1) / 2 + a)].hi;
        growth = caa > 0.0 ? std::fmax(growth, S(a, a).hi / caa) : HUGE_VAL;
        g.rhsError[static_cast<std::size_t>(a)] = 2.0 * gamma * std::sqrt(S(a, a).hi) * rootYY;
    }
    g.delta = 2.0 * gamma * growth;
    return SolveCentred(inverse, gradient, step, diagonal, rows, m, k, c, mean, meanU, W,
                        firstDeficient, &g);
}

// Residuals of the fit over a view, written at the used entries of the range (missing
// elsewhere).
void StoreViewResiduals(const ColumnView& v, const double* b, std::int64_t m, const EntryRange& range,
                        const EntryArray<double>& residuals) {
    ActiveSumsKernel().residuals(v.x.data(), m, b, v.y, v.count, residuals.at(range.start));
}

// The same for the rows of a source copied block by block: missing at the excluded entries.
void StoreBlockResiduals(const RegressorSource& source, const EntryArray<double>& u, const double* b, std::int64_t m,
                         double* row, const EntryRange& range, const EntryArray<double>& residuals) {
    if (source.exclude)
        for (Entry t = range.start; t <= range.end; ++t)
            if (source.exclude(t, source.exclusionData)) StoreAt(residuals, t, MissingValue);
    std::vector<double> out;
    ForEachBlock(source, u, m, row, range, [&](const double* const* cols, std::int64_t n, const Entry* at) {
        out.resize(static_cast<std::size_t>(n));
        ActiveSumsKernel().residuals(cols, m, b, cols[m], n, out.data());
        for (std::int64_t j = 0; j < n; ++j) StoreAt(residuals, at[j], out[static_cast<std::size_t>(j)]);
    });
}

}  // namespace

std::int64_t SolveLeastSquaresExtended(double* inverse, double* gradient, double* step, double* diagonal,
                                       const RegressorSource& source, const EntryArray<double>& u,
                                       std::int64_t m, double* row, const EntryRange& range,
                                       std::int64_t* firstDeficient, const EntryArray<double>& residuals) {
    PollBreak();
    const bool ranged = RangeGiven(range);
    // Unweighted: one pass of raw sums over the data in memory.
    const bool residualsFit = !residuals || (residuals.contains(range.start) && residuals.contains(range.end));
    if (ranged && range.spread.empty() && range.weight.empty() && m > 0 && residualsFit) {
        ColumnView v;
        RawSums sums;
        if (ViewDirect(source, u, m, range, v)) {
            if (v.count > 0 && SumsOfView(v, m, sums)) {
                const std::int64_t rank =
                    SolveFromSums(inverse, gradient, step, diagonal, sums, ViewRows{v, row}, m, firstDeficient);
                if (residuals) StoreViewResiduals(v, step, m, range, residuals);
                return rank;
            }
        } else if (SumsOfBlocks(source, u, m, row, range, sums)) {
            const std::int64_t rank = SolveFromSums(inverse, gradient, step, diagonal, sums,
                                                    SourceRows{source, u, range, row}, m, firstDeficient);
            if (residuals) StoreBlockResiduals(source, u, step, m, row, range, residuals);
            return rank;
        }
    }
    const auto um = static_cast<std::size_t>(m);
    std::vector<DDouble> mean(um);
    std::vector<double> constant(um, 0.0);
    std::vector<char> isConstant(um, 1);
    DDouble totalWeight, meanU;
    std::int64_t used = 0;
    // Weighted means and the columns that are constant over the used entries.
    const SourceRows rows{source, u, range, row};
    if (ranged && range.spread.empty()) {
        rows([&](const double* r, double ut, double w) {
            for (std::int64_t i = 0; i < m; ++i) {
                if (used == 0) constant[static_cast<std::size_t>(i)] = r[i];
                else if (r[i] != constant[static_cast<std::size_t>(i)]) isConstant[static_cast<std::size_t>(i)] = 0;
                AddProduct(mean[static_cast<std::size_t>(i)], w, r[i]);
            }
            AddProduct(meanU, w, ut);
            AddValue(totalWeight, w);
            ++used;
        });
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
    std::int64_t rank = 0;
    if (k < 0) {
        rank = SolveRaw(inverse, gradient, step, diagonal, rows, m, firstDeficient, nullptr);
    } else {
        const DDouble W = Normalised(totalWeight);
        for (std::int64_t i = 0; i < m; ++i) mean[static_cast<std::size_t>(i)] = Normalised(mean[static_cast<std::size_t>(i)]) / W;
        meanU = Normalised(meanU) / W;
        rank = SolveCentred(inverse, gradient, step, diagonal, rows, m, k, constant[static_cast<std::size_t>(k)], mean,
                            meanU, W, firstDeficient, nullptr);
    }
    if (residuals) ComputeResiduals(residuals, u, source, step, m, row, range);
    return rank;
}
