// A C++ driver for the optimisation engine: test problems with objective and gradient
// callbacks, a run record that owns its point vectors, least-squares problems read from
// NIST files, and capture of the engine's report lines.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"
#include "nonlinear/derivative.h"
#include "nonlinear/optimizer.h"
#include "numeric/machine.h"
#include "sources/formatio/printf.h"
#include "sources/himemory/himemory.h"
#include "tests/common/captured_output.h"

namespace nltest {

// A function to minimise with its gradient.
struct Problem {
    const char* name;
    std::vector<double> start;
    std::vector<double> optimum;
    std::function<double(const double*)> f;
    std::function<void(const double*, double*)> gradient;
};

inline Problem Rosenbrock() {
    return {"Rosenbrock",
            {-1.2, 1.0},
            {1.0, 1.0},
            [](const double* x) { return 100.0 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1.0 - x[0], 2); },
            [](const double* x, double* g) {
                g[0] = -400.0 * x[0] * (x[1] - x[0] * x[0]) - 2.0 * (1.0 - x[0]);
                g[1] = 200.0 * (x[1] - x[0] * x[0]);
            }};
}

inline Problem PowellSingular() {
    return {"PowellSingular",
            {3.0, -1.0, 0.0, 1.0},
            {0.0, 0.0, 0.0, 0.0},
            [](const double* x) {
                return std::pow(x[0] + 10.0 * x[1], 2) + 5.0 * std::pow(x[2] - x[3], 2) + std::pow(x[1] - 2.0 * x[2], 4) +
                       10.0 * std::pow(x[0] - x[3], 4);
            },
            [](const double* x, double* g) {
                const double a = x[0] + 10.0 * x[1], b = x[2] - x[3], c = x[1] - 2.0 * x[2], d = x[0] - x[3];
                g[0] = 2.0 * a + 40.0 * d * d * d;
                g[1] = 20.0 * a + 4.0 * c * c * c;
                g[2] = 10.0 * b - 8.0 * c * c * c;
                g[3] = -10.0 * b - 40.0 * d * d * d;
            }};
}

// Box three-dimensional function; from (0, 10, 20) it reaches (1, 10, 1).
inline Problem Box3() {
    auto term = [](const double* x, int i, double* dx) {
        const double t = 0.1 * i;
        const double e1 = std::exp(-t * x[0]), e2 = std::exp(-t * x[1]), e3 = std::exp(-t) - std::exp(-10.0 * t);
        if (dx) {
            dx[0] = -t * e1;
            dx[1] = t * e2;
            dx[2] = -e3;
        }
        return e1 - e2 - x[2] * e3;
    };
    return {"Box3",
            {0.0, 10.0, 20.0},
            {1.0, 10.0, 1.0},
            [term](const double* x) {
                double sum = 0.0;
                for (int i = 1; i <= 10; ++i) sum += std::pow(term(x, i, nullptr), 2);
                return sum;
            },
            [term](const double* x, double* g) {
                g[0] = g[1] = g[2] = 0.0;
                for (int i = 1; i <= 10; ++i) {
                    double d[3];
                    const double r = term(x, i, d);
                    for (int j = 0; j < 3; ++j) g[j] += 2.0 * r * d[j];
                }
            }};
}

inline double Objective(const double* point, void* context) { return static_cast<Problem*>(context)->f(point); }
inline void Gradient(OptimizerState& s, void* context) { static_cast<Problem*>(context)->gradient(s.xNew, s.gradient); }
inline void IdentityStart(OptimizerState& s, void*) {
    for (std::int64_t i = 0; i < s.n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) s.hinv[PackedIndex(i, j)] = i == j ? 1.0 : 0.0;
}

// A run record with its own point vectors, started from the current settings. The work
// arrays live in a temporary level of their own.
struct EngineRun {
    MemLevelScope level;
    OptimizerState s;
    std::vector<double> xNew, x, step, direction;
    explicit EngineRun(const std::vector<double>& start) : xNew(start), x(start.size()), step(start.size()), direction(start.size()) {
        StartOptimizerState(s);
        s.xNew = xNew.data();
        s.x = x.data();
        s.step = step.data();
        s.direction = direction.data();
        AllocOptimizerWork(s, static_cast<std::int64_t>(start.size()), false);
    }
};

// BFGS over a problem through the ready-made loop.
inline void PrepareBfgs(EngineRun& run) {
    run.s.objective = Objective;
    run.s.gradientFn = Gradient;
    run.s.firstFn = IdentityStart;
    run.s.updateFn = BfgsUpdate;
}

// The engine's report lines while the object lives.
using testsupport::CapturedOutput;

// A NIST nonlinear least-squares set, from the copies beside the linear ones.
struct NistNls {
    std::vector<double> y, x;
    std::vector<double> x2;  // a second predictor, for the sets that have one
    std::vector<double> start1, start2, certified, certifiedErrors;
    double rss = 0.0;
};

inline NistNls ReadNistNls(const std::string& name) {
    NistNls set;
    std::ifstream in(std::string(VOSK_NIST_DATA) + "/nls/" + name + ".dat");
    EXPECT_TRUE(in) << name;
    const std::regex parameter(R"(^\s*b\d+\s*=\s*(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*$)");
    const std::regex rss(R"(^Residual Sum of Squares:\s+(\S+))");
    std::string line;
    bool data = false;
    std::smatch m;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (data) {
            std::istringstream values(line);
            double y, x, x2;
            if (values >> y >> x) {
                set.y.push_back(y);
                set.x.push_back(x);
                if (values >> x2) set.x2.push_back(x2);
            }
        } else if (std::regex_match(line, m, parameter)) {
            set.start1.push_back(std::stod(m[1]));
            set.start2.push_back(std::stod(m[2]));
            set.certified.push_back(std::stod(m[3]));
            set.certifiedErrors.push_back(std::stod(m[4]));
        } else if (std::regex_search(line, m, rss)) {
            set.rss = std::stod(m[1]);
        } else if (line.rfind("Data:", 0) == 0 && line.find('y') != std::string::npos &&
                   line.find("Response") == std::string::npos) {
            data = true;
        }
    }
    return set;
}

// Digits in which a value agrees with a reference.
inline double AgreeingDigits(double value, double reference) {
    if (value == reference) return 16.0;
    return -std::log10(std::fabs(value - reference) / std::fabs(reference));
}

}  // namespace nltest
