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

}  // namespace
