// Control operations, lazy arguments, element access, formulas and recovery from errors,
// run as hand-built code.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/frml.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/series.h"
#include "eval/conversions.h"
#include "eval_fixture.h"

namespace {

using namespace op;

// Marks a stack entry that holds the address of a variable, so that opcodes can load from it or
// store into it.
const Word kRefInt = ReferenceTypeOf(kTypeInteger);
const Word kRefReal = ReferenceTypeOf(kTypeReal);

// Adds nothing to the shared fixture; it only groups these tests under their own name.
class Control : public EvalTest {};

// %IF(condition, counter a += 1 (value 1.0), counter b += 1 (value 2.0))
Word BuildIf(CodeBuilder& b, double condition, std::int64_t* a, std::int64_t* c) {
    // The condition goes on the stack first, followed by the positions of the two branches. The
    // branches lie behind the kEnd, so straight execution never runs into them and only kIf can
    // reach them.
    b.Real(condition);
    // The branch positions are not known until the code before them is written, so two words are
    // reserved now and patched as each branch begins.
    const Word first = b.Placeholder();
    const Word second = b.Placeholder();
    b.Op(kIf).Op(kEnd);
    b.Patch(first, b.Position());
    // The assignment leaves its result on the stack; the pop removes it so that 1.0 is the only
    // value the branch hands back.
    b.Address(a, kRefInt).Integer(1).Op(kAddAssignInt).Op(kPop).Real(1.0).Op(kEndLazy);
    b.Patch(second, b.Position());
    b.Address(c, kRefInt).Integer(1).Op(kAddAssignInt).Op(kPop).Real(2.0).Op(kEndLazy);
    return 0;
}

TEST_F(Control, IfRunsOnlyTheChosenBranch) {
    // A nonzero condition of either sign is true, and a missing one counts as false. The counters
    // prove that the other branch was not merely ignored but never ran.
    struct Case {
        double condition;
        double value;
        std::int64_t firstRuns, secondRuns;
    } cases[] = {{1.0, 1.0, 1, 0}, {-3.0, 1.0, 1, 0}, {0.0, 2.0, 0, 1}, {MissingValue, 2.0, 0, 1}};
    for (const Case& c : cases) {
        std::int64_t a = 0, s = 0;
        CodeBuilder b;
        BuildIf(b, c.condition, &a, &s);
        ASSERT_EQ(Eval(b), kTypeReal);
        EXPECT_EQ(ResultEntry().Real(), c.value);
        EXPECT_EQ(a, c.firstRuns);
        EXPECT_EQ(s, c.secondRuns);
        // The result is still readable although the stack is already back to empty.
        EXPECT_EQ(ValueStackDepth(), 0);
    }
}

// k = k + %DO(i, start, end, k += i)
void BuildDo(CodeBuilder& b, std::int64_t* i, std::int64_t* k, std::int64_t start, std::int64_t end) {
    // The loop takes four things from the stack: the address of the counter, the start, the end
    // and the position of the body.
    b.Address(i, kRefInt).Integer(start).Integer(end);
    const Word body = b.Placeholder();
    // The loop leaves one value of its own, which is dropped, so the 99 shows that nothing else
    // was left behind or taken away.
    b.Op(kDo).Op(kPop).Integer(99).Op(kEnd);
    b.Patch(body, b.Position());
    // i is loaded through its address on each pass, so the body sees the counter as the loop moves
    // it.
    b.Address(k, kRefInt).Address(i, kRefInt).Op(kLoadInteger).Op(kAddAssignInt).Op(kEndLazy);
}

TEST_F(Control, DoRunsItsBodyFromStartToEnd) {
    // After a run the counter holds the last value used, 3 for 1 to 3, not one beyond it. With
    // start 3 and end 2 the body never runs and i keeps its initial -5.
    struct Case {
        std::int64_t start, end;
        std::int64_t i, k;
    } cases[] = {{1, 3, 3, 6}, {3, 2, -5, 0}, {4, 4, 4, 4}, {-2, 2, 2, 0}};
    for (const Case& c : cases) {
        std::int64_t i = -5, k = 0;
        CodeBuilder b;
        BuildDo(b, &i, &k, c.start, c.end);
        ASSERT_EQ(Eval(b), kTypeInteger);
        EXPECT_EQ(ResultEntry().value, 99);  // the stack below the %DO is intact
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(k, c.k);
    }
}

TEST_F(Control, SequenceKeepsTheLastAndResetDropsEverything) {
    CodeBuilder b;
    // The 2 after kSequence is an operand in the code, not a value on the stack. The 3 survives as
    // the top value, and 3 + 4 gives 7.
    b.Integer(1).Integer(2).Integer(3).Op(kSequence).Raw(2).Integer(4).Op(kAddInt).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeInteger);
    EXPECT_EQ(ResultEntry().value, 7);
    CodeBuilder r;
    // Had the reset left the 1 and 2, they would only sit below the 5.
    r.Integer(1).Integer(2).Op(kReset).Integer(5).Op(kEnd);
    Eval(r);
    EXPECT_EQ(ResultEntry().value, 5);
    CodeBuilder d;
    // The 1 below the top is copied in place, making 1 1 2. The pop removes the 2, and 1 + 1 gives
    // 2; a copy pushed on top would have given 3.
    d.Integer(1).Integer(2).Op(kDuplicateBelow).Op(kPop).Op(kAddInt).Op(kEnd);
    Eval(d);
    EXPECT_EQ(ResultEntry().value, 2);
}

TEST_F(Control, EntryLagAndNullCheck) {
    // Entry 10 lagged by 3 gives 7.
    CurrentEntry = 10;
    CodeBuilder b;
    b.Op(kPushEntry).Integer(3).Op(kLag).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeInteger);
    EXPECT_EQ(ResultEntry().value, 7);
    // An absent object: error 615, unless %DEFINED or the end follows.
    CodeBuilder n;
    // The opcode after kNullCheck decides the outcome, so the three programs here differ only in
    // what follows it.
    n.Typed(0, kTypeVectorReal).Op(kNullCheck).Op(kPop).Integer(1).Op(kEnd);
    EXPECT_EQ(EvalError(n), 615);
    CodeBuilder e;
    e.Typed(0, kTypeVectorReal).Op(kNullCheck).Op(kEnd);
    EXPECT_EQ(Eval(e), kTypeVectorReal);
    CodeBuilder d;
    d.Typed(0, kTypeVectorReal).Op(kNullCheck).Op(kDefined).Op(kEnd);
    // passes the check; %DEFINED of the absent object is 0
    ASSERT_EQ(Eval(d), kTypeInteger);
    EXPECT_EQ(ResultEntry().value, 0);
}

TEST_F(Control, VectorElementsOutsideReadMissingAndRefuseStores) {
    MATRIX* v = NewTempArray(kTypeVectorReal);
    double* d = static_cast<double*>(DimensionArray(v, 3, 1));
    d[0] = 1.0, d[1] = 2.0, d[2] = 3.0;
    // The values just outside the valid 1 to 3 at both ends, plus a negative one.
    for (std::int64_t i : {0, 4, -1}) {
        CodeBuilder b;
        b.Address(v, kTypeVectorReal).Integer(i).Op(kVectorElement).Op(kLoadReal).Op(kEnd);
        // A read outside the bounds raises no error: the evaluation reports type 0, and the result
        // entry holds a missing value.
        EXPECT_EQ(Eval(b), 0) << i;
        EXPECT_FALSE(IsValidValue(ResultEntry().Real()));
    }
    CodeBuilder r;
    r.Address(v, kTypeVectorReal).Integer(3).Op(kVectorElement).Op(kLoadReal).Op(kEnd);
    EXPECT_EQ(Eval(r), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), 3.0);
    CodeBuilder s;
    // The same bad index is an error once something is to be stored, as there is no element to
    // take the value.
    s.Address(v, kTypeVectorReal).Integer(4).Op(kVectorElement).Real(1.0).Op(kAssignReal).Op(kEnd);
    EXPECT_EQ(EvalError(s), 613);
    CodeBuilder ok;
    ok.Address(v, kTypeVectorReal).Integer(2).Op(kVectorElement).Real(8.5).Op(kAssignReal).Op(kEnd);
    EXPECT_EQ(Eval(ok), kTypeReal);
    // d still points at the array's own storage, so this shows that the store went into the array
    // and not into a copy.
    EXPECT_EQ(d[1], 8.5);
}

TEST_F(Control, MatrixAndSymmetricElements) {
    MATRIX* m = NewTempArray(kTypeRectReal);
    double* d = static_cast<double*>(DimensionArray(m, 2, 3));
    for (int k = 0; k < 6; ++k) d[k] = k + 1;  // column-major: (2,3) is 6, (1,2) is 3
    MATRIX* s = NewTempArray(kTypeSymmetricReal);
    double* p = static_cast<double*>(DimensionArray(s, 3, 3));
    // The stored order is (1,1), (2,1), (2,2), (3,1), (3,2), (3,3), holding 10 to 60. (3,2) is
    // fifth and gives 50, and (2,3) must read that same element.
    for (int k = 0; k < 6; ++k) p[k] = 10 * (k + 1);  // lower triangle by rows
    struct Case {
        MATRIX* array;
        Word type;
        std::int32_t opcode;
        std::int64_t i, j;
        double expected;  // NA: outside
    } cases[] = {
        {m, kTypeRectReal, kArrayElement, 2, 3, 6.0},
        {m, kTypeRectReal, kArrayElement, 1, 2, 3.0},
        {m, kTypeRectReal, kArrayElement, 3, 1, MissingValue},
        {m, kTypeRectReal, kArrayElement, 1, 0, MissingValue},
        {s, kTypeSymmetricReal, kSymmetricElement, 3, 2, 50.0},
        {s, kTypeSymmetricReal, kSymmetricElement, 2, 3, 50.0},
        {s, kTypeSymmetricReal, kSymmetricElement, 1, 1, 10.0},
        {s, kTypeSymmetricReal, kSymmetricElement, 4, 1, MissingValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "," << c.j);
        CodeBuilder b;
        b.Address(c.array, c.type).Integer(c.i).Integer(c.j).Op(c.opcode).Op(kLoadReal).Op(kEnd);
        const Word type = Eval(b);
        // The missing marker is a NaN and cannot be found with ==, so validity is tested instead.
        // For those cases only type 0 is expected.
        if (IsValidValue(c.expected)) {
            EXPECT_EQ(type, kTypeReal);
            EXPECT_EQ(ResultEntry().Real(), c.expected);
        } else {
            EXPECT_EQ(type, 0);
        }
    }
}

TEST_F(Control, HashReadCreatesTheKeyAndListIndexGrowsTheList) {
    HASH* h = NewHASH(kTypeReal, kPoolCurrentTemp);
    CodeBuilder b;
    // Reading an unknown key is not an error: the key is added with the value 0.0, which is why
    // the count becomes 1.
    b.Address(h, InternTypeCode(kKindHash, kTypeReal, 0)).String("gdp").Op(kHashElement).Op(kLoadReal).Op(kEnd);
    EXPECT_EQ(Eval(b), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), 0.0);
    EXPECT_EQ(h->Count(), 1);
    LIST* l = NewTempLIST(kTypeReal);
    CodeBuilder c;
    // Storing at position 5 of an empty list creates the positions before it as well, so the count
    // becomes 5 and not 1.
    c.Address(l, InternTypeCode(kKindList, kTypeReal, 0)).Integer(5).Op(kListElement).Real(2.5).Op(kAssignReal).Op(kEnd);
    EXPECT_EQ(Eval(c), kTypeReal);
    EXPECT_EQ(l->Count(), 5);
    CodeBuilder r;
    // A separate evaluation reads the element back, so the value must have reached the list
    // itself.
    r.Address(l, InternTypeCode(kKindList, kTypeReal, 0)).Integer(5).Op(kListElement).Op(kLoadReal).Op(kEnd);
    Eval(r);
    EXPECT_EQ(ResultEntry().Real(), 2.5);
}

TEST_F(Control, WalkOverSymmetricArrayYieldsItsStoredElements) {
    MATRIX* s = NewTempArray(kTypeSymmetricReal);
    double* p = static_cast<double*>(DimensionArray(s, 3, 3));
    for (int k = 0; k < 6; ++k) p[k] = k + 1;
    CodeBuilder b;
    // The word after kBeginWalk is the type each element should arrive in.
    b.Address(s, kTypeSymmetricReal).Op(kBeginWalk).Raw(kTypeReal).Op(kEnd);
    // Eval only sets the walk up; the elements are then fetched one by one from outside the
    // evaluator.
    ASSERT_EQ(Eval(b), kTypeWalk);
    std::vector<double> seen;
    while (NextAggregateElement() == kTypeReal) seen.push_back(ResultEntry().Real());
    // Six stored elements, not the nine of the full 3 x 3 matrix.
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    // Elements converted to the target type on the way: an INTEGER vector walked as REAL.
    MATRIX* iv = NewTempArray(kTypeVectorInteger);
    std::int64_t* n = static_cast<std::int64_t*>(DimensionArray(iv, 2, 1));
    n[0] = 4, n[1] = -1;
    // Started directly, without code, to show that the walk does not depend on the opcode.
    BeginAggregateIteration(iv, kTypeReal);
    ASSERT_EQ(NextAggregateElement(), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), 4.0);
    ASSERT_EQ(NextAggregateElement(), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), -1.0);
    // Type 0 marks the end of the walk.
    EXPECT_EQ(NextAggregateElement(), 0);
    // A walk over an array never dimensioned names it.
    MATRIX* empty = NewTempArray(kTypeVectorReal);
    empty->SetName("EMPTYV");
    CodeBuilder e;
    e.Address(empty, kTypeVectorReal).Op(kBeginWalk).Raw(kTypeReal).Op(kEnd);
    EXPECT_EQ(EvalError(e), 601);
    EXPECT_NE(CapturedOutput().find("EMPTYV"), std::string::npos);
}

TEST_F(Control, ImpossibleConversionNamesBothTypes) {
    CodeBuilder b;
    b.String("x").Op(kEnd);
    Eval(b);
    const ValueStackEntry text = ResultEntry();
    // The conversion works on the stack, so the result is pushed back first. The copy was taken
    // beforehand, so the source is not read after the push has changed the stack.
    PushValue() = text;
    try {
        ConvertStackValue(kTypeSeriesReal, 0);
        FAIL() << "no error";
    } catch (const VoskInterrupt& ex) {
        // The error arrives as an exception carrying its code, while the type names are only in
        // the captured output.
        EXPECT_EQ(ex.code, 122);
    }
    EXPECT_NE(CapturedOutput().find("SERIES[REAL]"), std::string::npos) << CapturedOutput();
    EXPECT_NE(CapturedOutput().find("STRING"), std::string::npos);
    // The value pushed by hand is still on the stack after the failed conversion and has to go
    // before the next part.
    ResetEvaluator();
    // A REAL where a real array is wanted becomes a 1 x 1 array.
    ValueStackEntry& r = PushValue();
    r.type = kTypeReal;
    r.SetReal(2.5);
    ConvertStackValue(kTypeRectReal, 0);
    EXPECT_EQ(r.type, kTypeRectReal);
    MATRIX* m = r.Pointer<MATRIX>();
    // Both pointers are checked before the element is read.
    ASSERT_TRUE(m && m->data);
    EXPECT_EQ(m->rows * m->columns, 1);
    EXPECT_EQ(static_cast<double*>(m->data)[0], 2.5);
    ResetEvaluator();
}

TEST_F(Control, SeriesEntriesAndAbsentSeries) {
    SERIES_TEMP s;
    s.number = 7;
    ASSERT_TRUE(s.GrowStorage(1, 5));
    // The written range is set by hand to match the storage, before entry 3 is filled through its
    // address.
    s.writtenFirst = 1;
    s.writtenLast = 5;
    *SeriesEntryAddress(&s, 3) = 4.25;
    CodeBuilder b;
    b.Address(&s, kTypeSeriesReal).Integer(3).Op(kSeriesEntry).Op(kLoadReal).Op(kEnd);
    EXPECT_EQ(Eval(b), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), 4.25);
    // A series entry that holds no series ends the evaluation with no value.
    CodeBuilder n;
    // The addition after the load shows that the rest of the code is skipped: had it run, a REAL
    // would have come out instead of type 0.
    n.Typed(0, 0).Integer(3).Op(kSeriesEntry).Op(kLoadReal).Real(1).Op(kAddReal).Op(kEnd);
    EXPECT_EQ(Eval(n), 0);
    EXPECT_EQ(ValueStackDepth(), 0);
}

// A formula whose value is 10 * T.
FRML* TenTimesEntry() {
    // Allocated in the temporary pool, so the tests do not release it.
    FRML* f = NewFRML(kPoolCurrentTemp);
    f->SetName("TENT");
    CodeBuilder c;
    // The leading kReturnCode makes the code yield itself when it is evaluated as a value; a
    // formula call runs the part behind it. The entry is an integer and must be converted before
    // the real multiplication.
    c.Op(kReturnCode).Op(kPushEntry).Op(kIntegerToReal).Real(10.0).Op(kMulReal).Op(kEnd);
    FRML::SetCode(f, reinterpret_cast<const std::uint64_t*>(c.Finish(0)));
    return f;
}

TEST_F(Control, FormulaCallEvaluatesAtTheEntryAndRestoresT) {
    FRML* f = TenTimesEntry();
    CurrentEntry = 3;
    CodeBuilder b;
    // The formula is called at entry 7 and gives 70. The entry pushed after the call must again be
    // 3, for 1 + 70 + 3 = 74.
    b.Real(1.0).Address(f, kTypeFrml).Integer(7).Op(kFormulaCall).Op(kAddReal).Op(kPushEntry).Op(kIntegerToReal).Op(kAddReal).Op(kEnd);
    ASSERT_EQ(Eval(b), kTypeReal);
    EXPECT_EQ(ResultEntry().Real(), 1.0 + 70.0 + 3.0);
    EXPECT_EQ(CurrentEntry, 3);
    EXPECT_EQ(ValueStackDepth(), 0);
    // The stored code evaluated as a value yields the formula (type 54), a copy of itself.
    CodeBuilder self;
    self.Op(kReturnCode).Op(kPushEntry).Op(kEnd);
    ASSERT_EQ(Eval(self), kTypeFormulaAny);
    ExpressionCode* copy = ResultEntry().Pointer<ExpressionCode>();
    ASSERT_NE(copy, nullptr);
    // The first word of the built code is its length, and the copy must report the same.
    EXPECT_EQ(copy->length, self.Words()[0]);
    // In the copy the leading opcode has become a no-op; otherwise evaluating it would again
    // return code instead of the entry.
    EXPECT_EQ(copy->CodeWords()[0], kNop20);
    Word type = 0;
    CurrentEntry = 12;
    // The copy runs on its own, at the entry current now and not at the one where it was made.
    EvaluateExpression(&type, copy);
    EXPECT_EQ(type, kTypeInteger);
    EXPECT_EQ(ResultEntry().value, 12);
}

TEST_F(Control, UndefinedFormulaIs903) {
    FRML* f = NewFRML(kPoolCurrentTemp);
    // The name is set so that the error message can be checked for it.
    f->SetName("NOCODE");
    CodeBuilder b;
    b.Address(f, kTypeFrml).Integer(1).Op(kFormulaCall).Op(kEnd);
    EXPECT_EQ(EvalError(b), 903);
    EXPECT_NE(CapturedOutput().find("NOCODE"), std::string::npos);
}

TEST_F(Control, ErrorInNestedEvaluationLeavesAStackTheNextEvaluationCanUse) {
    // A formula that reads an element of an array that does not exist.
    FRML* f = NewFRML(kPoolCurrentTemp);
    CodeBuilder fc;
    // The null check is followed by an ordinary index, so error 615 is raised inside the formula,
    // one evaluation deeper than the caller.
    fc.Op(kReturnCode).Typed(0, kTypeVectorReal).Op(kNullCheck).Integer(1).Op(kVectorElement).Op(kLoadReal).Op(kEnd);
    FRML::SetCode(f, reinterpret_cast<const std::uint64_t*>(fc.Finish(0)));
    CurrentEntry = 5;
    CodeBuilder b;
    // 1.0 and 2.0 are waiting on the stack when the formula fails. Both must be gone afterwards,
    // and the entry must be back at 5 although the formula ran at 9.
    b.Real(1.0).Real(2.0).Address(f, kTypeFrml).Integer(9).Op(kFormulaCall).Op(kAddReal).Op(kEnd);
    EXPECT_EQ(EvalError(b), 615);
    EXPECT_EQ(ValueStackDepth(), 0);
    EXPECT_EQ(CurrentEntry, 5);
    CodeBuilder next;
    // A plain 2 * 3 proves that the evaluator works again without an explicit reset.
    next.Integer(2).Integer(3).Op(kMulInt).Op(kEnd);
    EXPECT_EQ(Eval(next), kTypeInteger);
    EXPECT_EQ(ResultEntry().value, 6);
}

TEST_F(Control, TenThousandFailingEvaluationsLeakNothing) {
    MATRIX* v = NewTempArray(kTypeVectorReal);
    DimensionArray(v, 3, 1);
    MemPushTemp();  // the statements' own level, reset after each one as the interpreter does
    const int statementLevel = MemTempLevel();
    std::int64_t before = -1;
    for (int k = 0; k < 10000; ++k) {
        CodeBuilder b;
        // Allocates temporary text and drops the result before the failing store, so each round
        // has memory to give back when the error cuts it short.
        b.String("some text that is allocated").String(" and joined").Op(kJoinString).Op(kPop);
        b.Address(v, kTypeVectorReal).Integer(4).Op(kVectorElement).Real(1.0).Op(kAssignReal).Op(kEnd);
        ASSERT_EQ(EvalError(b, kCodeOwnTempLevel), 613);
        ASSERT_EQ(ValueStackDepth(), 0);
        while (MemTempLevel() > statementLevel) MemPopTemp();
        // The baseline is taken after a few rounds, so that memory set up once and kept for reuse
        // does not look like a leak.
        if (k == 10) before = MemTempBytesInUse();
    }
    EXPECT_EQ(MemTempBytesInUse(), before);
    // Closes the level opened before the loop, leaving the fixture's own level as it was.
    MemPopTemp();
}

TEST_F(Control, DeepNestingGivesACleanError) {
    // More entries than the stack holds.
    CodeBuilder b;
    for (int k = 0; k < kValueStackSize + 5; ++k) b.Real(k);
    b.Op(kEnd);
    EXPECT_EQ(EvalError(b), 618);
    EXPECT_EQ(ValueStackDepth(), 0);
    // Exactly as many as it holds, less the result slot, is fine.
    CodeBuilder fits;
    for (int k = 0; k < kValueStackSize - 1; ++k) fits.Integer(1);
    // One addition fewer than there are values folds them into one, so the sum of the ones equals
    // their number, kValueStackSize - 1.
    for (int k = 0; k < kValueStackSize - 2; ++k) fits.Op(kAddInt);
    fits.Op(kEnd);
    EXPECT_EQ(Eval(fits), kTypeInteger);
    EXPECT_EQ(ResultEntry().value, kValueStackSize - 1);

    // %IF inside %IF: ten open at once are allowed, eleven are not.
    for (int depth : {kLazyDepth, kLazyDepth + 1}) {
        CodeBuilder n;
        // Two positions for each %IF, so the last two always belong to the innermost one.
        std::vector<Word> holes;
        n.Real(1.0);
        holes.push_back(n.Placeholder());
        holes.push_back(n.Placeholder());
        n.Op(kIf).Op(kEnd);
        for (int level = 1; level < depth; ++level) {
            // Both branches lead to the same place, so the nesting goes deeper whichever one is
            // chosen.
            n.Patch(holes[holes.size() - 2], n.Position());
            n.Patch(holes[holes.size() - 1], n.Position());
            n.Real(1.0);
            holes.push_back(n.Placeholder());
            holes.push_back(n.Placeholder());
            // Nested code ends with kEndLazy to return to the enclosing %IF; only the outermost
            // expression ends with kEnd.
            n.Op(kIf).Op(kEndLazy);
        }
        n.Patch(holes[holes.size() - 2], n.Position());
        n.Patch(holes[holes.size() - 1], n.Position());
        // The innermost branch gives 42, which has to travel back through every level.
        n.Integer(42).Op(kEndLazy);
        if (depth <= kLazyDepth) {
            EXPECT_EQ(Eval(n), kTypeInteger);
            EXPECT_EQ(ResultEntry().value, 42);
        } else {
            EXPECT_EQ(EvalError(n), 618);
        }
    }

    // A formula that calls itself.
    FRML* f = NewFRML(kPoolCurrentTemp);
    CodeBuilder fc;
    // f exists before its code is built, so its address can be put into that code. Nothing in the
    // formula stops the recursion, so only the evaluator's limit on depth can end it.
    fc.Op(kReturnCode).Address(f, kTypeFrml).Op(kPushEntry).Op(kFormulaCall).Op(kEnd);
    FRML::SetCode(f, reinterpret_cast<const std::uint64_t*>(fc.Finish(0)));
    CodeBuilder call;
    call.Address(f, kTypeFrml).Integer(1).Op(kFormulaCall).Op(kEnd);
    EXPECT_EQ(EvalError(call), 618);
    EXPECT_EQ(ValueStackDepth(), 0);
    // The code 618 is shared with a full value stack, so the word in the message tells the two
    // apart.
    EXPECT_NE(CapturedOutput().find("nested"), std::string::npos);
}

TEST_F(Control, PerEntryHookEvaluatesAtTheEntry) {
    CodeBuilder b;
    b.Op(kPushEntry).Op(kIntegerToReal).Real(0.5).Op(kMulReal).Op(kEnd);
    CurrentEntry = 2;
    double value = 0;
    // The hook takes the code, the entry and a place for the value. At entry 8 the code gives 8 *
    // 0.5 = 4, and the current entry must still be 2 afterwards.
    ASSERT_TRUE(Hooks().evaluate(b.Finish(kCodeOwnTempLevel), 8, &value));
    EXPECT_EQ(value, 4.0);
    EXPECT_EQ(CurrentEntry, 2);
    CodeBuilder none;
    // An expression that ends without a value is reported as false and raises no error.
    none.Typed(0, 0).Op(kEnd);
    EXPECT_FALSE(Hooks().evaluate(none.Finish(0), 8, &value));
}

}  // namespace
