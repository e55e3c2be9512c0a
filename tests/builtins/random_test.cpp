// The random draws of built-in functions: their distributions by chi-square goodness of
// fit over many seeded draws, their ranges, the log kernel they record, and the same
// draws again after the same seed.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <vector>

#include "core/matrix.h"
#include "fixture.h"
#include "numeric/distributions.h"
#include "numeric/random.h"

namespace {

class RandomDraws : public LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        const std::int64_t seed = 20240331;
        SeedRandom(&seed);
    }
    // Evaluates one compiled expression count times; each result goes to take (the entry
    // holding it), in a temporary level of its own.
    template <class F>
    static void Draw(const std::string& text, int count, F take) {
        CompileResult r;
        ASSERT_TRUE(CompileExpressionText(0, text.c_str(), &r)) << text;
        for (int i = 0; i < count; ++i) {
            MemPushTemp();
            Word type = 0;
            EvaluateExpression(&type, r.code);
            take(ResultEntry());
            MemPopTemp();
        }
    }
    // The elements of an INTEGER vector result.
    static std::vector<std::int64_t> Integers(const ValueStackEntry& e) {
        const MATRIX* m = e.Pointer<MATRIX>();
        const auto* data = static_cast<const std::int64_t*>(m->data);
        return std::vector<std::int64_t>(data, data + (m->data ? m->rows : 0));
    }
    // The probability of a chi-square statistic at least as large as that of the counts
    // against equal expected counts.
    template <class K>
    static double UniformFit(const std::map<K, int>& counts, int cells, int draws) {
        EXPECT_EQ(static_cast<int>(counts.size()), cells);
        const double expected = static_cast<double>(draws) / cells;
        double statistic = 0.0;
        for (const auto& [key, n] : counts) statistic += (n - expected) * (n - expected) / expected;
        return ChiSquareTail(statistic, cells - 1);
    }
};

TEST_F(RandomDraws, IntegersAreUniformOnTheirRange) {
    const int draws = 100000;
    std::map<std::int64_t, int> counts;
    Draw("%RANINTEGER(1,6)", draws, [&](const ValueStackEntry& e) { ++counts[e.value]; });
    EXPECT_EQ(counts.begin()->first, 1);
    EXPECT_EQ(counts.rbegin()->first, 6);
    EXPECT_GT(UniformFit(counts, 6, draws), 1e-4);
    Draw("%RANINTEGER(-2,-2)", 10, [](const ValueStackEntry& e) { EXPECT_EQ(e.value, -2); });
}

TEST_F(RandomDraws, PermutationsAndCombinationsAreUniform) {
    const int draws = 60000;
    std::map<std::vector<std::int64_t>, int> orders;
    Draw("%RANPERMUTE(3)", draws, [&](const ValueStackEntry& e) {
        const std::vector<std::int64_t> p = Integers(e);
        std::vector<std::int64_t> sorted = p;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<std::int64_t>{1, 2, 3}));
        ++orders[p];
    });
    EXPECT_GT(UniformFit(orders, 6, draws), 1e-4);
    std::map<std::vector<std::int64_t>, int> pairs;
    Draw("%RANCOMBO(5,2)", draws, [&](const ValueStackEntry& e) {
        std::vector<std::int64_t> c = Integers(e);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_NE(c[0], c[1]);
        std::sort(c.begin(), c.end());
        EXPECT_GE(c[0], 1);
        EXPECT_LE(c[1], 5);
        ++pairs[c];
    });
    EXPECT_GT(UniformFit(pairs, 10, draws), 1e-4);
    Draw("%RANPERMUTE(0)", 1, [&](const ValueStackEntry& e) { EXPECT_TRUE(Integers(e).empty()); });
}

TEST_F(RandomDraws, BranchesFollowTheirWeights) {
    const int draws = 100000;
    std::map<std::int64_t, int> counts;
    std::int64_t last = 0;
    Draw("%RANBRANCH(||1.0,0.0,3.0||)", draws, [&](const ValueStackEntry& e) {
        ++counts[e.value];
        last = e.value;
        // the kernel is the log probability of the branch taken
        EXPECT_DOUBLE_EQ(RandomLogKernel(), std::log(e.value == 1 ? 0.25 : 0.75));
    });
    EXPECT_DOUBLE_EQ(Evaluate("%RANLOGKERNEL()").real, std::log(last == 1 ? 0.25 : 0.75));
    EXPECT_EQ(counts.count(2), 0u);  // a zero weight is never drawn
    const double expected = 0.25 * draws;
    const double statistic = (counts[1] - expected) * (counts[1] - expected) / expected +
                             (counts[3] - 3 * expected) * (counts[3] - 3 * expected) / (3 * expected);
    EXPECT_GT(ChiSquareTail(statistic, 1), 1e-4);
}

TEST_F(RandomDraws, DirichletDrawsAndTheirKernel) {
    const double alpha[] = {2.0, 3.0, 5.0};
    const int draws = 20000;
    double sums[3] = {0, 0, 0};
    Draw("%RANDIRICHLET(||2.0,3.0,5.0||)", draws, [&](const ValueStackEntry& e) {
        const MATRIX* m = e.Pointer<MATRIX>();
        ASSERT_EQ(m->rows, 3);
        const double* x = static_cast<const double*>(m->data);
        EXPECT_NEAR(x[0] + x[1] + x[2], 1.0, 1e-14);
        double kernel = 0.0;
        for (int i = 0; i < 3; ++i) {
            sums[i] += x[i];
            kernel += (alpha[i] - 1.0) * std::log(x[i]);
        }
        EXPECT_NEAR(RandomLogKernel(), kernel, 1e-10);
    });
    // Means alpha_i / 10, within four standard errors.
    for (int i = 0; i < 3; ++i) {
        const double mean = alpha[i] / 10.0, sd = std::sqrt(mean * (1.0 - mean) / 11.0);
        EXPECT_NEAR(sums[i] / draws, mean, 4.0 * sd / std::sqrt(static_cast<double>(draws))) << i;
    }
    // A shape that is not positive gives missing values.
    Draw("%RANDIRICHLET(||1.0,0.0||)", 1, [](const ValueStackEntry& e) {
        EXPECT_TRUE(IsMissingValue(static_cast<const double*>(e.Pointer<MATRIX>()->data)[0]));
    });
}

TEST_F(RandomDraws, TheSameSeedGivesTheSameDraws) {
    auto draws = [&] {
        EXPECT_EQ(Run("SEED 99\n"), 0) << Output();
        std::vector<std::int64_t> values;
        Draw("%RANINTEGER(1,1000000)", 5, [&](const ValueStackEntry& e) { values.push_back(e.value); });
        Draw("%RANPERMUTE(6)", 1, [&](const ValueStackEntry& e) {
            const std::vector<std::int64_t> p = Integers(e);
            values.insert(values.end(), p.begin(), p.end());
        });
        return values;
    };
    const std::vector<std::int64_t> first = draws();
    EXPECT_EQ(first, draws());
}

}  // namespace
