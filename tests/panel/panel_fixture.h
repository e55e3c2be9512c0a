// The simulated panel of panel_data.csv as a program: 10 individuals x 20 periods on a
// panel calendar, the rows dropped from the unbalanced copy set missing.
#pragma once
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/series.h"
#include "core/seriestable.h"

inline std::string PanelDataProgram(std::map<std::string, std::vector<double>>& columns, bool unbalanced,
                                    std::initializer_list<const char*> names) {
    std::string program = "calendar(panelobs=20)\nallocate 10//20\n";
    char line[160];
    const std::vector<double>& dropped = columns["dropped"];
    for (const char* c : names) {
        const std::vector<double>& v = columns[c];
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (unbalanced && dropped[i] != 0) std::snprintf(line, sizeof line, "set %s %zu %zu = %%na\n", c, i + 1, i + 1);
            else std::snprintf(line, sizeof line, "set %s %zu %zu = %.17g\n", c, i + 1, i + 1, v[i]);
            program += line;
        }
    }
    return program;
}

// A series' value at an entry; NaN where it has none.
inline double SeriesValue(const char* name, Entry t) {
    SERIES* s = FindSeriesByLabel(name);
    const double* v = s ? SeriesEntryAddress(s, t) : nullptr;
    return v ? *v : std::nan("");
}
