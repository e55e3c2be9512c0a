/*
 * Runs short programs through the interpreter loop and checks how statements are split into option
 * slots, parameter slots and supplementary cards. Handler takes the place of the real work of an
 * instruction: it copies the parsed statement into seen and then calls cardReader, if a test has
 * set one, so that cards are read while their statement is still current. Tests compare these
 * copies after Program has returned the error number. Variables and series come from the shared
 * fixture and last through the programs of one test.
 */
#include <bit>
#include <cstring>
#include <functional>
#include <string>

#include "fixture.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/options.h"
#include "language/params.h"

namespace {

// These codes have to be those of the words LINREG and TEST in the instruction table, or the
// programs below would not reach Handler.
constexpr int kLinreg = 137;
constexpr int kTest = 176;

// The position in this table is the slot number the tests use, so a new entry in the middle shifts
// the indexes below. The last number of a row is the default, such as 1 for LWINDOW (its first
// word) and 100 for ITERS. A and ALL stand together to show that a full name wins over being the
// beginning of a longer one.
constexpr OptionDescriptor kLinregOptions[] = {
    {"ROBUST", OptionKind::Switch, 0, nullptr, 0},
    {"LAGS", OptionKind::Real, kTypeReal, nullptr, 0},
    {"LWINDOW", OptionKind::Choice, 0, "NEWEY BARTLETT DAMPED", 1},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"ITERS", OptionKind::Integer, kTypeInteger, nullptr, 100},
    {"TITLE", OptionKind::Text, kTypeString, nullptr, 0},
    {"SMPL", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"A", OptionKind::Switch, 0, nullptr, 0},
    {"ALL", OptionKind::Switch, 0, nullptr, 0, {}, "WHOLE"},
};

// Slots may hold addresses into the statement's temporary memory, so after the run a test may
// compare them with 0 but should not follow them.
ParsedInstruction seen;
double seenLags = -1;       // the value of the LAGS option (-1: none)
std::string seenTitle;      // the text of the TITLE option
// Tests store lambdas here that capture their local variables by reference, so it is emptied in
// TearDown once those locals are gone.
std::function<void()> cardReader;
// Keeps the slots, and copies of what they point to in the statement's temporary memory.
void Handler() {
    seen = CurrentInstruction();
    // A REAL option's slot holds the address of its number, and 0 when the option has no value.
    seenLags = seen.options[1].value ? *reinterpret_cast<const double*>(seen.options[1].value) : -1;
    seenTitle = seen.options[5].value ? reinterpret_cast<const char*>(seen.options[5].value) : "";
    // The test for an empty function is needed, since calling one throws an exception; tests
    // without cards leave it unset.
    if (cardReader) cardReader();
}

// Puts Handler and the option table in place of what LINREG and TEST normally use, and takes them
// out again afterwards because these registrations outlive a single test.
class Parsing : public LanguageTest {
protected:
    void SetUp() override {
        // The base set-up comes first, as it starts the interpreter whose instruction entries are
        // changed next.
        LanguageTest::SetUp();
        // The 9 is the number of rows in kLinregOptions and has to change together with the table.
        SetInstructionOptions(kLinreg, kLinregOptions, 9, nullptr);
        SetInstructionOptions(kTest, kLinregOptions, 9, nullptr);
        RegisterInstructionHandler(kLinreg, Handler);
        RegisterInstructionHandler(kTest, Handler);
        cardReader = nullptr;
        seen = ParsedInstruction{};
    }
    void TearDown() override {
        SetInstructionOptions(kLinreg, nullptr, 0, nullptr);
        SetInstructionOptions(kTest, nullptr, 0, nullptr);
        RegisterInstructionHandler(kLinreg, nullptr);
        RegisterInstructionHandler(kTest, nullptr);
        cardReader = nullptr;
        // The base class tears down last, the reverse of the order in SetUp.
        LanguageTest::TearDown();
    }
    // Runs one program; the error number that stopped it (0 when none).
    int Program(const std::string& text) {
        // Emptied first, so that a program stopped before Handler runs does not show the slots of
        // an earlier statement. seenLags and seenTitle are renewed only by Handler.
        seen = ParsedInstruction{};
        Run(text);
        return RunErrorNumber.load();
    }
    // Rebuilds a label from the two words of a slot, eight characters in each. The 17th byte stays
    // zero to end the string, and the padding is cut off: "RES" followed by blanks gives "RES".
    static std::string Word16(const Slot& s) {
        char out[17] = {};
        std::memcpy(out, &s.value, 8);
        std::memcpy(out + 8, &s.second, 8);
        std::string w(out);
        while (!w.empty() && w.back() == ' ') w.pop_back();
        return w;
    }
};

TEST_F(Parsing, OptionsAndParametersFillTheirSlots) {
    ASSERT_EQ(Program("LINREG(ROBUST,LAGS=4) Y 1 132 RES\n"), 0) << Captured();
    EXPECT_EQ(seen.options[0].value, 1);
    // For an option this flag is 1 when the statement gives it and 0 when the value is a default,
    // as for LWINDOW below.
    EXPECT_EQ(seen.options[0].typeOrFlag, 1);
    EXPECT_DOUBLE_EQ(seenLags, 4.0);
    EXPECT_EQ(seen.options[1].second, kTypeReal);
    EXPECT_EQ(seen.options[2].value, 1);  // default choice, not given
    EXPECT_EQ(seen.options[2].typeOrFlag, 0);
    EXPECT_EQ(seen.options[3].value, 1);  // PRINT defaults on
    EXPECT_EQ(seen.options[4].value, 100);
    EXPECT_EQ(seen.options[5].value, 0);  // no text
    // Parameters count from 1, so the four of them are in slots 1 to 4.
    ASSERT_EQ(seen.parameterCount, 4);
    EXPECT_EQ(seen.parameters[1].typeOrFlag, kTypeSeriesReal);
    EXPECT_EQ(seen.parameters[2].typeOrFlag, kTypeInteger);
    EXPECT_EQ(seen.parameters[3].typeOrFlag, kTypeInteger);
    EXPECT_EQ(seen.parameters[3].value, 132);
    // RES is not a declared name, so it arrives as a label instead of a value.
    EXPECT_EQ(seen.parameters[4].typeOrFlag, kTypeLabel);
    EXPECT_EQ(Word16(seen.parameters[4]), "RES");
}

TEST_F(Parsing, OptionForms) {
    struct Case {
        const char* field;
        int slot;
        Word value;
    };
    // Switches accept a NO prefix, a number or a shortened name. A choice gives the position of
    // its word, counted from 1 and matched in either case, so "dam" is 3. "LWINDOW=N" also gives
    // 3, but through the variable N and not as a short form of NEWEY; in the same way 2*N gives 6.
    const Case cases[] = {
        {"(NOROBUST)", 0, 0},       {"(ROB=0)", 0, 0},         {"(ROBUST=1)", 0, 1},      {"(robust)", 0, 1},
        {"(LWINDOW=NEW)", 2, 1},    {"(LWINDOW=NEWEY)", 2, 1}, {"(LWINDOW=2)", 2, 2},     {"(LWI=dam)", 2, 3},
        {"(LWINDOW=N)", 2, 3},      {"(ITERS=2*N)", 4, 6},     {"( ROBUST , ITERS = 7 )", 4, 7},
        {"(A)", 7, 1},              {"(ALL)", 8, 1},           {"(NOPRINT)", 3, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Program(std::string("LINREG") + c.field + " Y\n"), 0) << c.field << Captured();
        EXPECT_EQ(seen.options[c.slot].value, c.value) << c.field;
        // The flag is 1 even for NOROBUST and NOPRINT: switching an option off still counts as
        // giving it.
        EXPECT_EQ(seen.options[c.slot].typeOrFlag, 1) << c.field;
    }
    ASSERT_EQ(Program("LINREG(TITLE='He said \"x\"',SMPL=X>0) Y\n"), 0) << Captured();
    // The double quotes inside the single-quoted text are kept as part of it.
    EXPECT_EQ(seenTitle, "He said \"x\"");
    // SMPL hands over an expression, so the test asks just for a nonzero value and the type in the
    // second word.
    EXPECT_NE(seen.options[6].value, 0);
    EXPECT_EQ(seen.options[6].second, kTypeReal);
    ASSERT_EQ(Program("LINREG(TITLE=plain) Y\n"), 0) << Captured();
    EXPECT_EQ(seenTitle, "plain");
    // The synonym ALL declares: TEST(WHOLE) is TEST(ALL).
    ASSERT_EQ(Program("TEST(WHOLE) Y\n"), 0) << Captured();
    EXPECT_EQ(seen.options[8].value, 1);
}

TEST_F(Parsing, OptionFieldErrors) {
    struct Case {
        const char* line;
        int error;
    };
    // AL fails although ALL begins with it, while the three letters of ROB and LWI are accepted in
    // the test above. "LAGS=" with nothing after it gives the same error as LAGS alone, and LAGS
    // given twice is refused instead of the last one winning.
    const Case cases[] = {
        {"LINREG(ROBUST LAGS=2) Y", 202}, {"LINREG(ROBUST;", 202},      {"LINREG(XYZ) Y", 203},
        {"LINREG(AL) Y", 203},            {"LINREG(LAGS=1,LAGS=2) Y", 204}, {"LINREG(NOLAGS=2) Y", 205},
        {"LINREG(LWINDOW=7) Y", 207},     {"LINREG(LAGS) Y", 208},      {"LINREG(LWINDOW=XYZ) Y", 404},
        {"LINREG(ROBUST)Y", 104},         {"LINREG(ITERS=1.5) Y", 122}, {"LINREG(LAGS=) Y", 208},
    };
    for (const Case& c : cases) {
        // Cleared so that the message found below belongs to this line and not to an earlier one.
        Captured().clear();
        EXPECT_EQ(Program(std::string(c.line) + "\n"), c.error) << c.line << "\n" << Captured();
        EXPECT_NE(Captured().find(std::to_string(c.error) + ". "), std::string::npos) << c.line << Captured();
    }
    Program("LINREG(LWINDOW=XYZ) Y\n");
    // The message lists the words of the choice joined by commas, though the option table
    // separates them by blanks.
    EXPECT_NE(Captured().find("XYZ is not one of the allowed words (NEWEY,BARTLETT,DAMPED)"), std::string::npos)
        << Captured();
}

TEST_F(Parsing, DefaultsSetByDef) {
    ASSERT_EQ(Program("DEF LINREG(NOPRINT,LAGS=2)\nLINREG Y\n"), 0) << Captured();
    EXPECT_EQ(seen.options[3].value, 0);
    // A default changed by DEF is still a default, so the flag stays 0.
    EXPECT_EQ(seen.options[3].typeOrFlag, 0);
    EXPECT_DOUBLE_EQ(seenLags, 2.0);
    // What the statement itself gives takes precedence over the default set by DEF.
    ASSERT_EQ(Program("LINREG(PRINT) Y\n"), 0);
    EXPECT_EQ(seen.options[3].value, 1);
    // Goes back to the defaults of the option table: PRINT is on again and LAGS has no value.
    ClearOptionDefaults();
    ASSERT_EQ(Program("LINREG Y\n"), 0);
    EXPECT_EQ(seen.options[3].value, 1);
    EXPECT_EQ(seen.options[1].value, 0);
}

TEST_F(Parsing, ParameterForms) {
    // The slash stands for two parameters at once, leaving slots 2 and 3 empty with type 0. What
    // follows the equals sign is not counted, so the count is 3.
    ASSERT_EQ(Program("LINREG X / = T\n"), 0) << Captured();
    EXPECT_EQ(seen.parameterCount, 3);
    EXPECT_EQ(seen.parameters[2].typeOrFlag, 0);
    EXPECT_EQ(seen.parameters[3].typeOrFlag, 0);
    // A star leaves one slot empty, so the 10 after it still lands in slot 3.
    ASSERT_EQ(Program("LINREG X * 10 = T\n"), 0);
    EXPECT_EQ(seen.parameterCount, 3);
    EXPECT_EQ(seen.parameters[2].typeOrFlag, 0);
    EXPECT_EQ(seen.parameters[3].value, 10);
    ASSERT_EQ(Program("LINREG X 1 N+1 2.5 'text' INDIV 0.5\n"), 0);
    ASSERT_EQ(seen.parameterCount, 7);
    EXPECT_EQ(seen.parameters[2].value, 1);
    EXPECT_EQ(seen.parameters[3].value, 4);
    EXPECT_EQ(seen.parameters[4].typeOrFlag, kTypeReal);
    // A REAL parameter keeps the bits of the number in the slot itself, unlike a REAL option,
    // whose slot holds an address.
    EXPECT_DOUBLE_EQ(std::bit_cast<double>(seen.parameters[4].value), 2.5);
    EXPECT_EQ(seen.parameters[5].typeOrFlag, kTypeString);
    EXPECT_EQ(Word16(seen.parameters[6]), "INDIV");
    EXPECT_EQ(seen.parameters[7].typeOrFlag, kTypeReal);
    // ":" splits CALENDAR's parameters into integers.
    SetInstructionOptions(34, nullptr, 0, nullptr);
    RegisterInstructionHandler(34, Handler);
    ASSERT_EQ(Program("CALENDAR 2001:1:5\n"), 0) << Captured();
    // Undone here because TearDown looks after LINREG and TEST alone.
    RegisterInstructionHandler(34, nullptr);
    ASSERT_EQ(seen.parameterCount, 3);
    EXPECT_EQ(seen.parameters[1].value, 2001);
    EXPECT_EQ(seen.parameters[3].value, 5);
}

TEST_F(Parsing, RegressorCards) {
    std::vector<Word> items;
    // Runs inside Handler and copies the list at once, so that it can be compared after the
    // statement has ended.
    cardReader = [&] {
        int n = 0;
        const Word* w = static_cast<const Word*>(ReadSupplementaryCard(kTypeRegressorList, 0, &n, false));
        items.assign(w, w + n);
    };
    ASSERT_EQ(Program("LINREG Y\n# CONSTANT X{1 TO 4} Y{0}\n"), 0) << Captured();
    const Word x = LookupIdentifier("X")->number, y = LookupIdentifier("Y")->number;
    // The card becomes one flat list: CONSTANT is 0, a series is its number, and braces and TO are
    // marker codes between the lags. Here that makes eleven entries, the count checked again
    // below.
    const std::vector<Word> expected = {0, x, kCardOpenBrace, 1, kCardTo, 4, kCardCloseBrace, y, kCardOpenBrace, 0,
                                        kCardCloseBrace};
    EXPECT_EQ(items, expected);
    int n = 0;
    CurrentRegressorList(&n);
    EXPECT_EQ(n, 11);
    // lags listed, leads, series ranges, a continued card
    ASSERT_EQ(Program("LINREG Y\n# X{1 2 3} Y{-1} $\n  X TO Y\n"), 0) << Captured();
    // Listed lags stay as written, a lead is a negative lag, and "X TO Y" remains three entries
    // without being expanded. The dollar sign carries the card on to the next line.
    const std::vector<Word> second = {x, kCardOpenBrace, 1, 2, 3, kCardCloseBrace, y, kCardOpenBrace, -1,
                                      kCardCloseBrace, x, kCardTo, y};
    EXPECT_EQ(items, second);
    struct Bad {
        const char* card;
        int error;
    };
    // A brace needs a series before it and a partner after it, TO needs an end, and names have to
    // be known: an unknown series gives 705, an unknown name used as a lag 704.
    const Bad bad[] = {{"# {1}", 128}, {"# X}", 128}, {"# X{1", 129}, {"# X TO", 508}, {"# NOSERIES", 705},
                       {"# X{A}", 704}};
    for (const Bad& b : bad) {
        EXPECT_EQ(Program(std::string("LINREG Y\n") + b.card + "\n"), b.error) << b.card << Captured();
    }
    // The line after the first LINREG is another statement and not a card, so the reader finds
    // nothing to read.
    EXPECT_EQ(Program("LINREG Y\nLINREG Y\n"), 701);
}

TEST_F(Parsing, CountedCards) {
    std::vector<double> values;
    int expected = 4;
    cardReader = [&] {
        int n = 0;
        const double* v = static_cast<const double*>(ReadSupplementaryCard(kTypeCardReals, expected, &n, false));
        values.assign(v, v + n);
    };
    ASSERT_EQ(Program("LINREG Y\n# 1 2.5 -3 R\n"), 0) << Captured();
    // The last entry is the value of the variable R, which the fixture sets to 2.5.
    EXPECT_EQ(values, (std::vector<double>{1, 2.5, -3, 2.5}));
    Captured().clear();
    // Too few entries stop the program; too many, as in the next program, bring a warning and the
    // surplus is left out, so four values remain.
    EXPECT_EQ(Program("LINREG Y\n# 1 2 3\n"), 703);
    EXPECT_NE(Captured().find("703. The card should hold 4 entries, but it holds 3"), std::string::npos) << Captured();
    Captured().clear();
    ASSERT_EQ(Program("LINREG Y\n# 1 2 3 4 5\n"), 0);
    EXPECT_NE(Captured().find("Warning 703"), std::string::npos) << Captured();
    EXPECT_EQ(values.size(), 4u);
    EXPECT_EQ(Program("LINREG Y\n# 1 two 3 4\n"), 704);
}

TEST_F(Parsing, CardEntriesByTemplate) {
    // One type for each entry the card may hold, ended by 0. The arrays below have room for those
    // four.
    const TypeCode templ[] = {kTypeSeriesReal, kTypeInteger, kTypeInteger, kTypeLabel, 0};
    Word values[4];
    TypeCode types[4];
    int given = 0;
    // Cards count from 0 here, so 1 picks the second card, the one that starts with Y.
    cardReader = [&] { given = ReadSupplementaryCardEntry(1, templ, values, types); };
    ASSERT_EQ(Program("LINREG Y\n# X 1 2 a\n# Y 5\n"), 0) << Captured();
    EXPECT_EQ(given, 2);
    EXPECT_EQ(reinterpret_cast<SERIES*>(values[0]), LookupIdentifier("Y"));
    EXPECT_EQ(values[1], 5);
    // Entries left off the end of the card come back with type 0 and value 0, and are not an
    // error.
    EXPECT_EQ(types[2], 0);
    EXPECT_EQ(values[2], 0);
    // Five entries for a template of four is an error here, not a warning as with counted cards.
    EXPECT_EQ(Program("LINREG Y\n# X\n# Y 1 2 a b\n"), 707);
    EXPECT_EQ(Program("LINREG Y\n# X\n# Y zz\n"), 704);
    // There is one card but the second is asked for, which gives the same error as having no card.
    EXPECT_EQ(Program("LINREG Y\n# X\n"), 701);
}

TEST_F(Parsing, Declare) {
    ASSERT_EQ(Program("DECLARE REAL A B\nDECLARE VECTOR[REAL] V(3)\nDECLARE SERIES NEWS\n"), 0) << Captured();
    SymbolEntry* a = LookupSymbol("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->type, kTypeReal);
    ASSERT_NE(LookupSymbol("V"), nullptr);
    EXPECT_EQ(LookupSymbol("V")->type, kTypeVectorReal);
    ASSERT_NE(LookupSymbol("NEWS"), nullptr);
    // The kind alone is compared, which leaves the rest of the series type open.
    EXPECT_EQ(KindOf(LookupSymbol("NEWS")->type), kKindSeries);
    EXPECT_EQ(Program("DECLARE NOTATYPE Z\n"), 131);
    // the declared array is usable in expressions
    CompileResult r;
    // V comes from the first program: neither the failed DECLARE nor the end of a run removes it.
    // The assignment is compiled and evaluated before the second expression reads the element back
    // as 1.5*2 = 3.
    ASSERT_TRUE(CompileExpressionText(0, "V(2) = 1.5", &r)) << Captured();
    TypeCode type = 0;
    Word value[2];
    ASSERT_TRUE(EvaluateCodeOnce(r.code, type, value));
    ASSERT_TRUE(CompileExpressionText(kTypeReal, "V(2)*2", &r));
    ASSERT_TRUE(EvaluateCodeOnce(r.code, type, value));
    EXPECT_DOUBLE_EQ(std::bit_cast<double>(value[0]), 3.0);
}

}  // namespace
