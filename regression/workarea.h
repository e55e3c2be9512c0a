// The regression work area of a single-equation estimator: its own regressor source (the
// regressors, or the instruments of instrumental-variables and GMM estimation), row
// buffers, the weight matrix and the matrices of the instrumental-variables algebra; the
// least-squares and instrumental-variables steps; sandwich covariances from the middle
// matrix S; the overidentification (J) statistic and its significance.
//
// Notation: n own columns z, m columns x of a second source, W the packed n x n weight
// matrix, Z'X the n x m cross products, Z'u the n-vector, A the packed m x m inverse of the
// estimator's cross-product (or Hessian) matrix.
#pragma once
#include <cstdint>

#include "core/entryrange.h"
#include "regression/covariance.h"
#include "sources/linreg/linreg.h"

class MATRIX;

struct RegressionWork {
    std::int64_t n = 0;
    std::int64_t rank = 0;
    RegressorSource source;
    ColumnData* columns = nullptr;  // n
    double* row = nullptr;          // n
    double* packed = nullptr;       // n(n+1)/2: own cross products, then W
    double* scratch = nullptr;      // n x n
    std::int64_t m = 0;
    double* rowM = nullptr;         // m
    double* A = nullptr;            // packed m x m, supplied by the caller
    std::int64_t n2 = 0;
    double* W = nullptr;
    double* ZX = nullptr;           // n x m
    double* WZX = nullptr;          // n x m
    double* Zu = nullptr;           // n
    double* work = nullptr;         // n
    double* centring = nullptr;     // n or null (ZUM)
    double* meanScore = nullptr;    // n or null (CENTER)
    double* scratchNM[2] = {nullptr, nullptr};
    double* S = nullptr;            // n x n room (packed when the weights are symmetric)
    double* packedScratch = nullptr;
    CovarianceOptions* options = nullptr;
    double* rowLag = nullptr;       // n: the second row buffer of the covariance variants

    // Allocates the buffers from the current temporary pool; the source reads the columns
    // through FetchSeriesElement, with no exclusion until the weight matrix is set up.
    static void Init(RegressionWork& work, std::int64_t n, std::int64_t m);
    // Init for n own columns (and m = n) whose rows come from a row callback alone (the
    // scores or moments of a system estimator), the range's mask as exclusion and the
    // given covariance options.
    static void InitRowSource(RegressionWork& work, std::int64_t n,
                              void (*rowFn)(Entry entry, double* row, std::int64_t n, void* data), void* data,
                              const EntryRange& range, CovarianceOptions* options);
    // W from IWM (inverted), WMA (as given) or (Z'Z)^-1 over the range; warning 1410 when
    // the rank is below n. Returns 2 when a matrix was supplied, else 1.
    static int InvertCrossProducts(RegressionWork& work, MATRIX* wma, MATRIX* iwm, const EntryRange& range);
    // Fills the mean-score vector: sum of w g / sum of w, g the score less the centring.
    static void MeanScore(const EntryArray<double>& residuals, RegressionWork& work, const EntryRange& range);
    static double MomentCriterion(const EntryArray<double>& residuals, const EntryRange& range, RegressionWork& work);
    // A S A with S from the variant the options select.
    static void SandwichCovariance(double* covariance, const EntryArray<double>& residuals, const void* ignored,
                                   const EntryRange& range, RegressionWork& work);
    static void InstrumentSandwichCovariance(double* covariance, const EntryArray<double>& residuals,
                                             const RegressorSource& sourceX, const EntryRange& range,
                                             RegressionWork& work, bool recomputeZX);
    // covariance = P'S P with P = W Z'X A.
    static void GmmSandwich(RegressionWork& work, const double* A, double* covariance);
    static double JStatistic(RegressionWork& work);
    static double JSignificance(RegressionWork& work, double value);
    static double MeanScoreStatistic(RegressionWork& work);
    // The middle matrix by the options' variant (flags 0); the count of entries.
    static std::int64_t MiddleMatrix(const EntryArray<double>& residuals, RegressionWork& work,
                                     const EntryRange& range);
};

// Step callbacks of the Gauss-Newton style estimators: matrix ((X'X)^-1 or the
// instrument form's inverse), gradient, step, diagonal (may be null). Return the rank.
std::int64_t LinearLeastSquaresStep(double* matrix, double* gradient, double* step, double* diagonal,
                                    const RegressorSource& source, const EntryArray<double>& residuals,
                                    std::int64_t m, double* row, const EntryRange& range);
std::int64_t InstrumentLeastSquaresStep(double* matrix, double* gradient, double* step, double* diagonal,
                                        const RegressorSource& source, const EntryArray<double>& residuals,
                                        std::int64_t m, double* row, const EntryRange& range,
                                        RegressionWork& work);
int LinearGradient(double* gradient, const RegressorSource& source, const EntryArray<double>& residuals,
                   std::int64_t m, double* row, const EntryRange& range);
int InstrumentGradient(double* gradient, const RegressorSource& source, const EntryArray<double>& residuals,
                       std::int64_t m, double* row, const EntryRange& range, RegressionWork& work);
