// Reads a file of reference arrays computed once by a script kept beside it: one array a
// line, its name, rows and columns, then its elements column by column ("NA" for a missing
// value).
#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"

namespace testsupport {

struct ReferenceArray {
    long rows = 0, columns = 0;
    std::vector<double> values;  // column by column
};

inline std::map<std::string, ReferenceArray> ReadReferenceArrays(const std::string& path) {
    std::map<std::string, ReferenceArray> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, value;
        ReferenceArray a;
        fields >> name >> a.rows >> a.columns;
        while (fields >> value) a.values.push_back(value == "NA" ? MissingValue : std::stod(value));
        out[name] = a;
    }
    return out;
}

}  // namespace testsupport
