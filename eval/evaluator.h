// The expression evaluator: a stack machine that runs compiled expression code.
//
// Compiled code (ExpressionCode) is a sequence of 8-byte words: four header words, then
// operation words (the opcode in the low 32 bits, eval/opcodes.h) each followed by its
// inline operands. EvaluateExpression runs it on the value stack and leaves the result in
// the entry one above the stack top as it was when the call began; the top itself is put
// back. Evaluations nest: an operation may evaluate other code (a formula at an entry, a
// user function), which pushes above the outer top.
//
// All of this state belongs to the interpreter thread.
#pragma once
#include <bit>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>

using Word = std::int64_t;

// One value on the stack: six words, always copied whole.
//   type:   the TypeCode of the value (0: no value; kTypeWalk: an array being walked)
//   value:  INTEGER; REAL bits; real part of a COMPLEX; LABEL characters 1-8; pointer to a
//           STRING's text (null = empty text); pointer to an object; address of a variable
//           or element (reference types); a code offset (lazy arguments)
//   second: imaginary part of a COMPLEX; LABEL characters 9-16
struct ValueStackEntry {
    Word type;
    Word value;
    Word second;
    Word spare[3];

    double Real() const { return std::bit_cast<double>(value); }
    void SetReal(double x) { value = std::bit_cast<Word>(x); }
    std::complex<double> Complex() const {
        return {std::bit_cast<double>(value), std::bit_cast<double>(second)};
    }
    void SetComplex(std::complex<double> z) {
        value = std::bit_cast<Word>(z.real());
        second = std::bit_cast<Word>(z.imag());
    }
    template <class T = void>
    T* Pointer() const { return reinterpret_cast<T*>(value); }
    void SetPointer(const void* p) { value = reinterpret_cast<Word>(p); }
    // The 16 characters of a LABEL (blank-padded, not terminated).
    const char* LabelChars() const { return reinterpret_cast<const char*>(&value); }
    char* LabelChars() { return reinterpret_cast<char*>(&value); }
};
static_assert(sizeof(ValueStackEntry) == 48, "six words");
static_assert(offsetof(ValueStackEntry, second) == offsetof(ValueStackEntry, value) + 8, "label words");

// The type word of an array whose elements are being walked (opcode 13).
inline constexpr Word kTypeWalk = -32759;

// The stack holds this many entries.
inline constexpr int kValueStackSize = 100;
// Lazily evaluated calls (%IF, %DO) open at once in one evaluation.
inline constexpr int kLazyDepth = 10;
// Evaluations nested inside one another (formulas, functions, built-ins that evaluate).
inline constexpr int kNestingDepth = 64;

// The stack top: the newest entry; at the empty position the stack holds nothing.
ValueStackEntry* ValueStackTop();
void SetValueStackTop(ValueStackEntry* top);
// The empty position (one below the first entry) and the number of entries in use.
ValueStackEntry* ValueStackEmpty();
int ValueStackDepth();
// Pushes a new top entry (error 618 when the stack is full) and returns it, zeroed.
ValueStackEntry& PushValue();
// Empties the stack and the evaluator's state (workspace reset, and after an error).
void ResetEvaluator();

// The text of a STRING value: a NUL-terminated buffer of at most 255 characters. A STRING
// variable or element stores its text in one of these.
// Its record (an element of a text array, a list or a hash, a STRING variable) is 264
// bytes: a header word, then the text.
inline constexpr int kStringCapacity = 255;
struct StringStorage {
    Word header;
    char text[kStringCapacity + 1];
};
static_assert(sizeof(StringStorage) == 264, "text records");

// Compiled code as the evaluator reads it. Word 0: the length of the whole code in words,
// header included; word 2: the kind (kCodeOwnTempLevel: evaluated inside a temporary-memory
// level of its own); words 1 and 3 belong to the compiler. The code words follow from word
// 4. Lazy arguments (%IF branches, %DO bodies) are pushed as INTEGER word offsets from
// word 0, so that a copied code stays valid.
struct ExpressionCode {
    Word length;
    Word compilerWord1;
    Word kind;
    Word compilerWord3;

    Word* Words() { return &length; }
    const Word* Words() const { return &length; }
    Word* CodeWords() { return Words() + kHeaderWords; }
    static constexpr int kHeaderWords = 4;
};
inline constexpr Word kCodeOwnTempLevel = 2;
// Bits the evaluator keeps in the kind word: the code has been looked at, and it is made of
// the common scalar operations alone (which allocate nothing, so need no memory level).
inline constexpr Word kCodeScanned = 8;
inline constexpr Word kCodeScalarOnly = 16;

// Whether the code is made of the common scalar operations alone (looked at once, the
// answer kept in its kind word).
bool ScalarOnlyCode(ExpressionCode* code);

// Runs the code. The result type goes to *resultType (and is returned through the
// pointer); the value lies in ResultEntry() until the next push.
Word* EvaluateExpression(Word* resultType, ExpressionCode* code);
// The entry one above the current top: where the last evaluation left its result.
ValueStackEntry& ResultEntry();

// The REAL values of code at the entries first .. first + count - 1 into out[0 .. count-1],
// the same to the bit as evaluating it at each entry in turn would give (and the same note
// of a read outside a series left for DISPLAY), computed a block of entries at a time.
// Only code of the common scalar operations that reads series and variables, and calls
// only the elementary functions of a REAL, runs this way, and only when it reads no entry
// of the series `written` (which the caller writes entry by entry); for any other code
// nothing is evaluated and the answer is false.
class SERIES;
bool EvaluateRealEntries(ExpressionCode* code, const SERIES* written, std::int64_t first, std::int64_t count,
                         double* out);

// Evaluates code at an entry (CurrentEntry set for the evaluation and restored) and
// returns the REAL value, or false when the code yields no value or no REAL.
bool EvaluateRealAtEntry(ExpressionCode* code, std::int64_t entry, double* value);

// The position of the next code word of the running evaluation (operations read inline
// operands and look at the next opcode through it).
const Word*& CodePointer();
// The opcode of the next code word, not consumed.
std::int32_t PeekOpcode();

// The local slots of the compiled block that runs (three words a slot: declared type,
// value or storage pointer, actual type); null outside blocks.
Word*& LocalFrame();

// Installs the evaluator: the per-entry evaluation hook of the runtime core and the reset
// after errors. Called once at start-up (tests call it too).
void InitializeEvaluator();

// Copies the text of a string value into temporary memory (the empty text for none).
char* CopyStringValue(const char* text);
// Builds a STRING value in a new temporary buffer of 256 bytes.
char* NewTempString(const char* text, std::size_t length);
