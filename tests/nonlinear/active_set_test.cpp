// The active-set rule of the restricted optimisation. The multipliers it reads are in the
// engine's own sign, so the rule is the same for minimisers and maximisers.
#include <gtest/gtest.h>

#include "core/missing.h"
#include "nonlinear/parmsets.h"

namespace {

TEST(ConstraintActive, TableOfCases) {
    struct Case {
        bool equality;
        double value, multiplier;
        bool active;
        const char* what;
    };
    const Case cases[] = {
        {true, -3.0, 0.0, true, "an equality, even when it holds"},
        {true, 0.0, 0.0, true, "an equality exactly met"},
        {false, 0.5, 0.0, true, "an inequality that is broken"},
        {false, -0.5, 0.0, false, "an inequality that holds with no multiplier"},
        {false, -1e-9, -1.375, true, "an inequality that holds but binds (negative multiplier)"},
        {false, -1e-9, 2.0, false, "an inequality that holds and pushes away"},
        {false, 0.0, 0.0, false, "an inequality on its boundary with no multiplier"},
        {false, MissingValue, 0.0, true, "a constraint without a value"},
        {false, -0.5, MissingValue, true, "a multiplier without a value"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConstraintActive(c.equality, c.value, c.multiplier), c.active) << c.what;
}

}  // namespace
