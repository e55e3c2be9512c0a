// The rules every method shares: derivative steps, the convergence tests, the iteration
// report, the direction check, the step-length rule, the exact line search and the
// convergence-and-stall test.
#include <gtest/gtest.h>

#include <cmath>

#include "nonlinear/linesearch.h"
#include "tests/nonlinear/harness.h"

using namespace nltest;

namespace {

// Calls the optimizer's rules one at a time on a state filled in by hand, so that the expected
// numbers can be worked out on paper. A test sets the point, step or direction through an
// EngineRun and the remaining fields through its state s, calls a rule, and reads back the result
// and the fields the rule wrote. Table cases get a fresh run each. Elsewhere successive calls
// share one state on purpose, because the step rules and the stall test depend on the best step,
// the bracket or the refusal count left by the call before.
TEST(Rules, DerivativeStepsFollowTheRuleAndTheHessianFloor) {
    // The base is 1e-6 for derives 1 and 1e-4 for derives 3, multiplied by the size of the point
    // once that exceeds 1: 3.0 gives 3e-6, and 1000 gives 0.1. A diagonal of 4 raises the floor to
    // 10 * 1e-6 * 2 = 2e-5, above the base step. A diagonal of -4 has no real root, so the scale
    // of 3 times the base decides.
    struct Case {
        int derives;
        double point, hinvDiagonal, scale;
        bool baseOnly;
        double step;
    } const cases[] = {
        {1, 0.5, 0.0, 1.0, true, 1e-6},
        {1, 3.0, 0.0, 1.0, true, 3e-6},
        {2, 2.0, 0.0, 1.0, true, 2.0 * 9.999999999999999e-6},
        {3, 1000.0, 0.0, 1.0, true, 0.1},
        {1, 0.5, 4.0, 1.0, false, 2e-5},  // floor 10 b sqrt(4)
        {1, 0.5, 4.0, 1.0, true, 1e-6},   // first iteration: base only
        {1, 0.5, -4.0, 3.0, false, 3e-6}, // a negative diagonal gives the base floor
    };
    for (const Case& c : cases) {
        EngineRun run({c.point});
        run.s.derives = c.derives;
        run.s.hinv[0] = c.hinvDiagonal;
        run.s.scales[0] = c.scale;
        SetDerivativeSteps(run.s, run.xNew.data(), c.baseOnly);
        EXPECT_NEAR(run.s.derivSteps[0], c.step, 1e-15 * c.step + 1e-22) << c.derives << " " << c.point;
    }
}

TEST(Rules, CoefficientConvergenceIsRelativeAboveOneAndPassesAtTheCriterion) {
    // The change is divided by the size of the new value: 0.001 / 50.001 is about 2e-5 and fails
    // against 1e-5. In the third case the step 0.5 and the new value 2.5 are exact in binary, so
    // their quotient is the very double written as 0.2 and the equality is really tested.
    struct Case {
        double before, after, cvCrit;
        double criterion;
        bool passes;
    } const cases[] = {
        {0.5, 0.501, 1e-5, 0.001, false},
        {50.0, 50.001, 1e-5, 0.001 / 50.001, false},
        {2.0, 2.0 + 2.0 * 0.25, 0.2, 0.2, true},  // equal to the criterion passes
        {0.0, 0.0, 1e-5, 0.0, true},
    };
    for (const Case& c : cases) {
        EngineRun run({c.after});
        run.s.cvCrit = c.cvCrit;
        // The run already stands at the point after the move, so the move itself is handed over as
        // the step.
        run.step[0] = c.after - c.before;
        EXPECT_EQ(CoefficientsConverged(run.s), c.passes) << c.before;
        EXPECT_NEAR(run.s.criterion, c.criterion, 1e-12) << c.before;
    }
}

TEST(Rules, ConvergenceOnTheFunctionValue) {
    EngineRun run({1.0});
    run.s.criterionOnValue = 1;
    run.s.cvCrit = 0.01;
    // The change is relative to the old value: 0.5 / 100 = 0.005 passes a criterion of 0.01, while
    // 10 / 100 = 0.1 does not.
    EXPECT_TRUE(OptimizerConverged(run.s, 100.0, 99.5));
    EXPECT_DOUBLE_EQ(run.s.criterion, 0.005);
    EXPECT_FALSE(OptimizerConverged(run.s, 100.0, 90.0));
    EXPECT_TRUE(OptimizerConverged(run.s, 0.0, 5.0));  // an old value of 0 gives criterion 0
    EXPECT_EQ(run.s.criterion, 0.0);
    // A marker value: a missing function value on either side must fail the test and leave the
    // stored criterion as it was.
    run.s.criterion = 7.0;
    EXPECT_FALSE(OptimizerConverged(run.s, MissingValue, 1.0));
    EXPECT_FALSE(OptimizerConverged(run.s, 1.0, MissingValue));
    EXPECT_EQ(run.s.criterion, 7.0);
}

TEST(Rules, IterationReportLayout) {
    EngineRun run({1.5, -2.25, 1e-7, 12345.678, 0.0});
    run.s.itersDone = 3;
    run.s.functionCalls = 17;
    run.s.cosine = 0.25;
    run.s.alphaUsed = 1e-5;
    run.s.adjustFlags = kSignsSwitched | kDirectionAdjusted | kUpdateDamped;
    run.s.gradNorm = 0.000123456789;
    run.s.diagnostic = 0.75;
    run.s.subIters = 2;
    run.s.distanceScale = 0.5;
    // Flips the sign in the printout only: 10.0 and 4.5 go in, -10 and -4.5 are shown.
    run.s.negateReport = 1;
    {
        // The inner block closes this capture before the second one opens.
        CapturedOutput out;
        ReportOptimizerIteration(run.s, 10.0, 4.5);
        EXPECT_EQ(out.Text(),
                  "\n"
                  "Non-Linear Optimization, Iteration 3. Function Calls 17.\n"
                  " Cosine of Angle between Direction and Gradient  0.2500000. Alpha used was 0.000010\n"
                  " Signs switched on negative diagonal elements of inverse Hessian\n"
                  " Direction vector adjusted.\n"
                  " BFGS update adjusted.\n"
                  " Adjusted squared norm of gradient 0.0001234568\n"
                  " Diagnostic measure (0=perfect) 0.7500\n"
                  " Subiterations 2. Distance scale          0.5\n"
                  "Old Function = -10.000000       New Function = -4.500000\n"
                  "New Coefficients:\n"
                  "           1.5          -2.25          1e-07        12345.7              0\n"
                  "\n");
    }
    run.s.adjustFlags = 0;
    // A count of -1 selects the exact line search wording in place of the number of subiterations.
    run.s.subIters = -1;
    run.s.negateReport = 0;
    CapturedOutput out;
    ReportOptimizerIteration(run.s, 1.0, 2.0);
    EXPECT_NE(out.Text().find(" Exact Line Search. Distance scale          0.5\nOld Function = 1.000000"),
              std::string::npos)
        << out.Text();
}

TEST(Rules, DirectionCheckRepairsNegativeDiagonalElements) {
    EngineRun run({0.0, 0.0});
    const double g[2] = {1.0, 2.0};
    run.s.hinv[0] = -1.0;  // (0,0)
    run.s.hinv[1] = 0.0;   // (1,0)
    run.s.hinv[2] = 1.0;   // (1,1)
    run.direction[0] = -1.0;  // hinv g
    run.direction[1] = 2.0;
    // After the repair the direction is (1, 2), equal to the gradient. The slope is 1*1 + 2*2 = 5,
    // the gradient norm weighted by the repaired matrix is also 5, and the cosine is 5 / (sqrt(5)
    // * sqrt(5)) = 1.
    const double slope = AdjustDirection(g, run.s);
    EXPECT_EQ(run.s.hinv[0], 1.0);
    EXPECT_TRUE(run.s.adjustFlags & kSignsSwitched);
    EXPECT_EQ(run.direction[0], 1.0);  // turned around
    EXPECT_DOUBLE_EQ(slope, 5.0);
    EXPECT_DOUBLE_EQ(run.s.gradNorm, 5.0);
    EXPECT_DOUBLE_EQ(run.s.cosine, 1.0);
}

TEST(Rules, DirectionCheckTiltsADirectionNearlyOrthogonalToTheGradient) {
    EngineRun run({0.0, 0.0});
    const double g[2] = {1.0, 0.0};
    // Both diagonal elements are positive, so no sign repair takes place and the adjustment comes
    // from the angle alone.
    run.s.hinv[0] = 1.0;
    run.s.hinv[2] = 1.0;
    run.direction[0] = -1.0;  // pointing uphill
    run.direction[1] = 0.1;
    run.s.retries = 1;  // the alpha rule asks for cosine alpha
    const double slope = AdjustDirection(g, run.s);
    EXPECT_TRUE(run.s.adjustFlags & kDirectionAdjusted);
    // The tilted direction runs downhill at the least cosine (0.05 for an uphill start),
    // not uphill at its negative.
    EXPECT_GT(slope, 0.0);
    // The gradient has length 1, so slope over direction length is the cosine itself.
    EXPECT_NEAR(slope / std::hypot(run.direction[0], run.direction[1]), 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(run.s.diagnostic, 1.0);  // a negative cosine counts against the iteration
}

TEST(Rules, PlainStepRule) {
    // delta 0.1: 0.95 doubles, 0.5 and 1.2 are accepted, 0.05 and a missing value halve
    // towards the lower end.
    struct Case {
        double ratio;
        double value;
        int outcome;
        double next;
    } const cases[] = {
        {0.95, 1.0, 1, 2.0}, {0.5, 1.0, 0, 1.0}, {1.2, 1.0, 0, 1.0}, {0.05, 1.0, -1, 0.5}, {0.0, MissingValue, -1, 0.5},
    };
    for (const Case& c : cases) {
        EngineRun run({0.0});
        run.s.trialStep = 1.0;
        run.s.trialValue = c.value;
        // The trial value 1 beats the best value 2, so the trial step becomes the best step even
        // when the ratio 0.05 makes the rule shrink; a missing value cannot become the best.
        run.s.bestValue = 2.0;
        EXPECT_EQ(NextSubiterationStep(c.ratio, false, run.s), c.outcome) << c.ratio;
        EXPECT_EQ(run.s.trialStep, c.next) << c.ratio;
        EXPECT_EQ(run.s.prevStep, 1.0);
        EXPECT_EQ(run.s.bestStep, IsValidValue(c.value) ? 1.0 : 0.0) << c.ratio;
    }
    // Growing again after a shrink goes halfway to the upper end.
    EngineRun run({0.0});
    // The accepted trial at 0.5 is now the lower end and 1.0 the upper, so growth stops at the
    // midpoint 0.75 instead of doubling to 1.0.
    run.s.trialStep = 0.5;
    run.s.hiStep = 1.0;
    run.s.trialValue = 1.0;
    run.s.bestValue = 2.0;
    EXPECT_EQ(NextSubiterationStep(0.95, false, run.s), 1);
    EXPECT_EQ(run.s.trialStep, 0.75);
}

TEST(Rules, BracketingStepRule) {
    // Starting value 5 at step 0: a worse first trial ends the search with the bracket
    // [0, trial]; better trials double until one is worse than the best.
    EngineRun run({0.0});
    OptimizerState& s = run.s;
    // The start counts as lower end, best and previous point at once, so the first trial is judged
    // against 5.
    s.loValue = s.bestValue = s.prevValue = 5.0;
    s.trialStep = 1.0;
    s.trialValue = 6.0;
    EXPECT_EQ(NextSubiterationStep(0.0, true, s), 0);
    EXPECT_EQ(s.loStep, 0.0);
    EXPECT_EQ(s.hiStep, 1.0);

    // The search begins again on the same state, so the upper end found by the failed trial has to
    // be cleared first.
    s.hiStep = 0.0;
    s.bestStep = 0.0;
    s.trialStep = 1.0;
    s.trialValue = 4.0;
    EXPECT_EQ(NextSubiterationStep(0.0, true, s), 2);
    EXPECT_EQ(s.trialStep, 2.0);
    s.trialValue = 3.0;
    EXPECT_EQ(NextSubiterationStep(0.0, true, s), 2);
    EXPECT_EQ(s.loStep, 1.0);  // the step before the best
    EXPECT_EQ(s.trialStep, 4.0);
    // The value 3.5 at step 4 is worse than 3 at step 2, which closes the bracket [1, 4] around
    // the best step.
    s.trialValue = 3.5;
    EXPECT_EQ(NextSubiterationStep(0.0, true, s), 0);
    EXPECT_EQ(s.hiStep, 4.0);
    EXPECT_EQ(s.bestStep, 2.0);

    // A missing value sends the trial halfway back to the lower end; with that end at 1, step 8
    // becomes 4.5.
    s.trialStep = 8.0;
    s.trialValue = MissingValue;
    EXPECT_EQ(NextSubiterationStep(0.0, true, s), -1);
    EXPECT_EQ(s.trialStep, 8.0 + (s.loStep - 8.0) / 2.0);
}

double Parabola(double t, void* calls) {
    ++*static_cast<int*>(calls);
    return (t - 0.3) * (t - 0.3) + 1.0;
}
// Missing below 0 and rising above it, so the least usable value sits exactly at step 0, on the
// edge of the valid range.
double Rising(double t, void* calls) {
    ++*static_cast<int*>(calls);
    return t < 0.0 ? MissingValue : t;
}

TEST(Rules, BrentFindsTheMinimumAndTightensAtStepZero) {
    int calls = 0;
    double t = -1.0;
    // Near its minimum the parabola rises with the square of the distance, so an error of 1e-4 in
    // the step costs only 1e-8 in the value.
    EXPECT_NEAR(BrentLineMinimize(&t, 1.0, 0.0, Parabola, 1e-4, &calls), 1.0, 1e-8);
    EXPECT_NEAR(t, 0.3, 1e-4);
    EXPECT_LT(calls, 40);

    calls = 0;
    const double v = BrentLineMinimize(&t, 0.0, 1.0, Rising, 1e-4, &calls);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(v, 0.0);
    int plain = 0;
    double u;
    // The same function and tolerance away from step 0 give the number of calls to compare with.
    BrentLineMinimize(&u, 0.5, 1.5, Rising, 1e-4, &plain);
    EXPECT_GT(calls, plain);  // the tolerance went down to 1e-10 before returning 0
}

TEST(Rules, RefusedConvergenceStallsAfterFourRefusals) {
    EngineRun run({1.0});
    OptimizerState& s = run.s;
    s.itersDone = 5;
    s.hinv[0] = 1.0;
    s.gradient[0] = 2.0;
    s.gradNorm = 4.0;  // above 1: coefficient convergence is refused
    s.bestValue = 1.0;
    // Small enough to pass the coefficient test at a point of 1.0, so the refusals below come from
    // the gradient.
    run.step[0] = 1e-9;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(TestConvergenceAndStall(s), 1);
        EXPECT_EQ(s.retries, i);
        EXPECT_EQ(s.status, kRunning);
    }
    EXPECT_EQ(TestConvergenceAndStall(s), 1);
    EXPECT_EQ(s.status, kStalled);

    // Returns to the state before the fourth refusal, this time with a tiny gradient: convergence
    // is accepted despite the diagnostic of 2, and the refusal count is cleared.
    s.retries = 3;
    s.gradNorm = 1e-7;
    s.diagnostic = 2.0;
    EXPECT_EQ(TestConvergenceAndStall(s), 0);  // with three refusals behind it a tiny gradient passes
    EXPECT_EQ(s.status, kConverged);
    EXPECT_EQ(s.retries, 0);

    // The status is still kConverged from the call above, so the test must set it back to kRunning
    // itself.
    s.itersDone = 0;
    s.gradNorm = 0.5;
    s.diagnostic = 0.0;
    EXPECT_EQ(TestConvergenceAndStall(s), 0);
    EXPECT_EQ(s.status, kRunning);  // no convergence before the first iteration has counted
}

TEST(Rules, AZeroStepIsNotConvergence) {
    // A zero step gives a coefficient criterion of 0, which would pass, so the gradient and the
    // value have to decide. In the third case the weighted norm 0.5 * 0 * 0.5 is 0 although the
    // gradient is 0.5, so the norm alone is not enough evidence; only the last case has a small
    // gradient and a usable value.
    struct Case {
        const char* what;
        double gradient, hinvDiagonal, gradNorm, value;
        int status;
    } const cases[] = {
        {"gradient within the old limit", 0.5, 1.0, 0.25, 10.0, kRunning},
        {"unusable point", 0.0, 1.0, 0.0, MissingValue, kRunning},
        {"gradient hidden by a zero diagonal", 0.5, 0.0, 0.0, 10.0, kRunning},
        {"stationary point", 1e-9, 1.0, 1e-18, 10.0, kConverged},
    };
    for (const Case& c : cases) {
        EngineRun run({2.0});
        OptimizerState& s = run.s;
        s.itersDone = 3;
        s.gradient[0] = c.gradient;
        s.hinv[0] = c.hinvDiagonal;
        s.gradNorm = c.gradNorm;
        s.bestValue = c.value;
        run.step[0] = 0.0;
        TestConvergenceAndStall(s);
        EXPECT_EQ(s.status, c.status) << c.what;
    }
}

}  // namespace
