/*
 * Evaluates compiled expressions: word code in which an opcode may be followed by operand words,
 * run on a value stack that the whole evaluator shares through vm. EvaluateExpression enters the
 * code in RunScalarStretch, which does the common scalar operations with its state in local
 * variables; at any opcode it does not take, Run does that one step and tries the stretch again.
 * The result is left one entry above the restored stack top, where ResultEntry finds it until the
 * next push. EvaluateRealEntries is a second way through for code that just reads: DecodeBlockCode
 * turns it into steps and RunBlock does them for up to 128 entries at a time. An operation done in
 * more than one of these places has to give the same bits in each.
 */
#include "eval/evaluator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/lexical.h"
#include "core/hooks.h"
#include "core/messages_6xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "core/typeinfo.h"
#include "eval/access.h"
#include "eval/arrayops.h"
#include "eval/builtins.h"
#include "eval/containerops.h"
#include "eval/conversions.h"
#include "eval/fn_equation.h"
#include "eval/fn_model.h"
#include "eval/fn_numeric.h"
#include "eval/opcodes.h"
#include "eval/realcompare.h"
#include "eval/scalarops.h"
#include "eval/state.h"
#include "eval/userfunc.h"
#include "sources/himemory/himemory.h"

namespace {

constinit EvaluatorState& vm = TheEvaluator();

// The highest entry a value may occupy. stack[0] is the position of the empty stack and takes no
// pushed value, so the pushes fill stack[1] to stack[kValueStackSize].
constinit ValueStackEntry* const kStackLast = &TheEvaluator().stack[kValueStackSize];

[[noreturn]] void StackFull() {
    RaiseErrorHere(Msg::ExpressionNestedTooDeeply, static_cast<long>(kValueStackSize), "stack entries");
}

// The full stack is tested before the top moves, so a failed push leaves the stack as it was. The
// new entry is cleared, so a caller that sets neither type nor value has pushed "nothing" (type
// 0).
inline ValueStackEntry& Push() {
    if (vm.top >= kStackLast) StackFull();
    ++vm.top;
    *vm.top = ValueStackEntry{};
    return *vm.top;
}

// Moves the top and leaves the dropped entries as they are. Run relies on this: its reference to
// the old top stays readable and writable after a Pop. There is no test against the bottom, so the
// code must have pushed what it pops.
inline void Pop(int n = 1) {
    vm.top -= n;
}

using lexical::IsTrailingBlank;

// Joins b to a in a new 256-byte buffer: a's trailing blanks are dropped except one.
char* JoinStrings(const char* a, const char* b) {
    // The buffer has the full string capacity whatever the lengths are, so the writes below need
    // to be bounded by kStringCapacity alone, with one byte left for the closing zero.
    char* out = static_cast<char*>(MemAllocTemp(kStringCapacity + 1, 1));
    std::size_t n = 0;
    if (a) {
        n = std::strlen(a);
        if (n > kStringCapacity) n = kStringCapacity;
        std::memcpy(out, a, n);
    }
    std::size_t end = n;
    while (end > 0 && IsTrailingBlank(static_cast<unsigned char>(out[end - 1]))) --end;
    // Puts one blank back when some were dropped: "AB   " joined with "C" has n = 5 and end = 2, a
    // blank goes to out[2] and the result is "AB C". "AB" with "C" has end == n and gives "ABC".
    if (end < n) out[end++] = ' ';
    n = end;
    if (b) {
        // The length wanted, counted after the blanks of a were reduced, so that the warning can
        // give the full length while the loop stops at the capacity.
        const std::size_t total = n + std::strlen(b);
        for (; *b && n < kStringCapacity; ++b) out[n++] = *b;
        if (total > kStringCapacity)
            ReportWarning(Msg::TextOfCharactersCutToFirst, static_cast<long>(total), static_cast<long>(kStringCapacity));
    }
    out[n] = '\0';
    return out;
}

// Byte order with signed characters (those above 127 order before the ASCII ones).
int CompareStrings(const char* a, const char* b) {
    // A null text counts as an empty one, so two nulls compare equal and null orders before a text
    // that starts with an ASCII character.
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        const int ca = static_cast<signed char>(*a);
        const int cb = static_cast<signed char>(*b);
        // Stops at the first difference or at the common end, so a shorter text orders before its
        // ASCII continuation: "AB" against "ABC" compares 0 with 67. The byte 0xE9 counts as -23
        // and so comes before "A" (65).
        if (ca != cb || ca == 0) return ca - cb;
    }
}

inline double Flag(bool b) {
    return TruthValue(b);
}

using scalarops::IntAdd;
using scalarops::IntArith;
using scalarops::IntSub;
using scalarops::RealAnd;
using scalarops::RealArith;
using scalarops::RealStrict;

// Multiplies by the conjugate of b and divides by its squared size: (1+2i)/(1+i) has d = 2 and
// gives 1.5+0.5i. Division by zero gives complex zero here, whereas the REAL division gives the
// missing value.
std::complex<double> ComplexDivide(std::complex<double> a, std::complex<double> b) {
    const double d = b.real() * b.real() + b.imag() * b.imag();
    if (d == 0.0) return {0.0, 0.0};
    return {(a.real() * b.real() + a.imag() * b.imag()) / d, (a.imag() * b.real() - a.real() * b.imag()) / d};
}
// The operation numbers 0 to 3 are add, subtract, multiply and divide, the order in which Run's
// cases work out `which`; a value outside 0 to 2 divides. The product is written out by its parts
// instead of using the library's operator.
inline std::complex<double> ComplexArith(std::complex<double> a, std::complex<double> b, int op) {
    switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
    default: return ComplexDivide(a, b);
    }
}

std::complex<double> ComplexPower(std::complex<double> a, std::complex<double> b) {
    // A zero base does not go through std::pow: zero to the power zero is 1, and zero to another
    // power is 0, a negative one included.
    if (a == std::complex<double>(0.0, 0.0)) {
        return b == std::complex<double>(0.0, 0.0) ? std::complex<double>(1.0, 0.0) : std::complex<double>(0.0, 0.0);
    }
    return std::pow(a, b);
}

// The address of an assignment's reference; 613 when it holds none.
template <class T>
T* Target(const ValueStackEntry& ref) {
    // The address is taken as a T without a look at which type the entry carries, so the opcode
    // has to match the variable: kAssignReal on the address of an INTEGER would write the bits of
    // a double into it.
    T* p = ref.Pointer<T>();
    if (!p || ref.type == 0) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
    return p;
}

// A lazily evaluated call in progress.
struct LazyRecord {
    // op::kIf or op::kDo. The fields after returnTo have a meaning for kDo alone.
    int kind;
    // Where the code goes on when the construct ends: the word after the kIf or kDo opcode.
    const Word* returnTo;
    std::int64_t* index;
    // The value the index takes in the next round, kept apart from the variable itself, so that a
    // body which assigns to the index does not change the number of rounds.
    std::int64_t next;
    std::int64_t end;
    const Word* body;
};


// The common scalar operations (pushes of constants, variables and the entry, lags,
// series entries, loads, the conversion to REAL, REAL arithmetic, the built-in functions
// of REAL arguments and assignment), as the cases of Run below do them, with the code pointer and the stack top held in registers:
// a SET or COMPUTE of arithmetic runs through here alone. It stops at any other opcode
// (or one that needs a check the general case makes), the code pointer and the top back in
// the evaluator's state. True at the end of the code, with the result type.
// The operations of the stretch, numbered densely so that its dispatch is one table jump.
enum ScalarOp : std::uint8_t {
    // kNotScalar has to stay the first value, 0: the table below starts out as zeros, and an
    // opcode it does not name must count as not belonging to the stretch.
    kNotScalar, kScalarEnd, kScalarPushReal, kScalarPushInteger, kScalarPushTyped, kScalarPushEntry, kScalarLag,
    kScalarLoadReal, kScalarLoadInteger, kScalarIntegerToReal, kScalarAdd, kScalarSub, kScalarMul, kScalarDiv,
    kScalarNeg, kScalarSeriesEntry, kScalarAssignReal, kScalarRealFunction
};

// The built-in functions of REAL arguments with a REAL result that only compute (SIN and
// COS to %TANH): called from inside the stretch, as Run would call them.
constexpr std::int32_t kFirstRealFunction = 38, kLastRealFunction = 53;
// These two opcodes lie below the run from 38 to 53, so the table sets them one by one.
constexpr std::int32_t kSinOfReal = 34, kCosOfReal = 36;

// Built at compile time, and used by the stretch, the block decoder and ScalarOnlyCode alike. An
// opcode added here therefore needs its case in RunScalarStretch and a decision in the other two.
constexpr std::array<std::uint8_t, op::kOpcodeCount> ScalarOpTable() {
    std::array<std::uint8_t, op::kOpcodeCount> t{};
    t[op::kEnd] = kScalarEnd;
    t[op::kPushReal] = kScalarPushReal;
    t[op::kPushInteger] = kScalarPushInteger;
    t[op::kPushTyped] = kScalarPushTyped;
    t[op::kPushEntry] = kScalarPushEntry;
    t[op::kLag] = kScalarLag;
    t[op::kLoadReal] = kScalarLoadReal;
    t[op::kLoadInteger] = kScalarLoadInteger;
    t[op::kIntegerToReal] = kScalarIntegerToReal;
    t[op::kAddReal] = kScalarAdd;
    t[op::kSubReal] = kScalarSub;
    t[op::kMulReal] = kScalarMul;
    t[op::kDivReal] = kScalarDiv;
    t[op::kNegReal] = kScalarNeg;
    t[op::kSeriesEntry] = kScalarSeriesEntry;
    t[op::kAssignReal] = kScalarAssignReal;
    t[kSinOfReal] = kScalarRealFunction;
    t[kCosOfReal] = kScalarRealFunction;
    for (std::int32_t f = kFirstRealFunction; f <= kLastRealFunction; ++f) t[f] = kScalarRealFunction;
    return t;
}
constexpr std::array<std::uint8_t, op::kOpcodeCount> kScalarOps = ScalarOpTable();

// Inside the switch, `continue` goes to the next opcode while `break` leaves the loop with pc
// still on the current one, so that Run finds the opcode untouched. On false nothing of that
// opcode may have been done yet.
bool RunScalarStretch(Word& result) {
    const Word* pc = vm.codePointer;
    ValueStackEntry* top = vm.top;
    for (;;) {
        // The low 32 bits of a word are the opcode. The comparison with kOpcodeCount comes before
        // the table lookup, so a stray word cannot index past the table.
        const auto opcode = static_cast<std::uint32_t>(*pc & 0xFFFFFFFF);
        const std::uint8_t scalar =
            opcode < static_cast<std::uint32_t>(op::kOpcodeCount) ? kScalarOps[opcode] : std::uint8_t{kNotScalar};
        switch (scalar) {
        case kScalarPushReal:
        case kScalarPushInteger:
        case kScalarPushTyped:
        case kScalarPushEntry:
            if (top >= kStackLast) break;  // the general case reports the full stack
            ++top;
            *top = ValueStackEntry{};
            if (scalar == kScalarPushTyped) {
                // The operands of kPushTyped are value first, then type: here the address of a
                // variable or series and the type of the reference.
                top->value = pc[1];
                top->type = pc[2];
                pc += 3;
                // A variable pushed to be read: its load (and an INTEGER's conversion to
                // REAL) at once.
                const auto next = static_cast<std::uint32_t>(*pc & 0xFFFFFFFF);
                if (next == static_cast<std::uint32_t>(op::kLoadReal)) {
                    // An empty reference, such as an omitted parameter, loads as the missing value
                    // and keeps type 0, so a later step can still tell that nothing was there.
                    if (top->type == 0 || top->value == 0) {
                        top->type = 0;
                        top->SetReal(MissingValue);
                    } else {
                        top->SetReal(*top->Pointer<double>());
                        top->type = kTypeReal;
                    }
                    ++pc;
                } else if (next == static_cast<std::uint32_t>(op::kLoadInteger)) {
                    if (top->type == 0 || top->value == 0) {
                        top->type = 0;
                        top->value = 0;
                    } else {
                        top->value = *top->Pointer<std::int64_t>();
                        top->type = kTypeInteger;
                    }
                    ++pc;
                    // An empty INTEGER reference has value 0 at this point, so the conversion
                    // makes it the REAL 0.0 with the type REAL. Run does the same when the
                    // conversion stands as an opcode of its own.
                    if (static_cast<std::uint32_t>(*pc & 0xFFFFFFFF) == static_cast<std::uint32_t>(op::kIntegerToReal)) {
                        top->SetReal(static_cast<double>(top->value));
                        top->type = kTypeReal;
                        ++pc;
                    }
                }
            } else if (scalar == kScalarPushEntry) {
                top->type = kTypeInteger;
                top->value = CurrentEntry;
                pc += 1;
            } else {
                top->type = scalar == kScalarPushReal ? kTypeReal : kTypeInteger;
                // For both kinds the operand word goes in as it is: a REAL constant is stored in
                // the code as the bits of its double.
                top->value = pc[1];
                pc += 2;
            }
            continue;
        case kScalarLag:
            // Turns a lag into an entry number: at entry 10 a lag of 1 gives 9, a lead of 1
            // (written as -1) gives 11.
            top->value = IntSub(CurrentEntry, top->value);
            top->type = kTypeInteger;
            ++pc;
            continue;
        case kScalarLoadReal:
            if (top->type == 0 || top->value == 0) {
                top->type = 0;
                top->SetReal(MissingValue);
            } else {
                top->SetReal(*top->Pointer<double>());
                top->type = kTypeReal;
            }
            ++pc;
            continue;
        case kScalarLoadInteger:
            if (top->type == 0 || top->value == 0) {
                top->type = 0;
                top->value = 0;
            } else {
                top->value = *top->Pointer<std::int64_t>();
                top->type = kTypeInteger;
            }
            ++pc;
            continue;
        case kScalarIntegerToReal:
            top->SetReal(static_cast<double>(top->value));
            top->type = kTypeReal;
            ++pc;
            continue;
        case kScalarAdd: case kScalarSub: case kScalarMul: case kScalarDiv: {
            // RealArith, each operation in its own case.
            const double a = top[-1].Real(), b = top->Real();
            double r = MissingValue;
            // The result starts as missing and is replaced when both operands are valid, so 5 +
            // missing is missing, and 5 / 0 falls through the last test and stays missing as well.
            if (IsValidValue(a) && IsValidValue(b)) {
                if (scalar == kScalarAdd) r = a + b;
                else if (scalar == kScalarSub) r = a - b;
                else if (scalar == kScalarMul) r = a * b;
                else if (b != 0.0) r = a / b;
            }
            // The result takes the place of the left operand, then the top goes down by one; the
            // right operand's entry is left as it was.
            top[-1].SetReal(r);
            top[-1].type = kTypeReal;
            --top;
            ++pc;
            continue;
        }
        case kScalarNeg:
            // A missing value is left as it is, since flipping its sign would change its bits.
            if (IsValidValue(top->Real())) top->SetReal(-top->Real());
            ++pc;
            continue;
        case kScalarSeriesEntry:
            if (top[-1].type == 0) break;  // no series: the general case ends the evaluation
            // OpSeriesEntry works on the evaluator's shared state, so pc and top are stored first
            // and the top is read back afterwards. The code pointer is not read back: what is
            // called from here must not take operand words from the code.
            vm.codePointer = pc + 1;
            vm.top = top;
            OpSeriesEntry();
            top = vm.top;
            ++pc;
            continue;
        case kScalarAssignReal: {
            // Stored before Target, which may raise an error, so that the evaluator's state then
            // stands at this assignment.
            vm.codePointer = pc + 1;
            vm.top = top;
            double* p = Target<double>(top[-1]);
            *p = top->Real();
            // The assignment is itself a value: the left entry, which held the address, now holds
            // the number stored, as A = B = 2.0 needs.
            top[-1].value = top->value;
            top[-1].type = kTypeReal;
            // The entry just above the new top keeps the variable's address after the pop. Run's
            // kAssignReal leaves the same.
            top->SetPointer(p);
            --top;
            ++pc;
            continue;
        }
        case kScalarRealFunction: {
            vm.codePointer = pc + 1;
            vm.top = top;
            // The opcode finds the function's record, whose compute takes its argument from the
            // stack and leaves the result there. That is why the state is stored before the call
            // and the top read back after it.
            const BuiltinRecord* builtin = BuiltinOfOpcode(static_cast<std::int32_t>(opcode));
            builtin->compute(*builtin);
            top = vm.top;
            ++pc;
            continue;
        }
        case kScalarEnd:
            // The end opcode is consumed, as if Run had read it. The result is the top entry, and
            // its type may be 0 when the last thing loaded was empty.
            vm.codePointer = pc + 1;
            vm.top = top;
            result = top->type;
            return true;
        default:
            break;
        }
        break;
    }
    vm.codePointer = pc;
    vm.top = top;
    return false;
}

// Code of the stretch's operations that only reads (no assignment, no series with an
// element function, every function one of the elementary ones of a REAL) runs at many
// entries at once: each operation over a block of entries, the values of an entry going
// through the same operations in the same order as the stretch takes them one entry at a
// time, so every value comes out the same to the bit. The code is decoded into steps
// first; a stack slot holds a block of REAL or INTEGER values, or the series an entry read
// takes.
constexpr int kLanes = 128;       // entries of a block
constexpr int kBlockDepth = 16;   // stack slots of the code run this way

// Some steps stand for more than one opcode: kEntryReal is the push of the entry with its
// conversion, the two variable steps are a push with its load, and kSeriesRead is the series entry
// with its load. No step leaves an address in a slot.
enum class BlockOp : std::uint8_t {
    kReal, kInteger, kEntry, kEntryReal, kRealVariable, kIntegerVariable, kSeries, kLag, kToReal, kSeriesRead,
    kAdd, kSub, kMul, kDiv, kNeg, kFunction
};

struct BlockStep {
    BlockOp op;
    // A variable's step holds the address and not the value, so RunBlock reads the variable when
    // the block runs.
    Word operand = 0;                 // the constant's bits, or the variable's address
    const SERIES* series = nullptr;   // kSeriesRead
    RealOfReal function = nullptr;    // kFunction
};

enum class SlotKind : std::uint8_t { kReal, kInteger, kSeries };

struct BlockCode {
    std::vector<BlockStep> steps;
    // The most slots in use at one time. EvaluateRealEntries allocates that many, and RunBlock
    // indexes them without a test of its own.
    int depth = 0;
    bool integerResult = false;
};

// The steps of code that runs by blocks; false for any other code (or a series it names
// being `written`, whose entries an entry may read after an earlier entry wrote them).
bool DecodeBlockCode(const ExpressionCode* code, const SERIES* written, BlockCode& out) {
    const Word* w = code->Words();
    const Word n = code->length;
    SlotKind kinds[kBlockDepth];
    // The series standing in each slot, valid where kinds says kSeries. The read step takes it
    // from here, so the slots themselves carry no series.
    const SERIES* pushed[kBlockDepth] = {};
    int depth = 0;
    auto push = [&](SlotKind kind) {
        if (depth >= kBlockDepth) return false;
        kinds[depth++] = kind;
        out.depth = std::max(out.depth, depth);
        return true;
    };
    // Looking past the end gives 0xFFFFFFFF, which is no opcode, so the look-ahead below needs no
    // bounds test of its own.
    auto opcodeAt = [&](Word i) { return i < n ? static_cast<std::uint32_t>(w[i] & 0xFFFFFFFF) : 0xFFFFFFFFu; };
    for (Word i = ExpressionCode::kHeaderWords; i < n;) {
        const std::uint32_t opcode = opcodeAt(i);
        const std::uint8_t scalar = opcode < static_cast<std::uint32_t>(op::kOpcodeCount) ? kScalarOps[opcode] : std::uint8_t{kNotScalar};
        const bool top = depth > 0;
        switch (scalar) {
        case kScalarPushReal:
        case kScalarPushInteger:
            if (i + 1 >= n) return false;
            out.steps.push_back({scalar == kScalarPushReal ? BlockOp::kReal : BlockOp::kInteger, w[i + 1]});
            if (!push(scalar == kScalarPushReal ? SlotKind::kReal : SlotKind::kInteger)) return false;
            i += 2;
            continue;
        case kScalarPushEntry:
            // The entry as a REAL at once when it is converted straight away.
            if (opcodeAt(i + 1) == static_cast<std::uint32_t>(op::kIntegerToReal)) {
                out.steps.push_back({BlockOp::kEntryReal});
                if (!push(SlotKind::kReal)) return false;
                i += 2;
                continue;
            }
            out.steps.push_back({BlockOp::kEntry});
            if (!push(SlotKind::kInteger)) return false;
            i += 1;
            continue;
        case kScalarPushTyped: {
            if (i + 2 >= n) return false;
            const Word value = w[i + 1], type = w[i + 2];
            // A reference to nothing is left to the evaluation entry by entry, which has the rules
            // for empty values. RunBlock may therefore follow an address without a test.
            if (value == 0) return false;
            i += 3;
            // The address is accepted when its load follows at once. An address that stays on the
            // stack, as the target of an assignment does, ends in the refusal below.
            if (type == kTypeReferenceReal && opcodeAt(i) == static_cast<std::uint32_t>(op::kLoadReal)) {
                out.steps.push_back({BlockOp::kRealVariable, value});
                if (!push(SlotKind::kReal)) return false;
                ++i;
            } else if (type == kTypeReferenceInteger && opcodeAt(i) == static_cast<std::uint32_t>(op::kLoadInteger)) {
                out.steps.push_back({BlockOp::kIntegerVariable, value});
                if (!push(SlotKind::kInteger)) return false;
                ++i;
            } else if (type == kTypeSeriesReal) {
                const auto* series = reinterpret_cast<const SERIES*>(value);
                // An element function could run arbitrary work at each entry, and a series being
                // written changes while the entries are gone through, so reading a block of it in
                // advance could see values from before the writes. With `written` null no series
                // is refused on that ground, as zero addresses were turned away above.
                if (series == written || series->elementCallback) return false;
                out.steps.push_back({BlockOp::kSeries});
                if (!push(SlotKind::kSeries)) return false;
                pushed[depth - 1] = series;
            } else {
                return false;
            }
            continue;
        }
        case kScalarLag:
        case kScalarIntegerToReal:
            // A lag or conversion needs an INTEGER on top. Code that applies one to a REAL is left
            // to the stretch, which works on the bits without looking at the type.
            if (!top || kinds[depth - 1] != SlotKind::kInteger) return false;
            out.steps.push_back({scalar == kScalarLag ? BlockOp::kLag : BlockOp::kToReal});
            if (scalar == kScalarIntegerToReal) kinds[depth - 1] = SlotKind::kReal;
            i += 1;
            continue;
        case kScalarSeriesEntry:
            // The entry's reference is only ever loaded here.
            if (depth < 2 || kinds[depth - 1] != SlotKind::kInteger || kinds[depth - 2] != SlotKind::kSeries ||
                opcodeAt(i + 1) != static_cast<std::uint32_t>(op::kLoadReal))
                return false;
            out.steps.push_back({BlockOp::kSeriesRead, 0, pushed[depth - 2]});
            // The entry number is dropped and the slot that stood for the series becomes the REAL
            // values read from it, which is where RunBlock puts them.
            --depth;
            kinds[depth - 1] = SlotKind::kReal;
            i += 2;
            continue;
        case kScalarAdd: case kScalarSub: case kScalarMul: case kScalarDiv:
            if (depth < 2 || kinds[depth - 1] != SlotKind::kReal || kinds[depth - 2] != SlotKind::kReal) return false;
            out.steps.push_back({scalar == kScalarAdd ? BlockOp::kAdd : scalar == kScalarSub ? BlockOp::kSub
                                 : scalar == kScalarMul ? BlockOp::kMul : BlockOp::kDiv});
            --depth;
            i += 1;
            continue;
        case kScalarNeg:
            if (!top || kinds[depth - 1] != SlotKind::kReal) return false;
            out.steps.push_back({BlockOp::kNeg});
            i += 1;
            continue;
        case kScalarRealFunction: {
            const BuiltinRecord* builtin = BuiltinOfOpcode(static_cast<std::int32_t>(opcode));
            // ElementaryFunction gives a plain function from double to double where one exists for
            // this compute. Without one the function works through the value stack, which a block
            // does not have.
            const RealOfReal f = builtin ? ElementaryFunction(builtin->compute) : nullptr;
            if (!f || !top || kinds[depth - 1] != SlotKind::kReal) return false;
            out.steps.push_back({BlockOp::kFunction, 0, nullptr, f});
            i += 1;
            continue;
        }
        case kScalarEnd:
            // The end has to be the last word, and what is on top has to be a number. A bare
            // series as the result has no value per entry to give.
            if (i != n - 1 || !top || kinds[depth - 1] == SlotKind::kSeries) return false;
            out.integerResult = kinds[depth - 1] == SlotKind::kInteger;
            return true;
        default:
            return false;
        }
    }
    return false;
}

// A stack slot of the block code: a block of REAL or INTEGER values (the kind is known
// from the code), or a series. A uniform slot (a constant, a variable, what is computed
// from those alone) holds its one value at lane 0.
struct BlockSlot {
    // REAL and INTEGER values lie in separate arrays, so kToReal can fill one from the other
    // without overwriting what it still has to read.
    double real[kLanes];
    std::int64_t integer[kLanes];
    bool uniform;
};

// Two lanes at once: the REAL operations of a block go two values a vector operation,
// each lane rounding as the scalar operation does.
typedef double LanePair __attribute__((vector_size(16)));
// Comparing two LanePairs gives a lane of all one bits where true and all zero bits where false,
// so the results serve directly as masks.
typedef std::int64_t LanePairMask __attribute__((vector_size(16)));

// A REAL operation of two slots into the first, as the stretch's RealArith: missing unless
// both are valid (and, for a division, the divisor is not zero). x - x is exactly 0 for a
// finite x and not a number otherwise, so one comparison tests both operands. The lanes go
// in pairs: a block's last, odd lane pairs with a lane whose value is never used (the
// slots start cleared).
template <class Op>
void BinaryBlock(BlockSlot& a, const BlockSlot& b, int lanes, bool divide, Op op) {
    const LanePairMask missing = {static_cast<std::int64_t>(kMissingBits), static_cast<std::int64_t>(kMissingBits)};
    const LanePair zero = {0.0, 0.0};
    const auto apply = [&](LanePair x, LanePair y) {
        const LanePair r = op(x, y);
        // Just the operands are tested, not the result. 1e308 * 10 gives infinity and that stays
        // in the slot, but the next operation on it finds x - x not a number and gives missing.
        LanePairMask ok = (x - x) + (y - y) == zero;
        // A negative zero also equals zero, so dividing by it gives missing too.
        if (divide) ok &= y != zero;
        // Picks lane by lane without a branch. Dividing {6, 1} by {2, 0} gives r = {3, infinity}
        // and ok true for the first lane alone, so the result is {3, missing}.
        return reinterpret_cast<LanePair>((reinterpret_cast<LanePairMask>(r) & ok) | (missing & ~ok));
    };
    double* x = a.real;
    const double* y = b.real;
    // Two uniform slots need one calculation, and the result stays uniform, so an expression of
    // constants and variables costs one operation per block.
    if (a.uniform && b.uniform) {
        const LanePair r = apply(LanePair{x[0], x[0]}, LanePair{y[0], y[0]});
        x[0] = r[0];
        return;
    }
    // Rounded up: 5 lanes take 3 pairs and touch lanes 0 to 5. This stays inside the arrays
    // because kLanes is even and lanes is at most kLanes.
    const int pairs = (lanes + 1) / 2;
    // Taken before the loop, because the first pair's result overwrites x[0], which is where the
    // value of a uniform a is kept.
    const LanePair cx = {x[0], x[0]}, cy = {y[0], y[0]};
    for (int k = 0; k < pairs; ++k) {
        LanePair u = cx, v = cy;
        // Loads and stores go through memcpy, so the arrays need no 16-byte alignment.
        if (!a.uniform) std::memcpy(&u, x + 2 * k, sizeof u);
        if (!b.uniform) std::memcpy(&v, y + 2 * k, sizeof v);
        const LanePair r = apply(u, v);
        std::memcpy(x + 2 * k, &r, sizeof r);
    }
    a.uniform = false;
}

// A uniform slot's value spread over the lanes.
void SpreadBlock(BlockSlot& slot, bool integer, int lanes) {
    if (!slot.uniform) return;
    // Starts at lane 1, since lane 0 holds the value already. With a block of one lane the range
    // is empty.
    if (integer) std::fill(slot.integer + 1, slot.integer + lanes, slot.integer[0]);
    else std::fill(slot.real + 1, slot.real + lanes, slot.real[0]);
    slot.uniform = false;
}

// Reads a series at the entries of a block: straight from its storage when every entry
// lies in what it has been given (no panel guard in the way), else entry by entry as the
// stretch reads it, noting reads outside. The lane of the last note goes to *notedLane.
void ReadSeriesBlock(const SERIES* series, const std::int64_t* entries, Entry first, int lanes, double* values,
                     int* notedLane, Entry* notedEntry) {
    // Needs at least one lane. The smallest and largest entry decide for the whole block, so the
    // entries may come in any order and may repeat.
    std::int64_t lo = entries[0], hi = entries[0];
    for (int k = 1; k < lanes; ++k) {
        lo = std::min(lo, entries[k]);
        hi = std::max(hi, entries[k]);
    }
    const auto& storage = series->Storage();
    // The conditions under which the entry read is a plain look into the storage: a series holding
    // its own written values, not a constant nor a freed one, and no guard that could stop a lag
    // from crossing to another individual of a panel.
    const bool plain = !series->constant && series->number != kSeriesConstant && !series->freed &&
                       series->HasWritten() && (!PanelLagGuard || !IsPanel(TheWorkspace().calendar));
    // Both ends have to lie in the written range and in the storage; those in between then do too.
    // One entry outside, such as entry 0 from a lag at the first entry, sends the whole block the
    // slower way.
    if (plain && lo >= 1 && lo >= series->writtenFirst && hi <= series->writtenLast && storage.contains(lo) &&
        storage.contains(hi)) {
        const double* base = storage.at(lo);
        // Offsets count from the smallest entry: entries 7, 8, 9 have lo = 7 and read base[0],
        // base[1], base[2].
        for (int k = 0; k < lanes; ++k) values[k] = base[entries[k] - lo];
        return;
    }
    const Entry saved = CurrentEntry;
    for (int k = 0; k < lanes; ++k) {
        // The read happens with CurrentEntry at the lane's own entry, just as when the expression
        // is evaluated one entry at a time; the old value is put back after the loop.
        CurrentEntry = first + k;
        bool noted = false;
        const double* p = RealSeriesEntry(series, entries[k], &noted);
        // A null address means there is no value to read at that entry, which gives missing.
        values[k] = p ? *p : MissingValue;
        // Later lanes overwrite earlier notes, so what remains is the last one in entry order.
        if (noted) {
            *notedLane = k;
            *notedEntry = entries[k];
        }
    }
    CurrentEntry = saved;
}

// Does the steps for the entries first to first + lanes - 1 and writes one double per entry to
// out. The slots act as the stack, with `top` as its index, and a binary step writes into the
// lower slot. The steps run one after the other over the whole block, so the order of reads
// differs from evaluation by entries; the notes of outside reads are put right at the end.
void RunBlock(const BlockCode& code, BlockSlot* slots, Entry first, int lanes, double* out) {
    int top = -1;
    // The series reads that noted a read outside, in step order: the last note of the
    // block is the one of the latest entry, its last read.
    int bestLane = -1;
    const SERIES* bestSeries = nullptr;
    Entry bestEntry = 0;
    for (const BlockStep& step : code.steps) {
        switch (step.op) {
        case BlockOp::kReal:
            slots[++top].real[0] = std::bit_cast<double>(step.operand);
            slots[top].uniform = true;
            break;
        case BlockOp::kInteger:
            slots[++top].integer[0] = step.operand;
            slots[top].uniform = true;
            break;
        case BlockOp::kEntry: {
            std::int64_t* r = slots[++top].integer;
            // From a first entry of 101 the lanes hold 101, 102, 103 and so on. The values differ,
            // so the slot is not uniform even for a block of one lane.
            for (int k = 0; k < lanes; ++k) r[k] = first + k;
            slots[top].uniform = false;
            break;
        }
        case BlockOp::kEntryReal: {
            // Below 2^52 in size, first + k is exact as the sum of the two as doubles.
            static constexpr auto kOffsets = [] {
                std::array<double, kLanes> a{};
                for (int k = 0; k < kLanes; ++k) a[static_cast<std::size_t>(k)] = k;
                return a;
            }();
            double* r = slots[++top].real;
            constexpr Entry kExact = Entry{1} << 52;
            // Within these bounds the sum stays far enough below 2^53 that both terms and the
            // result are whole numbers a double holds exactly; outside them each entry is summed
            // as an integer and then converted.
            if (first > -kExact && first < kExact) {
                const double base = static_cast<double>(first);
                for (int k = 0; k < lanes; ++k) r[k] = base + kOffsets[static_cast<std::size_t>(k)];
            } else {
                for (int k = 0; k < lanes; ++k) r[k] = static_cast<double>(first + k);
            }
            slots[top].uniform = false;
            break;
        }
        case BlockOp::kRealVariable:
            // Read once for the block. Block code contains no assignment, so the variable keeps
            // its value while the block runs.
            slots[++top].real[0] = *reinterpret_cast<const double*>(step.operand);
            slots[top].uniform = true;
            break;
        case BlockOp::kIntegerVariable:
            slots[++top].integer[0] = *reinterpret_cast<const std::int64_t*>(step.operand);
            slots[top].uniform = true;
            break;
        case BlockOp::kSeries:  // the series is the read's own
            // Reserves the slot where the later kSeriesRead puts its values; nothing needs to be
            // filled in yet.
            ++top;
            break;
        case BlockOp::kLag: {
            std::int64_t* r = slots[top].integer;
            if (slots[top].uniform) {
                // Copied out first, because lane 0 is overwritten in the first round. With first =
                // 101 and a lag of 1 the lanes become 100, 101, 102 and so on.
                const std::int64_t lag = r[0];
                for (int k = 0; k < lanes; ++k) r[k] = IntSub(first + k, lag);
            } else {
                for (int k = 0; k < lanes; ++k) r[k] = IntSub(first + k, r[k]);
            }
            slots[top].uniform = false;
            break;
        }
        case BlockOp::kToReal: {
            const std::int64_t* a = slots[top].integer;
            double* r = slots[top].real;
            // A uniform slot converts its lane 0 alone and stays uniform, so the flag is left as
            // it is.
            const int n = slots[top].uniform ? 1 : lanes;
            for (int k = 0; k < n; ++k) r[k] = static_cast<double>(a[k]);
            break;
        }
        case BlockOp::kSeriesRead: {
            int lane = -1;
            Entry entry = 0;
            // ReadSeriesBlock looks at the entry number of each lane, while a fixed entry sits in
            // lane 0 alone until it is spread.
            SpreadBlock(slots[top], true, lanes);
            ReadSeriesBlock(step.series, slots[top].integer, first, lanes, slots[top - 1].real, &lane, &entry);
            slots[top - 1].uniform = false;
            // The later lane wins, and on the same lane the later step does, since at one entry
            // the steps run in this order. If the first read notes lane 3, a second read noting
            // lane 3 replaces it and one noting lane 2 does not.
            if (lane >= 0 && lane >= bestLane) {
                bestLane = lane;
                bestSeries = step.series;
                bestEntry = entry;
            }
            --top;
            break;
        }
        case BlockOp::kAdd:
            BinaryBlock(slots[top - 1], slots[top], lanes, false, [](LanePair x, LanePair y) { return x + y; });
            --top;
            break;
        case BlockOp::kSub:
            BinaryBlock(slots[top - 1], slots[top], lanes, false, [](LanePair x, LanePair y) { return x - y; });
            --top;
            break;
        case BlockOp::kMul:
            BinaryBlock(slots[top - 1], slots[top], lanes, false, [](LanePair x, LanePair y) { return x * y; });
            --top;
            break;
        case BlockOp::kDiv:
            BinaryBlock(slots[top - 1], slots[top], lanes, true, [](LanePair x, LanePair y) { return x / y; });
            --top;
            break;
        case BlockOp::kNeg: {
            double* r = slots[top].real;
            const int n = slots[top].uniform ? 1 : lanes;
            for (int k = 0; k < n; ++k)
                if (IsValidValue(r[k])) r[k] = -r[k];
            break;
        }
        case BlockOp::kFunction: {
            double* r = slots[top].real;
            const RealOfReal f = step.function;
            const int n = slots[top].uniform ? 1 : lanes;
            for (int k = 0; k < n; ++k) {
                // A missing argument skips the call, and a result that is not valid, such as the
                // logarithm of a negative number, is turned into the missing value.
                const double v = IsValidValue(r[k]) ? f(r[k]) : MissingValue;
                r[k] = IsValidValue(v) ? v : MissingValue;
            }
            break;
        }
        }
    }
    // The result may still be uniform, for instance when the expression is a constant; out needs a
    // value for each lane, so it is spread first.
    SpreadBlock(slots[top], code.integerResult, lanes);
    if (code.integerResult) {
        for (int k = 0; k < lanes; ++k) out[k] = static_cast<double>(slots[top].integer[k]);
    } else {
        std::memcpy(out, slots[top].real, static_cast<std::size_t>(lanes) * sizeof(double));
    }
    if (bestLane >= 0) {
        // The note the last entry's last outside read made, as entry by entry leaves it.
        const Entry saved = CurrentEntry;
        CurrentEntry = first + bestLane;
        // The read is repeated for the note it leaves and its value is dropped. The reads of
        // earlier steps and lanes may have left other notes in between.
        RealSeriesEntry(bestSeries, bestEntry);
        CurrentEntry = saved;
    }
}

// Runs the code from the current code pointer until opcode 0 (or the early end of a series
// access without a series). Returns the result type.
Word Run(ExpressionCode* code, ValueStackEntry* entryTop) {
    // The jump targets of %IF and %DO are word offsets from here, the start of the words with the
    // header included, and not from the first code word.
    const Word* const base = code->Words();
    // Local to this call, so a nested evaluation has its own open %IF and %DO records and cannot
    // end one of its caller.
    LazyRecord lazy[kLazyDepth];
    int lazyDepth = -1;
    for (;;) {
        if (Word result = 0; RunScalarStretch(result)) return result;
        // The pointer passes the opcode before the operation runs, so operands are read with
        // *vm.codePointer++ and PeekOpcode sees the opcode that follows.
        const Word w = *vm.codePointer++;
        const std::uint32_t opcode = static_cast<std::uint32_t>(w & 0xFFFFFFFF);
        // A word that is no opcode is skipped.
        if (opcode >= static_cast<std::uint32_t>(op::kOpcodeCount)) continue;
        // Bound to the top as it is before the operation. After a Push it names the entry below
        // the new one; after a Pop it names the dropped entry.
        ValueStackEntry& t = *vm.top;
        switch (opcode) {
        case op::kEnd:
            return vm.top->type;
        case op::kNop:
        case op::kNop15:
        case op::kNop20:
        case op::kNop23:
        case op::kNop25:
            break;
        case op::kReset:
            vm.top = entryTop;
            break;
        // The stretch takes this opcode unless the stack is full, so here Push reports the error.
        // The INTEGER, typed and entry pushes below are reached in the same way.
        case op::kPushReal: {
            ValueStackEntry& e = Push();
            e.type = kTypeReal;
            e.value = *vm.codePointer++;
            break;
        }
        case op::kPushInteger: {
            ValueStackEntry& e = Push();
            e.type = kTypeInteger;
            e.value = *vm.codePointer++;
            break;
        }
        case op::kPushString: {
            const Word n = *vm.codePointer++;
            // The length comes from the code and is checked before it sizes an allocation and a
            // copy.
            if (n < 0 || n > kStringCapacity + 1) RaiseErrorHere(Msg::ExpressionNestedTooDeeply, static_cast<long>(kStringCapacity), "characters in a text");
            const char* bytes = reinterpret_cast<const char*>(vm.codePointer);
            char* text = static_cast<char*>(MemAllocTemp(n + 1, 1));
            std::memcpy(text, bytes, static_cast<std::size_t>(n));
            text[n] = '\0';
            // The characters are padded to whole words of 8 bytes: 8 characters take 1 word, 9
            // take 2, and an empty text takes none.
            vm.codePointer += (n + 7) / 8;
            ValueStackEntry& e = Push();
            e.type = kTypeString;
            e.SetPointer(text);
            break;
        }
        case op::kPushTyped: {
            ValueStackEntry& e = Push();
            e.value = *vm.codePointer++;
            e.type = *vm.codePointer++;
            break;
        }
        case op::kPushLocal: {
            const Word slot = *vm.codePointer;
            // The opcode has two operand words and the second is passed over here. Leaving it
            // unread would make it the next opcode.
            vm.codePointer += 2;
            ValueStackEntry& e = Push();
            if (vm.localFrame) {
                // A slot that holds nothing pushes nothing (an omitted parameter).
                e.type = vm.localFrame[slot + 2];
                e.value = e.type ? vm.localFrame[slot + 1] : 0;
            }
            break;
        }
        case op::kPushLocalAddress: {
            const Word index = *vm.codePointer++;
            const Word type = *vm.codePointer++;
            ValueStackEntry& e = Push();
            // Pushes the address of the frame word itself, so a later load or assignment works on
            // the local variable, whereas kPushLocal pushes what the frame holds. Without a frame
            // the entry stays empty.
            e.SetPointer(vm.localFrame ? vm.localFrame + index : nullptr);
            e.type = vm.localFrame ? type : 0;
            break;
        }
        case op::kSetTop: {
            const Word type = *vm.codePointer++;
            if (entryTop >= kStackLast) StackFull();
            // Makes the entry just above the starting position the top and gives it a type; its
            // value is whatever was there, so this is of use after something has left a value in
            // that place.
            vm.top = entryTop + 1;
            vm.top->type = type;
            break;
        }
        case op::kPushArray: {
            const Word object = *vm.codePointer++;
            OpPushArray(Push(), object);
            break;
        }
        case op::kStoreElement: {
            const Word row = *vm.codePointer++;
            const Word column = *vm.codePointer++;
            OpStoreElement(row, column);
            Pop();
            break;
        }
        case op::kPushEntry: {
            ValueStackEntry& e = Push();
            e.type = kTypeInteger;
            e.value = CurrentEntry;
            break;
        }
        case op::kBeginWalk: {
            const Word target = *vm.codePointer++;
            BeginAggregateIteration(t.Pointer<MATRIX>(), static_cast<int>(target));
            t.type = kTypeWalk;
            break;
        }
        case op::kLabelUpper: {
            char* c = t.LabelChars();
            bool ended = false;
            // Covers the 16 characters of a label. From the first zero byte on, blanks are
            // written, so "ab" followed by zeros becomes "AB" and 14 blanks. Only the ASCII
            // letters a to z are raised.
            for (int i = 0; i < 16; ++i) {
                if (c[i] == '\0') ended = true;
                if (ended) c[i] = ' ';
                else if (c[i] >= 'a' && c[i] <= 'z') c[i] = static_cast<char>(c[i] - 'a' + 'A');
            }
            break;
        }
        case op::kNullCheck:
            if (t.value == 0) {
                // An object that does not exist is accepted in two places: where the test kDefined
                // follows, and at the end of the code, where the empty value is the result. Before
                // other operations it is an error, raised here before they use the address.
                const std::int32_t next = PeekOpcode();
                if (next != op::kEnd && next != op::kDefined) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
            }
            break;
        case op::kPop:
            Pop();
            break;
        case op::kDuplicateBelow: {
            if (vm.top >= kStackLast) StackFull();
            // Turns the two top entries a, b into a, a, b. The upper copy has to come first, since
            // the next line overwrites b's old place.
            vm.top[1] = vm.top[0];
            vm.top[0] = vm.top[-1];
            ++vm.top;
            break;
        }
        case op::kReturnCode: {
            // Returns the expression itself as a value: the whole code, header included, is copied
            // to temporary storage so that the original keeps its words.
            const Word length = code->length;
            Word* copy = static_cast<Word*>(MemAllocTemp(length, sizeof(Word)));
            std::memcpy(copy, base, static_cast<std::size_t>(length) * sizeof(Word));
            // The copy's first code word becomes a no-op. Where kReturnCode stood there, running
            // the copy goes on to the formula instead of returning one more copy of it.
            copy[ExpressionCode::kHeaderWords] = op::kNop20;
            ValueStackEntry& e = Push();
            e.type = kTypeFormulaAny;
            e.SetPointer(copy);
            return kTypeFormulaAny;
        }
        case op::kPushData: {
            // The count includes its own word: with n = 4 the entry points at the 3 words of data
            // and the code goes on after the fourth word. A count of zero or less passes over the
            // count word alone, which keeps the pointer moving.
            const Word n = *vm.codePointer;
            ValueStackEntry& e = Push();
            e.SetPointer(vm.codePointer + 1);
            vm.codePointer += n > 0 ? n : 1;
            break;
        }
        case op::kCallFunction: {
            const Word function = *vm.codePointer++;
            CallUserFunction(function);
            break;
        }
        case op::kIf: {
            // The stack holds the condition, the offset of the true branch and the offset of the
            // false one, the last on top.
            const Word whenFalse = vm.top[0].value;
            const Word whenTrue = vm.top[-1].value;
            const double condition = vm.top[-2].Real();
            Pop(3);
            if (lazyDepth + 1 >= kLazyDepth) RaiseErrorHere(Msg::ExpressionNestedTooDeeply, static_cast<long>(kLazyDepth), "nested %IF or %DO");
            lazy[++lazyDepth] = LazyRecord{op::kIf, vm.codePointer, nullptr, 0, 0, nullptr};
            // A missing condition takes the false branch.
            const bool taken = IsValidValue(condition) && condition != 0.0;
            // The chosen branch runs in this same loop up to its kEndLazy, which goes back to
            // returnTo with the branch's value on the stack. The other branch is not evaluated at
            // all.
            vm.codePointer = base + (taken ? whenTrue : whenFalse);
            break;
        }
        case op::kDo: {
            // The stack holds the index variable's address, the first value, the last value and
            // the offset of the body, the last on top.
            const Word body = vm.top[0].value;
            const std::int64_t end = vm.top[-1].value;
            const std::int64_t start = vm.top[-2].value;
            std::int64_t* index = vm.top[-3].Pointer<std::int64_t>();
            if (!index) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
            // Three of the four entries go. The index entry stays underneath, so after the loop,
            // when the value of the last round has been dropped as well, the construct still
            // leaves one entry on the stack.
            Pop(3);
            if (lazyDepth + 1 >= kLazyDepth) RaiseErrorHere(Msg::ExpressionNestedTooDeeply, static_cast<long>(kLazyDepth), "nested %IF or %DO");
            lazy[++lazyDepth] = LazyRecord{op::kDo, vm.codePointer, index, start, end, base + body};
            // The first round: nothing to drop yet.
            LazyRecord& r = lazy[lazyDepth];
            // The test comes before the first round, so a loop from 5 to 3 runs no body. A loop
            // from 1 to 3 runs it with 1, 2 and 3 and leaves 3 in the index variable.
            if (r.next <= r.end) {
                *r.index = r.next++;
                vm.codePointer = r.body;
            } else {
                vm.codePointer = r.returnTo;
                --lazyDepth;
            }
            break;
        }
        case op::kEndLazy: {
            if (lazyDepth < 0) break;
            LazyRecord& r = lazy[lazyDepth];
            if (r.kind == op::kIf) {
                // The branch's value stays on the stack as the value of the %IF.
                vm.codePointer = r.returnTo;
                --lazyDepth;
                break;
            }
            // Each round leaves the value of the body, which is dropped here so that a long loop
            // does not fill the stack.
            Pop();
            if (r.next <= r.end) {
                // Gives the interpreter a chance to break off between rounds, since a loop can run
                // for long inside one evaluation.
                Hooks().checkBreak();
                *r.index = r.next;
                r.next = IntAdd(r.next, 1);
                if (r.next == INT64_MIN) r.end = INT64_MIN;  // the index reached the largest value
                vm.codePointer = r.body;
            } else {
                vm.codePointer = r.returnTo;
                --lazyDepth;
            }
            break;
        }
        case op::kSequence: {
            const Word n = *vm.codePointer++;
            // Drops the n entries before the last value: 4, 5, 6 with n = 2 becomes 6. The last
            // value is copied first because it moves down to another entry.
            const ValueStackEntry last = *vm.top;
            Pop(static_cast<int>(n));
            *vm.top = last;
            break;
        }

        // Arithmetic.
        case op::kAddInt: case op::kSubInt: case op::kMulInt: case op::kDivInt: {
            const int which = opcode == op::kAddInt ? 0 : opcode == op::kSubInt ? 1 : opcode == op::kMulInt ? 2 : 3;
            vm.top[-1].value = IntArith(vm.top[-1].value, t.value, which);
            vm.top[-1].type = kTypeInteger;
            Pop();
            break;
        }
        // Dates on the workspace calendar: year:period, year:month:day, individual//entry.
        case op::kDateYearPeriod:
            // The two operands are the year and the period, and the result takes the year's entry
            // as a plain INTEGER entry number, so arithmetic and lags can follow.
            vm.top[-1].value = EntryOfYearPeriod(TheWorkspace().calendar, vm.top[-1].value, t.value);
            vm.top[-1].type = kTypeInteger;
            Pop();
            break;
        case op::kDateYearMonthDay:
            // Takes three operands, so two entries are popped.
            vm.top[-2].value = EntryOfDate(TheWorkspace().calendar, vm.top[-2].value, vm.top[-1].value, t.value);
            vm.top[-2].type = kTypeInteger;
            Pop();
            Pop();
            break;
        case op::kDateIndividualEntry:
            vm.top[-1].value = JoinPanelEntry(vm.top[-1].value, t.value, TheWorkspace().calendar);
            vm.top[-1].type = kTypeInteger;
            Pop();
            break;
        case op::kAddReal: case op::kSubReal: case op::kMulReal: case op::kDivReal: {
            const int which = opcode == op::kAddReal ? 0 : opcode == op::kSubReal ? 1 : opcode == op::kMulReal ? 2 : 3;
            vm.top[-1].SetReal(RealArith(vm.top[-1].Real(), t.Real(), which));
            vm.top[-1].type = kTypeReal;
            Pop();
            break;
        }
        case op::kAddComplex: case op::kSubComplex: case op::kMulComplex: case op::kDivComplex: {
            const int which = opcode == op::kAddComplex ? 0 : opcode == op::kSubComplex ? 1 : opcode == op::kMulComplex ? 2 : 3;
            vm.top[-1].SetComplex(ComplexArith(vm.top[-1].Complex(), t.Complex(), which));
            vm.top[-1].type = kTypeComplex;
            Pop();
            break;
        }
        case op::kMulRealComplex: {
            const double a = vm.top[-1].Real();
            const std::complex<double> b = t.Complex();
            vm.top[-1].SetComplex({a * b.real(), a * b.imag()});
            vm.top[-1].type = kTypeComplex;
            Pop();
            break;
        }
        case op::kMulComplexReal: {
            const std::complex<double> a = vm.top[-1].Complex();
            const double b = t.Real();
            vm.top[-1].SetComplex({a.real() * b, a.imag() * b});
            vm.top[-1].type = kTypeComplex;
            Pop();
            break;
        }
        case op::kJoinStringInt: {
            // Room for the longest number: -9223372036854775808 has 20 characters, and a closing
            // zero follows.
            char digits[24];
            std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(t.value));
            vm.top[-1].SetPointer(JoinStrings(vm.top[-1].Pointer<const char>(), digits));
            vm.top[-1].type = kTypeString;
            Pop();
            break;
        }
        case op::kJoinString:
            vm.top[-1].SetPointer(JoinStrings(vm.top[-1].Pointer<const char>(), t.Pointer<const char>()));
            vm.top[-1].type = kTypeString;
            Pop();
            break;
        case op::kPowInt: {
            const double p = std::pow(static_cast<double>(vm.top[-1].value), static_cast<double>(t.value));
            Pop();
            // When the power is converted to REAL straight away, that opcode is consumed and the
            // double is kept as it is. So 2 to the power -1 can give 0.5, which a detour through
            // INTEGER could not hold.
            if (PeekOpcode() == op::kIntegerToReal) {
                ++vm.codePointer;
                vm.top->SetReal(p);
                vm.top->type = kTypeReal;
            } else {
                vm.top->value = scalarops::IntegerPower(p);
                vm.top->type = kTypeInteger;
            }
            break;
        }
        case op::kPowReal: {
            const double a = vm.top[-1].Real();
            vm.top[-1].SetReal(IsValidValue(a) ? std::pow(a, t.Real()) : MissingValue);
            vm.top[-1].type = kTypeReal;
            Pop();
            break;
        }
        case op::kPowComplex:
            vm.top[-1].SetComplex(ComplexPower(vm.top[-1].Complex(), t.Complex()));
            vm.top[-1].type = kTypeComplex;
            Pop();
            break;
        case op::kNegInt:
            t.value = IntSub(0, t.value);
            break;
        case op::kNegReal:
            if (IsValidValue(t.Real())) t.SetReal(-t.Real());
            break;
        case op::kNegComplex:
            t.SetComplex(-t.Complex());
            break;
        case op::kLag:
            t.value = IntSub(CurrentEntry, t.value);
            t.type = kTypeInteger;
            break;

        // Comparisons and logic.
        case op::kEqInt: case op::kNeInt: case op::kGtInt: case op::kGeInt: case op::kLtInt: case op::kLeInt:
        case op::kAndInt: case op::kOrInt: case op::kXorInt: {
            // The logical operations count a nonzero value as true: 5 XOR 3 is 0, since both are
            // true. The results are the INTEGERs 1 and 0.
            const std::int64_t a = vm.top[-1].value, b = t.value;
            bool r = false;
            switch (opcode) {
            case op::kEqInt: r = a == b; break;
            case op::kNeInt: r = a != b; break;
            case op::kGtInt: r = a > b; break;
            case op::kGeInt: r = a >= b; break;
            case op::kLtInt: r = a < b; break;
            case op::kLeInt: r = a <= b; break;
            case op::kAndInt: r = a != 0 && b != 0; break;
            case op::kOrInt: r = a != 0 || b != 0; break;
            default: r = (a != 0) != (b != 0); break;
            }
            vm.top[-1].value = r ? 1 : 0;
            vm.top[-1].type = kTypeInteger;
            Pop();
            break;
        }
        case op::kEqReal: case op::kNeReal: case op::kGtReal: case op::kGeReal: case op::kLtReal: case op::kLeReal:
        case op::kAndReal: case op::kOrReal: case op::kXorReal: {
            const double a = vm.top[-1].Real(), b = t.Real();
            double r = 0.0;
            switch (opcode) {
            case op::kEqReal: r = RealEqual(a, b); break;
            // Derived from RealEqual, so the two tests answer as opposites by the same rule of
            // equality.
            case op::kNeReal: r = 1.0 - RealEqual(a, b); break;
            case op::kGtReal: r = RealStrict(a, b, true); break;
            case op::kLtReal: r = RealStrict(a, b, false); break;
            case op::kGeReal: r = RealOrder(a, b, true, true); break;
            case op::kLeReal: r = RealOrder(a, b, false, true); break;
            case op::kAndReal: r = RealAnd(a, b); break;
            case op::kOrReal: r = scalarops::RealOr(a, b); break;
            default: r = scalarops::RealXor(a, b); break;
            }
            vm.top[-1].SetReal(r);
            vm.top[-1].type = kTypeReal;
            Pop();
            break;
        }
        case op::kEqComplex: case op::kNeComplex: {
            const bool equal = vm.top[-1].Complex() == t.Complex();
            // True when the question matches the finding: kEqComplex with equal values, or
            // kNeComplex with unequal ones, where both sides of the comparison are false.
            vm.top[-1].value = (opcode == op::kEqComplex) == equal ? 1 : 0;
            vm.top[-1].type = kTypeInteger;
            Pop();
            break;
        }
        case op::kEqString: case op::kNeString: case op::kGtString: case op::kGeString: case op::kLtString:
        case op::kLeString: {
            const int c = CompareStrings(vm.top[-1].Pointer<const char>(), t.Pointer<const char>());
            bool r = false;
            switch (opcode) {
            case op::kEqString: r = c == 0; break;
            case op::kNeString: r = c != 0; break;
            case op::kGtString: r = c > 0; break;
            case op::kGeString: r = c >= 0; break;
            case op::kLtString: r = c < 0; break;
            default: r = c <= 0; break;
            }
            vm.top[-1].value = r ? 1 : 0;
            vm.top[-1].type = kTypeInteger;
            Pop();
            break;
        }
        case op::kNotInt:
            t.value = t.value == 0 ? 1 : 0;
            break;
        case op::kNotReal:
            // Skipped for a missing value, so NOT of missing stays missing.
            if (IsValidValue(t.Real())) t.SetReal(Flag(t.Real() == 0.0));
            break;

        // Assignments to scalars: the left entry holds the variable's address.
        case op::kAssignInt: {
            std::int64_t* p = Target<std::int64_t>(vm.top[-1]);
            *p = t.value;
            vm.top[-1].value = t.value;
            vm.top[-1].type = kTypeInteger;
            // Writes to the entry that the next line pops, so the variable's address stays
            // readable just above the result.
            t.SetPointer(p);
            Pop();
            break;
        }
        case op::kAssignReal: {
            double* p = Target<double>(vm.top[-1]);
            *p = t.Real();
            vm.top[-1].value = t.value;
            vm.top[-1].type = kTypeReal;
            t.SetPointer(p);
            Pop();
            break;
        }
        case op::kAssignComplex: {
            double* p = Target<double>(vm.top[-1]);
            const std::complex<double> z = t.Complex();
            // A COMPLEX variable is two doubles in a row, the real part first.
            p[0] = z.real();
            p[1] = z.imag();
            vm.top[-1].SetComplex(z);
            vm.top[-1].type = kTypeComplex;
            t.SetPointer(p);
            Pop();
            break;
        }
        case op::kAssignLabel: {
            char* p = Target<char>(vm.top[-1]);
            // A label is 16 characters without a closing zero, so it is copied by length and not
            // as a text.
            std::memcpy(p, t.LabelChars(), 16);
            std::memcpy(vm.top[-1].LabelChars(), p, 16);
            vm.top[-1].type = kTypeLabel;
            Pop();
            break;
        }
        case op::kAssignString: {
            StringStorage* s = Target<StringStorage>(vm.top[-1]);
            const char* text = t.Pointer<const char>();
            std::size_t n = text ? std::strlen(text) : 0;
            if (n > kStringCapacity) n = kStringCapacity;
            // memmove, because the text may lie inside the variable's own storage at another
            // position; when it starts at the same place there is nothing to move. A null text
            // skips the copy and leaves an empty string.
            if (text && text != s->text) std::memmove(s->text, text, n);
            s->text[n] = '\0';
            // The value of the assignment is the variable's own text and not a copy, so a later
            // change of the variable shows through this entry.
            vm.top[-1].SetPointer(s->text);
            vm.top[-1].type = kTypeString;
            Pop();
            break;
        }
        case op::kAddAssignInt: case op::kSubAssignInt: case op::kMulAssignInt: case op::kDivAssignInt: {
            const int which = opcode == op::kAddAssignInt ? 0 : opcode == op::kSubAssignInt ? 1 : opcode == op::kMulAssignInt ? 2 : 3;
            // The variable is read here, after the right side has been evaluated, so a change
            // which the right side made to it is counted.
            std::int64_t* p = Target<std::int64_t>(vm.top[-1]);
            *p = IntArith(*p, t.value, which);
            vm.top[-1].value = *p;
            vm.top[-1].type = kTypeInteger;
            Pop();
            break;
        }
        case op::kAddAssignReal: case op::kSubAssignReal: case op::kMulAssignReal: case op::kDivAssignReal: {
            const int which = opcode == op::kAddAssignReal ? 0 : opcode == op::kSubAssignReal ? 1 : opcode == op::kMulAssignReal ? 2 : 3;
            double* p = Target<double>(vm.top[-1]);
            *p = RealArith(*p, t.Real(), which);
            vm.top[-1].SetReal(*p);
            vm.top[-1].type = kTypeReal;
            t.SetPointer(p);
            Pop();
            break;
        }
        case op::kAddAssignComplex: case op::kSubAssignComplex: case op::kMulAssignComplex: case op::kDivAssignComplex: {
            const int which = opcode == op::kAddAssignComplex ? 0 : opcode == op::kSubAssignComplex ? 1 : opcode == op::kMulAssignComplex ? 2 : 3;
            double* p = Target<double>(vm.top[-1]);
            const std::complex<double> z = ComplexArith({p[0], p[1]}, t.Complex(), which);
            p[0] = z.real();
            p[1] = z.imag();
            vm.top[-1].SetComplex(z);
            vm.top[-1].type = kTypeComplex;
            t.SetPointer(p);
            Pop();
            break;
        }

        // Conversions of scalars.
        case op::kToInteger:
            // Changes the type alone; the word stays as it is, so this is no rounding of a REAL.
            t.type = kTypeInteger;
            break;
        case op::kIntegerToReal:
            t.SetReal(static_cast<double>(t.value));
            t.type = kTypeReal;
            break;
        case op::kIntegerToComplex:
            t.SetComplex({static_cast<double>(t.value), 0.0});
            t.type = kTypeComplex;
            break;
        case op::kRealToComplex:
            t.SetComplex({t.Real(), 0.0});
            t.type = kTypeComplex;
            break;
        case op::kLabelToString:
            ConvertStackValue(kTypeString, 0);
            t.type = kTypeString;
            break;
        case op::kStringToLabel:
            ConvertStackValue(kTypeLabel, 0);
            t.type = kTypeLabel;
            break;
        case op::kLoadInteger:
            if (t.type == 0 || t.value == 0) {
                t.type = 0;
                t.value = 0;
            } else {
                t.value = *t.Pointer<std::int64_t>();
                t.type = kTypeInteger;
            }
            break;
        case op::kLoadReal:
            if (t.type == 0 || t.value == 0) {
                t.type = 0;
                t.SetReal(MissingValue);
            } else {
                t.SetReal(*t.Pointer<double>());
                t.type = kTypeReal;
            }
            break;
        case op::kLoadComplex:
            // An empty COMPLEX reference loads as 0 with type 0, and not as the missing value that
            // an empty REAL one gives.
            if (t.type == 0 || t.value == 0) {
                t.type = 0;
                t.SetComplex({0.0, 0.0});
            } else {
                const double* p = t.Pointer<double>();
                t.SetComplex({p[0], p[1]});
                t.type = kTypeComplex;
            }
            break;
        case op::kLoadLabel:
            if (t.type == 0 || t.value == 0) {
                t.type = 0;
                t.value = 0;
                t.second = 0;
            } else {
                char chars[16];
                std::memcpy(chars, t.Pointer<const char>(), 16);
                std::memcpy(t.LabelChars(), chars, 16);
                t.type = kTypeLabel;
            }
            break;
        case op::kLoadObject: {
            // The element holds the object's address; the value takes the element's type.
            TypeTriple reference{};
            if (t.type == 0 || t.value == 0 || !GetTypeTriple(static_cast<TypeCode>(t.type), reference)) {
                t.type = 0;
                t.value = 0;
            } else {
                t.value = *t.Pointer<Word>();
                t.type = t.value ? static_cast<Word>(reference.element) : 0;
            }
            break;
        }
        case op::kLoadString:
            if (t.type == 0 || t.value == 0) {
                t.type = 0;
                t.value = 0;
            } else {
                // Takes a copy in temporary storage, so that a later assignment to the variable
                // within the same expression does not alter the value already on the stack.
                t.SetPointer(CopyStringValue(t.Pointer<const StringStorage>()->text));
                t.type = kTypeString;
            }
            break;
        case op::kSeriesEntry:
            if (vm.top[-1].type == 0) {
                // No series: the whole evaluation gives no value.
                Pop();
                vm.top->type = 0;
                // Leaves the rest of the code unrun, open %IF and %DO included. Type 0 is what
                // EvaluateRealAtEntry turns into the missing value and false.
                return 0;
            }
            OpSeriesEntry();
            break;
        case op::kFormulaCall:
            OpFormulaCall();
            break;
        default:
            // The built-in functions are asked first. The four operator groups each return whether
            // the opcode was theirs, and the first that takes it ends the chain; what none of them
            // takes goes to OpAccess.
            if (const BuiltinRecord* builtin = BuiltinOfOpcode(static_cast<std::int32_t>(opcode))) {
                builtin->compute(*builtin);
            } else if (!OpArrayOperator(static_cast<std::int32_t>(opcode)) &&
                       !OpContainerOperator(static_cast<std::int32_t>(opcode)) &&
                       !OpEquationOperator(static_cast<std::int32_t>(opcode)) &&
                       !OpModelOperator(static_cast<std::int32_t>(opcode))) {
                OpAccess(static_cast<std::int32_t>(opcode));
            }
            break;
        }
    }
}

void ResetAfterError() {
    ResetEvaluator();
}

bool EvaluateAtEntryHook(const void* code, std::int64_t entry, double* value) {
    // The const is removed because evaluation may write to the code: ScalarOnlyCode stores its
    // findings in the kind word.
    return EvaluateRealAtEntry(const_cast<ExpressionCode*>(static_cast<const ExpressionCode*>(code)), entry, value);
}

}  // namespace

ValueStackEntry* ValueStackTop() {
    return vm.top;
}

void SetValueStackTop(ValueStackEntry* t) {
    // No check is made: the caller has to give a position inside the stack, such as one it got
    // from ValueStackTop earlier.
    vm.top = t;
}

ValueStackEntry* ValueStackEmpty() {
    return &vm.stack[0];
}

int ValueStackDepth() {
    // The number of values on the stack, 0 when the top stands at stack[0].
    return static_cast<int>(vm.top - &vm.stack[0]);
}

ValueStackEntry& PushValue() {
    return Push();
}

void ResetEvaluator() {
    vm.top = &vm.stack[0];
    vm.codePointer = nullptr;
    // An error leaves EvaluateExpression without its count down, so the nesting has to be cleared
    // here; otherwise repeated errors would use up the permitted depth.
    vm.nesting = 0;
}

ValueStackEntry& ResultEntry() {
    // The entry lies one above the top, so the top must be below the last entry. The next push
    // clears it: a caller has to take the result before it evaluates or pushes anything else.
    if (vm.top >= kStackLast) StackFull();
    return vm.top[1];
}

const Word*& CodePointer() {
    // Returned by reference, so code elsewhere can move the pointer past operands it has read.
    return vm.codePointer;
}

std::int32_t PeekOpcode() {
    // Without code to look at, the answer is kEnd, which callers treat as nothing following.
    return vm.codePointer ? static_cast<std::int32_t>(*vm.codePointer & 0xFFFFFFFF) : op::kEnd;
}

Word*& LocalFrame() {
    return vm.localFrame;
}

// Scans the code once and keeps the answer in its kind word, so later calls are a single test.
// Code that is changed afterwards keeps the old answer unless the kCodeScanned bit is cleared.
bool ScalarOnlyCode(ExpressionCode* code) {
    if (!(code->kind & kCodeScanned)) {
        // Every operation of the stretch, up to the end, the last word; the variables
        // REAL or INTEGER and the series real ones; no assignment to a series entry.
        const Word* w = code->Words();
        const Word n = code->length;
        bool scalar = n > ExpressionCode::kHeaderWords, entries = false, assigns = false;
        Word i = ExpressionCode::kHeaderWords;
        while (scalar && i < n) {
            const auto opcode = static_cast<std::uint32_t>(w[i] & 0xFFFFFFFF);
            const std::uint8_t op = opcode < static_cast<std::uint32_t>(op::kOpcodeCount) ? kScalarOps[opcode] : std::uint8_t{kNotScalar};
            // The operand words have to be stepped over exactly, or a constant's bits would be
            // read as an opcode.
            const Word operands = op == kScalarPushReal || op == kScalarPushInteger ? 1 : op == kScalarPushTyped ? 2 : 0;
            if (op == kNotScalar || i + operands >= n) {
                scalar = false;
            } else if (op == kScalarPushTyped) {
                const Word type = w[i + 2];
                scalar = type == kTypeReferenceReal || type == kTypeReferenceInteger || type == kTypeSeriesReal;
            } else if (op == kScalarEnd) {
                scalar = i == n - 1;
            }
            entries = entries || op == kScalarSeriesEntry;
            assigns = assigns || op == kScalarAssignReal;
            i += 1 + operands;
        }
        // The scan does not follow which reference an assignment writes to, so code with both a
        // series entry and an assignment is refused as a whole, even when it just stores a series
        // value in a variable. That costs it the shorter way and nothing else.
        code->kind |= kCodeScanned | (scalar && !(entries && assigns) ? kCodeScalarOnly : 0);
    }
    return (code->kind & kCodeScalarOnly) != 0;
}

Word* EvaluateExpression(Word* resultType, ExpressionCode* code) {
    // The depth is counted up here and down on a normal return only: an error resets it
    // with the rest of the evaluator.
    if (vm.nesting >= kNestingDepth) RaiseErrorHere(Msg::ExpressionNestedTooDeeply, static_cast<long>(kNestingDepth), "nested evaluations");
    ++vm.nesting;
    // The code pointer and the stack top are those of the evaluation around this one, when a
    // function or formula is being evaluated inside another expression. Both are put back before
    // the return.
    const Word* const savedCode = vm.codePointer;
    ValueStackEntry* const entryTop = vm.top;
    // Code made of the common scalar operations creates no temporary strings or arrays of its own,
    // so it is spared the temporary level that its flag asks for.
    const bool ownLevel = (code->kind & kCodeOwnTempLevel) && !ScalarOnlyCode(code);
    if (ownLevel) MemPushTemp();
    vm.codePointer = code->CodeWords();
    // Code of the common scalar operations alone ends in the stretch, without the rest of
    // the machinery of Run.
    Word type = 0;
    if (!RunScalarStretch(type)) type = Run(code, entryTop);
    if (ownLevel) MemPopTemp();
    // The result goes one above the entry position.
    if (vm.top != entryTop + 1) {
        if (entryTop >= kStackLast) StackFull();
        entryTop[1] = *vm.top;
    }
    // The transposed form is turned into an ordinary matrix before the result is handed out, so a
    // caller sees one layout.
    if (type == kTypeRectReal) MaterializeTransposed(entryTop[1]);
    *resultType = type;
    // The result is thereby popped but not cleared, which is what ResultEntry depends on.
    vm.top = entryTop;
    vm.codePointer = savedCode;
    --vm.nesting;
    return resultType;
}

bool EvaluateRealAtEntry(ExpressionCode* code, std::int64_t entry, double* value) {
    const std::int64_t saved = CurrentEntry;
    CurrentEntry = entry;
    // Its destructor puts CurrentEntry back at each of the returns below, after the result has
    // been read.
    struct Restore {
        std::int64_t saved;
        ~Restore() { CurrentEntry = saved; }
    } restore{saved};
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    if (type == kTypeReal) {
        *value = r.Real();
        return true;
    }
    // An INTEGER result is accepted and converted. Results of other types, 0 included, give the
    // missing value and false.
    if (type == kTypeInteger) {
        *value = static_cast<double>(r.value);
        return true;
    }
    *value = MissingValue;
    return false;
}

void InitializeEvaluator() {
    // A static's initializer runs once, so calling this function again does not register the reset
    // a second time. The hook and the reset below are done on each call.
    static const bool registered = (RegisterInterpreterReset(ResetAfterError), true);
    (void)registered;
    Hooks().evaluate = EvaluateAtEntryHook;
    ResetEvaluator();
}

char* NewTempString(const char* text, std::size_t length) {
    if (length > kStringCapacity) length = kStringCapacity;
    // Full capacity whatever the length, as in JoinStrings, so the result can later be extended in
    // place up to kStringCapacity characters.
    char* out = static_cast<char*>(MemAllocTemp(kStringCapacity + 1, 1));
    if (text && length) std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

char* CopyStringValue(const char* text) {
    // A null text becomes an empty string, so the result can be used as a text without a test.
    return NewTempString(text, text ? std::strlen(text) : 0);
}

// Evaluates the code at count entries from first on and writes the values to out, converted to
// double where the result is INTEGER. False comes before anything is written to out; the caller
// then evaluates entry by entry. CurrentEntry need not be set, as the blocks count their entries
// from first.
bool EvaluateRealEntries(ExpressionCode* code, const SERIES* written, std::int64_t first, std::int64_t count,
                         double* out) {
    BlockCode block;
    if (!DecodeBlockCode(code, written, block)) return false;
    // A stack the entry-by-entry evaluation would fill past its end, or evaluations nested
    // too deeply: that one reports them.
    if (kStackLast - vm.top <= block.depth || vm.nesting >= kNestingDepth) return false;
    // The vector clears its slots to zeros, which the pairing of an odd last lane in BinaryBlock
    // counts on. The slots are reused from block to block.
    std::vector<BlockSlot> slots(static_cast<std::size_t>(block.depth));
    for (std::int64_t done = 0; done < count; done += kLanes) {
        // The last block takes what is left: 300 entries run as 128, 128 and 44. With a count of
        // zero the loop does not run and the answer is still true.
        const int lanes = static_cast<int>(std::min<std::int64_t>(kLanes, count - done));
        RunBlock(block, slots.data(), first + done, lanes, out + done);
    }
    return true;
}
