// Estimation of a GARCH model: the runs of the optimiser, the per-entry scores (numerical,
// or analytic for the univariate model) and the covariance of the estimates.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryarray.h"
#include "nonlinear/optimizer.h"
#include "tsmodels/garch.h"

struct MATRIX;

enum GarchMethod { kGarchBhhh = 1, kGarchBfgs, kGarchSimplex, kGarchGenetic, kGarchEvaluate };

struct GarchRun {
    GarchState* s = nullptr;
    OptimizerState opt;
    std::vector<double> points;
    std::vector<EntryArray<double>> scores;  // per parameter: d log density / d theta by entry
    std::vector<double> f0, fp, fm, fp2, fm2;
    bool analytic = false;
    GarchUnivariateScores univariate;  // the work of the univariate analytic scores
    MATRIX* hes = nullptr;
};

// Whether the model's scores can be formed analytically: the univariate model without
// E-GARCH, and the standard, EWMA and BEKK multivariate forms without asymmetry; never
// with variance or residual terms in the mean.
bool GarchHasAnalyticScores(const GarchState& s);

// The optimiser's objective: minus the log likelihood.
double GarchObjective(const double* x, void* context);

// The gradient of minus the log likelihood at x into the optimiser's gradient and the
// per-entry scores; with bhhh (or on a reset) a new inverse Hessian from the scores.
void GarchGradient(GarchRun& run, const double* x, bool bhhh, bool reset);

// Runs one method from the optimiser's xNew, leaving the estimates there.
void RunGarchMethod(GarchRun& run, int method);

// The inverse of the Hessian of minus the log likelihood at x (packed), by differences of
// the gradient.
void GarchInverseHessian(GarchRun& run, const double* x, double* inverse);

// V := J V J' for the integrated restriction, J the derivative of the restricted vector
// with respect to the free one.
void IgarchCovariance(const GarchState& s, double* V);
