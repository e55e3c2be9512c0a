// SUMMARIZE of linear combinations against t(g) %*% vcov %*% g, and of functions of the
// coefficients against car::deltaMethod, computed once by summarize.R (kept beside the
// fixture), in the F and chi-squared forms and on robust covariance; analytic and
// numerical derivatives; the reported value, the heading and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "linreg_fixture.h"

#include "reference_suite.h"

namespace {

// Runs SUMMARIZE after regressions of y on a constant, x1 and x2, and checks the value, variance,
// test statistic and significance it leaves in variables. The base class loads the data and
// reference tables once for the suite, and Run passes on the error number that ended a program, 0
// for none. Tests that compare with reference numbers skip when that table is empty; the
// zero-weight and error tests need only the data. The variables describe the latest program, so
// they are read before the next Run.
class Summarize : public ReferenceSuite<Summarize> {
public:
    // Public because the base template reads it as Derived::kValuesFile, and a base class has no
    // access to the protected members of a class derived from it.
    static constexpr const char* kValuesFile = "summarize_values.txt";

protected:
    // Adds no regression of its own: the statements must bring one, which lets the error test run
    // SUM without any.
    static int Run(const char* name, const std::string& statements) {
        return RunWithData(name, {"y", "x1", "x2"}, statements);
    }
};

const char kRegress[] = "linreg(noprint) y\n# constant x1 x2\n";

TEST_F(Summarize, LinearCombinationsMatchQuadraticForm) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // The list "x1 x2" and the range "x1 to x2" pick the same two coefficients and so share a key.
    // The last case runs a second, robust regression after the plain one, and SUM must use the
    // covariance of the later one.
    struct Case {
        const char* statements;
        const char* key;
    } cases[] = {
        {"sum\n# x1 x2\n", "x1x2"},
        {"sum(noprint)\n# x1 to x2\n", "x1x2"},
        {"sum(all)\n", "all"},
        {"declare vector w(3)\ncompute w = ||1,2,-1||\nsum(vec=w)\n", "vec"},
        {"sum(form=chi)\n# x1 x2\n", "x1x2.chi"},
        {"linreg(noprint,robust) y\n# constant x1 x2\nsum\n# x1 x2\n", "x1x2.hc0"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run("sum_lin", std::string(kRegress) + c.statements), 0) << ProgramOutput("sum_lin");
        const std::vector<double>& want = (*values)[c.key];
        // The order is that of the numbers stored under each key, so want[1] is the variance.
        const char* names[] = {"%SUMLC", "%VARLC", "%CDSTAT", "%SIGNIF"};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(ScalarVariableValue(names[i]), want[static_cast<std::size_t>(i)],
                        1e-10 * std::fabs(want[static_cast<std::size_t>(i)]))
                << c.statements << names[i];
    }
}

TEST_F(Summarize, FunctionsOfCoefficientsMatchTheDeltaMethod) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    const char kRobust[] = "linreg(noprint,robust) y\n# constant x1 x2\n";
    // With three names in the parameter set, a, b and c stand for coefficients 1 to 3, so b/c is
    // the same function as %beta(2)/%beta(3) and shares its reference. Numerical derivatives get
    // the wider tolerance of 1e-6.
    struct Case {
        const char* statements;
        const char* key;
        double tolerance;
    } cases[] = {
        {"sum(der=d) %beta(2)/%beta(3)\n", "ratio", 1e-10},
        {"sum(numerical,der=d) %beta(2)/%beta(3)\n", "ratio", 1e-6},
        {"declare parmset ps\nnonlin(parmset=ps) a b c\nsum(parmset=ps,der=d) b/c\n", "ratio", 1e-10},
        {"sum(noprint,der=d) exp(%beta(3))*%beta(1)^2\n", "expsq.hc0", 1e-10},
        {"sum(numerical,der=d) exp(%beta(3))*%beta(1)^2\n", "expsq.hc0", 1e-6},
    };
    for (const Case& c : cases) {
        // The key selects the regression: "expsq.hc0" contains "hc0" and runs on the robust
        // covariance, "ratio" on the plain one.
        const bool robust = std::string(c.key).find("hc0") != std::string::npos;
        const std::string program = std::string(robust ? kRobust : kRegress) + "declare vector d\n" + c.statements;
        ASSERT_EQ(Run("sum_fn", program), 0) << ProgramOutput("sum_fn");
        const std::vector<double>& want = (*values)[c.key];
        const char* names[] = {"%SUMLC", "%VARLC", "%CDSTAT", "%SIGNIF"};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(ScalarVariableValue(names[i]), want[static_cast<std::size_t>(i)],
                        c.tolerance * std::fabs(want[static_cast<std::size_t>(i)]))
                << c.statements << names[i];
        const std::vector<double> got = ArrayValues("D");
        const std::vector<double>& grad = (*values)[std::string(c.key) + ".grad"];
        ASSERT_EQ(got.size(), grad.size()) << c.statements;
        // The tolerance is absolute for elements up to 1 in size and relative above. The ratio
        // does not involve the constant, so its first derivative is 0, where a purely relative
        // tolerance would allow no rounding at all.
        for (std::size_t i = 0; i < grad.size(); ++i)
            EXPECT_NEAR(got[i], grad[i], c.tolerance * std::max(1.0, std::fabs(grad[i]))) << c.statements << i;
    }
    // The function's heading, and the coefficients left as they were by the
    // numerical derivatives.
    ASSERT_EQ(Run("sum_fn", std::string(kRegress) + "compute b2=%beta(2)\nsum(numerical) %beta(2)/%beta(3)\n"
                                                     "display %beta(2)-b2\n"),
              0);
    const std::string out = ProgramOutput("sum_fn");
    EXPECT_NE(out.find("Summary of Function of Coefficients\n\nValue"), std::string::npos) << out;
    // This is the DISPLAY of %beta(2)-b2; a coefficient not put back after a numerical step could
    // print something other than 0.
    EXPECT_NE(out.find("            0\n"), std::string::npos) << out;
}

TEST_F(Summarize, GivenValueIsReportedOverTheComputedError) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    ASSERT_EQ(Run("sum_val", std::string(kRegress) + "sum(value=2.5)\n# x1 x2\n"), 0) << ProgramOutput("sum_val");
    const std::vector<double>& want = (*values)["x1x2"];
    EXPECT_DOUBLE_EQ(ScalarVariableValue("%SUMLC"), 2.5);
    // The given 2.5 replaces only the numerator; the standard error is still the root of the
    // variance computed for x1 + x2.
    EXPECT_NEAR(ScalarVariableValue("%CDSTAT"), 2.5 / std::sqrt(want[1]), 1e-10);
    const std::string out = ProgramOutput("sum_val");
    EXPECT_NE(out.find("Summary of Function of Coefficients"), std::string::npos) << out;
    ASSERT_EQ(Run("sum_head", std::string(kRegress) + "sum\n# x1 x2\n"), 0);
    EXPECT_NE(ProgramOutput("sum_head").find("Summary of Linear Combination of Coefficients"), std::string::npos);
}

// With all weights zero the variance is exactly 0 and the t ratio would be 0/0, so this pins the
// statistic to 0 rather than a missing value or NaN.
TEST_F(Summarize, ZeroWeightsGiveZeroErrorAndT) {
    ASSERT_EQ(Run("sum_zero", std::string(kRegress) + "declare vector w(3)\ncompute w = ||0,0,0||\nsum(vec=w)\n"), 0)
        << ProgramOutput("sum_zero");
    EXPECT_EQ(ScalarVariableValue("%VARLC"), 0.0);
    EXPECT_EQ(ScalarVariableValue("%CDSTAT"), 0.0);
}

// The first case has no LINREG and expects 1401, so it also relies on a regression from an earlier
// program not carrying over. The others fail on a lag that was not a regressor, on two weights for
// three coefficients, and on a second expression after the first.
TEST_F(Summarize, BadRequestsGiveTheirErrors) {
    struct Case {
        const char* statements;
        int error;
    } cases[] = {
        {"sum\n# x1\n", 1401},
        {"linreg(noprint) y\n# constant x1 x2\nsum\n# x1{1}\n", 1404},
        {"linreg(noprint) y\n# constant x1 x2\ndeclare vector w(2)\ncompute w = ||1,1||\nsum(vec=w)\n", 605},
        // A parameter set of another size than the regression; a function outside what
        // can be differentiated (numerical derivatives take it).
        {"linreg(noprint) y\n# constant x1 x2\ndeclare parmset ps\nnonlin(parmset=ps) a b\nsum(parmset=ps) a*b\n", 909},
        {"linreg(noprint) y\n# constant x1 x2\nsum %if(%beta(2)>0,%beta(2),0.0)\n", 910},
        {"linreg(noprint) y\n# constant x1 x2\nsum(numerical) %if(%beta(2)>0,%beta(2),0.0)\n", 0},
        {"linreg(noprint) y\n# constant x1 x2\nsum %beta(2) %beta(3)\n", 303},
    };
    for (const Case& c : cases) EXPECT_EQ(Run("sum_err", c.statements), c.error) << c.statements;
}

}  // namespace
