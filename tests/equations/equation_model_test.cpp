// Equations and models in expressions: an equation defined by a regression projected at
// each entry and a model's companion matrix and largest root, against values computed
// once in R (make_equation_fixture.R beside this file writes equation_values.txt); the
// arithmetic of equations; the member functions of models and their limits; regressor
// lists and lag tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/missing.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "core/model.h"
#include "tests/common/value_table.h"
#include "tests/linreg/linreg_fixture.h"

namespace {

using Expected = testsupport::ReferenceArray;

// The arrays are keyed by name. VOSK_EQUATION_FIXTURES has to be a string literal, because the
// compiler joins it to the file name.
std::map<std::string, Expected> ReadFixture() {
    return testsupport::ReadReferenceArrays(VOSK_EQUATION_FIXTURES "/equation_values.txt");
}

// Writes an array literal of the expression language: {1.0, 2.5} becomes ||1,2.5||. Seventeen
// significant digits let a double survive the trip through text unchanged, which the tight
// tolerances below rely on.
std::string VectorLiteral(const std::vector<double>& v) {
    std::string text = "||";
    for (std::size_t i = 0; i < v.size(); ++i) {
        char number[40];
        std::snprintf(number, sizeof number, "%s%.17g", i ? "," : "", v[i]);
        text += number;
    }
    return text + "||";
}

// The data of make_equation_fixture.R as series, and the equations it estimates.
std::string DataProgram() {
    // The vectors only carry the numbers into the program; the SET lines further down copy them
    // into series. Lengths must agree with those ranges: 8 values for x, z and y, 12 for y1 and
    // y2.
    std::string p = "allocate 12\ndeclare vector xv yv zv y1v y2v\n";
    p += "compute xv = " + VectorLiteral({1.0, 2.5, 2.0, 4.0, 3.5, 6.0, 5.5, 8.0}) + "\n";
    p += "compute zv = " + VectorLiteral({3.0, 1.0, 4.0, 1.0, 5.0, 9.0, 2.0, 6.0}) + "\n";
    p += "compute yv = " + VectorLiteral({2.1, 3.9, 6.2, 7.1, 10.5, 14.2, 9.8, 15.1}) + "\n";
    p += "compute y1v = " + VectorLiteral({1.0, 1.4, 0.9, 1.8, 1.2, 2.1, 1.7, 2.6, 1.9, 2.8, 2.2, 3.1}) + "\n";
    p += "compute y2v = " + VectorLiteral({0.5, 0.2, 0.9, 0.4, 1.1, 0.7, 1.3, 0.8, 1.6, 1.0, 1.7, 1.2}) + "\n";
    // The order of these statements fixes the series numbers: x is 1, z 2, y 3, y1 4 and y2 5. The
    // regressor list tests spell out those numbers, so a series created earlier would shift their
    // expected values.
    p += "set x 1 8 = xv(t)\nset z 1 8 = zv(t)\nset y 1 8 = yv(t)\nset y1 1 12 = y1v(t)\nset y2 1 12 = y2v(t)\n";
    // p is given its 8 elements here because a test stores into it one entry at a time, whereas
    // the other arrays are assigned whole.
    p += "declare equation eq e1 e2 ea\ndeclare model m\ndeclare vector p(8) v\ndeclare rectangular c ls\n";
    // Four terms in the order constant, x, z, x{1}; the tests on coefficients, tables and labels
    // depend on that order. The lag has no value at entry 1.
    p += "linreg(define=eq,noprint) y 1 8\n# constant x z x{1}\n";
    p += "linreg(define=e1,noprint) y1\n# constant y1{1} y2{1}\n";
    // Must stay the last regression, since equation 0 and %REGLIST are expected to describe it.
    // Its second lag of y2 gives the model two lags, hence a companion matrix of 2 x 2 = 4 rows.
    p += "linreg(define=e2,noprint) y2\n# y1{1} y2{2}\n";
    return p;
}

// Reads the real member, so it suits REAL variables only; integer results are read through the
// integer member instead. This function hides the type of the same name, which is why the type is
// written ::ScalarValue. The symbol must exist, as the lookup result is used unchecked.
double ScalarValue(const char* name) {
    return static_cast<::ScalarValue*>(LookupSymbol(name)->value)->real;
}

// Points at the variable's own equation, not at a copy, so callers must not reorder or change its
// coefficients. The name must be in the symbol table.
const EQUATION* EquationNamed(const char* name) {
    return static_cast<const EQUATION*>(LookupSymbol(name)->value);
}

// The elements of an INTEGER array variable, in storage order.
std::vector<std::int64_t> Integers(const char* name) {
    const MATRIX* m = static_cast<const MATRIX*>(LookupSymbol(name)->value);
    // An array that is absent or was never dimensioned reads as an empty list, so a test can
    // compare it like any other.
    if (!m || !m->data) return {};
    const auto* d = static_cast<const std::int64_t*>(m->data);
    return std::vector<std::int64_t>(d, d + MATRIX::ElementCount(m));
}

TEST(EquationsAndModels, ProjectionCompanionAndRootAgainstR) {
    const std::map<std::string, Expected> expected = ReadFixture();
    // Stops here if an array is missing, because the at() calls below would otherwise throw. The
    // three are fitted, companion and largest_root.
    ASSERT_EQ(expected.size(), 3u) << "equation_values.txt missing";
    // The projections are stored entry by entry in p, and the model built from e1 and e2 feeds the
    // companion matrix, the largest root and the lag sums.
    const std::string program = DataProgram() +
                                "do i = 1, 8\n  compute p(i) = %eqnprj(eq, i)\nend do\n"
                                "compute r2 = %eqnresid(eq, 2)\n"
                                "compute m = e1 ~ e2\ncompute c = %modelcompanion(m)\n"
                                "compute root = %modellargestroo(m)\ncompute ls = %modellagsums(m)\n";
    // A result of 0 means the program ran through; on failure its captured output is shown.
    ASSERT_EQ(RunProgramText("eqn_r", program), 0) << ProgramOutput("eqn_r");
    // The first entry lacks x{1}: no fitted value there, as R has none.
    const std::vector<double> p = ArrayValues("P");
    const Expected& fitted = expected.at("fitted");
    ASSERT_EQ(p.size(), fitted.values.size());
    EXPECT_FALSE(IsValidValue(p[0]));
    // Starts at index 1, which is entry 2, because index 0 was checked as missing. Both arrays
    // cover all 8 entries, so the indices line up.
    for (std::size_t t = 1; t < p.size(); ++t) EXPECT_NEAR(p[t], fitted.values[t], 1e-10) << "entry " << t + 1;
    // 3.9 is y at entry 2, so the residual is the actual value minus the fitted one.
    EXPECT_NEAR(ScalarValue("R2"), 3.9 - fitted.values[1], 1e-10);

    const std::vector<double> c = ArrayValues("C");
    const Expected& companion = expected.at("companion");
    ASSERT_EQ(c.size(), companion.values.size());
    for (std::size_t k = 0; k < c.size(); ++k) EXPECT_NEAR(c[k], companion.values[k], 1e-10) << k;
    EXPECT_NEAR(ScalarValue("ROOT"), expected.at("largest_root").values[0], 1e-10);
    // Lag sums: the identity minus the coefficients of the dependent variables over all lags.
    const std::vector<double> ls = ArrayValues("LS");
    // One row and one column for each of the two dependent variables. The size is asserted before
    // the four elements are read by index.
    ASSERT_EQ(ls.size(), 4u);
    // Zero-based access to the 4 x 4 matrix stored by columns, so at(0, 2) is element 8. Columns 0
    // and 1 hold the first lags of y1 and y2, columns 2 and 3 their second lags.
    const auto at = [&](int i, int j) { return companion.values[static_cast<std::size_t>(i + 4 * j)]; };
    EXPECT_NEAR(ls[0], 1.0 - at(0, 0) - at(0, 2), 1e-10);
    // Storage is by columns, so ls[1] is row 2, column 1: the effect of y1 in the equation of y2.
    // Off the diagonal the identity adds nothing.
    EXPECT_NEAR(ls[1], -at(1, 0) - at(1, 2), 1e-10);
    EXPECT_NEAR(ls[2], -at(0, 1) - at(0, 3), 1e-10);
    EXPECT_NEAR(ls[3], 1.0 - at(1, 1) - at(1, 3), 1e-10);
}

TEST(EquationsAndModels, ArithmeticMergesTerms) {
    // One program gathers every result, so that each check below only reads a variable. The
    // equation built near the end has lags 1 and 3 of y1 with nothing at lag 2, which tests that
    // the lag polynomial fills the gap with a zero.
    const std::string program = DataProgram() +
                                "declare vector u lp w\ncompute ea = 2.0*eq\ncompute v = %eqncoeffs(ea)\ncompute d2 = %eqndepvar(ea)\n"
                                "compute d1 = %eqndepvar(1.0*eq)\ncompute n = %eqnsize(eq - eq)\n"
                                "compute w = %eqncoeffs(eq - eq)\n"
                                "compute s = %eqnsize(eq + 0.5*eq)\ncompute u = %eqncoeffs(eq + 0.5*eq)\n"
                                "compute xn = %eqndepvar(e1)\n"
                                "compute ea = 2.0*%eqnserieslag(xn,1) + 3.0*%eqnserieslag(xn,3)\n"
                                "compute lp = %eqnlagpoly(ea, xn)\n"
                                "compute n0 = %eqnsize(0)\n";
    ASSERT_EQ(RunProgramText("eqn_arith", program), 0) << ProgramOutput("eqn_arith");
    const EQUATION* eq = EquationNamed("EQ");
    // Asserted because four coefficients are copied through a bare pointer below.
    ASSERT_EQ(eq->termCount, 4);
    // The built equations hold their terms in their own order: compare the sorted values.
    std::vector<double> doubled = ArrayValues("V"), halfAgain = ArrayValues("U"), zero = ArrayValues("W");
    // A copy, so that sorting it does not reorder the terms of the equation itself.
    std::vector<double> own(eq->Coefficients(), eq->Coefficients() + 4);
    ASSERT_EQ(doubled.size(), 4u);
    ASSERT_EQ(halfAgain.size(), 4u);
    ASSERT_EQ(zero.size(), 4u);
    // Sorting pairs the values up correctly because the factors 2.0 and 1.5 are positive and keep
    // the order of the coefficients.
    std::sort(doubled.begin(), doubled.end());
    std::sort(halfAgain.begin(), halfAgain.end());
    std::sort(own.begin(), own.end());
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(doubled[k], 2.0 * own[k]);
        EXPECT_NEAR(halfAgain[k], 1.5 * own[k], 1e-14);  // eq + 0.5*eq merges into four terms
        EXPECT_EQ(zero[k], 0.0);                          // eq - eq keeps them with zero coefficients
    }
    // 2.0*eq has no dependent variable, 1.0*eq keeps it.
    EXPECT_EQ(static_cast<::ScalarValue*>(LookupSymbol("D2")->value)->integer, 0);
    // The dependent variable is reported by its series number, with 0 standing for none.
    EXPECT_EQ(static_cast<::ScalarValue*>(LookupSymbol("D1")->value)->integer, eq->dependent->number);
    EXPECT_EQ(static_cast<::ScalarValue*>(LookupSymbol("N")->value)->integer, 4);
    // Four terms instead of eight: like terms of the two operands were joined.
    EXPECT_EQ(static_cast<::ScalarValue*>(LookupSymbol("S")->value)->integer, 4);
    // 2 y1{1} + 3 y1{3}: the lag polynomial of y1 is (0, 2, 0, 3).
    EXPECT_EQ(ArrayValues("LP"), (std::vector<double>{0.0, 2.0, 0.0, 3.0}));
    // Equation 0 is the last regression: e2 with its two terms.
    EXPECT_EQ(static_cast<::ScalarValue*>(LookupSymbol("N0")->value)->integer, 2);
}

TEST(EquationsAndModels, ModelMembersAndTheirLimits) {
    const std::string base = DataProgram() + "compute m = e1 ~ e2\n";
    // The order of the statements matters. k is taken from a longer temporary model before j
    // measures m itself; poking position 3 of a two-member model then appends, and poking position
    // 1 cuts the model to a single member.
    ASSERT_EQ(RunProgramText("model_ops", base + "compute k = %modelsize(m ~ e1)\ncompute j = %modelsize(m)\n"
                                                 "compute f = %modelfind(m, y2)\ncompute g = %modelfind(m, x)\n"
                                                 "compute m = %modelpoke(m, 3, eq)\ncompute h = %modelsize(m)\n"
                                                 "compute m = %modelpoke(m, 1, eq)\ncompute q = %modelsize(m + m)\n"),
              0)
        << ProgramOutput("model_ops");
    auto integer = [](const char* name) { return static_cast<::ScalarValue*>(LookupSymbol(name)->value)->integer; };
    EXPECT_EQ(integer("K"), 3);  // m ~ e1 is a longer temporary model ...
    EXPECT_EQ(integer("J"), 2);  // ... and the model itself is unchanged
    // The search is by dependent variable and gives a position counted from 1. y2 belongs to the
    // second equation, while x is only a regressor somewhere else and gives 0.
    EXPECT_EQ(integer("F"), 2);
    EXPECT_EQ(integer("G"), 0);
    EXPECT_EQ(integer("H"), 3);
    // m + m joins two one-member models. Had the poke at 1 kept the other members, the sum would
    // have 6.
    EXPECT_EQ(integer("Q"), 2);  // poking member 1 dropped the others
    // A member beyond the one after the last would leave members without equations.
    ASSERT_EQ(RunProgramText("model_poke_far", base + "compute m = %modelpoke(m, 5, eq)\n"), 1);
    // The upper bound is the member count plus one: two members allow up to 3, which would append.
    EXPECT_NE(ProgramOutput("model_poke_far").find("1501. %MODELPOKE = 5 is outside the bounds 0 to 3"), std::string::npos)
        << ProgramOutput("model_poke_far");
    // Reading is stricter than poking: position 3 of a two-member model has no equation to return,
    // although a poke there is allowed.
    ASSERT_EQ(RunProgramText("model_eqn_far", base + "compute ea = %modeleqn(m, 3)\n"), 1);
    EXPECT_NE(ProgramOutput("model_eqn_far").find("803."), std::string::npos) << ProgramOutput("model_eqn_far");
}

TEST(EquationsAndModels, GettersSettersAndErrors) {
    // Each setter returns an equation that is assigned back to ea, so the coefficients, identity
    // flag, variance and residuals build up on one copy of eq.
    const std::string program = DataProgram() +
                                "declare vector xv4 b2 cf\ndeclare vector[string] lb\ndeclare rect[integer] tt\n"
                                "declare symmetric vc(2,2)\ndeclare series rs\n"
                                "compute xv4 = %eqnxvector(eq, 4)\ncompute tt = %eqntable(eq)\n"
                                "compute lb = %eqnreglabels(eq)\n"
                                "compute b2 = ||1.0,2.0,3.0,4.0||\ncompute fv = %eqnvalue(eq, 4, b2)\n"
                                "compute rv = %eqnrvalue(eq, 4, b2)\ncompute ea = eq\n"
                                "compute ea = %eqnsetcoeffs(ea, b2)\ncompute cf = %eqncoeffs(ea)\n"
                                "compute ea = %eqnsetidentity(ea, 5)\ncompute id = %eqngetidentity(ea)\n"
                                "compute ea = %eqnsetvariance(ea, 2.5)\ncompute va = %eqnvariance(ea)\n"
                                "set rs 3 5 = t*10\ncompute ea = %eqnsetresids(ea, rs)\n"
                                "compute m = e1 ~ e2\ncompute vc = ||2.0,0.5|0.5,1.0||\ncompute vc = %modelsetvcv(m, vc)\n"
                                "compute vc = %modelgetvcv(m)\n";
    ASSERT_EQ(RunProgramText("eqn_getset", program), 0) << ProgramOutput("eqn_getset");
    // Terms: constant, x, z, x{1}; at entry 4 they read 1, 4, 1, 2.
    EXPECT_EQ(ArrayValues("XV4"), (std::vector<double>{1.0, 4.0, 1.0, 2.0}));
    // Stored by columns as pairs of series number and lag: the constant is (0,0), x is (1,0), z is
    // (2,0) and x{1} is (1,1).
    EXPECT_EQ(Integers("TT"), (std::vector<std::int64_t>{0, 0, 1, 0, 2, 0, 1, 1}));
    const MATRIX* labels = static_cast<const MATRIX*>(LookupSymbol("LB")->value);
    // Asserted before elements 1 and 3 are read. The indices are zero-based, so they name the
    // second and fourth terms.
    ASSERT_EQ(labels->rows, 4);
    EXPECT_STREQ(static_cast<const StringStorage*>(labels->data)[1].text, "X");
    EXPECT_STREQ(static_cast<const StringStorage*>(labels->data)[3].text, "X{1}");
    // The given coefficients replace the estimated ones: 1 + 8 + 3 + 8 = 20.
    EXPECT_DOUBLE_EQ(ScalarValue("FV"), 1.0 + 2.0 * 4.0 + 3.0 * 1.0 + 4.0 * 2.0);
    // 7.1 is y at entry 4, so the residual is 7.1 - 20 = -12.9.
    EXPECT_DOUBLE_EQ(ScalarValue("RV"), 7.1 - 20.0);
    EXPECT_EQ(ArrayValues("CF"), (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    // Set with 5 but read back as 1: the flag does not keep the number it was given.
    EXPECT_EQ(static_cast<::ScalarValue*>(LookupSymbol("ID")->value)->integer, 1);
    EXPECT_DOUBLE_EQ(ScalarValue("VA"), 2.5);
    const EQUATION* ea = EquationNamed("EA");
    // Asserted because the series is handed on to SeriesDefinedRange below.
    ASSERT_NE(ea->ownSeries, nullptr);
    Entry first = 0, last = 0;
    SeriesDefinedRange(ea->ownSeries, first, last);
    // rs was set only on entries 3 to 5, and the equation's residual series has to show the same
    // range.
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 5);
    // A symmetric matrix keeps only its lower triangle, so the 2 x 2 matrix comes back as three
    // values: (1,1), (2,1), (2,2). The program's last statement reads them from the model, not
    // from the setter's result.
    EXPECT_EQ(ArrayValues("VC"), (std::vector<double>{2.0, 0.5, 1.0}));
    EXPECT_EQ(EquationNamed("EQ")->termCount, 4);  // the copy was changed, not the original

    struct Case {
        const char* program;
        const char* shown;
    };
    // In order: equation 0 before any regression, an equation declared but never defined, two
    // coefficients for an equation of four terms, and a lag polynomial of a term with lag -1.
    const Case errors[] = {
        {"compute n = %eqnsize(0)\n", "1401."},  // no regression yet
        {"declare equation q\ncompute n = %eqnsize(q)\n", "803."},
        {"declare vector b(2)\ncompute r = %eqnvalue(eq, 4, b)\n", "605."},
        {"compute ea = %eqnserieslag(1, -1)\ndeclare vector lp\ncompute lp = %eqnlagpoly(ea, 1)\n", "1512."},
    };
    for (const Case& c : errors) {
        // The first case must run without the data program, whose regressions would give equation
        // 0 a meaning. It also counts on RunProgramText not carrying over the last regression of
        // an earlier program. The conversion to std::string makes this compare characters, not
        // pointers.
        const std::string text = std::string(c.shown) == "1401." ? c.program : DataProgram() + c.program;
        ASSERT_EQ(RunProgramText("eqn_error", text), 1) << c.program;
        EXPECT_NE(ProgramOutput("eqn_error").find(c.shown), std::string::npos) << c.program << ProgramOutput("eqn_error");
    }
}

TEST(RegressorLists, BuildCountExpandAndSearch) {
    // The data program makes the series x, z, y, y1, y2: numbers 1 to 5.
    const std::string program = DataProgram() +
                                "declare vector[integer] a b c d e f g h k2\n"
                                "declare rect[integer] tb t2 t3 t4\n"
                                "compute a = %rladdlag(%rlempty(), 5, 2)\ncompute na = %rlcount(a)\n"
                                "compute tb = ||5,5|0,1||\ncompute b = %rlfromtable(tb)\n"
                                "compute c = ||5,-32763,1,-32766,3,-32764||\ncompute t2 = %tablefromrl(c)\n"
                                "compute nc = %rlcount(c)\n"
                                "compute f1 = %tablefind(tb, 5, 1)\ncompute f0 = %tablefind(tb, 5, 2)\n"
                                "compute k2 = ||3,0,1||\ncompute t3 = %tableextract(tb, k2)\n"
                                "compute d = %tablefindmiss(tb, tb)\ncompute e = %tablefindall(t2, tb)\n"
                                "compute t4 = %tablemerge(tb, t2)\ncompute g = %tablefindlags(t4, 5)\n"
                                "compute h = %rlfromeqn(eq)\ncompute f = %reglist()\n"
                                "compute v1 = %rlverify(c)\ncompute k2 = ||5,-32763,1||\ncompute v2 = %rlverify(k2)\n"
                                "compute k2 = ||-32763,1,-32764||\ncompute v3 = %rlverify(k2)\n"
                                "compute k2 = ||1,-32766,3,4,-32763,0,-32766,2,-32764||\ncompute v4 = %rlverify(k2)\n";
    ASSERT_EQ(RunProgramText("reglists", program), 0) << ProgramOutput("reglists");
    auto integer = [](const char* name) { return static_cast<::ScalarValue*>(LookupSymbol(name)->value)->integer; };
    using V = std::vector<std::int64_t>;
    // -32763 and -32764 enclose the lags that follow a series number, so this is series 5 at lag
    // 2.
    EXPECT_EQ(Integers("A"), (V{5, -32763, 2, -32764}));
    // The enclosing marks are not regressors, so four stored numbers count as one.
    EXPECT_EQ(integer("NA"), 1);
    // Lag 0 is written as the bare series number; only the second column of the table needs
    // braces.
    EXPECT_EQ(Integers("B"), (V{5, 5, -32763, 1, -32764}));
    EXPECT_EQ(Integers("T2"), (V{5, 1, 5, 2, 5, 3}));
    // -32766 joins the ends of a range, so lags 1 to 3 count as three regressors, the same three
    // that T2 spells out.
    EXPECT_EQ(integer("NC"), 3);
    // Columns are counted from 1, and 0 below means the pair is not in the table.
    EXPECT_EQ(integer("F1"), 2);
    EXPECT_EQ(integer("F0"), 0);
    EXPECT_EQ(Integers("T3"), (V{5, 0}));  // numbers outside the table are skipped
    // A table compared with itself misses nothing, and the empty result reads back as an empty
    // list.
    EXPECT_EQ(Integers("D"), V{});
    // The shared pair (5,1) is column 1 of t2 and column 2 of tb, so the position refers to the
    // first argument.
    EXPECT_EQ(Integers("E"), (V{1}));
    // Two columns and three columns merge into four, since (5,1) occurs in both.
    EXPECT_EQ(Integers("T4"), (V{5, 0, 5, 1, 5, 2, 5, 3}));
    EXPECT_EQ(Integers("G"), (V{0, 1, 2, 3}));
    EXPECT_EQ(Integers("H"), (V{0, 1, 2, 1, -32763, 1, -32764}));  // constant x z x{1}
    EXPECT_EQ(Integers("F"), (V{4, -32763, 1, -32764, 5, -32763, 2, -32764}));  // y1{1} y2{2}
    EXPECT_EQ(integer("V1"), 1);
    EXPECT_EQ(integer("V2"), 0);  // a brace left open
    EXPECT_EQ(integer("V3"), 0);  // a brace with no series before it
    // A range is accepted outside braces too, between series numbers: 1 to 3, then series 4 with
    // lags 0 to 2.
    EXPECT_EQ(integer("V4"), 1);
    // A lag table has two rows.
    ASSERT_EQ(RunProgramText("lagtable_rows", "declare rect[integer] tb(3,2)\ncompute n = %tablefind(tb, 1, 0)\n"), 1);
    // Three rows cannot be read as pairs of series and lag, so the table is refused before any
    // search.
    EXPECT_NE(ProgramOutput("lagtable_rows").find("1513. A lag table must have 2 rows, not 3"), std::string::npos)
        << ProgramOutput("lagtable_rows");
}

TEST(RegressorLists, InstrumentsReadInOrder) {
    // x is the entry number and z its square, so every expected value can be worked out by hand
    // from the entry.
    ASSERT_EQ(RunProgramText("instruments", "allocate 10\nset x = t\nset z = t*t\ninstruments constant x z{1}\n"
                                            "declare vector v w\ndeclare rect[integer] tt\ndeclare vector[integer] ll\n"
                                            "compute v = %instxvector(3)\ncompute tt = %insttable()\n"
                                            "compute ll = %instlist()\ncompute w = %instxvector(1)\n"),
              0)
        << ProgramOutput("instruments");
    EXPECT_EQ(ArrayValues("V"), (std::vector<double>{1.0, 3.0, 4.0}));  // constant, x, z{1} at entry 3
    // A lag reaching before the data reads as 0 here, not as a missing value.
    EXPECT_EQ(ArrayValues("W"), (std::vector<double>{1.0, 1.0, 0.0}));  // z{1} has no value at entry 1
    EXPECT_EQ(Integers("TT"), (std::vector<std::int64_t>{0, 0, 1, 0, 2, 1}));
    // The same three instruments as in the table, written as a list with the lag of z in braces.
    EXPECT_EQ(Integers("LL"), (std::vector<std::int64_t>{0, 1, 2, -32763, 1, -32764}));
    // This program gives no instruments, so the list set by the program above must not survive
    // into it.
    ASSERT_EQ(RunProgramText("no_instruments", "declare vector v\ncompute v = %instxvector(3)\n"), 1);
    EXPECT_NE(ProgramOutput("no_instruments").find("1408."), std::string::npos) << ProgramOutput("no_instruments");
}

}  // namespace
