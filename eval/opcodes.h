// The operation codes of compiled expressions, shared by the expression compiler and the
// evaluator.
//
// An operation word carries the opcode in its low 32 bits; inline operands are the whole
// words after it. 0-28 are control operations and pushes (26-28 are also the built-ins
// %IF, %DO and %), 29-428 built-in functions (their records in eval/builtins.def),
// 429-542 operator variants (eval/operators.def), 543-574 conversions and element access. Words whose low 32 bits,
// taken as unsigned, are 575 or more are skipped by the evaluator.
#pragma once
#include <cstdint>

namespace op {

// Control operations and pushes.
enum Control : std::int32_t {
    kEnd = 0,              // result type := type of the top entry; finish
    kNop = 1,
    kReset = 2,            // drop everything this evaluation pushed
    kPushReal = 3,         // value
    kPushInteger = 4,      // value
    kPushString = 5,       // n, then n bytes (text and NUL) padded to words
    kPushTyped = 6,        // value, type
    kPushLocal = 7,        // slot, unused word
    kPushLocalAddress = 8, // word index, type
    kSetTop = 9,           // type: top := first entry above the entry position
    kPushArray = 10,       // array object: pushed as RECTANGULAR[element type]
    kStoreElement = 11,    // row, column (zero-based) of the array below the top
    kPushEntry = 12,       // CurrentEntry as INTEGER (the variable T)
    kBeginWalk = 13,       // target type: start a walk over the array on top
    kLabelUpper = 14,      // upper-case and blank-pad the LABEL on top
    kNop15 = 15,
    kNullCheck = 16,       // error 615 for a null object unless %DEFINED or the end follows
    kPop = 17,
    kDuplicateBelow = 18,  // [.., A, B] -> [.., A, A, B]
    kReturnCode = 19,      // yield the code itself as a formula (first word of formulas)
    kNop20 = 20,           // replaces 19 when a formula is evaluated for its value
    kPushData = 21,        // n, then n-1 data words: pushes their address
    kEndLazy = 22,         // end of a lazily evaluated argument
    kNop23 = 23,
    kCallFunction = 24,    // function
    kNop25 = 25,
    kIf = 26,              // %IF(condition, offset of a, offset of b)
    kDo = 27,              // %DO(index address, start, end, offset of the body)
    kSequence = 28,        // n: keep the top, drop the n entries below it (%)
};

// Built-in functions.
inline constexpr std::int32_t kFirstBuiltin = 26;
inline constexpr std::int32_t kLastBuiltin = 428;
inline constexpr std::int32_t kDefined = 30;  // %DEFINED: let through by the null check

// Operator variants.
enum Operator : std::int32_t {
#define VOSK_OPERATOR(code, name, token, left, right, result) k##name = code,
#include "eval/operators.def"
#undef VOSK_OPERATOR
};

// Conversions and element access.
enum Conversion : std::int32_t {
    kToInteger = 543,          // type word set to INTEGER
    kIntegerToReal = 544,
    kIntegerToComplex = 545,
    kNumberToSeries = 546,
    kNumberToComplexSeries = 547,
    kToEquation = 548,
    kLabelToString = 549,
    kStringToLabel = 550,
    kSeriesToNumber = 551,
    kRealToComplex = 552,
    kSeriesToVector = 553,
    kRealToArray = 554,        // 1 x 1 array
    kToSymmetric = 555,
    kToRectangular = 556,
    kToVector = 557,
    kRealToComplexArray = 558,
    kIntegerToRealArray = 559,
    kEquationToModel = 560,
    kListToVector = 561,
    kArrayToList = 562,
    kLoadInteger = 563,        // dereference
    kLoadReal = 564,
    kLoadComplex = 565,
    kLoadLabel = 566,
    kLoadString = 567,
    kVectorElement = 568,      // vector, index -> reference
    kArrayElement = 569,       // array, row, column -> reference
    kSymmetricElement = 570,   // packed symmetric array, row, column -> reference
    kSeriesEntry = 571,        // series, entry -> reference
    kFormulaCall = 572,        // formula, entry -> value
    kHashElement = 573,        // hash, key -> reference
    kListElement = 574,        // list, index -> reference
    kLoadObject = 575,         // reference to an element holding an object -> the object
};

inline constexpr std::int32_t kOpcodeCount = 576;

}  // namespace op
