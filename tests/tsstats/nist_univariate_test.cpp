// STATISTICS and CORRELATE on the NIST StRD univariate sets, run from generated programs:
// the mean, the standard deviation and the lag-1 autocorrelation against the certified
// values, as digits. Data of lower and average difficulty hold 13 digits. The higher ones
// put deviations of 0.1 on a level of 1e6 or 1e7, where reading the decimals into doubles
// already moves the standard deviation: the doubles of NumAcc4 have a standard deviation
// 8.3 digits away from the certified 0.1. Their standard deviation is therefore checked
// against the exact value for the doubles (computed once in rational arithmetic) and
// against the certified value to the digits the doubles leave.
#include <algorithm>
#include <cstdio>
#include <regex>

#include "../common/nist_lls.h"
#include "stats_fixture.h"

namespace {

struct UnivariateSet {
    std::vector<double> values;
    double mean = 0, sd = 0, r1 = 0;
};

bool ReadUnivariate(const std::string& path, UnivariateSet& set) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    // Two layouts: "Sample Mean   ybar:   v" with the data after "Data: Y", and
    // "mean = v" with the data after the "# Data" banner.
    const std::regex certified(
        R"(^(?:\s*(Sample Mean|Sample Standard Deviation|Sample Autocorrelation)[^:]*:|(mean|standardDeviation|autocorrelationCoefficient)\s*=)\s*(\S+))");
    bool data = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch m;
        if (std::regex_search(line, m, certified)) {
            const double v = std::stod(m[3]);
            const std::string key = m[1].matched ? m[1].str() : m[2].str();
            if (key == "Sample Mean" || key == "mean") set.mean = v;
            else if (key == "Sample Standard Deviation" || key == "standardDeviation") set.sd = v;
            else set.r1 = v;
            continue;
        }
        if ((line.rfind("Data:", 0) == 0 && line.find("Y") != std::string::npos) || line == "# Data") {
            data = true;
            continue;
        }
        if (data && line.find('#') == std::string::npos) {
            std::istringstream ls(line);
            double v;
            while (ls >> v) set.values.push_back(v);
        }
    }
    return !set.values.empty();
}

TEST(StatisticsNist, MeanStandardDeviationAndLagOneAutocorrelation) {
    const struct {
        const char* name;
        double certifiedDigits;  // of the standard deviation
        double exactSd;          // of the data as doubles; 0 when the certified value is that
    } sets[] = {{"PiDigits", 13, 0}, {"Lottery", 13, 0}, {"Lew", 13, 0},     {"Mavro", 13, 0},
                {"Michelso", 13, 0}, {"NumAcc1", 13, 0}, {"NumAcc2", 13, 0},
                {"NumAcc3", 9, 0.1000000000349246}, {"NumAcc4", 8, 0.10000000055879354}};
    for (const auto& s : sets) {
        UnivariateSet set;
        ASSERT_TRUE(ReadUnivariate(std::string(VOSK_NIST_DATA) + "/univ/" + s.name + ".txt", set)) << s.name;
        const std::string program = "allocate " + std::to_string(set.values.size()) + "\n" + SetLines("y", set.values) +
                                    "statistics(noprint) y\ncorrelate(noprint,method=yule,number=1) y * * r\n";
        ASSERT_EQ(RunProgramText(s.name, program), 0) << ProgramOutput(s.name);
        const double mean = nist::Digits(ScalarVariableValue("%MEAN"), set.mean);
        const double sdValue = std::sqrt(ScalarVariableValue("%VARIANCE"));
        const double sd = nist::Digits(sdValue, set.sd);
        const double r1 = nist::Digits(statstest::SeriesEntries("R", 2, 2)[0], set.r1);
        std::printf("%-9s mean %5.1f, standard deviation %5.1f, r(1) %5.1f digits\n", s.name, mean, sd, r1);
        EXPECT_GE(mean, 13) << s.name;
        EXPECT_GE(sd, s.certifiedDigits) << s.name;
        if (s.exactSd != 0) {
            EXPECT_GE(nist::Digits(sdValue, s.exactSd), 13) << s.name << " against the doubles";
        }
        EXPECT_GE(r1, 13) << s.name;
    }
}

}  // namespace
