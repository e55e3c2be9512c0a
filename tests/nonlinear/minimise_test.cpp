// The derivative iterations and the searches on standard test functions, and the
// behaviour of a run at its limits: zero steps, iteration limits, unusable points,
// Marquardt steps, the damped update and repeatability.
#include <gtest/gtest.h>

#include <cmath>

#include "nonlinear/linesearch.h"
#include "nonlinear/search.h"
#include "tests/nonlinear/harness.h"

using namespace nltest;

namespace {

struct Case {
    Problem (*make)();
};
const Case kProblems[] = {{Rosenbrock}, {PowellSingular}, {Box3}};

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, double tolerance, const char* what) {
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << what << " " << i;
}

TEST(Minimise, BfgsReachesTheOptimumOfTheStandardProblems) {
    for (const Case& c : kProblems) {
        Problem p = c.make();
        EngineRun run(p.start);
        PrepareBfgs(run);
        run.s.iterLimit = 500;
        run.s.cvCrit = 1e-10;
        RunDerivativeIterations(run.s, &p);
        EXPECT_EQ(run.s.status, kConverged) << p.name;
        ExpectNear(run.xNew, p.optimum, 1e-5, p.name);
    }
}

TEST(Minimise, SimplexReachesTheOptimumOfTheStandardProblems) {
    // The simplex needs a tighter criterion than the default to get near Powell's singular
    // optimum, and from Box's start (0, 10, 20) the default jiggle of 30 lets it drift to
    // the plateau where x2 grows without bound (f = 0.0756); restarts every 100 passes
    // keep it in the valley of (1, 10, 1).
    struct SimplexCase {
        Problem (*make)();
        double cvCrit;
        std::int64_t jiggle;
    };
    const SimplexCase cases[] = {{Rosenbrock, 1e-12, 30}, {PowellSingular, 1e-16, 30}, {Box3, 1e-12, 100}};
    for (const SimplexCase& c : cases) {
        Problem p = c.make();
        EngineRun run(p.start);
        run.s.iterLimit = 20000;
        run.s.cvCrit = c.cvCrit;
        run.s.jiggle = c.jiggle;
        SimplexWork work;
        BuildInitialSimplex(run.s.n, p.start.data(), work, false);
        const double* best = RunSimplex(work, run.s, Objective, 0, &p);
        EXPECT_EQ(run.s.status, kConverged) << p.name;
        ExpectNear(run.xNew, p.optimum, 1e-5, p.name);
        EXPECT_EQ(std::vector<double>(best, best + run.s.n), run.xNew) << p.name;
    }
}

TEST(Minimise, ExactLineSearchAndMarquardtStepsAlsoReachRosenbrocksOptimum) {
    for (int mode = 0; mode < 2; ++mode) {
        Problem p = Rosenbrock();
        EngineRun run(p.start);
        PrepareBfgs(run);
        run.s.iterLimit = 500;
        run.s.cvCrit = 1e-10;
        (mode == 0 ? run.s.exactLine : run.s.marquardt) = 1;
        RunDerivativeIterations(run.s, &p);
        EXPECT_EQ(run.s.status, kConverged) << mode;
        ExpectNear(run.xNew, p.optimum, 1e-5, mode == 0 ? "exact" : "marquardt");
    }
}

TEST(Minimise, OneIterationCannotEndConverged) {
    // The convergence test of the only iteration sees no completed iteration yet.
    Problem p = Rosenbrock();
    EngineRun run(p.optimum);
    PrepareBfgs(run);
    run.s.iterLimit = 1;
    RunDerivativeIterations(run.s, &p);
    EXPECT_EQ(run.s.itersDone, 1);
    EXPECT_EQ(run.s.status, kRunning);
}

TEST(Minimise, AnObjectiveMissingEverywhereHalvesEachTrialAndNeverConverges) {
    Problem p = Rosenbrock();
    std::vector<double> steps;
    Problem missing{"missing", p.start, p.optimum, nullptr, p.gradient};
    EngineRun run(p.start);
    PrepareBfgs(run);
    // Missing everywhere except at the start.
    struct Context {
        Problem* problem;
        std::vector<double> start;
        std::vector<double>* trials;
    } context{&missing, p.start, &steps};
    run.s.objective = [](const double* x, void* c) {
        auto* ctx = static_cast<Context*>(c);
        if (x[0] == ctx->start[0] && x[1] == ctx->start[1]) return 1.0;
        ctx->trials->push_back(x[0]);
        return MissingValue;
    };
    run.s.gradientFn = [](OptimizerState& s, void* c) { static_cast<Context*>(c)->problem->gradient(s.xNew, s.gradient); };
    run.s.iterLimit = 10;
    run.s.subIterLimit = 5;
    RunDerivativeIterations(run.s, &context);
    EXPECT_EQ(run.xNew, p.start);
    EXPECT_NE(run.s.status, kConverged);
    ASSERT_GE(steps.size(), 5u);
    // The first iteration's trials: x - t d with t = 1, 1/2, 1/4 ...
    const double d = p.start[0] - steps[0];
    for (std::size_t k = 1; k < 5; ++k) EXPECT_NEAR(p.start[0] - steps[k], d / std::pow(2.0, k), 1e-12);
}

TEST(Minimise, BfgsUpdateMeetsTheSecantConditionOrIsDamped) {
    // Plain update: the new hinv maps y to s. Below theta the step is blended with H y, the
    // flag is set and hinv stays positive definite.
    struct Case {
        double s0, s1, theta;
        bool damped;
    } const cases[] = {{0.5, 0.25, 0.01, false}, {0.01, -0.02, 0.5, true}};
    for (const Case& c : cases) {
        EngineRun run({0.0, 0.0});
        OptimizerState& st = run.s;
        st.theta = c.theta;
        st.hinv[0] = 2.0, st.hinv[1] = 0.5, st.hinv[2] = 1.0;
        st.xPrev[0] = 1.0, st.xPrev[1] = 1.0;
        st.xAfter[0] = 1.0 + c.s0, st.xAfter[1] = 1.0 + c.s1;
        st.gradPrev[0] = 0.0, st.gradPrev[1] = 0.0;
        st.gradient[0] = 1.0, st.gradient[1] = 0.5;
        BfgsUpdate(st, nullptr);
        EXPECT_EQ((st.adjustFlags & kUpdateDamped) != 0, c.damped);
        const double* h = st.hinv;
        EXPECT_GT(h[0], 0.0);
        EXPECT_GT(h[0] * h[2] - h[1] * h[1], 0.0);
        if (!c.damped) {
            EXPECT_NEAR(h[0] * 1.0 + h[1] * 0.5, c.s0, 1e-12);
            EXPECT_NEAR(h[1] * 1.0 + h[2] * 0.5, c.s1, 1e-12);
        }
    }
}

TEST(Minimise, MarquardtWithoutImprovement) {
    // Trials that are usable but never better: the last one becomes the new point, without
    // convergence. Trials that are all unusable: the point stays where it was.
    for (int unusable = 0; unusable < 2; ++unusable) {
        Problem p = Rosenbrock();
        EngineRun run(p.start);
        PrepareBfgs(run);
        run.s.marquardt = 1;
        run.s.subIterLimit = 3;
        run.s.iterLimit = 1;
        run.s.printIterations = 1;
        struct Context {
            Problem* problem;
            std::vector<double> start;
            double elsewhere;
        } context{&p, p.start, unusable ? MissingValue : 1.0};
        run.s.objective = [](const double* x, void* c) {
            auto* ctx = static_cast<Context*>(c);
            return x[0] == ctx->start[0] && x[1] == ctx->start[1] ? 0.0 : ctx->elsewhere;
        };
        run.s.gradientFn = [](OptimizerState& s, void* c) { static_cast<Context*>(c)->problem->gradient(s.xNew, s.gradient); };
        CapturedOutput out;
        RunDerivativeIterations(run.s, &context);
        EXPECT_EQ(run.xNew == p.start, unusable == 1);
        EXPECT_EQ(run.s.status, kRunning) << unusable;
        EXPECT_DOUBLE_EQ(run.s.distanceScale, 1.0);  // 0.001, 0.01 and 0.1 failed
        const std::string text = out.Text();
        EXPECT_NE(text.find(" Marquardt Subiterations 4."), std::string::npos) << text;
        EXPECT_EQ(text.find("Diagnostic"), std::string::npos) << text;
    }
}

TEST(Minimise, TraceLinesWhileTheTraceSwitchIsOn) {
    Problem p = Rosenbrock();
    EngineRun run(p.start);
    PrepareBfgs(run);
    run.s.iterLimit = 2;
    DebugTraceSwitch() = 1;
    CapturedOutput out;
    RunDerivativeIterations(run.s, &p);
    DebugTraceSwitch() = 0;
    const std::string text = out.Text();
    EXPECT_EQ(text.rfind("Gradient(0) ", 0), 0u) << text;
    EXPECT_NE(text.find("\nGradient(1) "), std::string::npos) << text;
    EXPECT_NE(text.find("\nStep 1.000000, Slope "), std::string::npos) << text;
    EXPECT_NE(text.find("\nBFGS ratio "), std::string::npos) << text;
}

TEST(Minimise, TheSameRunTwiceTakesTheSamePath) {
    // Nothing of a run outlives it: a second run of the same problem, after one that went
    // through the alpha cycle of the direction check, takes exactly the same path.
    struct Record {
        Problem problem;
        int cycles = 0;
    };
    auto once = [](Record& r, std::vector<double>& x) {
        EngineRun run(r.problem.start);
        PrepareBfgs(run);
        run.s.updateFn = [](OptimizerState& s, void* c) {
            if (s.alphaCycle != 0) ++static_cast<Record*>(c)->cycles;
            BfgsUpdate(s, c);
        };
        run.s.gradientFn = [](OptimizerState& s, void* c) { static_cast<Record*>(c)->problem.gradient(s.xNew, s.gradient); };
        run.s.objective = [](const double* p, void* c) { return static_cast<Record*>(c)->problem.f(p); };
        run.s.iterLimit = 200;
        RunDerivativeIterations(run.s, &r);
        x = run.xNew;
        return run.s.functionCalls;
    };
    // Rosenbrock scaled up: its coefficients settle while the gradient is still above 1,
    // so convergence is refused and the alpha rule of the refusals runs.
    Problem scaled = Rosenbrock();
    scaled.f = [f = scaled.f](const double* x) { return 1e8 * f(x); };
    scaled.gradient = [g = scaled.gradient](const double* x, double* out) {
        g(x, out);
        out[0] *= 1e8, out[1] *= 1e8;
    };
    Record first{scaled}, second{scaled};
    std::vector<double> x1, x2;
    const auto calls1 = once(first, x1);
    const auto calls2 = once(second, x2);
    EXPECT_GT(first.cycles, 0);
    EXPECT_EQ(calls1, calls2);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(first.cycles, second.cycles);
}

TEST(Minimise, ConjugateGradientMakesExactlyItsIterations) {
    Problem p = Rosenbrock();
    EngineRun run(p.start);
    PrepareBfgs(run);
    run.s.iterLimit = 5;
    run.s.printIterations = 1;
    CapturedOutput out;
    RunConjugateGradient(run.s, &p);
    EXPECT_EQ(run.s.itersDone, 5);
    EXPECT_EQ(run.s.status, kRunning);
    EXPECT_LT(p.f(run.xNew.data()), p.f(p.start.data()));
    const std::string text = out.Text();
    for (int k = 1; k <= 5; ++k)
        EXPECT_NE(text.find("Iteration " + std::to_string(k) + ". Function Calls"), std::string::npos) << k;
    EXPECT_EQ(text.find("Iteration 6."), std::string::npos);
}

TEST(Minimise, BhhhStartsFromTheOuterProductsOfTheRows) {
    // Rows (1, 0), (1, 1), (1, 2): the sum of outer products is [[3, 3], [3, 5]], inverse
    // [[5, -3], [-3, 3]] / 6; the diagonal form with entry 3 masked out sums (2, 1).
    std::int32_t mask[3] = {1, 1, 0};
    for (int masked = 0; masked < 2; ++masked) {
        EngineRun run({0.0, 0.0});
        EntryRange range;
        range.start = 1;
        range.end = 3;
        if (masked) range.mask = EntryArray<std::int32_t>(mask, 1, 3);
        AllocLeastSquaresWork(run.s, range, false);
        for (Entry t = 1; t <= 3; ++t) {
            run.s.derivSeries[0][t] = 1.0;
            run.s.derivSeries[1][t] = static_cast<double>(t - 1);
        }
        const double expected[2][3] = {{5.0 / 6.0, -3.0 / 6.0, 3.0 / 6.0}, {0.5, 0.0, 1.0}};
        if (masked) DiagonalBhhhStart(run.s, nullptr);
        else BhhhStart(run.s, nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(run.s.hinv[i], expected[masked][i], 1e-12) << masked << " " << i;
    }
}

}  // namespace
