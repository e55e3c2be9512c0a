// The lag function of the prior of a vector autoregression.
#include <gtest/gtest.h>

#include "tsmodels/var_prior.h"
#include "tsmodels/var_system.h"

namespace {

TEST(PriorLagFunction, HarmonicAndGeometricDecay) {
    struct Case {
        int kind;
        double decay;
        double expected[4];  // lags 1 to 4
    };
    const Case cases[] = {
        {kPriorGeometric, 0.5, {1.0, 0.5, 0.25, 0.125}},
        {kPriorHarmonic, 1.0, {1.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0}},
        {kPriorHarmonic, 0.0, {1.0, 1.0, 1.0, 1.0}},  // the default: every lag alike
        {kPriorGeometric, 1.0, {1.0, 1.0, 1.0, 1.0}},
        {kPriorHarmonic, 2.0, {1.0, 0.25, 1.0 / 9.0, 1.0 / 16.0}},
    };
    for (const Case& c : cases)
        for (int lag = 1; lag <= 4; ++lag)
            EXPECT_DOUBLE_EQ(PriorLagFunction(c.kind, c.decay, lag), c.expected[lag - 1]) << c.kind << " " << c.decay << " " << lag;
}

}  // namespace
