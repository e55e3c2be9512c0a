// The one system definition of the workspace: a vector autoregression (VARIABLES, LAGS,
// deterministic terms) or a list of existing equations, opened by SYSTEM and completed by
// END(SYSTEM), then estimated by ESTIMATE.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "regression/regresults.h"

class EQUATION;
class MATRIX;
class SPREADREPORT;
class MODEL;
class SERIES;

// Kinds of prior (SPECIFY) and of its lag decay.
inline constexpr int kPriorNone = 0, kPriorSymmetric = 1, kPriorGeneral = 2, kPriorCircular = 3, kPriorFull = 4;
inline constexpr int kPriorHarmonic = 1, kPriorGeometric = 2;

struct SystemDefinition {
    int stage = 0;        // 0 none, 1 open, 2 variables given, 3 complete
    int kalmanState = 0;  // 0 impossible, 1 not yet valid, 2 valid
    int isVar = 0;
    std::vector<EQUATION*> equations;
    std::vector<SERIES*> variables;
    std::vector<std::int64_t> lags;
    std::vector<std::int64_t> deterministicList;  // the words of a parsed regressor list
    std::int64_t deterministicTermCount = 0;
    std::int64_t termsPerEquation = 0;
    MODEL* model = nullptr;
    int ectFlag = 0;
    std::vector<EQUATION*> ectEquations;  // the error-correction relations
    Entry rangeStart = kNotGiven;  // the range of the latest estimation
    Entry rangeEnd = kNotGiven;
    // The coefficient covariance of each equation (packed, (X'X)^-1 with the variances
    // concentrated out), which KALMAN updates; one shared by all equations of a vector
    // autoregression.
    std::vector<std::vector<double>> covariances;
    // TVARYING: the per-entry covariance of the drift of each equation's coefficients
    // (symmetric arrays, null where a named array does not exist), added to the
    // coefficient covariance before each KALMAN step; one alone serves a system sharing
    // one coefficient covariance.
    std::vector<MATRIX*> drift;
    // KFSET: the symmetric arrays that show each coefficient covariance to the program
    // (null where a named array does not exist); ESTIMATE and KALMAN write them, and
    // KALMAN starts from what they hold. LIK's array: per equation the sums of log e
    // and v^2/e over the KALMAN steps (2 rows, one column per equation).
    std::vector<MATRIX*> kfset;
    MATRIX* likelihood = nullptr;
    // KFSET's variances: concentrated out of the estimates (the default), or known, one
    // constant per equation or one series per equation read at each entry. With known
    // variances each equation keeps its own coefficient covariance, its variance times
    // (X'X)^-1, and the reports test with the normal and chi-squared distributions.
    int varianceConcentrated = 1;
    int varianceConstant = 1;
    std::vector<double> varianceValues;
    std::vector<SERIES*> varianceSeries;
    // SYSTEM(CMOM): the equations of a list share one cross-product matrix of all their
    // series.
    int crossMomentSwitch = 0;

    // The prior of SPECIFY, which makes ESTIMATE use mixed estimation.
    int priorType = kPriorNone;
    int priorPrint = 1;
    int priorScale = 1;  // a full matrix scaled by the residual scales
    int lagDecay = kPriorHarmonic;
    double tightness = 0.2;
    double decay = 0.0;
    std::vector<double> priorWeights;  // f(i, j), variable j in equation i, at i + j * variables
    std::vector<double> priorMeans;    // the prior mean of each equation's own first lag
    std::vector<double> fullPrior;     // the dummy weights of a full prior, fullRows x fullColumns
    std::int64_t fullRows = 0, fullColumns = 0;
    double PriorWeight(std::int64_t i, std::int64_t j) const {
        return priorWeights[static_cast<std::size_t>(i + j * static_cast<std::int64_t>(variables.size()))];
    }
};

// The system being defined, the workspace's (core/state.h): a workspace reset forgets it.
SystemDefinition& TheSystem();
// The system becomes the members of the model, complete, without sequential updating.
void SystemFromModel(MODEL* model);
// The coefficient covariances into the KFSET arrays there are.
void ShowCovariances(SystemDefinition& s);
// True when all the equations share one coefficient covariance: a vector autoregression
// without a prior, with at most one drift array and with its variances concentrated out.
bool SharesOneCovariance(const SystemDefinition& s);
// True when KFSET made the equations' variances known.
bool KnownVariances(const SystemDefinition& s);
// The known variance of equation i at entry t (the series' value there; the constant of
// the equation whatever t); 1 for a variance series without an entry (t = kNotGiven).
double KnownVariance(const SystemDefinition& s, std::int64_t i, Entry t);

// One equation's least squares over the range: P = (X'WX)^-1 (rank-deficient pivots
// zeroed), the coefficients, and the residuals and dependent values by entry (residuals
// missing where the entry is not usable).
struct EquationFit {
    std::vector<double> P;
    std::vector<double> b;
    EntryArray<double> residuals;
    EntryArray<double> dependent;
    long rank = 0;
};
EquationFit FitEquation(const EQUATION* equation, const EntryRange& range);

// Reports equation i of the system (the header and observation lines with the first;
// the term labels given, else made from the terms),
// with its F-tests when asked, and gives the equation its coefficients, variance and
// residuals. Returns the results record of the equation.
// With known variances (testMode 2) the covariance is taken as it is, the degrees of
// freedom are the usable entries and the tests are normal and chi-squared.
RegResults ReportSystemEquation(SPREADREPORT& report, const SystemDefinition& s, std::int64_t i, const EquationFit& fit,
                                const EntryRange& range, std::int64_t dfc, bool print, bool fTests, const char* method,
                                const char* labels = nullptr, int testMode = 1);
// The coefficient history: coefficient k into series k of the array at the entry.
void StoreCoefficientHistory(MATRIX* history, const std::vector<double>& b, Entry t);
// The coefficients in entries 1..n of the series.
void StoreCoefficientSeries(SERIES* target, const std::vector<double>& b);
// %VARLAGSUMS, %BETASYS and the COEFFS array (when given).
void PublishSystemCoefficients(const SystemDefinition& s, MATRIX* coe);
