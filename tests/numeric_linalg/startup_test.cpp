#include <gtest/gtest.h>

#include "core/hooks.h"
#include "core/missing.h"
#include "numeric/startup.h"

namespace {

TEST(NumericStartup, FillsTheEigenModulusHook) {
    ResetCoreHooks();
    EXPECT_FALSE(IsValidValue(Hooks().eigenModulusSquared(nullptr, 0)));
    InitializeNumerics();
    // A rotation scaled by 0.5 (eigenvalues 0.5 i and -0.5 i) and a triangular matrix.
    const double rotation[4] = {0.0, 0.5, -0.5, 0.0};
    EXPECT_NEAR(Hooks().eigenModulusSquared(rotation, 2), 0.25, 1e-14);
    const double triangular[9] = {0.3, 0.0, 0.0, 5.0, -0.9, 0.0, 1.0, 2.0, 0.1};
    EXPECT_NEAR(Hooks().eigenModulusSquared(triangular, 3), 0.81, 1e-13);
    ResetCoreHooks();
}

}  // namespace
