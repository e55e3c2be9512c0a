// The evaluator with derivatives: values and partial derivatives of formulas against R
// (gradient_reference.txt, written by gradient_reference.R beside it), and the rules of
// the run itself: which loads carry derivatives, deep formulas, operations outside the
// scalar subset, INTEGER arithmetic as the ordinary evaluator does it.
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "core/matrix.h"
#include "eval/gradient.h"
#include "fixture.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "sources/himemory/himemory.h"

namespace {

class Gradient : public LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        ASSERT_EQ(Run("declare real p1 p2 p3 x\n"), 0) << Output();
        for (const char* name : {"P1", "P2", "P3"})
            cells.push_back(&static_cast<ScalarValue*>(FindSymbolOfType(name, kTypeReal))->real);
    }
    void Set(double a, double b, double c) {
        *cells[0] = a;
        *cells[1] = b;
        *cells[2] = c;
    }
    // The value and gradient of a formula in P1..P3; error holds the number of an error
    // that stopped it.
    struct Result {
        int error = 0;
        Word type = 0;
        double value = MissingValue;
        std::vector<double> gradient;
    };
    Result Differentiate(const std::string& text, std::int64_t n = 3) {
        Result out;
        out.gradient.assign(3, -99.0);
        try {
            CompileResult r;
            if (!CompileExpressionText(kTypeReal, text.c_str(), &r)) {
                out.error = -1;
                return out;
            }
            EvaluateWithGradient(&out.type, r.code, cells.data(), n, out.gradient.data());
            const ValueStackEntry& e = ResultEntry();
            out.value = out.type == kTypeInteger ? static_cast<double>(e.value) : e.Real();
        } catch (const VoskInterrupt& e) {
            out.error = e.code;
        }
        MemResetTemp();
        return out;
    }
    std::vector<double*> cells;
};

void ExpectNear(double got, double want, const std::string& what) {
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(want));
    EXPECT_NEAR(got, want, tolerance) << what;
}

TEST_F(Gradient, ValuesAndDerivativesAgreeWithR) {
    std::ifstream in(VOSK_SOURCE_DIR "/tests/builtins/gradient_reference.txt");
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        const std::size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        std::istringstream fields(line.substr(bar + 3));
        double p[3], value, d[3];
        fields >> p[0] >> p[1] >> p[2] >> value >> d[0] >> d[1] >> d[2];
        Set(p[0], p[1], p[2]);
        const Result r = Differentiate(line.substr(0, bar));
        ASSERT_EQ(r.error, 0) << line;
        ExpectNear(r.value, value, line + " (value)");
        for (int k = 0; k < 3; ++k) ExpectNear(r.gradient[static_cast<std::size_t>(k)], d[k], line + " (d/dP" + std::to_string(k + 1) + ")");
        ++rows;
    }
    EXPECT_GT(rows, 100) << "fixture gradient_reference.txt not found or short";
}

struct Case {
    const char* formula;
    double p[3];
    double value;
    double gradient[3];
};

TEST_F(Gradient, EdgesOfTheRules) {
    const double na = MissingValue;
    const Case cases[] = {
        // A product of two parameters; constants and other variables give nothing.
        {"P1*P2", {2, 5, 0}, 10, {5, 2, 0}},
        {"P1*X+3.0", {2, 5, 0}, 3, {0, 0, 0}},
        // ABS at 0 takes the left slope; x^y at x = 0 (y = 1 has slope 1), and below 0.
        {"ABS(P1)", {0, 0, 0}, 0, {-1, 0, 0}},
        {"P1^P2", {0, 2, 0}, 0, {0, 0, 0}},
        {"P1^P2", {0, 1, 0}, 0, {1, 0, 0}},
        {"P1^P2", {-2, 3, 0}, -8, {12, 0, 0}},
        // The chosen argument of %MAX and %MIN carries its derivative.
        {"%MAX(P1,P2)", {3, 1, 0}, 3, {1, 0, 0}},
        {"%MIN(P1,2*P2)", {3, 1, 0}, 2, {0, 2, 0}},
        // %BOXCOX at lambda 0 is the log, its lambda slope the limit (log x)^2 / 2.
        {"%BOXCOX(P1,P2)", {2, 0, 0}, std::log(2.0), {0.5, 0.5 * std::log(2.0) * std::log(2.0), 0}},
        // %LOGCDF at x = 0 has the x slope phi(0)/Phi(0)/sqrt(v).
        {"%LOGCDF(P1,P2)", {4, 0, 0}, std::log(0.5), {0, 0.3989422804014327, 0}},
        // INTEGER arithmetic as the ordinary evaluator does it: (-2)^3 is -8.
        {"(-2)^3*P1", {1.5, 0, 0}, -12, {-8, 0, 0}},
        // A comparison is flat; a missing operand stays missing.
        {"(P1>P2)*P3", {2, 1, 4}, 4, {0, 0, 1}},
        {"LOG(P1-P2)", {1, 1, 0}, na, {na, na, 0}},
    };
    for (const Case& c : cases) {
        Set(c.p[0], c.p[1], c.p[2]);
        const Result r = Differentiate(c.formula);
        ASSERT_EQ(r.error, 0) << c.formula;
        if (IsValidValue(c.value)) ExpectNear(r.value, c.value, c.formula);
        else EXPECT_FALSE(IsValidValue(r.value)) << c.formula;
        for (int k = 0; k < 3; ++k) {
            if (IsValidValue(c.gradient[k])) ExpectNear(r.gradient[static_cast<std::size_t>(k)], c.gradient[k], c.formula);
            else EXPECT_FALSE(IsValidValue(r.gradient[static_cast<std::size_t>(k)])) << c.formula;
        }
    }
}

TEST_F(Gradient, LoadsCarryDerivativesByAddressOnly) {
    // An element of an array holding a parameter, and an assignment inside the formula:
    // the assigned variable's later read is a plain variable, the assignment's own
    // value keeps the derivative.
    ASSERT_EQ(Run("declare vector v(2)\ncompute v(1)=3.0,v(2)=4.0\n"), 0) << Output();
    auto* v = static_cast<MATRIX*>(FindSymbolOfType("V", kTypeVectorReal));
    ASSERT_NE(v, nullptr);
    cells[2] = static_cast<double*>(v->data) + 1;
    Set(2, 0, 4);
    Result r = Differentiate("V(1)*V(2)*P1");
    ASSERT_EQ(r.error, 0);
    ExpectNear(r.value, 24, "element");
    EXPECT_EQ(r.gradient, (std::vector<double>{12, 0, 6}));
    r = Differentiate("(X=P1*3.0)+X");
    ASSERT_EQ(r.error, 0);
    ExpectNear(r.value, 12, "assignment");
    EXPECT_EQ(r.gradient, (std::vector<double>{3, 0, 0}));
}

TEST_F(Gradient, DeepFormulasAndNoParameters) {
    // 40 nested sums keep 40 entries on the stack at once.
    std::string deep = "P1";
    for (int i = 0; i < 40; ++i) deep = "(P2+" + deep + ")";
    Set(1, 2, 0);
    Result r = Differentiate(deep);
    ASSERT_EQ(r.error, 0);
    ExpectNear(r.value, 81, deep);
    EXPECT_EQ(r.gradient, (std::vector<double>{1, 40, 0}));
    // With no parameters the value comes alone and the gradient is not touched.
    r = Differentiate("P1*P2", 0);
    ASSERT_EQ(r.error, 0);
    ExpectNear(r.value, 2, "no parameters");
    EXPECT_EQ(r.gradient, (std::vector<double>{-99, -99, -99}));
}

TEST_F(Gradient, OperationsOutsideTheScalarSubsetAreRefused) {
    ASSERT_EQ(Run("declare rect m(2,2)\ncompute m=%identity(2)\n"), 0) << Output();
    for (const char* formula : {"%IF(P1>0,P1,P2)", "%DET(M)*P1", "%STRLEN(\"abc\")*P1", "%SIGN(P1)"}) {
        Set(1, 2, 3);
        EXPECT_EQ(Differentiate(formula).error, 910) << formula;
    }
    // A function outside the subset of arguments that are no parameters is a constant.
    const Result r = Differentiate("%SIGN(-2.0)*P1");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.gradient, (std::vector<double>{-1, 0, 0}));
}

TEST_F(Gradient, IntegerDivisionByZeroWarnsAndContinues) {
    Set(1.5, 0, 0);
    const Result r = Differentiate("FLOAT(7/(2-2))+P1");
    ASSERT_EQ(r.error, 0);
    ExpectNear(r.value, 1.5, "division by zero");
    EXPECT_EQ(r.gradient, (std::vector<double>{1, 0, 0}));
    EXPECT_NE(Output().find("1511"), std::string::npos) << Output();
}

}  // namespace
