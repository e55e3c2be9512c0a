// The likelihood driver of index models: models whose log likelihood depends on each
// observation through a linear index a_t = x_t'b of the regressors, plus parameters of the
// model's own (a scale). The model supplies per-entry callbacks; the driver runs them over
// the usable entries, accumulates the gradient and Hessian of the negative log likelihood,
// and runs the Newton-Raphson iterations through the optimiser's step.
//
// After the iterations the driver evaluates the derivatives once more at the estimates,
// so that the covariance, the generalized residuals and the log likelihood reported all
// belong to the estimates, not to the point where the last iteration began.
#pragma once
#include <cstdint>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "nonlinear/optimizer.h"
#include "sources/linreg/linreg.h"

struct IndexModelContext;

// The entry's weighted log-likelihood term at index a and outcome y.
using IndexTermFn = double (*)(double a, double y, IndexModelContext& context);
// The five derivative terms of the entry's (unweighted) log likelihood into out:
// dl/da, -d2l/da2, dl/dh, -d2l/dadh, -d2l/dh2 (the last three 0 for models without a
// scale); missing values when they cannot be formed.
using IndexDerivativeFn = void (*)(double a, double y, IndexModelContext& context, double* out);
// Run before the term of each entry with the full parameter vector.
using IndexPrepareFn = void (*)(Entry entry, const double* parameters, IndexModelContext& context);
// The entry's fitted value or residual at index a and outcome y.
using IndexResidualFn = double (*)(double a, double y, IndexModelContext& context);
// Models whose Hessian is the outer product of the scores: the score of the entry's
// (unweighted) log likelihood in all nParams parameters at index a, outcome y and row x
// into score; returns dl/da (the generalized residual), missing when it cannot be formed.
using IndexScoreFn = double (*)(double a, double y, IndexModelContext& context, const double* x, double* score);
// A whole likelihood pass: minus the log likelihood at the parameters and, with
// derivatives, the gradient and packed Hessian of that function in the state.
using IndexPassFn = double (*)(const double* parameters, IndexModelContext& context, bool derivatives);
// The row callback of a score source (see IndexScoreRow).
using IndexScoreRowFn = void (*)(Entry entry, double* row, std::int64_t count, void* context);

struct IndexModelContext {
    EntryArray<double> outcome;     // y per entry
    EntryArray<double> upper;       // per-entry limits (empty: none)
    EntryArray<double> lower;
    EntryArray<double> residuals;   // dl/da of each usable entry, from the last derivative pass
    EntryArray<double> scaleScore;  // dl/dh of each usable entry (models with a free scale)
    RegressorSource source;         // the n regressors, with the range's mask
    EntryRange* range = nullptr;
    OptimizerState state;
    double* row = nullptr;          // n' values
    IndexTermFn term = nullptr;
    IndexDerivativeFn derivatives = nullptr;
    IndexPrepareFn prepare = nullptr;
    IndexResidualFn residual = nullptr;  // only models with a fitted value set it
    IndexScoreFn score = nullptr;        // set: the Hessian is the sum of w score score'
    IndexPassFn pass = nullptr;          // set: replaces IndexLogLikelihood
    IndexScoreRowFn scoreRow = nullptr;  // set: replaces IndexScoreRow in score sources
    double* scoreWork = nullptr;         // nParams values for the score callback
    int truncation = 1;  // 1 none, 2 below, 3 above, 4 both
    int censoring = 1;
    double upperNow = 0.0;  // this entry's limits (missing: absent)
    double lowerNow = 0.0;
    double h = 1.0;         // 1/sigma
    double weight = 1.0;    // this entry's weight
    int scaleFixed = 1;     // 1 when no scale parameter follows the regressors
    int probit = 0;         // binary models: 1 probit, 0 logit
    std::int64_t n = 0;       // regressors
    std::int64_t nParams = 0; // regressors and model parameters
};

// Sets up the optimiser state of an estimation from the current settings and the
// estimator's options (a missing or absent cvcrit keeps the setting) and carves the work
// arrays for nParams parameters; the trial vector starts at 0.
void StartIndexModel(IndexModelContext& context, std::int64_t nParams, const double* cvcrit, std::int64_t iterLimit,
                     std::int64_t subIterLimit, bool trace);

// Minus the sum of the terms over the usable entries; with derivatives, also the gradient
// and packed Hessian of that function in the state and the generalized residuals.
double IndexLogLikelihood(const double* parameters, IndexModelContext& context, bool derivatives);
// The context's pass (IndexLogLikelihood when it has none).
double IndexPass(const double* parameters, IndexModelContext& context, bool derivatives);
// The objective callback of the optimiser (the likelihood pass without derivatives).
double IndexObjective(const double* parameters, void* context);
// Row callback of a score source: the first n values times the entry's generalized
// residual; with a free scale, value n becomes the scale score; with a score callback, the
// entry's score at the estimates (the state's xNew). The covariance accumulators apply the
// entry weights themselves.
void IndexScoreRow(Entry entry, double* row, std::int64_t count, void* context);
// A source of score rows of all nParams parameters (for robust covariances) over the
// regressors' columns; the caller gives nParams columns, the regressors' first.
RegressorSource MakeIndexScoreSource(IndexModelContext& context, ColumnData* columns);

// The residual callback over the range into output: the missing value where the mask is
// clear, else residual(a_t, y_t) after the prepare callback. Error 1499 for a model
// without a residual callback.
void IndexFittedPass(const EntryArray<double>& output, const double* parameters, IndexModelContext& context);

// The Newton-Raphson iterations from the trial vector, then the derivative pass at the
// estimates. The state's hinv holds the inverse Hessian at the estimates; a Hessian that
// is not positive definite there gives warning 1416 and a generalised inverse. Returns
// minus the log likelihood at the estimates.
double RunIndexNewton(IndexModelContext& context);

// The parameters' starting values from an INI vector: its first min(size, count)
// elements. Error 601 for a vector without data.
struct MATRIX;
void CopyStartValues(MATRIX* ini, double* out, std::int64_t count);
