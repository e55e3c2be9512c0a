// The results record of an estimation instruction, its publication as reserved variables,
// and the last-regression store that tests, LINREG(LAST) and CREATE read.
//
// A record lives in the estimator's frame; its arrays are temporary. Publishing with flag
// 0x40 copies it into the store, whose arrays are permanent. Pointers into temporary
// memory (the source, the range's mask, SPREAD and WEIGHT arrays, the cluster values) are
// never carried into the store: it keeps the range ends and the mask as a skip list.
#pragma once
#include <cstdint>

#include "core/entryrange.h"
#include "regression/covariance.h"
#include "sources/linreg/linreg.h"

class SERIES;
class EQUATION;
class FRML;

// The bytes of one term label.
inline constexpr std::int64_t kTermLabelBytes = 33;

// Bits of the flags word.
inline constexpr int kResultCoefficients = 0x02;
inline constexpr int kResultTestable = 0x08;
inline constexpr int kResultLinear = 0x10;
inline constexpr int kResultProjectable = 0x20;
inline constexpr int kResultLinearFamily = 63;

// Publication flags.
inline constexpr int kPublishCoefficients = 0x01;
inline constexpr int kPublishVariance = 0x02;
inline constexpr int kPublishCounts = 0x04;
inline constexpr int kPublishMask = 0x08;
inline constexpr int kPublishStdErrors = 0x20;
inline constexpr int kPublishSaveLast = 0x40;
inline constexpr int kPublishStandard = 111;

struct RegResults {
    int flags = 0;
    char* labels = nullptr;          // total x kTermLabelBytes
    double* covariance = nullptr;    // packed total x total
    double* coefficients = nullptr;  // total
    double** coefficientPointers = nullptr;
    RegressorTerm* terms = nullptr;  // total
    double* tstats = nullptr;
    double* stderrs = nullptr;
    EntryArray<double> savedResiduals;
    Entry* savedMask = nullptr;  // skip list (store only)
    RegressorSource source;
    ColumnData* columns = nullptr;
    double* row = nullptr;
    double* second = nullptr;
    EntryArray<double> dependentData;
    EntryRange range;
    double residualVariance = 0.0;
    double rss = 0.0;
    double sigmaSquared = 0.0;
    double dependentSum = 0.0;
    double dependentSumSquares = 0.0;
    double residualSum = 0.0;
    double logSpreadSum = 0.0;
    double weightSum = 0.0;
    double jStatistic = 0.0;
    double jDegrees = 0.0;
    double jSignificance = 0.0;
    int jKind = 0;
    double functionValue = 0.0;
    double logLikelihood = 0.0;
    SERIES* dependent = nullptr;
    std::int64_t total = 0;
    std::int64_t regressors = 0;
    std::int64_t extra = 0;
    std::int64_t freeParameters = 0;
    std::int64_t usable = 0;
    std::int64_t missing = 0;
    std::int64_t degreesOfFreedom = 0;
    std::int64_t rankAdjustment = 0;
    std::int64_t dfCorrection = 0;
    int statisticForm = 1;
    int concentrated = 0;
    int leastSquares = 0;
    int hasCovariance = 0;
    int noPrint = 0;
    int allocation[2] = {0, 0};
    CovarianceOptions covOptions;
    RegressorTerm* savedEquationTerms = nullptr;
    double* savedEquationCoefficients = nullptr;
    std::int64_t savedEquationCount = 0;
    std::int64_t capacity = 0;  // the store's array capacity

    // With regressors set: the extra and total counts and every array in the current
    // temporary pool (coefficients, covariance, errors and t-statistics zeroed).
    static int AllocateTemp(RegResults& r, std::int64_t extraCount);
    // Restates results on encoded regressors in their underlying terms (the last
    // `trailing` coefficients are no terms and stay as they are): the terms become the
    // distinct underlying ones, b' = W'b and V' = W'VW with W the weights of each old
    // coefficient on the new ones. The arrays are made anew in the temporary pool.
    // Nothing changes when no term is encoded.
    static void UnravelEncodedTerms(RegResults& r, std::int64_t trailing);
    // Standard errors and t-statistics of the n regressors; %STDERRS and %TSTATS.
    static void SetStdErrorsAndTStats(RegResults& r);
    static void SetReservedVariables(RegResults& r, bool showCovariance, int flags);
    static void SaveAsLast(const RegResults& r);
    // The caller copied the store's record into r (CopyLastRecord); the arrays are made
    // temporary and filled from the store.
    static void LoadLast(RegResults& r);
    // The covariance report of the coefficients (the VCV option).
    static void ShowCoefficientCovariance(RegResults& r);
    // Copies the result into an equation: terms, coefficients, dependent series, the
    // residuals as the equation's own series, the residual variance.
    static void DefineEquation(const RegResults& r, EQUATION* equation, const EntryArray<double>& residuals);
};

// The standard error of a coefficient from its variance: 0 for a coefficient the rank
// test zeroed (no variance, or one negligible beside the coefficient), missing when the
// variance or the coefficient is (an overflow included). The t-statistic of a coefficient:
// missing with a zero standard error, and when either is missing.
double CoefficientStdError(double variance, double coefficient);
double CoefficientTStat(double coefficient, double stdError);

// The last-regression store.
RegResults& LastRegression();
// Keeps an equation's n terms and coefficients with the last regression (for estimators
// whose coefficients are not those of the terms of their fitted equation): the store gets
// permanent copies in place of the ones it had.
void SaveLastRegressionTerms(const RegressorTerm* terms, const double* coefficients, std::int64_t n);
// The store's record as a starting point for a results record (arrays not yet copied).
RegResults CopyLastRecord();
// Zeroes the store's flags word, capacity and saved mask (the workspace reset).
void ResetLastRegression();
// Frees the store's arrays and zeroes it; %BETA, %XX, %BETASYS and %XXSYS become empty.
void ReleaseLastRegression();

// %RESIDS receives the residuals over the range; with a target series (parameter 4 of an
// estimator) that series too, labelled "R_" and the dependent series' label when it has no
// label of its own.
void StoreResiduals(const EntryArray<double>& residuals, const EntryRange& range, SERIES* target,
                    const SERIES* dependent);
// The outputs of a linear fit after its publication: the equation defined from it and the
// formula built from it (each when not null), the residuals (StoreResiduals), and the
// coefficients in entries 1 to n of the coefficient series when one is given.
void StoreLinearOutputs(const RegResults& r, const EntryArray<double>& residuals, EQUATION* equation,
                        FRML* formula, SERIES* residualTarget, SERIES* coefficientTarget);
