// The value rules of the scalar operators, shared by the evaluator and the evaluator that
// carries derivatives: REAL arithmetic and comparisons with missing values, and INTEGER
// arithmetic that wraps.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/errors.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "eval/realcompare.h"

namespace scalarops {

// a > b (gt) or a < b: missing when either is missing.
inline double RealStrict(double a, double b, bool gt) {
    if (IsValidValue(a) && IsValidValue(b)) return TruthValue(gt ? a > b : a < b);
    return MissingValue;
}
// a .AND. b: a valid zero on either side decides; otherwise missing with a missing operand.
inline double RealAnd(double a, double b) {
    const bool va = IsValidValue(a), vb = IsValidValue(b);
    if (va) {
        if (a == 0.0) return 0.0;
        return vb ? TruthValue(b != 0.0) : MissingValue;
    }
    return vb && b == 0.0 ? 0.0 : MissingValue;
}
inline double RealOr(double a, double b) {
    return IsValidValue(a) && IsValidValue(b) ? TruthValue(a != 0.0 || b != 0.0) : MissingValue;
}
inline double RealXor(double a, double b) {
    return IsValidValue(a) && IsValidValue(b) ? TruthValue((a != 0.0) != (b != 0.0)) : MissingValue;
}

// op 0 +, 1 -, 2 *, 3 /: missing with a missing operand or a zero divisor.
inline double RealArith(double a, double b, int op) {
    if (!IsValidValue(a) || !IsValidValue(b)) return MissingValue;
    switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    default: return b == 0.0 ? MissingValue : a / b;
    }
}

// Wrapping integer arithmetic (two's complement, no trap for any operands).
inline std::int64_t IntAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
inline std::int64_t IntSub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
// Division truncated toward zero; a zero divisor gives warning 1511 and 0.
inline std::int64_t IntDiv(std::int64_t a, std::int64_t b) {
    if (b == 0) {
        ReportWarning(Msg::IntegerDivisionByZero);
        return 0;
    }
    if (b == -1) return IntSub(0, a);  // the most negative value divided by -1 wraps to itself
    return a / b;
}
// The arithmetic of the language's INTEGER operators (op as for RealArith): a result
// beyond the 64-bit range wraps, with warning 1520.
inline std::int64_t IntArith(std::int64_t a, std::int64_t b, int op) {
    std::int64_t r = 0;
    bool overflow = false;
    switch (op) {
    case 0: overflow = __builtin_add_overflow(a, b, &r); break;
    case 1: overflow = __builtin_sub_overflow(a, b, &r); break;
    case 2: overflow = __builtin_mul_overflow(a, b, &r); break;
    default:
        overflow = a == INT64_MIN && b == -1;
        r = IntDiv(a, b);
    }
    if (overflow) ReportWarning(Msg::IntegerOverflow);
    return r;
}

// A REAL truncated to an INTEGER, saturating; a missing value gives 0.
inline std::int64_t IntegerFromDouble(double x) {
    if (!(x == x)) return 0;
    if (x >= 9.2233720368547758e18) return INT64_MAX;
    if (x <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(x);
}
// INTEGER x^y from its REAL power p: moved 1e-12 away from zero, then truncated, so that
// powers computed a little short of a whole number still give it.
inline std::int64_t IntegerPower(double p) {
    const double nudged = p > 0 ? p + 1e-12 : p < 0 ? p - 1e-12 : p;
    return IntegerFromDouble(std::trunc(nudged));
}

}  // namespace scalarops
