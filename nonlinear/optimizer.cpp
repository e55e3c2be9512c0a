/*
 * Holds the parts of the minimiser that its iterations share. A run begins with a record copied
 * from the session's settings; its point vectors, matrices and, for least squares, its residual
 * and derivative arrays are then carved into it. The standard callbacks at the end of that setup
 * pass the least-squares work on to the regression and matrix routines. During the run the step
 * sizes come from the inverse Hessian in the same record, and the convergence tests leave their
 * measure in it for the reports.
 */
#include "nonlinear/optimizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/hooks.h"
#include "core/missing.h"
#include "core/state.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"

namespace {
// The DEBUG(ACTIVE) switch, the session's.
struct DebugTrace {
    int on = 0;
};
}  // namespace

int& DebugTraceSwitch() {
    return TheSession().stores.Get<DebugTrace>().on;
}

// Returns a reference into the session's store. A change made through it reaches runs started
// later; a run already started works on its own copy.
OptimizerSettings& TheOptimizerSettings() {
    return TheSession().stores.Get<OptimizerSettings>();
}

void StartOptimizerState(OptimizerState& state) {
    // The full reset clears what an earlier run left, pointers and counters included. The
    // assignment through the base class then fills in the settings alone.
    state = OptimizerState();
    static_cast<OptimizerSettings&>(state) = TheOptimizerSettings();
    // Must follow the copy above, which brings in marquardtStart.
    state.distanceScale = state.marquardtStart;
}

void StartOptimizerRun(OptimizerState& state, std::int64_t n, std::vector<double>& points, const double* start) {
    StartOptimizerState(state);
    state.n = n;
    // The state keeps raw pointers into this buffer, so points must outlive the run and must not
    // be resized during it. With n = 3, xNew is 0 to 2, step 3 to 5, x 6 to 8 and direction 9 to
    // 11.
    points.assign(static_cast<std::size_t>(4 * n), 0.0);
    state.xNew = points.data();
    state.step = state.xNew + n;
    state.x = state.step + n;
    state.direction = state.x + n;
    if (n > 0) std::copy(start, start + n, state.xNew);
    state.lastStep = 1.0;
    state.distanceScale = state.marquardtStart;
}

void PollBreak() {
    // Without an installed hook the poll does nothing.
    if (Hooks().checkBreak) Hooks().checkBreak();
}

namespace {

std::int64_t PackedCount(std::int64_t n) { return n * (n + 1) / 2; }

void* Block(std::int64_t count, std::int64_t size, bool permanent) {
    // A count of zero still yields one cleared element, so a run without parameters gets a real
    // block.
    const std::int64_t c = count > 0 ? count : 1;
    void* p = permanent ? MemAllocPerm(c, size) : MemAllocTemp(c, size);
    std::memset(p, 0, static_cast<std::size_t>(c * size));
    return p;
}

}  // namespace

void AllocOptimizerWork(OptimizerState& state, std::int64_t n, bool permanent) {
    state.n = n;
    const std::int64_t packed = PackedCount(n);
    // The size must equal the sum of the carvings below: two packed matrices and ten vectors. For
    // n = 3 that is 2 * 6 + 10 * 3 = 42 doubles. A new vector needs both its carve and a larger
    // count here.
    auto* block = static_cast<double*>(Block(10 * n + 2 * packed, sizeof(double), permanent));
    double* p = block;
    auto carve = [&p](std::int64_t count) {
        double* start = p;
        p += count;
        return start;
    };
    state.hinv = carve(packed);
    state.hwork = carve(packed);
    state.xAfter = carve(n);
    state.gradient = carve(n);
    state.xPrev = carve(n);
    state.gradPrev = carve(n);
    state.work1 = carve(n);
    state.work2 = carve(n);
    state.derivSteps = carve(n);
    state.scales = carve(n);
    state.rowWork = carve(n);
    state.dampingScale = carve(n);
    // SetDerivativeSteps multiplies by these; left at the block's zeros they would make each step
    // zero.
    for (std::int64_t i = 0; i < n; ++i) state.scales[i] = 1.0;
    state.halfGradient = 0;
    state.adjustFlags = 0;
}

void AllocLeastSquaresWork(OptimizerState& state, const EntryRange& range, bool permanent) {
    // The parameter count is taken from the state, so it must be set before this call.
    const std::int64_t n = state.n;
    const PoolCode pool = permanent ? kPoolPermanent : kPoolCurrentTemp;
    state.sumRange = range;
    state.residuals = NewEntryArray<double>(pool, range.start, range.end);
    auto* series = static_cast<EntryArray<double>*>(Block(n, sizeof(EntryArray<double>), permanent));
    auto* columns = static_cast<ColumnData*>(Block(n, sizeof(ColumnData), permanent));
    for (std::int64_t i = 0; i < n; ++i) {
        // The block is raw memory, so the objects are constructed in place before they are used.
        new (&series[i]) EntryArray<double>(NewEntryArray<double>(pool, range.start, range.end));
        new (&columns[i]) ColumnData();
        columns[i].values = series[i];
    }
    state.derivSeries = series;
    state.rowSource = MakeColumnSource(columns, n, range);
    // These assignments replace whatever callbacks the state held; an estimator with its own must
    // set them after this call.
    state.sumSquaresFn = StandardSumSquares;
    state.normalEqFn = StandardNormalEquations;
    state.normalMatrixFn = StandardNormalMatrix;
    state.gradientOnlyFn = StandardGradientOnly;
}

double StandardSumSquares(const EntryArray<double>& residuals, const EntryRange& range, void*) {
    const double sum = WeightedSumOfSquares(residuals, range);
    return IsValidValue(sum) ? sum : MissingValue;
}

std::int64_t StandardNormalEquations(double* hinv, double* gradient, double* direction, double* diagonal,
                                     const RegressorSource& rows, const EntryArray<double>& residuals,
                                     std::int64_t n, double* row, const EntryRange& range, void*) {
    // Solved in double-double, so that badly scaled derivatives (rational and polynomial
    // models) keep the digits that the plain normal equations would lose.
    return SolveLeastSquaresExtended(hinv, gradient, direction, diagonal, rows, residuals, n, row, range, nullptr);
}

void StandardNormalMatrix(double* matrix, const RegressorSource& rows, std::int64_t n, double* row,
                          const EntryRange& range, void*) {
    AccumulateCrossProducts(matrix, nullptr, rows, n, row, range, 0);
}

void StandardGradientOnly(double* gradient, const RegressorSource& rows, const EntryArray<double>& residuals,
                          std::int64_t n, double* row, const EntryRange& range, void*) {
    AccumulateXtVector(gradient, rows, n, row, range, residuals);
}

void SetDerivativeSteps(OptimizerState& state, const double* point, bool baseOnly) {
    // The base is 1e-6 for one-sided, about 1e-5 for central and 1e-4 for fourth-order
    // differences.
    double base = state.derives == 2 ? 9.999999999999999e-6 : 1e-6;
    if (state.derives == 3) base *= 100.0;
    for (std::int64_t i = 0; i < state.n; ++i) {
        const double h = state.hinv[PackedIndex(i, i)];
        // The inverse Hessian's diagonal widens the floor for loosely determined parameters. With
        // base 1e-6 and h = 4 the floor is 2e-5, so a parameter at 5 steps by 2e-5 and one at 100
        // by 1e-4. The negated test also sends a diagonal that is not a number to the plain base.
        const double floor = (baseOnly || !(h > 0.0)) ? base : 10.0 * base * std::sqrt(h);
        state.derivSteps[i] = std::max(std::fabs(point[i]) * base, floor) * state.scales[i];
    }
}

bool CoefficientsConverged(OptimizerState& state) {
    double largest = 0.0;
    for (std::int64_t i = 0; i < state.n; ++i) {
        const double a = std::fabs(state.xNew[i]);
        // With the default limit 1e-5, a step of 0.001 passes at an estimate of 200 (5e-6) but
        // fails at 0.5, where it counts in full.
        const double change = a >= 1.0 ? std::fabs(state.step[i] / state.xNew[i]) : std::fabs(state.step[i]);
        // A change that is not a number can never pass.
        if (!(change <= largest)) largest = change;
    }
    state.criterion = largest;
    return largest <= state.cvCrit;
}

bool OptimizerConverged(OptimizerState& state, double oldValue, double newValue) {
    PollBreak();
    if (!IsValidValue(oldValue) || !IsValidValue(newValue)) return false;
    if (state.criterionOnValue == 1) {
        // Going from 200 to 199.999 gives 5e-6, which passes the default limit.
        state.criterion = oldValue != 0.0 ? std::fabs((newValue - oldValue) / oldValue) : 0.0;
        return state.cvCrit >= state.criterion;
    }
    return CoefficientsConverged(state);
}

void ReportOptimizerIteration(const OptimizerState& state, double oldValue, double newValue) {
    OutputPrintf("\nNon-Linear Optimization, Iteration %ld. Function Calls %ld.\n", state.itersDone,
                 state.functionCalls);
    if (state.marquardt) {
        OutputPrintf(" Marquardt Subiterations %ld. Distance scale %12.9lg\n", state.subIters, state.distanceScale);
    } else {
        OutputPrintf(" Cosine of Angle between Direction and Gradient %10.7lf. Alpha used was %lf\n", state.cosine,
                     state.alphaUsed);
        // The flags are tested one by one, so an iteration may print several of these lines.
        if (state.adjustFlags & kSignsSwitched)
            OutputPrintf(" Signs switched on negative diagonal elements of inverse Hessian\n");
        if (state.adjustFlags & kDirectionAdjusted) OutputPrintf(" Direction vector adjusted.\n");
        if (state.adjustFlags & kUpdateDamped) OutputPrintf(" BFGS update adjusted.\n");
        OutputPrintf(" Adjusted squared norm of gradient %.7lg\n", state.gradNorm);
        OutputPrintf(" Diagnostic measure (0=perfect) %6.4lf\n", state.diagnostic);
        if (state.subIters == -1)
            OutputPrintf(" Exact Line Search. Distance scale %12.9lg\n", state.distanceScale);
        else
            OutputPrintf(" Subiterations %ld. Distance scale %12.9lg\n", state.subIters, state.distanceScale);
    }
    // The engine works on the negated function when the user maximises; the sign is turned back
    // only for printing.
    const double sign = state.negateReport ? -1.0 : 1.0;
    OutputPrintf("Old Function = %lf%32tNew Function = %lf\n", sign * oldValue, sign * newValue);
    PrintNewCoefficients(state);
}

void PrintNewCoefficients(const OptimizerState& state) {
    OutputPrintf("New Coefficients:\n");
    // The line breaks after every fifth value, so seven coefficients print as five and two.
    for (std::int64_t i = 0; i < state.n; ++i)
        OutputPrintf("%14.6lg%s", state.xNew[i], (i + 1) % 5 == 0 ? "\n" : " ");
    OutputPrintf("\n");
}
