// The built-in table as the compiler and the evaluator read it: every record reached by
// its name (its first 16 characters) and signature, every one not built yet answering 619 with its own name when
// COMPUTE runs it, and the names messages print for operations.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix.h"
#include "core/msgfile.h"
#include "core/units.h"
#include "eval/builtin_functions.h"
#include "eval/builtins.h"
#include "instructions/registration.h"
#include "language/blocks.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/symbols.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "nonlinear/registration.h"
#include "regression/registration.h"
#include "sources/himemory/himemory.h"
#include "tsstats/registration.h"
#include "../common/interpreter.h"

namespace {

std::string captured;

// A variable of each argument class, declared by the fixture.
const std::map<std::string, std::string> kArgumentOfClass = {
    {"I", "2"},   {"R", "1.5"}, {"C", "ZC"},  {"S", "ST"},  {"B", "LB"},   {"E", "EQ"}, {"M", "MD"},
    {"P", "PS"},  {"A", "RA"},  {"RA", "RA"}, {"CA", "CX"}, {"AI", "VI"}, {"SER", "SR"}, {"*", "1.5"},
};

// A call of the record that its signature accepts: NAME(arguments of its classes).
std::string CallOf(const BuiltinRecord& r) {
    std::string call = std::string(r.name) + "(";
    if (r.signature) {
        const std::string s = r.signature;
        std::string classes = s.substr(s.find('(') + 1, s.size() - s.find('(') - 2);
        bool first = true;
        while (!classes.empty()) {
            const std::size_t blank = classes.find(' ');
            if (!first) call += ",";
            call += kArgumentOfClass.at(classes.substr(0, blank));
            first = false;
            classes = blank == std::string::npos ? "" : classes.substr(blank + 1);
        }
    }
    return call + ")";
}

struct Case {
    const char* program;
    int error;
    const char* shown;  // a text the output holds
};

class Builtins : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartInterpreter();
        CreateStandardUnits();
        InitializeControlStructures();
        RegisterGeneralInstructions();
        RegisterTimeSeriesInstructions();
        RegisterRegressionInstructions();
        RegisterNonlinearInstructions();
        Hooks().outputText = [](const char* text) { captured += text; };
        ErrorLinePrinter.store([](const char* line) { captured += line; captured += "\n"; });
        TheSourceStack().Clear();
        ResetWorkspace(1);
        ASSERT_EQ(Run("DECLARE COMPLEX ZC\nDECLARE STRING ST\nDECLARE LABEL LB\nDECLARE EQUATION EQ\n"
                      "DECLARE MODEL MD\nDECLARE PARMSET PS\nDECLARE RECTANGULAR RA(2,2)\n"
                      "DECLARE RECT[COMPLEX] CX(2,2)\nDECLARE VECTOR[INTEGER] VI(2)\nDECLARE SERIES SR\n"),
                  0)
            << captured;
    }
    void TearDown() override {
        TheSourceStack().Clear();
        MemResetTemp();
        ErrorLinePrinter.store(DefaultErrorLinePrinter);
        ResetCoreHooks();
    }
    // Runs a program in batch mode; the number of the error that ended it, 0 when none.
    static int Run(const std::string& text) {
        captured.clear();
        TheSourceStack().Clear();
        TheSourceStack().Push(std::make_unique<StringSource>(text, "prog"), 0);
        TheSourceStack().SetBase(1);
        BatchMode.store(1);
        InterpreterLoop();
        BatchMode.store(0);
        return RunErrorNumber.load();
    }
    // Runs each program: it must end with its error number (0: none) and show its text.
    template <std::size_t N>
    static void ExpectCases(const Case (&cases)[N]);
    // The record the compiler chooses for a call, or the compile error's number.
    static std::string Chosen(const std::string& call) {
        TheSourceStack().Clear();
        TheSourceStack().Push(std::make_unique<StringSource>(call, "call"), 0);
        try {
            const CompileResult r = CompileExpression(CompileContext::General, 0, *TheSourceStack().Top());
            if (r.type <= 0) return "no result type";
            return std::to_string(r.topOpcode);
        } catch (const VoskInterrupt& e) {
            return "error " + std::to_string(e.code);
        }
    }
};

template <std::size_t N>
void Builtins::ExpectCases(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.program), c.error) << c.program << captured;
        EXPECT_NE(captured.find(c.shown), std::string::npos) << c.program << captured;
    }
}

TEST_F(Builtins, TableWalk) {
    std::set<std::int32_t> opcodes;
    for (int k = 0; k < BuiltinCount(); ++k) {
        const BuiltinRecord& r = BuiltinTable()[k];
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.opcode));
        EXPECT_TRUE(opcodes.insert(r.opcode).second) << "opcode used twice";
        EXPECT_EQ(BuiltinOfOpcode(r.opcode), &r);
        EXPECT_STREQ(OperatorName(r.opcode), r.name);
        if (r.compute == RunByEvaluator) continue;  // %IF, %DO and %: lazy forms of their own
        const std::string call = CallOf(r);
        EXPECT_EQ(Chosen(call), std::to_string(r.opcode)) << call;
        if (r.compute != BuiltinNotAvailable) continue;
        EXPECT_EQ(Run("COMPUTE " + call + "\n"), 619) << call << "\n" << captured;
        EXPECT_NE(captured.find("619. " + std::string(r.name) + " is not available in this version"), std::string::npos)
            << captured;
    }
}

TEST_F(Builtins, CallsAndMessages) {
    const Case cases[] = {
        // a name that messages print for an operation is no function a program can call
        {"COMPUTE %LOGCONCDENSITYCV(RA,1)\n", 130, "130. Identifier %LOGCONCDENSITYC is not defined"},
        {"COMPUTE %NOSUCHFUNCTION(1)\n", 130, "130. Identifier %NOSUCHFUNCTION is not defined"},
        // a recorded signature refuses other arguments
        {"COMPUTE %EASTER(EQ)\n", 113, "%EASTER"},
        // the parameter-set operators: sums and assignments of sets NONLIN never filled
        {"COMPUTE PS = PS + PS\n", 0, ""},
        // built through the table
        {"COMPUTE N = %DEFINED(RA)\nDISPLAY 'defined' N\n", 0, "defined 1"},
        {"COMPUTE %CXEIGDECOMP(CX)\n", 0, ""},
    };
    ExpectCases(cases);
}

TEST_F(Builtins, OverloadChosenByArgumentTypes) {
    EXPECT_EQ(Chosen("SIN(RA)"), "33");
    EXPECT_EQ(Chosen("SIN(1.5)"), "34");
    EXPECT_EQ(Chosen("SIN(2)"), "34");
    EXPECT_EQ(Chosen("%VALID(RA)"), "96");
    EXPECT_EQ(Chosen("%VALID(1.5)"), "97");
    EXPECT_EQ(Chosen("%LOGDENSITY(RA,RA)"), "103");
    EXPECT_EQ(Chosen("%LOGDENSITY(1.0,0.5)"), "104");
    EXPECT_EQ(Chosen("%sin(1.5)"), "error 130");
    EXPECT_EQ(Chosen("sin(1.5)"), "34");
}

}  // namespace

namespace {

// Errors of the date, text and object built-ins: each program ends with the number.
TEST_F(Builtins, ObjectFunctionErrors) {
    const Case cases[] = {
        // a saved regression is an 84 x 1 vector; any other size is refused before use
        {"COMPUTE %REGLOAD(VI)\n", 605, "605."},
        // 84 words that were never handed out name no saved regression
        {"DECLARE VECTOR[INTEGER] R84(84)\nCOMPUTE %REGLOAD(R84)\n", 1425, "1425. The vector does not hold"},
        // sizes and keys of values that are no array or hash
        {"COMPUTE %ROWS(1.5)\n", 615, "615."},
        {"COMPUTE %DIMS(ST)\n", 615, "615."},
        {"COMPUTE %KEYS(RA)\n", 615, "615."},
        {"COMPUTE %BESTREP(RA,0)\n", 1501, "Field width = 0"},
        {"COMPUTE %MINIMALREP(RA,256)\n", 1501, "Field width = 256"},
        // parameter sets that NONLIN never filled have no members
        {"COMPUTE %PARMSPEEK(PS)\n", 902, "902. The parameter set has no parameters"},
        {"COMPUTE %PARMSLABELS(%PARMSET())\n", 902, "902."},
        {"COMPUTE %PARMSPOKE(PS,RA)\n", 902, "902."},
        // a series number beyond the table
        {"COMPUTE %L(9999)\n", 503, "503."},
        // a text comparison never reads past either text
        {"COMPUTE n = %STRCMP('abc', 'abcd') + 2*%STRCMPNC('ABCD', 'abc')\nDISPLAY 'compared' n\n", 0, "compared 1"},
    };
    ExpectCases(cases);
}

// The words of a saved regression are only valid in the workspace that saved them: after a
// reset the same words are refused, and an edit of any word is refused too.
TEST_F(Builtins, SavedRegressionWordsAreChecked) {
    const char* save =
        "SET y 1 6 = t*t\nLINREG(NOPRINT) y\n# constant\n"
        "DECLARE VECTOR[INTEGER] KEPT(84)\n"
        "PROCEDURE KEEP V\nTYPE VECTOR[INTEGER] V\nDO k = 1, %ROWS(V)\nCOMPUTE KEPT(k) = V(k)\nEND DO\nEND\n"
        "@KEEP %REGSAVE()\n";
    ASSERT_EQ(Run(save), 0) << captured;
    auto* kept = static_cast<MATRIX*>(GlobalSymbols().Find("KEPT")->value);
    const std::vector<std::int64_t> words(static_cast<std::int64_t*>(kept->data),
                                          static_cast<std::int64_t*>(kept->data) + 84);
    // Another regression, then the copy: A's residual sum of squares again.
    const double rssA = ScalarVariableValue("%RSS");
    ASSERT_EQ(Run("SET y2 2 5 = t\nLINREG(NOPRINT) y2\n# constant\n"), 0) << captured;
    ASSERT_NE(ScalarVariableValue("%RSS"), rssA);
    ASSERT_EQ(Run("COMPUTE %REGLOAD(KEPT)\n"), 0) << captured;
    EXPECT_EQ(ScalarVariableValue("%RSS"), rssA);
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 6);
    for (int k : {0, 1, 2, 3, 40, 83}) {
        SCOPED_TRACE(k);
        std::memcpy(kept->data, words.data(), 84 * sizeof(std::int64_t));
        static_cast<std::int64_t*>(kept->data)[k] ^= 1;
        EXPECT_EQ(Run("COMPUTE %REGLOAD(KEPT)\n"), 1425) << captured;
    }
    EXPECT_EQ(ScalarVariableValue("%RSS"), rssA);  // a refused copy changes nothing
    ResetWorkspace(1);
    ASSERT_EQ(Run("DECLARE VECTOR[INTEGER] KEPT(84)\n"), 0) << captured;
    kept = static_cast<MATRIX*>(GlobalSymbols().Find("KEPT")->value);
    std::memcpy(kept->data, words.data(), 84 * sizeof(std::int64_t));
    EXPECT_EQ(Run("COMPUTE %REGLOAD(KEPT)\n"), 1425) << captured;
}

}  // namespace
