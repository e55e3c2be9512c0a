// GARCH models: the state of one estimation, the layout of its parameter vector and the
// likelihood functions of the univariate and multivariate forms.
//
// Notation: n dependent variables, m = n(n+1)/2, P lags of the variances, Q lags of the
// residual products. Symmetric matrices are packed, lower triangle by rows: element (i,j),
// j <= i, at i(i+1)/2 + j (from 0). The lag stores hold one block per entry, addressed by
// entry from `base` = start - max(P, Q), so the presample needs no special case.
//
// A likelihood function returns minus the log likelihood, or MissingValue for a point
// that cannot be used (a variance matrix that is not positive definite, a shape out of
// range); it never raises an error.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "numeric/machine.h"
#include "sources/linreg/linreg.h"

class MATRIX;
struct ExpressionCode;

// Multivariate forms, in the order of the MV choice.
enum GarchForm {
    kGarchStandard = 1, kGarchBekk, kGarchDiagonal, kGarchCC, kGarchDcc, kGarchVech, kGarchAdcc, kGarchEwma,
    kGarchTbekk, kGarchDbekk, kGarchCholeski
};
// Variance functions of the variance family, in the order of the VARIANCES choice.
enum GarchVariances { kVariancesSimple = 1, kVariancesVarma, kVariancesExponential, kVariancesSpillover };
enum GarchDistribution { kDistNormal = 1, kDistT, kDistGed };
enum GarchIntegrated { kIgarchNone = 0, kIgarchNoDrift = 1, kIgarchDrift = 2 };
enum GarchMeanTerm { kMeanData = 0, kMeanVariance, kMeanMovingAverage };

// Block layouts: 0 empty, 1 packed symmetric (m), 2 diagonal (n), 3 full n x n by rows,
// 4 lower triangular by rows (m), 6 m x m VECH block by rows.
std::int64_t GarchBlockCount(int kind, std::int64_t n);

struct GarchState;
using GarchLikelihoodFn = double (*)(const double* x, double* out, GarchState& s);
using GarchVarianceFn = bool (*)(const double* x, Entry t, GarchState& s);

struct GarchState {
    std::int64_t n = 1, m = 1, p = 1, q = 1;
    Entry start = 0, end = -1, base = 0;
    int form = kGarchStandard;  // kGarchStandard for n = 1
    int variances = kVariancesSimple;
    bool univariate = true;
    bool varianceFamily = false;
    bool exponential = false;  // E-GARCH (univariate) or exponential variances
    bool asymmetric = false;
    bool condition = false;    // the first Q entries stay out of the sum
    bool meanOnly = true;      // one mean constant per variable
    int igarch = kIgarchNone;
    int distribution = kDistNormal;
    bool shapeEstimated = false;
    double shapeFixed = 0.0;

    int cKind = 2, aKind = 2, bKind = 2, dKind = 2;
    std::int64_t cCount = 1, aCount = 1, bCount = 1, dCount = 1;
    std::int64_t nMeanParams = 0, meanTerms = 0, nXreg = 0, nExtra = 0, nParams = 0;
    std::int64_t cStart = 0, aStart = 0, bStart = 0, dStart = 0, xStart = 0, extraStart = 0, shapeIndex = -1;

    // Data, by entry from start: the dependent variables, the mean and variance regressors.
    std::vector<std::vector<double>> y;         // n
    std::vector<std::vector<double>> meanX;     // meanTerms
    // The mean of each variable: its first column of meanX, its number of terms and the
    // position of its first coefficient (a shared list of regressors: the same columns for
    // every variable and the coefficients in blocks; a model: each equation's own terms
    // and coefficients in turn).
    std::vector<std::int64_t> termFirst, termCount, coefficientFirst;  // n
    // Mean terms on the work series (by column of meanX, empty when there are none): the
    // variance h_(t-lag) of the univariate model, or the variable's own residual
    // u_(t-lag) (0 before the start); their columns of meanX are not read.
    std::vector<int> termWork;  // kMeanData, kMeanVariance, kMeanMovingAverage
    std::vector<Entry> termLag;
    std::int64_t varianceLags = 0;  // the largest lag of a variance term
    std::vector<std::vector<double>> varX;      // nXreg
    std::vector<double> signs;                  // SIG, n values, or empty
    std::vector<double> presample;              // Sigma0 (packed m)

    // Work stores.
    std::vector<double> lagH, lagUU, lagAsym;   // blocks of m by entry from base
    std::vector<std::vector<double>> resid;     // per variable, by entry from start
    std::vector<double> x;                      // the point being evaluated, restricted
    std::vector<double> u, hWork, dccQ, square1, square2;
    std::vector<double> forms;                  // the univariate u_t^2 / h_t, by entry from start
    GarchLikelihoodFn likelihood = nullptr;
    GarchVarianceFn varianceFn = nullptr;

    // Expressions run once per evaluation, after H_t and after u_t at each entry.
    ExpressionCode* startCode = nullptr;
    ExpressionCode* hAdjust = nullptr;
    ExpressionCode* uAdjust = nullptr;

    // Output targets of the evaluations (empty when not asked).
    EntryArray<double> hSeries, residSeries;
    std::vector<EntryArray<double>> rse;  // n
    std::vector<EntryArray<double>> mvh;  // m, element (i,j) of H at SymIndex(i, j)
    // The arrays of the series of arrays that receive H_t (n x n symmetric) and u_t (n),
    // by entry from start.
    std::vector<MATRIX*> hMatrices, rVectors;

    double* H(Entry t) { return lagH.data() + (t - base) * m; }
    double* UU(Entry t) { return lagUU.data() + (t - base) * m; }
    double* Asym(Entry t) { return lagAsym.data() + (t - base) * m; }
    double Shape(const double* x) const { return shapeEstimated ? x[shapeIndex] : shapeFixed; }
    // Whether entry t's density enters the sum.
    bool Counted(Entry t) const {
        return !(condition && t < start + q && (univariate || form == kGarchStandard || form == kGarchEwma));
    }
};


// Sizes the stores and picks the likelihood (and variance) function from the form; the
// block kinds, counts and positions must be set.
void PrepareGarchState(GarchState& s);

// The integrated restriction: for every variance element the last ARCH coefficient (or,
// without ARCH lags, the last GARCH coefficient) takes 1 minus the other coefficients of
// that element. position[k] gives the parameter restricted for element k, others[k] the
// parameters it is restricted against.
struct IgarchLink {
    std::int64_t restricted = 0;
    std::vector<std::int64_t> others;
};
// Position of element (i, j) of a packed symmetric matrix, in either order.
inline std::int64_t SymIndex(std::int64_t i, std::int64_t j) {
    return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
}

// The n x n matrix (by rows) of a lag block of the BEKK forms: the transpose of the
// labelled matrix for full blocks (kind 3), the lower triangle (kind 4), or the diagonal.
void GarchBekkMatrix(double* M, const double* block, int kind, std::int64_t n);
// H += M S M' with M n x n by rows and S, H packed; work holds n x n values.
void AddPackedSandwich(double* H, const double* M, const double* S, std::int64_t n, double* work);

std::vector<IgarchLink> IgarchLinks(const GarchState& s);
void ApplyIgarchRestriction(double* x, const GarchState& s);

// The log density of entry t from H (packed, copied before it is factorised) and s.u.
double GarchLogDensity(const double* H, const double* x, GarchState& s);
// The normal log density of a residual u of variance h > 0.
inline double UnivariateNormalLogDensity(double h, double u) {
    return -kLogSqrt2Pi - (std::log(h) + u * u / h) / 2.0;
}

// Derivatives of a univariate entry's log density with respect to h, u and the shape.
struct GarchDensityDerivatives {
    double h = 0.0, u = 0.0, shape = 0.0;
};
GarchDensityDerivatives UnivariateDensityDerivatives(double u, double h, double shape, int distribution);

// The scores of the univariate model (without E-GARCH), formed in its likelihood pass.
// The caller gives per parameter the scores' storage (one value per entry from start)
// and, where it wants the gradient of minus the log likelihood summed too, its storage;
// the rest is the work of the derivative recursions.
struct GarchUnivariateScores {
    std::vector<double*> scores;
    double* gradient = nullptr;
    std::vector<double> dh, duu, dasym, du, units;
};

// The objective handed to the optimiser: minus the log likelihood at the point (after the
// integrated restriction), per-entry log densities into out when not null.
double GarchEvaluate(const double* point, double* out, GarchState& s);
// The same for the univariate model without E-GARCH, with every entry's scores (missing
// where its density cannot be used) and, when d.gradient is set, minus their sum over the
// counted entries.
double GarchEvaluateWithScores(const double* point, GarchState& s, GarchUnivariateScores& d);
