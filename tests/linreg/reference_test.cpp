// LINREG inference against independent references computed once by reference.R (R's lm,
// lmtest, sandwich and AER, kept beside the fixtures): t and F statistics, R-bar squared,
// log likelihood and Durbin-Watson; heteroscedasticity-consistent, Newey-West and
// clustered standard errors; weighted least squares with SPREAD; instrumental variables
// and two-step GMM with its J statistic.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "linreg_fixture.h"
#include "tests/common/reference_files.h"

namespace {

// Runs LINREG programs over 40 observations and compares the variables they leave behind with
// reference numbers. The data columns and the reference values are read once for the suite into
// one shared Reference, both keyed by name. Each test passes its statements to Run, which puts the
// data set-up in front of them, and then reads the results by variable name, so the checks on one
// program stand before the next Run. The tests skip themselves when no reference values were read.
struct Reference {
    std::map<std::string, std::vector<double>> columns;
    std::map<std::string, std::vector<double>> values;
};

Reference ReadReference() {
    Reference r;
    r.columns = testsupport::ReadReferenceData(VOSK_LINREG_DIR "/reference_data.csv").columns;
    r.values = testsupport::ReadReferenceValues(VOSK_LINREG_DIR "/reference_values.txt");
    return r;
}

class LinregReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ref = new Reference(ReadReference()); }
    static void TearDownTestSuite() { delete ref; }
    // Lookups use operator[], which adds an empty vector for an unknown name, so a mistyped key
    // shows up as a size mismatch in ExpectClose.
    static Reference* ref;

    // Runs the data set-up and the statements; fails the test on a non-zero exit.
    void Run(const char* name, const std::string& statements) {
        std::string program = "allocate 40\n";
        for (const char* c : {"y", "x1", "x2", "z1", "z2", "g", "s"}) program += SetLines(c, ref->columns[c]);
        program += statements;
        // A fatal assertion leaves only this helper, so after a failed run the calling test goes
        // on and its checks report too.
        ASSERT_EQ(RunProgramText(name, program), 0) << ProgramOutput(name);
    }
    static void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol,
                            const char* what) {
        // The sizes must agree first, because the loop indexes got by the length of want.
        ASSERT_EQ(got.size(), want.size()) << what;
        // The tolerance is relative: with tol 1e-10 a reference of -2 allows a gap of 2e-10, and a
        // reference of exactly 0 would demand equality.
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tol * std::fabs(want[i])) << what << " element " << i;
    }
    static std::vector<double> Scalar(const char* name) { return {ScalarVariableValue(name)}; }
};
Reference* LinregReference::ref = nullptr;

const char kRegressors[] = "# constant x1 x2\n";

TEST_F(LinregReference, LeastSquaresInferenceMatchesLm) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    Run("ref_ols", std::string("linreg(noprint) y\n") + kRegressors);
    ExpectClose(ArrayValues("%BETA"), ref->values["ols.beta"], 1e-10, "coefficients");
    ExpectClose(ArrayValues("%STDERRS"), ref->values["ols.se"], 1e-10, "standard errors");
    ExpectClose(ArrayValues("%TSTATS"), ref->values["ols.t"], 1e-10, "t statistics");
    ExpectClose(Scalar("%FSTAT"), ref->values["ols.f"], 1e-10, "F");
    ExpectClose(Scalar("%RBARSQ"), ref->values["ols.rbar2"], 1e-10, "R-bar squared");
    ExpectClose(Scalar("%RSQUARED"), ref->values["ols.r2"], 1e-10, "R squared");
    ExpectClose(Scalar("%LOGL"), ref->values["ols.logl"], 1e-10, "log likelihood");
    ExpectClose(Scalar("%DURBIN"), ref->values["ols.dw"], 1e-10, "Durbin-Watson");
    // The 40 allocated entries less the three coefficients leave 37 degrees of freedom.
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 40);
    EXPECT_EQ(ScalarVariableValue("%NDF"), 37);
}

TEST_F(LinregReference, RobustCovariancesMatchSandwich) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    struct Case {
        const char* options;
        const char* key;
    } cases[] = {
        {"robust", "hc0.se"},
        {"lags=4,lwindow=newey", "nw4.se"},
        {"clu=g", "cl.se"},
    };
    // The options change only the covariance, so each case must reproduce the plain least squares
    // coefficients, while the standard errors have their own key.
    for (const Case& c : cases) {
        Run("ref_robust", std::string("linreg(noprint,") + c.options + ") y\n" + kRegressors);
        ExpectClose(ArrayValues("%BETA"), ref->values["ols.beta"], 1e-10, c.options);
        ExpectClose(ArrayValues("%STDERRS"), ref->values[c.key], 1e-9, c.options);
    }
}

TEST_F(LinregReference, SpreadIsWeightedLeastSquares) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    Run("ref_wls", std::string("linreg(noprint,spread=s) y\n") + kRegressors);
    ExpectClose(ArrayValues("%BETA"), ref->values["wls.beta"], 1e-10, "coefficients");
    ExpectClose(ArrayValues("%STDERRS"), ref->values["wls.se"], 1e-10, "standard errors");
    ExpectClose(Scalar("%LOGL"), ref->values["wls.logl"], 1e-10, "log likelihood");
}

TEST_F(LinregReference, InstrumentalVariablesAndTwoStepGmm) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    // x2 is a regressor but not an instrument, and z1 and z2 stand in for it: four instruments for
    // three coefficients.
    Run("ref_iv", std::string("instruments constant x1 z1 z2\nlinreg(noprint,inst) y\n") + kRegressors);
    ExpectClose(ArrayValues("%BETA"), ref->values["iv.beta"], 1e-10, "IV coefficients");
    ExpectClose(ArrayValues("%STDERRS"), ref->values["iv.se"], 1e-10, "IV standard errors");
    Run("ref_gmm", std::string("instruments constant x1 z1 z2\nlinreg(noprint,inst,upd=onc) y\n") + kRegressors);
    ExpectClose(ArrayValues("%BETA"), ref->values["gmm.beta"], 1e-9, "GMM coefficients");
    ExpectClose(ArrayValues("%STDERRS"), ref->values["gmm.se"], 1e-9, "GMM standard errors");
    ExpectClose(Scalar("%JSTAT"), ref->values["gmm.j"], 1e-9, "J");
    ExpectClose(Scalar("%JSIGNIF"), ref->values["gmm.jsig"], 1e-9, "J significance");
    // Four instruments less three coefficients leave one overidentifying restriction.
    EXPECT_EQ(ScalarVariableValue("%NDFJ"), 1);
    // Shares its reference with %JSTAT, so the two must agree for this estimate.
    ExpectClose(Scalar("%UZWZU"), ref->values["gmm.j"], 1e-9, "u'ZWZ'u");
}

}  // namespace
