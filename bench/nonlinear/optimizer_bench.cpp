// Evaluations per second of a 10-parameter objective driven by each method of the
// optimisation engine: BFGS with forward-difference gradients (as the likelihood
// estimators run it), Gauss-Newton through residual callbacks, simplex and genetic. The
// objective is a sum of squares of a nonlinear model over 500 observations, so that the
// figures compare the engine's cost per evaluation with the model's own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "nonlinear/derivative.h"
#include "nonlinear/optimizer.h"
#include "nonlinear/search.h"
#include "numeric/random.h"
#include "sources/himemory/himemory.h"

namespace {

constexpr std::int64_t kParameters = 10;
constexpr Entry kRows = 500;

// y_t = exp(b'x_t / 4) + noise, x_t with ten regressors.
struct Data {
    // Row-major: regressor j of observation t is x[t * kParameters + j], with both indexes from 0.
    std::vector<double> x, y;
    Data() : x(kRows * kParameters), y(kRows) {
        // A fixed seed gives every run the same data. All of x is drawn before the noise in y, so
        // reordering the draws would change the problem being timed.
        std::uint64_t state = 987654321;
        auto next = [&]() {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 53 bits divided by 2^53 lie in [0, 1), so the draw lies in [-0.5, 0.5). The
            // unsigned multiplication above wraps by design.
            return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        };
        for (double& v : x) v = next();
        for (Entry t = 0; t < kRows; ++t) {
            double index = 0.0;
            // The true coefficients run from -0.4 for j = 0 to 0.5 for j = 9.
            for (std::int64_t j = 0; j < kParameters; ++j) index += (0.1 * static_cast<double>(j) - 0.4) * x[t * kParameters + j];
            y[t] = std::exp(index / 4.0) + 0.05 * next();
        }
    }
    double Fitted(Entry t, const double* b) const {
        double index = 0.0;
        for (std::int64_t j = 0; j < kParameters; ++j) index += b[j] * x[t * kParameters + j];
        return std::exp(index / 4.0);
    }
};
// Built on first use and then shared, so all methods work on the same observations.
const Data& Shared() {
    static const Data data;
    return data;
}

double SumOfSquares(const double* b, void*) {
    const Data& d = Shared();
    double sum = 0.0;
    for (Entry t = 0; t < kRows; ++t) sum += std::pow(d.y[t] - d.Fitted(t, b), 2);
    return sum;
}

// Forward differences with the engine's steps.
void NumericalGradient(OptimizerState& s, void* context) {
    // The steps must be in place before the loop, which both adds them and divides by them.
    SetDerivativeSteps(s, s.xNew, s.iteration == 1);
    const double f0 = SumOfSquares(s.xNew, context);
    std::vector<double> p(s.xNew, s.xNew + s.n);
    for (std::int64_t i = 0; i < s.n; ++i) {
        p[i] += s.derivSteps[i];
        s.gradient[i] = (SumOfSquares(p.data(), context) - f0) / s.derivSteps[i];
        // Restored by copying rather than subtracting the step, so no rounding error carries over
        // into the next parameter's difference.
        p[i] = s.xNew[i];
    }
    // One base value and one per parameter: 11 evaluations for ten parameters. They are counted
    // here because the objective is called directly.
    s.functionCalls += s.n + 1;
}
// Fills the lower triangle packed by rows, where element (i, j) sits at i(i+1)/2 + j. The diagonal
// is thus at 0, 2, 5 and so on.
void IdentityStart(OptimizerState& s, void*) {
    for (std::int64_t i = 0; i < s.n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) s.hinv[i * (i + 1) / 2 + j] = i == j ? 1.0 : 0.0;
}

int Residuals(const double* b, const EntryArray<double>& u, const EntryRange& range, void*) {
    const Data& d = Shared();
    // Entries count from 1 and the data from 0, so entry 1 reads observation 0 and entry 500 reads
    // observation 499.
    for (Entry t = range.start; t <= range.end; ++t) u[t] = d.y[t - 1] - d.Fitted(t - 1, b);
    return 1;
}
// The derivative of the residual y - exp(b'x / 4), not of the fitted value, hence the minus sign;
// the 4 comes from the chain rule.
void Derivative(const double* b, const EntryArray<double>& out, std::int64_t i, const EntryArray<double>&,
                const EntryRange& range, void*) {
    const Data& d = Shared();
    for (Entry t = range.start; t <= range.end; ++t)
        out[t] = -d.Fitted(t - 1, b) * d.x[(t - 1) * kParameters + i] / 4.0;
}

// The state holds raw pointers into this record's own vectors, so a copy would still point at the
// original. The level is declared first and therefore outlives the other members on destruction.
struct Record {
    MemLevelScope level;
    OptimizerState s;
    std::vector<double> xNew, x, step, direction;
    // The search starts from all zeros, where every fitted value is exp(0) = 1.
    Record() : xNew(kParameters, 0.0), x(kParameters), step(kParameters), direction(kParameters) {
        StartOptimizerState(s);
        s.xNew = xNew.data();
        s.x = x.data();
        s.step = step.data();
        s.direction = direction.data();
        s.objective = SumOfSquares;
        AllocOptimizerWork(s, kParameters, false);
    }
};

// Runs the method once per benchmark iteration on a fresh record and reports the
// evaluations it made per second.
template <class Method>
void Measure(benchmark::State& state, Method method) {
    std::int64_t evaluations = 0;
    for (auto _ : state) {
        // A fresh record each time keeps one run's result from becoming the next run's start; its
        // set-up falls inside the timed loop.
        Record r;
        method(r);
        evaluations += r.s.functionCalls;
        benchmark::DoNotOptimize(r.xNew.data());
    }
    // kIsRate divides the summed evaluations by the measured time.
    state.counters["evaluations/s"] = benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
}

void BM_Bfgs(benchmark::State& state) {
    Measure(state, [](Record& r) {
        r.s.gradientFn = NumericalGradient;
        r.s.firstFn = IdentityStart;
        r.s.updateFn = BfgsUpdate;
        RunDerivativeIterations(r.s, nullptr);
    });
}
BENCHMARK(BM_Bfgs)->Unit(benchmark::kMillisecond);

void BM_GaussNewton(benchmark::State& state) {
    Measure(state, [](Record& r) {
        EntryRange range;
        // The range covers all observations in 1-based entries, as Residuals and Derivative
        // expect, and is set before the work space is allocated for it.
        range.start = 1;
        range.end = kRows;
        r.s.residualFn = Residuals;
        r.s.derivativeFn = Derivative;
        AllocLeastSquaresWork(r.s, range, false);
        RunGaussNewton(r.s, nullptr);
    });
}
BENCHMARK(BM_GaussNewton)->Unit(benchmark::kMillisecond);

void BM_Simplex(benchmark::State& state) {
    Measure(state, [](Record& r) {
        // The iteration limit bounds the work of one run.
        r.s.iterLimit = 50;
        SimplexWork work;
        BuildInitialSimplex(kParameters, r.xNew.data(), work, false);
        RunSimplex(work, r.s, SumOfSquares, 0, nullptr);
    });
}
BENCHMARK(BM_Simplex)->Unit(benchmark::kMillisecond);

void BM_Genetic(benchmark::State& state) {
    Measure(state, [](Record& r) {
        // Reseeded in every iteration, so that each run begins from the same random state and the
        // runs stay comparable.
        const std::int64_t seed = 1;
        SeedRandom(&seed);
        r.s.iterLimit = 20;
        GeneticWork work;
        PrepareGeneticWork(work, kParameters, r.s);
        RunGenetic(work, r.s, r.xNew.data(), SumOfSquares, 0, nullptr);
    });
}
BENCHMARK(BM_Genetic)->Unit(benchmark::kMillisecond);

}  // namespace
