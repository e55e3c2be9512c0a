// SUR and NLSYSTEM against independent references computed once by systems.R (R's
// systemfit, a stacked FGLS script and optim, kept beside the fixtures): two-step and
// iterated seemingly unrelated regressions, least squares with no GLS pass, three-stage
// least squares, shared coefficients; the set-up path and the refusals; NLSYSTEM on linear
// formulas (iterated SUR) and on a nonlinear pair sharing a parameter; NLSYSTEM's system
// GMM on linear formulas (SUR with instruments) and on the nonlinear pair against
// nlsystem_gmm.R (Gauss-Newton on the GMM criterion from its formulas).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/common/reference_files.h"
#include "tests/linreg/linreg_fixture.h"

namespace {

class Systems : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        columns = new std::map<std::string, std::vector<double>>(
            testsupport::ReadReferenceData(VOSK_SYSTEMS_DIR "/systems_data.csv").columns);
        values = new std::map<std::string, std::vector<double>>(
            testsupport::ReadReferenceValues(VOSK_SYSTEMS_DIR "/systems_values.txt"));
    }
    static void TearDownTestSuite() {
        delete columns;
        delete values;
    }
    static std::map<std::string, std::vector<double>>* columns;
    static std::map<std::string, std::vector<double>>* values;

    // The data and two equations: y1 on x1 x2 and y2 on x1 x3 (or the simultaneous pair).
    static std::string Program(bool simultaneous, const std::string& statements) {
        std::string program = "allocate 50\n";
        for (const char* c : {"y1", "y2", "x1", "x2", "x3", "z1", "y3", "y4"}) program += SetLines(c, (*columns)[c]);
        program += "declare equation eq1 eq2\n";
        program += simultaneous ? "linreg(noprint,define=eq1) y1\n# constant y2 x1\nlinreg(noprint,define=eq2) y2\n# constant y1 x3\n"
                                : "linreg(noprint,define=eq1) y1\n# constant x1 x2\nlinreg(noprint,define=eq2) y2\n# constant x1 x3\n";
        return program + statements;
    }
    void Run(const char* name, bool simultaneous, const std::string& statements) {
        ASSERT_EQ(RunProgramText(name, Program(simultaneous, statements)), 0) << ProgramOutput(name);
    }
    static const std::vector<double>& Want(const std::string& key) {
        EXPECT_TRUE(values->count(key)) << key;
        return (*values)[key];
    }
    static void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol,
                            const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tol * std::fabs(want[i])) << what << " element " << i;
    }
};
std::map<std::string, std::vector<double>>* Systems::columns = nullptr;
std::map<std::string, std::vector<double>>* Systems::values = nullptr;

const char kCards[] = "# eq1\n# eq2\n";

TEST_F(Systems, SurMatchesFeasibleGls) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // Two passes by default: least squares, then GLS with the first residuals' Sigma.
    Run("sur_two", false, std::string("sur(noprint) 2\n") + kCards);
    ExpectClose(ArrayValues("%BETA"), Want("sur.beta"), 1e-9, "two-step coefficients");
    ExpectClose(ArrayValues("%STDERRS"), Want("sur.se"), 1e-9, "two-step standard errors");
    ExpectClose(ArrayValues("%SIGMA"), Want("sur.sigma"), 1e-9, "two-step Sigma");
    ExpectClose({ScalarVariableValue("%LOGL")}, Want("sur.logl"), 1e-10, "log likelihood");
    EXPECT_EQ(ScalarVariableValue("%NREG"), 6);
    EXPECT_EQ(ScalarVariableValue("%NFREE"), 6 + 3);
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 50);
    EXPECT_EQ(ScalarVariableValue("%NVAR"), 2);

    Run("sur_iter", false, std::string("sur(noprint,iters=500,cvcrit=1e-12) 2\n") + kCards);
    ExpectClose(ArrayValues("%BETA"), Want("suri.beta"), 1e-8, "iterated coefficients");
    ExpectClose(ArrayValues("%STDERRS"), Want("suri.se"), 1e-8, "iterated standard errors");
    ExpectClose(ArrayValues("%SIGMA"), Want("suri.sigma"), 1e-8, "iterated Sigma");

    // Robust: the GLS inverse around the covariance of the system's scores.
    Run("sur_robust", false, std::string("sur(noprint,robust) 2\n") + kCards);
    ExpectClose(ArrayValues("%BETA"), Want("sur.beta"), 1e-9, "robust coefficients");
    ExpectClose(ArrayValues("%STDERRS"), Want("sur.rob.se"), 1e-8, "robust standard errors");
    Run("sur_cluster", false, std::string("sur(noprint,cluster=1+fix((t-1)/5)) 2\n") + kCards);
    ExpectClose(ArrayValues("%STDERRS"), Want("sur.clu.se"), 1e-8, "clustered standard errors");

    // ITERS=0: the least-squares pass alone, and no "Iterations Taken" line.
    Run("sur_ols", false, std::string("sur(iters=0) 2\n") + kCards);
    ExpectClose(ArrayValues("%BETA"), Want("ols.beta"), 1e-9, "least-squares pass");
    EXPECT_EQ(ProgramOutput("sur_ols").find("Iterations Taken"), std::string::npos);
    Run("sur_print", false, std::string("sur 2\n") + kCards);
    EXPECT_NE(ProgramOutput("sur_print").find("Iterations Taken                            2"), std::string::npos)
        << ProgramOutput("sur_print");
}

TEST_F(Systems, ThreeStageLeastSquaresMatchesSystemfit) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    Run("sur_3sls", true, std::string("instruments constant x1 x2 x3 z1\nsur(noprint,inst) 2\n") + kCards);
    ExpectClose(ArrayValues("%BETA"), Want("3sls.beta"), 1e-9, "3SLS coefficients");
    ExpectClose(ArrayValues("%STDERRS"), Want("3sls.se"), 1e-9, "3SLS standard errors");
    // Ten moments (five instruments, two equations), six coefficients.
    EXPECT_EQ(ScalarVariableValue("%NDFJ"), 4);
}

TEST_F(Systems, SharedCoefficientsAndTheirTables) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // The marker with positions 1 and 2: the constant and x1 are common to both equations.
    Run("sur_shared", false, std::string("sur 2 * * shared 1 2\n") + kCards);
    ExpectClose(ArrayValues("%BETA"), Want("shared.beta"), 1e-9, "shared coefficients");
    ExpectClose(ArrayValues("%STDERRS"), Want("shared.se"), 1e-9, "shared standard errors");
    EXPECT_EQ(ScalarVariableValue("%NREG"), 4);
    // Both equations' tables show the shared values in their first two rows.
    const std::string out = ProgramOutput("sur_shared");
    char shared[32];
    std::snprintf(shared, sizeof shared, "%.9f", Want("shared.beta")[1]);
    const std::size_t first = out.find(shared);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_NE(out.find(shared, first + 1), std::string::npos) << out;
}

TEST_F(Systems, SetUpPublishesOnlyWhatItCounted) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // A regression first leaves %BETA behind; SUR(SETUP) estimates nothing and must not
    // leave those values standing as its own.
    Run("sur_setup", false, std::string("sur(setup) 2\n") + kCards);
    EXPECT_EQ(ScalarVariableValue("%NREG"), 6);
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 50);
    EXPECT_EQ(ScalarVariableValue("%NFREE"), 9);
    EXPECT_TRUE(ArrayValues("%BETA").empty());
    EXPECT_EQ(ProgramOutput("sur_setup").find("Seemingly Unrelated"), std::string::npos);

    struct Case {
        const char* statements;
        const char* text;
    } cases[] = {
        {"sur\n# eq1\n", "## 403. SUR requires the parameter equations"},
        {"linreg(noprint) y1\n# constant x1\nsur(create) 2\n# eq1\n# eq2\n", "## 1403. SUR(CREATE)"},
        {"declare symmetric cv(2,2)\ncompute cv = %identity(2)\ncompute cv(2,2) = 0.0\nsur(cv=cv) 2\n# eq1\n# eq2\n",
         "## 1412."},
    };
    for (const Case& c : cases) {
        RunProgramText("sur_refuse", Program(false, c.statements));
        EXPECT_NE(ProgramOutput("sur_refuse").find(c.text), std::string::npos) << c.statements << ProgramOutput("sur_refuse");
    }
}

TEST_F(Systems, NlsystemMatchesIteratedSurAndMaximumLikelihood) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // Linear formulas: the iterations end at iterated SUR.
    Run("nlsystem_linear", false,
        "nonlin a0 a1 a2 b0 b1 b3\n"
        "frml f1 = y1 - (a0 + a1*x1 + a2*x2)\nfrml f2 = y2 - (b0 + b1*x1 + b3*x3)\n"
        "compute a0=a1=a2=b0=b1=b3=0.0\n"
        "nlsystem(noprint,iters=200,cvcrit=1e-10) 1 50 f1 f2\n");
    ExpectClose(ArrayValues("%BETA"), Want("suri.beta"), 1e-6, "linear formulas");
    ExpectClose(ArrayValues("%SIGMA"), Want("suri.sigma"), 1e-6, "linear formulas Sigma");
    EXPECT_EQ(ScalarVariableValue("%CONVERGED"), 1);

    // A nonlinear pair sharing a: the maximum of the Gaussian likelihood.
    Run("nlsystem_pair", false,
        "nonlin a b c\nfrml f3 = y3 - a*exp(b*x1)\nfrml f4 = y4 - c - a*x2\n"
        "compute a=1.0, b=0.1, c=0.0\n"
        "nlsystem(noprint,iters=200,cvcrit=1e-10) 1 50 f3 f4\n");
    ExpectClose(ArrayValues("%BETA"), Want("nl.beta"), 1e-6, "nonlinear pair");
    ExpectClose(ArrayValues("%SIGMA"), Want("nl.sigma"), 1e-6, "nonlinear pair Sigma");
    ExpectClose({ScalarVariableValue("%LOGDET")}, Want("nl.logdet"), 1e-9, "nonlinear pair log determinant");

    // The system as one vector formula gives the same as the formulas.
    Run("nlsystem_vector", false,
        "nonlin a b c\ncompute a=1.0, b=0.1, c=0.0\n"
        "nlsystem(noprint,iters=200,cvcrit=1e-10,frml=||y3-a*exp(b*x1),y4-c-a*x2||) 1 50\n");
    ExpectClose(ArrayValues("%BETA"), Want("nl.beta"), 1e-6, "vector formula");

    struct Case {
        const char* statements;
        const char* text;
    } cases[] = {
        // A vector formula shorter at a later entry than at the start.
        {"nonlin a0 b0\ncompute a0=b0=0.0\nnlsystem(frml=%if(t<10,||y1-a0,y2-b0||,||y1-a0||)) 1 50\n",
         "## 605. The array should have dimensions 2 x 1, but has 1 x 1"},
        {"nonlin a0\nnlsystem 1 50\n", "## 403. NLSYSTEM requires the parameter formula list or MODEL option"},
    };
    for (const Case& c : cases) {
        RunProgramText("nlsystem_refuse", Program(false, c.statements));
        EXPECT_NE(ProgramOutput("nlsystem_refuse").find(c.text), std::string::npos) << c.statements << ProgramOutput("nlsystem_refuse");
    }
}

TEST_F(Systems, NlsystemRobustMatchesIteratedSurRobust) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // Linear formulas at the iterated SUR estimates: the sandwich of the scores D_t'W u_t,
    // D the derivatives of the residuals, is the one SUR(ROBUST) forms from X_t'W u_t.
    const char* kFormulas =
        "nonlin a0 a1 a2 b0 b1 b3\n"
        "frml f1 = y1 - (a0 + a1*x1 + a2*x2)\nfrml f2 = y2 - (b0 + b1*x1 + b3*x3)\n"
        "compute a0=a1=a2=b0=b1=b3=0.0\n";
    for (const char* options : {"robust", "robust,lags=2,lwindow=newey", "robust,cluster=1+fix((t-1)/5)"}) {
        Run("sur_robust_iterated", false, std::string("sur(noprint,iters=500,cvcrit=1e-12,") + options + ") 2\n" + kCards);
        const std::vector<double> want = ArrayValues("%STDERRS");
        Run("nlsystem_robust", false,
            std::string(kFormulas) + "nlsystem(noprint,iters=200,cvcrit=1e-10," + options + ") 1 50 f1 f2\n");
        ExpectClose(ArrayValues("%STDERRS"), want, 1e-5, options);
    }
    // DERIVES: the derivative of each residual with respect to each parameter, equation by
    // equation within a parameter; for linear formulas minus the regressor.
    Run("nlsystem_derives", false,
        std::string(kFormulas) + "declare vector[series] d\nnlsystem(noprint,derives=d) 1 50 f1 f2\n"
                                 "set s3 = d(3)\nset s2 = d(2)\nset s12 = d(12)\n"
                                 "compute d12 = s3(7), d21 = s2(9), d62 = s12(4)\n");
    EXPECT_NEAR(ScalarVariableValue("D12"), -(*columns)["x1"][6], 1e-6);
    EXPECT_NEAR(ScalarVariableValue("D21"), 0.0, 1e-9);
    EXPECT_NEAR(ScalarVariableValue("D62"), -(*columns)["x3"][3], 1e-6);
}

TEST_F(Systems, NlsystemJacobianReachesTheLikelihoodMaximum) {
    const auto jac = testsupport::ReadReferenceValues(VOSK_SYSTEMS_DIR "/nlsystem_jacobian_values.txt");
    if (values->empty() || jac.empty()) GTEST_SKIP() << "reference fixtures missing";
    // g y4 = c + a x2 + u2: the Jacobian g enters the likelihood; Sigma and the residuals
    // kept are those of the formulas, unscaled.
    Run("nlsystem_jacobian", false,
        "nonlin a b c g\nfrml f3 = y3 - a*exp(b*x1)\nfrml f4 = g*y4 - c - a*x2\n"
        "compute a=1.0, b=0.1, c=0.0, g=1.0\ndeclare vector[series] u\n"
        "nlsystem(noprint,iters=500,cvcrit=1e-11,jacobian=g,resids=u) 1 50 f3 f4\n"
        "set u2 = u(2)\ncompute u27 = u2(7)\n");
    ExpectClose(ArrayValues("%BETA"), jac.at("jac.beta"), 1e-6, "Jacobian g");
    ExpectClose(ArrayValues("%SIGMA"), jac.at("jac.sigma"), 1e-6, "Jacobian g Sigma");
    const std::vector<double> beta = ArrayValues("%BETA");
    EXPECT_NEAR(ScalarVariableValue("U27"), beta[3] * (*columns)["y4"][6] - beta[2] - beta[0] * (*columns)["x2"][6], 1e-10);
    // A Jacobian of 1 leaves the likelihood, and so the estimates, as they are.
    Run("nlsystem_jacobian_one", false,
        "nonlin a b c\nfrml f3 = y3 - a*exp(b*x1)\nfrml f4 = y4 - c - a*x2\ncompute a=1.0, b=0.1, c=0.0\n"
        "nlsystem(noprint,iters=200,cvcrit=1e-10,jacobian=1.0) 1 50 f3 f4\n");
    ExpectClose(ArrayValues("%BETA"), Want("nl.beta"), 1e-6, "Jacobian 1");
    // A Jacobian of 0 has no log: no entry of the start values is usable.
    RunProgramText("nlsystem_jacobian_zero",
                   Program(false, "nonlin a0 b0\nfrml f1 = y1 - a0\nfrml f2 = y2 - b0\ncompute a0=b0=0.0\n"
                                  "nlsystem(jacobian=0.0) 1 50 f1 f2\n"));
    EXPECT_NE(ProgramOutput("nlsystem_jacobian_zero").find("## 510."), std::string::npos)
        << ProgramOutput("nlsystem_jacobian_zero");
}

const char kLinearFormulas[] =
    "nonlin a0 a1 a2 b0 b1 b3\n"
    "frml f1 = y1 - (a0 + a1*x1 + a2*x2)\nfrml f2 = y2 - (b0 + b1*x1 + b3*x3)\n"
    "compute a0=a1=a2=b0=b1=b3=0.0\n"
    "instruments constant x1 x2 x3 z1\n"
    "declare rect mm(5,2)\ncompute mm = ||1.0,1.0|1.0,1.0|1.0,1.0|1.0,1.0|1.0,0.0||\n"
    "declare symmetric wg(10,10)\ncompute wg = 0.01*%diag(||1.0,2.0,3.0,4.0,5.0,5.0,4.0,3.0,2.0,1.0||)\n"
    "declare vector zm(10)\ncompute zm = %const(0.01)\n";

TEST_F(Systems, NlsystemGmmOnLinearFormulasIsSurWithInstruments) {
    if (values->empty()) GTEST_SKIP() << "reference fixtures missing";
    // The same options on both: iterated three-stage least squares, iterated GMM with each
    // moment covariance, a mask, expected moments, a given weight, the robust covariance,
    // the robust forms of J with a weight that is not the optimal one.
    // SUR hands the distribution of J the robust coefficient covariance with
    // OPTIMALWEIGHTS, NLSYSTEM always.
    for (const char* options : {"", "robust", "zudep", "lags=2,lwindow=newey", "zudep,lags=2,lwindow=newey", "center",
                                "cluster=1+fix((t-1)/2)", "mask=mm", "zudep,zumean=zm", "sw=wg", "zudep,robust",
                                "sw=wg,jrobust=statistic", "sw=wg,jrobust=distribution", "sw=wg,robust,jrobust=distribution"}) {
        const std::string comma = *options ? "," : "";
        const std::string optimal = std::string(options).find("robust,jrobust") != std::string::npos ? ",optimalweights" : "";
        Run("sur_inst", false,
            std::string(kLinearFormulas) + "sur(noprint,inst,iters=500,cvcrit=1e-12" + comma + options + optimal + ") 2\n" +
                kCards);
        const std::vector<double> beta = ArrayValues("%BETA"), se = ArrayValues("%STDERRS");
        const double j = ScalarVariableValue("%JSTAT"), df = ScalarVariableValue("%NDFJ");
        const double significance = ScalarVariableValue("%JSIGNIF");
        Run("nlsystem_inst", false,
            std::string(kLinearFormulas) + "nlsystem(noprint,inst,iters=200,cvcrit=1e-11" + comma + options + ") 1 50 f1 f2\n");
        ExpectClose(ArrayValues("%BETA"), beta, 1e-6, std::string(options) + " coefficients");
        ExpectClose(ArrayValues("%STDERRS"), se, 1e-6, std::string(options) + " standard errors");
        EXPECT_NEAR(ScalarVariableValue("%JSTAT"), j, 1e-6 * j) << options;
        EXPECT_NEAR(ScalarVariableValue("%JSIGNIF"), significance, 1e-6) << options;
        EXPECT_EQ(ScalarVariableValue("%NDFJ"), df) << options;
    }
}

TEST_F(Systems, NlsystemGmmMatchesItsFormulas) {
    const auto gmm = testsupport::ReadReferenceValues(VOSK_SYSTEMS_DIR "/nlsystem_gmm_values.txt");
    if (values->empty() || gmm.empty()) GTEST_SKIP() << "reference fixtures missing";
    const char* kPair =
        "instruments constant x1 x2 x3 z1\nnonlin a b c\nfrml f3 = y3 - a*exp(b*x1)\nfrml f4 = y4 - c - a*x2\n"
        "compute a=1.0, b=0.1, c=0.0\n"
        "declare rect mm(5,2)\ncompute mm = ||1.0,1.0|1.0,1.0|1.0,1.0|1.0,1.0|1.0,0.0||\n";
    struct Case {
        const char* key;
        const char* options;
        const char* title;
        double degrees;
    } cases[] = {
        {"fac", "", "GMM-Factored Weight Matrix", 7},
        {"zudep", "zudep", "GMM-Continuously Updated Weight Matrix", 7},
        {"center", "center", "GMM-Continuously Updated Weight Matrix with Centering", 7},
        {"lags", "lags=2,lwindow=newey", "GMM-No ZU Dependence", 7},
        // The weight estimated once, at the start values.
        {"once", "zudep,update=once", "GMM-Single Weight Matrix", 7},
        {"mask", "mask=mm", "GMM-Continuously Updated Weight Matrix", 6},
    };
    for (const Case& c : cases) {
        Run("nlsystem_gmm", false,
            std::string(kPair) + "nlsystem(inst,iters=200,cvcrit=1e-11" + (*c.options ? "," : "") + c.options +
                ") 1 50 f3 f4\n");
        const std::string key = c.key;
        ExpectClose(ArrayValues("%BETA"), gmm.at(key + ".beta"), 1e-7, key + " coefficients");
        ExpectClose(ArrayValues("%STDERRS"), gmm.at(key + ".se"), 1e-7, key + " standard errors");
        EXPECT_NEAR(ScalarVariableValue("%JSTAT"), gmm.at(key + ".j")[0], 1e-7 * gmm.at(key + ".j")[0]) << key;
        EXPECT_NEAR(ScalarVariableValue("%UZWZU"), ScalarVariableValue("%JSTAT"), 1e-12) << key;
        EXPECT_EQ(ScalarVariableValue("%NDFJ"), c.degrees) << key;
        EXPECT_NE(ProgramOutput("nlsystem_gmm").find(std::string(c.title) + " "), std::string::npos)
            << key << ProgramOutput("nlsystem_gmm");
    }

    // The robust J statistic of the factored fit, and the given weight: used as it is and
    // handed back by SWOUT.
    Run("nlsystem_jrobust", false,
        std::string(kPair) + "nlsystem(noprint,inst,iters=200,cvcrit=1e-11,jrobust=statistic) 1 50 f3 f4\n");
    EXPECT_NEAR(ScalarVariableValue("%JSTAT"), gmm.at("fac.jrobust")[0], 1e-7 * gmm.at("fac.jrobust")[0]);
    // At iterated GMM the weight is the inverse of the moment covariance, so J's
    // distribution is the chi-squared: JROBUST=DISTRIBUTION gives its tail.
    Run("nlsystem_jdist", false,
        std::string(kPair) + "nlsystem(noprint,inst,zudep,iters=200,cvcrit=1e-11,jrobust=distribution) 1 50 f3 f4\n"
                             "compute chi = %chisqr(%jstat,7)\n");
    EXPECT_NEAR(ScalarVariableValue("%JSIGNIF"), ScalarVariableValue("CHI"), 1e-5);
    Run("nlsystem_sw", false,
        std::string(kPair) + "declare symmetric wg(10,10) wout\n"
                             "compute wg = 0.01*%diag(||1.0,2.0,3.0,4.0,5.0,5.0,4.0,3.0,2.0,1.0||)\n"
                             "nlsystem(inst,sw=wg,swout=wout,iters=200,cvcrit=1e-11) 1 50 f3 f4\n"
                             "compute w33 = wout(3,3), w21 = wout(2,1)\n");
    EXPECT_NE(ProgramOutput("nlsystem_sw").find("GMM-Input Weight Matrix "), std::string::npos);
    EXPECT_EQ(ScalarVariableValue("W33"), 0.03);
    EXPECT_EQ(ScalarVariableValue("W21"), 0.0);

    struct Refusal {
        const char* statements;
        const char* text;
    } refusals[] = {
        {"instruments(drop) constant x1 x2 x3 z1\nnlsystem(inst) 1 50 f3 f4\n", "## 1408."},
        {"nlsystem(inst,zudep) 1 8 f3 f4\n", "## 1944. NLSYSTEM: 10 moments but only 8 usable entries"},
        {"declare rect m2(4,2)\ncompute m2 = %const(1.0)\nnlsystem(inst,mask=m2) 1 50 f3 f4\n",
         "## 605. The array should have dimensions 5 x 2, but has 4 x 2"},
        {"declare vector z3(3)\ncompute z3 = %const(0.0)\nnlsystem(inst,zudep,zumean=z3) 1 50 f3 f4\n",
         "## 605. The array should have dimensions 10 x 1, but has 3 x 1"},
        {"declare symmetric s3(3,3)\ncompute s3 = %identity(3)\nnlsystem(inst,isw=s3) 1 50 f3 f4\n",
         "## 605. The array should have dimensions 10 x 10, but has 3 x 3"},
    };
    for (const Refusal& c : refusals) {
        RunProgramText("nlsystem_gmm_refuse", Program(false, std::string(kPair) + c.statements));
        EXPECT_NE(ProgramOutput("nlsystem_gmm_refuse").find(c.text), std::string::npos)
            << c.statements << ProgramOutput("nlsystem_gmm_refuse");
    }
}

}  // namespace
