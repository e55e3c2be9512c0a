// The forward-difference gradient of value-only estimators (FIND): every element is
// measured from the point itself, so it matches the analytic gradient; the first
// iteration's diagonal is the inverse of the second differences.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/missing.h"
#include "nonlinear/fdgradient.h"

namespace {

// f = 2 x0 + x0 x1 + 0.5 x2^2 - x1 x2 + 3 x0^2, with its gradient and Hessian diagonal.
double Smooth(const double* x, void*) {
    return 2 * x[0] + x[0] * x[1] + 0.5 * x[2] * x[2] - x[1] * x[2] + 3 * x[0] * x[0];
}
std::vector<double> SmoothGradient(const double* x) {
    return {2 + x[1] + 6 * x[0], x[0] - x[2], x[2] - x[1]};
}

// Unusable wherever x1 is above 1.
double Bounded(const double* x, void* context) {
    return x[1] > 1.0 ? MissingValue : Smooth(x, context);
}

struct Work {
    OptimizerState state;
    std::vector<double> point, gradient, hinv;
    explicit Work(std::vector<double> at) : point(std::move(at)) {
        state.n = static_cast<std::int64_t>(point.size());
        gradient.assign(point.size(), 99.0);
        hinv.assign(point.size() * (point.size() + 1) / 2, 99.0);
        state.xNew = point.data();
        state.gradient = gradient.data();
        state.hinv = hinv.data();
    }
};

TEST(ForwardDifferenceGradient, EqualsTheAnalyticGradientAtEveryElement) {
    const std::vector<std::vector<double>> points = {{0.5, -1.0, 2.0}, {-3.0, 4.0, 0.25}, {0.0, 0.0, 0.0}};
    for (const std::vector<double>& at : points) {
        Work w(at);
        ForwardDifferenceGradient(w.state, Smooth, nullptr, false);
        const std::vector<double> exact = SmoothGradient(at.data());
        for (std::size_t i = 0; i < exact.size(); ++i) EXPECT_NEAR(w.gradient[i], exact[i], 1e-5) << "element " << i;
        // The point is left as it was, and hinv untouched without the diagonal.
        EXPECT_EQ(w.point, at);
        EXPECT_EQ(w.hinv[1], 99.0);
    }
}

TEST(ForwardDifferenceGradient, DiagonalInvertsTheSecondDifferences) {
    Work w({0.5, -1.0, 2.0});
    ForwardDifferenceGradient(w.state, Smooth, nullptr, true);
    // The second derivatives are 6, 0 and 1: a zero curvature gives a zero element.
    EXPECT_NEAR(w.hinv[0], 1.0 / 6.0, 1e-3);
    EXPECT_EQ(w.hinv[2], 0.0);
    EXPECT_NEAR(w.hinv[5], 1.0, 1e-3);
    EXPECT_EQ(w.hinv[1], 0.0);
    EXPECT_EQ(w.hinv[3], 0.0);
    EXPECT_EQ(w.hinv[4], 0.0);
}

TEST(ForwardDifferenceGradient, UnusableTrialGivesAZeroElement) {
    Work w({0.5, 1.0, 2.0});
    ForwardDifferenceGradient(w.state, Bounded, nullptr, true);
    const std::vector<double> exact = SmoothGradient(w.point.data());
    EXPECT_NEAR(w.gradient[0], exact[0], 1e-5);
    EXPECT_EQ(w.gradient[1], 0.0);
    EXPECT_EQ(w.hinv[2], 0.0);
    EXPECT_NEAR(w.gradient[2], exact[2], 1e-5);
}

}  // namespace
