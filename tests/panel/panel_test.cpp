// PREGRESS against independent references computed once by panel.R (R's plm, lm and
// optim, kept beside the fixtures): a simulated panel of 10 individuals x 20 periods and
// an unbalanced copy with 15 % of its rows dropped, estimated by fixed effects (one-way,
// two-way, instrumental variables, clustered errors, the effects), random effects with
// estimated components, between, pooled and first differences; and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/common/reference_files.h"
#include "tests/linreg/linreg_fixture.h"
#include "tests/panel/panel_fixture.h"

namespace {


struct Reference {
    std::map<std::string, std::vector<double>> columns;
    std::map<std::string, std::vector<double>> values;
};

class PanelReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ref = new Reference;
        ref->columns = testsupport::ReadReferenceData(VOSK_PANEL_DIR "/panel_data.csv").columns;
        ref->values = testsupport::ReadReferenceValues(VOSK_PANEL_DIR "/panel_values.txt");
        for (auto& [key, v] : testsupport::ReadReferenceValues(VOSK_PANEL_DIR "/sur_values.txt")) ref->values[key] = v;
    }
    static void TearDownTestSuite() { delete ref; }
    static Reference* ref;

    // The data on a panel calendar; in the unbalanced form the dropped rows are missing.
    static std::string Data(bool unbalanced) { return PanelDataProgram(ref->columns, unbalanced, {"y", "x1", "x2", "z"}); }
    void Run(const char* name, bool unbalanced, const std::string& statements) {
        ASSERT_EQ(RunProgramText(name, Data(unbalanced) + statements), 0) << ProgramOutput(name);
    }
    static const std::vector<double>& Want(const std::string& key) {
        EXPECT_TRUE(ref->values.count(key)) << key;
        return ref->values[key];
    }
    static void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol,
                            const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tol * std::fabs(want[i])) << what << " element " << i;
    }
    static std::vector<double> Scalars(std::initializer_list<const char*> names) {
        std::vector<double> v;
        for (const char* n : names) v.push_back(ScalarVariableValue(n));
        return v;
    }
};
Reference* PanelReference::ref = nullptr;

const char* const kForms[] = {"b", "u"};

TEST_F(PanelReference, FixedEffectsMatchWithin) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    for (const char* f : kForms) {
        const std::string form = f;
        const bool unbalanced = form == "u";
        Run("panel_fe", unbalanced, "pregress(noprint,method=fixed,indiv=fx) y\n# x1 x2\n");
        ExpectClose(ArrayValues("%BETA"), Want(form + ".fe.beta"), 1e-9, form + " one-way coefficients");
        ExpectClose(ArrayValues("%STDERRS"), Want(form + ".fe.se"), 1e-9, form + " one-way standard errors");
        ExpectClose({ScalarVariableValue("%RSS")}, Want(form + ".fe.rss"), 1e-9, form + " RSS");
        const double n = unbalanced ? 170 : 200;
        EXPECT_EQ(ScalarVariableValue("%NDF"), n - 10 - 2) << form;
        EXPECT_EQ(ScalarVariableValue("%NGROUP"), 10);
        // The individual effects at the first period of every individual (and at every
        // entry, dropped ones included).
        std::vector<double> effects;
        for (int i = 0; i < 10; ++i) effects.push_back(SeriesValue("FX", i * 20 + 1));
        ExpectClose(effects, Want(form + ".fe.effects"), 1e-9, form + " effects");
        EXPECT_NEAR(SeriesValue("FX", 20), effects[0], 1e-12);

        Run("panel_fe2", unbalanced, "pregress(noprint,method=fixed,effects=both) y\n# x1 x2\n");
        ExpectClose(ArrayValues("%BETA"), Want(form + ".fe2.beta"), 1e-9, form + " two-way coefficients");
        ExpectClose(ArrayValues("%STDERRS"), Want(form + ".fe2.se"), 1e-9, form + " two-way standard errors");

        Run("panel_feiv", unbalanced, "instruments z x2\npregress(noprint,method=fixed,inst) y\n# x1 x2\n");
        ExpectClose(ArrayValues("%BETA"), Want(form + ".feiv.beta"), 1e-9, form + " IV coefficients");
        ExpectClose(ArrayValues("%STDERRS"), Want(form + ".feiv.se"), 1e-9, form + " IV standard errors");

        // Clustered by individual: the sandwich without small-sample factors.
        Run("panel_fecl", unbalanced, "pregress(noprint,method=fixed,clu=%indiv(t)) y\n# x1 x2\n");
        ExpectClose(ArrayValues("%BETA"), Want(form + ".fe.beta"), 1e-9, form + " clustered coefficients");
        ExpectClose(ArrayValues("%STDERRS"), Want(form + ".fe.cl.se"), 1e-9, form + " clustered standard errors");
    }
}

TEST_F(PanelReference, RandomEffectsComponentsMatchQuadraticEstimators) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    struct Case {
        const char* form;
        const char* options;
        const char* key;
    } cases[] = {
        // Swamy-Arora; Wallace-Hussain and Amemiya with exact degrees of freedom, and
        // Wallace-Hussain without corrections (plm's balanced default).
        {"b", "vco=sa", "b.re.swar"},          {"u", "vco=sa", "u.re.swar"},
        {"b", "vco=wh", "b.re.walhus.exact"},  {"u", "vco=wh", "u.re.walhus"},
        {"b", "vco=wk", "b.re.amemiya.exact"}, {"u", "vco=wk", "u.re.amemiya"},
        {"b", "vco=wh,cor=non", "b.re.walhus"},
    };
    for (const Case& c : cases) {
        const std::string key = c.key;
        Run("panel_re", c.form[0] == 'u', std::string("pregress(noprint,method=random,") + c.options + ") y\n# constant x1 x2\n");
        ExpectClose(ArrayValues("%BETA"), Want(key + ".beta"), 1e-8, key + " coefficients");
        ExpectClose(ArrayValues("%STDERRS"), Want(key + ".se"), 1e-8, key + " standard errors");
        ExpectClose(Scalars({"%VRANDOM", "%VINDIV"}), Want(key + ".sigma"), 1e-8, key + " components");
        // Every method but WH and WOO reports the Hausman test unasked.
        if (std::string(c.options).find("wh") == std::string::npos) {
            ExpectClose({ScalarVariableValue("%CDSTAT")}, Want(key + ".hausman"), 1e-6, key + " Hausman");
            EXPECT_EQ(ScalarVariableValue("%NDFTEST"), 2) << key;
        }
    }
}

TEST_F(PanelReference, TwoWayRandomEffectsMatchExactMomentEquations) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    struct Case {
        const char* form;
        const char* vco;
        const char* key;
        bool coefficients;
    } cases[] = {
        {"b", "sa", "b.re2.swar", true},    {"u", "sa", "u.re2.swar", true},
        {"b", "wk", "b.re2.amemiya", true}, {"u", "wk", "u.re2.amemiya", true},
        {"b", "wh", "b.re2.walhus", true},  {"u", "wh", "u.re2.wh", false},
    };
    for (const Case& c : cases) {
        const std::string key = c.key;
        Run("panel_re2", c.form[0] == 'u',
            std::string("pregress(noprint,method=random,effects=both,vco=") + c.vco + ") y\n# constant x1 x2\n");
        if (c.coefficients) ExpectClose(ArrayValues("%BETA"), Want(key + ".beta"), 1e-7, key + " coefficients");
        ExpectClose(Scalars({"%VRANDOM", "%VINDIV", "%VTIME"}), Want(key + ".sigma"), 1e-7, key + " components");
    }
}

TEST_F(PanelReference, MaximumLikelihoodComponentsMatchOptim) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    for (const char* f : kForms) {
        const std::string form = f;
        Run("panel_ml", form == "u", "pregress(noprint,method=random,vco=ml) y\n# constant x1 x2\n");
        // The simplex stops at its iteration limit: the components to a few digits, the
        // likelihood, flat at its maximum, much closer.
        ExpectClose(Scalars({"%VRANDOM", "%VINDIV"}), Want(form + ".ml.sigma"), 2e-3, form + " ML components");
        ExpectClose({ScalarVariableValue("%LOGL")}, Want(form + ".ml.logl"), 1e-7, form + " ML log likelihood");
    }
}

TEST_F(PanelReference, BetweenPooledAndDifferencesMatchLeastSquares) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    struct Case {
        const char* method;
        const char* regressors;
        const char* key;
    } cases[] = {
        {"between", "constant x1 x2", "between"},
        {"pooled", "constant x1 x2", "pooled"},
        {"fd", "x1 x2", "fd"},
    };
    for (const char* f : kForms) {
        const std::string form = f;
        for (const Case& c : cases) {
            Run("panel_ls", form == "u",
                std::string("pregress(noprint,method=") + c.method + ") y\n# " + c.regressors + "\n");
            const std::string key = form + "." + c.key;
            ExpectClose(ArrayValues("%BETA"), Want(key + ".beta"), 1e-9, key + " coefficients");
            ExpectClose(ArrayValues("%STDERRS"), Want(key + ".se"), 1e-9, key + " standard errors");
        }
        // First differences never span two individuals, nor a gap of the unbalanced copy.
        EXPECT_EQ(ScalarVariableValue("%NOBS"), Want(form + ".fd.nobs")[0]) << form;
    }
    // The balanced between estimator is plm's.
    Run("panel_bw", false, "pregress(noprint,method=between) y\n# constant x1 x2\n");
    ExpectClose(ArrayValues("%STDERRS"), Want("b.between.plm.se"), 1e-9, "between standard errors");
}

TEST_F(PanelReference, GivenComponentsSpanPooledAndFixed) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    // No individual variance: pooled least squares; a huge one: the within estimates.
    Run("panel_given", false, "pregress(noprint,method=random,vrandom=1.3) y\n# constant x1 x2\n");
    ExpectClose(ArrayValues("%BETA"), Want("b.pooled.beta"), 1e-9, "vindiv 0");
    EXPECT_EQ(ScalarVariableValue("%VINDIV"), 0.0);
    Run("panel_given", false, "pregress(noprint,method=random,vrandom=1.3,vindiv=1e12) y\n# constant x1 x2\n");
    const std::vector<double> b = ArrayValues("%BETA");
    ExpectClose({b[1], b[2]}, Want("b.fe.beta"), 1e-6, "vindiv large");
    // A negative individual variance is refused with a warning and estimated instead.
    Run("panel_given", false, "pregress(noprint,method=random,vrandom=1.3,vindiv=-1) y\n# constant x1 x2\n");
    EXPECT_NE(ProgramOutput("panel_given").find("VINDIV = -1 is not allowed: it must be >=0"), std::string::npos);
    ExpectClose(ArrayValues("%BETA"), Want("b.re.amemiya.exact.beta"), 1e-8, "estimated after warning");
}

TEST_F(PanelReference, CrossIndividualSurMatchesIteratedFgls) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    struct Case {
        const char* statements;
        const char* key;
        std::int64_t individuals;
    } cases[] = {
        // Two passes by default: least squares, then GLS with the first residuals' Sigma.
        {"pregress(noprint,method=sur) y\n# constant x1 x2\n", "sur.two", 10},
        {"pregress(noprint,method=sur,iterations=200,cvcrit=1e-10) y\n# constant x1 x2\n", "sur.iter", 10},
        // A period missing for one individual is dropped for every individual.
        {"set y 25 25 = %na\npregress(noprint,method=sur) y\n# constant x1 x2\n", "sur.gap", 10},
        // A range that starts at the second individual has one equation less.
        {"pregress(noprint,method=sur) y 2//1 10//20\n# constant x1 x2\n", "sur.from2", 9},
    };
    for (const Case& c : cases) {
        const std::string key = c.key;
        Run("panel_sur", false, c.statements);
        ExpectClose(ArrayValues("%BETA"), Want(key + ".beta"), 1e-8, key + " coefficients");
        ExpectClose(ArrayValues("%STDERRS"), Want(key + ".se"), 1e-8, key + " standard errors");
        ExpectClose(ArrayValues("%SIGMA"), Want(key + ".sigma"), 1e-8, key + " Sigma");
        ExpectClose({ScalarVariableValue("%LOGDET")}, Want(key + ".logdet"), 1e-8, key + " log determinant");
        ExpectClose({ScalarVariableValue("%LOGL")}, Want(key + ".logl"), 1e-10, key + " log likelihood");
        EXPECT_EQ(static_cast<std::int64_t>(ArrayValues("%SIGMA").size()), c.individuals * (c.individuals + 1) / 2) << key;
    }
    // Individuals that are not blocks of consecutive entries have no layout for the system.
    for (const char* statements : {"set id = %indiv(t)\npregress(method=sur,group=id) y\n# constant x1 x2\n",
                                   "pregress(method=sur,block=10,org=time) y\n# constant x1 x2\n"}) {
        RunProgramText("panel_sur_refused", Data(false) + statements);
        EXPECT_NE(ProgramOutput("panel_sur_refused").find("## 210. PREGRESS(METHOD=SUR) needs individuals in blocks"),
                  std::string::npos)
            << statements;
    }
}

TEST_F(PanelReference, RefusalsAreNumberedErrors) {
    if (ref->values.empty()) GTEST_SKIP() << "reference fixtures missing";
    struct Case {
        const char* statements;
        const char* text;
    } cases[] = {
        // The Nerlove method and FB with both kinds of effects have fewer moment
        // equations than components.
        {"pregress(method=random,vco=ner) y\n# constant x1 x2\n", "## 1417."},
        {"pregress(method=random,vco=fb,effects=both) y\n# constant x1 x2\n", "## 1417."},
        {"pregress(method=fixed,inst) y\n# x1 x2\n", "## 1408."},
        {"instruments z\npregress(method=fixed,inst) y\n# x1 x2\n", "## 1409."},
        {"set id = %indiv(t)\npregress(method=fixed,effects=time,group=id) y\n# x1 x2\n", "## 210."},
    };
    for (const Case& c : cases) {
        RunProgramText("panel_refuse", Data(false) + c.statements);
        const std::string out = ProgramOutput("panel_refuse");
        EXPECT_NE(out.find(c.text), std::string::npos) << c.statements << out.substr(out.size() > 600 ? out.size() - 600 : 0);
    }
    // Without any panel layout.
    RunProgramText("panel_refuse", "allocate 20\nset y = t\nset x = t*t\npregress y\n# x\n");
    EXPECT_NE(ProgramOutput("panel_refuse").find("PREGRESS needs BLOCK or GROUP or panel CALENDAR"), std::string::npos);
}

}  // namespace
