/*
 * Computes instrumental variable and GMM steps, their covariances and their specification
 * statistics on one shared work area. Init sets up the storage, then InvertCrossProducts or the
 * caller supplies the weight matrix W. A step accumulates Z'X and Z'u into the work area and
 * leaves the inverse of X'Z W Z'X in the caller's matrix. The covariance and J routines then reuse
 * W, Z'X, Z'u, A and the middle matrix S, so these must belong to the same estimates when they are
 * called. Symmetric matrices are packed by rows of the lower triangle.
 */
#include "regression/workarea.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/linalg_small.h"
#include "core/matrix.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "numeric/cholesky.h"
#include "numeric/imhof.h"
#include "numeric/machine.h"
#include "numeric/matops.h"

namespace {
// A size of zero still yields one element, so callers get zeroed storage even for an empty
// problem.
double* TempDoubles(std::int64_t n) {
    auto* p = static_cast<double*>(MemAllocTemp(n > 0 ? n : 1, sizeof(double)));
    for (std::int64_t i = 0; i < (n > 0 ? n : 1); ++i) p[i] = 0.0;
    return p;
}
}  // namespace

// Everything held before is discarded, so options, centring and exclusion have to be set after
// this call. Here n counts the columns of the work area's own source (the instruments in the
// two-source routines) and m the regressors.
void RegressionWork::Init(RegressionWork& w, std::int64_t n, std::int64_t m) {
    w = RegressionWork();
    w.n = n;
    w.m = m;
    w.n2 = n;
    auto* cols = static_cast<ColumnData*>(MemAllocTemp(n > 0 ? n : 1, sizeof(ColumnData)));
    // The pool hands out raw storage, so the column objects are constructed in place.
    for (std::int64_t i = 0; i < n; ++i) new (cols + i) ColumnData();
    w.columns = cols;
    w.source.columns = n;
    w.source.elementData = cols;
    w.source.element = FetchSeriesElement;
    w.row = TempDoubles(n + 1);
    w.rowLag = TempDoubles(n + 1);
    w.packed = TempDoubles(PackedSize(n));
    w.scratch = TempDoubles(n * n);
    w.rowM = TempDoubles(m + 1);
    // W shares its storage with packed: writing one overwrites the other.
    w.W = w.packed;
    w.ZX = TempDoubles(n * m);
    w.WZX = TempDoubles(n * m);
    w.Zu = TempDoubles(n);
    w.work = TempDoubles(n + 1);
    w.scratchNM[0] = TempDoubles(n * m);
    w.scratchNM[1] = TempDoubles(n * m);
    w.S = TempDoubles(n * n);
    w.packedScratch = TempDoubles(PackedSize(n));
}

// Returns 1 when W comes from the data, 2 when it comes from a given matrix, and 0 when the given
// matrix yields no data. The source keeps the address of the range's mask, so the range must
// outlive its use. A deficient rank raises a warning but does not change the return value.
int RegressionWork::InvertCrossProducts(RegressionWork& w, MATRIX* wma, MATRIX* iwm, const EntryRange& range) {
    if (range.mask) {
        w.source.exclude = MaskExclusion;
        w.source.exclusionData = const_cast<EntryArray<std::int32_t>*>(&range.mask);
    } else {
        w.source.exclude = nullptr;
        w.source.exclusionData = nullptr;
    }
    const std::int64_t n = w.n;
    std::int64_t first = 0;
    if (iwm || wma) {
        // When both matrices are given, iwm wins. It is inverted into W, while wma is taken as W
        // directly and its rank is set to n without a test.
        MATRIX* given = iwm ? iwm : wma;
        auto* data = static_cast<double*>(MATRIX::CheckedData(given, n, n));
        if (!data) return 0;
        // A SYMMETRIC array is stored packed already.
        if (given->shape == kShapeSymmetric) std::copy(data, data + PackedSize(n), w.W);
        else FullToPacked(data, w.W, n, n, 0);
        if (iwm) {
            long pivot = 0;
            w.rank = FactorInvertPacked(w.W, n, kCholInverse, nullptr, nullptr, &pivot);
            first = pivot;
        } else {
            w.rank = n;
        }
    } else {
        // The cross products are summed and inverted in extended precision, and the inverse is
        // delivered to W in double.
        std::vector<DDouble> zz(static_cast<std::size_t>(PackedSize(n)));
        AccumulateCrossProductsExtended(zz.data(), nullptr, w.source, n, w.row, range, 0);
        w.rank = InvertCrossProductsExtended(zz.data(), n, w.W, nullptr, &first);
    }
    if (w.rank < n) ReportWarning(Msg::CrossProductMatrixSingular, static_cast<long>(first));
    return (iwm || wma) ? 2 : 1;
}

std::int64_t LinearLeastSquaresStep(double* matrix, double* gradient, double* step, double* diagonal,
                                    const RegressorSource& source, const EntryArray<double>& residuals,
                                    std::int64_t m, double* row, const EntryRange& range) {
    return SolveLeastSquaresExtended(matrix, gradient, step, diagonal, source, residuals, m, row, range, nullptr);
}

int LinearGradient(double* gradient, const RegressorSource& source, const EntryArray<double>& residuals,
                   std::int64_t m, double* row, const EntryRange& range) {
    AccumulateXtVector(gradient, source, m, row, range, residuals);
    return 1;
}

namespace {
// Z'X over the entries both sources accept, and Z'u less the centring for each used entry.
void InstrumentMoments(const RegressorSource* sourceX, const EntryArray<double>& residuals, std::int64_t m,
                       double* row, const EntryRange& range, RegressionWork& w) {
    // Without a regressor source the earlier Z'X stays in place; only Z'u is replaced.
    if (sourceX) AccumulateCrossProductsOfTwo(w.ZX, w.source, w.n, w.row, *sourceX, m, row, range);
    const std::int64_t used = AccumulateXtVector(w.Zu, w.source, w.n, w.row, range, residuals);
    // The centring is per entry, so it is multiplied by the number of entries used: 0.5 over 100
    // entries takes 50 off the sum.
    if (w.centring)
        for (std::int64_t i = 0; i < w.n; ++i) w.Zu[i] -= static_cast<double>(used) * w.centring[i];
}
// gradient = (Z'X)' W Z'u.
void InstrumentGradientFromMoments(double* gradient, RegressionWork& w) {
    MulPackedVec(w.W, w.Zu, w.work, w.n);
    MulMatTransVec(w.ZX, w.work, gradient, w.n, w.m);
}
}  // namespace

// With g = X'Z W Z'u, the step is (X'Z W Z'X)^-1 g. The result is the rank found in the inversion,
// which the caller can compare with m.
std::int64_t InstrumentLeastSquaresStep(double* matrix, double* gradient, double* step, double* diagonal,
                                        const RegressorSource& source, const EntryArray<double>& residuals,
                                        std::int64_t m, double* row, const EntryRange& range, RegressionWork& w) {
    InstrumentMoments(&source, residuals, m, row, range, w);
    MulPackedMat(w.W, w.ZX, w.WZX, w.n, m);
    PackedCrossProduct(w.ZX, w.WZX, matrix, w.n, m);
    // The diagonal has to be saved here, because the inversion below overwrites the matrix.
    if (diagonal)
        for (std::int64_t i = 0; i < m; ++i) diagonal[i] = matrix[i * (i + 1) / 2 + i];
    const std::int64_t rank = FactorInvertPacked(matrix, m, kCholInverse, nullptr, nullptr);
    InstrumentGradientFromMoments(gradient, w);
    MulPackedVec(matrix, gradient, step, m);
    return rank;
}

// Accumulates both moments afresh, so no earlier step is needed, but W must already be set.
int InstrumentGradient(double* gradient, const RegressorSource& source, const EntryArray<double>& residuals,
                       std::int64_t m, double* row, const EntryRange& range, RegressionWork& w) {
    InstrumentMoments(&source, residuals, m, row, range, w);
    InstrumentGradientFromMoments(gradient, w);
    return 1;
}

// Gives u'Z W Z'u at these residuals. It leaves the new Z'u in the work area, where JStatistic
// reads it.
double RegressionWork::MomentCriterion(const EntryArray<double>& residuals, const EntryRange& range, RegressionWork& w) {
    InstrumentMoments(nullptr, residuals, w.m, w.rowM, range, w);
    return QuadFormPacked(w.W, w.Zu, w.n);
}

// Rows come from the callback instead of series columns, so the element fetcher set by Init is
// cleared. Both dimensions are n. The callback data, the options and the range's mask are held by
// pointer and must stay alive while the work area is used.
void RegressionWork::InitRowSource(RegressionWork& work, std::int64_t n,
                                   void (*rowFn)(Entry entry, double* row, std::int64_t n, void* data), void* data,
                                   const EntryRange& range, CovarianceOptions* options) {
    Init(work, n, n);
    work.source.element = nullptr;
    work.source.rowFn = rowFn;
    work.source.rowData = data;
    if (range.mask) {
        work.source.exclude = MaskExclusion;
        work.source.exclusionData = const_cast<EntryArray<std::int32_t>*>(&range.mask);
    }
    work.options = options;
}

// Clustering takes precedence over score products, and the lag window is the remaining case. The
// options must be set, since the variant is read from them.
std::int64_t RegressionWork::MiddleMatrix(const EntryArray<double>& residuals, RegressionWork& w, const EntryRange& range) {
    if (w.options->variant & kVariantClustered) return AccumulateClusteredCovariance(w.S, residuals, w, 0, range);
    if (w.options->variant & kVariantScores) return AccumulateRobustCovariance(w.S, residuals, w, 0, range);
    return AccumulateLagWindowCovariance(w.S, residuals, w, 0, range);
}

namespace {
// The packed symmetric part of S (packed already when the weights are symmetric).
const double* SymmetricMiddle(RegressionWork& w) {
    // Otherwise S is a full n x n matrix stored by columns, and it is averaged with its transpose:
    // off-diagonal entries 3 and 5 both become 4. The result lies in packedScratch, so the next
    // such call overwrites it.
    const bool packed = (w.options->variant & kVariantClustered) || w.options->symmetric;
    if (packed) return w.S;
    const std::int64_t n = w.n;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j)
            w.packedScratch[i * (i + 1) / 2 + j] = 0.5 * (w.S[i + j * n] + w.S[j + i * n]);
    return w.packedScratch;
}
}  // namespace

// Forms A S A. The caller must have pointed w.A at the packed n x n matrix beforehand, as Init
// does not allocate it.
void RegressionWork::SandwichCovariance(double* covariance, const EntryArray<double>& residuals, const void*,
                                        const EntryRange& range, RegressionWork& w) {
    MiddleMatrix(residuals, w, range);
    const double* S = SymmetricMiddle(w);
    MulPackedSandwich(S, w.A, covariance, w.n);
}

void RegressionWork::InstrumentSandwichCovariance(double* covariance, const EntryArray<double>& residuals,
                                                  const RegressorSource& sourceX, const EntryRange& range,
                                                  RegressionWork& w, bool recomputeZX) {
    MiddleMatrix(residuals, w, range);
    // Recomputing can be skipped when Z'X in the work area already belongs to the current
    // regressors.
    if (recomputeZX) AccumulateCrossProductsOfTwo(w.ZX, w.source, w.n, w.row, sourceX, w.m, w.rowM, range);
    GmmSandwich(w, w.A, covariance);
}

// With P = W Z'X A, the covariance is P'SP. WZX and the first n x m scratch matrix are
// overwritten.
void RegressionWork::GmmSandwich(RegressionWork& w, const double* A, double* covariance) {
    const double* S = SymmetricMiddle(w);
    MulPackedMat(w.W, w.ZX, w.WZX, w.n, w.m);
    double* P = w.scratchNM[0];
    MulMatPacked(w.WZX, A, P, w.n, w.m);
    PackedAtSA(S, P, covariance, nullptr, w.n, w.m);
}

double RegressionWork::JStatistic(RegressionWork& w) {
    const std::int64_t n = w.n;
    const double* S = SymmetricMiddle(w);
    MulPackedMat(w.W, w.ZX, w.WZX, n, w.m);
    double* P = w.scratchNM[0];
    MulMatPacked(w.WZX, w.A, P, n, w.m);
    std::vector<double> M(static_cast<std::size_t>(n * n)), V(static_cast<std::size_t>(PackedSize(n)));
    // M = Z'X A X'Z W - I. When A is the inverse of X'Z W Z'X, M times Z'X is zero, so V = M S M'
    // loses the directions the coefficients absorb: with n = 3 and m = 1 its rank is at most 2.
    // The sign of M cancels in V.
    MulMatMatTrans(w.ZX, P, M.data(), n, w.m, n);
    for (std::int64_t i = 0; i < n; ++i) M[static_cast<std::size_t>(i + i * n)] -= 1.0;
    PackedASAt(S, M.data(), V.data(), nullptr, n, n);
    FactorInvertPacked(V.data(), n, kCholInverseStrict, nullptr, S);
    return QuadFormPacked(V.data(), w.Zu, n);
}

// Finds the probability that a quadratic form in normal variables exceeds value. N = W - W Z'X A
// X'Z W is the weight left after estimation, and with S = LL' the form in standard normals has the
// matrix L'NL. If S is the inverse of W, A the inverse of X'Z W Z'X and Z'X has full column rank,
// this is the chi-squared tail with n - m degrees of freedom, 3 for n = 5 and m = 2.
double RegressionWork::JSignificance(RegressionWork& w, double value) {
    const std::int64_t n = w.n;
    MulPackedMat(w.W, w.ZX, w.WZX, n, w.m);
    std::vector<double> N(static_cast<std::size_t>(PackedSize(n))), L(static_cast<std::size_t>(PackedSize(n))),
        Q(static_cast<std::size_t>(PackedSize(n)));
    PackedASAt(w.A, w.WZX, N.data(), nullptr, n, w.m);
    for (std::int64_t i = 0; i < PackedSize(n); ++i) N[static_cast<std::size_t>(i)] = w.W[i] - N[static_cast<std::size_t>(i)];
    const double* S = SymmetricMiddle(w);
    // S is copied because the factorization works in place and the work area's matrix must
    // survive.
    for (std::int64_t i = 0; i < PackedSize(n); ++i) L[static_cast<std::size_t>(i)] = S[i];
    FactorInvertPacked(L.data(), n, kCholFactor, nullptr, nullptr);
    PackedLowerCongruence(L.data(), N.data(), Q.data(), n);
    return 1.0 - QuadFormDistribution(Q.data(), n, value);
}

// Computes s'S^-1 s for the mean score s as the squared length of L^-1 s, where S = LL'. For n =
// 1, S = 4 and s = 6, L^-1 is 0.5, y is 3 and the result 9, which equals 36 / 4. Without a mean
// score the result is missing.
double RegressionWork::MeanScoreStatistic(RegressionWork& w) {
    const std::int64_t n = w.n;
    if (!w.meanScore) return MissingValue;
    std::vector<double> L(static_cast<std::size_t>(PackedSize(n))), y(static_cast<std::size_t>(n));
    const double* S = SymmetricMiddle(w);
    for (std::int64_t i = 0; i < PackedSize(n); ++i) L[static_cast<std::size_t>(i)] = S[i];
    FactorInvertPacked(L.data(), n, kCholInvertFactor, nullptr, nullptr);
    MulPackedLowerVec(L.data(), w.meanScore, y.data(), n);
    double sum = 0.0;
    for (double v : y) sum += v * v;
    return sum;
}
