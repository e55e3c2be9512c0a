// The grid search of FIND: every combination once, the last axis turning fastest, the
// smallest usable value (the earlier point on a tie), missing points skipped.
#include <gtest/gtest.h>

#include <vector>

#include "core/missing.h"
#include "nonlinear/gridsearch.h"

namespace {

struct Log {
    std::vector<std::vector<double>> points;
    double (*value)(const double*) = nullptr;
};

double Logged(const double* x, void* context) {
    auto& log = *static_cast<Log*>(context);
    log.points.push_back({x[0], x[1]});
    return log.value(x);
}

TEST(GridSearch, ThreeByFourTriesTwelvePointsInOdometerOrder) {
    const double a[] = {0.0, 1.0, 2.0}, b[] = {1.0, 2.0, 3.0, 4.0};
    std::vector<GridAxis> axes = {{a, 0, 3}, {b, 0, 4}};
    OptimizerState s;
    Log log;
    log.value = [](const double* x) { return (x[0] - 1) * (x[0] - 1) + (x[1] - 3) * (x[1] - 3); };
    double best[2] = {-7.0, -7.0};
    ASSERT_TRUE(RunGridSearch(axes, s, Logged, &log, best));
    EXPECT_EQ(s.functionCalls, 12);
    ASSERT_EQ(log.points.size(), 12u);
    EXPECT_EQ(log.points[0], (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(log.points[1], (std::vector<double>{0.0, 2.0}));
    EXPECT_EQ(log.points[4], (std::vector<double>{1.0, 1.0}));
    EXPECT_EQ(log.points[11], (std::vector<double>{2.0, 4.0}));
    EXPECT_EQ(best[0], 1.0);
    EXPECT_EQ(best[1], 3.0);
    // A second search starts again from the first point.
    log.points.clear();
    RunGridSearch(axes, s, Logged, &log, best);
    EXPECT_EQ(log.points[0], (std::vector<double>{0.0, 1.0}));
}

TEST(GridSearch, TiesKeepTheEarlierPointAndMissingPointsAreSkipped) {
    const double a[] = {-1.0, 0.0, 1.0}, b[] = {5.0};
    std::vector<GridAxis> axes = {{a, 0, 3}, {b, 0, 1}};
    OptimizerState s;
    Log log;
    // Missing at -1; equal values at 0 and 1.
    log.value = [](const double* x) { return x[0] < 0 ? MissingValue : 2.0; };
    double best[2] = {9.0, 9.0};
    ASSERT_TRUE(RunGridSearch(axes, s, Logged, &log, best));
    EXPECT_EQ(best[0], 0.0);

    // Nothing usable: the start stays.
    log.value = [](const double*) { return MissingValue; };
    best[0] = best[1] = 9.0;
    EXPECT_FALSE(RunGridSearch(axes, s, Logged, &log, best));
    EXPECT_EQ(best[0], 9.0);
    EXPECT_EQ(best[1], 9.0);
}

}  // namespace
