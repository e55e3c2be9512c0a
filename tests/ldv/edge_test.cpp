// PRB, LGT and LDV at their edges: outcome coding, constant outcomes, clusters and weights
// that remove entries, start values, one iteration and none, the covariance taken at the
// estimates, a singular Hessian, extreme probit indexes and censoring without a limit.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "linreg_fixture.h"

namespace {

// The first 60 entries of the reference data.
std::string Setup() {
    // The directory macro must expand to a string literal, as it is joined to the file name while
    // compiling.
    std::ifstream data(VOSK_LDV_DIR "/reference_data.csv");
    std::string header, line;
    std::getline(data, header);
    std::vector<std::string> names;
    {
        // The names in the header stand in quotes, so the first and last character of each are
        // dropped.
        std::istringstream h(header);
        std::string name;
        while (std::getline(h, name, ',')) names.push_back(name.substr(1, name.size() - 2));
    }
    std::string text = "allocate 60\n";
    char buf[160];
    for (int t = 1; t <= 60 && std::getline(data, line); ++t) {
        std::istringstream l(line);
        std::string cell;
        for (std::size_t i = 0; std::getline(l, cell, ',') && i < names.size(); ++i) {
            // Each cell becomes a statement that sets one single entry, from t to t. The file
            // writes a missing value as NA, which the program language knows as %NA.
            std::snprintf(buf, sizeof buf, "set %s %d %d = %s\n", names[i].c_str(), t, t,
                          cell == "NA" ? "%NA" : cell.c_str());
            text += buf;
        }
    }
    return text;
}

const std::string& Data() {
    // Built on first use and kept, so the file is read once however many programs run.
    static const std::string text = Setup();
    return text;
}

// Places the data statements ahead of the test's own, so each program sets up its entries anew and
// does not rely on an earlier run.
int RunWithData(const char* name, const std::string& statements) { return RunProgramText(name, Data() + statements); }

// Writes the statements that rebuild a vector inside a program: {0.25} under the name b1 becomes
// "declare vector b1(1)" and "compute b1(1) = 0.25".
std::string Vector(const char* name, const std::vector<double>& v) {
    std::string text = "declare vector " + std::string(name) + "(" + std::to_string(v.size()) + ")\n";
    char line[160];
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Seventeen significant digits bring a double back unchanged, which the comparison at
        // 1e-15 further down depends on. Subscripts in the program language start at 1.
        std::snprintf(line, sizeof line, "compute %s(%zu) = %.17g\n", name, i + 1, v[i]);
        text += line;
    }
    return text;
}

// The tolerance is absolute near zero and relative for large values: with 1e-8, a wanted 100 may
// be off by about 1e-6. A tolerance of 0 asks for equal values.
void ExpectSame(const std::vector<double>& got, const std::vector<double>& want, double tol, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol * (1 + std::fabs(want[i]))) << what << " " << i;
}

TEST(BinaryChoiceEdges, ConstantOutcomeIsRefused) {
    struct Case {
        const char* set;
        const char* text;
    };
    // The message names which outcome is constant, so a constant 3 must be reported as NonZero and
    // not by its value.
    for (const Case& c : {Case{"set yy = 3.0\n", "NonZero"}, Case{"set yy = 0.0\n", "Zero"}}) {
        for (const char* instruction : {"lgt(noprint) yy\n", "prb(noprint) yy\n"}) {
            EXPECT_NE(RunWithData("edge_constant", std::string(c.set) + instruction + "# constant x1\n"), 0);
            const std::string out = ProgramOutput("edge_constant");
            EXPECT_NE(out.find("## 1415."), std::string::npos) << out;
            EXPECT_NE(out.find(std::string("YY is ") + c.text + " at"), std::string::npos) << out;
        }
    }
    // One entry of the other outcome is enough.
    ASSERT_EQ(RunWithData("edge_one", "set yy = 1.0\nset yy 7 7 = 0.0\nlgt(noprint) yy\n# constant\n"), 0)
        << ProgramOutput("edge_one");
    // With a constant alone, the logit estimate is the log of the odds: 59 ones against a single
    // zero give log(59), about 4.08.
    EXPECT_NEAR(ArrayValues("%BETA")[0], std::log(59.0), 1e-6);
}

TEST(BinaryChoiceEdges, AnyNonZeroValueIsOutcomeOne) {
    ASSERT_EQ(RunWithData("edge_code01", "lgt(noprint,cvcrit=1e-10) yl\n# constant x1 x2\n"), 0);
    const std::vector<double> want = ArrayValues("%BETA");
    // Zeros in yl stay zero and ones become 2 or -1 depending on x1. The estimates agree only if
    // each nonzero value, the negative one included, counts as outcome one.
    ASSERT_EQ(RunWithData("edge_code2", "set yy = yl*%if(x1>0,2.0,-1.0)\nlgt(noprint,cvcrit=1e-10) yy\n# constant x1 x2\n"), 0)
        << ProgramOutput("edge_code2");
    ExpectSame(ArrayValues("%BETA"), want, 1e-12, "coded 2 and -1");
}

TEST(BinaryChoiceEdges, MissingClusterValuesRemoveEntries) {
    ASSERT_EQ(RunWithData("edge_cluster", "set gg = g\nset gg 3 5 = %NA\nlgt(noprint,cluster=gg) yl\n# constant x1\n"), 0)
        << ProgramOutput("edge_cluster");
    // Entries 3, 4 and 5 have no cluster value, which leaves 57 of the 60.
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 57);
}

TEST(BinaryChoiceEdges, CovarianceBelongsToTheEstimates) {
    // One Newton step from 0: the reported errors are those at the point reached, so a
    // run that starts there and takes no step reports the same ones.
    ASSERT_EQ(RunWithData("edge_ite1", "lgt(noprint,ite=1) yl\n# constant x1 x2\n"), 0) << ProgramOutput("edge_ite1");
    // The step limit ends the run before convergence, and %CONVERGED has to say so.
    EXPECT_EQ(ScalarVariableValue("%ITERS"), 1);
    EXPECT_EQ(ScalarVariableValue("%CONVERGED"), 0);
    // Copied now, because the next run replaces %BETA and %STDERRS.
    const std::vector<double> b = ArrayValues("%BETA"), se = ArrayValues("%STDERRS");
    const double logl = ScalarVariableValue("%LOGL");
    ASSERT_EQ(RunWithData("edge_ite0", Vector("b1", b) + "lgt(noprint,ite=0,ini=b1) yl\n# constant x1 x2\n"), 0)
        << ProgramOutput("edge_ite0");
    EXPECT_EQ(ScalarVariableValue("%ITERS"), 0);
    // With ite=0 the start values come back as the estimates, so equal errors below mean both runs
    // evaluated the covariance at the same point.
    ExpectSame(ArrayValues("%BETA"), b, 1e-15, "no step");
    ExpectSame(ArrayValues("%STDERRS"), se, 1e-12, "errors at the estimates");
    EXPECT_NEAR(ScalarVariableValue("%LOGL"), logl, 1e-10);
    // A start vector shorter than the regressors sets the leading coefficients only.
    ASSERT_EQ(RunWithData("edge_short", Vector("b1", {0.25}) + "lgt(noprint,ite=0,ini=b1) yl\n# constant x1 x2\n"), 0);
    // The two coefficients without a start value are exactly 0, hence the tolerance of 0.
    ExpectSame(ArrayValues("%BETA"), {0.25, 0.0, 0.0}, 0.0, "short start vector");
}

TEST(BinaryChoiceEdges, SingularHessianWarns) {
    // x3 is an exact multiple of x1, so their coefficients cannot be told apart. The program still
    // ends normally and only prints the warning.
    ASSERT_EQ(RunWithData("edge_singular", "set x3 = 2*x1\nlgt(noprint) yl\n# constant x1 x3\n"), 0);
    const std::string out = ProgramOutput("edge_singular");
    EXPECT_NE(out.find("## Warning 1416."), std::string::npos) << out;
}

TEST(BinaryChoiceEdges, ProbitFarInTheTailStaysFinite) {
    // Every index at -9: the outcomes 1 sit far in the lower tail of the normal.
    ASSERT_EQ(RunWithData("edge_tail", Vector("b1", {-9.0}) + "prb(noprint,ite=0,ini=b1) yl\n# constant\n"), 0)
        << ProgramOutput("edge_tail");
    const double logl = ScalarVariableValue("%LOGL");
    // The normal probability below -9 is about 1e-19, and its log about -43.6. Three outcomes of
    // one are already enough to pass -100, and the result must be a finite number and not the log
    // of zero.
    EXPECT_TRUE(std::isfinite(logl));
    EXPECT_LT(logl, -100.0);
    EXPECT_TRUE(std::isfinite(ArrayValues("%STDERRS")[0]));
}

TEST(LdvEdges, CensoringWithoutLimitIsLeastSquares) {
    ASSERT_EQ(RunWithData("edge_ols", "linreg(noprint) ys\n# constant x1 x2\n"), 0);
    const std::vector<double> ols = ArrayValues("%BETA");
    // Maximum likelihood divides the sum of squares by all 60 entries, without taking off the
    // three coefficients.
    const double sigma2 = ScalarVariableValue("%RSS") / 60.0;
    for (const char* options : {"censor=lower", "censor=neither"}) {
        ASSERT_EQ(RunWithData("edge_mlls", std::string("ldv(noprint,cvcrit=1e-10,") + options + ") ys\n# constant x1 x2\n"), 0)
            << ProgramOutput("edge_mlls");
        ExpectSame(ArrayValues("%BETA"), ols, 1e-8, options);
        EXPECT_NEAR(ScalarVariableValue("%SIGMASQ"), sigma2, 1e-8 * sigma2) << options;
    }
    // The generalized residuals are those at the estimates, (y - x'b)/sigma; parameter 4
    // receives y - x'b.
    ASSERT_EQ(RunWithData("edge_gres", "linreg(noprint) ys\n# constant x1 x2\n"
                                       "ldv(noprint,cvcrit=1e-10,gresids=gr) ys * * rr\n# constant x1 x2\n"
                                       "compute g7 = gr(7)\ncompute e7 = %resids(7)\ncompute r7 = rr(7)\n"), 0)
        << ProgramOutput("edge_gres");
    const double e7 = ScalarVariableValue("E7");
    // A residual of zero would let the comparison of G7 pass whatever the scaling by sigma.
    ASSERT_TRUE(std::isfinite(e7) && e7 != 0.0);
    EXPECT_NEAR(ScalarVariableValue("G7"), e7 / std::sqrt(sigma2), 1e-7);
    EXPECT_NEAR(ScalarVariableValue("R7"), e7, 1e-7);
}

TEST(LdvEdges, WeightsAndOpenIntervals) {
    // A negative weight removes its entry; a zero weight keeps it without a contribution.
    ASSERT_EQ(RunWithData("edge_w", "set ww = 1.0\nset ww 2 2 = -1.0\nset ww 4 4 = 0.0\n"
                            "ldv(noprint,weight=ww,cvcrit=1e-10) ys\n# constant x1\n"), 0)
        << ProgramOutput("edge_w");
    // Only entry 2 is gone. Entry 4 has weight zero and is still counted.
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 59);
    const std::vector<double> weighted = ArrayValues("%BETA");
    ASSERT_EQ(RunWithData("edge_smpl", "ldv(noprint,smpl=t<>2.and.t<>4,cvcrit=1e-10) ys\n# constant x1\n"), 0)
        << ProgramOutput("edge_smpl");
    // Leaving out entries 2 and 4 through smpl gives the same coefficients as the weights -1 and
    // 0, so the zero weight contributes nothing to the estimates.
    ExpectSame(ArrayValues("%BETA"), weighted, 1e-8, "zero weight");

    // An interval entry with neither limit adds nothing to the likelihood.
    ASSERT_EQ(RunWithData("edge_open", "set l2 = lo\nset h2 = hi\nset l2 5 9 = %NA\nset h2 5 9 = %NA\n"
                               "ldv(noprint,interval,lower=l2,upper=h2) yc\n# constant x1\n"), 0)
        << ProgramOutput("edge_open");
    const double logl = ScalarVariableValue("%LOGL");
    ASSERT_EQ(RunWithData("edge_open_smpl", "ldv(noprint,interval,lower=lo,upper=hi,smpl=t<5.or.t>9) yc\n# constant x1\n"), 0);
    // Entries 5 to 9 lost both limits in the first run and were left out of the second. Equal
    // likelihoods show that an interval open on both sides adds log(1), which is 0.
    EXPECT_NEAR(ScalarVariableValue("%LOGL"), logl, 1e-8 * std::fabs(logl));
}

// A negative sigma and a missing dependent variable each have to stop the program with their own
// error number, so both the result of the run and the printed message are checked.
TEST(LdvEdges, RefusedSettings) {
    EXPECT_NE(RunWithData("edge_sigma", "ldv(noprint,sigma=-1.0) ys\n# constant x1\n"), 0);
    EXPECT_NE(ProgramOutput("edge_sigma").find("## 1505."), std::string::npos) << ProgramOutput("edge_sigma");
    EXPECT_NE(RunWithData("edge_nodep", "ldv(noprint)\n# constant x1\n"), 0);
    EXPECT_NE(ProgramOutput("edge_nodep").find("## 403."), std::string::npos) << ProgramOutput("edge_nodep");
}

}  // namespace
