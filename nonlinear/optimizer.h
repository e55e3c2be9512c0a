// The optimisation engine: the process-wide optimiser settings, the work record of one
// run, derivative steps, the convergence tests and the iteration report.
//
// The engine always minimises. An estimator that maximises hands over the negated
// function and sets negateReport, so that reports print values with the user's sign. An
// objective reports an unusable point by returning MissingValue; the engine never raises
// an error for it, it treats the trial as failed.
//
// Symmetric matrices are packed, lower triangle by rows.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "sources/linreg/linreg.h"

struct OptimizerState;

// Callbacks. The context is the estimator's own and passes through every engine call.
using ObjectiveFn = double (*)(const double* point, void* context);
using StateFn = void (*)(OptimizerState& state, void* context);

// Least-squares callbacks (Gauss-Newton and Marquardt).
// Residuals of every usable entry of the range at the point; 0 marks the point unusable.
using ResidualFn = int (*)(const double* point, const EntryArray<double>& residuals, const EntryRange& range,
                           void* context);
// Sum of squared residuals over the range, or a missing value.
using SumSquaresFn = double (*)(const EntryArray<double>& residuals, const EntryRange& range, void* arg);
// The derivative of each residual with respect to parameter i, by entry.
using DerivativeFn = void (*)(const double* point, const EntryArray<double>& derivative, std::int64_t i,
                              const EntryArray<double>& residuals, const EntryRange& range, void* context);
// X'X from the rows of derivatives: its diagonal into diagonal, X'u into gradient, the
// (generalised) inverse into hinv and hinv X'u into direction. Returns the rank.
using NormalEqFn = std::int64_t (*)(double* hinv, double* gradient, double* direction, double* diagonal,
                                    const RegressorSource& rows, const EntryArray<double>& residuals,
                                    std::int64_t n, double* row, const EntryRange& range, void* arg);
// X'X itself (packed), from the rows and residuals that normalEqFn has just used; the
// Marquardt step factors it with its damping. Set together with normalEqFn; null: the
// inverse of hinv.
using NormalMatrixFn = void (*)(double* matrix, const RegressorSource& rows, std::int64_t n, double* row,
                                const EntryRange& range, void* arg);
// X'u alone.
using GradientOnlyFn = void (*)(double* gradient, const RegressorSource& rows, const EntryArray<double>& residuals,
                                std::int64_t n, double* row, const EntryRange& range, void* context);

// The tuning values every run starts from. NLPAR changes them; a workspace reset does not.
struct OptimizerSettings {
    double cvCrit = 1e-5;
    double delta = 0.1;    // half-width of the acceptance band of the step test
    double alpha = 1e-5;   // base of the least acceptable cosine of direction and gradient
    double theta = 0.01;   // damping threshold of the BFGS update, in [0, 1)
    double scale = 0.7;    // genetic search: differential weight
    double cross = 0.5;    // genetic search: crossover probability
    std::int32_t mutate = 2;    // genetic search: 1 SIM, 2 SHR, 3 BES, 4 DOU
    std::int32_t populate = 6;  // genetic search: members per parameter
    std::int32_t marquardt = 0;
    double marquardtFactor = 10.0;
    double marquardtStart = 0.01;
    std::int64_t jiggle = 30;        // simplex restart control
    std::int32_t derives = 1;        // 1 one-sided, 2 central, 3 fourth-order
    std::int32_t criterionOnValue = 0;
    std::int32_t exactLine = 0;
    double penalty = 0.2;
    // Fixed in the settings; each estimator sets its own.
    std::int64_t iterLimit = 100;
    std::int32_t subIterLimit = 30;
    std::int32_t printIterations = 0;
    std::int32_t negateReport = 0;
};

// The settings NLPAR changes, the session's (core/state.h): they outlive a workspace reset.
OptimizerSettings& TheOptimizerSettings();

// The engine's trace switch (DEBUG(ACTIVE)), the session's: while non-zero, the derivative
// iterations print trace lines.
int& DebugTraceSwitch();

// Bits of adjustFlags.
inline constexpr unsigned kSignsSwitched = 1;
inline constexpr unsigned kDirectionAdjusted = 2;
inline constexpr unsigned kUpdateDamped = 4;

// Values of status.
inline constexpr int kRunning = 0;
inline constexpr int kConverged = 1;
inline constexpr int kStalled = 2;

// The work record of one run. It starts as a copy of the settings (StartOptimizerState);
// the estimator then sets its limits, n, the four point vectors, callbacks and start
// values, and calls AllocOptimizerWork.
struct OptimizerState : OptimizerSettings {
    std::int64_t n = 0;
    std::int64_t itersDone = 0;
    std::int64_t iteration = 0;
    std::int64_t functionCalls = 0;
    std::int32_t status = kRunning;
    double* xNew = nullptr;       // newest point; the estimate at the end
    double* x = nullptr;          // the point at the start of the iteration
    double* step = nullptr;       // the last step
    double* direction = nullptr;  // new points are x minus a multiple of it
    double criterion = 0.0;
    ObjectiveFn objective = nullptr;
    std::int32_t subIters = 0;  // -1 when an exact line search fixed the step
    double distanceScale = 0.0;
    double loStep = 0.0, loValue = 0.0;
    double hiStep = 0.0, hiValue = 0.0;  // hiStep 0: no upper end yet
    double bestStep = 0.0, bestValue = 0.0;
    double trialStep = 0.0, trialValue = 0.0;
    double prevStep = 0.0;
    double lastStep = 1.0;
    double prevValue = 0.0;
    std::int32_t halfGradient = 0;  // the gradient callback returns half the gradient
    std::int32_t smallStep = 0;
    double cosine = 0.0;
    double slope = 0.0;
    double gradNorm = 0.0;    // sum of gradient_i^2 times hinv_ii
    double diagnostic = 0.0;  // health of the iteration, 0 = perfect
    double alphaUsed = 0.0;
    unsigned adjustFlags = 0;
    std::int32_t retries = 0;  // consecutive refusals of coefficient convergence
    // The direction check's alpha cycle. It belongs to the run, so that the same
    // estimation takes the same path whatever ran before it.
    std::int32_t alphaCycle = 0;
    double* hinv = nullptr;   // packed inverse Hessian (approximation)
    double* hwork = nullptr;  // packed second matrix (Marquardt: the Hessian)
    double* xAfter = nullptr;
    double* gradient = nullptr;
    double* xPrev = nullptr;
    double* gradPrev = nullptr;
    double* derivSteps = nullptr;
    double* scales = nullptr;
    double* rowWork = nullptr;
    double* work1 = nullptr;
    double* work2 = nullptr;
    // The least-squares Marquardt step: the largest diagonal of X'X seen in each
    // coordinate, which scales the damping; the damping the next iteration starts from (0:
    // marquardtStart / marquardtFactor) and the factor by which a failed trial raises it;
    // the restarts of the damping since the last step that moved the point.
    double* dampingScale = nullptr;
    double damping = 0.0;
    double dampingGrowth = 0.0;
    std::int32_t dampingRestarts = 0;
    StateFn gradientFn = nullptr;
    StateFn updateFn = nullptr;
    StateFn firstFn = nullptr;

    // Least-squares section.
    ResidualFn residualFn = nullptr;
    DerivativeFn derivativeFn = nullptr;
    EntryArray<double> residuals;
    EntryArray<double>* derivSeries = nullptr;  // n arrays over the range
    RegressorSource rowSource;  // rows of derivatives
    EntryRange sumRange;
    NormalEqFn normalEqFn = nullptr;
    NormalMatrixFn normalMatrixFn = nullptr;
    SumSquaresFn sumSquaresFn = nullptr;
    GradientOnlyFn gradientOnlyFn = nullptr;
    void* sumSquaresArg = nullptr;
};

// A record that starts from the current settings.
void StartOptimizerState(OptimizerState& state);
// StartOptimizerState for n parameters, with the four point vectors carved from points
// (sized to 4n doubles), xNew holding the start values, lastStep 1 and distanceScale the
// Marquardt start.
void StartOptimizerRun(OptimizerState& state, std::int64_t n, std::vector<double>& points, const double* start);

// Sets n and carves hinv, hwork (packed, n(n+1)/2 each), xAfter, gradient, xPrev,
// gradPrev, work1, work2, derivSteps, scales, rowWork and dampingScale (n each) from one block
// (permanent memory when permanent is set, else the current temporary level). The
// scales become 1, halfGradient and adjustFlags 0.
void AllocOptimizerWork(OptimizerState& state, std::int64_t n, bool permanent);

// The least-squares section over the range: residuals and the n derivative arrays, the
// rows of derivatives as the row source (with the range's mask), and the standard sum of
// squares, normal equations with their matrix, and gradient.
void AllocLeastSquaresWork(OptimizerState& state, const EntryRange& range, bool permanent);
double StandardSumSquares(const EntryArray<double>& residuals, const EntryRange& range, void* arg);
std::int64_t StandardNormalEquations(double* hinv, double* gradient, double* direction, double* diagonal,
                                     const RegressorSource& rows, const EntryArray<double>& residuals,
                                     std::int64_t n, double* row, const EntryRange& range, void* arg);
void StandardNormalMatrix(double* matrix, const RegressorSource& rows, std::int64_t n, double* row,
                          const EntryRange& range, void* arg);
void StandardGradientOnly(double* gradient, const RegressorSource& rows, const EntryArray<double>& residuals,
                          std::int64_t n, double* row, const EntryRange& range, void* context);

// Finite-difference steps for the parameters at point: base b = 1e-6 (one-sided and
// fourth-order x 100) or just below 1e-5 (central); step_i = max(|point_i| b, floor) times
// scales_i, the floor being b, or 10 b sqrt(hinv_ii) when baseOnly is false and hinv_ii > 0.
void SetDerivativeSteps(OptimizerState& state, const double* point, bool baseOnly);

// The largest change of step relative to xNew (absolute where |xNew_i| < 1) into
// criterion; true when it is not above cvCrit.
bool CoefficientsConverged(OptimizerState& state);
// Polls the user break; then on the function value (criterionOnValue) or the
// coefficients. Missing values are never converged and leave criterion as it was.
bool OptimizerConverged(OptimizerState& state, double oldValue, double newValue);

// The iteration report and the coefficient lines, to the current output.
void ReportOptimizerIteration(const OptimizerState& state, double oldValue, double newValue);
void PrintNewCoefficients(const OptimizerState& state);

// Polls the user break.
void PollBreak();
