// EXCLUDE, TEST and CDF against independent references computed once by hypothesis.R
// (car::linearHypothesis, lmtest::waldtest and R's distribution functions, kept beside
// the fixture): F and chi-squared forms on plain, robust and clustered covariance; the
// errors of bad cards and options; a test without a statistic leaves no stale values.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "core/missing.h"
#include "reference_suite.h"

namespace {

// Runs a regression followed by a coefficient test, or a cdf instruction alone, and checks the
// statistic, significance and degrees of freedom left in %CDSTAT, %SIGNIF and %NDFTEST. Most tests
// walk a table of program fragments: Run adds the data series, and ExpectStatistic looks up the
// wanted pair by key. The remaining tests cover printed lines, error numbers, a test with nothing
// to test and a singular covariance. A coefficient test works on the last regression, so a
// fragment needs its linreg ahead of it in the same program.
class CoefficientTests : public ReferenceSuite<CoefficientTests> {
public:
    // Public so that the base template, which takes this class as its parameter, is able to name
    // it.
    static constexpr const char* kValuesFile = "hypothesis_values.txt";

protected:
    // The same four series go to each program. g serves as the cluster variable and, in the error
    // cases, as a series that is not a regressor.
    static int Run(const char* name, const std::string& statements) {
        return RunWithData(name, {"y", "x1", "x2", "g"}, statements);
    }
    // A reference entry is a pair, statistic then significance. A key that does not exist yields
    // an empty vector, which the size check stops before it is indexed.
    static void ExpectStatistic(const std::string& key, std::int64_t degrees, const std::string& what) {
        const std::vector<double>& want = (*values)[key];
        ASSERT_EQ(want.size(), 2u) << key;
        EXPECT_NEAR(ScalarVariableValue("%CDSTAT"), want[0], 1e-10 * std::fabs(want[0])) << what;
        // The added 1e-300 keeps the tolerance above zero when the reference significance itself
        // is 0.
        EXPECT_NEAR(ScalarVariableValue("%SIGNIF"), want[1], 1e-10 * std::fabs(want[1]) + 1e-300) << what;
        EXPECT_EQ(ScalarVariableValue("%NDFTEST"), static_cast<double>(degrees)) << what;
    }
};

const char kPlain[] = "linreg(noprint) y\n# constant x1 x2\n";

TEST_F(CoefficientTests, WaldStatisticsMatchLinearHypothesis) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // Rows that share a key reach one result by different syntax. The joint test on x1 and x2 must
    // give exc.chi through form=chi, through noscale and through cov= with %seesq*%xx, which
    // already carries the residual variance. The hypothesis 0.5, -0.8 must give test.f from cards
    // and from a vector alike.
    struct Case {
        const char* statements;
        const char* key;
        std::int64_t degrees;
    } cases[] = {
        {"exc\n# x1 x2\n", "exc.f", 2},
        {"exc\n# x1 to x2\n", "exc.wald", 2},
        {"exc(form=chi)\n# x1 x2\n", "exc.chi", 2},
        {"exc(noscale)\n# x1 x2\n", "exc.chi", 2},
        {"test\n# 2 3\n# 0.5 -0.8\n", "test.f", 2},
        {"test\n# 3\n# 0.9\n", "test1.f", 1},
        // The hypothesised values from a vector: the missing entry drops coefficient 1.
        {"declare vector h(3)\ncompute h = ||%na,0.5,-0.8||\ntest(all,vec=h)\n", "test.f", 2},
        // The covariance and coefficients given as options stand in for those of the
        // regression run in between.
        {"declare symmetric vv\ndeclare vector bb\ncompute vv = %seesq*%xx, bb = %beta\nlinreg(noprint) x1\n# constant y x2\n"
         "test(cov=vv,coe=bb,form=chi)\n# 2 3\n# 0 0\n",
         "exc.chi", 2},
    };
    for (const Case& c : cases) {
        // kPlain is repeated in each program so that a case does not depend on the regression of
        // the case before it.
        ASSERT_EQ(Run("hyp_plain", std::string(kPlain) + c.statements), 0) << ProgramOutput("hyp_plain");
        ExpectStatistic(c.key, c.degrees, c.statements);
    }
}

TEST_F(CoefficientTests, RobustAndClusteredCovarianceGiveChiSquared) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // The three ways of testing all coefficients against zero share all.hc0 and have 3 degrees of
    // freedom, because the constant is tested along with x1 and x2.
    struct Case {
        const char* options;
        const char* statements;
        const char* key;
        std::int64_t degrees;
    } cases[] = {
        {"robust", "exc\n# x1 x2\n", "exc.hc0", 2},
        {"robust", "exc\n# x1 x2\n", "exc.hc0.wald", 2},
        {"robust", "test(all,zeros)\n", "all.hc0", 3},
        {"robust", "exc(all)\n", "all.hc0", 3},
        {"robust", "test(whole,zeros)\n", "all.hc0", 3},
        {"clu=g", "exc\n# x1 x2\n", "exc.cl", 2},
        {"clu=g", "test\n# 2 3\n# 0.5 -0.8\n", "test.cl", 2},
    };
    for (const Case& c : cases) {
        // The covariance option belongs to linreg. The test statements carry no form option, so
        // the chi-squared form has to follow from the regression's covariance.
        const std::string program = std::string("linreg(noprint,") + c.options + ") y\n# constant x1 x2\n" + c.statements;
        ASSERT_EQ(Run("hyp_robust", program), 0) << ProgramOutput("hyp_robust");
        ExpectStatistic(c.key, c.degrees, program);
    }
}

TEST_F(CoefficientTests, PrintedLinesCarryTheFormAndSign) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // Four tests in one program, chosen so that their headings differ: one restriction with a t
    // form, a joint F, a one-degree chi-squared and a two-degree chi-squared.
    ASSERT_EQ(Run("hyp_lines", std::string(kPlain) +
                                   "test\n# 3\n# 0.9\n"
                                   "exc\n# x1 x2\n"
                                   "exc(form=chi)\n# x2\n"
                                   "exc(form=chi)\n# x1 x2\n"),
              0);
    const std::string out = ProgramOutput("hyp_lines");
    char t[64];
    // Builds the expected text with its padding, so the layout and the sign of t are checked too;
    // F(1,37) is the square of t and would hide the sign. The 37 is the residual degrees of
    // freedom, 40 entries less 3 coefficients.
    std::snprintf(t, sizeof t, "t(37)=%11.6g or F(1,37)=", (*values)["test1.t"][0]);
    EXPECT_NE(out.find(t), std::string::npos) << out;
    EXPECT_NE(out.find("Null Hypothesis : The Following Coefficients Are Zero"), std::string::npos) << out;
    EXPECT_NE(out.find("F(2,37)="), std::string::npos) << out;
    EXPECT_NE(out.find("Chi-Squared(1)="), std::string::npos) << out;
    // Only the last statement can print this: the joint F test has 37 in place of the star, and
    // the other chi-squared test has one degree.
    EXPECT_NE(out.find("or F(2,*)="), std::string::npos) << out;
}

TEST_F(CoefficientTests, BadRequestsGiveTheirErrors) {
    // The exit status of the program is the error number. The first row has no linreg and must
    // give 1401 even if an earlier program ran one. Later rows name a lag or series outside the
    // regression (1404), a coefficient outside 1 to 3 (1411), two coefficients with one value
    // (703), a vector of 2 for 3 coefficients (605), a vector without dimensions (601), and
    // incomplete or unknown cdf requests.
    struct Case {
        const char* statements;
        int error;
    } cases[] = {
        {"exc\n# x1\n", 1401},
        {"linreg(noprint) y\n# constant x1 x2\nexc\n# x1{2}\n", 1404},
        {"linreg(noprint) y\n# constant x1 x2\nexc\n# g\n", 1404},
        {"linreg(noprint) y\n# constant x1 x2\ntest\n# 4\n# 0\n", 1411},
        {"linreg(noprint) y\n# constant x1 x2\ntest\n# 0\n# 0\n", 1411},
        {"linreg(noprint) y\n# constant x1 x2\ntest\n# 2 3\n# 0.5\n", 703},
        {"linreg(noprint) y\n# constant x1 x2\ndeclare vector h(2)\ncompute h = ||1,2||\ntest(all,vec=h)\n", 605},
        {"linreg(noprint) y\n# constant x1 x2\ndeclare vector h\ntest(all,vec=h)\n", 601},
        {"cdf fnord 1.0 2\n", 404},
        {"cdf ftest 3.2 2\n", 403},
        {"cdf ttest 3.2\n", 403},
        {"cdf\n", 403},
    };
    for (const Case& c : cases) EXPECT_EQ(Run("hyp_errors", c.statements), c.error) << c.statements;
}

TEST_F(CoefficientTests, TestWithoutStatisticLeavesNoStaleValues) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // Every listed entry of the vector missing: nothing is tested.
    ASSERT_EQ(Run("hyp_stale", std::string(kPlain) +
                                   "exc\n# x1 x2\n"
                                   "declare vector h(3)\ncompute h = ||%na,%na,%na||\n"
                                   "test(vec=h)\n# 2 3\n"),
              0)
        << ProgramOutput("hyp_stale");
    // The exc in the same program did set these variables, so missing values here show that the
    // empty test cleared them.
    EXPECT_TRUE(IsMissingValue(ScalarVariableValue("%CDSTAT")));
    EXPECT_TRUE(IsMissingValue(ScalarVariableValue("%SIGNIF")));
    // %NDFTEST is an integer variable with its own missing code, converted because
    // ScalarVariableValue is compared as a double.
    EXPECT_EQ(ScalarVariableValue("%NDFTEST"), static_cast<double>(kIntegerMissing));
    // The search starts at the echoed test statement, since the exc before it prints an F( of its
    // own.
    EXPECT_EQ(ProgramOutput("hyp_stale").find("F(", ProgramOutput("hyp_stale").find("test(vec")), std::string::npos);
}

TEST_F(CoefficientTests, SingularTestedBlockUsesItsRank) {
    // A covariance whose block of coefficients 2 and 3 has rank 1: warning 1213 and the
    // one-degree test. The deficient second pivot drops out of the inverse, which leaves
    // W = b2^2 for the block of ones.
    ASSERT_EQ(Run("hyp_rank", std::string(kPlain) +
                                  "declare symmetric v(3,3)\n"
                                  "compute v(1,1)=v(2,1)=v(2,2)=v(3,1)=v(3,2)=v(3,3)=1.0\n"
                                  "compute b2 = %beta(2), b3 = %beta(3)\n"
                                  "test(cov=v,form=chi)\n# 2 3\n# 0 0\n"),
              0)
        << ProgramOutput("hyp_rank");
    const std::string out = ProgramOutput("hyp_rank");
    EXPECT_NE(out.find("1213"), std::string::npos) << out;
    EXPECT_NE(out.find("Chi-Squared(1)="), std::string::npos) << out;
    const double b = ScalarVariableValue("B2");
    // The value depends on which generalized inverse is used: dropping the second pivot gives
    // b2^2, whereas the Moore-Penrose inverse of a 2 by 2 block of ones would give (b2 + b3)^2 /
    // 4.
    EXPECT_NEAR(ScalarVariableValue("%CDSTAT"), b * b, 1e-10);
    EXPECT_EQ(ScalarVariableValue("%NDFTEST"), 1.0);
}

TEST_F(CoefficientTests, CdfMatchesDistributionFunctions) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // The programs, degrees, statistics and the stored cdf values are matched by position, so a
    // new case has to be added at the same place in all four.
    const char* programs[] = {"cdf ftest 3.2 2 30\n", "cdf(noprint) ttest 2.1 15\n", "cdf chisqr 7.5 3\n",
                              "cdf(noprint) chisqr 7.5 5\ncdf normal -1.96\n"};
    // A normal statistic has no degrees of freedom: %NDFTEST keeps what the test before set.
    const std::int64_t degrees[] = {2, 15, 3, 5};
    const double statistics[] = {3.2, 2.1, 7.5, -1.96};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(Run("hyp_cdf", programs[i]), 0) << ProgramOutput("hyp_cdf");
        const double want = (*values)["cdf"][static_cast<std::size_t>(i)];
        // The significance is a positive probability, so the relative tolerance needs no absolute
        // value.
        EXPECT_NEAR(ScalarVariableValue("%SIGNIF"), want, 1e-10 * want) << programs[i];
        EXPECT_DOUBLE_EQ(ScalarVariableValue("%CDSTAT"), statistics[i]) << programs[i];
        EXPECT_EQ(ScalarVariableValue("%NDFTEST"), static_cast<double>(degrees[i])) << programs[i];
    }
}

}  // namespace
