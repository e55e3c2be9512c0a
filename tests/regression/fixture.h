// Shared pieces of the regression engine tests: the R reference numbers and small helpers.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sources/linreg/linreg.h"

namespace regtest {

// The numbers of sandwich_fixture.txt (made by sandwich_reference.R), by name.
inline std::map<std::string, std::vector<double>> ReadFixture() {
    std::map<std::string, std::vector<double>> out;
    std::ifstream in(VOSK_SOURCE_DIR "/tests/regression/sandwich_fixture.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name;
        ls >> name;
        double v;
        while (ls >> v) out[name].push_back(v);
    }
    return out;
}

// The data of the fixture (as in the R script), entries 1 to 12.
inline const std::vector<double> x1 = {1.2, -0.7, 2.3, 0.4, -1.5, 3.1, 0.9, -0.2, 1.7, 2.8, -1.1, 0.6};
inline const std::vector<double> x2 = {0.5, 1.9, -0.8, 2.2, 0.3, -1.4, 1.1, 2.6, -0.5, 0.7, 1.8, -2.1};
inline const std::vector<double> y = {2.1, 1.3, 3.9, 2.2, -0.4, 4.8, 2.9, 1.1, 2.6, 5.2, 0.1, 0.9};
inline const std::vector<double> spread = {1, 2, 1, 4, 1, 0.5, 1, 2, 1, 1, 3, 1};
inline const std::vector<double> clusters = {1, 1, 2, 2, 2, 3, 3, 1, 4, 4, 4, 3};
inline const std::vector<double> z = {0.3, 1.1, -0.4, 1.6, 0.8, -0.9, 0.2, 2.0, -0.1, 0.5, 1.4, -1.7};
inline const std::vector<double> z3 = {-0.4, 0.9, 1.3, -1.1, 0.6, 0.2, -0.8, 1.7, 0.0, -1.3, 0.5, 1.2};
inline const std::vector<double> z2 = {1.0, -0.3, 0.8, 0.1, -1.2, 2.1, 0.4, -0.6, 1.5, 1.9, -0.8, 0.2};

inline EntryArray<double> View(const std::vector<double>& v) {
    return EntryArray<double>(const_cast<double*>(v.data()), 1, static_cast<Entry>(v.size()));
}
inline EntryRange Range(Entry a, Entry b) {
    EntryRange r;
    r.start = a;
    r.end = b;
    return r;
}
// Columns constant, then the given series.
inline std::vector<ColumnData> Columns(std::initializer_list<const std::vector<double>*> series, bool constant = true) {
    std::vector<ColumnData> c;
    if (constant) {
        c.emplace_back();
        c.back().constant = true;
    }
    for (const auto* s : series) {
        c.emplace_back();
        c.back().values = View(*s);
    }
    return c;
}
// Packed lower triangle of a full symmetric n x n (column-major) matrix.
inline std::vector<double> PackFull(const std::vector<double>& full, int n) {
    std::vector<double> p;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) p.push_back(full[static_cast<std::size_t>(i + j * n)]);
    return p;
}
inline void ExpectNear(const std::vector<double>& expected, const double* actual, double tol, const char* what) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tol * (1.0 + std::fabs(expected[i]))) << what << " element " << i;
}

}  // namespace regtest
