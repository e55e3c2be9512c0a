/*
 * Turns function values into a gradient: one base evaluation at xNew serves every coordinate, and
 * on request a backward point per coordinate adds a diagonal curvature estimate.
 */
#include "nonlinear/fdgradient.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/missing.h"

void ForwardDifferenceGradient(OptimizerState& s, ObjectiveFn objective, void* context, bool diagonal) {
    constexpr double kStep = 1e-6;
    const std::int64_t n = s.n;
    if (diagonal) std::fill(s.hinv, s.hinv + n * (n + 1) / 2, 0.0);
    const double f0 = objective(s.xNew, context);
    std::vector<double> x(s.xNew, s.xNew + n);
    for (std::int64_t i = 0; i < n; ++i) {
        const auto iu = static_cast<std::size_t>(i);
        x[iu] = s.xNew[i] + kStep;
        const double f1 = objective(x.data(), context);
        // Diagonal position in the packed triangle: i = 0, 1, 2 gives 0, 2, 5.
        const std::int64_t d = i * (i + 3) / 2;
        if (!IsValidValue(f1) || !IsValidValue(f0)) {
            s.gradient[i] = 0.0;
        } else {
            s.gradient[i] = (f1 - f0) / kStep;
            if (diagonal) {
                x[iu] = s.xNew[i] - kStep;
                const double f2 = objective(x.data(), context);
                const double second = f2 + (f1 - 2 * f0);
                // The absolute value keeps the entry nonnegative at negative curvature; a second
                // difference of 4e-12 gives 1e-12 / 4e-12 = 0.25.
                s.hinv[d] = IsValidValue(f2) && second != 0.0 ? kStep * kStep / std::fabs(second) : 0.0;
            }
        }
        // The coordinate goes back before the next one moves, so that no element picks
        // up the change of another.
        x[iu] = s.xNew[i];
    }
}
