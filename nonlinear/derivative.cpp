#include "nonlinear/derivative.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/missing.h"
#include "nonlinear/linesearch.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "sources/formatio/printf.h"

namespace {

std::int64_t PackedCount(std::int64_t n) { return n * (n + 1) / 2; }

void Copy(double* to, const double* from, std::int64_t n) {
    if (n > 0) std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(double));
}

void InvertPacked(double* S, std::int64_t n) {
    FactorInvertPacked(S, static_cast<long>(n), kCholInverse, nullptr, nullptr);
}

// The search starts at 16 times the last accepted step, at most 1 and at least 1e-6.
void StartStepSearch(OptimizerState& s, double f0) {
    s.prevStep = s.loStep = s.hiStep = s.bestStep = 0.0;
    s.trialStep = std::max(std::min(16.0 * s.lastStep, 1.0), 1e-6);
    s.loValue = s.bestValue = s.prevValue = f0;
    s.subIters = 0;
}

// Brent on the bracket the subiterations left.
void RefineByLineSearch(OptimizerState& s, ObjectiveFn objective, void* context) {
    LineSearchContext line = MakeLineSearchContext(s, context);
    line.objective = objective;
    double t = 0.0;
    const double v = BrentLineMinimize(&t, s.loStep, s.hiStep, LineSearchPoint, 1e-4, &line);
    s.bestStep = t;
    s.bestValue = v;
    s.trialValue = v;
    s.trialStep = t;
    s.subIters = -1;
}

// The Marquardt trials of the variable-metric form: hwork holds the Hessian approximation,
// work1 the diagonal that the scale multiplies. Each trial solves with the damped
// matrix, evaluates the point and stops at the first one below f0; the scale grows by
// marquardtFactor per failure. The last trial becomes the new point even when none
// improved, as long as its value is usable; an unusable last trial (or none at all)
// leaves the point where it was. Convergence needs a usable trial not above f0.
template <class Evaluate>
double MarquardtTrials(OptimizerState& s, double f0, Evaluate evaluate) {
    const std::int64_t n = s.n;
    Copy(s.x, s.xNew, n);
    s.subIters = 1;
    double lambda = s.distanceScale / s.marquardtFactor;
    double f1 = MissingValue;
    bool tried = false;
    while (s.subIters <= s.subIterLimit) {
        tried = true;
        Copy(s.hinv, s.hwork, PackedCount(n));
        for (std::int64_t i = 0; i < n; ++i) s.hinv[PackedIndex(i, i)] += lambda * s.work1[i];
        InvertPacked(s.hinv, n);
        MulPackedVec(s.hinv, s.gradient, s.step, static_cast<long>(n));
        for (std::int64_t i = 0; i < n; ++i) s.xNew[i] = s.x[i] - s.step[i];
        f1 = evaluate(s.xNew);
        ++s.functionCalls;
        s.trialValue = f1;
        if (IsValidValue(f1) && (!IsValidValue(f0) || f1 < f0)) break;
        ++s.subIters;
        lambda *= s.marquardtFactor;
    }
    const bool usable = tried && IsValidValue(f1);
    if (!usable) {
        Copy(s.xNew, s.x, n);
        f1 = f0;
        s.trialValue = f0;
    }
    for (std::int64_t i = 0; i < n; ++i) s.step[i] = s.xNew[i] - s.x[i];
    s.distanceScale = s.lastStep = lambda;
    const bool small = CoefficientsConverged(s);
    s.status = (small && usable && (!IsValidValue(f0) || f1 <= f0)) ? kConverged : kRunning;
    s.bestValue = f1;
    return f1;
}

}  // namespace

void BfgsStep(double& value, ObjectiveFn objective, OptimizerState& s, void* context) {
    PollBreak();
    if (s.marquardt) {
        MarquardtBfgsStep(value, objective, s, context);
        return;
    }
    const std::int64_t n = s.n;
    Copy(s.x, s.xNew, n);
    const double oldNorm = s.gradNorm;
    MulPackedVec(s.hinv, s.gradient, s.direction, static_cast<long>(n));
    double slope = AdjustDirection(s.gradient, s);
    if (s.halfGradient == 1) slope *= 2.0;
    if (oldNorm > 0.0 && s.gradNorm > 0.9 * oldNorm) s.diagnostic += 0.7;
    const bool bracketing = s.exactLine != 0 || s.retries > 0;
    const double f0 = value;
    StartStepSearch(s, f0);
    if (slope != 0.0) {
        s.subIters = 1;
        while (s.subIters <= s.subIterLimit) {
            for (std::int64_t i = 0; i < n; ++i) s.xNew[i] = s.x[i] - s.trialStep * s.direction[i];
            const double f1 = objective(s.xNew, context);
            ++s.functionCalls;
            s.trialValue = f1;
            const double ratio = IsValidValue(f1) ? (f0 - f1) / (slope * s.trialStep) : 0.0;
            if (DebugTraceSwitch())
                OutputPrintf("Step %lf, Slope %lf,DD %lf, F0 %13.9lf, F1 %13.9lf\n", s.trialStep, ratio, slope, f0,
                             ratio == 0.0 ? 0.0 : f1);
            const int outcome = NextSubiterationStep(ratio, bracketing, s);
            if (outcome == 0 || slope * s.trialStep < 1e-100) break;
            ++s.subIters;
        }
        if (bracketing) RefineByLineSearch(s, objective, context);
    }
    s.distanceScale = s.lastStep = s.bestStep;
    if (s.bestStep < 0.25) {
        s.diagnostic += 0.3;
        if (s.bestStep < 1e-4) s.diagnostic += 0.3;
    }
    s.smallStep = s.bestStep < 0.01;
    for (std::int64_t i = 0; i < n; ++i) s.step[i] = s.bestStep * s.direction[i];
    TestConvergenceAndStall(s);
    for (std::int64_t i = 0; i < n; ++i) s.xNew[i] = s.x[i] - s.step[i];
    value = s.bestValue;
}

void MarquardtBfgsStep(double& value, ObjectiveFn objective, OptimizerState& s, void* context) {
    const std::int64_t n = s.n;
    Copy(s.hwork, s.hinv, PackedCount(n));
    InvertPacked(s.hwork, n);
    for (std::int64_t i = 0; i < n; ++i) s.work1[i] = s.hwork[PackedIndex(i, i)];
    value = MarquardtTrials(s, value, [&](const double* point) { return objective(point, context); });
}

void BfgsUpdate(OptimizerState& s, void*) {
    const std::int64_t n = s.n;
    s.adjustFlags = 0;
    double* y = s.gradPrev;
    double* sv = s.xPrev;
    double* hy = s.work1;
    double* u = s.rowWork;
    for (std::int64_t i = 0; i < n; ++i) {
        y[i] = s.gradient[i] - s.gradPrev[i];
        sv[i] = s.xAfter[i] - s.xPrev[i];
    }
    MulPackedVec(s.hinv, y, hy, static_cast<long>(n));
    double h = 0.0, m = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        h += sv[i] * y[i];
        m += y[i] * hy[i];
    }
    if (!(m > 0.0)) return;
    const double t = h / m;
    if (DebugTraceSwitch()) OutputPrintf("BFGS ratio %14.8lg\n", t);
    Copy(u, sv, n);
    if (t < s.theta) {
        const double phi = (s.theta - t) / (1.0 - t);
        for (std::int64_t i = 0; i < n; ++i) u[i] = (1.0 - phi) * sv[i] + phi * hy[i];
        s.adjustFlags |= kUpdateDamped;
        h = m * s.theta;
    }
    // Without a positive curvature along the step the update would lose definiteness:
    // hinv stays as it is.
    if (!(h > 0.0)) return;
    PackedAddScaledOuter(s.hinv, u, static_cast<long>(n), 1.0 / h);
    PackedAddScaledOuter(s.hinv, hy, static_cast<long>(n), -1.0 / m);
    for (std::int64_t i = 0; i < n; ++i) u[i] = u[i] / h - hy[i] / m;
    PackedAddScaledOuter(s.hinv, u, static_cast<long>(n), m);
}

void BhhhStart(OptimizerState& s, void*) {
    s.adjustFlags = 0;
    AccumulateCrossProducts(s.hinv, nullptr, s.rowSource, s.n, s.rowWork, s.sumRange, 0);
    InvertPacked(s.hinv, s.n);
}

void DiagonalBhhhStart(OptimizerState& s, void*) {
    s.adjustFlags = 0;
    const std::int64_t n = s.n;
    std::fill(s.hinv, s.hinv + PackedCount(n), 0.0);
    for (Entry t = s.sumRange.start; t <= s.sumRange.end; ++t) {
        if (!s.rowSource.FetchRow(t, s.rowWork)) continue;
        for (std::int64_t i = 0; i < n; ++i) s.hinv[PackedIndex(i, i)] += s.rowWork[i] * s.rowWork[i];
    }
    InvertPacked(s.hinv, n);
}

void ClearAdjustmentFlags(OptimizerState& s, void*) { s.adjustFlags = 0; }

int RunDerivativeIterations(OptimizerState& s, void* context) {
    double f = s.objective(s.xNew, context);
    s.iteration = 1;
    if (s.iterLimit < 1) return 1;
    for (;;) {
        Copy(s.x, s.xNew, s.n);
        s.gradientFn(s, context);
        s.adjustFlags = 0;
        if (s.iteration == 1) s.firstFn(s, context);
        else s.updateFn(s, context);
        Copy(s.xPrev, s.xNew, s.n);
        Copy(s.gradPrev, s.gradient, s.n);
        const double old = f;
        BfgsStep(f, s.objective, s, context);
        Copy(s.xAfter, s.xNew, s.n);
        s.itersDone = s.iteration;
        if (s.printIterations) ReportOptimizerIteration(s, old, f);
        if (s.status != kRunning) break;
        if (++s.iteration > s.iterLimit) break;
    }
    return 1;
}

namespace {

// The sum of squares at a point, missing when the residuals cannot be computed.
double SumOfSquaresAt(OptimizerState& s, const double* point, void* context) {
    if (!s.residualFn(point, s.residuals, s.sumRange, context)) return MissingValue;
    return s.sumSquaresFn(s.residuals, s.sumRange, s.sumSquaresArg);
}

void Derivatives(OptimizerState& s, void* context) {
    for (std::int64_t i = 0; i < s.n; ++i)
        s.derivativeFn(s.xNew, s.derivSeries[i], i, s.residuals, s.sumRange, context);
}

}  // namespace

int EvaluateGaussNewtonSystem(double& value, OptimizerState& s, void* context) {
    const bool usable = s.residualFn(s.xNew, s.residuals, s.sumRange, context) != 0;
    value = usable ? s.sumSquaresFn(s.residuals, s.sumRange, s.sumSquaresArg) : MissingValue;
    ++s.functionCalls;
    if (s.n > 0) {
        if (usable) {
            Derivatives(s, context);
            s.normalEqFn(s.hinv, s.gradient, s.direction, s.work1, s.rowSource, s.residuals, s.n, s.rowWork,
                         s.sumRange, s.sumSquaresArg);
        } else {
            // No system at an unusable point: a zero gradient, so the step cannot move.
            std::fill(s.gradient, s.gradient + s.n, 0.0);
            std::fill(s.direction, s.direction + s.n, 0.0);
        }
    }
    return 1;
}

int EvaluateGradientOnly(OptimizerState& s, void* context) {
    if (!s.residualFn(s.xNew, s.residuals, s.sumRange, context)) return 0;
    ++s.functionCalls;
    Derivatives(s, context);
    s.gradientOnlyFn(s.gradient, s.rowSource, s.residuals, s.n, s.rowWork, s.sumRange, context);
    return 1;
}

int GaussNewtonStep(double value, OptimizerState& s, void* context) {
    s.adjustFlags = 0;
    if (s.marquardt) return MarquardtStep(value, s, context);
    const std::int64_t n = s.n;
    const double oldNorm = s.gradNorm;
    const double slope = AdjustDirection(s.gradient, s);
    if (oldNorm > 0.0 && s.gradNorm > 0.9 * oldNorm) s.diagnostic += 0.7;
    const double f0 = value;
    StartStepSearch(s, f0);
    const double g = 2.0 * slope;
    Copy(s.x, s.xNew, n);
    if (g != 0.0) {
        const bool bracketing = s.exactLine != 0 || s.retries > 0;
        s.subIters = 1;
        while (s.subIters <= s.subIterLimit) {
            for (std::int64_t i = 0; i < n; ++i) s.xNew[i] = s.x[i] - s.trialStep * s.direction[i];
            const double f1 = SumOfSquaresAt(s, s.xNew, context);
            s.trialValue = f1;
            const double ratio = IsValidValue(f1) ? (f0 - f1) / (g * s.trialStep) : 0.0;
            ++s.functionCalls;
            const int outcome = NextSubiterationStep(ratio, bracketing, s);
            if (outcome == 0 || g * s.trialStep < 1e-100) break;
            ++s.subIters;
        }
        if (s.exactLine && s.objective) {
            RefineByLineSearch(s, s.objective, context);
            s.trialValue = s.bestValue;
        }
    }
    if (s.bestStep < 0.25) s.diagnostic += 0.3;
    for (std::int64_t i = 0; i < n; ++i) {
        s.step[i] = s.bestStep * s.direction[i];
        s.xNew[i] = s.x[i] - s.step[i];
    }
    s.distanceScale = s.lastStep = s.bestStep;
    TestConvergenceAndStall(s);
    if (s.printIterations) ReportOptimizerIteration(s, f0, s.bestValue);
    return 1;
}

namespace {

// The largest change of the coefficients that change stands for, relative to point (absolute
// where |point_i| < 1), as CoefficientsConverged measures a step.
double CoefficientChange(const double* change, const double* point, std::int64_t n) {
    double largest = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double a = std::fabs(point[i]);
        const double c = a >= 1.0 ? std::fabs(change[i] / point[i]) : std::fabs(change[i]);
        if (!(c <= largest)) largest = c;
    }
    return largest;
}

// The damped step s = (X'X + lambda D)^-1 g into step, X'X in hwork.
void DampedStep(OptimizerState& s, double lambda, std::vector<double>& factor) {
    const std::int64_t n = s.n;
    std::copy(s.hwork, s.hwork + PackedCount(n), factor.begin());
    for (std::int64_t i = 0; i < n; ++i) factor[static_cast<std::size_t>(PackedIndex(i, i))] += lambda * s.dampingScale[i];
    FactorInvertPacked(factor.data(), static_cast<long>(n), kCholInverse, nullptr, nullptr);
    MulPackedVec(factor.data(), s.gradient, s.step, static_cast<long>(n));
}

}  // namespace

// The Marquardt form for least squares. A trial step solves (X'X + lambda D) s = g. The
// scale D is the largest diagonal of X'X met so far in each coordinate: with the current
// diagonal alone, a derivative that has gone flat for a while (an exponential term with a
// large rate) leaves its coordinate undamped, and the next step throws it far away. The first trial better than F0 is taken; a worse or unusable one raises lambda by
// dampingGrowth, which doubles at every failure. After a step the next iteration starts
// from lambda lowered by the gain ratio rho of the achieved to the predicted decrease, by
// the factor max(1/3, 1 - (2 rho - 1)^3): a model that predicted well lowers it by up to
// three, a poor one keeps it. An iteration without a better trial keeps the point and the
// next one goes on from the raised lambda.
//
// Convergence needs a step that passes the coefficient test and a full Gauss-Newton step
// (direction, from the normal equations) at its start that passes it as well: a step kept
// short by a large lambda says nothing about the distance to the minimum. When the damped
// step no longer changes the point the step has collapsed: the point is a solution when
// the decrease a full Gauss-Newton step predicts, g'd, is within cvCrit of the value
// (the criterion cannot be lowered further in any direction but by rounding); otherwise
// lambda and D start afresh at that point, and a second collapse without a step in between
// ends the run as stalled.
int MarquardtStep(double value, OptimizerState& s, void* context) {
    const std::int64_t n = s.n;
    const double f0 = value;
    Copy(s.x, s.xNew, n);
    s.status = kRunning;
    for (std::int64_t i = 0; i < n; ++i) s.dampingScale[i] = std::max(s.dampingScale[i], s.work1[i]);
    if (s.normalMatrixFn) {
        s.normalMatrixFn(s.hwork, s.rowSource, n, s.rowWork, s.sumRange, s.sumSquaresArg);
    } else {
        Copy(s.hwork, s.hinv, PackedCount(n));
        InvertPacked(s.hwork, n);
    }
    if (!(s.damping > 0.0)) {
        s.damping = s.marquardtStart / s.marquardtFactor;
        s.dampingGrowth = 2.0;
    }
    std::vector<double> factor(static_cast<std::size_t>(PackedCount(n)));
    double lambda = s.damping;
    double f1 = MissingValue;
    bool taken = false, collapsed = false;
    s.subIters = 0;
    while (s.subIters < s.subIterLimit) {
        DampedStep(s, lambda, factor);
        bool moves = false, finite = true;
        for (std::int64_t i = 0; i < n; ++i) {
            s.xNew[i] = s.x[i] - s.step[i];
            if (s.xNew[i] != s.x[i]) moves = true;
            if (!std::isfinite(s.step[i])) finite = false;
        }
        if (!moves || !finite || !(lambda < 1e300)) {
            collapsed = true;
            break;
        }
        ++s.subIters;
        f1 = SumOfSquaresAt(s, s.xNew, context);
        ++s.functionCalls;
        s.trialValue = f1;
        if (IsValidValue(f1) && (!IsValidValue(f0) || f1 < f0)) {
            taken = true;
            break;
        }
        lambda *= s.dampingGrowth;
        s.dampingGrowth *= 2.0;
    }
    s.distanceScale = s.lastStep = lambda;
    const double newtonChange = CoefficientChange(s.direction, s.x, n);
    if (taken) {
        for (std::int64_t i = 0; i < n; ++i) s.step[i] = s.xNew[i] - s.x[i];
        // The decrease the linearised model predicts for the step x - t (t = -step):
        // 2 t'g - t'X'X t = t'g + lambda t'D t.
        double predicted = 0.0;
        for (std::int64_t i = 0; i < n; ++i)
            predicted += -s.step[i] * s.gradient[i] + lambda * s.dampingScale[i] * s.step[i] * s.step[i];
        const double rho = IsValidValue(f0) && predicted > 0.0 ? (f0 - f1) / predicted : 1.0;
        s.damping = lambda * std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * rho - 1.0, 3.0));
        s.dampingGrowth = 2.0;
        s.dampingRestarts = 0;
        s.bestStep = 1.0;
        s.bestValue = f1;
        const bool small = CoefficientsConverged(s);
        s.criterion = std::max(s.criterion, newtonChange);
        if (small && newtonChange <= s.cvCrit) s.status = kConverged;
    } else {
        Copy(s.xNew, s.x, n);
        std::fill(s.step, s.step + n, 0.0);
        s.trialValue = s.bestValue = f0;
        s.bestStep = 0.0;
        s.criterion = newtonChange;
        s.damping = lambda;
        if (collapsed) {
            double decrease = 0.0;
            for (std::int64_t i = 0; i < n; ++i) decrease += s.gradient[i] * s.direction[i];
            if (IsValidValue(f0) && std::fabs(decrease) <= s.cvCrit * std::fabs(f0)) {
                s.status = kConverged;
            } else if (s.dampingRestarts++ == 0) {
                s.damping = 0.0;
                std::copy(s.work1, s.work1 + n, s.dampingScale);
            } else {
                s.status = kStalled;
            }
        }
    }
    if (s.printIterations) ReportOptimizerIteration(s, f0, s.bestValue);
    return 1;
}

int RunGaussNewton(OptimizerState& s, void* context) {
    s.iteration = 1;
    if (s.iterLimit < 1) return 0;
    for (;;) {
        double f = MissingValue;
        EvaluateGaussNewtonSystem(f, s, context);
        if (s.n == 0) {
            s.criterion = 0.0;
            s.status = kConverged;
            return 1;
        }
        s.itersDone = s.iteration;
        GaussNewtonStep(f, s, context);
        if (s.status != kRunning) return 1;
        if (++s.iteration > s.iterLimit) return 0;
    }
}

void RunConjugateGradient(OptimizerState& s, void* context) {
    const std::int64_t n = s.n;
    LineSearchContext line = MakeLineSearchContext(s, context);
    double f = s.objective(s.xNew, context);
    s.gradientFn(s, context);
    Copy(s.direction, s.gradient, n);
    Copy(s.gradPrev, s.gradient, n);
    if (s.iterLimit < 1) return;
    for (std::int64_t k = 1; k <= s.iterLimit; ++k) {
        Copy(s.x, s.xNew, n);
        s.prevStep = s.bestStep = s.loStep = s.hiStep = 0.0;
        s.loValue = s.bestValue = s.prevValue = f;
        s.trialStep = 1.0;
        s.subIters = 1;
        while (s.subIters <= s.subIterLimit) {
            for (std::int64_t i = 0; i < n; ++i) s.xNew[i] = s.x[i] - s.trialStep * s.direction[i];
            s.trialValue = s.objective(s.xNew, context);
            ++s.functionCalls;
            if (NextSubiterationStep(0.0, true, s) == 0) break;
            ++s.subIters;
        }
        double t = 0.0;
        s.bestValue = BrentLineMinimize(&t, s.loStep, s.hiStep, LineSearchPoint, 1e-4, &line);
        s.bestStep = t;
        s.trialValue = s.bestValue;
        s.trialStep = t;
        s.subIters = -1;
        for (std::int64_t i = 0; i < n; ++i) {
            s.step[i] = t * s.direction[i];
            s.xNew[i] = s.x[i] - s.step[i];
        }
        s.itersDone = k;
        if (s.printIterations) ReportOptimizerIteration(s, f, s.bestValue);
        f = s.bestValue;
        s.gradientFn(s, context);
        double num = 0.0, den = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            num += (s.gradient[i] - s.gradPrev[i]) * s.gradient[i];
            den += s.gradient[i] * s.gradient[i];
        }
        const double beta = den > 0.0 ? num / den : 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            s.gradPrev[i] = s.gradient[i];
            s.direction[i] = beta * s.direction[i] + s.gradient[i];
        }
    }
}
