// Reading of the NIST StRD linear least-squares sets (copied into the test fixtures): the data, the
// certified coefficients and standard errors, and the digits an estimate reaches.
#pragma once
#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sources/linreg/ddouble.h"

namespace nist {

inline constexpr const char* kLinearSets[] = {"Norris",   "Pontius",  "NoInt1",   "NoInt2",   "Filip",   "Longley",
                                              "Wampler1", "Wampler2", "Wampler3", "Wampler4", "Wampler5"};

struct NistSet {
    std::vector<double> y;
    // One vector for each predictor, so x[j][row] lines up with y[row].
    std::vector<std::vector<double>> x;  // predictors
    // Filled from the second column of each data row, so with several predictors it holds just the
    // first.
    std::vector<DDouble> xExact;         // the single predictor of polynomial sets, from its decimals
    std::vector<double> beta, sd;
    bool intercept = true;
    int parameters = 0;
    int predictors = 0;
};

// A decimal number to double-double precision: the digits as an integer over a power of
// ten (the NIST sets have at most 15 digits, exact as doubles).
inline DDouble DecimalValue(const std::string& text) {
    // "-1.25E+01" gives digits "125", scale 2 and exponent 1: 125 is divided by ten once, then
    // negated to -12.5. The sign never enters digits, and a text without digits makes std::stod
    // throw.
    std::string digits;
    int scale = 0;
    bool afterPoint = false;
    int exponent = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '.') afterPoint = true;
        else if (ch >= '0' && ch <= '9') {
            digits += ch;
            if (afterPoint) ++scale;
        } else if (ch == 'E' || ch == 'e') {
            exponent = std::stoi(text.substr(i + 1));
            break;
        }
    }
    DDouble v(std::stod(digits));
    // At most one of the two loops runs, depending on the sign of scale - exponent.
    for (int i = 0; i < scale - exponent; ++i) v = v / DDouble(10.0);
    for (int i = 0; i < exponent - scale; ++i) v = v * DDouble(10.0);
    return text[0] == '-' ? -v : v;
}

// Appends to set, so pass a fresh one. False when the file cannot be opened or holds no data rows;
// a word in the data that is no number throws from std::stod.
inline bool ReadSet(const std::string& path, NistSet& set) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    int dataLines = 0;
    bool inData = false;
    const std::regex coef(R"(^\s*B(\d+)\s+(\S+)\s+(\S+)\s*$)");
    const std::regex params(R"((\d+) Parameters?)");
    const std::regex preds(R"((\d+) Predictor Variables?)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (inData) {
            std::istringstream ls(line);
            std::vector<double> v;
            std::vector<std::string> words;
            std::string word;
            while (ls >> word) {
                words.push_back(word);
                v.push_back(std::stod(word));
            }
            // Blank lines and rows with no predictor end here, so words[1] below exists.
            if (v.size() < 2) continue;
            set.xExact.push_back(DecimalValue(words[1]));
            set.y.push_back(v[0]);
            for (std::size_t i = 1; i < v.size(); ++i) {
                // The first row adds the columns as it meets them; later rows find them there.
                if (set.x.size() < i) set.x.emplace_back();
                set.x[i - 1].push_back(v[i]);
            }
            continue;
        }
        if (std::regex_search(line, m, params)) set.parameters = std::stoi(m[1]);
        if (std::regex_search(line, m, preds)) set.predictors = std::stoi(m[1]);
        // A model with a constant reads "y = B0 + ...", so this text marks one through the origin.
        if (line.find("y = B1*x") != std::string::npos) set.intercept = false;
        if (std::regex_match(line, m, coef)) {
            set.beta.push_back(std::stod(m[2]));
            set.sd.push_back(std::stod(m[3]));
        }
        // The first line starting with "Data:" is passed over and the numbers are read after the
        // second; the count rises just on such lines.
        if (line.rfind("Data:", 0) == 0 && ++dataLines == 2) inData = true;
    }
    return !set.y.empty();
}

// Minus the base-10 logarithm of the relative error, capped at 15: 1.001 against 1 gives about 3.
// A certified 0 uses the absolute error, and an error above 1 gives a negative result.
inline double Digits(double estimate, double certified) {
    if (estimate == certified) return 15.0;
    const double err = certified != 0 ? std::fabs(estimate - certified) / std::fabs(certified)
                                      : std::fabs(estimate);
    return std::min(15.0, -std::log10(err));
}

}  // namespace nist
