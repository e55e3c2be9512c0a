/*
 * Checks the symbol table and the workspace built on it: declaring, finding and deleting names,
 * setting scalars and arrays, and what ResetWorkspace brings back. The Symbols fixture gives its
 * tests an empty global table and collects output text in captured, where messages are compared.
 * Tests that use built-in variables such as %NOBS or %BETA call ResetWorkspace(1) first, which
 * fills the table with them. Tables and hooks are global, so the fixture also clears up after each
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/msgfile.h"
#include "language/hooks.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "sources/himemory/himemory.h"

namespace {

// Global because the output hook is a plain function and has nowhere else to keep the text. Pieces
// are appended, so a message sent in several calls can be compared as a whole.
std::string captured;
void Capture(const char* text) {
    captured += text;
}

class Symbols : public ::testing::Test {
protected:
    void SetUp() override {
        MemInitialize();
        OpenMessageFile();
        // Has to come before Capture is installed, since a reset afterwards would take it out
        // again.
        ResetCoreHooks();
        Hooks().outputText = Capture;
        captured.clear();
        // The tests count entries from zero, so names left by an earlier test must be gone.
        RecreateGlobalSymbols();
    }
    void TearDown() override {
        Language().documentNotice = nullptr;
        // The local table of a test lives on that test's stack and no longer exists here. Its
        // pointer must not stay behind for the next test.
        SetLocalSymbols(nullptr);
        ResetCoreHooks();
    }
};

TEST_F(Symbols, NamesAreCaseInsensitiveAndPadded) {
    SymbolEntry* e = DeclareSymbol("gdp", kSymbolVariable, kTypeReal, nullptr, kScopeGlobal);
    ASSERT_NE(e, nullptr);
    // The stored name is sixteen characters filled up with blanks, so it is compared by length and
    // not as a C string.
    EXPECT_EQ(std::string(e->name, 16), "GDP             ");
    EXPECT_EQ(GlobalSymbols().Find("GDP"), e);
    EXPECT_EQ(GlobalSymbols().Find("Gdp"), e);
    EXPECT_EQ(GlobalSymbols().Count(), 1);
    // Declaring it again rebinds the one entry.
    EXPECT_EQ(DeclareSymbol("GDP", kSymbolVariable, kTypeInteger, nullptr, kScopeGlobal), e);
    // The entry keeps its address and takes the new type, so pointers to it remain good after a
    // second declaration.
    EXPECT_EQ(e->type, kTypeInteger);
    EXPECT_EQ(GlobalSymbols().Count(), 1);
    // Sixteen characters are significant.
    SymbolEntry* longName = DeclareSymbol("ABCDEFGHIJKLMNOPQ", kSymbolVariable, kTypeReal, nullptr, kScopeGlobal);
    // The declared name has seventeen letters and loses the Q. Any lookup that agrees in the first
    // sixteen finds the same entry, whatever follows them.
    EXPECT_EQ(GlobalSymbols().Find("abcdefghijklmnop"), longName);
    EXPECT_EQ(GlobalSymbols().Find("ABCDEFGHIJKLMNOPZZZ"), longName);
    // An empty name is neither found nor declared. Both calls answer with a null pointer.
    EXPECT_EQ(GlobalSymbols().Find(""), nullptr);
    EXPECT_EQ(DeclareSymbol("", kSymbolVariable, kTypeReal, nullptr, kScopeGlobal), nullptr);
}

TEST_F(Symbols, SameSlotChainsAndDeleteRelinks) {
    // The hash ignores the order and the case of the letters, so AB and BA are sure to collide,
    // which is what the deletion below needs.
    EXPECT_EQ(SymbolHash("AB", 1021), SymbolHash("BA", 1021));
    EXPECT_EQ(SymbolHash("ab", 1021), SymbolHash("AB", 1021));
    DeclareSymbol("AB", kSymbolVariable, kTypeReal, nullptr, kScopeGlobal);
    DeclareSymbol("BA", kSymbolVariable, kTypeInteger, nullptr, kScopeGlobal);
    DeclareSymbol("CAB", kSymbolVariable, kTypeInteger, nullptr, kScopeGlobal);
    EXPECT_TRUE(DeleteSymbol("ab"));
    EXPECT_EQ(GlobalSymbols().Find("AB"), nullptr);
    // BA shares its slot with the deleted AB. If the deletion did not relink the chain, BA could
    // be lost along with it.
    ASSERT_NE(GlobalSymbols().Find("BA"), nullptr);
    EXPECT_EQ(GlobalSymbols().Find("BA")->type, kTypeInteger);
    EXPECT_FALSE(DeleteSymbol("AB"));
    EXPECT_EQ(GlobalSymbols().Count(), 2);
}

int notices = 0;
void CountNotice(int message) {
    // Other messages may pass through the same hook, and only this one is counted.
    if (message == 517) ++notices;
}

// Declaring a system name again at global scope reuses the entry, clears its system mark and sends
// one notice. The first declaration at system scope and the later one at local scope send none,
// which is why the count stays at 1 to the end.
TEST_F(Symbols, ScopesAndTheSystemMark) {
    notices = 0;
    Language().documentNotice = CountNotice;
    SymbolEntry* sys = DeclareSymbol("%THING", kSymbolReserved, kTypeReal, nullptr, kScopeSystem);
    EXPECT_TRUE(sys->system);
    EXPECT_EQ(notices, 0);
    DeclareSymbol("%THING", kSymbolVariable, kTypeReal, nullptr, kScopeGlobal);
    EXPECT_FALSE(sys->system);
    EXPECT_EQ(notices, 1);

    EHashTable local;
    SetLocalSymbols(&local);
    SymbolEntry* inBlock = DeclareSymbol("X", kSymbolLocal, kTypeReal, nullptr, kScopeLocal);
    // A local declaration goes into the table set by SetLocalSymbols and leaves the global one
    // untouched.
    EXPECT_EQ(local.Find("x"), inBlock);
    EXPECT_EQ(GlobalSymbols().Find("X"), nullptr);
    EXPECT_EQ(notices, 1);
}

TEST_F(Symbols, FindOfTypeChecksTheType) {
    auto* value = new ScalarValuePerm(kTypeReal);
    DeclareSymbol("RHO", kSymbolVariable, kTypeReal, value, kScopeGlobal);
    // The result is the value object and not the entry. An unknown name gives null, while a known
    // name of another type is an error that throws after printing both types.
    EXPECT_EQ(FindSymbolOfType("rho", kTypeReal), value);
    EXPECT_EQ(FindSymbolOfType("NOSUCH", kTypeReal), nullptr);
    EXPECT_THROW(FindSymbolOfType("RHO", kTypeSeriesReal), VoskInterrupt);
    EXPECT_NE(captured.find("125. RHO is a REAL, not a SERIES[REAL]"), std::string::npos) << captured;
}

TEST_F(Symbols, ReservedVariablesAfterStartUpAndReset) {
    ResetWorkspace(1);
    // Walks the whole table of reserved variables, so an addition to it is checked here without a
    // change to the test.
    for (int i = 0; i < ReservedVariableCount(); ++i) {
        const ReservedVariable& r = ReservedVariableTable()[i];
        SymbolEntry* e = GlobalSymbols().Find(r.name);
        ASSERT_NE(e, nullptr) << r.name;
        EXPECT_EQ(e->type, r.type) << r.name;
        EXPECT_EQ(e->kind, kSymbolReserved) << r.name;
        EXPECT_TRUE(e->system) << r.name;
    }
    EXPECT_EQ(GlobalSymbols().Find("%NOBS")->type, kTypeInteger);
    EXPECT_EQ(GlobalSymbols().Find("%LOGL")->type, kTypeReal);
    EXPECT_EQ(GlobalSymbols().Find("%XX")->type, kTypeSymmetricReal);
    EXPECT_EQ(GlobalSymbols().Find("%RESIDS")->type, kTypeSeriesReal);
    EXPECT_TRUE(IsMissingValue(ScalarVariableValue("%NA")));
    EXPECT_DOUBLE_EQ(ScalarVariableValue("%PI"), 3.14159265358979323846);

    // A user variable goes with the reset; the reserved variables come back fresh.
    DeclareSymbol("MYVAR", kSymbolVariable, kTypeReal, new ScalarValuePerm(kTypeReal), kScopeGlobal);
    // Gives %NOBS a value that the reset has to clear. Without it the final comparison with 0
    // would prove nothing.
    ASSERT_TRUE(SetScalarVariable("%NOBS", std::int64_t{42}));
    ResetWorkspace(1);
    EXPECT_EQ(GlobalSymbols().Find("MYVAR"), nullptr);
    ASSERT_NE(GlobalSymbols().Find("%NOBS"), nullptr);
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 0.0);
}

TEST_F(Symbols, ScalarSettersConvertToTheVariablesType) {
    ResetWorkspace(1);
    EXPECT_TRUE(SetScalarVariable("%NOBS", 2.6));
    // 2.6 is rounded to the nearest integer and not cut down to 2.
    EXPECT_EQ(ScalarVariableValue("%NOBS"), 3.0);
    EXPECT_TRUE(SetScalarVariable("%logl", std::int64_t{-7}));
    EXPECT_EQ(ScalarVariableValue("%LOGL"), -7.0);
    EXPECT_TRUE(SetScalarVariable("%LOGL", MissingValue));
    EXPECT_TRUE(IsMissingValue(ScalarVariableValue("%LOGL")));
    // A missing value given to an integer variable does not turn into a number.
    EXPECT_TRUE(SetScalarVariable("%ITERS", MissingValue));
    // Reads the stored integer itself, to show that the variable holds the integer missing code
    // and not a converted floating-point value.
    EXPECT_EQ(static_cast<ScalarValue*>(GlobalSymbols().Find("%ITERS")->value)->integer, kIntegerMissing);

    captured.clear();
    EXPECT_FALSE(SetScalarVariable("%NOTTHERE", 1.0));
    EXPECT_EQ(captured, "Program Error - %NOTTHERE not Defined\n");
    // An array variable is no scalar.
    captured.clear();
    EXPECT_FALSE(SetScalarVariable("%BETA", 1.0));
    EXPECT_EQ(captured, "Program Error - %BETA not Defined\n");
}

TEST_F(Symbols, MatrixSettersCopyOrShare) {
    ResetWorkspace(1);
    // A symmetric variable takes the packed lower triangle of its order.
    const double packed[6] = {4, 2, 3, 1, 0, 5};
    // The six values fill the lower triangle row by row: 4, then 2 3, then 1 0 5. Element (3,1) is
    // therefore 1 and (3,3) is 5.
    ASSERT_TRUE(SetShapedMatrixVariable("%XX", 3, 3, packed));
    auto* xx = static_cast<MATRIX*>(GlobalSymbols().Find("%XX")->value);
    EXPECT_EQ(xx->rows, 3);
    EXPECT_EQ(xx->columns, 3);
    // Asked for by its place above the diagonal, (1,3) gives the one stored value of (3,1).
    EXPECT_EQ(*static_cast<double*>(MATRIX::SymmetricElement(xx, 1, 3)), 1.0);
    EXPECT_EQ(*static_cast<double*>(MATRIX::SymmetricElement(xx, 3, 3)), 5.0);
    const double means[4] = {1, 2, 3, 4};
    ASSERT_TRUE(SetShapedMatrixVariable("%MEANV", 4, 1, means));
    auto* meanv = static_cast<MATRIX*>(GlobalSymbols().Find("%MEANV")->value);
    EXPECT_EQ(meanv->rows, 4);
    EXPECT_EQ(meanv->columns, 1);

    // A copied variable keeps its values when the source changes; a bound one follows it.
    double beta[2] = {0.5, -1.5};
    ASSERT_TRUE(SetMatrixVariable("%BETA", 2, 1, beta));
    // Bound data must come from the pool named in the bind call, here the permanent one. Three
    // values are enough for a symmetric matrix of order 2.
    double* cmom = static_cast<double*>(MemAllocPerm(3, sizeof(double)));
    cmom[0] = 1, cmom[1] = 2, cmom[2] = 3;
    ASSERT_TRUE(BindMatrixVariable("%CMOM", 2, 2, cmom, kPoolPermanent));
    // Changes both sources after the calls. %BETA still shows 0.5 because it was copied, while
    // element (2,2) of %CMOM is the third packed value and follows cmom[2] to 77.
    beta[0] = 99;
    cmom[2] = 77;
    EXPECT_EQ(*static_cast<double*>(MATRIX::VectorElement(static_cast<MATRIX*>(GlobalSymbols().Find("%BETA")->value), 1)), 0.5);
    EXPECT_EQ(*static_cast<double*>(MATRIX::SymmetricElement(static_cast<MATRIX*>(GlobalSymbols().Find("%CMOM")->value), 2, 2)), 77);

    captured.clear();
    EXPECT_FALSE(SetMatrixVariable("%NOBS", 1, 1, beta));  // a scalar is no array
    EXPECT_EQ(captured, "Program Error - %NOBS not Defined\n");
    ResetWorkspace(1);  // frees the bound data with the rest of the permanent memory
}

TEST(CreateObjectOfType, MakesTheObjectOfEachKind) {
    MemResetTemp();
    struct Case {
        TypeCode type;
        bool made;
    };
    const Case cases[] = {
        {kTypeInteger, true},   {kTypeReal, true},      {kTypeString, true},       {kTypeVectorReal, true},
        {kTypeSymmetricReal, true}, {kTypeSeriesReal, true}, {kTypeEquation, true}, {kTypeModel, true},
        {kTypeParmset, true},   {kTypeFrml, true},      {kTypeUndefined, false},   {kTypeIntegerMarker, false},
    };
    for (const Case& c : cases) {
        // Each type is tried in both pools, because the object has to report the lifetime of the
        // pool it came from.
        for (PoolCode pool : {kPoolPermanent, kPoolCurrentTemp}) {
            EObject* o = CreateObjectOfType(c.type, pool);
            EXPECT_EQ(o != nullptr, c.made) << c.type;
            if (o) {
                EXPECT_EQ(o->IsTemporary(), pool == kPoolCurrentTemp) << c.type;
            }
        }
    }
    auto* v = static_cast<MATRIX*>(CreateObjectOfType(kTypeVectorReal, kPoolCurrentTemp));
    // A new array knows its shape but has no dimensions yet.
    EXPECT_FALSE(v->IsDimensioned());
    EXPECT_EQ(v->shape, kShapeVector);
    MemResetTemp();
}

std::string order;
void StepA(int) { order += "A"; }
void StepB(int) { order += "B"; }
// Writes a small c for flag 0, so the string shows the argument of ResetWorkspace as well as the
// order.
void StepC(int flag) { order += flag == 0 ? "c" : "C"; }

// The stage decides first: StepC is registered before the others but runs last, because its stage
// comes later. Within one stage the order of registration holds, B before A, and the second
// registration of StepB is ignored.
TEST_F(Symbols, ResetStepsRunInTheirOrder) {
    RegisterWorkspaceReset(kResetSubsystems, StepC);
    RegisterWorkspaceReset(kResetUserMenus, StepB);
    RegisterWorkspaceReset(kResetUserMenus, StepA);
    RegisterWorkspaceReset(kResetUserMenus, StepB);  // once only
    order.clear();
    ResetWorkspace(1);
    EXPECT_EQ(order, "BAC");
    order.clear();
    ResetWorkspace(0);
    EXPECT_EQ(order, "BAc");
}

}  // namespace
