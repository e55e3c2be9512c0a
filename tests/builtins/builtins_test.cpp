// The built-in table as the compiler and the evaluator read it: every record reached by
// its name (its first 16 characters) and signature, every one not built yet answering 619 with its own name when
// COMPUTE runs it, and the names messages print for operations.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "eval/builtin_functions.h"
#include "eval/builtins.h"
#include "instructions/registration.h"
#include "language/compiler.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/workspace.h"
#include "sources/himemory/himemory.h"
#include "../common/interpreter.h"

namespace {

std::string captured;

// A variable of each argument class, declared by the fixture.
const std::map<std::string, std::string> kArgumentOfClass = {
    {"I", "2"},   {"R", "1.5"}, {"C", "ZC"},  {"S", "ST"},  {"B", "LB"},   {"E", "EQ"}, {"M", "MD"},
    {"P", "PS"},  {"A", "RA"},  {"CA", "CX"}, {"AI", "VI"}, {"SER", "SR"}, {"*", "1.5"},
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

class Builtins : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::StartInterpreter();
        RegisterGeneralInstructions();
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

struct Case {
    const char* program;
    int error;
    const char* shown;  // a text the output holds
};

TEST_F(Builtins, CallsAndMessages) {
    const Case cases[] = {
        // names without a function yet are known: 619, not "not defined"
        {"COMPUTE %RLCOUNT(VI)\n", 619, "619. %RLCOUNT is not available in this version"},
        {"COMPUTE TR(RA)\n", 619, "619. TR is not available in this version"},
        {"COMPUTE %EQNSETRESIDS(EQ,SR)\n", 619, "619. %EQNSETRESIDS is not available"},
        // a name longer than its significant characters shows in full
        {"COMPUTE %LOGCONCDENSITYCV(1)\n", 619, "619. %LOGCONCDENSITYCV is not available"},
        {"COMPUTE %NOSUCHFUNCTION(1)\n", 130, "130. Identifier %NOSUCHFUNCTION is not defined"},
        // a recorded signature refuses other arguments
        {"COMPUTE %EASTER(EQ)\n", 113, "%EASTER"},
        // an operator variant not built shows its token
        {"COMPUTE RA ~\\ RA\n", 619, "619. ~\\ is not available in this version"},
        // built through the table
        {"COMPUTE N = %DEFINED(RA)\nDISPLAY N\n", 0, "1"},
        {"COMPUTE %CXEIGDECOMP(CX)\n", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.program), c.error) << c.program << captured;
        EXPECT_NE(captured.find(c.shown), std::string::npos) << c.program << captured;
    }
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
