// Compiled blocks through the interpreter loop: memory over many passes, the procedure
// call errors, compile errors that discard a block, and error locations.
#include <gtest/gtest.h>

#include <memory>
#include <vector>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "instructions/registration.h"
#include "language/blocks.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "sources/himemory/himemory.h"
#include "../common/interpreter.h"

namespace {

// Kept outside the class so that the output lambdas can reach it without capturing anything, which
// lets them be stored as plain function pointers.
std::string captured;

class ControlTest : public ::testing::Test {
protected:
    // The interpreter is started before the control words and general instructions are registered
    // with it. Resetting the workspace at the end drops the variables and procedures of the
    // previous test.
    void SetUp() override {
        testsupport::StartInterpreter();
        InitializeControlStructures();
        RegisterGeneralInstructions();
        Hooks().outputText = [](const char* text) { captured += text; };
        ErrorLinePrinter.store([](const char* line) { captured += line; captured += "\n"; });
        captured.clear();
        TheSourceStack().Clear();
        ResetWorkspace(1);
    }
    void TearDown() override {
        TheSourceStack().Clear();
        MemResetTemp();
        ErrorLinePrinter.store(DefaultErrorLinePrinter);
        ResetCoreHooks();
    }
    // Runs a program in batch mode (the first error ends it); returns the error number.
    static int Run(const std::string& text) { return testsupport::RunProgram(text, "prog"); }
};

// One entry for each time MAKE runs in the loop below.
std::vector<std::int64_t> probes;

// An instruction of the test: notes the temporary bytes in use when it runs.
void NoteTemporaryBytes() {
    std::int64_t inUse = 0, total = 0;
    MemStatistics(inUse, total);
    // Bytes of temporary memory held at this moment, inside the running pass.
    probes.push_back(MemTempBytesInUse());
}

// Temporary levels are freed per pass: what is in use at pass 10 is in use at pass 10^6.
TEST_F(ControlTest, MillionPassLoopKeepsTemporaryMemoryFlat) {
    // MAKE is borrowed because the compiler already knows the word; its handler is replaced by the
    // probe, so the statement does nothing but take the measurement.
    InstructionEntry* probe = FindInstructionByName("MAKE");
    ASSERT_NE(probe, nullptr);
    RegisterInstructionHandler(probe->code, NoteTemporaryBytes);
    probes.clear();
    // Joining two texts in each pass uses temporary memory. If it were not released, the second
    // probe would show the leftovers of 999,990 further passes.
    ASSERT_EQ(Run("COMPUTE acc = 0.0\n"
                  "DO k = 1, 1000000\n"
                  "   COMPUTE acc = acc + k*0.5, s = 'ab' + 'cd'\n"
                  "   IF k == 10 .OR. k == 1000000\n"
                  "      MAKE\n"
                  "END DO\n"),
              0)
        << captured;
    RegisterInstructionHandler(probe->code, nullptr);
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[1], probes[0]);
    EXPECT_DOUBLE_EQ(ScalarVariableValue("K"), 1000000.0);
    // Half the sum of 1 to 1,000,000, which is 250,000,250,000. The partial sums are multiples of
    // 0.5 and small enough for a double to hold exactly, so no rounding builds up.
    EXPECT_DOUBLE_EQ(ScalarVariableValue("ACC"), 0.5 * 1000000.0 * 1000001.0 / 2.0);
}

struct CallCase {
    const char* call;
    int error;
};

TEST_F(ControlTest, ProcedureCallErrors) {
    // One option of each kind with a default, placed before each call so that the procedure exists
    // when the call is read.
    const char* definition =
        "PROCEDURE P A B\n"
        "OPTION SWITCH SW 1\n"
        "OPTION CHOICE CH 1 FIRST SECOND\n"
        "OPTION REAL VAL 1.5\n"
        "END\n";
    // The option errors carry the same numbers as those of a built-in instruction. SW and NOSW
    // count as the same option given twice, and NO in front of VAL is refused because VAL is not a
    // switch.
    const CallCase cases[] = {
        {"EXECUTE", 303},          {"@P+1", 201},         {"@P(SW CH=1)", 202}, {"@P(XYZ)", 203},
        {"@P(SW,NOSW)", 204},      {"@P(NOVAL=2)", 205},  {"@P(CH=THIRD)", 207}, {"@P(CH)", 208},
        {"@P(SW)x", 104},          {"@NOSUCHPROC 1", 1018},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.call);
        // Each case defines P again, so the workspace is emptied to start without the previous
        // definition.
        ResetWorkspace(1);
        captured.clear();
        EXPECT_EQ(Run(std::string(definition) + c.call + "\n"), c.error) << captured;
    }
}

TEST_F(ControlTest, CompileErrorDiscardsTheWholeBlock) {
    // The first COMPUTE lies outside the loop and has already run. The bad fourth line stops the
    // block while it is being compiled, so the valid line before it is not run either and N stays
    // 0.
    EXPECT_EQ(Run("COMPUTE n = 0\n"
                  "DO i = 1, 3\n"
                  "   COMPUTE n = n + 1\n"
                  "   COMPUTE n = n +* 2\n"
                  "END\n"),
              111)
        << captured;
    EXPECT_DOUBLE_EQ(ScalarVariableValue("N"), 0.0);
    // The next run starts with no compile pending.
    EXPECT_EQ(Run("DO i = 1, 2\n COMPUTE n = n + 1\nEND\n"), 0) << captured;
    // Two passes starting from 0 give 2; anything left over from the discarded block would show up
    // here.
    EXPECT_DOUBLE_EQ(ScalarVariableValue("N"), 2.0);
}

TEST_F(ControlTest, ErrorInsideProcedureReportsBothLocations) {
    const int error = Run("PROCEDURE BAD\n"
                          "DISPLAY 'in'\n"
                          "COMPUTE z = 1/%NOSUCH\n"
                          "END\n");
    ASSERT_NE(error, 0);
    captured.clear();
    // A warning prints the places and goes on; the error (the second pass calls without
    // an argument) prints them and stops.
    EXPECT_EQ(Run("PROCEDURE BAD2 X\n"
                  "COMPUTE v = 1/(X-2)\n"
                  "COMPUTE y = X\n"
                  "END\n"
                  "DO i = 2, 3\n"
                  "   IF i == 2\n"
                  "      @BAD2 i\n"
                  "   ELSE\n"
                  "      @BAD2\n"
                  "END\n"),
              615);
    const auto warning = captured.find("Warning 1511");
    const auto failure = captured.find("615.");
    ASSERT_NE(warning, std::string::npos) << captured;
    ASSERT_NE(failure, std::string::npos) << captured;
    // The places have to follow directly: 39 is the distance from the start of "Warning 1511" to
    // the end of its message line, so rewording that message changes this number.
    EXPECT_EQ(captured.find("The Error Occurred At BAD2 Line 2\nCalled From prog Line 7\n", warning), warning + 39)
        << captured;
    EXPECT_NE(captured.find("The Error Occurred At BAD2 Line 2\nCalled From prog Line 9\n", failure), std::string::npos)
        << captured;
}

TEST_F(ControlTest, RecursionIsLimited) {
    // Neither this function nor the procedure below has a condition that ends it, so the run stops
    // only through the limit on nested calls, which reports the same number for both.
    EXPECT_EQ(Run("FUNCTION DEEP N\n"
                  "COMPUTE DEEP = DEEP(N+1)\n"
                  "END\n"
                  "COMPUTE z = DEEP(1)\n"),
              1023)
        << captured;
    captured.clear();
    EXPECT_EQ(Run("PROCEDURE R N\n"
                  "@R N+1\n"
                  "END\n"
                  "@R 1\n"),
              1023)
        << captured;
}

TEST_F(ControlTest, ControlWordErrors) {
    EXPECT_EQ(Run("ELSE\n"), 1025);
    // BREAK and NEXT are accepted inside the loop; the last BREAK, after END, is the one that
    // raises the error.
    EXPECT_EQ(Run("DO i = 1, 2\n BREAK\n NEXT\nEND\nBREAK\n"), 1021);
    EXPECT_EQ(Run("DO i = 1, 2\n PROCEDURE Q\n END\nEND\n"), 1022);
    EXPECT_EQ(Run("LOCAL REAL x\n"), 1027);
    // The text ends while the block is still open, which is reported as an error instead of
    // running the unfinished loop.
    EXPECT_EQ(Run("DO i = 1, 3\n DISPLAY i\n"), 1020);
    // A step of zero would not move the counter towards its end, so it is refused.
    EXPECT_EQ(Run("DO i = 1, 3, 0\nEND\n"), 1030);
    EXPECT_EQ(Run("}\n"), 121);
}

}  // namespace
