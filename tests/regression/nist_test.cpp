// The linear least-squares solve of the cross-product kernel on the NIST StRD linear
// sets: coefficients and standard errors against the certified values, as digits
// (log relative error). The sets are read from the test fixtures.
#include <gtest/gtest.h>

#include "../common/nist_lls.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"
#include "sources/linreg/linreg.h"

namespace {

using nist::Digits;
using nist::NistSet;
using nist::ReadSet;

TEST(NistLinear, CoefficientsAndStandardErrorsReachNineDigits) {
    const std::string dir = VOSK_NIST_DATA "/lls";
    for (const char* name : nist::kLinearSets) {
        NistSet set;
        ASSERT_TRUE(ReadSet(dir + "/" + name + ".dat", set)) << name << " not found in " << dir;
        const Entry n = static_cast<Entry>(set.y.size());
        const int k = static_cast<int>(set.beta.size());
        ASSERT_EQ(k, set.parameters) << name;
        // The design: the constant (when the model has one), then powers of x for the
        // polynomial sets or the predictors for the others.
        std::vector<std::vector<double>> cols;
        std::vector<ColumnData> columns(static_cast<std::size_t>(k));
        int c = 0;
        if (set.intercept) columns[c++].constant = true;
        if (set.predictors > 1) {
            for (auto& xc : set.x) cols.push_back(xc);
        } else {
            // Powers of the exact predictor, each rounded once: rounding x first and taking
            // powers of the rounded value moves Filip's solution in its eighth digit, which
            // is the data's limit and not the solver's.
            std::vector<DDouble> power(set.xExact.size(), DDouble(1.0));
            for (int p = 1; c + static_cast<int>(cols.size()) < k; ++p) {
                std::vector<double> v(set.y.size());
                for (std::size_t t = 0; t < v.size(); ++t) {
                    power[t] = power[t] * set.xExact[t];
                    v[t] = power[t].Value();
                }
                cols.push_back(v);
            }
        }
        for (auto& v : cols) columns[c++].values = EntryArray<double>(v.data(), 1, n);
        ASSERT_EQ(c, k) << name;
        EntryRange range;
        range.start = 1;
        range.end = n;
        RegressorSource source = MakeColumnSource(columns.data(), k, range);
        std::vector<double> inverse(k * (k + 1) / 2), gradient(k), step(k), row(k + 1);
        EntryArray<double> y(set.y.data(), 1, n);
        std::int64_t deficient = 0;
        const std::int64_t rank = SolveLeastSquaresExtended(inverse.data(), gradient.data(), step.data(),
                                                            nullptr, source, y, k, row.data(), range,
                                                            &deficient);
        ASSERT_EQ(rank, k) << name << ": rank deficient at pivot " << deficient;
        std::vector<double> resid(set.y.size());
        EntryArray<double> u(resid.data(), 1, n);
        ComputeResiduals(u, y, source, step.data(), k, row.data(), range);
        double rss = 0;
        for (double r : resid) rss += r * r;
        const double s2 = rss / static_cast<double>(n - k);
        double worstB = 15, worstSe = 15;
        for (int i = 0; i < k; ++i) {
            worstB = std::min(worstB, Digits(step[i], set.beta[i]));
            const double se = std::sqrt(s2 * inverse[i * (i + 1) / 2 + i]);
            worstSe = std::min(worstSe, Digits(se, set.sd[i]));
        }
        std::printf("%-9s coefficients %5.1f digits, standard errors %5.1f digits\n", name, worstB, worstSe);
        // Filip's predictor, rounded to double, already moves the exact least-squares
        // solution in its eighth digit (one unit in the last place of x changes B0 there),
        // so no solver working on double data reaches more; it must still reach that limit.
        const double needed = std::string(name) == "Filip" ? 7.5 : 9.0;
        EXPECT_GE(worstB, needed) << name;
        EXPECT_GE(worstSe, needed) << name;
    }
}

}  // namespace
