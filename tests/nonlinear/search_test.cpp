// The simplex and genetic searches: their set-up, stopping rules, missing values,
// evaluation counts and reproducibility.
#include <gtest/gtest.h>

#include <cmath>

#include "nonlinear/search.h"
#include "numeric/random.h"
#include "regression/regresults.h"
#include "tests/nonlinear/harness.h"

using namespace nltest;

namespace {

// Counts the evaluations of a function of the context.
struct Counted {
    std::function<double(const double*)> f;
    std::int64_t calls = 0;
};
double CountedObjective(const double* x, void* c) {
    auto* counted = static_cast<Counted*>(c);
    ++counted->calls;
    return counted->f(x);
}

TEST(Simplex, InitialVertices) {
    MemLevelScope level;
    const double start[2] = {2.0, 0.0};
    SimplexWork work;
    BuildInitialSimplex(2, start, work, false);
    const double expected[3][2] = {{2.0, 0.0}, {1.8, 0.0}, {2.0, 0.01}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(work.vertices[i * 2 + j], expected[i][j]) << i << j;
}

TEST(Simplex, ConstantFunctionConvergesAtTheSecondPassOnTheValueCriterionOnly) {
    for (int onValue = 0; onValue < 2; ++onValue) {
        Counted constant{[](const double*) { return 3.0; }};
        EngineRun run({1.0, 2.0});
        run.s.criterionOnValue = onValue;
        run.s.iterLimit = 50;
        SimplexWork work;
        BuildInitialSimplex(2, run.xNew.data(), work, false);
        RunSimplex(work, run.s, CountedObjective, 0, &constant);
        if (onValue) {
            EXPECT_EQ(run.s.status, kConverged);
            EXPECT_EQ(run.s.itersDone, 2);
        } else {
            // No trial ever improves, so the vertices never close in: the search runs to its
            // limit of max(30, 2 n iterLimit) = 200 passes.
            EXPECT_EQ(run.s.status, kRunning);
            EXPECT_GE(run.s.itersDone, 200);
        }
    }
}

TEST(Simplex, SmallCoefficientsConvergeOnTheirOwnScale) {
    // Minima at 2e-4 and at 0 from starts of 1e-4 and 0: the first spreads (1e-5 and
    // 0.01) are small in absolute terms, yet the search must close in on the minima
    // before it reports convergence.
    Counted f{[](const double* x) {
        const double a = (x[0] - 2e-4) / 1e-4, b = (x[1] - 0.0) / 1e-3;
        return a * a + b * b;
    }};
    EngineRun run({1e-4, 0.0});
    run.s.iterLimit = 500;
    SimplexWork work;
    BuildInitialSimplex(2, run.xNew.data(), work, false);
    const double* best = RunSimplex(work, run.s, CountedObjective, 0, &f);
    EXPECT_EQ(run.s.status, kConverged);
    EXPECT_NEAR(best[0], 2e-4, 1e-8);
    EXPECT_NEAR(best[1], 0.0, 1e-7);
}

TEST(Simplex, ZeroBestValueConvergesOnTheValueCriterion) {
    Counted f{[](const double* x) { return x[0] == 1.0 ? 0.0 : 1.0 + x[0] * x[0]; }};
    EngineRun run({1.0});
    run.s.criterionOnValue = 1;
    SimplexWork work;
    BuildInitialSimplex(1, run.xNew.data(), work, false);
    RunSimplex(work, run.s, CountedObjective, 0, &f);
    EXPECT_EQ(run.s.status, kConverged);
    EXPECT_EQ(run.xNew[0], 1.0);
    EXPECT_EQ(run.s.criterion, 0.0);
}

TEST(Simplex, CountsRunOnAndMissingValuesNeverWin) {
    // Missing left of 0.5: the search reaches the boundary's side of the minimum at 0.25
    // only through usable points, and the evaluations add to what the caller counted.
    Counted f{[](const double* x) { return x[0] < 0.5 ? MissingValue : (x[0] - 0.25) * (x[0] - 0.25); }};
    EngineRun run({2.0});
    run.s.functionCalls = 100;
    run.s.iterLimit = 200;
    SimplexWork work;
    BuildInitialSimplex(1, run.xNew.data(), work, false);
    const double* best = RunSimplex(work, run.s, CountedObjective, 0, &f);
    EXPECT_EQ(run.s.functionCalls, 100 + f.calls);
    EXPECT_TRUE(IsValidValue(f.f(best)));
    EXPECT_NEAR(best[0], 0.5, 1e-4);
}

TEST(Simplex, NoParametersReturnsAtOnce) {
    Counted f{[](const double*) { return 1.0; }};
    EngineRun run(std::vector<double>{});
    SimplexWork work;
    BuildInitialSimplex(0, nullptr, work, false);
    RunSimplex(work, run.s, CountedObjective, 0, &f);
    EXPECT_EQ(f.calls, 0);
    EXPECT_EQ(run.s.status, kRunning);
}

TEST(Genetic, PopulationSize) {
    struct Case {
        std::int64_t n;
        std::int32_t populate;
        std::int64_t size;
    } const cases[] = {{2, 6, 20}, {5, 6, 30}, {1, 1, 20}, {3, 10, 30}};
    for (const Case& c : cases) {
        EngineRun run(std::vector<double>(static_cast<std::size_t>(c.n), 1.0));
        run.s.populate = c.populate;
        GeneticWork work;
        PrepareGeneticWork(work, c.n, run.s);
        EXPECT_EQ(work.popSize, c.size) << c.n;
        EXPECT_EQ(work.crossoverType, 1);
    }
}

TEST(Genetic, MutationRules) {
    // Five members of one coordinate with values 10, 20, ..., the donors 1 to 5, F = 0.5.
    MemLevelScope level;
    GeneticWork w;
    w.n = 1;
    w.popSize = 6;
    w.deScale = 0.5;
    double population[6] = {1.0, 10.0, 20.0, 30.0, 40.0, 50.0};
    double best[1] = {7.0};
    w.population = population;
    w.generationBest = best;
    for (int k = 0; k < 5; ++k) w.donors[k] = k + 1;
    EXPECT_DOUBLE_EQ(MutateRand1(w, 0, 0), 10.0 + 0.5 * (20.0 - 30.0));
    EXPECT_DOUBLE_EQ(MutateRandToBest1(w, 0, 0), 1.0 + 0.5 * (7.0 - 1.0) + 0.5 * (10.0 - 20.0));
    EXPECT_DOUBLE_EQ(MutateBest2(w, 0, 0), 7.0 + 0.5 * (10.0 + 20.0 - 30.0 - 40.0));
    EXPECT_DOUBLE_EQ(MutateRand2(w, 0, 0), 50.0 + 0.5 * (10.0 + 20.0 - 30.0 - 40.0));
}

// A genetic run of the function from the start with the given seed and settings.
struct GeneticResult {
    std::vector<double> x;
    std::int64_t calls = 0, generations = 0;
    int status = 0;
};
GeneticResult RunGeneticOnce(Counted& f, const std::vector<double>& start, std::int64_t seed, std::int64_t iterations,
                             int mutate = 2) {
    SeedRandom(&seed);
    EngineRun run(start);
    run.s.iterLimit = iterations;
    run.s.mutate = mutate;
    run.s.cvCrit = 1e-7;
    GeneticWork work;
    PrepareGeneticWork(work, run.s.n, run.s);
    RunGenetic(work, run.s, start.data(), CountedObjective, 0, &f);
    EXPECT_EQ(run.xNew, std::vector<double>(work.bestVector, work.bestVector + run.s.n));
    return {run.xNew, run.s.functionCalls, run.s.itersDone, run.s.status};
}

TEST(Genetic, SameSeedSameRunAndEveryRuleFindsTheMinimum) {
    auto sphere = [](const double* x) { return std::pow(x[0] - 1.0, 2) + std::pow(x[1] + 2.0, 2) + 3.0; };
    for (int mutate = 1; mutate <= 4; ++mutate) {
        Counted f1{sphere}, f2{sphere}, f3{sphere};
        const GeneticResult a = RunGeneticOnce(f1, {0.5, 0.0}, 42, 2000, mutate);
        const GeneticResult b = RunGeneticOnce(f2, {0.5, 0.0}, 42, 2000, mutate);
        const GeneticResult c = RunGeneticOnce(f3, {0.5, 0.0}, 43, 2000, mutate);
        EXPECT_EQ(a.x, b.x) << mutate;
        EXPECT_EQ(a.calls, b.calls) << mutate;
        EXPECT_NE(a.x, c.x) << mutate;
        EXPECT_EQ(a.status, kConverged) << mutate;
        EXPECT_NEAR(a.x[0], 1.0, 1e-3) << mutate;
        EXPECT_NEAR(a.x[1], -2.0, 1e-3) << mutate;
        EXPECT_EQ(a.calls, 20 * (a.generations + 1)) << mutate;  // a generation costs one call a member
    }
}

TEST(Genetic, NoGenerationsEvaluatesOnlyTheInitialPopulation) {
    // Member 0 is the start; with a zero start coordinate member 1 is drawn from (-4, 4).
    std::vector<std::vector<double>> seen;
    Counted f{[&seen](const double* x) {
        seen.emplace_back(x, x + 2);
        return std::fabs(x[0]) + std::fabs(x[1] - 1.0);
    }};
    const GeneticResult r = RunGeneticOnce(f, {0.0, 1.0}, 7, 0);
    ASSERT_EQ(f.calls, 20);
    EXPECT_EQ(r.status, kRunning);
    EXPECT_EQ(r.generations, 0);
    EXPECT_EQ(seen[0], (std::vector<double>{0.0, 1.0}));
    EXPECT_GT(seen[1][0], -4.0);
    EXPECT_LT(seen[1][0], 4.0);
    EXPECT_GT(seen[1][1], -3.0);
    EXPECT_LT(seen[1][1], 5.0);
    EXPECT_EQ(r.x, (std::vector<double>{0.0, 1.0}));  // the start is the minimum
}

TEST(Genetic, UnusableDrawsAreRedrawnAndNeverSelected) {
    // Missing wherever x > 0.5: initial draws that land there are drawn again in a
    // narrower band, and no generation ever keeps such a point.
    Counted f{[](const double* x) { return x[0] > 0.5 ? MissingValue : (x[0] + 1.0) * (x[0] + 1.0); }};
    const GeneticResult r = RunGeneticOnce(f, {0.25}, 11, 300);
    EXPECT_GT(f.calls, 20 * (r.generations + 1));  // some draws were repeated
    EXPECT_TRUE(IsValidValue(f.f(r.x.data())));
    EXPECT_NEAR(r.x[0], -1.0, 1e-3);
}

TEST(Genetic, ReadyMadeDriverWorksOnTheResultsCoefficients) {
    Counted f{[](const double* x) { return std::pow(x[0] - 3.0, 2) + std::pow(x[1] - 0.5, 2); }};
    const std::int64_t seed = 5;
    SeedRandom(&seed);
    double coefficients[2] = {1.0, 1.0};
    RegResults results;
    results.total = 2;
    results.coefficients = coefficients;
    results.hasCovariance = 1;
    EngineRun run({1.0, 1.0});
    run.s.objective = CountedObjective;
    run.s.iterLimit = 1000;
    RunGeneticSearch(results, run.s, &f);
    EXPECT_EQ(run.s.status, kConverged);
    EXPECT_NEAR(coefficients[0], 3.0, 1e-2);
    EXPECT_NEAR(coefficients[1], 0.5, 1e-2);
    EXPECT_EQ(results.hasCovariance, 0);
}

}  // namespace
