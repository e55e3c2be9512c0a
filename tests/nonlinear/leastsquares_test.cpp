// Gauss-Newton and its Marquardt form through residual callbacks: NIST nonlinear
// least-squares sets from both certified starts, checked against the certified values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "nonlinear/linesearch.h"
#include "tests/nonlinear/harness.h"

using namespace nltest;

namespace {

// A model y = f(x; b) over a NIST set: residuals y - f, derivatives -df/db.
struct Model {
    const char* name;
    double (*value)(double x, const double* b);
    void (*derivatives)(double x, const double* b, double* d);  // df/db
    NistNls data;
};

double Misra1a(double x, const double* b) { return b[0] * (1.0 - std::exp(-b[1] * x)); }
void Misra1aDerivatives(double x, const double* b, double* d) {
    d[0] = 1.0 - std::exp(-b[1] * x);
    d[1] = b[0] * x * std::exp(-b[1] * x);
}

double Thurber(double x, const double* b) {
    const double num = b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x;
    const double den = 1.0 + b[4] * x + b[5] * x * x + b[6] * x * x * x;
    return num / den;
}
void ThurberDerivatives(double x, const double* b, double* d) {
    const double num = b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x;
    const double den = 1.0 + b[4] * x + b[5] * x * x + b[6] * x * x * x;
    double power = 1.0;
    for (int i = 0; i < 4; ++i, power *= x) d[i] = power / den;
    power = x;
    for (int i = 4; i < 7; ++i, power *= x) d[i] = -num * power / (den * den);
}

int Residuals(const double* b, const EntryArray<double>& u, const EntryRange& range, void* context) {
    const Model& m = *static_cast<Model*>(context);
    for (Entry t = range.start; t <= range.end; ++t) {
        const auto i = static_cast<std::size_t>(t - 1);
        u[t] = m.data.y[i] - m.value(m.data.x[i], b);
        if (!IsValidValue(u[t])) return 0;
    }
    return 1;
}

void Derivative(const double* b, const EntryArray<double>& d, std::int64_t k, const EntryArray<double>&,
                const EntryRange& range, void* context) {
    const Model& m = *static_cast<Model*>(context);
    double all[7];
    for (Entry t = range.start; t <= range.end; ++t) {
        m.derivatives(m.data.x[static_cast<std::size_t>(t - 1)], b, all);
        d[t] = -all[k];
    }
}

double SumOfSquares(const double* b, void* context) {
    const Model& m = *static_cast<Model*>(context);
    double sum = 0.0;
    for (std::size_t i = 0; i < m.data.y.size(); ++i) sum += std::pow(m.data.y[i] - m.value(m.data.x[i], b), 2);
    return sum;
}

void PrepareLeastSquares(EngineRun& run, Model& model) {
    EntryRange range;
    range.start = 1;
    range.end = static_cast<Entry>(model.data.y.size());
    run.s.residualFn = Residuals;
    run.s.derivativeFn = Derivative;
    run.s.objective = SumOfSquares;
    AllocLeastSquaresWork(run.s, range, false);
    run.s.cvCrit = 1e-10;
    run.s.iterLimit = 200;
}

std::vector<Model> Models() {
    return {{"Misra1a", Misra1a, Misra1aDerivatives, ReadNistNls("Misra1a")},
            {"Thurber", Thurber, ThurberDerivatives, ReadNistNls("Thurber")}};
}

TEST(GaussNewton, NistSetsFromBothStartsAgreeWithTheCertifiedValues) {
    // From Thurber's first start the plain iteration settles in a local minimum
    // (sum of squares 14954.4, no lower point nearby); the Marquardt form reaches the
    // certified one from both starts.
    struct NistCase {
        int model;
        int start;
        int marquardt;
        int exactLine = 0;
    };
    const NistCase cases[] = {{0, 1, 0}, {0, 2, 0}, {0, 1, 1}, {0, 2, 1}, {0, 1, 0, 1},
                              {1, 2, 0}, {1, 1, 1}, {1, 2, 1}, {1, 2, 0, 1}};
    std::vector<Model> models = Models();
    for (Model& model : models) ASSERT_FALSE(model.data.y.empty()) << model.name;
    for (const NistCase& c : cases) {
        Model& model = models[static_cast<std::size_t>(c.model)];
        const std::vector<double>& start = c.start == 1 ? model.data.start1 : model.data.start2;
        EngineRun run(start);
        PrepareLeastSquares(run, model);
        run.s.marquardt = c.marquardt;
        run.s.exactLine = c.exactLine;
        const std::string what = std::string(model.name) + " start " + std::to_string(c.start) +
                                 (c.marquardt ? " Marquardt" : "") + (c.exactLine ? " exact line" : "");
        EXPECT_EQ(RunGaussNewton(run.s, &model), 1) << what;
        EXPECT_EQ(run.s.status, kConverged) << what;
        for (std::size_t i = 0; i < model.data.certified.size(); ++i)
            EXPECT_GE(AgreeingDigits(run.xNew[i], model.data.certified[i]), 6.0)
                << what << " b" << i + 1 << " = " << run.xNew[i];
        EXPECT_GE(AgreeingDigits(SumOfSquares(run.xNew.data(), &model), model.data.rss), 6.0) << what;
    }
}

TEST(GaussNewton, NoParametersEvaluatesOnceAndConverges) {
    Model model = Models()[0];
    EngineRun run(std::vector<double>{});
    PrepareLeastSquares(run, model);
    run.s.residualFn = [](const double*, const EntryArray<double>& u, const EntryRange& range, void*) {
        for (Entry t = range.start; t <= range.end; ++t) u[t] = 1.0;
        return 1;
    };
    EXPECT_EQ(RunGaussNewton(run.s, &model), 1);
    EXPECT_EQ(run.s.status, kConverged);
    EXPECT_EQ(run.s.functionCalls, 1);
    EXPECT_EQ(run.s.criterion, 0.0);
}

TEST(GaussNewton, AnUnusableStartNeverConverges) {
    // Every residual fails: the point cannot move, and a run that cannot move must not end
    // reported as converged.
    Model model = Models()[0];
    EngineRun run(model.data.start1);
    PrepareLeastSquares(run, model);
    run.s.residualFn = [](const double*, const EntryArray<double>&, const EntryRange&, void*) { return 0; };
    EXPECT_EQ(RunGaussNewton(run.s, &model), 1);
    EXPECT_EQ(run.s.status, kStalled);
    EXPECT_EQ(run.xNew, model.data.start1);
}

TEST(GaussNewton, MarquardtReportShowsTheScale) {
    Model model = Models()[0];
    EngineRun run(model.data.start1);
    PrepareLeastSquares(run, model);
    run.s.marquardt = 1;
    run.s.iterLimit = 1;
    run.s.printIterations = 1;
    CapturedOutput out;
    RunGaussNewton(run.s, &model);
    EXPECT_EQ(out.Text(),
              "\n"
              "Non-Linear Optimization, Iteration 1. Function Calls 2.\n"
              " Marquardt Subiterations 1. Distance scale        0.001\n"
              "Old Function = 10780.190164     New Function = 586.392507\n"
              "New Coefficients:\n"
              "       674.168    0.000200649 \n");
}

TEST(GaussNewton, MarquardtStepsKeptShortByTheDampingAreNoConvergence) {
    // A first damping of 1e11 makes the first steps far smaller than the criterion: they
    // are no convergence, since the full Gauss-Newton step there is not small; the damping
    // comes down by the gain of each step and the run ends at the certified minimum.
    Model model = Models()[0];
    EngineRun run(model.data.start1);
    PrepareLeastSquares(run, model);
    run.s.marquardt = 1;
    run.s.marquardtStart = 1e12;
    run.s.iterLimit = 1;
    RunGaussNewton(run.s, &model);
    double largest = 0.0;
    for (std::size_t i = 0; i < run.xNew.size(); ++i)
        largest = std::max(largest, std::fabs(run.step[i]) / std::max(1.0, std::fabs(run.xNew[i])));
    EXPECT_GT(largest, 0.0);
    EXPECT_LT(largest, run.s.cvCrit);
    EXPECT_EQ(run.s.status, kRunning);
    EXPECT_GT(run.s.criterion, 1e-3);  // the full step, which the test refused
    run.s.iterLimit = 200;
    EXPECT_EQ(RunGaussNewton(run.s, &model), 1);
    EXPECT_EQ(run.s.status, kConverged);
    for (std::size_t i = 0; i < model.data.certified.size(); ++i)
        EXPECT_GE(AgreeingDigits(run.xNew[i], model.data.certified[i]), 6.0) << "b" << i + 1;
}

TEST(GaussNewton, MarquardtWithoutABetterTrialKeepsThePoint) {
    // Residuals larger everywhere but at the start: no trial is taken and the point never
    // moves. Within the subiteration limit the damping rises (0.001 x 2 x 4 x 8) and the next
    // iteration goes on from there; with room to raise it until the step no longer moves
    // the point, the step has collapsed away from a minimum: the damping starts afresh
    // once, and the second collapse ends the run as stalled.
    struct Case {
        std::int32_t subIterLimit;
        std::int64_t iterLimit;
        int status;
        double distanceScale;  // 0: not checked
    };
    const Case cases[] = {{3, 1, kRunning, 0.064}, {30, 100, kStalled, 0.0}};
    for (const Case& c : cases) {
        Model model = Models()[0];
        EngineRun run(model.data.start1);
        PrepareLeastSquares(run, model);
        run.s.marquardt = 1;
        run.s.subIterLimit = c.subIterLimit;
        run.s.iterLimit = c.iterLimit;
        run.s.residualFn = [](const double* b, const EntryArray<double>& u, const EntryRange& range, void* context) {
            const std::vector<double>& start = static_cast<Model*>(context)->data.start1;
            const bool atStart = b[0] == start[0] && b[1] == start[1];
            for (Entry t = range.start; t <= range.end; ++t) u[t] = atStart ? 1.0 : 2.0;
            return 1;
        };
        RunGaussNewton(run.s, &model);
        const std::string what = "subiterations " + std::to_string(c.subIterLimit);
        EXPECT_EQ(run.xNew, model.data.start1) << what;
        EXPECT_EQ(run.s.status, c.status) << what;
        if (c.distanceScale > 0.0) {
            EXPECT_DOUBLE_EQ(run.s.distanceScale, c.distanceScale) << what;
        }
        if (c.status == kStalled) {
            EXPECT_EQ(run.s.itersDone, 2) << what;
        }
    }
}

TEST(GaussNewton, RetriesBracketWithoutTheExactLineSearch) {
    // After a refused convergence the step search brackets; without EXACTLINE it takes the
    // best bracketing trial, never a line-search step (subiterations -1).
    Model model = Models()[0];
    EngineRun run(model.data.start1);
    PrepareLeastSquares(run, model);
    run.s.retries = 1;
    double f = 0.0;
    EvaluateGaussNewtonSystem(f, run.s, &model);
    run.s.itersDone = 1;
    GaussNewtonStep(f, run.s, &model);
    EXPECT_GT(run.s.subIters, 0);
    EXPECT_LT(SumOfSquares(run.xNew.data(), &model), f);
}

TEST(GaussNewton, GradientAloneMatchesTheNormalEquations) {
    Model model = Models()[1];
    EngineRun run(model.data.start2);
    PrepareLeastSquares(run, model);
    double f = 0.0;
    EvaluateGaussNewtonSystem(f, run.s, &model);
    const std::vector<double> full(run.s.gradient, run.s.gradient + run.s.n);
    std::fill(run.s.gradient, run.s.gradient + run.s.n, 0.0);
    EXPECT_EQ(EvaluateGradientOnly(run.s, &model), 1);
    for (std::int64_t i = 0; i < run.s.n; ++i)
        EXPECT_NEAR(run.s.gradient[i], full[static_cast<std::size_t>(i)], 1e-9 * std::fabs(full[static_cast<std::size_t>(i)])) << i;
    EXPECT_EQ(run.s.functionCalls, 2);
    run.s.residualFn = [](const double*, const EntryArray<double>&, const EntryRange&, void*) { return 0; };
    EXPECT_EQ(EvaluateGradientOnly(run.s, &model), 0);
    EXPECT_EQ(run.s.functionCalls, 2);
}

}  // namespace
