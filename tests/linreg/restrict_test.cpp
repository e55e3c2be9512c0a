// RESTRICT and MRESTRICT against closed-form restricted least squares computed once by
// restrict.R (kept beside the fixture): the test statistic, the restricted coefficients
// and covariance, their replacement of the last regression, and the re-estimation with
// its degrees of freedom.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "reference_suite.h"

namespace {

class Restrictions : public ReferenceSuite<Restrictions> {
public:
    static constexpr const char* kValuesFile = "restrict_values.txt";

protected:
    // Runs the statements after the data and an unrestricted regression of y on the
    // constant, x1 and x2; the number of the error that ended the run.
    static int Run(const char* name, const std::string& statements, bool regress = true) {
        return RunWithData(name, {"y", "x1", "x2"},
                           (regress ? "linreg(noprint) y\n# constant x1 x2\n" : "") + statements);
    }
    static void ExpectClose(const std::vector<double>& got, const std::string& key, double tol,
                            const std::string& what) {
        const std::vector<double>& want = (*values)[key];
        ASSERT_EQ(got.size(), want.size()) << what << " " << key;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tol * (std::fabs(want[i]) + 1e-6)) << what << " " << key << " element " << i;
    }
};

struct RestrictionCase {
    const char* tag;
    const char* restrict;   // the RESTRICT instruction's count and cards
    const char* matrices;   // R and r for MRESTRICT
    std::int64_t q;
};
const RestrictionCase kCases[] = {
    {"one", "1\n# 2 3\n# 1 -1 0\n", "declare rect rr(1,3)\ndeclare vector r0(1)\ncompute rr = ||0,1,-1||, r0 = ||0||\n", 1},
    {"two", "2\n# 2 3\n# 1 1 1\n# 1\n# 1 1\n",
     "declare rect rr(2,3)\ndeclare vector r0(2)\ncompute rr = ||0,1,1|1,0,0||, r0 = ||1,1||\n", 2},
};

std::string Restrict(const RestrictionCase& c, bool matrix, const char* options) {
    if (matrix) return std::string(c.matrices) + "mrestrict(" + options + ") " + std::to_string(c.q) + " rr r0\n";
    return std::string("restrict(") + options + ") " + c.restrict;
}

TEST_F(Restrictions, RestrictedCoefficientsAndCovarianceMatchClosedForm) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    for (const RestrictionCase& c : kCases)
        for (const bool matrix : {false, true}) {
            const std::string program = "declare vector bs\ndeclare symmetric vs\n" + Restrict(c, matrix, "coe=bs,cov=vs");
            ASSERT_EQ(Run("restrict_coe", program), 0) << ProgramOutput("restrict_coe");
            const std::vector<double>& test = (*values)[std::string(c.tag) + ".test"];
            EXPECT_NEAR(ScalarVariableValue("%CDSTAT"), test[0], 1e-10 * test[0]) << program;
            EXPECT_NEAR(ScalarVariableValue("%SIGNIF"), test[1], 1e-10 * test[1]) << program;
            EXPECT_EQ(ScalarVariableValue("%NDFTEST"), static_cast<double>(c.q)) << program;
            ExpectClose(ArrayValues("BS"), std::string(c.tag) + ".beta", 1e-10, program);
            ExpectClose(ArrayValues("VS"), std::string(c.tag) + ".vunscaled", 1e-8, program);
        }
}

TEST_F(Restrictions, CreateReestimatesWithTheRestrictionsDegreesOfFreedom) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    for (const RestrictionCase& c : kCases)
        for (const bool matrix : {false, true}) {
            const std::string program = Restrict(c, matrix, "create");
            ASSERT_EQ(Run("restrict_cre", program), 0) << ProgramOutput("restrict_cre");
            ExpectClose(ArrayValues("%BETA"), std::string(c.tag) + ".beta", 1e-10, program);
            ExpectClose(ArrayValues("%STDERRS"), std::string(c.tag) + ".se", 1e-8, program);
            ExpectClose({ScalarVariableValue("%SEESQ")}, std::string(c.tag) + ".seesq", 1e-10, program);
            EXPECT_EQ(ScalarVariableValue("%NDF"), 37.0 + static_cast<double>(c.q)) << program;
            EXPECT_NE(ProgramOutput("restrict_cre").find("Linear Model - Estimation by Restricted Regression"),
                      std::string::npos)
                << ProgramOutput("restrict_cre");
        }
}

TEST_F(Restrictions, ReplaceHandsTheRestrictedResultsToLaterTests) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // After REPLACE, testing coefficient 2 against 0 uses b*2 and V*22 with the original
    // residual variance.
    ASSERT_EQ(Run("restrict_rep", "compute s2 = %seesq\nrestrict(rep) 1\n# 2 3\n# 1 -1 0\ntest(zeros)\n# 2\n"), 0)
        << ProgramOutput("restrict_rep");
    const double b2 = (*values)["one.beta"][1], v22 = (*values)["one.vunscaled"][2];
    EXPECT_NEAR(ScalarVariableValue("%CDSTAT"), b2 * b2 / (ScalarVariableValue("S2") * v22), 1e-8);
}

TEST_F(Restrictions, OneRestrictionPrintsTheSignedTLine) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    ASSERT_EQ(Run("restrict_t", "restrict 1\n# 2 3\n# 1 -1 0\n"), 0);
    // r - R b = -(b2 - b3) < 0 here, so the t value is negative.
    char line[64];
    std::snprintf(line, sizeof line, "t(37)=%11.6g or F(1,37)=", -std::sqrt((*values)["one.test"][0]));
    EXPECT_NE(ProgramOutput("restrict_t").find(line), std::string::npos) << ProgramOutput("restrict_t");
}

TEST_F(Restrictions, BadRestrictionsGiveTheirErrors) {
    struct Case {
        const char* statements;
        bool regress;
        int error;
    } cases[] = {
        {"restrict 1\n# 2 3\n# 1 -1 0\n", false, 1401},
        {"restrict\n", true, 403},
        {"restrict 0\n", true, 1501},
        {"restrict -2\n", true, 1501},
        {"restrict 1\n# 2 4\n# 1 -1 0\n", true, 1411},
        {"restrict 1\n# 2 3\n# 1 -1\n", true, 703},
        // Without encoded regressors there is nothing to restate.
        {"restrict(create,unravel) 1\n# 2 3\n# 1 -1 0\n", true, 0},
        {"mrestrict 1\n", true, 403},
        {"declare rect rr(1,2)\ncompute rr = ||1,1||\nmrestrict 1 rr\n", true, 605},
        {"declare rect rr(1,3)\ncompute rr = ||0,1,1||\ndeclare vector r0(2)\ncompute r0 = ||1,1||\nmrestrict 1 rr r0\n",
         true, 605},
    };
    for (const Case& c : cases) EXPECT_EQ(Run("restrict_err", c.statements, c.regress), c.error) << c.statements;
}

}  // namespace
