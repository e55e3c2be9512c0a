// What the derivative iterations share: the direction check, the step-length rule of the
// subiterations, the exact line search and the convergence-and-stall test.
#pragma once
#include <cstdint>

#include "nonlinear/optimizer.h"

// Repairs negative diagonal elements of hinv, measures the cosine between direction and
// gradient and tilts the direction towards the gradient when it is too close to a right
// angle; keeps diagnostic, alphaUsed and the alpha cycle, and may switch one-sided
// derivatives to central ones. The caller has set direction := hinv gradient. Returns the
// slope gradient'direction after adjustment, 0 for a zero gradient or direction.
double AdjustDirection(const double* gradient, OptimizerState& state);

// After a trial at trialStep (its value in trialValue, ratio = achieved over predicted
// decrease, 0 for a missing value): updates the best step and the bracket and sets the
// next trialStep. Returns 0 when the search stops, else -1, 1, 2 or 3.
int NextSubiterationStep(double ratio, bool bracketing, OptimizerState& state);

// The argument of LineSearchPoint.
struct LineSearchContext {
    ObjectiveFn objective = nullptr;
    const double* x = nullptr;
    double* trial = nullptr;
    const double* direction = nullptr;
    void* context = nullptr;
    std::int64_t n = 0;
    std::int64_t* functionCalls = nullptr;
};
// A context over the state's objective, x, xNew, direction and counter.
LineSearchContext MakeLineSearchContext(OptimizerState& state, void* context);

using LineFunction = double (*)(double t, void* lineContext);
// The objective at x - t direction (into the trial vector), counted.
double LineSearchPoint(double t, void* lineContext);

// Brent's minimisation of the line function on the interval between a and b (either
// order) to the absolute tolerance. Returns the smallest value found, its abscissa in
// bestPoint. Missing values count as larger than any number. A minimum at 0 tightens the
// tolerance down to 1e-10 before it is returned.
double BrentLineMinimize(double* bestPoint, double a, double b, LineFunction f, double tolerance, void* lineContext);

// Coefficient convergence, refused while the diagnostics are bad; four refusals in a row
// stall the run. A step that did not move the point counts only when the gradient shows
// a stationary point. Sets status; returns 1 when convergence was refused.
int TestConvergenceAndStall(OptimizerState& state);
