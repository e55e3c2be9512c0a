// Operators on whole real arrays run through COMPUTE: every operand shape (vector,
// rectangular, packed symmetric, packed lower triangular, transposed view) against values
// computed once in R (make_array_fixture.R beside this file writes array_values.txt), the
// shapes of results, assignments whose target is an operand, and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/msgfile.h"
#include "eval/evaluator.h"
#include "eval/views.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "sources/himemory/himemory.h"
#include "tests/builtins/fixture.h"
#include "tests/common/value_table.h"

namespace {

using Expected = testsupport::ReferenceArray;

// Runs array expressions as program text and compares the results with reference values read from
// a fixture file, keyed by case name. The test class declares a common set of operands before each
// test; a test then assigns to R, X or CZ and reads the array back through the symbol table. Real
// arrays are read through a value descriptor, which hides how they are stored, so one comparison
// serves the packed, symmetric and rectangular shapes. Other tests look at the storage shape of a
// result, the error numbers and messages, complex arrays, lists and large powers.
std::map<std::string, Expected> ReadFixture() {
    return testsupport::ReadReferenceArrays(VOSK_ARRAY_FIXTURES "/array_values.txt");
}

// The operands, as make_array_fixture.R defines them.
const char* const kOperands =
    "DECLARE RECTANGULAR A(2,3) A2(2,3) B(3,2) Q(3,3) D(3,3) R X\n"
    "DECLARE SYMMETRIC S(3,3) G(3,3)\n"
    "DECLARE PACKED L(3,3)\n"
    "DECLARE VECTOR V(3) DV(3)\n"
    "COMPUTE A = ||1.0,2.0,3.0|4.0,5.0,6.0||\n"
    "COMPUTE A2 = ||0.5,-1.0,2.0|3.0,0.25,-2.0||\n"
    "COMPUTE B = ||1.0,0.0|2.0,1.0|0.0,3.0||\n"
    "COMPUTE S = ||4.0,1.0,2.0|1.0,3.0,0.0|2.0,0.0,5.0||\n"
    "COMPUTE Q = ||2.0,1.0,0.5|0.5,3.0,1.0|1.0,0.25,4.0||\n"
    "COMPUTE L = ||2.0,0.0,0.0|1.0,3.0,0.0|4.0,-1.0,5.0||\n"
    "COMPUTE G = ||1.0,1.0,0.0|1.0,1.0,0.0|0.0,0.0,2.0||\n"
    "COMPUTE D = ||1.0,2.0,3.0|2.0,4.0,6.0|0.0,1.0,1.0||\n"
    "COMPUTE V = ||1.0,2.0,3.0||\n"
    "COMPUTE DV = ||2.0,4.0,0.5||\n";

class ArrayOps : public LanguageTest {
protected:
    // The base class is set up first because Run depends on it. A failure here is fatal, so a test
    // body does not start with operands missing.
    void SetUp() override {
        LanguageTest::SetUp();
        ASSERT_EQ(Run(kOperands), 0) << Output();
    }
    // The elements of a named array as rows x columns, column by column.
    static Expected Values(const char* name) {
        // Neither the lookup nor the cast is checked: the name must be declared, and as an array
        // of reals.
        MATRIX* m = static_cast<MATRIX*>(LookupSymbol(name)->value);
        ValueDescriptor v;
        ReadValueDescriptor(m, v);
        Expected e;
        e.rows = static_cast<long>(v.rows);
        e.columns = static_cast<long>(v.columns);
        // The column loop is the outer one, to match the order of the fixture. A, entered by rows
        // as 1 2 3 and 4 5 6, comes out as 1, 4, 2, 5, 3, 6. For packed shapes the full rectangle
        // is listed, so the 3 x 3 L gives nine values.
        for (std::int64_t j = 0; j < v.columns; ++j)
            for (std::int64_t i = 0; i < v.rows; ++i) e.values.push_back(*ViewElement(v, i, j));
        return e;
    }
    // The dimensions are asserted first, so the loop does not index past the values read. The
    // tolerance is absolute near zero and relative for large values: 1e-12 for an expected 0,
    // 1e-10 for an expected 99.
    static void ExpectNear(const Expected& got, const Expected& want, const std::string& what) {
        ASSERT_EQ(got.rows, want.rows) << what;
        ASSERT_EQ(got.columns, want.columns) << what;
        for (std::size_t k = 0; k < want.values.size(); ++k)
            EXPECT_NEAR(got.values[k], want.values[k], 1e-12 * (1.0 + std::fabs(want.values[k]))) << what << " at " << k;
    }
    // The shape of the array an expression gives.
    static int ShapeOf(const std::string& expression) {
        // Clears what earlier runs left on the source stack, so that the compiler reads this
        // expression and nothing else.
        TheSourceStack().Clear();
        TheSourceStack().Push(std::make_unique<StringSource>(expression, "expr"), 0);
        const CompileResult r = CompileExpression(CompileContext::General, 0, *TheSourceStack().Top());
        Word type = 0;
        EvaluateExpression(&type, r.code);
        // The shape is taken from the result entry straight after evaluation. Once assigned to a
        // declared array such as R, the values would take on the storage of that target and the
        // shape of the result would no longer show.
        return ResultEntry().Pointer<MATRIX>()->shape;
    }
};

TEST_F(ArrayOps, ValuesAgainstR) {
    const std::map<std::string, Expected> expected = ReadFixture();
    ASSERT_FALSE(expected.empty()) << "array_values.txt missing";
    // The first text is the key in the fixture file, the second the expression. For example
    // prod_rect, A*B, has rows 5 11 and 14 23, compared as 5, 14, 11, 23.
    const std::pair<const char*, const char*> cases[] = {
        {"sum_rect", "A + A2"},
        {"sum_transposed", "TR(B) + A"},
        {"diff_sym_rect", "S - Q"},
        {"sum_sym", "S + S"},
        {"sum_lower_sym", "L + S"},
        {"sum_column_row", "V + TR(V)"},
        {"mul_elements", "A .* A2"},
        {"div_elements", "A ./ A2"},
        {"mul_elements_transposed", "TR(A) .* B"},
        {"div_lower_rect", "L ./ Q"},
        {"scale_sym", "2.0*S"},
        {"sym_minus_s", "S - 1.0"},
        {"s_minus_lower", "1.0 - L"},
        {"lower_times_s", "L*2.0"},
        {"rect_over_s", "A/4.0"},
        {"transposed_plus_s", "TR(A) + 1.0"},
        {"rect_power_s", "A .^ 2.0"},
        {"lower_power_s", "L .^ 2.0"},
        {"prod_rect", "A*B"},
        {"prod_transposed", "TR(B)*TR(A)"},
        {"prod_sym_lower", "S*L"},
        {"prod_lower_vector", "L*V"},
        {"prod_sym_vector", "S*V"},
        {"prod_outer_self", "A*TR(A)"},
        {"prod_inner_self", "TR(A)*A"},
        {"prod_vector_outer", "V*TR(V)"},
        {"prod_vector_inner", "TR(V)*V"},
        {"prod_rect_sym", "Q*S"},
        {"prod_transposed_lower", "TR(Q)*L"},
        {"innerxx", "%INNERXX(A)"},
        {"outerxx", "%OUTERXX(A)"},
        {"dmult", "%DMULT(Q,DV)"},
        {"ddivide", "%DDIVIDE(Q,DV)"},
        {"sym_pow0", "S^0"},
        {"sym_pow1", "S^1"},
        {"sym_pow3", "S^3"},
        {"sym_inv", "S^-1"},
        {"sym_inv2", "S^-2"},
        {"rect_pow3", "Q^3"},
        {"rect_inv", "Q^-1"},
        {"rect_inv2", "Q^-2"},
        {"lower_pow3", "L^3"},
        {"lower_inv", "L^-1"},
        {"lower_inv2", "L^-2"},
        {"singular_inv", "G^-1"},
        {"singular_inv2", "G^-2"},
        {"side_by_side", "A ~ TR(B)"},
        {"stacked", "A ~~ TR(B)"},
        {"block_diagonal", "A ~\\ S"},
        {"vector_beside_sym", "V ~ S"},
        {"row_over_rect", "TR(V) ~~ A"},
        {"sym_over_lower", "S ~~ L"},
        {"equal_s", "A == 2.0"},
        {"ge_s", "A >= 3.0"},
        {"le_s", "A <= 3.0"},
        {"sym_ge_s", "S >= 2.0"},
    };
    for (const auto& [name, expression] : cases) {
        SCOPED_TRACE(std::string(name) + ": " + expression);
        // R is declared without dimensions and takes those of each result in turn, such as 2 x 2
        // for A*B and 3 x 3 for TR(A)*A.
        ASSERT_EQ(Run(std::string("COMPUTE R = ") + expression + "\n"), 0) << Output();
        // Checked before the lookup below, where at() would throw on a key missing from the
        // fixture.
        ASSERT_TRUE(expected.count(name));
        ExpectNear(Values("R"), expected.at(name), name);
    }
}

TEST_F(ArrayOps, TargetThatIsAnOperand) {
    // The result must not be written over an operand while it is still read.
    const std::map<std::string, Expected> expected = ReadFixture();
    const std::pair<const char*, const char*> cases[] = {
        {"alias_x_times_y", "X = X*S"},
        {"alias_y_times_x", "X = S*X"},
        {"alias_x_times_x", "X = X*X"},
        {"alias_x_plus_x", "X = X + X"},
    };
    for (const auto& [name, assignment] : cases) {
        SCOPED_TRACE(assignment);
        // X is set to Q again for each case, since the previous assignment has overwritten it.
        ASSERT_EQ(Run(std::string("COMPUTE X = Q\nCOMPUTE ") + assignment + "\n"), 0) << Output();
        ExpectNear(Values("X"), expected.at(name), name);
    }
    // A transposed view of the target itself.
    ASSERT_EQ(Run("COMPUTE X = Q\nCOMPUTE X = TR(X) + X\n"), 0) << Output();
    // Q is still unchanged and gives the expected sums: for row 1, column 2 it is 1.0 + 0.5 = 1.5.
    // Written in place, column by column, the element at row 2, column 1 would already be 1.5 when
    // read for this sum, which would give 2.5.
    const Expected x = Values("X"), q = Values("Q");
    for (long i = 0; i < 3; ++i)
        for (long j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(x.values[i + 3 * j], q.values[i + 3 * j] + q.values[j + 3 * i]);
}

TEST_F(ArrayOps, ResultShapes) {
    // A result keeps a compact shape where the operation preserves it. L*2.0 stays lower
    // triangular, but L + 1.0 puts ones above the diagonal and has to be rectangular. A product of
    // an array with its own transpose is recognised as symmetric, whereas A*B is not.
    const std::pair<const char*, int> cases[] = {
        {"S + S", kViewSymmetric},        {"S + Q", kViewRectangular},  {"L .* L", kViewPackedLower},
        {"V + V", kViewVector},           {"L*2.0", kViewPackedLower},  {"L + 1.0", kViewRectangular},
        {"A*TR(A)", kViewSymmetric},      {"TR(A)*A", kViewSymmetric},  {"A*B", kViewRectangular},
        {"%INNERXX(A)", kViewSymmetric},  {"S^-1", kViewSymmetric},     {"L^2", kViewPackedLower},
        {"V ~ V", kViewRectangular},      {"A ~\\ S", kViewRectangular}, {"S >= 2.0", kViewSymmetric},
    };
    for (const auto& [expression, shape] : cases) EXPECT_EQ(ShapeOf(expression), shape) << expression;
    // TR of a named array shows its storage: the array itself is not changed.
    ASSERT_EQ(Run("COMPUTE X = TR(A)\n"), 0) << Output();
    EXPECT_EQ(Values("X").rows, 3);
    // The transposition belongs to the view made for the expression. Were the flag set on A
    // itself, later statements would read A as 3 x 2.
    EXPECT_EQ(static_cast<MATRIX*>(LookupSymbol("A")->value)->transposed, 0);
}

TEST_F(ArrayOps, MismatchesAndSingularMatrices) {
    struct Case {
        const char* program;
        // What Run returns: 0 when the program finishes, even if it printed a warning.
        int error;
        const char* shown;
    };
    // Singular matrices take two paths. D is rectangular, its second row twice its first, and its
    // inverse stops with error 614. G is symmetric with two equal rows, and its inverse gives a
    // warning and goes on. In the %DMULT case B has two columns, so a vector of three elements
    // does not fit.
    const Case cases[] = {
        {"COMPUTE R = A + B\n", 621, "621. The operands of + do not fit: A is 2 x 3 and B is 3 x 2; they need the same dimensions"},
        {"COMPUTE R = A + V\n", 621, "621. The operands of + do not fit: A is 2 x 3 and V is 3 x 1"},
        {"COMPUTE R = A*A\n", 621, "A is 2 x 3 and A is 2 x 3; the columns of the first (3) must equal the rows of the second (2)"},
        {"COMPUTE R = A ~ S\n", 621, "621. The operands of ~ do not fit: A is 2 x 3 and S is 3 x 3; side by side they need the same number of rows"},
        {"COMPUTE R = A ~~ S\n", 0, ""},
        {"COMPUTE R = A ~~ B\n", 621, "621. The operands of ~~ do not fit: A is 2 x 3 and B is 3 x 2; stacked they need the same number of columns"},
        {"COMPUTE R = %DMULT(B,DV)\n", 602, "602. Array %DMULT has dimensions 3 x 1, cannot be used as 2 x 1"},
        {"COMPUTE R = A^2\n", 603, "603. Array of 2 x 3 given to ^ or **, which needs NxN"},
        {"COMPUTE R = D^-1\n", 614, "614. The matrix is singular"},
        {"COMPUTE R = G^-1\n", 0, "Warning 614"},
        {"DECLARE RECTANGULAR U\nCOMPUTE R = U + U\n", 601, "601."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.program), c.error) << c.program << Output();
        EXPECT_NE(Output().find(c.shown), std::string::npos) << c.program << Output();
    }
    // A regular symmetric matrix that is not positive definite is inverted without a warning.
    EXPECT_EQ(Run("DECLARE SYMMETRIC S2(2,2)\nCOMPUTE S2 = ||0.0,1.0|1.0,0.0||\nCOMPUTE R = S2^-1\n"), 0);
    // The cases above have printed 614, so this check relies on Output holding the text of the
    // last run alone.
    EXPECT_EQ(Output().find("614"), std::string::npos) << Output();
    // The matrix swaps two coordinates and is its own inverse. Its determinant is -1, so a method
    // limited to positive definite matrices could not have handled it.
    EXPECT_EQ(Values("R").values, (std::vector<double>{0.0, 1.0, 1.0, 0.0}));
}

TEST_F(ArrayOps, ComplexArraysAgainstR) {
    const std::map<std::string, Expected> expected = ReadFixture();
    ASSERT_EQ(Run("DECLARE RECT[COMPLEX] CX(2,2) CY(2,2) CZ\nDECLARE COMPLEX Z\n"), 0) << Output();
    // Gives direct access to the complex elements, so the operands can be filled without going
    // through the language. The name must belong to a declared complex array.
    auto data = [](const char* name) {
        return static_cast<std::complex<double>*>(static_cast<MATRIX*>(LookupSymbol(name)->value)->data);
    };
    const std::complex<double> x[] = {{1, 2}, {0, 1}, {3, -1}, {2, 0}}, y[] = {{2, -1}, {4, 0}, {1, 1}, {-1, 3}};
    // Four elements fill the 2 x 2 storage exactly, so CX and CY need the dimensions given in the
    // declaration above.
    std::copy(x, x + 4, data("CX"));
    std::copy(y, y + 4, data("CY"));
    static_cast<ScalarValue*>(LookupSymbol("Z")->value)->complex = {0.5, 2.0};
    MATRIX* cy = static_cast<MATRIX*>(LookupSymbol("CY")->value);
    const struct {
        const char* name;
        const char* expression;
        bool transposeRight;  // CY shown as a transposed view of its storage
    } cases[] = {
        {"complex_sum", "CX + CY", false},          {"complex_diff", "CX - CY", false},
        {"complex_sum_transposed", "CX + CY", true}, {"complex_scale_left", "Z*CX", false},
        {"complex_scale_right", "CX*Z", false},     {"complex_divide", "CX/Z", false},
        {"complex_product", "CX*CY", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set on the array itself, so that CY in the expression is read as a
        // transposed view. It is cleared after the run, because the next case and the remaining
        // statements expect CY as stored.
        cy->transposed = c.transposeRight ? 1 : 0;
        ASSERT_EQ(Run(std::string("COMPUTE CZ = ") + c.expression + "\n"), 0) << Output();
        cy->transposed = 0;
        const Expected& want = expected.at(c.name);
        MATRIX* z = static_cast<MATRIX*>(LookupSymbol("CZ")->value);
        ASSERT_EQ(z->rows, want.rows);
        // The fixture keeps a complex number as two reals side by side, so a 2 x 2 complex result
        // is listed there as 2 x 4.
        ASSERT_EQ(2 * z->columns, want.columns);
        // The standard lets an array of std::complex be read as doubles, real part before
        // imaginary. The first element of CX + CY is (1+2i) + (2-i) = 3+i, so got[0] is 3 and
        // got[1] is 1.
        const double* got = static_cast<const double*>(z->data);
        for (std::size_t k = 0; k < want.values.size(); ++k) EXPECT_NEAR(got[k], want.values[k], 1e-12) << k;
    }
    // Dimensions that do not agree; a division by zero scales by an infinite real part.
    EXPECT_EQ(Run("DECLARE RECT[COMPLEX] CW(2,3)\nCOMPUTE CZ = CX + CW\n"), 621) << Output();
    EXPECT_NE(Output().find("621. The operands of + do not fit: CX is 2 x 2 and CW is 2 x 3"), std::string::npos);
    EXPECT_EQ(Run("COMPUTE CZ = CW*CX\n"), 621) << Output();
    // Dividing by a complex zero is not an error: the program runs to its end and the infinity
    // appears in the result.
    static_cast<ScalarValue*>(LookupSymbol("Z")->value)->complex = {0.0, 0.0};
    ASSERT_EQ(Run("COMPUTE CZ = CX/Z\n"), 0) << Output();
    EXPECT_TRUE(std::isinf(data("CZ")[0].real()));
}

TEST_F(ArrayOps, ListsJoinAndAssign) {
    ASSERT_EQ(Run("DECLARE LIST[STRING] LS LT\nDECLARE LIST[REAL] LR\n"
                  "COMPUTE LS = LS + \"first\"\nCOMPUTE LT = LS + \"second\"\nCOMPUTE LT = LT + LS\n"
                  "COMPUTE LR = LR + 2\n"),
              0)
        << Output();
    LIST* lt = static_cast<LIST*>(LookupSymbol("LT")->value);
    // Adding a value appends it and adding a list appends its elements: LT goes from first, second
    // to first, second, first. The count is asserted before the elements are read.
    ASSERT_EQ(lt->Count(), 3);
    const char* const texts[] = {"first", "second", "first"};
    // ElementAt counts from 1, hence k + 1.
    for (int k = 0; k < 3; ++k) EXPECT_STREQ(static_cast<StringStorage*>(LIST::ElementAt(lt, k + 1))->text, texts[k]);
    LIST* lr = static_cast<LIST*>(LookupSymbol("LR")->value);
    ASSERT_EQ(lr->Count(), 1);
    EXPECT_EQ(*static_cast<double*>(LIST::ElementAt(lr, 1)), 2.0);  // the INTEGER joins as a REAL
    // The left list is copied, not changed; lists of different element types do not combine.
    EXPECT_EQ(static_cast<LIST*>(LookupSymbol("LS")->value)->Count(), 1);
    // LT holds strings and LR reals, so the join ends with error 122.
    EXPECT_EQ(Run("COMPUTE LT = LT + LR\n"), 122) << Output();
}

TEST_F(ArrayOps, ListsAndVectorsAssignEachOther) {
    // Both directions carry the elements over (the target is never left as it was).
    ASSERT_EQ(Run("DECLARE LIST[REAL] LR\nCOMPUTE LR = V\nCOMPUTE LR(3) = 7.5\nCOMPUTE DV = LR\n"), 0) << Output();
    // DV began as 2, 4, 0.5, so these values can only have come through the list: 1 and 2 from V,
    // and 7.5 from the element changed on the way.
    EXPECT_EQ(Values("DV").values, (std::vector<double>{1.0, 2.0, 7.5}));
}

TEST_F(ArrayOps, PowersOfLargeExponentsEnd) {
    // Powers are taken by squaring: a huge exponent costs a few dozen products.
    ASSERT_EQ(Run("COMPUTE X = ||1.0,1.0|0.0,1.0||\nCOMPUTE X = X^1000000000000\n"), 0) << Output();
    // The n-th power of this matrix has n at row 1, column 2, which is index 2 when counted by
    // columns. 1e12 lies below 2 to the 53rd, so a double holds it and the smaller powers on the
    // way exactly.
    EXPECT_DOUBLE_EQ(Values("X").values[2], 1e12);
}

}  // namespace
