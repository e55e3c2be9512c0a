// Formulas: compiled expression code with a dependent variable, an own series and a
// variance.
//
// Expression code is a block of 8-byte words: word 0 the length of the whole block in
// words (header included), word 2 the kind (2: evaluated in a temporary level of its own),
// words 1 and 3 the compiler's, and the code from word 4 on: each operation word carries
// the opcode in its low 32 bits, its inline operands follow as whole words. A formula's
// stored code begins with opcode 19 (hand back the code itself).
#pragma once
#include <cstdint>

#include "core/equation.h"

class PARMSET;

// Expression code words and the opcodes the formula builder writes.
namespace ExprCode {
inline constexpr int kLengthWord = 0;
inline constexpr int kKindWord = 2;
inline constexpr int kFirstCodeWord = 4;
inline constexpr std::int64_t kKindOwnLevel = 2;
inline constexpr std::uint64_t kOpEnd = 0;
inline constexpr std::uint64_t kOpPushReal = 3;     // value
inline constexpr std::uint64_t kOpPushInteger = 4;  // value
inline constexpr std::uint64_t kOpPushTyped = 6;    // value, type
inline constexpr std::uint64_t kOpReturnCode = 19;
inline constexpr std::uint64_t kOpNothing = 20;
inline constexpr std::uint64_t kOpAddReal = 430;
inline constexpr std::uint64_t kOpMultiplyReal = 452;
inline constexpr std::uint64_t kOpLagEntry = 501;          // integer a -> current entry - a
inline constexpr std::uint64_t kOpSeriesEntryRef = 571;    // series, entry -> reference
inline constexpr std::uint64_t kOpReferenceToReal = 564;   // reference -> real
}  // namespace ExprCode

class FRML : public Univariate {
public:
    explicit FRML(PoolCode pool);
    ~FRML() override;

    std::uint64_t* code = nullptr;  // null while the formula is not defined

    // The code prepared for repeated evaluation (kind 2, first code word the no-op); none
    // for no formula; 903 with the name when the formula is not defined.
    static std::uint64_t* Code(FRML* formula);
    // The formula's code becomes the sum of coefficient times term over the terms (a term
    // on the constant series contributes its coefficient). Terms that refer to nothing
    // are left out. The parameter names and set are for formulas with free parameters;
    // the linear form needs neither.
    static void BuildLinear(FRML* formula, std::int64_t count, const EquationTerm* terms,
                            const double* coefficients, const char* const* parameterNames = nullptr,
                            PARMSET* parameters = nullptr);
    // Replaces the code by a copy of the given block (word 0 its length).
    static void SetCode(FRML* formula, const std::uint64_t* block);
};

VOSK_POOL_VARIANTS(FRML);

FRML* NewFRML(PoolCode pool);
