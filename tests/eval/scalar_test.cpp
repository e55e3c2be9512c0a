// Operators on INTEGER, REAL, COMPLEX and STRING values, run as hand-built code.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/missing.h"
#include "eval/conversions.h"
#include "eval_fixture.h"

namespace {

using namespace op;

const double NA = MissingValue;
// Assignment targets are pushed as a variable's address with one of these reference types. Eval
// then reports the plain value type, so a REAL assignment ends as kTypeReal.
const Word kRefReal = ReferenceTypeOf(kTypeReal);
const Word kRefInt = ReferenceTypeOf(kTypeInteger);
const Word kRefString = ReferenceTypeOf(kTypeString);

// Each test pushes operands, appends an operator and kEnd, runs the code with Eval and reads
// ResultEntry. The type Eval returns is usually asserted first, because the entry holds an
// integer, a double or a pointer depending on it.
class Scalars : public EvalTest {};

// Operand a is pushed before b, so a is the left operand: 7-9 must give -2.
struct IntCase {
    const char* what;
    std::int64_t a, b;
    std::int32_t opcode;
    std::int64_t expected;
    bool warns;
};

// Division truncates toward zero, so -7/2 is -3, and a zero divisor gives 0 with a warning.
// Overflow wraps in 64 bits: INT64_MAX * 2 is 2^64 - 2, which reads back as -2. INT64_MIN / -1
// needs its own handling, since 2^63 does not fit and a plain division is undefined. The logical
// operators take nonzero as true, so 7 .XOR. 3 is 0 and not the bitwise 4.
TEST_F(Scalars, IntegerArithmetic) {
    const IntCase cases[] = {
        {"7/2", 7, 2, kDivInt, 3, false},
        {"-7/2", -7, 2, kDivInt, -3, false},
        {"7/0", 7, 0, kDivInt, 0, true},
        {"2^10", 2, 10, kPowInt, 1024, false},
        {"2^-1", 2, -1, kPowInt, 0, false},
        {"(-2)^3", -2, 3, kPowInt, -8, false},
        {"3^3", 3, 3, kPowInt, 27, false},
        {"10^15", 10, 15, kPowInt, 1000000000000000LL, false},
        {"max+1 wraps", INT64_MAX, 1, kAddInt, INT64_MIN, false},
        {"min-1 wraps", INT64_MIN, 1, kSubInt, INT64_MAX, false},
        {"min/-1 wraps without a trap", INT64_MIN, -1, kDivInt, INT64_MIN, false},
        {"big*big wraps", INT64_MAX, 2, kMulInt, -2, false},
        {"7-9", 7, 9, kSubInt, -2, false},
        {"7 .AND. 0", 7, 0, kAndInt, 0, false},
        {"7 .OR. 0", 7, 0, kOrInt, 1, false},
        {"7 .XOR. 3", 7, 3, kXorInt, 0, false},
        {"3 >= 3", 3, 3, kGeInt, 1, false},
        {"2 > 3", 2, 3, kGtInt, 0, false},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the 1511 printed by 7/0 would still be found in the later cases.
        CapturedOutput().clear();
        CodeBuilder b;
        b.Integer(c.a).Integer(c.b).Op(c.opcode).Op(kEnd);
        ASSERT_EQ(Eval(b), kTypeInteger);
        EXPECT_EQ(ResultEntry().value, c.expected);
        // Comparing the two flags checks both directions: a missing warning fails, and so does an
        // unexpected one.
        EXPECT_EQ(CapturedOutput().find("1511") != std::string::npos, c.warns) << CapturedOutput();
    }
}

TEST_F(Scalars, IntegerPowerFollowedByConversionStaysReal) {
    CodeBuilder b;
    b.Integer(2).Integer(10).Op(kPowInt).Op(kIntegerToReal).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), 1024.0);
    // 3^40 exceeds 2^53: the REAL result is pow's double, not a truncated integer.
    CodeBuilder c;
    // 3^40 is about 1.216e19, also above INT64_MAX (about 9.22e18). A wrapped 64-bit integer could
    // not be converted back to it, so the conversion must get the power's double.
    c.Integer(3).Integer(40).Op(kPowInt).Op(kIntegerToReal).Op(kEnd);
    ASSERT_EQ(Eval(c), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), std::pow(3.0, 40.0));
}

TEST_F(Scalars, IntegerDivideAssignByZeroWarnsAndStoresZero) {
    // The nonzero start distinguishes a stored zero from a store that never happened.
    std::int64_t k = 12;
    CodeBuilder b;
    b.Address(&k, kRefInt).Integer(0).Op(kDivAssignInt).Op(kEnd);
    EXPECT_EQ(Eval(b), kTypeInteger);
    EXPECT_EQ(k, 0);
    EXPECT_NE(CapturedOutput().find("1511"), std::string::npos);
}

struct RealCase {
    const char* what;
    double a, b;
    std::int32_t opcode;
    double expected;  // NA: the result must be missing
};

// Equality treats missing as an ordinary value, so NA == NA is 1 and NA == 3 is 0. The ordered
// comparisons give missing, except that >= and <= hold when both sides are missing. A zero on
// either side decides .AND., but a true operand does not decide .OR.: 1 .OR. NA stays missing. NA
// ^ 0 is missing too, although C's pow returns 1 for a NaN raised to 0.
TEST_F(Scalars, MissingValueRules) {
    const RealCase cases[] = {
        {"1 + NA", 1.0, NA, kAddReal, NA},
        {"NA == NA", NA, NA, kEqReal, 1.0},
        {"NA == 3", NA, 3.0, kEqReal, 0.0},
        {"NA <> 3", NA, 3.0, kNeReal, 1.0},
        {"NA <> NA", NA, NA, kNeReal, 0.0},
        {"NA >= NA", NA, NA, kGeReal, 1.0},
        {"NA <= NA", NA, NA, kLeReal, 1.0},
        {"NA > NA", NA, NA, kGtReal, NA},
        {"NA < NA", NA, NA, kLtReal, NA},
        {"NA >= 1", NA, 1.0, kGeReal, NA},
        {"1 <= NA", 1.0, NA, kLeReal, NA},
        {"0 .AND. NA", 0.0, NA, kAndReal, 0.0},
        {"NA .AND. 0", NA, 0.0, kAndReal, 0.0},
        {"NA .AND. 1", NA, 1.0, kAndReal, NA},
        {"2 .AND. NA", 2.0, NA, kAndReal, NA},
        {"2 .AND. 3", 2.0, 3.0, kAndReal, 1.0},
        {"1 .OR. NA", 1.0, NA, kOrReal, NA},
        {"0 .OR. 0", 0.0, 0.0, kOrReal, 0.0},
        {"1 .XOR. 1", 1.0, 1.0, kXorReal, 0.0},
        {"1 .XOR. NA", 1.0, NA, kXorReal, NA},
        {"1 / 0", 1.0, 0.0, kDivReal, NA},
        {"NA * 0", NA, 0.0, kMulReal, NA},
        {"NA ^ 0", NA, 0.0, kPowReal, NA},
        {"2 ^ NA", 2.0, NA, kPowReal, NA},
        {"2 ^ 0.5", 2.0, 0.5, kPowReal, std::sqrt(2.0)},
        {"infinity counts as missing", HUGE_VAL, 1.0, kAddReal, NA},
        {"3 > 2", 3.0, 2.0, kGtReal, 1.0},
        {"3 < 2", 3.0, 2.0, kLtReal, 0.0},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.what);
        CodeBuilder b;
        b.Real(c.a).Real(c.b).Op(c.opcode).Op(kEnd);
        ASSERT_EQ(Eval(b), kTypeReal);
        const double r = ResultEntry().Real();
        if (IsValidValue(c.expected)) {
            // The comparison is exact, so 2 ^ 0.5 must agree with sqrt(2.0) to the last bit.
            EXPECT_EQ(r, c.expected);
        } else {
            // Validity is tested rather than equality, so any value that IsValidValue rejects
            // passes as missing.
            EXPECT_FALSE(IsValidValue(r)) << r;
        }
    }
}

TEST_F(Scalars, UnaryOperators) {
    struct Case {
        double a;
        std::int32_t opcode;
        double expected;
    } cases[] = {{3.0, kNegReal, -3.0}, {NA, kNegReal, NA}, {0.0, kNotReal, 1.0}, {2.0, kNotReal, 0.0}, {NA, kNotReal, NA}};
    for (const Case& c : cases) {
        CodeBuilder b;
        b.Real(c.a).Op(c.opcode).Op(kEnd);
        ASSERT_EQ(Eval(b), kTypeReal);
        if (IsValidValue(c.expected)) {
            EXPECT_EQ(ResultEntry().Real(), c.expected);
        } else {
            EXPECT_FALSE(IsValidValue(ResultEntry().Real()));
        }
    }
    CodeBuilder n;
    // The INTEGER form keeps its type: .NOT. 0 is the integer 1, not 1.0.
    n.Integer(0).Op(kNotInt).Op(kEnd);
    EXPECT_EQ(Eval(n), kTypeInteger);
    EXPECT_EQ(ResultEntry().value, 1);
}

// The product is (3 - 8) + (4 + 6)i = -5 + 10i and the quotient (11 + 2i) / 25 = 0.44 + 0.08i. A
// zero divisor gives zero here, whereas REAL division gives missing.
TEST_F(Scalars, ComplexArithmetic) {
    struct Case {
        std::int32_t opcode;
        std::complex<double> a, b, expected;
    } cases[] = {
        {kMulComplex, {1, 2}, {3, 4}, {-5, 10}},
        {kDivComplex, {1, 2}, {3, 4}, {0.44, 0.08}},
        {kDivComplex, {1, 2}, {0, 0}, {0, 0}},
        {kAddComplex, {1, 2}, {3, 4}, {4, 6}},
        {kSubComplex, {1, 2}, {3, 4}, {-2, -2}},
    };
    for (const Case& c : cases) {
        // The code holds the addresses of these real and imaginary pairs, so they must outlive the
        // Eval call.
        double da[2] = {c.a.real(), c.a.imag()}, db[2] = {c.b.real(), c.b.imag()};
        CodeBuilder z;
        z.Address(da, ReferenceTypeOf(kTypeComplex)).Op(kLoadComplex).Address(db, ReferenceTypeOf(kTypeComplex)).Op(kLoadComplex).Op(c.opcode).Op(kEnd);
        ASSERT_EQ(Eval(z), kTypeComplex);
        const std::complex<double> r = ResultEntry().Complex();
        EXPECT_NEAR(r.real(), c.expected.real(), 1e-15);
        EXPECT_NEAR(r.imag(), c.expected.imag(), 1e-15);
    }
}

// Trailing blanks or tabs of the left text shrink to a single space, and a join adds none of its
// own. The result stops at 255 characters: 250 plus 10 keeps only the first five digits, and a
// full left text drops the right one entirely.
TEST_F(Scalars, StringJoins) {
    const std::string a255(255, 'x');
    struct Case {
        std::string a, b;
        std::string expected;
    } cases[] = {
        {"ab", "cd", "abcd"},
        {"ab   ", "cd", "ab cd"},
        {"ab\t\t", "cd", "ab cd"},
        {"", "cd", "cd"},
        {"ab", "", "ab"},
        {a255, "more", a255},
        {std::string(250, 'y'), "0123456789", std::string(250, 'y') + "01234"},
    };
    for (const Case& c : cases) {
        CodeBuilder b;
        b.String(c.a.c_str()).String(c.b.c_str()).Op(kJoinString).Op(kEnd);
        ASSERT_EQ(Eval(b), kTypeString);
        EXPECT_EQ(std::string(ResultEntry().Pointer<const char>()), c.expected);
    }
    CodeBuilder n;
    n.String("ab").Integer(-7).Op(kJoinStringInt).Op(kEnd);
    ASSERT_EQ(Eval(n), kTypeString);
    EXPECT_STREQ(ResultEntry().Pointer<const char>(), "ab-7");
    // An absent text (null pointer) joins as the empty text.
    CodeBuilder z;
    z.Typed(0, kTypeString).String("cd").Op(kJoinString).Op(kEnd);
    ASSERT_EQ(Eval(z), kTypeString);
    EXPECT_STREQ(ResultEntry().Pointer<const char>(), "cd");
}

TEST_F(Scalars, StringComparisons) {
    // The byte 0xC4 must sort below "A", as it does when bytes compare as signed values: -60
    // against 65, not 196.
    const char high[] = {static_cast<char>(0xC4), 0};
    struct Case {
        const char* a;
        const char* b;
        std::int32_t opcode;
        std::int64_t expected;
    } cases[] = {
        {"abc", "abc", kEqString, 1}, {"abc", "abd", kLtString, 1},  {"B", "a", kLtString, 1},
        {high, "A", kLtString, 1},    {"abc", "ab", kGtString, 1},   {"ab", "abc", kLeString, 1},
        {"abc", "ABC", kNeString, 1}, {"", "", kGeString, 1},        {"b", "a", kLeString, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        CodeBuilder b;
        b.String(c.a).String(c.b).Op(c.opcode).Op(kEnd);
        ASSERT_EQ(Eval(b), kTypeInteger);
        EXPECT_EQ(ResultEntry().value, c.expected);
    }
    CodeBuilder n;
    // A null text compares equal to the empty one.
    n.Typed(0, kTypeString).String("").Op(kEqString).Op(kEnd);
    ASSERT_EQ(Eval(n), kTypeInteger);
    EXPECT_EQ(ResultEntry().value, 1);
}

TEST_F(Scalars, AssignmentsStoreAndLeaveTheValue) {
    double x = 0.0;
    std::int64_t k = 0;
    StringStorage s{};
    CodeBuilder b;
    // kReset ends each statement, so only the last assignment supplies the result checked below.
    b.Address(&x, kRefReal).Real(5.0).Op(kAssignReal).Op(kReset);
    b.Address(&k, kRefInt).Integer(4).Op(kAssignInt).Op(kReset);
    b.Address(&s, kRefString).String("hello").Op(kAssignString).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeString);
    EXPECT_EQ(x, 5.0);
    EXPECT_EQ(k, 4);
    EXPECT_STREQ(s.text, "hello");
    EXPECT_STREQ(ResultEntry().Pointer<const char>(), "hello");

    // x = 5 leaves 5; the entry above the result receives the variable's address.
    CodeBuilder v;
    v.Address(&x, kRefReal).Real(7.0).Op(kAssignReal).Op(kEnd);
    ASSERT_EQ(Eval(v), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), 7.0);
    EXPECT_EQ((&ResultEntry())[1].Pointer<double>(), &x);

    // x += NA stores NA; k *= 3 multiplies.
    CodeBuilder c;
    c.Address(&x, kRefReal).Real(MissingValue).Op(kAddAssignReal).Op(kReset);
    // k still holds 4 from the first code, hence 4 * 3 = 12 in both the variable and the result.
    c.Address(&k, kRefInt).Integer(3).Op(kMulAssignInt).Op(kEnd);
    ASSERT_EQ(Eval(c), kTypeInteger);
    EXPECT_FALSE(IsValidValue(x));
    EXPECT_EQ(k, 12);
    EXPECT_EQ(ResultEntry().value, 12);

    // An absent text stores the empty text.
    CodeBuilder e;
    // s still holds "hello", so the empty text has to overwrite it.
    e.Address(&s, kRefString).Typed(0, kTypeString).Op(kAssignString).Op(kEnd);
    Eval(e);
    EXPECT_STREQ(s.text, "");
}

TEST_F(Scalars, AssignmentThroughNullReferenceIs613AndLeavesNothingChanged) {
    CodeBuilder b;
    b.Typed(0, 0).Real(1.0).Op(kAssignReal).Op(kEnd);
    EXPECT_EQ(EvalError(b), 613);
    // The failed evaluation must leave no operands on the value stack.
    EXPECT_EQ(ValueStackDepth(), 0);
}

TEST_F(Scalars, LabelsAndStringsConvert) {
    CodeBuilder b;
    // A label keeps 16 characters, so the last "s" and the exclamation marks are lost. The shorter
    // "ab" below comes back without padding.
    b.String("twenty characters!!!").Op(kStringToLabel).Op(kLabelToString).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeString);
    EXPECT_STREQ(ResultEntry().Pointer<const char>(), "twenty character");
    CodeBuilder c;
    c.String("ab").Op(kStringToLabel).Op(kLabelUpper).Op(kLabelToString).Op(kEnd);
    ASSERT_EQ(Eval(c), kTypeString);
    EXPECT_STREQ(ResultEntry().Pointer<const char>(), "AB");
}

TEST_F(Scalars, OpcodesAtOrAboveTheTableAreSkipped) {
    CodeBuilder b;
    // The first word past the table, a negative one, a large one and one with bit 40 set must all
    // leave the 3 untouched. The last has kOpcodeCount in its low 32 bits, so it is still out of
    // range.
    b.Integer(3).Raw(op::kOpcodeCount).Raw(-1).Raw(static_cast<Word>(0x7FFFFFFF)).Raw(Word{1} << 40 | op::kOpcodeCount).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeInteger);
    EXPECT_EQ(ResultEntry().value, 3);
    // Only the low 32 bits are the opcode: high bits do not hide an operation.
    CodeBuilder c;
    // Two negations restore 3; if the word with high bits were skipped, the result would be -3.
    c.Integer(3).Op(kNegInt).Raw((Word{5} << 32) | kNegInt).Op(kEnd);
    Eval(c);
    EXPECT_EQ(ResultEntry().value, 3);
}

}  // namespace
