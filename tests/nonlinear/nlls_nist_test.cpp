// NLLS through the command language on every NIST nonlinear least-squares set from both
// certified starts. A run that reports convergence must agree with the certified values
// (coefficients to 6 digits, residual sum of squares and standard errors to 4); a run that
// does not must say so in its report and never print the convergence line. The digits of
// every set and start are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/linreg/linreg_fixture.h"
#include "tests/nonlinear/harness.h"

using namespace nltest;

namespace {

struct NistModel {
    const char* name;
    const char* formula;  // in b1, b2, ... and x (x1, x2 for Nelson)
    const char* dependent = "y";
    // The start from which plain Gauss-Newton settles in a local minimum of its own; the
    // Marquardt form must reach the certified one from there.
    int localMinimumStart = 0;
    // Lanczos1 is fitted to the rounding level of its data: its residuals, near 1e-13, are
    // formed to about three digits in double precision, and so are the sum of their
    // squares and the standard errors that scale with it.
    double sumDigits = 4.0;
};

const NistModel kModels[] = {
    {"Misra1a", "b1*(1-exp(-b2*x))"},
    {"Chwirut2", "exp(-b1*x)/(b2+b3*x)"},
    {"Chwirut1", "exp(-b1*x)/(b2+b3*x)"},
    {"Lanczos3", "b1*exp(-b2*x)+b3*exp(-b4*x)+b5*exp(-b6*x)"},
    {"Gauss1", "b1*exp(-b2*x)+b3*exp(-(x-b4)^2/b5^2)+b6*exp(-(x-b7)^2/b8^2)"},
    {"Gauss2", "b1*exp(-b2*x)+b3*exp(-(x-b4)^2/b5^2)+b6*exp(-(x-b7)^2/b8^2)"},
    {"DanWood", "b1*x^b2"},
    {"Misra1b", "b1*(1-(1+b2*x/2)^(-2))"},
    {"Kirby2", "(b1+b2*x+b3*x^2)/(1+b4*x+b5*x^2)"},
    {"Hahn1", "(b1+b2*x+b3*x^2+b4*x^3)/(1+b5*x+b6*x^2+b7*x^3)"},
    {"Nelson", "b1-b2*x1*exp(-b3*x2)", "logy"},
    {"MGH17", "b1+b2*exp(-x*b4)+b3*exp(-x*b5)"},
    {"Lanczos1", "b1*exp(-b2*x)+b3*exp(-b4*x)+b5*exp(-b6*x)", "y", 0, 2.5},
    {"Lanczos2", "b1*exp(-b2*x)+b3*exp(-b4*x)+b5*exp(-b6*x)"},
    {"Gauss3", "b1*exp(-b2*x)+b3*exp(-(x-b4)^2/b5^2)+b6*exp(-(x-b7)^2/b8^2)"},
    {"Misra1c", "b1*(1-(1+2*b2*x)^(-0.5))"},
    {"Misra1d", "b1*b2*x*((1+b2*x)^(-1))"},
    {"Roszman1", "b1-b2*x-%atan(b3/(x-b4))/%pi"},
    {"ENSO",
     "b1+b2*cos(2*%pi*x/12)+b3*sin(2*%pi*x/12)+b5*cos(2*%pi*x/b4)+b6*sin(2*%pi*x/b4)+b8*cos(2*%pi*x/b7)+"
     "b9*sin(2*%pi*x/b7)"},
    {"MGH09", "b1*(x^2+x*b2)/(x^2+x*b3+b4)"},
    {"Thurber", "(b1+b2*x+b3*x^2+b4*x^3)/(1+b5*x+b6*x^2+b7*x^3)", "y", 1},
    {"BoxBOD", "b1*(1-exp(-b2*x))"},
    {"Rat42", "b1/(1+exp(b2-b3*x))"},
    {"MGH10", "b1*exp(b2/(x+b3))"},
    {"Eckerle4", "(b1/b2)*exp(-0.5*((x-b3)/b2)^2)"},
    {"Rat43", "b1/((1+exp(b2-b3*x))^(1/b4))"},
    {"Bennett5", "b1*(b2+x)^(-1/b3)"},
};

const NistModel& ModelNamed(const std::string& name) {
    for (const NistModel& model : kModels)
        if (name == model.name) return model;
    ADD_FAILURE() << "no model " << name;
    return kModels[0];
}

// The data, the start values, the formula and NLLS with the options, between the settings
// given before it and those that restore them.
std::string Program(const NistModel& model, const NistNls& data, const std::vector<double>& start,
                    const std::string& before, const std::string& options, const std::string& after) {
    std::string text = "allocate " + std::to_string(data.y.size()) + "\n";
    const bool two = !data.x2.empty();
    text += SetLines("y", data.y);
    text += SetLines(two ? "x1" : "x", data.x);
    if (two) text += SetLines("x2", data.x2);
    if (std::string(model.dependent) == "logy") text += "set logy = log(y)\n";
    std::string names, values;
    for (std::size_t i = 0; i < start.size(); ++i) {
        char value[64];
        std::snprintf(value, sizeof value, "%sb%zu=%.17g", i ? ", " : "", i + 1, start[i]);
        names += " b" + std::to_string(i + 1);
        values += value;
    }
    text += "nonlin" + names + "\ncompute " + values + "\n";
    text += std::string("frml f = ") + model.formula + "\n";
    text += before + "nlls(frml=f," + options + ") " + model.dependent + "\n" + after;
    return text;
}

std::string Program(const NistModel& model, const NistNls& data, const std::vector<double>& start, bool marquardt) {
    return Program(model, data, start, marquardt ? "nlpar(marquardt)\n" : "", "iters=500,cvcrit=1e-9",
                   marquardt ? "nlpar(nomarquardt)\n" : "");
}

TEST(NllsNist, EverySetFromBothStartsMatchesTheCertifiedValuesOrSaysItStopped) {
    int converged = 0, runs = 0;
    for (const NistModel& model : kModels) {
        const NistNls data = ReadNistNls(model.name);
        ASSERT_FALSE(data.y.empty()) << model.name;
        for (int run = 1; run <= (model.localMinimumStart ? 3 : 2); ++run) {
            const int start = run <= 2 ? run : model.localMinimumStart;
            const bool marquardt = run == 3;
            const bool local = !marquardt && start == model.localMinimumStart;
            const std::string what = std::string(model.name) + " start " + std::to_string(start) + (marquardt ? " Marquardt" : "");
            const std::string name = std::string("nlls_nist_") + model.name + std::to_string(run);
            ASSERT_EQ(RunProgramText(name.c_str(), Program(model, data, start == 1 ? data.start1 : data.start2, marquardt)), 0)
                << what << "\n" << ProgramOutput(name.c_str());
            const std::string out = ProgramOutput(name.c_str());
            const std::vector<double> beta = ArrayValues("%BETA");
            const std::vector<double> se = ArrayValues("%STDERRS");
            ASSERT_EQ(beta.size(), data.certified.size()) << what;
            ASSERT_EQ(se.size(), data.certified.size()) << what;
            const bool didConverge = out.find("Convergence in") != std::string::npos;
            EXPECT_EQ(ScalarVariableValue("%CONVERGED"), didConverge ? 1.0 : 0.0) << what;
            double coefficientDigits = 16.0, errorDigits = 16.0;
            for (std::size_t i = 0; i < beta.size(); ++i) {
                coefficientDigits = std::min(coefficientDigits, AgreeingDigits(beta[i], data.certified[i]));
                errorDigits = std::min(errorDigits, AgreeingDigits(se[i], data.certifiedErrors[i]));
            }
            const double rssDigits = AgreeingDigits(ScalarVariableValue("%RSS"), data.rss);
            std::printf("%-9s start %d%s  %-13s coefficients %5.1f  RSS %5.1f  std errors %5.1f\n", model.name, start,
                        marquardt ? " Marquardt" : local ? " (local)" : "", didConverge ? "converged" : "not converged",
                        coefficientDigits, rssDigits, errorDigits);
            ++runs;
            if (local) {
                // A minimum of its own: converged, with a larger sum of squares.
                EXPECT_TRUE(didConverge) << what;
                EXPECT_GT(ScalarVariableValue("%RSS"), data.rss * 1.01) << what;
            } else if (didConverge) {
                ++converged;
                EXPECT_EQ(out.find("NO CONVERGENCE"), std::string::npos) << what;
                EXPECT_GE(coefficientDigits, 6.0) << what;
                EXPECT_GE(rssDigits, model.sumDigits) << what;
                EXPECT_GE(errorDigits, model.sumDigits) << what;
            } else {
                EXPECT_NE(out.find("NO CONVERGENCE IN"), std::string::npos) << what << "\n" << out;
                EXPECT_NE(out.find("LAST CRITERION WAS"), std::string::npos) << what;
            }
        }
    }
    std::printf("%d of %d runs converged\n", converged, runs);
}

enum Method { kGaussNewton, kMarquardt };

// The outcome of one run with CVCRIT=1e-10.
struct Outcome {
    bool converged = false;
    bool saysNoConvergence = false;
    double iterations = 0.0;
    double coefficientDigits = 16.0;
    double rssDigits = 16.0;
    double rss = 0.0;
};

Outcome RunNist(const NistModel& model, const NistNls& data, int start, Method method, int iterations) {
    const std::string name = std::string("nlls_nist_method_") + model.name + std::to_string(start);
    const bool marquardt = method == kMarquardt;
    Outcome o;
    EXPECT_EQ(RunProgramText(name.c_str(), Program(model, data, start == 1 ? data.start1 : data.start2,
                                                   marquardt ? "nlpar(marquardt)\n" : "",
                                                   "iters=" + std::to_string(iterations) + ",cvcrit=1e-10",
                                                   marquardt ? "nlpar(nomarquardt)\n" : "")),
              0)
        << ProgramOutput(name.c_str());
    const std::string out = ProgramOutput(name.c_str());
    o.converged = out.find("Convergence in") != std::string::npos;
    o.saysNoConvergence = out.find("NO CONVERGENCE IN") != std::string::npos;
    EXPECT_EQ(ScalarVariableValue("%CONVERGED"), o.converged ? 1.0 : 0.0) << model.name << " start " << start;
    o.iterations = ScalarVariableValue("%ITERS");
    const std::vector<double> beta = ArrayValues("%BETA");
    EXPECT_EQ(beta.size(), data.certified.size()) << model.name;
    for (std::size_t i = 0; i < beta.size() && i < data.certified.size(); ++i)
        o.coefficientDigits = std::min(o.coefficientDigits, AgreeingDigits(beta[i], data.certified[i]));
    o.rss = ScalarVariableValue("%RSS");
    o.rssDigits = AgreeingDigits(o.rss, data.rss);
    return o;
}

// The certified values reached: 6 digits in every coefficient and in the residual sum of
// squares. Lanczos1's certified sum, 1.4e-25, is rounding in its data; any sum below 1e-20
// is that minimum.
bool Certified(const NistModel& model, const Outcome& o) {
    const bool sum = std::string(model.name) == "Lanczos1" ? o.rss < 1e-20 : o.rssDigits >= 6.0;
    return o.coefficientDigits >= 6.0 && sum;
}

// Each set from each start with the method that reaches its certified minimum, CVCRIT=1e-10.
// The default Gauss-Newton iteration with its step search gets there from 49 of the 54
// starts. From the first start it stalls on MGH17 (one exponential term flattened to 0 on
// the way), Thurber and Rat43, and crawls on MGH09; the Marquardt form reaches all four.
// MGH10 from the first start follows a narrow curved valley in which b1 passes through
// forty orders of magnitude: the Marquardt form takes about 7600 iterations there.
struct MethodRun {
    const char* set;
    int start;
    Method method;
    int iterations = 1000;
};

const MethodRun kMethodRuns[] = {
    {"Misra1a", 1, kGaussNewton},   {"Misra1a", 2, kGaussNewton},  {"Chwirut2", 1, kGaussNewton},
    {"Chwirut2", 2, kGaussNewton},  {"Chwirut1", 1, kGaussNewton}, {"Chwirut1", 2, kGaussNewton},
    {"Lanczos3", 1, kGaussNewton},  {"Lanczos3", 2, kGaussNewton}, {"Gauss1", 1, kGaussNewton},
    {"Gauss1", 2, kGaussNewton},    {"Gauss2", 1, kGaussNewton},   {"Gauss2", 2, kGaussNewton},
    {"DanWood", 1, kGaussNewton},   {"DanWood", 2, kGaussNewton},  {"Misra1b", 1, kGaussNewton},
    {"Misra1b", 2, kGaussNewton},   {"Kirby2", 1, kGaussNewton},   {"Kirby2", 2, kGaussNewton},
    {"Hahn1", 1, kGaussNewton},     {"Hahn1", 2, kGaussNewton},    {"Nelson", 1, kGaussNewton},
    {"Nelson", 2, kGaussNewton},    {"MGH17", 1, kMarquardt},      {"MGH17", 2, kGaussNewton},
    {"Lanczos1", 1, kGaussNewton},  {"Lanczos1", 2, kGaussNewton}, {"Lanczos2", 1, kGaussNewton},
    {"Lanczos2", 2, kGaussNewton},  {"Gauss3", 1, kGaussNewton},   {"Gauss3", 2, kGaussNewton},
    {"Misra1c", 1, kGaussNewton},   {"Misra1c", 2, kGaussNewton},  {"Misra1d", 1, kGaussNewton},
    {"Misra1d", 2, kGaussNewton},   {"Roszman1", 1, kGaussNewton}, {"Roszman1", 2, kGaussNewton},
    {"ENSO", 1, kGaussNewton},      {"ENSO", 2, kGaussNewton},     {"MGH09", 1, kMarquardt},
    {"MGH09", 2, kGaussNewton},     {"Thurber", 1, kMarquardt},    {"Thurber", 2, kGaussNewton},
    {"BoxBOD", 1, kGaussNewton},    {"BoxBOD", 2, kGaussNewton},   {"Rat42", 1, kGaussNewton},
    {"Rat42", 2, kGaussNewton},     {"MGH10", 1, kMarquardt, 10000}, {"MGH10", 2, kGaussNewton},
    {"Eckerle4", 1, kGaussNewton},  {"Eckerle4", 2, kGaussNewton}, {"Rat43", 1, kMarquardt},
    {"Rat43", 2, kGaussNewton},     {"Bennett5", 1, kGaussNewton}, {"Bennett5", 2, kGaussNewton},
};

const char* MethodName(Method method) { return method == kMarquardt ? "Marquardt" : "Gauss-Newton"; }

TEST(NllsNist, EveryRunReachesTheCertifiedValuesWithItsMethod) {
    EXPECT_EQ(std::size(kMethodRuns), 2 * std::size(kModels));
    for (const MethodRun& run : kMethodRuns) {
        const NistModel& model = ModelNamed(run.set);
        const NistNls data = ReadNistNls(model.name);
        ASSERT_FALSE(data.y.empty()) << model.name;
        const Outcome o = RunNist(model, data, run.start, run.method, run.iterations);
        std::printf("%-9s start %d  %-12s %5d iterations  %-13s coefficients %5.1f  RSS %5.1f\n", model.name,
                    run.start, MethodName(run.method), static_cast<int>(o.iterations),
                    o.converged ? "converged" : "not converged", o.coefficientDigits, o.rssDigits);
        const std::string what = std::string(model.name) + " start " + std::to_string(run.start) + " " +
                                 MethodName(run.method);
        EXPECT_TRUE(o.converged) << what;
        EXPECT_TRUE(Certified(model, o)) << what << ": coefficients " << o.coefficientDigits << ", RSS " << o.rss;
    }
}

// The other method on every run of the table, with 1000 iterations: where it reports
// convergence it is at the certified minimum; where it does not get there it says so.
TEST(NllsNist, TheOtherMethodNeverReportsConvergenceShortOfTheCertifiedValues) {
    int converged = 0;
    for (const MethodRun& run : kMethodRuns) {
        const NistModel& model = ModelNamed(run.set);
        const NistNls data = ReadNistNls(model.name);
        const Method other = run.method == kMarquardt ? kGaussNewton : kMarquardt;
        const Outcome o = RunNist(model, data, run.start, other, 1000);
        const std::string what = std::string(model.name) + " start " + std::to_string(run.start) + " " +
                                 MethodName(other);
        if (o.converged) {
            ++converged;
            EXPECT_TRUE(Certified(model, o)) << what << ": coefficients " << o.coefficientDigits << ", RSS " << o.rss;
        } else {
            EXPECT_TRUE(o.saysNoConvergence) << what;
        }
    }
    std::printf("%d of %zu runs converged with the other method\n", converged, std::size(kMethodRuns));
}

}  // namespace
