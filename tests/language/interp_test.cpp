#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/msgfile.h"
#include "language/execute.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/textsource.h"
#include "language/workspace.h"
#include "sources/himemory/himemory.h"
#include "tests/common/tempfile.h"

namespace {

std::string output;
void Capture(const char* text) {
    output += text;
}

// A stand-in handler that writes what it was given: its instruction word and the rest of
// its statement.
void EchoHandler() {
    // The limit passed to ReadField is one less than the buffer, which leaves a byte for the
    // closing null.
    char rest[300];
    CurrentSource()->ReadField(rest, 299);
    output += "[";
    output += CurrentInstruction().word;
    output += ":";
    output += rest;
    output += "]\n";
}

class Interpreter : public ::testing::Test {
protected:
    // The capture hook is set after ResetCoreHooks, which would otherwise drop it. Output and
    // counters are cleared last, so that each test starts from an empty string and from use counts
    // of zero.
    void SetUp() override {
        MemInitialize();
        ResetCoreHooks();
        OpenMessageFile();
        InitializeInterpreter();
        Hooks().outputText = Capture;
        output.clear();
        ClearInstructionCounters();
    }
    // Only the two handlers the tests register are taken away here. A test that registers one for
    // another instruction, or sets a precheck, has to remove it itself.
    void TearDown() override {
        RegisterInstructionHandler(kInstrDisplay, nullptr);
        RegisterInstructionHandler(kInstrMvs, nullptr);
        TheSourceStack().Clear();
        BatchMode.store(0);
        ResetCoreHooks();
    }
    // Runs a program text as the base source.
    void Run(const char* text, bool batch) {
        // The stack is emptied first, so a second Run in one test starts with its own text at
        // depth 1, the depth SetBase then names as the base.
        TheSourceStack().Clear();
        TheSourceStack().Push(std::make_unique<StringSource>(text, "test"), 0);
        TheSourceStack().SetBase(1);
        BatchMode.store(batch ? 1 : 0);
        InterpreterLoop();
    }
};

TEST_F(Interpreter, RecognisesNamesOnThreeLettersAndAliases) {
    struct Case {
        const char* word;
        int code;
    };
    // Three letters decide for longer names, so Displayed is DISPLAY and DOF is DOFOR. DO and QZ
    // are shorter keys and need an equal word, which is why DOX and QZZ find nothing below. MVF is
    // an alias that gives the code of MVS.
    const Case cases[] = {
        {"DISPLAY", kInstrDisplay}, {"DIS", kInstrDisplay}, {"display", kInstrDisplay},
        {"Displayed", kInstrDisplay}, {"MVF", kInstrMvs},   {"MVSTATS", kInstrMvs},
        {"DO", kInstrDo},           {"DOF", kInstrDofor},   {"QZ", 225},
        {"SOURCE", kInstrSource},   {"hal", kInstrHalt},
    };
    for (const Case& c : cases) {
        const InstructionEntry* e = FindInstructionByName(c.word);
        ASSERT_NE(e, nullptr) << c.word;
        EXPECT_EQ(e->code, c.code) << c.word;
    }
    // A key shorter than three letters only by an equal word; unknown words; END forms
    // only through END.
    for (const char* word : {"DOX", "QZZ", "D", "ZZZ", ""})
        EXPECT_EQ(FindInstructionByName(word), nullptr) << word;
    EXPECT_EQ(FindInstructionByName("END")->code, kInstrEnd);

    // The single characters @ and ? are instruction names of their own: the first stands for
    // EXECUTE, the second for DISPLAY. ReadName gives the name that follows @ in capitals.
    StringSource at("@myproc 1\n");
    EXPECT_EQ(ReadInstructionName(at).code, kInstrExecute);
    char rest[16];
    at.ReadName(rest);
    EXPECT_STREQ(rest, "MYPROC");  // the procedure name is left for EXECUTE
    StringSource question("?1\n");
    EXPECT_EQ(ReadInstructionName(question).code, kInstrDisplay);
}

TEST_F(Interpreter, TableKeysAreUnique) {
    std::set<std::string> keys;
    std::set<int> codes;
    for (int i = 0; i < InstructionCount(); ++i) {
        const InstructionEntry& e = InstructionTable()[i];
        // An alias repeats the code of another entry, as MVF does with MVS, so it would fail the
        // uniqueness check. For the remaining entries, lookup by code must return the very entry
        // of the table, not a copy.
        if (e.flags & (kInstrAlias | kInstrByCodeOnly)) continue;
        EXPECT_TRUE(keys.insert(e.key).second) << "key " << e.key << " twice";
        EXPECT_TRUE(codes.insert(e.code).second) << "code " << e.code << " twice";
        EXPECT_EQ(FindInstructionByCode(e.code), &e);
    }
}

TEST_F(Interpreter, StatementsReachTheirHandlers) {
    RegisterInstructionHandler(kInstrDisplay, EchoHandler);
    // The $ carries the first DISPLAY on to the next line, and the blanks around the join stay in
    // its field. A semicolon inside a * comment starts no statement, while one after the block
    // comment separates two.
    Run("* comment\n"
        "   * indented comment ; DIS not run\n"
        "\n"
        "DISPLAY 1 $\n"
        " 2\n"
        "/* a\n"
        "   b */ dis a ; Dis b\n"
        "? x\n",
        true);
    EXPECT_EQ(output, "[DISPLAY:1   2]\n[DIS:a]\n[DIS:b]\n[?:x]\n");
    EXPECT_EQ(RunErrorNumber.load(), 0);
    // DISPLAY, dis, Dis and ? are four spellings of one entry, so their uses add up to 4 there.
    EXPECT_EQ(FindInstructionByCode(kInstrDisplay)->useCount, 4);
}

TEST_F(Interpreter, InteractiveErrorDropsTheLineAndGoesOn) {
    RegisterInstructionHandler(kInstrDisplay, EchoHandler);
    // Taken before the run, to show that the statement given up halfway leaves no temporary memory
    // level behind.
    const int level = MemTempLevel();
    Run("ZZZ 1 ; DIS dropped\nDIS 2\n", false);
    EXPECT_EQ(output, "## 301. No instruction matches ZZZ\n[DIS:2]\n");
    EXPECT_EQ(MemTempLevel(), level);
    EXPECT_EQ(InterpreterMode.load(), kModeImmediate);
}

TEST_F(Interpreter, WhatIsNoNameIsError301WithItsText) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The last name has 26 letters and is cut to its first 16, A to P, before the lookup. The
    // warning does not stop the statement: error 301 follows and is the number that stays.
    const Case cases[] = {
        {"123 x\n", "## 301. No instruction matches 123\n"},
        {"# 1 2\n", "## 301. No instruction matches #\n"},
        {"=(1)\n", "## 301. No instruction matches =\n"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
         "## Warning 624. The name ABCDEFGHIJKLMNOPQRSTUVWXYZ is longer than 16 characters: it is cut to "
         "ABCDEFGHIJKLMNOP\n## 301. No instruction matches ABCDEFGHIJKLMNOP\n"},
    };
    for (const Case& c : cases) {
        output.clear();
        Run(c.text, true);
        EXPECT_EQ(output, c.message) << c.text;
        EXPECT_EQ(RunErrorNumber.load(), 301) << c.text;
    }
}

TEST_F(Interpreter, BatchErrorStopsTheRun) {
    RegisterInstructionHandler(kInstrDisplay, EchoHandler);
    Run("DIS 1\nZZZ\nDIS 3\n", true);
    EXPECT_EQ(output, "[DIS:1]\n## 301. No instruction matches ZZZ\n");
    EXPECT_EQ(RunErrorNumber.load(), 301);
}

TEST_F(Interpreter, ContainerOutOfMemoryNamesNoSize) {
    // A container that cannot grow throws std::bad_alloc, which tells no size: the message
    // names none, the run stops there and the interpreter is usable again.
    RegisterInstructionHandler(kInstrDisplay, [] {
        char rest[300];
        CurrentSource()->ReadField(rest, 299);
        // Only the field "big" throws. The plain DIS on the next line would write [DIS], so its
        // absence from the output shows that the run stopped.
        if (std::strcmp(rest, "big") == 0) throw std::bad_alloc();
        output += "[DIS]\n";
    });
    Run("DIS big\nDIS\n", true);
    EXPECT_EQ(output, "## 1523. Out of memory: the instruction needs more memory than the system can give\n");
    EXPECT_EQ(RunErrorNumber.load(), 1523);
    output.clear();
    // The same handler now succeeds, and the new run ends with error number 0 in place of the
    // earlier 1523.
    Run("DIS\n", true);
    EXPECT_EQ(output, "[DIS]\n");
    EXPECT_EQ(RunErrorNumber.load(), 0);
}

TEST_F(Interpreter, UnregisteredHandlerIsANumberedError) {
    Run("DISPLAY 1\nHALT\n", true);
    EXPECT_EQ(output, "## 302. Instruction DISPLAY is not available in this version\n");
    EXPECT_EQ(RunErrorNumber.load(), 302);
    // Registering the handler is all it takes.
    output.clear();
    RegisterInstructionHandler(kInstrDisplay, EchoHandler);
    // HALT needs no handler from the test: it writes Normal Completion and ends the run with no
    // error, so DIS 2 is not reached.
    Run("DISPLAY 1\nHALT\nDIS 2\n", true);
    EXPECT_EQ(output, "[DISPLAY:1]\nNormal Completion\n");
    EXPECT_EQ(RunErrorNumber.load(), 0);
}

TEST_F(Interpreter, EndForms) {
    struct Case {
        const char* text;
        int error;
        const char* message;
    };
    // An option of END is known by three letters, and the message spells it in full: sys is
    // reported as END(SYSTEM). SYSTEM ends in 302 because no handler is registered for it here,
    // while RESET works without one and writes nothing.
    const Case cases[] = {
        {"END\n", 121, "## 121. END or } is not inside a block\n"},
        {"END DO\n", 121, "## 121. END or } is not inside a block\n"},
        {"}\n", 121, "## 121. END or } is not inside a block\n"},
        {"END(XYZ)\n", 203, "## 203. XYZ is not an option here\n"},
        {"END(\n", 206, "## 206. A word is missing after (\n"},
        {"END( )\n", 206, "## 206. A word is missing after (\n"},
        {"END(SYSTEM)\n", 302, "## 302. Instruction END(SYSTEM) is not available in this version\n"},
        {"END(sys)\n", 302, "## 302. Instruction END(SYSTEM) is not available in this version\n"},
        {"END(RESET)\nEND(Res)\n", 0, ""},
    };
    for (const Case& c : cases) {
        output.clear();
        Run(c.text, true);
        EXPECT_EQ(RunErrorNumber.load(), c.error) << c.text;
        EXPECT_EQ(output, c.message) << c.text;
    }
}

TEST_F(Interpreter, HandlersRunWithPrecheckAndCounters) {
    // Static, because a lambda without captures can still reach it. It is set to 0 again below in
    // case the test is repeated in one process.
    static int checks = 0;
    checks = 0;
    RegisterInstructionHandler(kInstrMvs, [] { output += "mvs\n"; });
    RegisterInstructionPrecheck(kInstrMvs, [] { ++checks; });
    Run("MVF\nMVS\n", true);
    // TearDown clears handlers but not prechecks, so this one is removed here.
    RegisterInstructionPrecheck(kInstrMvs, nullptr);
    EXPECT_EQ(output, "mvs\nmvs\n");
    EXPECT_EQ(checks, 2);
    output.clear();
    ListInstructionCounters();
    // Both statements count under the main key MVS, and the alias MVF gets no line. The leading
    // newline keeps the search from matching the tail of a longer name.
    EXPECT_NE(output.find("\nMVS,2\n"), std::string::npos);
    EXPECT_NE(output.find("DIS,0\n"), std::string::npos);
    EXPECT_EQ(output.find("MVF,"), std::string::npos);
}

TEST_F(Interpreter, BreakIsPolledBeforeEveryInstruction) {
    RegisterInstructionHandler(kInstrDisplay, [] {
        EchoHandler();
        BreakFlag.store(1);  // as the break dialog does while an instruction runs
    });
    // The loop clears the flag before each statement, so the poll of the next one sees it
    // only when it is set between the clear and the dispatch: use the check hook.
    Hooks().checkBreak = [] {
        // The instruction word is already known when this hook runs, so the break can be aimed at
        // SOURCE alone. The flag set by the handler of DIS 1 has been cleared by then.
        if (CurrentInstruction().word[0] == 'S') BreakFlag.store(1);
    };
    Run("DIS 1\nSOURCE x\nDIS 3\n", true);
    EXPECT_EQ(output, "[DIS:1]\n## 1506. Instruction skipped at the user's request\n");
    EXPECT_EQ(RunErrorNumber.load(), 1506);
}

TEST_F(Interpreter, NestedSourcesAndHalt) {
    const std::string inner = testsupport::TempFilePath("interp_inner.src");
    const std::string outer = testsupport::TempFilePath("interp_outer.src");
    std::FILE* f = std::fopen(inner.c_str(), "w");
    std::fputs("DIS inner\n", f);
    std::fclose(f);
    f = std::fopen(outer.c_str(), "w");
    std::fprintf(f, "DIS outer 1\nSOURCE '%s'\nDIS outer 2\n", inner.c_str());
    std::fclose(f);
    RegisterInstructionHandler(kInstrDisplay, EchoHandler);
    // The statement after the semicolon waits on the base line until outer, and inner within it,
    // have been read to their ends; only then does DIS after run.
    const std::string program = "SOURCE " + outer + " ; DIS after\nHALT\nDIS never\n";
    Run(program.c_str(), true);
    // Lines of sourced files are echoed as they are read; the base source here is not.
    EXPECT_EQ(output, "DIS outer 1\n[DIS:outer 1]\nSOURCE '" + inner + "'\nDIS inner\n[DIS:inner]\n"
                      "DIS outer 2\n[DIS:outer 2]\n[DIS:after]\nNormal Completion\n");
    // Both files have left the stack, and HALT leaves the base source on it.
    EXPECT_EQ(TheSourceStack().Depth(), 1);
    std::remove(inner.c_str());
    std::remove(outer.c_str());
}

TEST_F(Interpreter, ResetWithFlagZeroEndsPendingInput) {
    TheSourceStack().Clear();
    TheSourceStack().Push(std::make_unique<StringSource>("A\n"), 0);
    TheSourceStack().SetBase(1);
    TheSourceStack().Push(std::make_unique<StringSource>("B\n"), 0);
    TheSourceStack().Push(std::make_unique<StringSource>("C\n"), 0);
    // With 1 the three sources stay; with 0 those above the base go, which takes the depth from 3
    // to 1.
    ResetWorkspace(1);
    EXPECT_EQ(TheSourceStack().Depth(), 3);
    ResetWorkspace(0);
    EXPECT_EQ(TheSourceStack().Depth(), 1);
}

}  // namespace
