/*
 * Checks formula code generation and the model operations built on linear equations. The formula
 * tests build code from terms and coefficients and run it through a small interpreter, so they
 * compare computed values as well as individual code words. The model tests start from a
 * two-equation system with known coefficients, from which the expected lag sums, companion matrix
 * and coefficient layouts can be worked out by hand. They also pin the error numbers for refused
 * requests, and when a member is copied or stored as it is.
 */
#include <bit>
#include <cmath>
#include <vector>

#include "core/frml.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/termacc.h"
#include "support.h"

using namespace objtest;

namespace {

// A reader of the opcodes the formula builder writes: a small stack machine over the
// stand-in series, at one entry.
double RunLinearCode(const std::uint64_t* code, std::int64_t entry, bool* understood) {
    *understood = true;
    // A stack slot has no type tag: the opcode decides which of the three fields is read, and the
    // others may hold stale values.
    struct Value {
        double real = 0;
        std::int64_t integer = 0;
        const void* pointer = nullptr;
    };
    std::vector<Value> stack;
    // Word 0 is the length of the whole block in words, header included. Execution starts at word
    // 4, after the header, and p must land exactly on the length when opcode 0 ends the run.
    std::uint64_t length = code[0];
    for (std::uint64_t p = 4; p < length;) {
        const std::uint32_t op = static_cast<std::uint32_t>(code[p++]);
        switch (op) {
        case 19:
        case 20:
            break;
        case 3:
            stack.push_back({std::bit_cast<double>(code[p++]), 0, nullptr});
            break;
        case 4:
            stack.push_back({0, static_cast<std::int64_t>(code[p++]), nullptr});
            break;
        // Takes two words, the series address and a type word. An unexpected type word clears the
        // flag but does not stop the run, so callers must check understood along with the value.
        case 6: {
            Value v;
            v.pointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(code[p++]));
            if (code[p++] != 22) *understood = false;
            stack.push_back(v);
            break;
        }
        // Turns a lag into an entry number: at entry 4 a lag of 1 becomes 3.
        case 501:
            stack.back().integer = entry - stack.back().integer;
            break;
        case 571: {
            const std::int64_t at = stack.back().integer;
            stack.pop_back();
            const auto* s = static_cast<const SERIES*>(stack.back().pointer);
            stack.back().pointer = SeriesEntryAddress(s, at);
            break;
        }
        // A null address, as for an entry outside the series, loads as missing. The arithmetic
        // below has no special case for it, so the result depends on MissingValue surviving plain
        // * and +.
        case 564:
            stack.back().real = stack.back().pointer ? *static_cast<const double*>(stack.back().pointer) : MissingValue;
            break;
        // The right operand is popped and the result overwrites the left one, so each operation
        // shortens the stack by one.
        case 452:
        case 430: {
            const double b = stack.back().real;
            stack.pop_back();
            stack.back().real = op == 452 ? stack.back().real * b : stack.back().real + b;
            break;
        }
        case 0:
            if (p != length || stack.size() != 1) *understood = false;
            return stack.empty() ? MissingValue : stack.back().real;
        // An unknown opcode has an unknown number of operand words, so the run can't skip it and
        // go on.
        default:
            *understood = false;
            return MissingValue;
        }
    }
    *understood = false;
    return MissingValue;
}

class Formulas : public ObjectsTest {};

TEST_F(Formulas, CodePreparesKindAndFirstWord) {
    EXPECT_EQ(FRML::Code(nullptr), nullptr);
    FRML* f = NewFRML(kPoolCurrentTemp);
    f->SetName("F1");
    EXPECT_EQ(RaisedBy([&] { FRML::Code(f); }), 903);
    EXPECT_NE(Captured().find("NOFRML F1"), std::string::npos);
    // Of these six words FRML::Code is expected to change two: word 2 from 0 to 2 and word 4 from
    // 19 to 20.
    const std::uint64_t block[6] = {6, 77, 0, 88, 19, 0};
    FRML::SetCode(f, block);
    std::uint64_t* code = FRML::Code(f);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code[2], 2u);
    EXPECT_EQ(code[4], 20u);
    EXPECT_EQ(code[1], 77u);  // the compiler's words are left alone
    EXPECT_EQ(code[3], 88u);
}

TEST_F(Formulas, BuildLinearWritesTheSumOfCoefficientTimesTerm) {
    SERIES* x1 = MakeSeries(1, 1, {1, 2, 3, 4, 5});
    SERIES* x2 = MakeSeries(2, 1, {10, 20, 30, 40, 50});
    SERIES* c = MakeSeries(0);
    FRML* f = NewFRML(kPoolPermanent);
    const EquationTerm terms[3] = {{TermRef::Series(x1), 0}, {TermRef::Series(x2), 1}, {TermRef::Series(c), 0}};
    const double b[3] = {0.5, -2.0, 3.0};
    FRML::BuildLinear(f, 3, terms, b);
    ASSERT_NE(f->code, nullptr);
    EXPECT_EQ(f->code[4], 19u);  // stored formulas hand back their code
    bool understood = false;
    // Entry 4: 0.5 * x1[4] - 2 * x2[3] + 3 = 2 - 60 + 3.
    EXPECT_EQ(RunLinearCode(f->code, 4, &understood), -55.0);
    EXPECT_TRUE(understood);
    // Entry 1: x2 at lag 1 reads entry 0, outside the series: missing.
    EXPECT_TRUE(IsMissingValue(RunLinearCode(f->code, 1, &understood)));
    ASSERT_NE(FRML::Code(f), nullptr);
    EXPECT_EQ(RunLinearCode(f->code, 2, &understood), 0.5 * 2 - 2 * 10 + 3);

    // Rebuilds a formula that already has code; with a count of 0 the term and coefficient
    // pointers may be null.
    FRML::BuildLinear(f, 0, nullptr, nullptr);  // no terms: the formula is 0
    EXPECT_EQ(RunLinearCode(f->code, 3, &understood), 0.0);
    EXPECT_TRUE(understood);
    delete f;
}

class Models : public ObjectsTest {
protected:
    SERIES* y1 = MakeSeries(1);
    SERIES* y2 = MakeSeries(2);
    SERIES* x = MakeSeries(3);
    SERIES* one = MakeSeries(0);

    // SetSize has to come before the loop, which writes into the equation's term and coefficient
    // arrays. b needs at least as many values as there are terms.
    EQUATION* Equation(SERIES* dep, std::vector<EquationTerm> terms, std::vector<double> b,
                       PoolCode pool = kPoolCurrentTemp) {
        EQUATION* e = NewEQUATION(pool);
        EQUATION::SetSize(e, static_cast<std::int64_t>(terms.size()));
        for (std::size_t k = 0; k < terms.size(); ++k) {
            e->terms[k] = terms[k];
            e->coefficients[k] = b[k];
        }
        e->dependent = dep;
        return e;
    }
    // Lags count backwards as positive numbers: T(y1, 1) is y1(-1).
    EquationTerm T(SERIES* s, std::int64_t lag) { return {TermRef::Series(s), lag}; }

    // y1 = c + 0.5 y1(-1) + 0.1 y2(-1) + 0.2 y1(-2) + 0.05 y2(-2) + 0.9 x
    // y2 = 0.3 y1(-1) + 0.4 y2(-1) - 0.1 y1(-2) + 0.15 y2(-2)
    MODEL* Var2() {
        MODEL* m = NewMODEL(kPoolCurrentTemp);
        MODEL::SetMember(m, -1,
                         Equation(y1, {T(one, 0), T(y1, 1), T(y2, 1), T(y1, 2), T(y2, 2), T(x, 0)},
                                  {7.0, 0.5, 0.1, 0.2, 0.05, 0.9}));
        MODEL::SetMember(m, -1, Equation(y2, {T(y1, 1), T(y2, 1), T(y1, 2), T(y2, 2)}, {0.3, 0.4, -0.1, 0.15}));
        return m;
    }
};

// The expected values are listed by rows while the matrix is stored by columns: for n = 2, row 0,
// column 1 is x[2] but byRows[1].
void ExpectMatrix(const MATRIX* a, std::int64_t n, const std::vector<double>& byRows) {
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->rows, n);
    ASSERT_EQ(a->columns, n);
    const double* x = static_cast<const double*>(a->data);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j)
            EXPECT_NEAR(x[j * n + i], byRows[static_cast<std::size_t>(i * n + j)], 1e-15) << i << "," << j;
}

// LagSums is the identity minus the sum of the lag matrices. The first row is 1 - (0.5 + 0.2) =
// 0.3 and -(0.1 + 0.05) = -0.15. The constant and x are not dependent variables here, so they take
// no part. A lag beyond the longest gives zeros and no error.
TEST_F(Models, LagSumsAndCompanionOfAKnownVar2) {
    MODEL* m = Var2();
    ASSERT_EQ(MODEL::Size(m), 2);
    ExpectMatrix(MODEL::LagSums(m), 2, {1 - 0.7, -0.15, -0.2, 1 - 0.55});
    ExpectMatrix(MODEL::LagSumsOf(m, 1), 2, {0.5, 0.1, 0.3, 0.4});
    ExpectMatrix(MODEL::LagSumsOf(m, 2), 2, {0.2, 0.05, -0.1, 0.15});
    ExpectMatrix(MODEL::LagSumsOf(m, 0), 2, {1, 0, 0, 1});
    ExpectMatrix(MODEL::LagSumsOf(m, 3), 2, {0, 0, 0, 0});
    // Two variables times two lags give order 4: the top rows hold the lag 1 and lag 2 matrices
    // side by side, and the identity below shifts the current values into the lagged places.
    ExpectMatrix(MODEL::CompanionMatrix(m), 4,
                 {0.5, 0.1, 0.2, 0.05,  //
                  0.3, 0.4, -0.1, 0.15, //
                  1, 0, 0, 0,           //
                  0, 1, 0, 0});
}

TEST_F(Models, LagZeroAndNonlinearAreRefused) {
    MODEL* m = Var2();
    MODEL::SetMember(m, -1, Equation(x, {T(y1, 0)}, {0.3}));  // x depends on y1 at lag 0
    // x is now a member's dependent variable, so y1's lag-0 term on x counts too.
    ExpectMatrix(MODEL::LagSumsOf(m, 0), 3, {1, 0, -0.9, 0, 1, 0, -0.3, 0, 1});
    EXPECT_EQ(RaisedBy([&] { MODEL::CompanionMatrix(m); }), 1113);
    m->nonlinear = 1;
    EXPECT_EQ(RaisedBy([&] { MODEL::LagSums(m); }), 1112);
    EXPECT_NE(Captured().find("NONLIN %MODELLAGSUMS"), std::string::npos);
    EXPECT_EQ(RaisedBy([&] { MODEL::LagSumsOf(m, 1); }), 1112);
}

TEST_F(Models, MembersAndCopiesIntoLongerLivedModels) {
    MODEL* perm = NewMODEL(kPoolPermanent);
    EQUATION* temp = Equation(y1, {T(x, 0)}, {2.0});
    MODEL::SetMember(perm, -1, temp);
    ASSERT_EQ(MODEL::Size(perm), 1);
    EQUATION* stored = perm->members[0].Equation();
    EXPECT_NE(stored, temp);  // copied into a permanent equation
    EXPECT_FALSE(stored->IsTemporary());
    EXPECT_EQ(stored->coefficients[0], 2.0);

    MODEL* m = Var2();
    MODEL::SetMember(m, -1, Equation(x, {T(y1, 1)}, {1.0}));
    EQUATION* replacement = Equation(y2, {T(y2, 1)}, {0.9});
    MODEL::SetMember(m, 0, replacement);
    EXPECT_EQ(MODEL::Size(m), 3);  // replacing a member keeps the others
    EXPECT_EQ(m->members[0].Equation(), replacement);  // same level: stored as it is
    // Position 5 lies past the end of a three-member model, so the model grows to six and
    // positions 3 and 4 stay empty. DependentNumbers reports such a gap as -32765.
    MODEL::SetMember(m, 5, replacement);
    EXPECT_EQ(MODEL::Size(m), 6);
    EXPECT_EQ(m->members[4].object, nullptr);

    std::int64_t deps[6];
    MODEL::DependentNumbers(m, deps);
    EXPECT_EQ(deps[0], 2);
    EXPECT_EQ(deps[2], 3);
    EXPECT_EQ(deps[3], -32765);

    MODEL::Concatenate(perm, Var2());
    EXPECT_EQ(MODEL::Size(perm), 3);
    EXPECT_FALSE(perm->members[2].Equation()->IsTemporary());

    EQUATION* copy = MODEL::MemberCopy(perm, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->IsTemporary());
    EXPECT_EQ(copy->termCount, 6);
    FRML* f = NewFRML(kPoolCurrentTemp);
    MODEL::SetFormulaMember(m, -1, f);
    EXPECT_EQ(MODEL::MemberCopy(m, MODEL::Size(m) - 1), nullptr);
    EXPECT_EQ(RaisedBy([&] { MODEL::LagSums(m); }), 1112);  // a formula member is nonlinear
    delete perm;
}

// The matrix has a column for each member and as many rows as the longest one, 6 by 2 here. The
// packed vector has no padding: 6 + 4 = 10 values, so p[5] is the last coefficient of the first
// member and p[6] the first of the second.
TEST_F(Models, CoefficientsInBothLayouts) {
    MODEL* m = Var2();
    MATRIX* c = MODEL::CoefficientMatrix(m);
    ASSERT_EQ(c->rows, 6);
    ASSERT_EQ(c->columns, 2);
    const double* x = static_cast<const double*>(c->data);
    EXPECT_EQ(x[5], 0.9);
    EXPECT_EQ(x[6 + 3], 0.15);
    EXPECT_EQ(x[6 + 4], 0.0);  // zero below the second member's terms

    double* w = static_cast<double*>(c->data);
    w[1] = 0.55;
    MODEL::SetCoefficients(m, c);
    EXPECT_EQ(m->members[0].Equation()->coefficients[1], 0.55);

    MATRIX* packed = NewTempArray(kTypeVectorReal);
    double* p = static_cast<double*>(DimensionArray(packed, 10, 1));
    for (int k = 0; k < 10; ++k) p[k] = k;
    MODEL::SetCoefficients(m, packed);
    EXPECT_EQ(m->members[0].Equation()->coefficients[5], 5);
    EXPECT_EQ(m->members[1].Equation()->coefficients[0], 6);
    EXPECT_EQ(m->members[1].Equation()->coefficients[3], 9);

    // Three refusals with separate numbers: a 3 by 3 matrix fits neither layout, a null matrix,
    // and an array that was never dimensioned.
    MATRIX* wrong = NewTempArray(kTypeRectReal);
    DimensionArray(wrong, 3, 3);
    EXPECT_EQ(RaisedBy([&] { MODEL::SetCoefficients(m, wrong); }), 605);
    EXPECT_EQ(RaisedBy([&] { MODEL::SetCoefficients(m, nullptr); }), 615);
    EXPECT_EQ(RaisedBy([&] { MODEL::SetCoefficients(m, NewTempArray(kTypeRectReal)); }), 601);
}

TEST_F(Models, CovarianceAndAccumulatedTerms) {
    MODEL* m = Var2();
    // The packed triangle runs by rows: 1 is element (1,1), 0.5 is (2,1) and 2 is (2,2). Asking
    // for (1,2) below must reach the same 0.5.
    const double packed[3] = {1, 0.5, 2};
    MODEL::SetCovarianceFrom(m, packed, 2);
    ASSERT_NE(m->covariance, nullptr);
    EXPECT_STREQ(m->covariance->Name(), "Model CV");
    EXPECT_EQ(m->covariance->shape, kShapeSymmetric);
    EXPECT_EQ(*static_cast<double*>(MATRIX::SymmetricElement(m->covariance, 1, 2)), 0.5);
    MODEL::SetCovariance(m, nullptr);
    EXPECT_EQ(m->covariance, nullptr);
    MODEL::SetCovarianceFrom(nullptr, packed, 2);  // nothing for no model

    // Distinct terms: c, y1(1), y2(1), y1(2), y2(2), x; with the dependents also y1(0), y2(0).
    EXPECT_EQ(MODEL::AccumulateTerms(m, false), 6);
    EXPECT_EQ(MODEL::AccumulateTerms(m, true), 8);
}

}  // namespace
