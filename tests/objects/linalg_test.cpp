#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/linalg_small.h"

namespace {

using Matrix = std::vector<double>;  // column-major

void ExpectNear(const Matrix& got, const Matrix& want, double tol = 1e-14) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tol) << "element " << k;
}

TEST(SweepPivot, WorkedCases) {
    // (4, 2; 2, 3), column-major.
    const Matrix a = {4, 2, 2, 3};
    struct Case {
        const char* what;
        std::vector<int> pivots;
        Matrix want;
    } cases[] = {
        {"pivot 1", {0}, {0.25, -0.5, 0.5, 2}},          // rows (0.25, 0.5; -0.5, 2)
        {"both pivots: the inverse", {0, 1}, {0.375, -0.25, -0.25, 0.5}},
        {"same pivot twice restores", {0, 0}, a},
        {"both pivots in the other order", {1, 0}, {0.375, -0.25, -0.25, 0.5}},
        {"pivot outside: no change", {2, -1}, a},
    };
    for (const Case& c : cases) {
        Matrix m = a;
        for (int k : c.pivots) SweepPivot(m.data(), 2, k);
        SCOPED_TRACE(c.what);
        ExpectNear(m, c.want);
    }
}

TEST(SweepPivot, TinyOrNegativePivotZeroesRowAndColumnOnly) {
    for (double pivot : {1e-21, 0.0, -3.0}) {
        Matrix m = {1, 2, 3, 4, pivot, 6, 7, 8, 9};  // 3 x 3, pivot at (1, 1)
        EXPECT_EQ(SweepPivot(m.data(), 3, 1), 1);
        ExpectNear(m, {1, 0, 3, 0, 0, 0, 7, 0, 9});
    }
    Matrix ok = {4, 2, 2, 3};
    EXPECT_EQ(SweepPivot(ok.data(), 2, 0), 0);
}

// Reads the NIST Norris data (y, x pairs after the "Data:" line).
bool ReadNorris(std::vector<double>& y, std::vector<double>& x) {
    std::ifstream in(std::string(VOSK_NIST_DATA) + "/lls/Norris.dat");
    if (!in) return false;
    std::string line;
    bool data = false;
    while (std::getline(in, line)) {
        if (!data) {
            data = line.rfind("Data:", 0) == 0;
            continue;
        }
        std::istringstream fields(line);
        double yv, xv;
        if (fields >> yv >> xv) {
            y.push_back(yv);
            x.push_back(xv);
        }
    }
    return !y.empty();
}

// Sweeping the regressor pivots of [[y'y, y'X], [X'y, X'X]] gives the least-squares
// coefficients at (regressor, target) and the residual sum of squares at (target, target):
// checked against the certified NIST values of the Norris regression.
TEST(SweepPivot, SweptCrossProductsGiveLeastSquaresCoefficients) {
    std::vector<double> y, x;
    ASSERT_TRUE(ReadNorris(y, x)) << "NIST data not found under " << VOSK_NIST_DATA;
    ASSERT_EQ(y.size(), 36u);
    // Columns: y, constant, x.
    const int n = 3;
    Matrix a(n * n, 0.0);
    for (std::size_t t = 0; t < y.size(); ++t) {
        const double row[3] = {y[t], 1.0, x[t]};
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) a[j * n + i] += row[i] * row[j];
    }
    SweepPivot(a.data(), n, 1);
    SweepPivot(a.data(), n, 2);
    double b[2];
    SweptCoefficients(a.data(), 1, 2, b);
    EXPECT_NEAR(b[0], -0.262323073774029, 1e-9);
    EXPECT_NEAR(b[1], 1.00211681802045, 1e-12);
    // The opposite block holds the negatives.
    EXPECT_NEAR(a[1 * n + 0], -b[0], 1e-9);
    EXPECT_NEAR(a[2 * n + 0], -b[1], 1e-12);
    const double rss = 0.884796396144373 * 0.884796396144373 * 34;
    EXPECT_NEAR(a[0], rss, 1e-7 * rss);
}

TEST(PackedHelpers, RoundTripsAndSums) {
    // A 4 x 4 matrix whose lower-right 3 x 3 block is packed (stride 4, first 1).
    Matrix full(16);
    for (int k = 0; k < 16; ++k) full[k] = k;
    double packed[6];
    FullToPacked(full.data(), packed, 3, 4, 1);
    // Block rows by rows, lower triangle: (1,1)=5, (2,1)=6, (2,2)=10, (3,1)=7, (3,2)=11, (3,3)=15.
    const double want[6] = {5, 6, 10, 7, 11, 15};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(packed[k], want[k]);
    Matrix expanded(9);
    PackedToFull(packed, expanded.data(), 3);
    ExpectNear(expanded, {5, 6, 7, 6, 10, 11, 7, 11, 15});
    double again[6];
    FullToPacked(expanded.data(), again, 3, 3, 0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(again[k], packed[k]);

    double id[6];
    PackedIdentity(id, 3);
    const double idWant[6] = {1, 0, 1, 0, 0, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(id[k], idWant[k]);

    const Matrix sq = {1, 2, 3, 4};  // rows (1, 3; 2, 4)
    double sum[3];
    PackSymmetricSum(sq.data(), sum, 2);
    EXPECT_EQ(sum[0], 2);
    EXPECT_EQ(sum[1], 5);
    EXPECT_EQ(sum[2], 8);
}

TEST(PackedHelpers, Transposes) {
    const Matrix a = {1, 2, 3, 4, 5, 6};  // 2 x 3: rows (1, 3, 5; 2, 4, 6)
    Matrix t(6);
    TransposeCopy(a.data(), t.data(), 2, 3);
    ExpectNear(t, {1, 3, 5, 2, 4, 6});  // 3 x 2: rows (1, 2; 3, 4; 5, 6)
    Matrix s = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    TransposeInPlace(s.data(), 3);
    ExpectNear(s, {1, 4, 7, 2, 5, 8, 3, 6, 9});
}

}  // namespace
