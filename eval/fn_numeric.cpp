/*
 * Each built-in here reads its arguments from the value stack, computes one result and puts it
 * back on the stack. The REAL functions hand a small function to helpers such as Real1 and Real2,
 * and ElementaryFunction leads from some of those built-ins back to the bare function. Integer
 * arithmetic on two arguments goes through IntegerPair, which widens to 128 bits before Wrap cuts
 * the result to 64. The packed-array functions share PackedRow, and the two annuity functions
 * share AnnuityFactor. The rest report session values or build a vector of consecutive integers.
 */
#include "eval/fn_numeric.h"

#include <cmath>
#include <cstdint>
#include <ctime>

#include "core/entryarray.h"
#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_15xx.h"
#include "core/typeinfo.h"
#include "core/seriestable.h"
#include "core/state.h"
#include "eval/fn_support.h"
#include "eval/hooks.h"
#include "numeric/distributions.h"

using namespace builtin;

namespace {

using Wide = __int128;

// A result of wide arithmetic brought back to 64 bits the way the integer operators wrap.
std::int64_t Wrap(Wide v) {
    // Keeps the low 64 bits: 2^63 comes back as INT64_MIN. Going through the unsigned types makes
    // the cut modular.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<unsigned __int128>(v)));
}

// x to the power n by squaring on |n|; a negative n gives the reciprocal (an infinity
// for 0).
double RaiseToIntegerPower(double x, std::int32_t n) {
    // Subtracting from 0u gives |n| even for INT32_MIN, whose negation does not fit in 32 signed
    // bits.
    std::uint32_t bits = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    double result = 1.0;
    for (; bits; bits >>= 1) {
        // For n = 5, binary 101, the result takes up x and then x^4; the x^2 between them is only
        // squared on.
        if (bits & 1u) result *= x;
        x *= x;
    }
    // For a large negative n the power overflows to infinity and the reciprocal is 0, which
    // BuiltinRound tests for.
    return n < 0 ? 1.0 / result : result;
}

// Takes a plain function pointer, so the lambdas passed in cannot capture anything. With wide
// operands even INT64_MIN / -1 has an exact quotient for Wrap to cut.
void IntegerPair(std::int64_t (*f)(Wide, Wide)) {
    const Wide a = IntArg(2, 0), b = IntArg(2, 1);
    ReturnInteger(2, f(a, b));
}

// The row r of position k (from 1) in a packed symmetric array: r(r-1)/2 < k <= r(r+1)/2.
// 0 for a position below 1.
std::int64_t PackedRow(std::int64_t k) {
    if (k < 1) return 0;
    // Solves r(r+1)/2 = k for a first guess. The excess over 0.5 keeps the last position of a row
    // in that row: k = 3 gives 1.9999999999, floor 1, row 2, while k = 4 gives 2.37 and row 3.
    Wide r = static_cast<Wide>(std::floor(std::sqrt(8.0 * static_cast<double>(k) + 1.0) / 2.0 - 0.5000000001)) + 1;
    if (r < 1) r = 1;
    // The square root is only near the row for large positions: step to the exact one.
    while (r > 1 && r * (r - 1) / 2 >= k) --r;
    while (r * (r + 1) / 2 < k) ++r;
    // The tests above need wide products: near the largest k the row is about 4.3e9, and its
    // square is beyond 64 signed bits.
    return static_cast<std::int64_t>(r);
}


}  // namespace

void BuiltinFloat(const BuiltinRecord&) {
    ReturnReal(1, static_cast<double>(IntArg(1, 0)));
}

void BuiltinFix(const BuiltinRecord&) {
    // Toward zero; beyond the INTEGER range its ends.
    const double x = RealArg(1, 0);
    std::int64_t v = 0;
    // The bounds are tested before the cast because converting a double outside the 64-bit range
    // is undefined. The upper test includes 2^63 itself, which is one more than INT64_MAX.
    if (IsValidValue(x))
        v = x >= 9.2233720368547758e18 ? INT64_MAX : x <= -9.2233720368547758e18 ? INT64_MIN : static_cast<std::int64_t>(x);
    ReturnInteger(1, v);
}

namespace {

// The elementary functions of one REAL, as their built-ins compute them on a valid
// argument.
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
// The test also fails for a NaN, and it turns log(0) into the missing value instead of minus
// infinity.
double Log(double x) { return x > 0.0 ? std::log(x) : MissingValue; }
double Exp(double x) { return std::exp(x); }
double Abs(double x) { return std::fabs(x); }
double Sqrt(double x) { return x >= 0.0 ? std::sqrt(x) : MissingValue; }
double Sign(double x) { return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : 0.0; }
// At x = 0 this divides by zero and gives an infinity; the rule that a result must be finite is
// left to the caller.
double Cot(double x) { return 1.0 / std::tan(x); }
double Sec(double x) { return 1.0 / std::cos(x); }
double Csc(double x) { return 1.0 / std::sin(x); }
double Acos(double x) { return std::fabs(x) <= 1.0 ? std::acos(x) : MissingValue; }
double Asin(double x) { return std::fabs(x) <= 1.0 ? std::asin(x) : MissingValue; }
double Atan(double x) { return std::atan(x); }
double Cosh(double x) { return std::cosh(x); }
double Sinh(double x) { return std::sinh(x); }
double Tanh(double x) { return std::tanh(x); }

}  // namespace

void BuiltinSin(const BuiltinRecord&) { Real1(Sin); }
void BuiltinCos(const BuiltinRecord&) { Real1(Cos); }
void BuiltinTan(const BuiltinRecord&) { Real1(Tan); }
void BuiltinLog(const BuiltinRecord&) { Real1(Log); }
void BuiltinExp(const BuiltinRecord&) { Real1(Exp); }
void BuiltinAbs(const BuiltinRecord&) { Real1(Abs); }
void BuiltinSqrt(const BuiltinRecord&) { Real1(Sqrt); }
void BuiltinSign(const BuiltinRecord&) { Real1(Sign); }
void BuiltinCot(const BuiltinRecord&) { Real1(Cot); }
void BuiltinSec(const BuiltinRecord&) { Real1(Sec); }
void BuiltinCsc(const BuiltinRecord&) { Real1(Csc); }
void BuiltinAcos(const BuiltinRecord&) { Real1(Acos); }
void BuiltinAsin(const BuiltinRecord&) { Real1(Asin); }
void BuiltinAtan(const BuiltinRecord&) { Real1(Atan); }
void BuiltinCosh(const BuiltinRecord&) { Real1(Cosh); }
void BuiltinSinh(const BuiltinRecord&) { Real1(Sinh); }
void BuiltinTanh(const BuiltinRecord&) { Real1(Tanh); }

// Compares function addresses one by one. A new elementary built-in must be added to the table as
// well, or callers get null for it.
RealOfReal ElementaryFunction(BuiltinFunction compute) {
    static constexpr struct {
        BuiltinFunction compute;
        RealOfReal f;
    } kTable[] = {
        {BuiltinSin, Sin},   {BuiltinCos, Cos},   {BuiltinTan, Tan},   {BuiltinLog, Log},   {BuiltinExp, Exp},
        {BuiltinAbs, Abs},   {BuiltinSqrt, Sqrt}, {BuiltinSign, Sign}, {BuiltinCot, Cot},   {BuiltinSec, Sec},
        {BuiltinCsc, Csc},   {BuiltinAcos, Acos}, {BuiltinAsin, Asin}, {BuiltinAtan, Atan}, {BuiltinCosh, Cosh},
        {BuiltinSinh, Sinh}, {BuiltinTanh, Tanh},
    };
    for (const auto& e : kTable)
        if (e.compute == compute) return e.f;
    return nullptr;
}

void BuiltinCm(const BuiltinRecord&) { Real1([](double x) { return x * 0.39370078740157477; }); }
void BuiltinPlus(const BuiltinRecord&) { Real1([](double x) { return x > 0.0 ? x : 0.0; }); }
void BuiltinMinus(const BuiltinRecord&) { Real1([](double x) { return x < 0.0 ? x : 0.0; }); }
// The floor goes downward, so the result is not negative even for a negative x: -1.25 gives 0.75.
void BuiltinFrac(const BuiltinRecord&) { Real1([](double x) { return x - std::floor(x); }); }
void BuiltinNoPrec(const BuiltinRecord&) { Real1([](double x) { return std::fabs(x) <= 1e-12 ? 1.0 : 0.0; }); }
void BuiltinOvCheck(const BuiltinRecord&) { Real1([](double x) { return std::fabs(x) > 1e50 ? MissingValue : x; }); }
void BuiltinDensity(const BuiltinRecord&) { Library1(NormalDensity); }

// Reads the argument directly because a missing value is an ordinary input here, with 0 as its
// answer.
void BuiltinValid(const BuiltinRecord&) {
    ReturnReal(1, IsValidValue(RealArg(1, 0)) ? 1.0 : 0.0);
}

void BuiltinTSign(const BuiltinRecord&) {
    Real2([](double x, double y) { return y > 0.0 ? std::fabs(x) : y < 0.0 ? -std::fabs(x) : 0.0; });
}
void BuiltinMax(const BuiltinRecord&) {
    Real2([](double a, double b) { return a >= b ? a : b; });
}
void BuiltinMin(const BuiltinRecord&) {
    Real2([](double a, double b) { return a <= b ? a : b; });
}
// For x = 4 and lambda = 0.5 this is (2 - 1) / 0.5 = 2. At lambda = 0 the quotient would be 0/0,
// so its limit log x is used.
void BuiltinBoxCox(const BuiltinRecord&) {
    Real2([](double x, double lambda) { return lambda != 0.0 ? (std::pow(x, lambda) - 1.0) / lambda : std::log(x); });
}

void BuiltinRound(const BuiltinRecord&) {
    const double value = RealArg(2, 0);
    const std::int64_t d = IntArg(2, 1);
    // Digits beyond the range of a double's exponent act as the extreme they stand for.
    const auto digits = static_cast<std::int32_t>(d > 400 ? 400 : d < -400 ? -400 : d);
    double r = MissingValue;
    if (IsValidValue(value)) {
        const double p = RaiseToIntegerPower(10.0, digits);
        // Works on the size alone and restores the sign at the end, so halves go away from zero on
        // both sides: -250 to -2 digits is 2.5 scaled, 3 rounded, -300 returned.
        const double scaled = std::fabs(value) * p;
        // The next test is written as a negation so that a NaN, from 0 times an infinite p, also
        // returns the value unchanged. The last branch adds slightly more than a half so that a
        // product just under it, as 2.345 times 100 may be, still rounds up to 235.
        if (p == 0.0) r = 0.0;                                   // far coarser than the value
        else if (!(scaled < 4503599627370496.0)) r = value;      // no digits left to drop (2^52)
        else r = std::copysign(std::floor(scaled + 0.50000000001) / p, value);
    }
    ReturnReal(2, r);
}

void BuiltinClock(const BuiltinRecord&) {
    IntegerPair([](Wide value, Wide base) -> std::int64_t {
        if (base == 0) return 0;
        // With base 12, 12 stays 12 and 13 becomes 1. Values below 1 continue the cycle backward
        // on the next line: 0 gives 12 and -1 gives 11.
        if (value >= 1) return Wrap((value - 1) % base + 1);
        return Wrap(base - (-value) % base);
    });
}
void BuiltinBlock(const BuiltinRecord&) {
    IntegerPair([](Wide value, Wide base) -> std::int64_t {
        if (base == 0) return 0;
        // Matches BuiltinClock so that, for a positive base, value = (block - 1) * base + clock.
        // With base 12, 13 is in block 2, 0 and -11 are in block 0, and -12 is in block -1.
        if (value >= 1) return Wrap((value - 1) / base + 1);
        return Wrap(-((-value) / base));
    });
}
void BuiltinMod(const BuiltinRecord&) {
    // The remainder takes the sign of the value: -7 with base 3 gives -1.
    IntegerPair([](Wide value, Wide base) -> std::int64_t { return base == 0 ? 0 : Wrap(value % base); });
}
void BuiltinIDiv(const BuiltinRecord&) {
    IntegerPair([](Wide m, Wide n) -> std::int64_t {
        // The warning does not stop the evaluation, which goes on with 0.
        if (n == 0) {
            ReportWarning(Msg::IntegerDivisionByZero);
            return 0;
        }
        return Wrap(m / n);
    });
}
void BuiltinIMax(const BuiltinRecord&) {
    IntegerPair([](Wide a, Wide b) -> std::int64_t { return Wrap(a >= b ? a : b); });
}
void BuiltinIMin(const BuiltinRecord&) {
    IntegerPair([](Wide a, Wide b) -> std::int64_t { return Wrap(a <= b ? a : b); });
}
void BuiltinIAbs(const BuiltinRecord&) {
    const Wide v = IntArg(1, 0);
    // The size of INT64_MIN is 2^63, which wraps back to INT64_MIN, so this one result is
    // negative.
    ReturnInteger(1, Wrap(v < 0 ? -v : v));
}

void BuiltinSymmRow(const BuiltinRecord&) {
    ReturnInteger(1, PackedRow(IntArg(1, 0)));
}
void BuiltinSymmCol(const BuiltinRecord&) {
    const std::int64_t k = IntArg(1, 0);
    const Wide r = PackedRow(k);
    // Subtracts the elements in the rows before r: position 5 is in row 3, after 3 elements, so
    // its column is 2.
    ReturnInteger(1, k < 1 ? 0 : Wrap(k - r * (r - 1) / 2));
}
void BuiltinSymmPos(const BuiltinRecord&) {
    // Swapping i and j gives the same position, as symmetry requires: (3,2) and (2,3) are both 2 +
    // 3 = 5.
    IntegerPair([](Wide i, Wide j) -> std::int64_t { return Wrap(i >= j ? j + i * (i - 1) / 2 : i + j * (j - 1) / 2); });
}

void BuiltinCpuTime(const BuiltinRecord&) {
    ReturnInteger(0, static_cast<std::int64_t>(std::time(nullptr)));
}
void BuiltinVersion(const BuiltinRecord&) {
    ReturnReal(0, 1.0);
}
void BuiltinChoice(const BuiltinRecord&) {
    const char* text = Arg(1, 0).Pointer<const char>();
    const auto match = EvaluatorHooks().matchOptionChoice;
    // Without an installed matcher the choice is 0; a null text is passed on as an empty string.
    ReturnInteger(1, match ? match(text ? text : "") : 0);
}
void BuiltinAllocEnd(const BuiltinRecord&) {
    ReturnInteger(0, TheWorkspace().defaultLength.load());
}
void BuiltinFreqEnd(const BuiltinRecord&) {
    ReturnInteger(0, TheWorkspace().frequencyLength.load());
}

namespace {

// (1 - (1+r)^-n) / r, the present value of n payments of 1; n at a rate of 0, where the
// quotient has that limit. Missing when an argument is missing or 1 + r is not positive.
double AnnuityFactor(double r, double n) {
    // For r = 0.1 and n = 2 the factor is 1/1.1 + 1/1.21, about 1.7355.
    if (!IsValidValue(r) || !IsValidValue(n) || r <= -1.0) return MissingValue;
    if (r == 0.0) return n;
    // -expm1(-n log1p(r)) keeps the digits of small rates.
    return -std::expm1(-n * std::log1p(r)) / r;
}

}  // namespace

void BuiltinAnnuity(const BuiltinRecord&) {
    const double p = builtin::RealArg(3, 0), r = builtin::RealArg(3, 1), n = builtin::RealArg(3, 2);
    const double f = AnnuityFactor(r, n);
    // A negative n makes f negative, and the sign change gives the value at the end of the
    // payments: for r = 0.1 and n = -2, f is -2.1 and the result is 2.1 p, that is p + 1.1 p.
    builtin::ReturnReal(3, IsValidValue(p) && IsValidValue(f) ? (n >= 0 ? p * f : -p * f) : MissingValue);
}

void BuiltinPayment(const BuiltinRecord&) {
    const double v = builtin::RealArg(3, 0), r = builtin::RealArg(3, 1), n = builtin::RealArg(3, 2);
    const double f = AnnuityFactor(r, n);
    // With n = 0 the factor is 0 and no payment can be found, hence missing. At r = 0.1, 1000 over
    // 2 periods costs about 576.19 each.
    builtin::ReturnReal(3, IsValidValue(v) && IsValidValue(f) && f != 0.0 ? v / f : MissingValue);
}

void BuiltinSeq(const BuiltinRecord&) {
    const std::int64_t a = builtin::IntArg(2, 0), b = builtin::IntArg(2, 1);
    const std::int64_t step = b >= a ? 1 : -1;
    // Both ends count, so a = b gives one element, and a = 3 with b = 1 gives 3, 2, 1.
    const std::int64_t count = (b >= a ? b - a : a - b) + 1;
    MATRIX* v = NewTempArray(kTypeVectorInteger);
    auto* e = static_cast<std::int64_t*>(DimensionArray(v, count, 1));
    for (std::int64_t i = 0; i < count; ++i) e[i] = a + step * i;
    builtin::ReturnObject(builtin::Result(2), v, kTypeVectorInteger);
}
