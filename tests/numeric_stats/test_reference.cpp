// Values of the distribution and special functions against independent references
// (mpmath in 50 digits and SciPy; see make_reference.py beside the fixture).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/missing.h"
#include "numeric/distributions.h"
#include "numeric/imhof.h"
#include "numeric/specfun.h"

namespace {

using Args = std::vector<double>;
using Fn = std::function<double(const Args&)>;

double Lower(double x) {
    double lo, tail;
    NormalCdf(x, &lo, &tail);
    return lo;
}
// The upper tail comes from NormalCdf itself and not from 1 - Lower(x): at x = 10 the lower tail
// rounds to 1 in double precision, so the subtraction would give 0 and lose the tail's relative
// accuracy.
double Tail(double x) {
    double lo, tail;
    NormalCdf(x, &lo, &tail);
    return tail;
}

// Maps the name in a fixture row to an adapter that unpacks the arguments by position. The
// adapters don't check the list's length, so a row must supply as many arguments as its entry
// reads, four for GevCdf. Integer parameters travel as doubles and are cast back here. The table
// is built on the first call and shared by later ones.
const std::map<std::string, Fn>& Functions() {
    static const std::map<std::string, Fn> table = {
        {"NormalLower", [](const Args& a) { return Lower(a[0]); }},
        {"NormalTail", [](const Args& a) { return Tail(a[0]); }},
        {"MillsRatio", [](const Args& a) { double r; MillsRatio(&a[0], &r, nullptr); return r; }},
        {"MillsDerivative", [](const Args& a) { double d; MillsRatio(&a[0], nullptr, &d); return d; }},
        {"InverseNormal", [](const Args& a) { return InverseNormal(a[0]); }},
        {"BivariateNormal", [](const Args& a) { return BivariateNormalCdf(a[0], a[1], a[2]); }},
        {"TTail", [](const Args& a) { return TTail(a[0], a[1]); }},
        {"TDensity", [](const Args& a) { return TDensity(a[0], a[1]); }},
        {"InverseTTail", [](const Args& a) { return InverseTTail(a[0], a[1]); }},
        {"NoncentralTCdf", [](const Args& a) { return NoncentralTCdf(a[0], a[1], a[2]); }},
        {"NoncentralTLogDensity", [](const Args& a) { return NoncentralTLogDensity(a[0], a[1], a[2]); }},
        {"ChiSquareTail", [](const Args& a) { return ChiSquareTail(a[0], a[1]); }},
        {"ChiSquareDensity", [](const Args& a) { return ChiSquareDensity(a[0], a[1]); }},
        {"InverseChiSquare", [](const Args& a) { return InverseChiSquare(a[0], a[1]); }},
        {"NoncentralChiSquare", [](const Args& a) { return NoncentralChiSquare(a[0], static_cast<std::int64_t>(a[1]), a[2]); }},
        {"NoncentralChiSquareDensity", [](const Args& a) {
             return NoncentralChiSquareWithDensity(a[0], static_cast<std::int64_t>(a[1]), a[2]).density;
         }},
        {"NoncentralChiSquareTail", [](const Args& a) { return NoncentralChiSquareTail(a[0], static_cast<std::int64_t>(a[1]), a[2]); }},
        {"InverseNoncentralChiSquare", [](const Args& a) { return InverseNoncentralChiSquare(a[0], static_cast<std::int64_t>(a[1]), a[2]); }},
        {"FTail", [](const Args& a) { return FTail(a[0], a[1], a[2]); }},
        {"InverseFTail", [](const Args& a) { return InverseFTail(a[0], a[1], a[2]); }},
        {"PoissonCdf", [](const Args& a) { return PoissonCdf(a[0], a[1]); }},
        {"LogPoissonProbability", [](const Args& a) { return LogPoissonProbability(a[0], a[1]); }},
        {"LogNegBinomial", [](const Args& a) { return LogNegBinomial(a[0], a[1], a[2]); }},
        {"LogGamma", [](const Args& a) { return LogGamma(a[0]); }},
        {"Gamma", [](const Args& a) { return GammaFunction(a[0]); }},
        {"Factorial", [](const Args& a) { return Factorial(a[0]); }},
        {"Binomial", [](const Args& a) { return BinomialCoefficient(a[0], a[1]); }},
        {"LogBinomial", [](const Args& a) { return LogBinomialCoefficient(a[0], a[1]); }},
        {"Digamma", [](const Args& a) { return Digamma(a[0]); }},
        {"Trigamma", [](const Args& a) { return Trigamma(a[0]); }},
        {"IncompleteGamma", [](const Args& a) { return IncompleteGamma(a[0], a[1]); }},
        {"IncompleteGammaUpper", [](const Args& a) { return IncompleteGammaUpper(a[0], a[1]); }},
        {"IncompleteBeta", [](const Args& a) { return IncompleteBeta(a[0], a[1], a[2]); }},
        {"LogBeta", [](const Args& a) { return LogBeta(a[0], a[1]); }},
        {"LogBetaDensity", [](const Args& a) { return LogBetaDensity(a[0], a[1], a[2]); }},
        {"LogGammaDensity", [](const Args& a) { return LogGammaDensity(a[0], a[1], a[2]); }},
        {"BesselJ", [](const Args& a) { return BesselJ(static_cast<std::int64_t>(a[0]), a[1]); }},
        {"LogLogisticCdf", [](const Args& a) { return LogLogisticCdf(a[0]); }},
        {"Logistic", [](const Args& a) { return Logistic(a[0], a[1]); }},
        {"GedCdf", [](const Args& a) { return GedCdf(a[0], a[1]); }},
        {"InverseGed", [](const Args& a) { return InverseGed(a[0], a[1]); }},
        {"GenParetoCdf", [](const Args& a) { return GenParetoCdf(a[0], a[1], a[2], a[3]); }},
        {"LogGenParetoDensity", [](const Args& a) { return LogGenParetoDensity(a[0], a[1], a[2], a[3]); }},
        {"InverseGenPareto", [](const Args& a) { return InverseGenPareto(a[0], a[1], a[2], a[3]); }},
        {"GevCdf", [](const Args& a) { return GevCdf(a[0], a[1], a[2], a[3]); }},
        {"LogGevDensity", [](const Args& a) { return LogGevDensity(a[0], a[1], a[2], a[3]); }},
        {"InverseGev", [](const Args& a) { return InverseGev(a[0], a[1], a[2], a[3]); }},
        {"OutlierCriticalValue", [](const Args& a) { return OutlierCriticalValue(a[0]); }},
        {"QuadFormDiagonal3", [](const Args& a) { return QuadFormDiagonalDistribution(a.data(), 3, a[3]); }},
        {"NyblomTail", [](const Args& a) { return NyblomTail(a[0], static_cast<std::int64_t>(a[1])); }},
    };
    return table;
}

// One fixture line, split as name, arguments, expected value, relative tolerance, absolute
// tolerance. When missing is set, expected keeps its 0 and carries no meaning; line holds the raw
// text for failure messages.
struct Row {
    std::string line, name;
    Args args;
    bool missing = false;
    double expected = 0, rtol = 0, atol = 0;
};

// Splits each nonempty line at white space. The last three fields are located from the end because
// the number of arguments varies by function, so a line needs at least a name and those three. A
// file that can't be opened gives an empty vector and no error; the caller's size check catches
// that.
std::vector<Row> ReadRows() {
    std::ifstream in(VOSK_SOURCE_DIR "/tests/numeric_stats/reference_values.txt");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream ss(line);
        std::vector<std::string> fields;
        for (std::string f; ss >> f;) fields.push_back(f);
        Row r;
        r.line = line;
        r.name = fields[0];
        const std::size_t n = fields.size();
        // With seven fields i takes 1, 2 and 3, the three arguments between the name and the
        // closing fields. Adding 3 to i avoids n - 3, which is unsigned and would wrap for a short
        // line.
        for (std::size_t i = 1; i + 3 < n; ++i) r.args.push_back(std::stod(fields[i]));
        // NA asks for a missing result. std::stod throws on such text, so the conversion below
        // depends on this flag; both tolerances must still be numbers on an NA row.
        r.missing = fields[n - 3] == "NA";
        if (!r.missing) r.expected = std::stod(fields[n - 3]);
        r.rtol = std::stod(fields[n - 2]);
        r.atol = std::stod(fields[n - 1]);
        rows.push_back(r);
    }
    return rows;
}

TEST(ReferenceValues, AllFunctionsMatchIndependentValues) {
    const std::vector<Row> rows = ReadRows();
    // Without this check an empty fixture would pass, since the loop below would have nothing to
    // compare.
    ASSERT_GT(rows.size(), 300u) << "fixture reference_values.txt not found or short";
    int checked = 0;
    for (const Row& r : rows) {
        // Both calls to Functions() return the same map, so its end() is a valid comparison. The
        // ASSERT stops the test before an unknown name is dereferenced.
        auto it = Functions().find(r.name);
        ASSERT_NE(it, Functions().end()) << "no function for " << r.line;
        const double got = it->second(r.args);
        if (r.missing) {
            EXPECT_TRUE(IsMissingValue(got)) << r.line << "  got " << got;
        } else {
            // An unexpected missing value ends the test before it can enter the subtraction below;
            // an ordinary mismatch is recorded and the remaining rows still run.
            ASSERT_TRUE(IsValidValue(got)) << r.line << "  got a missing value";
            // The looser tolerance wins. With expected 0.5, rtol 1e-12 and atol 0 the allowed
            // error is 5e-13; with expected 0 the relative part vanishes and atol alone decides.
            const double tol = std::max(r.atol, r.rtol * std::fabs(r.expected));
            EXPECT_LE(std::fabs(got - r.expected), tol)
                << r.line << "\n  got " << std::setprecision(17) << got << " relative error "
                << std::fabs(got - r.expected) / std::fabs(r.expected);
        }
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(rows.size()));
}

}  // namespace
