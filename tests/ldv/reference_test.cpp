// PRB, LGT and LDV against independent references computed once by reference.R and
// probit_reference.py (R's glm, sandwich, AER::tobit, survival::survreg, optim with
// optimHess, and statsmodels' Newton probit), on simulated data of 500 entries kept beside
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "linreg_fixture.h"
#include "tests/common/reference_files.h"

namespace {

// Feeds estimation programs to the batch driver and compares the reserved variables they leave
// behind with stored numbers looked up by key. The suite reads the data once and turns it into
// program text, which Run puts in front of a test's own statements, so a run starts by rebuilding
// the same series. ArrayValues and ScalarVariableValue see the state left by the latest run, so
// the checks on one program have to come before the next Run.
struct Reference {
    std::vector<std::string> names;
    std::map<std::string, std::vector<double>> columns;
    std::map<std::string, std::vector<double>> values;
};

// The braces fill Reference in the order its members are declared: names and columns from the csv
// file, values from the text file. Reordering the members means reordering this list.
Reference ReadReference() {
    testsupport::ReferenceData data = testsupport::ReadReferenceData(VOSK_LDV_DIR "/reference_data.csv");
    return {data.names, data.columns, testsupport::ReadReferenceValues(VOSK_LDV_DIR "/reference_values.txt")};
}

// "set" lines of a column; a missing value becomes %NA.
std::string ColumnLines(const char* name, const std::vector<double>& values) {
    // Entries are numbered from 1, so a first value of 1.5 in yc gives "set yc 1 1 = 1.5".
    // Seventeen significant digits are enough to identify a double exactly, so the program text
    // loses no precision; a NaN needs its own branch because printf would write it as "nan".
    std::string text;
    char line[160];
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(values[i])) std::snprintf(line, sizeof line, "set %s %zu %zu = %%NA\n", name, i + 1, i + 1);
        else std::snprintf(line, sizeof line, "set %s %zu %zu = %.17g\n", name, i + 1, i + 1, values[i]);
        text += line;
    }
    return text;
}

class LimdepReference : public ::testing::Test {
protected:
    // ref and setup are built once, shared by the tests of the suite and freed in
    // TearDownTestSuite. The allocated length is fixed at 500, so the data columns have to fit it.
    static void SetUpTestSuite() {
        ref = new Reference(ReadReference());
        setup = new std::string("allocate 500\n");
        for (const std::string& c : ref->names) *setup += ColumnLines(c.c_str(), ref->columns[c]);
    }
    static void TearDownTestSuite() {
        delete ref;
        delete setup;
    }
    static Reference* ref;
    static std::string* setup;

    // The name selects the program file and its output, so reusing a name in a loop overwrites the
    // previous program. A failed ASSERT returns from Run only; the calling test carries on with
    // its comparisons.
    void Run(const char* name, const std::string& statements) {
        ASSERT_EQ(RunProgramText(name, *setup + statements), 0) << ProgramOutput(name);
    }
    // The tolerance is relative to the wanted value: with tol 1e-7 a reference of 2 allows a
    // difference of 2e-7, while a reference of 0 allows none. The size check comes first so that
    // got is not read past its end.
    static void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol,
                            const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tol * std::fabs(want[i])) << what << " element " << i;
    }
    const std::vector<double>& Want(const std::string& key) {
        // An unknown key is reported here without ending the test. The lookup below then inserts
        // an empty vector, which also fails the size check in ExpectClose when compared with real
        // results.
        EXPECT_TRUE(ref->values.count(key)) << key;
        return ref->values[key];
    }
    // The coefficients and sigma, their standard errors (sigma's from the covariance).
    static std::vector<double> WithSigma(const char* array) { return ArrayValues(array); }
    // %STDERRS covers the coefficients alone, so sigma's error is taken from the covariance. This
    // relies on sigma being the last parameter, whose variance is the last stored element of
    // %XXSYS.
    static std::vector<double> StdErrorsWithSigma() {
        std::vector<double> se = ArrayValues("%STDERRS");
        const std::vector<double> cov = ArrayValues("%XXSYS");
        if (!cov.empty()) se.push_back(std::sqrt(cov.back()));
        return se;
    }
};
Reference* LimdepReference::ref = nullptr;
std::string* LimdepReference::setup = nullptr;

// Appended directly after an instruction as its regressor card. Its order fixes the order of the
// coefficients, which must match the reference vectors.
const char kRegressors[] = "# constant x1 x2\n";

TEST_F(LimdepReference, LogitMatchesGlmAndSandwich) {
    // The tight cvcrit keeps the error from stopping the iterations early below the tolerances
    // used in the checks.
    Run("ref_logit", std::string("lgt(noprint,cvcrit=1e-10) yl\n") + kRegressors);
    ExpectClose(ArrayValues("%BETA"), Want("logit.beta"), 1e-7, "logit coefficients");
    ExpectClose(ArrayValues("%STDERRS"), Want("logit.se"), 1e-6, "logit standard errors");
    EXPECT_NEAR(ScalarVariableValue("%LOGL"), Want("logit.logl")[0], 1e-9);
    EXPECT_EQ(ScalarVariableValue("%NCORRECT"), Want("logit.correct")[0]);
    EXPECT_NEAR(ScalarVariableValue("%RSQUARED"), Want("logit.pseudor2")[0], 1e-9);
    EXPECT_EQ(ScalarVariableValue("%CONVERGED"), 1);
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 500);

    struct Case {
        const char* options;
        const char* key;
    };
    for (const Case& c : {Case{"robust", "logit.robust.se"}, Case{"lags=4,lwindow=newey", "logit.nw4.se"},
                          Case{"cluster=g", "logit.cluster.se"}}) {
        // The option changes the covariance and not the estimates, so the coefficients are held to
        // the same logit.beta in each case and only the standard error key varies.
        Run("ref_logit_robust", std::string("lgt(noprint,cvcrit=1e-10,") + c.options + ") yl\n" + kRegressors);
        ExpectClose(ArrayValues("%BETA"), Want("logit.beta"), 1e-7, c.options);
        ExpectClose(ArrayValues("%STDERRS"), Want(c.key), 1e-6, c.options);
    }
}

TEST_F(LimdepReference, ProbitMatchesGlmAndNewtonStandardErrors) {
    Run("ref_probit", std::string("prb(noprint,cvcrit=1e-10) yp\n") + kRegressors);
    ExpectClose(ArrayValues("%BETA"), Want("probit.beta"), 1e-7, "probit coefficients");
    EXPECT_NEAR(ScalarVariableValue("%LOGL"), Want("probit.logl")[0], 1e-9);
    // The observed information at the estimates.
    ExpectClose(ArrayValues("%STDERRS"), Want("probit.se"), 1e-6, "probit standard errors");

    Run("ref_probit_robust", std::string("prb(noprint,robust,cvcrit=1e-10) yp\n") + kRegressors);
    ExpectClose(ArrayValues("%STDERRS"), Want("probit.robust.se"), 1e-6, "probit robust");
    Run("ref_probit_cluster", std::string("prb(noprint,cluster=g,cvcrit=1e-10) yp\n") + kRegressors);
    ExpectClose(ArrayValues("%STDERRS"), Want("probit.cluster.se"), 1e-6, "probit clustered");
}

TEST_F(LimdepReference, TobitMatchesAer) {
    struct Case {
        const char* what;
        const char* instruction;
    };
    // Values coded below the limit are censored observations as much as those at it.
    for (const Case& c : {Case{"at the limit", "ldv(noprint,censor=lower,lower=0.0,cvcrit=1e-10) yc\n"},
                          Case{"below the limit", "ldv(noprint,censor=lower,lower=0.0,cvcrit=1e-10) ycm\n"}}) {
        // Both series are held to the same tobit keys: how far below the limit a censored value is
        // coded must not affect the result.
        Run("ref_tobit", std::string(c.instruction) + kRegressors);
        ExpectClose(ArrayValues("%BETASYS"), Want("tobit.beta"), 1e-6, std::string("tobit ") + c.what);
        ExpectClose(StdErrorsWithSigma(), Want("tobit.se"), 1e-5, std::string("tobit errors ") + c.what);
        EXPECT_NEAR(ScalarVariableValue("%LOGL"), Want("tobit.logl")[0], 1e-8) << c.what;
        // Element 3 of tobit.beta is sigma, after the constant, x1 and x2. This tolerance is
        // absolute, unlike those in ExpectClose.
        EXPECT_NEAR(ScalarVariableValue("%SIGMASQ"), std::pow(Want("tobit.beta")[3], 2), 1e-5);
    }
    // The robust covariance takes the scores of every parameter, sigma's included.
    struct Form {
        const char* options;
        const char* key;
    };
    for (const Form& f : {Form{"robust", "tobit.robust.se"}, Form{"cluster=g", "tobit.cluster.se"}}) {
        Run("ref_tobit_robust", std::string("ldv(noprint,censor=lower,lower=0.0,cvcrit=1e-10,") + f.options + ") yc\n" +
                                    kRegressors);
        // Compares %STDERRS directly, so these reference vectors hold the coefficients' errors
        // without one for sigma.
        ExpectClose(ArrayValues("%STDERRS"), Want(f.key), 1e-5, f.options);
    }
}

TEST_F(LimdepReference, WeightedAndFixedSigmaTobit) {
    Run("ref_tobit_weight", std::string("ldv(noprint,censor=lower,lower=0.0,weight=w,cvcrit=1e-10) yc\n") + kRegressors);
    ExpectClose(ArrayValues("%BETASYS"), Want("tobitw.beta"), 1e-6, "weighted tobit");
    EXPECT_NEAR(ScalarVariableValue("%LOGL"), Want("tobitw.logl")[0], 1e-8);

    Run("ref_tobit_sigma", std::string("ldv(noprint,censor=lower,lower=0.0,sigma=1.5,cvcrit=1e-10) yc\n") + kRegressors);
    // With sigma given as 1.5 it is not estimated, so the comparison uses %BETA and %STDERRS and
    // not the forms that append sigma.
    ExpectClose(ArrayValues("%BETA"), Want("tobitfix.beta"), 1e-6, "fixed sigma tobit");
    ExpectClose(ArrayValues("%STDERRS"), Want("tobitfix.se"), 1e-5, "fixed sigma errors");
    EXPECT_NEAR(ScalarVariableValue("%LOGL"), Want("tobitfix.logl")[0], 1e-8);
}

TEST_F(LimdepReference, IntervalMatchesSurvreg) {
    Run("ref_interval", std::string("ldv(noprint,interval,lower=lo,upper=hi,cvcrit=1e-10) yc\n") + kRegressors);
    ExpectClose(ArrayValues("%BETASYS"), Want("interval.beta"), 1e-6, "interval");
    ExpectClose(StdErrorsWithSigma(), Want("interval.se"), 1e-5, "interval errors");
    EXPECT_NEAR(ScalarVariableValue("%LOGL"), Want("interval.logl")[0], 1e-8);
}

TEST_F(LimdepReference, TruncatedMatchesOptim) {
    // The smpl option keeps only entries with ys above 0, because a sample truncated from below at
    // 0 can hold no others.
    Run("ref_truncated",
        std::string("ldv(noprint,truncate=lower,lower=0.0,smpl=ys>0,cvcrit=1e-10) ys\n") + kRegressors);
    ExpectClose(ArrayValues("%BETASYS"), Want("trunc.beta"), 1e-6, "truncated");
    // Relative tolerance written out by hand: a log likelihood of -400 would allow a difference of
    // 4e-4.
    EXPECT_NEAR(ScalarVariableValue("%LOGL"), Want("trunc.logl")[0], 1e-6 * std::fabs(Want("trunc.logl")[0]));
    // Looser than the other standard error checks, since optimHess obtains its Hessian by finite
    // differences and so carries fewer correct digits.
    ExpectClose(StdErrorsWithSigma(), Want("trunc.se"), 1e-4, "truncated errors");
}

}  // namespace
