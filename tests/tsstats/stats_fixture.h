// Runs statistics programs through the batch driver and reads back what they leave: the
// reference numbers of stats_reference.txt (made by stats_reference.R), reserved variables
// and series.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "tests/linreg/linreg_fixture.h"

namespace statstest {

// Parsed on the first call and shared from then on. Each line is a name followed by its values, so
// "b 1.5 NA" gives b two elements, the second MissingValue. A repeated name appends to the earlier
// values, and a name without values gets no entry. If the file can't be opened the map stays
// empty, and Ref() then fails for each name asked of it.
inline const std::map<std::string, std::vector<double>>& Reference() {
    static const std::map<std::string, std::vector<double>> values = [] {
        std::map<std::string, std::vector<double>> out;
        std::ifstream in(VOSK_TSSTATS_DATA "/stats_reference.txt");
        std::string line, name, cell;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            ls >> name;
            while (ls >> cell) out[name].push_back(cell == "NA" ? MissingValue : std::stod(cell));
        }
        return out;
    }();
    return values;
}
inline const std::vector<double>& Ref(const char* name) {
    const auto it = Reference().find(name);
    // Non-fatal, since the ASSERT macros need a void function; the static empty vector gives the
    // caller a valid reference to carry on with.
    EXPECT_NE(it, Reference().end()) << name;
    static const std::vector<double> none;
    return it == Reference().end() ? none : it->second;
}

// "allocate n" and the set lines of the reference series x, y, w and xmissing.
inline std::string DataProgram() {
    std::string text = "allocate " + std::to_string(Ref("x").size()) + "\n";
    for (const char* name : {"x", "y", "w", "xmissing"}) {
        const std::vector<double>& v = Ref(name);
        for (std::size_t i = 0; i < v.size(); ++i) {
            char line[160];
            // Entries count from 1, so element 0 is set over the range 1 1. Seventeen significant
            // digits let a double survive the trip through text unchanged.
            if (IsValidValue(v[i]))
                std::snprintf(line, sizeof line, "set %s %zu %zu = %.17g\n", name, i + 1, i + 1, v[i]);
            else
                std::snprintf(line, sizeof line, "set %s %zu %zu = %%na\n", name, i + 1, i + 1);
            text += line;
        }
    }
    return text;
}

// Entries first..last of a series (missing where it has none).
inline std::vector<double> SeriesEntries(const char* name, Entry first, Entry last) {
    std::vector<double> out;
    const SERIES* s = FindSeriesByLabel(name);
    for (Entry e = first; e <= last; ++e) {
        // An unknown label or a missing entry still yields an element, so the result keeps one per
        // entry and lines up with the reference vector.
        const double* v = s && !s->IsMissingAt(e, 0) ? SeriesEntryAddress(s, e) : nullptr;
        out.push_back(v ? *v : MissingValue);
    }
    return out;
}

// The tolerance is absolute near zero and relative for large values: with tol 1e-6, an expected 0
// allows 1e-6 and an expected 999 allows 1e-3.
inline void ExpectClose(const std::vector<double>& actual, const std::vector<double>& expected, double tol,
                        const std::string& what) {
    // Guards the indexing below; a mismatch leaves only this helper, and the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tol * (1.0 + std::fabs(expected[i]))) << what << " element " << i;
}

// Values come back in the order of the names, ready to pass to ExpectClose.
inline std::vector<double> Scalars(std::initializer_list<const char*> names) {
    std::vector<double> out;
    for (const char* n : names) out.push_back(ScalarVariableValue(n));
    return out;
}

}  // namespace statstest
