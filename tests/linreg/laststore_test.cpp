// The last-regression store holds what the regression estimated, however long the
// workspace is: a million entries cost memory for the series, not for the store.
#include <gtest/gtest.h>

#include "linreg_fixture.h"
#include "regression/regresults.h"

namespace {

TEST(LastRegressionStore, SizedByTheRegressionNotByTheWorkspace) {
    ASSERT_EQ(RunProgramText("laststore_big", "allocate 1000000\nset y = t\nset x = 2*t\nlinreg(noprint) y 1 10\n# constant x\n"), 0)
        << ProgramOutput("laststore_big");
    EXPECT_EQ(LastRegression().total, 2);
    EXPECT_EQ(LastRegression().capacity, 2);
    const std::vector<double> beta = ArrayValues("%BETA");
    ASSERT_EQ(beta.size(), 2u);
    EXPECT_NEAR(beta[0], 0.0, 1e-9);
    EXPECT_NEAR(beta[1], 0.5, 1e-12);

    // A larger regression grows the store; a smaller one after it keeps its arrays and
    // publishes only its own coefficients.
    ASSERT_EQ(RunProgramText("laststore_grow",
                             "allocate 1000000\nset y = t\nset x = 2*t\nset z = t*t\nset w = t*t*t\n"
                             "linreg(noprint) y 1 20\n# constant x z w\n"
                             "linreg(noprint) y 1 20\n# constant\n"),
              0)
        << ProgramOutput("laststore_grow");
    EXPECT_EQ(LastRegression().total, 1);
    EXPECT_EQ(LastRegression().capacity, 4);
    ASSERT_EQ(ArrayValues("%BETA").size(), 1u);
    EXPECT_NEAR(ArrayValues("%BETA")[0], 10.5, 1e-12);
}

}  // namespace
