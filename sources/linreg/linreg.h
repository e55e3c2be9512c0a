// The cross-product kernel of the regression engine: regressor terms, the regressor
// source through which every observation loop fetches its rows, and the sums all
// estimators need (X'X, X'Z, X'u, weighted sums of squares, residuals).
//
// The observation rule lives here and nowhere else: an entry of the range is used when the
// source accepts it; a used entry with SPREAD value s and WEIGHT value w (1 when absent)
// enters every sum as its row divided by the square root of s and with weight w, so
// products of two rows carry w/s.
//
// Sums are carried in double-double arithmetic, and the least-squares solve factors the
// normal equations in it too (centred about the means when the regressors include a
// constant column), so that ill-conditioned designs keep the digits a QR factorisation
// would give.
#pragma once
#include <cstdint>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "sources/linreg/ddouble.h"

class SERIES;

// A regressor term: a series at a lag. Its value at entry t is the series' value at
// t - lag (positive lags reach back, negative ones forward).
// One regressor of the cross products: a series at a lag.
struct RegressorTerm {
    SERIES* series;
    Entry lag;
};

// The data of one column of the standard element fetch: the values of a series by entry
// read at t - lag. The constant column (flag set) reads 1 everywhere; an entry outside
// the values reads as missing.
struct ColumnData {
    EntryArray<double> values;
    Entry lag = 0;
    bool constant = false;
    double At(Entry t) const;
};

// The record through which kernels obtain a row of regressors at an entry. Any callback
// may be null.
struct RegressorSource {
    std::int64_t columns = 0;
    void* elementData = nullptr;
    // Non-zero when the entry is to be skipped.
    int (*exclude)(Entry entry, void* data) = nullptr;
    void* exclusionData = nullptr;
    double (*element)(Entry entry, std::int64_t column, void* data, void* extra) = nullptr;
    void* elementExtra = nullptr;
    // May rewrite the whole row after the elements are fetched.
    void (*rowFn)(Entry entry, double* row, std::int64_t n, void* data) = nullptr;
    void* rowData = nullptr;

    // 1 when the entry is used (row filled), 0 when excluded (row untouched).
    int FetchRow(Entry entry, double* row) const;
    // The elements and the row callback without the exclusion test.
    void FillRow(Entry entry, double* row) const;
};

// Standard callbacks: the element of a column (data: a ColumnData array), and the range
// mask test (data: the mask, an EntryArray<std::int32_t>; entries outside it are used).
double FetchSeriesElement(Entry entry, std::int64_t column, void* data, void* extra);
int MaskExclusion(Entry entry, void* data);

// A source over columns with the standard element fetch, and the mask test when the
// range has a mask.
RegressorSource MakeColumnSource(ColumnData* columns, std::int64_t n, const EntryRange& range);

// Flags of AccumulateCrossProducts.
inline constexpr int kCrossCentre = 1;   // about the column means (means array required)
inline constexpr int kCrossAverage = 2;  // divided by the total weight

// The packed n x n cross products of the source's rows over the range (lower triangle by
// rows); means (may be null; required with kCrossCentre) receive the weighted column
// means. Returns the number of used entries.
std::int64_t AccumulateCrossProducts(double* xx, double* means, const RegressorSource& source,
                                     std::int64_t n, double* row, const EntryRange& range, int flags);
// The same in double-double, before rounding.
std::int64_t AccumulateCrossProductsExtended(DDouble* xx, DDouble* means, const RegressorSource& source,
                                             std::int64_t n, double* row, const EntryRange& range,
                                             int flags);
// XZ (nx x nz, column-major) = sum over the entries both sources accept of (w/s) x z'.
std::int64_t AccumulateCrossProductsOfTwo(double* xz, const RegressorSource& sourceX, std::int64_t nx,
                                          double* rowX, const RegressorSource& sourceZ, std::int64_t nz,
                                          double* rowZ, const EntryRange& range);
// Xu (n) = sum of (w/s) u_t x_t over the used entries.
std::int64_t AccumulateXtVector(double* xu, const RegressorSource& source, std::int64_t n, double* row,
                                const EntryRange& range, const EntryArray<double>& u);
// Sum of w x_t^2 / s over the entries whose mask is set (missing values not skipped).
double WeightedSumOfSquares(const EntryArray<double>& x, const EntryRange& range);

// residuals_t = y_t - b'row_t at used entries, missing elsewhere (the dot product is
// compensated).
void ComputeResiduals(const EntryArray<double>& residuals, const EntryArray<double>& y,
                      const RegressorSource& source, const double* coefficients, std::int64_t n,
                      double* row, const EntryRange& range);
void ComputeSourceResiduals(const double* coefficients, const EntryArray<double>& residuals,
                            const EntryArray<double>& y, const RegressorSource& source, std::int64_t n,
                            double* row, const EntryRange& range);
// The dependent value is column n of the row (the source fetches n + 1 columns); it is
// also stored in `dependent` (missing where excluded).
void ComputeResidualsWithDependent(const EntryArray<double>& residuals, const EntryArray<double>& dependent,
                                   const RegressorSource& source, const double* coefficients,
                                   std::int64_t n, double* row, const EntryRange& range);

// Factors the packed symmetric double-double matrix (order n, destroyed) by Cholesky with
// a rank test, and writes the (generalised) inverse rounded to double into inverse
// (packed, may be null). With rhs (n, may be null) the system is solved in place.
// Deficient pivots (at most a relative 1e-20 of their diagonal) are zeroed. Returns the
// rank; firstDeficient (may be null) gets the 1-based first deficient pivot, 0 for none.
std::int64_t InvertCrossProductsExtended(DDouble* packed, std::int64_t n, double* inverse, DDouble* rhs,
                                         std::int64_t* firstDeficient);

// Least squares of u on the source's rows over the range in double-double: inverse
// (packed m x m, (X'X)^-1), gradient (X'u), step ((X'X)^-1 X'u) and the diagonal of X'X
// (may be null). A column that is constant over the used entries is taken out by centring
// the others about their means. Returns the rank; firstDeficient as above. With residuals
// (may be empty) the residuals of the fit are stored there as ComputeResiduals would.
//
// Without SPREAD and WEIGHT the data are read once (straight from the series' storage
// when the range has no mask and the series cover it) into raw sums of products, centred
// afterwards; the centred sums are accumulated again from centred values, and the
// solution refined from residuals, only when the condition of the equations says the
// errors of the raw sums could change a double of the results.
std::int64_t SolveLeastSquaresExtended(double* inverse, double* gradient, double* step, double* diagonal,
                                       const RegressorSource& source, const EntryArray<double>& u,
                                       std::int64_t m, double* row, const EntryRange& range,
                                       std::int64_t* firstDeficient, const EntryArray<double>& residuals = {});
