// The state-space engine through its C++ interface, against values computed once with
// statsmodels (fixtures/make_reference.py) and closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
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
}  // namespace
