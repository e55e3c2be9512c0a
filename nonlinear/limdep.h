// What the maximum-likelihood estimators of binary and limited dependent variables share:
// the regressors and dependent series from the card or an equation, the estimation range
// and its mask, the robust covariance from score rows, the convergence report and the
// publication of the iteration results.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/entryarray.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/view.h"
#include "nonlinear/indexmodel.h"
#include "nonlinear/optiongroups.h"
#include "regression/optiongroups.h"
#include "regression/regout.h"
#include "regression/regresults.h"

class SERIES;
class EQUATION;
struct MATRIX;

// The options every likelihood estimator has, in its first slots: each instruction joins
// its own after them (JoinOptions(kLikelihoodOptions, own)), so that these indices hold
// in every one.
inline constexpr OptionDescriptor kLikelihoodOwnOptions[] = {
    {"ENT", OptionKind::Integer, 0, nullptr, 0},
    {"INITIAL", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"UNR", OptionKind::Switch, 0, nullptr, 0},
};
inline constexpr auto kLikelihoodOptions =
    JoinOptions(kLikelihoodOwnOptions, kOptimizerNoPreliminaryGroup, kSmplGroup, kRobustGroup);
inline constexpr SampleSlots kLikelihoodSample = SampleOptionSlots(kLikelihoodOptions);
inline constexpr CovarianceSlots kLikelihoodCovariance = CovarianceOptionSlots(kLikelihoodOptions);
constexpr auto kOptEnt = OptionIndex(kLikelihoodOptions, "ENT");
constexpr auto kOptIte = OptionIndex(kLikelihoodOptions, "ITERATIONS");
constexpr auto kOptTra = OptionIndex(kLikelihoodOptions, "TRACE");
constexpr auto kOptPri = OptionIndex(kLikelihoodOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kLikelihoodOptions, "VCV");
constexpr auto kOptIni = OptionIndex(kLikelihoodOptions, "INITIAL");
constexpr auto kOptUnr = OptionIndex(kLikelihoodOptions, "UNR");
constexpr auto kOptCvcrit = OptionIndex(kLikelihoodOptions, "CVCRIT");
constexpr auto kOptSub = OptionIndex(kLikelihoodOptions, "SUBITERATIONS");

// The equation option of the estimator (the others are the shared ones above).
struct LimdepOptionSlots {
    ObjectOption equation;
};

// Reads the regressors (card or equation) into r with extra additional coefficient slots
// and returns the dependent series; error 403 (who, "depvar") without one.
SERIES* ReadLimdepRegressors(const InstructionView& p, const LimdepOptionSlots& slots, RegResults& r,
                             std::int64_t extra, const char* who);
// The estimation range from parameters 2 and 3, trimmed to the dependent series and the
// terms, with the SMPL mask and the missing entries masked; errors 506, 510 and 511.
// Returns the cluster values (empty without CLUSTER); entries where they are missing are
// masked.
EntryArray<double> SetUpLimdepRange(const InstructionView& p, RegResults& r, SERIES* dependent);
// Error 510 when the range has no usable entry left.
void RequireUsableEntries(const EntryRange& range);

// A source of the regressors' rows over the results' range, with its mask.
RegressorSource TermSource(const RegResults& r);

// The dependent series' values over the range (missing where it cannot be read).
EntryArray<double> DependentValues(SERIES* dependent, const EntryRange& range);

// ROBUST, a lag window, lag weights, LAGS or clusters ask for the robust form.
bool RobustRequested(const InstructionView& p, const EntryArray<double>& clusters);
// cov := H^-1 S H^-1 with S from the score rows of the context (clustered when clusters
// are given, else the lag window of the options) and H^-1 the state's inverse Hessian.
void LimdepRobustCovariance(double* cov, IndexModelContext& context, RegResults& r, const InstructionView& p,
                            const EntryArray<double>& clusters);

// The report's opening: the header with the method "Newton-Raphson", the convergence
// lines, the standard-error note of a robust covariance, the dependent variable and the
// observation lines. The caller adds its statistics lines.
// Without observation lines the caller writes them after the dependent variable.
std::unique_ptr<REGOUT> BeginLimdepReport(RegResults& r, int print, const char* title, const OptimizerState& state, bool robust,
                          bool observationLines = true);
// The coefficient table of the first count coefficients (large-sample significance),
// the report shown when printing, and deleted.
void FinishLimdepReport(std::unique_ptr<REGOUT> report, RegResults& r, std::int64_t count);
// The coefficient table of count coefficients from first with the covariance given
// (packed, count x count) and the labels from first.
void AddLimdepCoefficientTable(REGOUT& report, RegResults& r, std::int64_t first, std::int64_t count,
                               const double* covariance);
// The report shown when printing, and deleted.
void ShowLimdepReport(std::unique_ptr<REGOUT> report);
// %CONVCRIT, %CVCRIT, %ITERS and %CONVERGED from the state.
void PublishConvergence(const OptimizerState& state);
// The estimation of an index model whose callbacks, source and n are set in the context,
// from the shared options (CVCRIT, ITERATIONS, SUBITERATIONS, TRACE, INITIAL and the
// robust ones): the Newton-Raphson iterations, the coefficients into r, and the inverse
// Hessian or, when asked for, the robust covariance. Returns minus the log likelihood;
// robust tells whether the covariance is the robust one.
// Models with parameters beyond the n index coefficients give their count, how many of
// them INITIAL sets (from the first) and the start values of all (null: zeros).
struct IndexModelShape {
    std::int64_t parameters = 0;  // 0: n
    std::int64_t initial = 0;     // 0: n
    const double* start = nullptr;
    bool ownRobust = false;  // the model forms its robust covariance itself after the estimation
};
double EstimateIndexModel(IndexModelContext& context, RegResults& r, const InstructionView& p,
                          const EntryArray<double>& clusters, bool* robust, const IndexModelShape& shape = {});
// The binary probit (context.probit set) and logit terms of the likelihood driver: the
// entry's weighted log probability of the outcome that occurred, and its derivatives.
double BinaryChoiceTerm(double a, double outcome, IndexModelContext& context);
void BinaryChoiceDerivatives(double a, double outcome, IndexModelContext& context, double* out);
// The results fields of a maximum-likelihood index model with count free parameters: the
// flags of a model of regressor terms, large-sample statistics, a covariance, the log
// likelihood and the function value (minus it).
void SetLikelihoodResults(RegResults& r, std::int64_t count, double logLikelihood);
// The generalized residuals of the driver: into the target series over the range (missing
// at the entries not used) when one is given, else into a zeroed temporary array.
EntryArray<double> GeneralizedResidualTarget(SERIES* target, const EntryRange& range);
// Parameter 5: the n coefficients at entries 1 to n.
void StoreCoefficientSeries(SERIES* target, const double* coefficients, std::int64_t n);
