// Reference fixtures written once by R or Python scripts kept beside them: a CSV file of
// data (quoted names in the first row, "NA" for a missing value) and a values file of
// lines "name v1 v2 ...".
#pragma once
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct ReferenceData {
    std::vector<std::string> names;  // in file order
    std::map<std::string, std::vector<double>> columns;
};

inline ReferenceData ReadReferenceData(const std::string& path) {
    ReferenceData r;
    std::ifstream data(path);
    std::string line;
    std::getline(data, line);
    {
        std::istringstream h(line);
        std::string name;
        while (std::getline(h, name, ',')) r.names.push_back(name.substr(1, name.size() - 2));
    }
    while (std::getline(data, line)) {
        std::istringstream l(line);
        std::string cell;
        for (std::size_t i = 0; std::getline(l, cell, ',') && i < r.names.size(); ++i)
            r.columns[r.names[i]].push_back(cell == "NA" ? std::nan("") : std::stod(cell));
    }
    return r;
}

inline std::map<std::string, std::vector<double>> ReadReferenceValues(const std::string& path) {
    std::map<std::string, std::vector<double>> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string name;
        l >> name;
        double v;
        while (l >> v) values[name].push_back(v);
    }
    return values;
}

}  // namespace testsupport
