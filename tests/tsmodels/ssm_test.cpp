// The state-space engine through its C++ interface, against values computed once with
// statsmodels (fixtures/make_reference.py) and closed forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/missing.h"
#include "numeric/random.h"
#include "tsmodels/ssm.h"

namespace {

using Values = std::vector<double>;

const std::map<std::string, Values>& Reference() {
    static const std::map<std::string, Values> table = [] {
        std::map<std::string, Values> t;
        std::ifstream in(std::string(VOSK_TSMODELS_FIXTURES) + "/reference.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string name, word;
            s >> name;
            Values v;
            while (s >> word) v.push_back(word == "nan" ? MissingValue : std::stod(word));
            t[name] = v;
        }
        return t;
    }();
    return table;
}

const Values& Ref(const std::string& name) {
    auto it = Reference().find(name);
    EXPECT_NE(it, Reference().end()) << name;
    static const Values none;
    return it == Reference().end() ? none : it->second;
}

// Data by entry (entry 1 = element 0): index 0 is a placeholder.
Values ByEntry(const Values& v) {
    Values out(1, MissingValue);
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

EntryRange Range(Entry start, Entry end) {
    EntryRange r;
    r.start = start;
    r.end = end;
    return r;
}

// A univariate model over y with constant matrices.
struct Univariate {
    StateSpaceModel model;
    Values y;
    double a = 1.0, c = 1.0, sw = 1.0, sv = 0.0;
    Values states, variances;
    EntryStorage stateSlots, varianceSlots;

    Univariate(const Values& data, double sw_, double sv_, bool withA = false, double a_ = 1.0)
        : y(ByEntry(data)), a(a_), sw(sw_), sv(sv_) {
        StateSpaceAllocate(model, 1, 0, 1, 0);
        if (withA) model.A = {ConstantMatrixCallback, &a};
        model.C = {ConstantMatrixCallback, &c};
        model.Y = {SeriesEntryOrMissing, y.data()};
        model.SW = {ConstantMatrixCallback, &sw};
        if (sv > 0.0) model.SV = {ConstantMatrixCallback, &sv};
        const auto T = static_cast<Entry>(data.size());
        states.assign(static_cast<std::size_t>(T), MissingValue);
        variances.assign(static_cast<std::size_t>(T), MissingValue);
        stateSlots = {1, 1, states.data()};
        varianceSlots = {1, 1, variances.data()};
        model.states = {EntrySlotCallback, &stateSlots};
        model.stateVariances = {EntrySlotCallback, &varianceSlots};
        model.likelihoodStart = 1;
    }
    EntryRange All() const { return Range(1, static_cast<Entry>(y.size()) - 1); }
};

void ExpectClose(const Values& got, const Values& want, double tolerance, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::fabs(want[i]))) << what << " at " << i;
}

// Local level with an exact diffuse start, with and without missing observations.
TEST(StateSpaceFilter, LocalLevelExactDiffuseMatchesReference) {
    for (const std::string tag : {"", "missing_"}) {
        SCOPED_TRACE(tag);
        Univariate u(Ref(tag.empty() ? "y" : "ymissing"), 1.5, 2.0);
        u.model.presampleMode = kPresampleDiffuse;
        u.model.Filter(u.All());
        EXPECT_EQ(u.model.status, 0);
        EXPECT_EQ(u.model.diffuseRank, 0);
        // The diffuse first entry adds no observation to the count and no 2 pi constant.
        const double diffuseConstant = 0.9189385332046728;
        EXPECT_NEAR(u.model.logLikelihood - diffuseConstant, Ref(tag + "loglike")[0], 1e-9);
        ExpectClose(u.states, Ref(tag + "filtered"), 1e-10, "filtered");
        u.model.Smooth(u.All());
        ExpectClose(u.states, Ref(tag + "smoothed"), 1e-9, "smoothed");
        ExpectClose(u.variances, Ref(tag + "smoothedvar"), 1e-9, "smoothed variance");
    }
}

// An AR(1) state observed with error from a given state at the first entry.
TEST(StateSpaceFilter, GivenFirstStateMatchesReference) {
    Values y = Ref("y");
    for (double& v : y) v -= 10.0;
    Univariate u(y, 1.3, 0.5, true, 0.6);
    double x1 = 0.4, p1 = 2.0;
    u.model.X0 = {ConstantMatrixCallback, &x1};
    u.model.SX0 = {ConstantMatrixCallback, &p1};
    u.model.presampleMode = kPresampleX1;
    u.model.Smooth(u.All());
    EXPECT_NEAR(u.model.logLikelihood, Ref("known_loglike")[0], 1e-8);
    ExpectClose(u.states, Ref("known_smoothed"), 1e-9, "smoothed");
    // The same start given for the entry before: one transition earlier.
    double x0 = x1 / 0.6, p0 = (p1 - 1.3) / 0.36;
    u.model.X0 = {ConstantMatrixCallback, &x0};
    u.model.SX0 = {ConstantMatrixCallback, &p0};
    u.model.presampleMode = kPresampleX0;
    u.model.Filter(u.All());
    EXPECT_NEAR(u.model.logLikelihood, Ref("known_loglike")[0], 1e-8);
}

// Two observables loading on the level of a local linear trend: the first entry resolves
// one diffuse direction of two, with one regular observation (the multivariate diffuse
// step), the second entry the other.
TEST(StateSpaceFilter, MultivariateDiffuseStepMatchesReference) {
    const Values a = Ref("y2a"), b = Ref("y2b");
    const Entry T = static_cast<Entry>(a.size());
    std::vector<Values> y(static_cast<std::size_t>(T + 1), Values(2));
    for (Entry t = 1; t <= T; ++t) y[static_cast<std::size_t>(t)] = {a[static_cast<std::size_t>(t - 1)], b[static_cast<std::size_t>(t - 1)]};
    struct Data {
        std::vector<Values>* y;
    } data{&y};
    double A[] = {1, 0, 1, 1}, C[] = {1, 0, 0.5, 0}, SW[] = {0.8, 0, 0.1}, SV[] = {1.0, 0.2, 1.5};
    StateSpaceModel m;
    StateSpaceAllocate(m, 2, 0, 2, 0);
    m.A = {ConstantMatrixCallback, A};
    m.C = {ConstantMatrixCallback, C};
    m.SW = {ConstantMatrixCallback, SW};
    m.SV = {ConstantMatrixCallback, SV};
    m.Y = {[](Entry t, void* arg) -> const double* { return (*static_cast<Data*>(arg)->y)[static_cast<std::size_t>(t)].data(); }, &data};
    m.presampleMode = kPresampleDiffuse;
    m.likelihoodStart = 1;
    Values states(static_cast<std::size_t>(2 * T));
    EntryStorage slots{1, 2, states.data()};
    m.states = {EntrySlotCallback, &slots};
    m.Smooth(Range(1, T));
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.diffuseRank, 0);
    // Three diffuse observations (two at the first entry, one at the second) carry no
    // 2 pi constant here; the reference counts every observation.
    EXPECT_NEAR(m.logLikelihood - 2 * 0.9189385332046728, Ref("trend_loglike")[0], 1e-8);
    EXPECT_DOUBLE_EQ(m.observationSum, 2.0 * static_cast<double>(T) - 2.0);
    Values level, slope;
    for (Entry t = 0; t < T; ++t) {
        level.push_back(states[static_cast<std::size_t>(2 * t)]);
        slope.push_back(states[static_cast<std::size_t>(2 * t + 1)]);
    }
    ExpectClose(level, Ref("trend_smoothed0"), 1e-8, "level");
    ExpectClose(slope, Ref("trend_smoothed1"), 1e-8, "slope");
}

// The solution of a x = b for a square a (n x n, by rows) by elimination with pivoting; b
// holds k right-hand sides by rows (n x k) and becomes x.
void SolveDense(Values a, Values& b, std::size_t n, std::size_t k) {
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
        for (std::size_t j = 0; j < n; ++j) std::swap(a[c * n + j], a[pivot * n + j]);
        for (std::size_t j = 0; j < k; ++j) std::swap(b[c * k + j], b[pivot * k + j]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r * n + c] / a[c * n + c];
            for (std::size_t j = 0; j < n; ++j) a[r * n + j] -= f * a[c * n + j];
            for (std::size_t j = 0; j < k; ++j) b[r * k + j] -= f * b[c * k + j];
        }
    }
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t j = 0; j < k; ++j) b[r * k + j] /= a[r * n + r];
}

// Two states whose transition changes from entry to entry (and is kept where none is
// supplied), observed with noise through one loading, with gaps, from a given state before
// the first entry: the smoothed states and variances are the mean and variance of the
// states given the observations, computed here from the joint normal distribution of all
// the states and observations at once.
TEST(StateSpaceSmoother, ChangingTransitionMatchesJointDistribution) {
    constexpr Entry T = 12;
    constexpr std::size_t N = 2, S = N * T;
    const double A1[] = {0.9, 0.2, -0.3, 0.5}, A2[] = {1.0, 0.0, 1.0, 1.0};  // column-major
    const double C[] = {1.0, 0.5}, SW[] = {0.7, 0.1, 0.4}, SV = 1.2, X0[] = {1.0, -0.5}, SX0[] = {2.0, 0.3, 1.0};
    Values y = {1.3, 0.2, MissingValue, 1.9, 2.4, 0.8, MissingValue, MissingValue, 3.1, 2.2, 2.9, 3.6};
    // The transition of each entry: A1 at odd entries, A2 at even ones, none at entry 6
    // (A1 of entry 5 stays) and at entry 10 (A2 stays).
    auto supplied = [&](Entry t) -> const double* { return t == 6 || t == 10 ? nullptr : (t % 2 ? A1 : A2); };
    std::vector<const double*> inForce(static_cast<std::size_t>(T + 1));
    for (Entry t = 1; t <= T; ++t)
        inForce[static_cast<std::size_t>(t)] = supplied(t) ? supplied(t) : inForce[static_cast<std::size_t>(t - 1)];

    // x_t = Phi_t x_0 + sum_j Phi_(t, j) w_j: the mean and the covariance of all the states.
    auto at = [](const double* a, std::size_t i, std::size_t j) { return a[j * N + i]; };
    const double W[2][2] = {{SW[0], SW[1]}, {SW[1], SW[2]}}, P0[2][2] = {{SX0[0], SX0[1]}, {SX0[1], SX0[2]}};
    // G maps (x_0, w_1, ..., w_T) to the states, by rows (S x S + N).
    const std::size_t R = S + N;
    Values G(S * R, 0.0), mean(S, 0.0);
    for (Entry t = 1; t <= T; ++t) {
        const std::size_t row = static_cast<std::size_t>(t - 1) * N;
        const double* a = inForce[static_cast<std::size_t>(t)];
        for (std::size_t i = 0; i < N; ++i) {
            for (std::size_t c = 0; c < R; ++c) {
                double v = 0.0;
                for (std::size_t l = 0; l < N; ++l)
                    v += at(a, i, l) * (t == 1 ? (c == l ? 1.0 : 0.0) : G[(row - N + l) * R + c]);
                G[(row + i) * R + c] = v;
            }
            G[(row + i) * R + N + row + i] += 1.0;
            for (std::size_t l = 0; l < N; ++l) mean[row + i] += at(a, i, l) * (t == 1 ? X0[l] : mean[row - N + l]);
        }
    }
    auto shockCov = [&](std::size_t c, std::size_t d) {
        if (c < N && d < N) return P0[c][d];
        if (c < N || d < N || (c - N) / N != (d - N) / N) return 0.0;
        return W[(c - N) % N][(d - N) % N];
    };
    Values V(S * S, 0.0);  // G Cov(x_0, w) G'
    for (std::size_t i = 0; i < S; ++i)
        for (std::size_t j = 0; j < S; ++j)
            for (std::size_t c = 0; c < R; ++c)
                for (std::size_t d = 0; d < R; ++d) V[i * S + j] += G[i * R + c] * shockCov(c, d) * G[j * R + d];
    // The observed entries: Cov(y) = L V L' + SV I, Cov(x, y) = V L'.
    std::vector<std::size_t> seen;
    for (std::size_t t = 0; t < static_cast<std::size_t>(T); ++t)
        if (IsValidValue(y[t])) seen.push_back(t);
    const std::size_t K = seen.size();
    auto loadRow = [&](std::size_t k, std::size_t j) { return j / N == seen[k] ? C[j % N] : 0.0; };
    Values xy(S * K, 0.0), yy(K * K, 0.0);
    for (std::size_t i = 0; i < S; ++i)
        for (std::size_t k = 0; k < K; ++k)
            for (std::size_t j = 0; j < S; ++j) xy[i * K + k] += V[i * S + j] * loadRow(k, j);
    for (std::size_t a = 0; a < K; ++a)
        for (std::size_t b = 0; b < K; ++b) {
            for (std::size_t j = 0; j < S; ++j) yy[a * K + b] += loadRow(a, j) * xy[j * K + b];
            if (a == b) yy[a * K + b] += SV;
        }
    // Cov(y)^-1 [y - E y, Cov(y, x)] in one solve.
    Values rhs(K * (1 + S));
    for (std::size_t k = 0; k < K; ++k) {
        double ey = 0.0;
        for (std::size_t j = 0; j < S; ++j) ey += loadRow(k, j) * mean[j];
        rhs[k * (1 + S)] = y[seen[k]] - ey;
        for (std::size_t i = 0; i < S; ++i) rhs[k * (1 + S) + 1 + i] = xy[i * K + k];
    }
    SolveDense(yy, rhs, K, 1 + S);

    StateSpaceModel m;
    StateSpaceAllocate(m, 2, 0, 1, 0);
    struct Inputs {
        decltype(supplied)* f;
    } inputs{&supplied};
    m.A = {[](Entry t, void* arg) { return (*static_cast<Inputs*>(arg)->f)(t); }, &inputs};
    double sv = SV;
    m.C = {ConstantMatrixCallback, const_cast<double*>(C)};
    m.SW = {ConstantMatrixCallback, const_cast<double*>(SW)};
    m.SV = {ConstantMatrixCallback, &sv};
    m.X0 = {ConstantMatrixCallback, const_cast<double*>(X0)};
    m.SX0 = {ConstantMatrixCallback, const_cast<double*>(SX0)};
    const Values yByEntry = ByEntry(y);
    m.Y = {SeriesEntryOrMissing, const_cast<double*>(yByEntry.data())};
    m.presampleMode = kPresampleX0;
    Values states(S), variances(3 * static_cast<std::size_t>(T));
    EntryStorage stateSlots{1, 2, states.data()}, varianceSlots{1, 3, variances.data()};
    m.states = {EntrySlotCallback, &stateSlots};
    m.stateVariances = {EntrySlotCallback, &varianceSlots};
    m.Smooth(Range(1, T));
    ASSERT_EQ(m.status, 0);
    for (std::size_t t = 0; t < static_cast<std::size_t>(T); ++t) {
        SCOPED_TRACE(t + 1);
        for (std::size_t i = 0; i < N; ++i) {
            double want = mean[t * N + i];
            for (std::size_t k = 0; k < K; ++k) want += xy[(t * N + i) * K + k] * rhs[k * (1 + S)];
            EXPECT_NEAR(states[t * N + i], want, 1e-9);
            for (std::size_t j = 0; j <= i; ++j) {
                double v = V[(t * N + i) * S + t * N + j];
                for (std::size_t k = 0; k < K; ++k) v -= xy[(t * N + i) * K + k] * rhs[k * (1 + S) + 1 + t * N + j];
                EXPECT_NEAR(variances[t * 3 + i * (i + 1) / 2 + j], v, 1e-9);
            }
        }
    }
    // Without the variances asked for, the same states to the last bit.
    const Values withVariances = states;
    m.stateVariances = {};
    m.Smooth(Range(1, T));
    EXPECT_EQ(states, withVariances);
}

// Concentrated likelihoods: a stationary AR(1) from its ergodic distribution at a fixed
// coefficient (R arima with the coefficient fixed), and an AR(1) plus noise with missing
// observations (R KalmanLike, which concentrates the scale the same way).
TEST(StateSpaceFilter, ConcentratedLikelihoodsMatchReference) {
    Values y = Ref("y");
    for (double& v : y) v -= 10.0;
    {
        Univariate u(y, 1.0, 0.0, true, 0.6);
        u.model.presampleMode = kPresampleErgodic;
        u.model.varianceMode = kVarianceConcentrated;
        u.model.Filter(u.All());
        EXPECT_EQ(u.model.diffuseRank, 0);
        EXPECT_NEAR(u.model.logLikelihood, Ref("arima_loglike")[0], 1e-9);
        EXPECT_NEAR(u.model.variance, Ref("arima_sigma2")[0], 1e-10);
    }
    for (std::size_t i : {2u, 7u, 8u}) y[i] = MissingValue;
    Univariate u(y, 1.3, 0.5, true, 0.6);
    double x1 = 0.0, p1 = 1.3 / (1 - 0.36);
    u.model.X0 = {ConstantMatrixCallback, &x1};
    u.model.SX0 = {ConstantMatrixCallback, &p1};
    u.model.presampleMode = kPresampleX1;
    u.model.varianceMode = kVarianceConcentrated;
    u.model.Filter(u.All());
    const double n = Ref("kalmanlike_n")[0];
    EXPECT_DOUBLE_EQ(u.model.observationSum, n);
    EXPECT_NEAR(u.model.variance, Ref("kalmanlike_s2")[0], 1e-10);
    EXPECT_NEAR(-(u.model.logLikelihood - u.model.constantSum) / n - 0.5, Ref("kalmanlike_Lik")[0], 1e-10);
}

// Filter settings that change which entries count: a conditioning start, a steady-state
// gain, an empty range, a chi-squared prior with no prior degrees of freedom.
TEST(StateSpaceFilter, SettingsThatChangeTheCountedEntries) {
    const Values y = Ref("y");
    Univariate full(y, 1.5, 2.0);
    full.model.presampleMode = kPresampleDiffuse;
    Values running(y.size());
    EntryStorage slots{1, 1, running.data()};
    full.model.runningLogLikelihood = {EntrySlotCallback, &slots};
    full.model.Filter(full.All());

    // Entries before likelihoodStart condition the filter only: the likelihood is the
    // full one less the running sum at the entry before.
    Univariate late(y, 1.5, 2.0);
    late.model.presampleMode = kPresampleDiffuse;
    late.model.likelihoodStart = 5;
    late.model.Filter(late.All());
    EXPECT_EQ(late.model.likelihoodEntries, static_cast<std::int64_t>(y.size()) - 4);
    EXPECT_NEAR(late.model.logLikelihood, full.model.logLikelihood - running[3], 1e-9);
    EXPECT_EQ(late.states, full.states);

    // From the fourth entry on the covariance stays and the gain of the third is applied.
    Univariate frozen(y, 1.5, 2.0);
    frozen.model.presampleMode = kPresampleDiffuse;
    frozen.model.updateLimit = 3;
    Values gains(y.size(), MissingValue);
    EntryStorage gainSlots{1, 1, gains.data()};
    frozen.model.gain = {EntrySlotCallback, &gainSlots};
    frozen.model.Filter(frozen.All());
    for (std::size_t t = 3; t < y.size(); ++t) {
        EXPECT_DOUBLE_EQ(frozen.variances[t], frozen.variances[2]) << t;
        EXPECT_DOUBLE_EQ(gains[t], gains[2]) << t;
        EXPECT_NEAR(frozen.states[t], frozen.states[t - 1] + gains[2] * (y[t] - frozen.states[t - 1]), 1e-12) << t;
    }

    Univariate empty(y, 1.5, 2.0);
    empty.model.Filter(Range(5, 4));
    EXPECT_EQ(empty.model.status, 1);
    EXPECT_FALSE(IsValidValue(empty.model.logLikelihood));

    // With nu0 = 0 the first observation adds nothing and starts the degrees at 1.
    Univariate prior(y, 1.5, 2.0);
    prior.model.presampleMode = kPresampleX1;
    double x1 = 12.0, p1 = 3.0;
    prior.model.X0 = {ConstantMatrixCallback, &x1};
    prior.model.SX0 = {ConstantMatrixCallback, &p1};
    prior.model.varianceMode = kVarianceChiSquared;
    Values degrees(y.size());
    EntryStorage degreeSlots{1, 1, degrees.data()};
    prior.model.runningDegrees = {EntrySlotCallback, &degreeSlots};
    prior.model.runningLogLikelihood = {EntrySlotCallback, &slots};
    prior.model.Filter(prior.All());
    EXPECT_EQ(running[0], 0.0);
    EXPECT_EQ(degrees[0], 1.0);
    EXPECT_EQ(degrees.back(), static_cast<double>(y.size()));
    EXPECT_TRUE(IsValidValue(prior.model.logLikelihood));
}

// Initial states: the ergodic distribution of a stationary AR(1) with an intercept, a unit
// root made diffuse, and a given diffuse part of rank one.
TEST(StateSpaceInitialState, ErgodicUnitRootAndGivenDiffusePart) {
    struct Case {
        double a;
        std::int64_t rank;
    };
    for (const Case c : {Case{0.5, 0}, Case{1.0, 1}}) {
        StateSpaceModel m;
        StateSpaceAllocate(m, 1, 0, 0, 0);
        double a = c.a, sw = 2.0, z = 3.0;
        m.A = {ConstantMatrixCallback, &a};
        m.SW = {ConstantMatrixCallback, &sw};
        m.Z = {ConstantMatrixCallback, &z};
        m.presampleMode = kPresampleErgodic;
        ASSERT_TRUE(m.InitialState(1));
        EXPECT_EQ(m.diffuseRank, c.rank);
        if (c.rank == 0) {
            EXPECT_NEAR(m.previousCovariance[0], 2.0 / 0.75, 1e-12);
            EXPECT_NEAR(m.previousState[0], 6.0, 1e-12);
        } else {
            EXPECT_NEAR(m.previousDiffuseCovariance[0], 1.0, 1e-12);
        }
    }
    StateSpaceModel m;
    StateSpaceAllocate(m, 2, 0, 0, 0);
    double sh0[] = {1.0, 1.0, 1.0};  // (1,1)' (1,1): rank one
    m.SH0 = {ConstantMatrixCallback, sh0};
    ASSERT_TRUE(m.InitialState(1));
    EXPECT_EQ(m.diffuseRank, 1);
    // Without SW an ergodic start has nothing to work from.
    StateSpaceModel none;
    StateSpaceAllocate(none, 1, 0, 1, 0);
    double a = 0.5;
    none.A = {ConstantMatrixCallback, &a};
    none.presampleMode = kPresampleErgodic;
    EXPECT_FALSE(none.InitialState(1));
}

// Draws: a fixed seed repeats the simulation; the log density counts the shocks drawn.
TEST(StateSpaceSimulation, SeededDrawsRepeat) {
    auto draw = [](Values& states, Values& ys, double& logDensity) {
        StateSpaceModel m;
        StateSpaceAllocate(m, 1, 0, 1, 0);
        double one = 1.0, sw = 0.5, sv = 2.0, x0 = 0.0;
        m.C = {ConstantMatrixCallback, &one};
        m.SW = {ConstantMatrixCallback, &sw};
        m.SV = {ConstantMatrixCallback, &sv};
        m.X0 = {ConstantMatrixCallback, &x0};
        states.assign(20, MissingValue);
        ys.assign(20, MissingValue);
        EntryStorage s{1, 1, states.data()}, y{1, 1, ys.data()};
        m.states = {EntrySlotCallback, &s};
        m.yhat = {EntrySlotCallback, &y};
        const std::int64_t seed = 99;
        SeedRandom(&seed);
        m.Simulate(Range(1, 20));
        logDensity = m.logLikelihood;
        EXPECT_EQ(m.observationSum, 20.0);
    };
    Values s1, y1, s2, y2;
    double l1 = 0.0, l2 = 0.0;
    draw(s1, y1, l1);
    draw(s2, y2, l2);
    EXPECT_EQ(s1, s2);
    EXPECT_EQ(y1, y2);
    EXPECT_EQ(l1, l2);
    EXPECT_NE(s1[0], s1[1]);
    for (std::size_t t = 1; t < s1.size(); ++t) EXPECT_NE(y1[t], s1[t]);
}

// A conditional draw of a model observed without error reproduces the data exactly.
TEST(StateSpaceSimulation, ConditionalDrawHonoursExactObservations) {
    const Values y = Ref("ymissing");
    Univariate u(y, 1.5, 0.0);
    u.model.presampleMode = kPresampleDiffuse;
    const std::int64_t seed = 5;
    SeedRandom(&seed);
    u.model.ConditionalSimulate(u.All());
    for (std::size_t t = 0; t < y.size(); ++t) {
        if (IsValidValue(y[t])) EXPECT_NEAR(u.states[t], y[t], 1e-8) << t;
        else EXPECT_TRUE(IsValidValue(u.states[t])) << t;
    }
}

// The scalar control problem x_t = a x_{t-1} + b u_t with loss q x^2 + r u^2 over one
// entry has the gain -a b q / (b^2 q + r), and the value a^2 q r / (b^2 q + r).
TEST(StateSpaceControl, OneEntryRiccatiMatchesClosedForm) {
    StateSpaceModel m;
    StateSpaceAllocate(m, 1, 1, 0, 0);
    double a = 0.9, b = 2.0, q = 1.5, r = 0.5, gain = 0.0;
    m.A = {ConstantMatrixCallback, &a};
    m.B = {ConstantMatrixCallback, &b};
    m.Q = {ConstantMatrixCallback, &q};
    m.R = {ConstantMatrixCallback, &r};
    EntryStorage g{1, 1, &gain};
    m.controlGains = {EntrySlotCallback, &g};
    m.SolveControl(Range(1, 1));
    EXPECT_NEAR(gain, -a * b * q / (b * b * q + r), 1e-14);
    EXPECT_NEAR(m.previousCovariance[0], a * a * q * r / (b * b * q + r), 1e-14);
    double x = 0.0, x0 = 4.0;
    EntryStorage xs{1, 1, &x};
    m.states = {EntrySlotCallback, &xs};
    m.ControlPath(&x0, Range(1, 1));
    EXPECT_NEAR(x, a * x0 + b * gain * x0, 1e-14);
}
}  // namespace
