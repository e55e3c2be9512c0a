/*
 * Checks what a workspace reset clears, what it leaves alone and in which order it runs its steps,
 * plus the length check of the ALL instruction. The step functions below do no work except append
 * a word to one shared list, so a run of RunWorkspaceReset can be compared with an expected
 * sequence. The fixture registers them, runs a first reset to start from an empty workspace and
 * then empties the list. TearDown must take them out again, since registrations are not tied to
 * one test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "core/equation.h"
#include "core/matrix.h"
#include "core/model.h"
#include "core/parmset.h"
#include "core/seriestable.h"
#include "core/termacc.h"
#include "core/workspace.h"
#include "support.h"

using namespace objtest;

namespace {

// Global because reset functions are registered as plain function pointers and have no object to
// write to.
std::vector<std::string> calls;

void ResetSeries() {
    calls.push_back("series");
}
void ResetCalendar() {
    calls.push_back("calendar");
}
void ResetSample() {
    calls.push_back("sample");
}
void LaterSubsystem() {
    calls.push_back("later");
}
void SecondAtSameOrder() {
    calls.push_back("later2");
}
void BeforeMemory() {
    calls.push_back("before");
}

class Workspace : public ObjectsTest {
protected:
    // Registers in a sequence that differs from the expected run order, so a reset that merely
    // followed registration would fail the order tests.
    void SetUp() override {
        ObjectsTest::SetUp();
        RegisterWorkspaceReset(kResetCoreStores, LaterSubsystem);
        RegisterWorkspaceReset(kResetSample, ResetSample);
        RegisterWorkspaceReset(kResetSeriesTable, ResetSeries);
        RegisterWorkspaceReset(kResetCoreStores, SecondAtSameOrder);
        RegisterWorkspaceReset(kResetCalendar, ResetCalendar);
        RegisterWorkspaceReset(kResetBeforeMemory, BeforeMemory);
        RegisterWorkspaceReset(kResetSeriesTable, ResetSeries);  // kept once
        // This reset calls the functions registered above too, so the list is cleared after it and
        // not before.
        RunWorkspaceReset(1);
        calls.clear();
    }
    void TearDown() override {
        for (PlainResetFn fn : {LaterSubsystem, ResetSample, ResetSeries, SecondAtSameOrder, ResetCalendar,
                                    BeforeMemory})
            UnregisterWorkspaceReset(fn);
        ObjectsTest::TearDown();
    }
};

TEST_F(Workspace, ResetFreesUnlockedObjectsAndKeepsLockedOnes) {
    std::int64_t baseline = 0, total = 0;
    MemStatistics(baseline, total);

    // The table already holds the constant series, so two new ones make three; after the reset
    // only that first one is left.
    CreateSeries(2);
    ASSERT_EQ(SeriesTableSize(), 3);
    MATRIX* locked = NewArray(kTypeRectReal, kPoolLocked);
    double* kept = static_cast<double*>(DimensionArray(locked, 2, 2));
    for (int k = 0; k < 4; ++k) kept[k] = k + 0.25;
    void* lockedBlock = NewLockedBlock(64);
    std::memset(lockedBlock, 0x5A, 64);

    // The pointers are dropped here because the reset is what frees these objects. The matrices
    // alone take 20 * 50 * 50 * 8 = 400,000 bytes, the lower bound checked below.
    for (int k = 0; k < 20; ++k) {
        MATRIX* a = NewArray(kTypeRectReal, kPoolPermanent);
        DimensionArray(a, 50, 50);
        MODEL* m = NewMODEL(kPoolPermanent);
        MODEL::SetMember(m, -1, EquationByNumber(k + 1));
    }
    EXPECT_EQ(EquationTableSize(), 20);
    PARMSET* oldDefault = DefaultParameterSet();
    oldDefault->Codes();
    TermAccumulatorAdd(TermRef::Series(MakeSeries(4)), 1, 2.0);
    // The unary plus turns the captureless lambda into a plain function pointer. The entry is left
    // on the stack for the reset to drop.
    PushErrorCleanUp(+[](void*) {}, nullptr);
    std::int64_t grown = 0;
    MemStatistics(grown, total);
    EXPECT_GT(grown, baseline + 20 * 50 * 50 * 8);

    RunWorkspaceReset(1);

    std::int64_t after = 0;
    MemStatistics(after, total);
    EXPECT_LT(after, baseline + 4096);  // only a new empty default parameter set was made
    ASSERT_EQ(SeriesTableSize(), 1);
    EXPECT_STREQ(ConstantSeries()->Name(), "Constant");
    EXPECT_EQ(EquationTableSize(), 0);
    EXPECT_EQ(TermAccumulatorCount(), 0);
    EXPECT_EQ(TermAccumulatorDependent(), nullptr);
    EXPECT_EQ(ErrorCleanUpDepth(), 0);
    PARMSET* fresh = DefaultParameterSet();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->entries, nullptr);
    EXPECT_EQ(fresh->codes, nullptr);
    EXPECT_EQ(fresh->kind, 1);
    // Locked memory survives.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(static_cast<double*>(locked->data)[k], k + 0.25);
    for (int k = 0; k < 64; ++k) ASSERT_EQ(static_cast<unsigned char*>(lockedBlock)[k], 0x5A);
    // The tables are usable again.
    EXPECT_EQ(EquationByNumber(1)->number, 1);
    // Locked memory outlives the reset, so the test has to release it itself.
    delete locked;
    MemFreePerm(lockedBlock);
}

TEST_F(Workspace, RegisteredResetsRunInOrder) {
    RunWorkspaceReset(1);
    // "series" appears once although it was registered twice, and "later" precedes "later2"
    // because steps of equal order keep their registration sequence.
    const std::vector<std::string> want = {"before", "series", "calendar", "sample", "later", "later2"};
    EXPECT_EQ(calls, want);
}

void UnwindStep(int flag) {
    calls.push_back("sources" + std::to_string(flag));
}
void TablesStep(int) {
    calls.push_back("tables");
}

// The steps of the interpreter and those of the core are one list: each in its order
// around the freeing of memory, with the reset's flag.
TEST_F(Workspace, StepsOfEverySubsystemRunInOneOrder) {
    RegisterWorkspaceReset(kResetTables, TablesStep);
    RegisterWorkspaceReset(kResetSources, UnwindStep);
    RunWorkspaceReset(0);
    // TearDown does not know these two steps, so they are removed here, before the comparison.
    UnregisterWorkspaceReset(TablesStep);
    UnregisterWorkspaceReset(UnwindStep);
    const std::vector<std::string> want = {"sources0", "before", "series", "calendar", "sample", "later", "later2", "tables"};
    EXPECT_EQ(calls, want);
}

// The first argument says whether a length was given: zero is accepted when given, but refused
// with error 1501 when it is absent.
TEST_F(Workspace, AllInstructionRefusesANegativeOrMissingLength) {
    EXPECT_EQ(RaisedBy([] { InstrAll(true, 0); }), 0);
    EXPECT_EQ(RaisedBy([] { InstrAll(true, 1200); }), 0);
    EXPECT_EQ(RaisedBy([] { InstrAll(true, -5); }), 1501);
    EXPECT_EQ(RaisedBy([] { InstrAll(false, 0); }), 1501);
}

}  // namespace
