/*
 * Checks the expression compiler in three ways: by the exact listing of the code it makes, by the
 * error number and echoed mark for malformed text, and by the value the code gives when evaluated
 * once. The listing tests compile from the current text source, the value tests hand the whole
 * text to CompileExpressionText. The fixture sets N to 3 and R to 2.5 before a test, but
 * assignments inside a test stay in force, so later checks in the same test depend on the order of
 * the earlier ones.
 */
#include <bit>
#include <cstring>
#include <string>

#include "core/missing.h"
#include "eval/evaluator.h"
#include "fixture.h"

namespace {

// Listing compiles from an echoed source, which lets a syntax error leave its mark in Captured().
// The value helpers bypass that source and check the result's type before giving back its word.
class Compile : public LanguageTest {
protected:
    // The listing of an expression compiled for a type, or "error N" after a compile error.
    std::string Listing(const char* text, TypeCode type = 0, CompileContext context = CompileContext::General) {
        TextSource& source = Source(text);
        try {
            CompileResult r = CompileExpression(context, type, source);
            char out[2048];
            FormatCodeListing(r.code, out, sizeof out);
            // Kept so that a test can look into the code words after calling Listing. A compile
            // error skips this line and leaves the result of the previous success.
            last = r;
            return out;
        } catch (const VoskInterrupt& e) {
            // Turning the interrupt into text gives both outcomes one form, so a test compares a
            // single string.
            return "error " + std::to_string(e.code);
        }
    }
    // Compiles the whole text and evaluates it once.
    Word Value(const char* text, TypeCode type, TypeCode* got) {
        CompileResult r;
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value, which a
        // function returning Word may not do.
        EXPECT_TRUE(CompileExpressionText(type, text, &r)) << text;
        Word value[2] = {};
        // The type goes in as 0 from the callers below and comes back as the type of the result.
        EvaluateCodeOnce(r.code, *got, value);
        return value[0];
    }
    double RealValue(const char* text) {
        TypeCode got = 0;
        const Word w = Value(text, 0, &got);
        EXPECT_EQ(got, kTypeReal) << text;
        // The word holds the bit pattern of the double, so it is reinterpreted; a numeric
        // conversion would turn the pattern itself into a huge integer value.
        return std::bit_cast<double>(w);
    }
    Word IntegerValue(const char* text) {
        TypeCode got = 0;
        const Word w = Value(text, 0, &got);
        EXPECT_EQ(got, kTypeInteger) << text;
        return w;
    }
    CompileResult last;
};

// Type 0 leaves the result type to the expression, while a given type adds a conversion where
// needed: "2^3" as REAL ends in an extra 544 that "2**3" with type 0 does not have.
struct Golden {
    const char* text;
    TypeCode type;
    std::string listing;
};

TEST_F(Compile, GoldenListings) {
    // Reference type codes are interned while the program runs, so the listings ask for them by
    // the same call instead of fixing their digits.
    const std::string refR = std::to_string(InternTypeCode(kKindMarker, kMarkerReference, kTypeReal));
    const std::string refI = std::to_string(InternTypeCode(kKindMarker, kMarkerReference, kTypeInteger));
    const std::string refS = std::to_string(InternTypeCode(kKindMarker, kMarkerReference, kTypeString));
    const std::string refB = std::to_string(InternTypeCode(kKindMarker, kMarkerReference, kTypeLabel));
    // Operands come before their operator. "1-2-3" subtracts as soon as 2 is there, so it groups
    // from the left; "2^3^2" stacks 2, 3, 2 and then raises twice, so it groups from the right.
    // Branch targets in the lazy forms are word indexes that include four header words: in
    // "%IF(1,2,3.5)" the code up to the end mark fills words 4 to 12, the first branch starts at
    // 13 and the second at 17.
    const Golden table[] = {
        // literals and each scalar operator kind
        {"1+2", 0, "4 1, 4 2, 429, 0"},
        {"1+2.5", 0, "4 1, 544, 3 2.5, 430, 0"},
        {"7/2", 0, "4 7, 4 2, 464, 0"},
        {"2.0*3", 0, "3 2, 4 3, 544, 452, 0"},
        {"2^3", kTypeReal, "4 2, 4 3, 507, 544, 0"},
        {"2**3", 0, "4 2, 4 3, 507, 0"},
        {"-2^2", 0, "4 2, 4 2, 507, 498, 0"},
        {"-5", 0, "4 -5, 0"},
        {"1-2-3", 0, "4 1, 4 2, 443, 4 3, 443, 0"},
        {"2^3^2", 0, "4 2, 4 3, 4 2, 507, 507, 0"},
        {"1+2*3", 0, "4 1, 4 2, 4 3, 451, 429, 0"},
        {"1<2", 0, "4 1, 4 2, 526, 0"},
        {"1.5>=2", 0, "3 1.5, 4 2, 544, 512, 0"},
        {"1 .EQ. 2", 0, "4 1, 4 2, 502, 0"},
        {"1<>2 .AND. 3!=4", 0, "4 1, 4 2, 518, 4 3, 4 4, 518, 529, 0"},
        {"1 .OR. 0 .AND. 1", 0, "4 1, 4 0, 4 1, 529, 533, 0"},
        {".NOT. 1", 0, "4 1, 531, 0"},
        {"'ab'+'cd'", 0, "5 'ab', 5 'cd', 433, 0"},
        {"'ab'+3", 0, "5 'ab', 4 3, 432, 0"},
        // variables: read through their references
        {"N", 0, "6 * " + refI + ", 563, 0"},
        {"R*2", 0, "6 * " + refR + ", 564, 4 2, 544, 452, 0"},
        {"S == 'abc'", 0, "6 * " + refS + ", 567, 5 'abc', 505, 0"},
        {"L == 'abc'", 0, "6 * " + refB + ", 566, 549, 5 'abc', 505, 0"},
        {"N = 5", 0, "6 * " + refI + ", 4 5, 474, 0"},
        {"R = N", 0, "6 * " + refR + ", 6 * " + refI + ", 563, 544, 475, 0"},
        {"R += 1", 0, "6 * " + refR + ", 4 1, 544, 487, 0"},
        // series, entries and lags
        {"T", 0, "12, 0"},
        {"X", kTypeReal, "6 * 22, 12, 571, 564, 0"},
        {"X{1}", kTypeReal, "6 * 22, 4 1, 501, 571, 564, 0"},
        {"X(5)", 0, "6 * 22, 4 5, 571, 564, 0"},
        {"X-X{1}", kTypeReal, "6 * 22, 12, 571, 564, 6 * 22, 4 1, 501, 571, 564, 444, 0"},
        {"X", kTypeSeriesReal, "6 * 22, 0"},
        {"3", kTypeSeriesReal, "4 3, 546, 0"},
        // dates
        {"1990:1", 0, "4 1990, 4 1, 541, 0"},
        {"1990:1:15", 0, "4 1990, 4 1, 4 15, 540, 0"},
        {"3//5", 0, "4 3, 4 5, 542, 0"},
        {"1990:1+4", 0, "4 1990, 4 1, 541, 4 4, 429, 0"},
        {"3//1990:1", 0, "4 3, 4 1990, 4 1, 541, 542, 0"},
        // built-ins
        {"SIN(R)", 0, "6 * " + refR + ", 564, 34, 0"},
        {"SQRT(4)", 0, "4 4, 544, 42, 0"},
        {"%MOD(7,3)", 0, "4 7, 4 3, 56, 0"},
        {"%(1,2,3)", 0, "4 1, 4 2, 4 3, 28 2, 0"},
        // lazy forms: the branches after the end
        {"%IF(N,1,2)", 0, "6 * " + refI + ", 563, 544, 4 15, 4 18, 26, 0, 4 1, 22, 4 2, 22"},
        {"%IF(1,2,3.5)", 0, "4 1, 544, 4 13, 4 17, 26, 0, 4 2, 544, 22, 3 3.5, 22"},
        {"%DO(N,1,3,R=R+N)", 0,
         "6 * " + refI + ", 4 1, 4 3, 4 16, 27, 563, 0, 6 * " + refR + ", 6 * " + refR + ", 564, 6 * " + refI +
             ", 563, 544, 430, 475, 22"},
        // the constants
        {"%NA", 0, "3 NA, 0"},
        {"CONSTANT", 0, "6 * 22, 0"},
    };
    for (const Golden& g : table) {
        EXPECT_EQ(Listing(g.text, g.type), g.listing) << g.text;
    }
}

TEST_F(Compile, FormulaTypeStartsWithReturnCode) {
    const TypeCode formula = InternTypeCode(kKindFormula, kTypeReal, 0);
    // Apart from the leading 19 this is the ordinary code for a REAL sum: the entry of X is read,
    // the integer 1 is converted by 544, and 430 adds them.
    EXPECT_EQ(Listing("X+1", formula), "19, 6 * 22, 12, 571, 564, 4 1, 544, 430, 0");
}

TEST_F(Compile, HeaderWords) {
    // Called for its effect on last; the text it returns is not needed.
    Listing("1+2.5");
    const Word* w = last.code->Words();
    // Four header words plus seven code words: two for "4 1", one for 544, two for "3 2.5", one
    // for 430 and one for the closing 0.
    EXPECT_EQ(w[0], 4 + 7);
    EXPECT_EQ(w[1], kTypeReal);
    EXPECT_EQ(w[2], 0);
    EXPECT_EQ(last.type, kTypeReal);
    // The top opcode is the outermost operation, not the closing 0 that ends the code.
    EXPECT_EQ(last.topOpcode, 430);
}

TEST_F(Compile, ParameterFieldsEndAtBlanks) {
    // One source is read by repeated calls, each going on where the last one stopped. The blanks
    // in "(1 + 2)" lie inside parentheses and so do not end that field.
    TextSource& source = Source("A B=2*N R>=0 (1 + 2)");
    Declare("A", kTypeReal);
    Declare("B", kTypeReal);
    std::string names;
    std::string tops;
    for (int i = 0; i < 4; ++i) {
        CompileResult r = CompileExpression(CompileContext::ParameterField, 0, source);
        ASSERT_NE(r.code, nullptr);
        names += std::string(r.name) + ";";
        tops += std::to_string(r.topOpcode) + ";";
    }
    // The fourth name is empty because "(1 + 2)" does not begin with a variable.
    EXPECT_EQ(names, "A;B;R;;");
    // A lone name reports 6, the assignment to a REAL 475, the comparison 512 and the integer sum
    // 429, matching the opcodes in the golden listings.
    EXPECT_EQ(tops, "6;475;512;429;");
    // With the text used up the result has null code and no error is raised, which is how a caller
    // can tell that the fields have ended.
    EXPECT_EQ(CompileExpression(CompileContext::ParameterField, 0, source).code, nullptr);
}

TEST_F(Compile, DestinationContext) {
    TextSource& source = Source("x = 2*T");
    CompileResult r = CompileExpression(CompileContext::AssignmentWithDestination, kTypeReal, source);
    ASSERT_NE(r.code, nullptr);
    const Word* w = r.code->Words();
    // Index 5 is the operand of the first instruction, whose opcode 6 stands at index 4 just after
    // the header. It stays 0 until the caller supplies an address.
    EXPECT_EQ(r.destinationWord, 5);
    EXPECT_EQ(w[4], 6);
    EXPECT_EQ(w[5], 0);
    // The caller points the destination at its cell and evaluates.
    double cell = 0;
    // Words() gives read-only access, hence the cast. The cell has to stay alive until the
    // evaluation below has written to it.
    const_cast<Word*>(w)[5] = reinterpret_cast<Word>(&cell);
    // T yields the current entry, so 2*T stores 14 in the cell.
    CurrentEntry = 7;
    TypeCode type = 0;
    Word value[2];
    ASSERT_TRUE(EvaluateCodeOnce(r.code, type, value));
    EXPECT_DOUBLE_EQ(cell, 14.0);
}

struct CompileError {
    const char* text;
    int number;
    const char* marked;  // the echoed statement up to the mark
};

TEST_F(Compile, ErrorsWithNumbersAndMark) {
    // The mark stands where the compiler stopped, which need not be the end of the text:
    // comparisons do not chain, so "1 < 2 < 3" is marked after its second "<", while "N = 2.5" is
    // read to the end before the types are found not to fit.
    const CompileError table[] = {
        {"'a' * 2", 122, "'a' * 2 <<<<"},
        {"1 +", 110, "1 + <<<<"},
        {"(1+2", 112, "(1+2 <<<<"},
        {"1 + )", 111, "1 + ) <<<<"},
        {"NOSUCH+1", 130, "NOSUCH+1 <<<<"},
        {"N{1}", 114, "N{1} <<<<"},
        {"%NA = 1", 115, "%NA = 1 <<<<"},
        {"SIN('x')", 113, "SIN('x') <<<<"},
        {"'open", 116, "'open <<<<"},
        {"1 < 2 < 3", 111, "1 < 2 < <<<<"},
        {"N = 'text'", 122, "N = 'text' <<<<"},
        {"N = 2.5", 122, "N = 2.5 <<<<"},
    };
    for (const CompileError& c : table) {
        // Cleared for each case, or the echo of an earlier one could satisfy the searches below.
        Captured().clear();
        EXPECT_EQ(Listing(c.text), "error " + std::to_string(c.number)) << c.text;
        EXPECT_NE(Captured().find(c.marked), std::string::npos) << c.text << "\n" << Captured();
        EXPECT_NE(Captured().find(std::to_string(c.number) + ". "), std::string::npos) << Captured();
    }
    Captured().clear();
    Listing("'a' * 2");
    EXPECT_NE(Captured().find("122. Operands of types STRING and INTEGER cannot be combined here"), std::string::npos)
        << Captured();
}

TEST_F(Compile, Values) {
    EXPECT_EQ(IntegerValue("7/2"), 3);
    // Integer division drops the fraction towards zero, giving -3 and not -4.
    EXPECT_EQ(IntegerValue("-7/2"), -3);
    EXPECT_EQ(IntegerValue("-2^2"), -4);
    EXPECT_EQ(IntegerValue("2^10"), 1024);
    EXPECT_EQ(IntegerValue("1+2*3"), 7);
    EXPECT_DOUBLE_EQ(RealValue("1+2.5"), 3.5);
    EXPECT_FALSE(IsValidValue(RealValue("1.0+%NA")));
    // Two missing values compare as equal, unlike two NaNs under the usual floating-point rules,
    // and the comparison of reals gives a REAL 1.0.
    EXPECT_DOUBLE_EQ(RealValue("%NA==%NA"), 1.0);
    EXPECT_EQ(IntegerValue("%IF(0,1,2)"), 2);
    EXPECT_EQ(IntegerValue("%(1,2,3)"), 3);
    EXPECT_EQ(IntegerValue("N = 5"), 5);
    EXPECT_EQ(ScalarVariableValue("N"), 5);
    // The loop's value is that of its last pass, and the assignment in its body also lasts, which
    // the next check on R shows.
    EXPECT_EQ(IntegerValue("%DO(N,1,4,R=N)"), 4);
    EXPECT_DOUBLE_EQ(ScalarVariableValue("R"), 4.0);
    // a name assigned for the first time is declared with the value's type
    EXPECT_DOUBLE_EQ(RealValue("FRESH = 1.5"), 1.5);
    EXPECT_DOUBLE_EQ(ScalarVariableValue("FRESH"), 1.5);
    TypeCode got = 0;
    const Word text = Value("'ab   '+'cd'", 0, &got);
    EXPECT_EQ(got, kTypeString);
    // For a text the result word is an address. The three blanks that end the left operand have
    // shrunk to one in the joined text.
    EXPECT_STREQ(reinterpret_cast<const char*>(text), "ab cd");
}

// Arithmetic on REAL and INTEGER variables, constants, the entry and real series entries,
// and the built-in functions of REAL arguments (SIN to %TANH), is made of the scalar
// operations alone, which the evaluator runs without a memory level of their own; other
// calls, texts, lazy arguments and an assignment to a series entry are not.
// The values are those of the general operations (missing through arithmetic, a zero
// divisor missing).
TEST_F(Compile, ScalarOnlyCodeAndItsValues) {
    // The rows run in order and share R: it is 2.5 for the first two (2.5*2+3 = 8, then -2.5+1 =
    // -1.5), and the third makes it 10, so SQRT(4.0)+R gives 12 and the COS row 10-2 = 8.
    const struct {
        const char* text;
        bool scalar;
        double value;  // 0: not evaluated here; R is 10 after the third
    } cases[] = {
        {"R*2.0+N", true, 8.0},
        {"-R+1", true, -1.5},
        {"R = R*4.0", true, 10.0},
        {"X{1}*2.0+T", true, 0.0},
        {"SQRT(4.0)+R", true, 12.0},
        {"COS(0.0)*R+%TSIGN(2.0,-1.0)", true, 8.0},
        {"%MOD(5,3)+R", false, 12.0},
        {"%IF(1,R,2.0)", false, 10.0},
        {"X(2) = R", false, 0.0},
    };
    for (const auto& c : cases) {
        CompileResult r;
        try {
            // This only compiles, so the assignment to R has not taken place yet.
            ASSERT_TRUE(CompileExpressionText(0, c.text, &r)) << c.text;
        } catch (const VoskInterrupt& e) {
            FAIL() << c.text << " compile error " << e.code;
        }
        EXPECT_EQ(ScalarOnlyCode(r.code), c.scalar) << c.text;
        if (c.value != 0.0) {
            try {
                // The text is compiled a second time here and evaluated once, so "R = R*4.0"
                // multiplies R a single time, giving 10.
                EXPECT_DOUBLE_EQ(RealValue(c.text), c.value) << c.text;
            } catch (const VoskInterrupt& e) {
                // Records the failure and lets the remaining rows run, whereas the FAIL above for
                // a compile error ends the test.
                ADD_FAILURE() << c.text << " error " << e.code;
            }
        }
    }
    EXPECT_FALSE(IsValidValue(RealValue("R/0.0")));
    EXPECT_FALSE(IsValidValue(RealValue("R+%NA*2.0")));
}

}  // namespace
