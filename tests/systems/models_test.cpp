// SUR and NLSYSTEM with their equations or formulas from a model: the model's members give
// the same estimates as the cards or the formula list, SUR leaves the residual covariance
// and the range in the model, and a member of the wrong kind is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../builtins/fixture.h"
#include "app/batch.h"
#include "core/model.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "tests/common/reference_files.h"
#include "tests/linreg/linreg_fixture.h"

namespace {

class SystemModels : public LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        InitializeBatchEngine();
        values = testsupport::ReadReferenceValues(VOSK_SYSTEMS_DIR "/systems_values.txt");
        const auto columns = testsupport::ReadReferenceData(VOSK_SYSTEMS_DIR "/systems_data.csv").columns;
        data = "allocate 50\n";
        for (const char* c : {"y1", "y2", "x1", "x2", "x3", "y3", "y4"}) data += SetLines(c, columns.at(c));
        data += "declare equation eq1 eq2\n"
                "linreg(noprint,define=eq1) y1\n# constant x1 x2\nlinreg(noprint,define=eq2) y2\n# constant x1 x3\n"
                "nonlin a b c\nfrml f3 = y3 - a*exp(b*x1)\nfrml f4 = y4 - c - a*x2\n";
    }
    // Runs the data's program, then makes M of the formulas F3 and F4.
    void FormulaModel() {
        ResetWorkspace(1);
        ASSERT_EQ(Run(data), 0) << Output();
        ASSERT_TRUE(DeclareFormulaModel("M", {"F3", "F4"}));
    }
    static void ExpectClose(const std::vector<double>& got, const std::vector<double>& want, double tol,
                            const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], tol * std::fabs(want[i])) << what << " element " << i;
    }
    std::map<std::string, std::vector<double>> values;
    std::string data;
};

TEST_F(SystemModels, SurTakesTheModelsEquationsAndLeavesItsCovariance) {
    if (values.empty()) GTEST_SKIP() << "reference fixtures missing";
    ResetWorkspace(1);
    ASSERT_EQ(Run(data + "declare model m\ncompute m = eq1 ~ eq2\nsur(noprint,model=m) 2 11 50\n"
                         "declare symmetric cv\ndeclare rect k\ncompute cv = %modelgetvcv(m)\ncompute k = %modelgetcoeffs(m)\n"),
              0)
        << Output();
    // Entries 11 to 50 of the two-step SUR differ from the whole sample's: compare with
    // the cards over the same entries.
    const std::vector<double> beta = ArrayValues("%BETA"), sigma = ArrayValues("%SIGMA");
    ExpectClose(ArrayValues("CV"), sigma, 1e-14, "the model's covariance");
    ExpectClose(ArrayValues("K"), {beta[0], beta[1], beta[2], beta[3], beta[4], beta[5]}, 1e-14, "the model's coefficients");
    const SymbolEntry* e = LookupSymbol("M");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<MODEL*>(e->value)->rangeStart, 11);
    EXPECT_EQ(static_cast<MODEL*>(e->value)->rangeEnd, 50);
    ASSERT_EQ(Run("sur(noprint) 2 11 50\n# eq1\n# eq2\n"), 0) << Output();
    ExpectClose(ArrayValues("%BETA"), beta, 1e-14, "cards");

    // A model of formulas has no linear equations to give SUR.
    FormulaModel();
    EXPECT_NE(Run("sur(model=m) 2\n"), 0);
    EXPECT_NE(Output().find("1311. SUR needs a model of linear equations"), std::string::npos) << Output();
}

TEST_F(SystemModels, NlsystemTakesTheModelsFormulas) {
    if (values.empty()) GTEST_SKIP() << "reference fixtures missing";
    FormulaModel();
    ASSERT_EQ(Run("compute a=1.0, b=0.1, c=0.0\nnlsystem(noprint,model=m,iters=200,cvcrit=1e-10)\n"), 0) << Output();
    ExpectClose(ArrayValues("%BETA"), values.at("nl.beta"), 1e-6, "model of formulas");
    ExpectClose(ArrayValues("%SIGMA"), values.at("nl.sigma"), 1e-6, "model of formulas Sigma");

    ResetWorkspace(1);
    EXPECT_NE(Run(data + "declare model e\ncompute e = eq1 ~ eq2\nnlsystem(model=e) 1 50\n"), 0);
    EXPECT_NE(Output().find("908. EQ1 is an equation: NLSYSTEM takes a model of formulas"), std::string::npos)
        << Output();
}

}  // namespace
