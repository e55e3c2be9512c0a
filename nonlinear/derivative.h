// The derivative iterations: BFGS and BHHH with their step search (optionally refined by
// an exact line search, or replaced by Marquardt steps), Gauss-Newton and its Marquardt
// form for least squares, and the conjugate-gradient iteration.
#pragma once
#include "nonlinear/optimizer.h"

// One variable-metric iteration from the gradient and hinv the caller has refreshed
// (xNew copied to xPrev and gradient to gradPrev, itersDone set). value: the function at
// xNew on entry, at the new xNew on return.
void BfgsStep(double& value, ObjectiveFn objective, OptimizerState& state, void* context);
// The step used instead when marquardt is set: damped Newton steps on the inverse of hinv.
void MarquardtBfgsStep(double& value, ObjectiveFn objective, OptimizerState& state, void* context);
// The damped BFGS update of hinv (an updateFn).
void BfgsUpdate(OptimizerState& state, void* context);
// hinv := inverse of the sum of the outer products of the rows of rowSource over
// sumRange; the diagonal form sums only the squares. First-iteration callbacks.
void BhhhStart(OptimizerState& state, void* context);
void DiagonalBhhhStart(OptimizerState& state, void* context);
void ClearAdjustmentFlags(OptimizerState& state, void* context);
// The iteration loop over objective, gradientFn, firstFn and updateFn. Returns 1.
int RunDerivativeIterations(OptimizerState& state, void* context);

// Least squares. value := sum of squares at xNew (missing when the residuals fail), then
// the derivatives and the normal equations. Returns 1.
int EvaluateGaussNewtonSystem(double& value, OptimizerState& state, void* context);
// The gradient alone at xNew; 0 when the residuals fail there.
int EvaluateGradientOnly(OptimizerState& state, void* context);
// One Gauss-Newton iteration from the system just formed. Returns 1.
int GaussNewtonStep(double value, OptimizerState& state, void* context);
// The step GaussNewtonStep takes instead when marquardt is set: damped trials on
// X'X + lambda D (D the largest diagonal of X'X so far), lambda raised on a failed trial
// and lowered by the gain ratio after a step taken; converged only where the full
// Gauss-Newton step is within cvCrit too. Returns 1.
int MarquardtStep(double value, OptimizerState& state, void* context);
// 1 when the run ended converged or stalled, 0 at the iteration limit.
int RunGaussNewton(OptimizerState& state, void* context);
// iterLimit conjugate-gradient iterations with exact line searches; no convergence test.
void RunConjugateGradient(OptimizerState& state, void* context);
