// The ARMA pieces of BOXJENK: start values, the invertibility check, the stationary
// covariance and the exact likelihood, against closed forms and a direct evaluation of
// the Gaussian density with the process's autocovariance matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/symbols.h"
#include "regression/regresults.h"
#include "tsmodels/boxjenk.h"

namespace {

// Autocovariances of an ARMA(p, q) with unit shock variance, from its psi weights.
std::vector<double> Autocovariances(const std::vector<double>& phi, const std::vector<double>& theta, int lags) {
    const int terms = 4000;
    std::vector<double> psi(terms, 0.0);
    psi[0] = 1.0;
    for (int i = 1; i < terms; ++i) {
        double v = i <= static_cast<int>(theta.size()) ? theta[static_cast<std::size_t>(i - 1)] : 0.0;
        for (std::size_t k = 1; k <= phi.size() && static_cast<int>(k) <= i; ++k) v += phi[k - 1] * psi[static_cast<std::size_t>(i) - k];
        psi[static_cast<std::size_t>(i)] = v;
    }
    std::vector<double> g(static_cast<std::size_t>(lags + 1), 0.0);
    for (int k = 0; k <= lags; ++k)
        for (int i = 0; i + k < terms; ++i) g[static_cast<std::size_t>(k)] += psi[static_cast<std::size_t>(i)] * psi[static_cast<std::size_t>(i + k)];
    return g;
}

// log N of the entries of y at the positions kept, with covariance gamma(|i - j|), by
// Cholesky.
double GaussianLogDensity(const std::vector<double>& y, const std::vector<double>& gamma, const std::vector<int>& keep) {
    const std::size_t k = keep.size();
    std::vector<double> L(k * k, 0.0), z(k);
    double logDet = 0.0, q = 0.0;
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double v = gamma[static_cast<std::size_t>(std::abs(keep[i] - keep[j]))];
            for (std::size_t l = 0; l < j; ++l) v -= L[i * k + l] * L[j * k + l];
            L[i * k + j] = i == j ? std::sqrt(v) : v / L[j * k + j];
        }
    for (std::size_t i = 0; i < k; ++i) {
        double v = y[static_cast<std::size_t>(keep[i])];
        for (std::size_t l = 0; l < i; ++l) v -= L[i * k + l] * z[l];
        z[i] = v / L[i * k + i];
        q += z[i] * z[i];
        logDet += 2.0 * std::log(L[i * k + i]);
    }
    return -0.5 * static_cast<double>(k) * std::log(2.0 * M_PI) - 0.5 * logDet - 0.5 * q;
}

LagList Lags(std::vector<Entry> lags, std::int64_t offset) {
    LagList l;
    l.lags = std::move(lags);
    l.offset = offset;
    return l;
}

TEST(Boxjenk, CombinedPolynomialsMultiplyRegularAndSeasonalFactors) {
    // (1 - 0.5 L)(1 - 0.3 L^12) - 1 and (1 + 0.4 L)(1 + 0.2 L^12) - 1.
    const double c[] = {0.5, 0.3, 0.4, 0.2};
    const std::vector<PolyTerm> a = CombineLagPolynomials(Lags({1}, 0), Lags({12}, 1), c, -1.0);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].lag, 1);
    EXPECT_DOUBLE_EQ(a[0].coefficient, -0.5);
    EXPECT_EQ(a[1].lag, 12);
    EXPECT_DOUBLE_EQ(a[1].coefficient, -0.3);
    EXPECT_EQ(a[2].lag, 13);
    EXPECT_DOUBLE_EQ(a[2].coefficient, 0.15);
    const std::vector<PolyTerm> b = CombineLagPolynomials(Lags({1}, 2), Lags({12}, 3), c, 1.0);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_DOUBLE_EQ(b[2].coefficient, 0.08);
    // Overlapping lags add up: (1 - 0.5 L)(1 - 0.3 L) - 1 = -0.8 L + 0.15 L^2.
    const std::vector<PolyTerm> o = CombineLagPolynomials(Lags({1}, 0), Lags({1}, 1), c, -1.0);
    ASSERT_EQ(o.size(), 2u);
    EXPECT_DOUBLE_EQ(o[0].coefficient, -0.8);
    EXPECT_EQ(o[1].lag, 2);
    // (1 - L)(1 - L^12) = 1 - L - L^12 + L^13; (1 - L)^2 = 1 - 2 L + L^2.
    const std::vector<PolyTerm> d = DifferencePolynomial(1, 1, 12);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[2].lag, 12);
    EXPECT_EQ(d[2].coefficient, -1.0);
    EXPECT_EQ(d[3].lag, 13);
    EXPECT_EQ(d[3].coefficient, 1.0);
    const std::vector<PolyTerm> d2 = DifferencePolynomial(2, 0, 12);
    ASSERT_EQ(d2.size(), 3u);
    EXPECT_EQ(d2[1].coefficient, -2.0);
}

TEST(Boxjenk, InvertibilityAllowsRootsDownToModulusPointNineNine) {
    struct Case {
        double theta;
        bool invertible;
    } cases[] = {{0.5, true}, {-1.0, true}, {-1.0101, true}, {1.01, true}, {-1.05, false}, {2.0, false}};
    for (const Case& c : cases) EXPECT_EQ(MaInvertibilityCheck({1}, &c.theta), c.invertible) << c.theta;
    // A seasonal MA at lag 4 with theta 1.2 has roots of modulus 1.2^(-1/4) = 0.955.
    const double seasonal = 1.2;
    EXPECT_FALSE(MaInvertibilityCheck({4}, &seasonal));
    const double mild = 0.9;
    EXPECT_TRUE(MaInvertibilityCheck({4}, &mild));
}

TEST(Boxjenk, StartValuesFromAutocovariances) {
    // AR(1): phi = gamma1 / gamma0.
    {
        const double g[] = {2.0, 1.2, 0.5};
        double phi = 0.0;
        ArmaStartValues({1}, &phi, {}, nullptr, g, 50);
        EXPECT_DOUBLE_EQ(phi, 0.6);
    }
    // MA(1) with rho = 0.4 converges to the invertible root 0.5.
    {
        const double g[] = {1.0, 0.4, 0.0};
        double theta = 0.0;
        ArmaStartValues({}, nullptr, {1}, &theta, g, 50);
        EXPECT_NEAR(theta, 0.5, 1e-6);
    }
    // |rho| above 0.5 has no MA(1): the lag is dropped.
    {
        const double g[] = {1.0, 0.6, 0.0};
        double theta = 7.0;
        ArmaStartValues({}, nullptr, {1}, &theta, g, 50);
        EXPECT_EQ(theta, 0.0);
    }
    // ARMA(1,1) of a true process: phi from gamma2 / gamma1, theta close to its value.
    {
        const std::vector<double> g = Autocovariances({0.7}, {0.3}, 4);
        double phi = 0.0, theta = 0.0;
        ArmaStartValues({1}, &phi, {1}, &theta, g.data(), 200);
        EXPECT_NEAR(phi, 0.7, 1e-9);
        EXPECT_NEAR(theta, 0.3, 1e-6);
    }
    // ARMA(1,1) whose MA part is dropped: phi falls back to the Yule-Walker value.
    {
        // (phi = 1.2 with q = 1 leaves a filtered lag-1 correlation of -0.565.)
        const double g[] = {1.0, 0.5, 0.6, 0.0};
        double phi = 0.0, theta = 0.0;
        ArmaStartValues({1}, &phi, {1}, &theta, g, 50);
        EXPECT_EQ(theta, 0.0);
        EXPECT_DOUBLE_EQ(phi, 0.5);
    }
}

TEST(Boxjenk, StationaryCovarianceMatchesTheProcessAutocovariances) {
    struct Case {
        std::vector<double> phi, theta;
    } cases[] = {{{0.6}, {}}, {{0.5, 0.3}, {-0.4}}, {{}, {0.5, 0.2}}, {{0.9}, {0.3}}};
    for (const Case& c : cases) {
        ArmaStateSpace s;
        std::vector<double> errors(1), variances(1);
        std::vector<PolyTerm> a, b;
        for (std::size_t i = 0; i < c.phi.size(); ++i) a.push_back({static_cast<Entry>(i + 1), -c.phi[i]});
        for (std::size_t i = 0; i < c.theta.size(); ++i) b.push_back({static_cast<Entry>(i + 1), c.theta[i]});
        s.SetUp(LargestLag(a), LargestLag(b), errors.data(), variances.data(), 1);
        ASSERT_TRUE(s.Build(a, b));
        // The first state is the process itself: P(0, 0) = gamma(0).
        const std::vector<double> g = Autocovariances(c.phi, c.theta, 2);
        EXPECT_NEAR(s.initial[0], g[0], 1e-9 * g[0]);
    }
    // A non-stationary AR side fails.
    ArmaStateSpace s;
    std::vector<double> errors(1), variances(1);
    s.SetUp(1, 0, errors.data(), variances.data(), 1);
    EXPECT_FALSE(s.Build({{1, -1.0}}, {}));
    EXPECT_FALSE(s.Build({{1, -1.2}}, {}));
}

TEST(Boxjenk, ExactLikelihoodEqualsTheGaussianDensity) {
    const std::vector<double> y = {0.3, -1.2, 0.8, 1.5, -0.4, 0.1, 0.9, -0.7, 0.2, 1.1, -0.3, 0.6, 0.05};
    struct Case {
        std::vector<PolyTerm> a, b;
        std::vector<double> phi, theta;  // for the autocovariances
    } cases[] = {
        {{{1, -0.6}}, {}, {0.6}, {}},
        {{{1, -0.7}}, {{1, 0.3}}, {0.7}, {0.3}},
        {{{1, -0.5}, {2, -0.3}}, {{1, -0.4}}, {0.5, 0.3}, {-0.4}},
        // (1 + 0.4 L)(1 + 0.5 L^4): lags 1, 4 and 5.
        {{}, {{1, 0.4}, {4, 0.5}, {5, 0.2}}, {}, {0.4, 0.0, 0.0, 0.5, 0.2}},
    };
    const auto n = static_cast<Entry>(y.size());
    for (const Case& c : cases) {
        ArmaStateSpace s;
        std::vector<double> data = y, errors(y.size()), variances(y.size());
        s.SetUp(LargestLag(c.a), LargestLag(c.b), errors.data(), variances.data(), 1);
        ASSERT_TRUE(s.Build(c.a, c.b));
        EntryRange range;
        range.start = 1;
        range.end = n;
        ASSERT_TRUE(s.Run(EntryArray<double>(data.data(), 1, n), range, false));
        const std::vector<double> g = Autocovariances(c.phi, c.theta, static_cast<int>(n));
        std::vector<int> all, someMissing;
        for (int i = 0; i < static_cast<int>(n); ++i) {
            all.push_back(i);
            if (i != 4) someMissing.push_back(i);
        }
        EXPECT_NEAR(s.model.logLikelihood, GaussianLogDensity(y, g, all), 1e-8);
        // A missing value drops out: the density of the other entries.
        std::vector<double> gap = y;
        gap[4] = MissingValue;
        ASSERT_TRUE(s.Run(EntryArray<double>(gap.data(), 1, n), range, false));
        EXPECT_NEAR(s.model.logLikelihood, GaussianLogDensity(y, g, someMissing), 1e-8);
    }
}

// n values uniform on (-0.5, 0.5) from a fixed congruential generator.
std::vector<double> UniformSeries(Entry n, std::uint64_t seed) {
    std::vector<double> y(static_cast<std::size_t>(n));
    for (double& v : y) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        v = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
    }
    return y;
}

// Run takes the direct filter, which keeps the gain once the recursion of P has reached
// its fixed point and goes back to the full recursion after a gap (a missing value, or an
// entry the range's mask leaves out). It gives the prediction errors, variances and
// likelihood of the engine's general filter run on the same record, over a long series,
// complete or with gaps (single ones and a run of them, in and out of the steady state),
// also where P takes long to settle (MA root near 1).
TEST(Boxjenk, SteadyStateFilterAgreesWithTheGeneralFilter) {
    const Entry n = 600;
    const std::vector<double> y = UniformSeries(n, 12345);
    const struct {
        std::vector<PolyTerm> a, b;
    } cases[] = {
        {{{1, -0.5}, {2, -0.3}}, {{1, -0.4}}},
        {{{1, -0.9}}, {{1, -0.97}}},
        {{}, {{1, 0.6}, {12, 0.5}, {13, 0.3}}},
    };
    std::vector<double> gappy = y;
    for (const std::size_t t : {3u, 250u, 400u, 401u, 402u, 403u}) gappy[t] = MissingValue;
    std::vector<std::int32_t> keep(y.size(), 1);
    keep[120] = keep[599] = 0;
    for (const auto& c : cases) {
        for (const bool withGaps : {false, true}) {
            std::vector<double> data = withGaps ? gappy : y;
            EntryRange range;
            range.start = 1;
            range.end = n;
            if (withGaps) {
                range.mask = EntryArray<std::int32_t>(keep.data(), 1, n);
                data[120] = data[599] = MissingValue;  // no prediction error expected there
            }
            std::vector<double> direct[2], general[2];
            double logLikelihood[2] = {};
            for (int engine = 0; engine < 2; ++engine) {
                std::vector<double>& errors = engine ? general[0] : direct[0];
                std::vector<double>& variances = engine ? general[1] : direct[1];
                errors.assign(y.size(), MissingValue);
                variances.assign(y.size(), MissingValue);
                ArmaStateSpace s;
                s.SetUp(LargestLag(c.a), LargestLag(c.b), errors.data(), variances.data(), 1);
                ASSERT_TRUE(s.Build(c.a, c.b));
                if (engine) {
                    s.data = EntryArray<double>(data.data(), 1, n);
                    s.model.varianceMode = kVarianceConcentrated;
                    s.model.Filter(range);
                    ASSERT_EQ(s.model.status, kStatusOk);
                } else {
                    const std::vector<double>& given = withGaps ? gappy : y;
                    ASSERT_TRUE(s.Run(EntryArray<double>(const_cast<double*>(given.data()), 1, n), range, true));
                }
                logLikelihood[engine] = s.model.logLikelihood;
            }
            EXPECT_NEAR(logLikelihood[0], logLikelihood[1], 1e-9 * std::fabs(logLikelihood[1]));
            for (std::size_t t = 0; t < y.size(); ++t) {
                if (!IsValidValue(data[t])) {
                    // No prediction error where nothing is observed.
                    EXPECT_FALSE(IsValidValue(direct[0][t])) << t;
                    EXPECT_FALSE(IsValidValue(general[0][t])) << t;
                    continue;
                }
                EXPECT_NEAR(direct[0][t], general[0][t], 1e-10) << "error at " << t;
                EXPECT_NEAR(direct[1][t], general[1][t], 1e-10) << "variance at " << t;
            }
        }
    }
}

// Run followed by WriteStandardised, and RunStandardised on a record that keeps its own
// storage, give the same standardised errors, sums and likelihood to the last bit: on a
// complete series (the direct filter straight into the output) and on series with a gap
// that the direct filter meets once it has reached its steady state, or at once.
TEST(Boxjenk, StandardisedRunMatchesRunAndWrite) {
    const Entry n = 600;
    const std::vector<double> y = UniformSeries(n, 777);
    const std::vector<PolyTerm> a = {{1, -0.5}, {2, -0.3}}, b = {{1, -0.4}};
    for (const Entry gap : {Entry{0}, Entry{590}, Entry{1}}) {
        SCOPED_TRACE(gap);
        std::vector<double> data = y;
        if (gap > 0) data[static_cast<std::size_t>(gap - 1)] = MissingValue;
        const EntryArray<double> series(data.data(), 1, n);
        EntryRange range;
        range.start = 1;
        range.end = n;
        std::vector<double> errors(y.size()), variances(y.size()), written(y.size()), direct(y.size());
        ArmaStateSpace kept, own;
        kept.SetUp(2, 1, errors.data(), variances.data(), 1);
        own.SetUp(2, 1, nullptr, nullptr, 1);
        ASSERT_TRUE(kept.Build(a, b));
        ASSERT_TRUE(own.Build(a, b));
        ASSERT_TRUE(kept.Run(series, range, true));
        std::int64_t count = 0, directCount = 0;
        const double squares = kept.WriteStandardised(EntryArray<double>(written.data(), 1, n), range, count);
        double directSquares = 0.0;
        ASSERT_TRUE(own.RunStandardised(series, range, true, EntryArray<double>(direct.data(), 1, n), directSquares,
                                        directCount));
        EXPECT_EQ(count, gap > 0 ? n - 1 : n);
        EXPECT_EQ(directCount, count);
        EXPECT_EQ(directSquares, squares);
        EXPECT_EQ(own.model.logLikelihood, kept.model.logLikelihood);
        for (std::size_t t = 0; t < y.size(); ++t) {
            if (IsValidValue(written[t])) EXPECT_EQ(direct[t], written[t]) << t;
            else EXPECT_FALSE(IsValidValue(direct[t])) << t;
        }
    }
}

// The log density of contrasts of the observations, each a sum of entries of the
// differenced process z (whose autocovariances are gamma), with their values.
double ContrastLogDensity(const std::vector<std::vector<int>>& sums, const std::vector<double>& values,
                          const std::vector<double>& gamma) {
    const std::size_t k = sums.size();
    std::vector<double> V(k * k, 0.0);
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j < k; ++j)
            for (int a : sums[i])
                for (int b : sums[j]) V[i * k + j] += gamma[static_cast<std::size_t>(std::abs(a - b))];
    std::vector<double> L(k * k, 0.0), z(k);
    double logDet = 0.0, q = 0.0;
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double v = V[i * k + j];
            for (std::size_t l = 0; l < j; ++l) v -= L[i * k + l] * L[j * k + l];
            L[i * k + j] = i == j ? std::sqrt(v) : v / L[j * k + j];
        }
    for (std::size_t i = 0; i < k; ++i) {
        double v = values[i];
        for (std::size_t l = 0; l < i; ++l) v -= L[i * k + l] * z[l];
        z[i] = v / L[i * k + i];
        q += z[i] * z[i];
        logDet += 2.0 * std::log(L[i * k + i]);
    }
    return -0.5 * static_cast<double>(k) * std::log(2.0 * M_PI) - 0.5 * logDet - 0.5 * q;
}

TEST(Boxjenk, FoldedDifferencingGivesTheLikelihoodOfTheDifferences) {
    // Levels y; with the differencing folded into the state space and the values before
    // the first entry diffuse, the likelihood is that of the differences: of Delta y
    // without gaps, and across a gap of the differences that bridge it (y(t) - y(t - 2)
    // for d = 1, y(t) - y(t - 8) for a seasonal difference of span 4), a unimodular
    // transformation of the observations.
    const std::vector<double> y = {0.3, -0.9, 0.1, 1.6, 1.2, 1.5, 2.4, 1.7, 2.0, 3.1, 2.8, 3.5, 3.55, 2.9, 3.3, 4.1};
    const auto n = static_cast<Entry>(y.size());
    struct Case {
        std::vector<PolyTerm> delta;  // Delta(L), lag 0 included
        int span;                     // its largest lag when it is one difference
        std::vector<PolyTerm> a, b;
        std::vector<double> phi, theta;
        int gap;                      // position of the missing value, -1 for none
    } cases[] = {
        {{{0, 1.0}, {1, -1.0}}, 1, {{1, -0.6}}, {{1, 0.3}}, {0.6}, {0.3}, -1},
        {{{0, 1.0}, {1, -1.0}}, 1, {{1, -0.6}}, {{1, 0.3}}, {0.6}, {0.3}, 6},
        {{{0, 1.0}, {1, -1.0}}, 1, {}, {{1, -0.4}}, {}, {-0.4}, 1},
        {{{0, 1.0}, {4, -1.0}}, 4, {{1, -0.5}}, {{4, 0.3}}, {0.5}, {0.0, 0.0, 0.0, 0.3}, 7},
        // (1 - L)(1 - L^4) without gaps.
        {{{0, 1.0}, {1, -1.0}, {4, -1.0}, {5, 1.0}}, 0, {{1, -0.4}}, {{1, 0.2}}, {0.4}, {0.2}, -1},
    };
    for (const Case& c : cases) {
        const Entry r0 = LargestLag(c.delta);
        std::vector<double> data = y, errors(y.size()), variances(y.size());
        if (c.gap >= 0) data[static_cast<std::size_t>(c.gap)] = MissingValue;
        ArmaStateSpace s;
        s.SetUp(LargestLag(c.a) + r0, LargestLag(c.b), errors.data(), variances.data(), 1);
        s.FoldDifferences(c.delta);
        ASSERT_TRUE(s.Folded());
        ASSERT_TRUE(s.Build(c.a, c.b));
        EntryRange range;
        range.start = 1;
        range.end = n;
        ASSERT_TRUE(s.Run(EntryArray<double>(data.data(), 1, n), range, false));
        // The entries that resolve the diffuse part have no prediction error.
        for (Entry t = 1; t <= r0; ++t) EXPECT_FALSE(s.Predicted(t)) << t;
        const std::vector<double> g = Autocovariances(c.phi, c.theta, static_cast<int>(n));
        // Each observation after the first r0 against the latest observed one it is tied
        // to by the difference (0-based positions; z(t) is the difference at t).
        std::vector<std::vector<int>> sums;
        std::vector<double> values;
        for (int t = static_cast<int>(r0); t < static_cast<int>(n); ++t) {
            if (t == c.gap) continue;
            if (c.span == 0) {
                double v = 0.0;
                for (const PolyTerm& d : c.delta) v += d.coefficient * y[static_cast<std::size_t>(t - d.lag)];
                sums.push_back({t});
                values.push_back(v);
                continue;
            }
            std::vector<int> sum = {t};
            int back = t - c.span;
            while (back == c.gap) {
                sum.push_back(back);
                back -= c.span;
            }
            sums.push_back(sum);
            values.push_back(y[static_cast<std::size_t>(t)] - y[static_cast<std::size_t>(back)]);
        }
        EXPECT_NEAR(s.model.logLikelihood, ContrastLogDensity(sums, values, g), 1e-8) << "gap " << c.gap << ", r0 " << r0;
    }
}

// Runs a program (one file per test: the tests may run in parallel processes).
int RunBoxjenkProgram(const std::string& text) {
    const std::string path = std::string(::testing::TempDir()) + "boxjenk_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".vkp";
    std::ofstream(path) << text;
    return RunProgramFile(path);
}

TEST(Boxjenk, ModelEquationIsKeptWithTheLastRegression) {
    const char* setup = "all 60\nset y = 3.0+sin(0.7*t)+0.4*cos(1.9*t)\n";
    // AR(1) with a constant: y{1} with phi and the constant mu (1 - phi).
    ASSERT_EQ(RunBoxjenkProgram(std::string(setup) + "boxjenk(ar=1,constant,noprint) y\n"), 0);
    const RegResults& last = LastRegression();
    const double mu = last.coefficients[0], phi = last.coefficients[1];
    ASSERT_EQ(last.savedEquationCount, 2);
    EXPECT_EQ(last.savedEquationTerms[0].series, last.dependent);
    EXPECT_EQ(last.savedEquationTerms[0].lag, 1);
    EXPECT_NEAR(last.savedEquationCoefficients[0], phi, 1e-14);
    EXPECT_EQ(SeriesNumberOf(last.savedEquationTerms[1].series), kSeriesConstant);
    EXPECT_NEAR(last.savedEquationCoefficients[1], mu * (1.0 - phi), 1e-12);

    // An MA(1) on the first difference: y{1} with 1 and the moving-average term last.
    ASSERT_EQ(RunBoxjenkProgram(std::string(setup) + "boxjenk(ma=1,diffs=1,noprint) y\n"), 0);
    ASSERT_EQ(LastRegression().savedEquationCount, 2);
    EXPECT_NEAR(LastRegression().savedEquationCoefficients[0], 1.0, 1e-14);
    EXPECT_EQ(SeriesNumberOf(LastRegression().savedEquationTerms[1].series), kSeriesMvgAvge);
    EXPECT_EQ(LastRegression().savedEquationTerms[1].lag, 1);

    // A later estimation that keeps no equation drops it: the store does not describe
    // the new fit with the old one's terms.
    ASSERT_EQ(RunBoxjenkProgram(std::string(setup) + "boxjenk(ar=1,noprint) y\nlinreg(noprint) y\n# constant y{1}\n"), 0);
    EXPECT_EQ(LastRegression().savedEquationCount, 0);
    EXPECT_EQ(LastRegression().savedEquationTerms, nullptr);
}

}  // namespace
