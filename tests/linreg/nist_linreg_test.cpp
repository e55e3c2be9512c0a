// LINREG on the eleven NIST StRD linear sets, run from generated programs: coefficients
// and standard errors against the certified values, as digits (log relative error).
// The sets are read from the shared data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "linreg_fixture.h"
#include "sources/linreg/ddouble.h"

namespace {

struct NistSet {
    std::vector<double> y;
    std::vector<std::vector<double>> x;
    std::vector<DDouble> xExact;
    std::vector<double> beta, sd;
    bool intercept = true;
    int parameters = 0;
    int predictors = 0;
};

// A decimal number to double-double precision (the sets have at most 15 digits).
DDouble DecimalValue(const std::string& text) {
    std::string digits;
    int scale = 0, exponent = 0;
    bool afterPoint = false;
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
    for (int i = 0; i < scale - exponent; ++i) v = v / DDouble(10.0);
    for (int i = 0; i < exponent - scale; ++i) v = v * DDouble(10.0);
    return text[0] == '-' ? -v : v;
}

bool ReadSet(const std::string& path, NistSet& set) {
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
            std::vector<std::string> words;
            std::string word;
            while (ls >> word) words.push_back(word);
            if (words.size() < 2) continue;
            set.xExact.push_back(DecimalValue(words[1]));
            set.y.push_back(std::stod(words[0]));
            for (std::size_t i = 1; i < words.size(); ++i) {
                if (set.x.size() < i) set.x.emplace_back();
                set.x[i - 1].push_back(std::stod(words[i]));
            }
            continue;
        }
        if (std::regex_search(line, m, params)) set.parameters = std::stoi(m[1]);
        if (std::regex_search(line, m, preds)) set.predictors = std::stoi(m[1]);
        if (line.find("y = B1*x") != std::string::npos) set.intercept = false;
        if (std::regex_match(line, m, coef)) {
            set.beta.push_back(std::stod(m[2]));
            set.sd.push_back(std::stod(m[3]));
        }
        if (line.rfind("Data:", 0) == 0 && ++dataLines == 2) inData = true;
    }
    return !set.y.empty();
}

double Digits(double estimate, double certified) {
    if (estimate == certified) return 15.0;
    const double err = certified != 0 ? std::fabs(estimate - certified) / std::fabs(certified) : std::fabs(estimate);
    return std::min(15.0, -std::log10(err));
}

TEST(LinregNist, CoefficientsAndStandardErrorsFromProgramFiles) {
    const std::string dir = VOSK_SHARED_DATA "/nist/lls";
    const char* names[] = {"Norris", "Pontius", "NoInt1", "NoInt2", "Filip", "Longley",
                           "Wampler1", "Wampler2", "Wampler3", "Wampler4", "Wampler5"};
    int found = 0;
    for (const char* name : names) {
        NistSet set;
        if (!ReadSet(dir + "/" + name + ".dat", set)) continue;
        ++found;
        const int k = static_cast<int>(set.beta.size());
        std::string program = "allocate " + std::to_string(set.y.size()) + "\n" + SetLines("y", set.y);
        std::string card = "#";
        if (set.intercept) card += " constant";
        if (set.predictors > 1) {
            for (std::size_t i = 0; i < set.x.size(); ++i) {
                const std::string v = "x" + std::to_string(i + 1);
                program += SetLines(v.c_str(), set.x[i]);
                card += " " + v;
            }
        } else {
            // Powers of the exact predictor, each rounded once, as a user would read them
            // from a file holding the powers.
            std::vector<DDouble> power(set.xExact.size(), DDouble(1.0));
            for (int p = 1; (set.intercept ? 1 : 0) + p <= k; ++p) {
                std::vector<double> v(set.y.size());
                for (std::size_t t = 0; t < v.size(); ++t) {
                    power[t] = power[t] * set.xExact[t];
                    v[t] = power[t].Value();
                }
                const std::string nm = "x" + std::to_string(p);
                program += SetLines(nm.c_str(), v);
                card += " " + nm;
            }
        }
        program += "linreg(noprint) y\n" + card + "\n";
        ASSERT_EQ(RunProgramText(name, program), 0) << name << "\n" << ProgramOutput(name);
        const std::vector<double> beta = ArrayValues("%BETA"), se = ArrayValues("%STDERRS");
        ASSERT_EQ(beta.size(), static_cast<std::size_t>(k)) << name;
        ASSERT_EQ(se.size(), static_cast<std::size_t>(k)) << name;
        const double ndf = ScalarVariableValue("%NDF");
        double worstB = 15, worstSe = 15;
        for (int i = 0; i < k; ++i) {
            worstB = std::min(worstB, Digits(beta[static_cast<std::size_t>(i)], set.beta[static_cast<std::size_t>(i)]));
            // Exact fits (Wampler1) certify standard errors of 0.
            worstSe = std::min(worstSe, set.sd[static_cast<std::size_t>(i)] == 0
                                            ? (se[static_cast<std::size_t>(i)] < 1e-9 ? 15.0 : 0.0)
                                            : Digits(se[static_cast<std::size_t>(i)], set.sd[static_cast<std::size_t>(i)]));
        }
        std::printf("%-9s coefficients %5.1f digits, standard errors %5.1f digits, %%NDF %g\n", name, worstB,
                    worstSe, ndf);
        EXPECT_EQ(ndf, static_cast<double>(set.y.size()) - k) << name << ": full rank expected";
        // Filip's predictor, rounded to double, moves the exact solution in its eighth
        // digit, which is the limit of any solver on double data.
        const double needed = std::string(name) == "Filip" ? 7.5 : 9.0;
        EXPECT_GE(worstB, needed) << name;
        EXPECT_GE(worstSe, needed) << name;
    }
    if (found == 0) GTEST_SKIP() << "NIST linear sets not found in " << dir;
}

}  // namespace
