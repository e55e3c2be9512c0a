// The one-pass least-squares solve: its two builds of the inner loops (fused multiply-add
// and Dekker's split) against each other and against sums carried one row at a time, and
// the solve over series storage, over a compact copy and by the general path (which a
// weight forces) against each other, with the residuals it stores.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/missing.h"
#include "sources/linreg/linreg.h"
#include "sources/linreg/sumskernel.h"
#include "tests/regression/fixture.h"

using regtest::Columns;
using regtest::Range;
using regtest::View;

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Columns of mixed sign and magnitude: products that round, sums that cancel.
std::vector<std::vector<double>> MixedColumns(std::int64_t count, double scale) {
    std::vector<std::vector<double>> x(3, std::vector<double>(static_cast<std::size_t>(count)));
    for (std::int64_t t = 0; t < count; ++t) {
        const double u = static_cast<double>(t + 1);
        x[0][static_cast<std::size_t>(t)] = scale * (1.0 / 3.0 + u * 1e-3);
        x[1][static_cast<std::size_t>(t)] = std::sin(u) * 1e4 + 0.1;
        x[2][static_cast<std::size_t>(t)] = (t % 2 ? -1.0 : 1.0) / u;
    }
    return x;
}

// Exact wherever the error is a normal number, the largest values included.
TEST(SumsKernel, SplitProductErrorIsExactUpToTheTopOfTheRange) {
    const double cases[][2] = {
        {1.0 / 3.0, 3.0},          {0.1, 0.7},        {-1e8 / 7.0, 1e-8 / 3.0}, {1e300 / 3.0, 1e-10 / 7.0},
        {-1.7e308, 0.3},           {1e-140, 1e-140},  {123456789.123, -987654.321},
    };
    for (const auto& c : cases) {
        const double p = c[0] * c[1];
        double e = 0.0;
        DekkerProductError(c[0], c[1], p, e);
        EXPECT_TRUE(SameBits(e, std::fma(c[0], c[1], -p))) << c[0] << " * " << c[1] << ": " << e;
    }
}

TEST(SumsKernel, BuildsAgreeBitForBitAndWithRowByRowSums) {
    const SumsKernel& portable = PortableSumsKernel();
    const SumsKernel* fused = FusedSumsKernel();
    if (!fused) std::printf("no fused multiply-add here: the split build alone is checked\n");
    // Counts around the four lanes and the 512-row chunks.
    for (const std::int64_t count : {1, 3, 4, 7, 512, 1030}) {
        for (const double scale : {1.0, 1e12}) {
            const auto x = MixedColumns(count, scale);
            const double* cols[3] = {x[0].data(), x[1].data(), x[2].data()};
            const std::int64_t total = 6 + 3;
            std::vector<double> hi(total), lo(total), hiF(total), loF(total);
            portable.rawSums(cols, 3, count, hi.data(), lo.data());
            if (fused) {
                fused->rawSums(cols, 3, count, hiF.data(), loF.data());
                for (std::int64_t i = 0; i < total; ++i)
                    EXPECT_TRUE(SameBits(hi[i], hiF[i]) && SameBits(lo[i], loF[i])) << count << " sum " << i;
            }
            // Row by row in double-double: the same sums to about 30 digits.
            std::int64_t at = 0;
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b <= a; ++b, ++at) {
                    DDouble s, magnitude;
                    for (std::int64_t t = 0; t < count; ++t) {
                        AddProduct(s, x[a][static_cast<std::size_t>(t)], x[b][static_cast<std::size_t>(t)]);
                        magnitude += DDouble(std::fabs(x[a][static_cast<std::size_t>(t)] * x[b][static_cast<std::size_t>(t)]));
                    }
                    const DDouble d = DDouble(hi[at], lo[at]) - Normalised(s);
                    EXPECT_LE(std::fabs(d.Value()), 1e-29 * magnitude.Value()) << count << " pair " << a << b;
                }
            for (int a = 0; a < 3; ++a, ++at) {
                DDouble s;
                for (double v : x[a]) AddValue(s, v);
                EXPECT_LE(std::fabs((DDouble(hi[at], lo[at]) - Normalised(s)).Value()), 1e-29 * scale * count)
                    << count << " column sum " << a;
            }
            // Residuals: the same operations as the row-by-row compensated dot product.
            const double b[4] = {0.25, -1.5e-3, 2.0 / 3.0, 1e-2};
            const double* withConstant[4] = {nullptr, cols[0], cols[1], cols[2]};
            std::vector<double> out(static_cast<std::size_t>(count)), outF(out.size());
            portable.residuals(withConstant, 4, b, cols[2], count, out.data());
            if (fused) fused->residuals(withConstant, 4, b, cols[2], count, outF.data());
            for (std::int64_t t = 0; t < count; ++t) {
                DDouble acc(x[2][static_cast<std::size_t>(t)]);
                AddProduct(acc, -b[0], 1.0);
                for (int i = 0; i < 3; ++i) AddProduct(acc, -b[i + 1], x[i][static_cast<std::size_t>(t)]);
                EXPECT_TRUE(SameBits(out[static_cast<std::size_t>(t)], acc.Value())) << count << " residual " << t;
                if (fused) {
                    EXPECT_TRUE(SameBits(outF[static_cast<std::size_t>(t)], acc.Value())) << count << " fused " << t;
                }
            }
        }
    }
}

struct Fit {
    std::int64_t rank = 0;
    std::vector<double> inverse, gradient, step, residuals;
};

Fit Solve(std::vector<ColumnData>& columns, const std::vector<double>& y, const EntryRange& range) {
    const auto m = static_cast<std::int64_t>(columns.size());
    Fit f;
    f.inverse.resize(static_cast<std::size_t>(m * (m + 1) / 2));
    f.gradient.resize(static_cast<std::size_t>(m));
    f.step.resize(static_cast<std::size_t>(m));
    f.residuals.assign(y.size(), 0.0);
    std::vector<double> row(static_cast<std::size_t>(m + 1));
    const RegressorSource source = MakeColumnSource(columns.data(), m, range);
    std::int64_t deficient = 0;
    f.rank = SolveLeastSquaresExtended(f.inverse.data(), f.gradient.data(), f.step.data(), nullptr, source, View(y), m,
                                       row.data(), range, &deficient, View(f.residuals));
    // The residuals stored by the solve are those ComputeResiduals gives.
    std::vector<double> expected(y.size(), 0.0);
    ComputeResiduals(View(expected), View(y), source, f.step.data(), m, row.data(), range);
    for (std::size_t t = 0; t < y.size(); ++t)
        EXPECT_TRUE(SameBits(f.residuals[t], expected[t]) || (!IsValidValue(f.residuals[t]) && !IsValidValue(expected[t])))
            << "residual " << t;
    return f;
}

// Within a few units in the last place.
void ExpectClose(const std::vector<double>& a, const std::vector<double>& b, double ulps, const char* what) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], ulps * std::numeric_limits<double>::epsilon() * std::fabs(b[i])) << what << " " << i;
}

TEST(LeastSquaresOnePass, StorageCopyAndGeneralPathAgree) {
    MemLevelScope level;
    constexpr Entry n = 60;
    struct Case {
        const char* what;
        double shift;  // added to the regressors: large shifts make the raw sums cancel
        bool constant;
        double ulps;
    };
    const Case cases[] = {
        {"well conditioned, constant", 0.0, true, 1},
        {"no constant", 0.0, false, 1},
        {"shifted far from the origin, constant", 1e6, true, 1},
        // The centring cancels 24 digits of the raw sums: only sums of centred values
        // reach the general path's result.
        {"shifted by 1e12, constant", 1e12, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<double> x1(n), x2(n), x3(n), y(n), ones(n, 1.0);
        for (Entry t = 0; t < n; ++t) {
            const double u = static_cast<double>(t + 1);
            x1[static_cast<std::size_t>(t)] = c.shift + u / 7.0;
            x2[static_cast<std::size_t>(t)] = c.shift + std::cos(u) * 3.0;
            x3[static_cast<std::size_t>(t)] = (u * u) / 100.0;
            y[static_cast<std::size_t>(t)] = 2.0 + 0.5 * u / 7.0 - std::cos(u) + 0.01 * u * u + std::sin(3.0 * u) / 10.0;
        }
        std::vector<ColumnData> cols = Columns({&x1, &x2, &x3}, c.constant);
        // Straight from the storage.
        const EntryRange whole = Range(1, n);
        const Fit direct = Solve(cols, y, whole);
        // A weight of ones takes the general path, row by row through the source.
        EntryRange weighted = Range(1, n);
        weighted.weight = View(ones);
        const Fit general = Solve(cols, y, weighted);
        EXPECT_EQ(direct.rank, general.rank) << c.what;
        ExpectClose(direct.step, general.step, c.ulps, c.what);
        ExpectClose(direct.inverse, general.inverse, c.ulps, c.what);
        ExpectClose(direct.gradient, general.gradient, c.ulps, c.what);
        // A mask: the used entries copied once; the excluded ones get missing residuals.
        std::vector<std::int32_t> mask(n, 1);
        mask[3] = mask[40] = 0;
        EntryRange masked = Range(1, n), maskedWeighted = Range(1, n);
        masked.mask = maskedWeighted.mask = EntryArray<std::int32_t>(mask.data(), 1, n);
        maskedWeighted.weight = View(ones);
        const Fit copied = Solve(cols, y, masked);
        const Fit copiedGeneral = Solve(cols, y, maskedWeighted);
        ExpectClose(copied.step, copiedGeneral.step, c.ulps, c.what);
        ExpectClose(copied.inverse, copiedGeneral.inverse, c.ulps, c.what);
        EXPECT_FALSE(IsValidValue(copied.residuals[3])) << c.what;
        EXPECT_TRUE(IsValidValue(copied.residuals[4])) << c.what;
    }
}

// Rows behind a mask are copied and summed a block at a time: over several blocks the fit
// must be, to the bit, the one taken straight from the storage, also where a column is
// constant over the first block only (the constant column is then found on a second pass).
TEST(LeastSquaresOnePass, BlocksOfCopiedRowsGiveTheBitsOfOnePass) {
    MemLevelScope level;
    constexpr Entry n = 3 * 32768 + 1001;
    std::vector<double> x1(n), x2(n), twos(n, 2.0), dummy(n), y(n);
    for (Entry t = 0; t < n; ++t) {
        const double u = static_cast<double>(t + 1);
        x1[static_cast<std::size_t>(t)] = std::sin(u / 11.0) + u * 1e-5;
        x2[static_cast<std::size_t>(t)] = std::cos(u / 3.0);
        dummy[static_cast<std::size_t>(t)] = t < 40000 ? 1.0 : 0.0;
        y[static_cast<std::size_t>(t)] = 1.5 + 0.7 * x1[static_cast<std::size_t>(t)] - 0.2 * x2[static_cast<std::size_t>(t)] +
                                         0.3 * dummy[static_cast<std::size_t>(t)] + std::sin(7.0 * u) / 5.0;
    }
    struct Case {
        const char* what;
        std::vector<ColumnData> columns;
    };
    Case cases[] = {
        {"the constant", Columns({&x1, &dummy, &x2}, true)},
        {"a column of twos after one constant over the first block", Columns({&dummy, &x1, &twos, &x2}, false)},
        {"no constant, one column constant over the first block", Columns({&dummy, &x1, &x2}, false)},
    };
    std::vector<std::int32_t> all(n, 1);
    for (Case& c : cases) {
        const Fit direct = Solve(c.columns, y, Range(1, n));
        EntryRange masked = Range(1, n);
        masked.mask = EntryArray<std::int32_t>(all.data(), 1, n);
        const Fit blocks = Solve(c.columns, y, masked);
        EXPECT_EQ(direct.rank, blocks.rank) << c.what;
        for (std::size_t i = 0; i < direct.step.size(); ++i) {
            EXPECT_TRUE(SameBits(direct.step[i], blocks.step[i])) << c.what << " coefficient " << i;
            EXPECT_TRUE(SameBits(direct.gradient[i], blocks.gradient[i])) << c.what << " gradient " << i;
        }
        for (std::size_t i = 0; i < direct.inverse.size(); ++i)
            EXPECT_TRUE(SameBits(direct.inverse[i], blocks.inverse[i])) << c.what << " inverse " << i;
        for (std::size_t t = 0; t < y.size(); ++t)
            ASSERT_TRUE(SameBits(direct.residuals[t], blocks.residuals[t])) << c.what << " residual " << t;
    }
}

TEST(LeastSquaresOnePass, LaggedAndConstantDataColumns) {
    MemLevelScope level;
    constexpr Entry n = 30;
    std::vector<double> x(n), twos(n, 2.0), y(n), ones(n, 1.0);
    for (Entry t = 0; t < n; ++t) {
        x[static_cast<std::size_t>(t)] = std::sqrt(static_cast<double>(t + 3));
        y[static_cast<std::size_t>(t)] = 1.0 + 0.3 * static_cast<double>(t) + std::sin(static_cast<double>(t));
    }
    // x{1} from entry 2 reads the storage one entry back; a data column of 2s stands for the
    // constant (its coefficient is half the intercept).
    std::vector<ColumnData> cols = Columns({&twos, &x, &x}, false);
    cols[2].lag = 1;
    const EntryRange range = Range(2, n);
    EntryRange weighted = Range(2, n);
    weighted.weight = View(ones);
    const Fit fast = Solve(cols, y, range);
    const Fit general = Solve(cols, y, weighted);
    ASSERT_EQ(fast.rank, 3);
    ExpectClose(fast.step, general.step, 1, "lagged");
    ExpectClose(fast.inverse, general.inverse, 1, "lagged");
    // Two constant columns: the second is deficient on either path.
    std::vector<ColumnData> twice = Columns({&twos, &x}, true);
    const Fit deficient = Solve(twice, y, Range(1, n));
    EXPECT_EQ(deficient.rank, 2);
}

}  // namespace
