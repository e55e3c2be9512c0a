// LINREG on the eleven NIST StRD linear sets, run from generated programs: coefficients
// and standard errors against the certified values, as digits (log relative error).
// The sets are read from the test fixtures.
#include <gtest/gtest.h>

#include "../common/nist_lls.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <sstream>

#include "linreg_fixture.h"
#include "sources/linreg/ddouble.h"

namespace {

using nist::Digits;
using nist::NistSet;
using nist::ReadSet;

TEST(LinregNist, CoefficientsAndStandardErrorsFromProgramFiles) {
    const std::string dir = VOSK_NIST_DATA "/lls";
    for (const char* name : nist::kLinearSets) {
        NistSet set;
        ASSERT_TRUE(ReadSet(dir + "/" + name + ".dat", set)) << name << " not found in " << dir;
        const int k = static_cast<int>(set.beta.size());
        std::string program = "allocate " + std::to_string(set.y.size()) + "\n" + SetLines("y", set.y);
        std::string card = "#";
        if (set.intercept) card += " constant";
        if (set.predictors > 1) {
            for (std::size_t i = 0; i < set.x.size(); ++i) {
                const std::string v = std::string("x").append(std::to_string(i + 1));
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
                const std::string nm = std::string("x").append(std::to_string(p));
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
}

}  // namespace
