/*
 * Evaluates a compiled expression and, in the same pass, its derivatives in n REAL variables that
 * the caller names by address. EvaluateWithGradient sets up the gradient area and the shared code
 * pointer, then Run interprets the code words on the ordinary value stack. Loading a REAL seeds
 * its vector with ones and zeros, and arithmetic and built-ins apply the chain rule in the stack
 * position that takes their result. An operation that writes an entry must therefore leave the
 * matching vector right as well. Operations with no derivative rule end in Unsupported, which
 * raises an error.
 */
#include "eval/gradient.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/calendar.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages_6xx.h"
#include "core/messages_9xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "core/typeinfo.h"
#include "eval/access.h"
#include "eval/builtins.h"
#include "eval/fn_objects.h"
#include "eval/opcodes.h"
#include "eval/realcompare.h"
#include "eval/scalarops.h"
#include "numeric/distributions.h"
#include "numeric/specfun.h"
#include "sources/himemory/himemory.h"

namespace {

using namespace scalarops;

// 1/sqrt(2 pi): multiplied by exp(-a*a/2) it gives the standard normal density at a.
constexpr double kInvSqrt2Pi = 0.3989422804014327;
// ln(2)/2, which the factor 2^(-nu/2) of the chi-square density contributes to its log-derivative
// in nu.
constexpr double kHalfLog2 = 0.34657359027997264;

// The run: n parameters, and one gradient vector of n doubles per stack position, so that
// the entry at a position always pairs with the vector at the same position and the area
// can never be outrun (the value stack itself refuses a push beyond its size).
struct GradientRun {
    // Addresses rather than values: a load is matched to a parameter by comparing pointers, so
    // these must be the very locations that the expression reads.
    double* const* parameters;
    std::int64_t n;
    // Borrowed from EvaluateWithGradient, whose vector must outlive the run.
    double* area;

    // With n = 3, an entry two positions above ValueStackEmpty() has its vector at area + 6.
    double* Of(const ValueStackEntry* e) const { return area + (e - ValueStackEmpty()) * n; }
    void Clear(const ValueStackEntry* e) const {
        double* g = Of(e);
        for (std::int64_t i = 0; i < n; ++i) g[i] = 0.0;
    }
    // An exact test, used to ask whether an entry depends on a parameter. A derivative that
    // happens to be 0 at this point counts as no dependence, and with n = 0 the answer is true.
    bool IsZero(const ValueStackEntry* e) const {
        const double* g = Of(e);
        for (std::int64_t i = 0; i < n; ++i)
            if (g[i] != 0.0) return false;
        return true;
    }
    // Assigning one stack entry to another moves its value and type but not its vector, so code
    // that copies an entry has to call this too.
    void Copy(const ValueStackEntry* to, const ValueStackEntry* from) const {
        if (n > 0) std::memmove(Of(to), Of(from), static_cast<std::size_t>(n) * sizeof(double));
    }
    // The derivative of a REAL loaded from an address: 1 for the parameter stored there.
    void Seed(const ValueStackEntry* e, const void* address) const {
        // With parameters {&a, &b}, loading b gives (0, 1); a variable outside the list or a null
        // address gives (0, 0). An address listed twice gets 1 in both components.
        double* g = Of(e);
        for (std::int64_t i = 0; i < n; ++i) g[i] = address && parameters[i] == address ? 1.0 : 0.0;
    }
};

// Pop leaves the old vector in place, so a position used again must be cleared here or the new
// entry would inherit a stale gradient.
ValueStackEntry& Push(const GradientRun& run) {
    ValueStackEntry& e = PushValue();
    run.Clear(&e);
    return e;
}

inline ValueStackEntry* Top() {
    return ValueStackTop();
}

inline void Pop(int k = 1) {
    SetValueStackTop(ValueStackTop() - k);
}

// The chain rule: the result takes the sum of c[k] times the gradient of argument k.
// Arguments that depend on no parameter contribute nothing, whatever their coefficient
// (a constant exponent where the coefficient is not defined, say).
void CombineSaved(const GradientRun& run, ValueStackEntry* result, const std::vector<double>& saved,
                  const std::vector<bool>& dependent, const double* c, int count) {
    // The result occupies a position whose vector belonged to an argument, which is why the sum
    // reads the saved copies and can start by zeroing g.
    double* g = run.Of(result);
    for (std::int64_t i = 0; i < run.n; ++i) g[i] = 0.0;
    for (int k = 0; k < count; ++k) {
        if (!dependent[static_cast<std::size_t>(k)]) continue;
        const double* a = saved.data() + static_cast<std::ptrdiff_t>(k) * run.n;
        // Zero components are skipped because an infinite coefficient times 0 is NaN. For LOG at 0
        // with gradient (1, 0), the result is (inf, 0) instead of (inf, NaN).
        for (std::int64_t i = 0; i < run.n; ++i)
            if (a[i] != 0.0) g[i] += c[k] * a[i];
    }
}

// The number of arguments a built-in's signature lists.
int ArgumentCount(const BuiltinRecord& record) {
    // A record without a parenthesised list gives -1 and an empty list gives 0; RunBuiltin refuses
    // both.
    const char* s = record.signature ? std::strchr(record.signature, '(') : nullptr;
    if (!s) return -1;
    int count = 0;
    bool inWord = false;
    for (++s; *s && *s != ')'; ++s) {
        // Arguments are told apart by blanks, not commas: "(x, nu)" counts x, then nu after the
        // blank, and gives 2, while "(x,nu)" would count as 1.
        const bool blank = *s == ' ';
        if (!blank && !inWord) ++count;
        inWord = !blank;
    }
    return count;
}

// The partial derivative of a built-in in argument k by central differences of the
// built-in itself at the argument values.
double NumericalPartial(const BuiltinRecord& record, const ValueStackEntry* args, int count, int k) {
    const double x = args[k].Real();
    if (!IsValidValue(x)) return MissingValue;
    // The step grows with the argument but has a floor: x = 100 gives 6e-4, while x = 0.5 gives
    // 6e-6.
    const double h = 6e-6 * (std::fabs(x) > 1.0 ? std::fabs(x) : 1.0);
    double f[2];
    for (int side = 0; side < 2; ++side) {
        // A fresh set of arguments goes on top of the stack for each side, since the built-in
        // consumes them. They come from the caller's saved copies, so the value already computed
        // below them is left alone.
        for (int j = 0; j < count; ++j) {
            ValueStackEntry& e = PushValue();
            e = args[j];
            if (j == k) e.SetReal(side == 0 ? x + h : x - h);
        }
        record.compute(record);
        f[side] = Top()->Real();
        // Removes the trial result, so the stack is back at its starting height before the next
        // side and on return.
        Pop();
    }
    // If a step to either side leaves the range where the built-in has a value, the partial is
    // missing.
    if (!IsValidValue(f[0]) || !IsValidValue(f[1])) return MissingValue;
    return (f[0] - f[1]) / (2.0 * h);
}

double Square(double x) {
    return x * x;
}

// The derivatives of the annuity factor f(r, n) = (1 - (1+r)^-n) / r in r and n; the
// limits at r = 0.
void AnnuityFactorPartials(double r, double n, double* f, double* fr, double* fn) {
    // The general formulas divide by r, so r = 0 needs its limits: n = 2 gives f = 2, fr = -3 and
    // fn = 1.
    if (r == 0.0) {
        *f = n;
        *fr = -0.5 * n * (n + 1.0);
        *fn = 1.0;
        return;
    }
    // For r = 0.1 and n = 2, d is 0.8264, f is 1.7355 and fr is (2 * 0.8264 / 1.1 - 1.7355) / 0.1
    // = -2.329, which equals -1/1.1^2 - 2/1.1^3.
    const double d = std::pow(1.0 + r, -n);
    *f = (1.0 - d) / r;
    *fr = (n * d / (1.0 + r) - *f) / r;
    *fn = std::log1p(r) * d / r;
}

// The coefficients of a scalar built-in: c[k] is the partial derivative of the value v
// in argument k at the arguments x. Returns false for a built-in outside the subset.
// `needs[k]` tells whether argument k depends on a parameter; partials without a closed
// form are computed only then.
bool Coefficients(const BuiltinRecord& record, const ValueStackEntry* args, int count, double v, const bool* needs,
                  double* c) {
    double x[3] = {0.0, 0.0, 0.0};
    // x holds the arguments read as REAL. An INTEGER argument has to be taken from args[k].value
    // instead, as %CHISQRNC does for its second one.
    for (int k = 0; k < count && k < 3; ++k) x[k] = args[k].Real();
    // Each numerical partial runs the built-in twice more, hence the test of needs[k]. The 0
    // stored otherwise has no effect, because CombineSaved skips that argument.
    auto numeric = [&](int k) { c[k] = needs[k] ? NumericalPartial(record, args, count, k) : 0.0; };
    const double a = x[0];
    switch (record.opcode) {
    case 34: c[0] = std::cos(a); break;                                     // SIN
    case 36: c[0] = -std::sin(a); break;                                    // COS
    case 38: c[0] = 1.0 / Square(std::cos(a)); break;                       // TAN
    case 39: c[0] = 1.0 / a; break;                                         // LOG
    case 40: c[0] = std::exp(a); break;                                     // EXP
    // At the kink a = 0 the slope is taken as -1.
    case 41: c[0] = a <= 0.0 ? -1.0 : 1.0; break;                           // ABS
    case 42: c[0] = 0.5 / std::sqrt(a); break;                              // SQRT
    case 45: c[0] = -1.0 / Square(std::sin(a)); break;                      // %COT
    case 46: c[0] = std::tan(a) / std::cos(a); break;                       // %SEC
    case 47: c[0] = -std::cos(a) / Square(std::sin(a)); break;              // %CSC
    case 48: c[0] = -1.0 / std::sqrt(1.0 - a * a); break;                   // %ACOS
    case 49: c[0] = 1.0 / std::sqrt(1.0 - a * a); break;                    // %ASIN
    case 50: c[0] = 1.0 / (1.0 + a * a); break;                             // %ATAN
    case 51: c[0] = std::sinh(a); break;                                    // %COSH
    case 52: c[0] = std::cosh(a); break;                                    // %SINH
    case 53: c[0] = 1.0 / Square(std::cosh(a)); break;                      // %TANH
    case 102: c[0] = -a * kInvSqrt2Pi * std::exp(-0.5 * a * a); break;      // %DENSITY
    case 109: c[0] = kInvSqrt2Pi * std::exp(-0.5 * a * a); break;           // %CDF
    case 111: c[0] = (a >= 0.0 ? -2.0 : 2.0) * kInvSqrt2Pi * std::exp(-0.5 * a * a); break;  // %ZTEST
    // The rule for an inverse function: 1 over the normal density at the result v. For p = 0.5, v
    // is 0 and the slope is 2.5066.
    case 135: c[0] = 2.5066282746310007 * std::exp(0.5 * v * v); break;     // %INVNORMAL
    case 138:                                                               // %MILLS
    case 139: {                                                             // %DMILLS
        double m = 0.0, d = 0.0;
        MillsRatio(&a, &m, &d);
        // With d = -m(a + m) as the derivative of the ratio m, differentiating once more gives
        // -2md - da - m.
        c[0] = record.opcode == 138 ? d : -2.0 * m * d - d * a - m;
        break;
    }
    case 140: c[0] = v * Digamma(a); break;                                 // %GAMMA
    case 141: c[0] = Digamma(a); break;                                     // %LNGAMMA
    case 142: c[0] = Trigamma(a); break;                                    // %DIGAMMA
    case 181: c[0] = 0.0; break;                                            // %FACTORIAL (INTEGER)
    case 91:                                                                // %MAX
    case 92: {                                                              // %MIN
        // The partials of the argument that gives the value.
        const bool first = record.opcode == 91 ? x[0] > x[1] : x[0] < x[1];
        // On a tie the second argument takes the whole derivative: %MAX(2, 2) gives the partials 0
        // and 1.
        c[0] = first ? 1.0 : 0.0;
        c[1] = first ? 0.0 : 1.0;
        break;
    }
    case 99:                                                                // %ANNUITY (p, r, n)
    case 100: {                                                             // %PAYMENT (v, r, n)
        double f = 0.0, fr = 0.0, fn = 0.0;
        AnnuityFactorPartials(x[1], x[2], &f, &fr, &fn);
        if (record.opcode == 99) {
            const double sign = x[2] >= 0.0 ? 1.0 : -1.0;
            c[0] = sign * f;
            c[1] = sign * x[0] * fr;
            c[2] = sign * x[0] * fn;
        } else {
            // The quotient rule on v / f. For v = 100, r = 0 and n = 4, f is 4 and fr is -10, so
            // the partials are 0.25, 62.5 and -6.25.
            c[0] = 1.0 / f;
            c[1] = -x[0] * fr / (f * f);
            c[2] = -x[0] * fn / (f * f);
        }
        break;
    }
    case 101: {                                                             // %BOXCOX (x, lambda)
        const double lx = std::log(x[0]);
        c[0] = x[1] == 1.0 ? 1.0 : std::pow(x[0], x[1] - 1.0);
        // At lambda = 0 the general form would be 0/0, so its limit ln(x)^2 / 2 is used; x = e
        // gives 0.5.
        c[1] = x[1] == 0.0 ? 0.5 * lx * lx : (std::pow(x[0], x[1]) * lx - v) / x[1];
        break;
    }
    case 104:                                                               // %LOGDENSITY (v, x)
        // The first argument is the variance. For v = 4 and x = 2 the partials are -0.125 + 0.125
        // = 0 and -0.5.
        c[0] = -0.5 / x[0] + 0.5 * x[1] * x[1] / (x[0] * x[0]);
        c[1] = -x[1] / x[0];
        break;
    case 110: {                                                             // %LOGCDF (v, x)
        const double s = std::sqrt(x[0]), z = x[1] / s;
        double lower = 0.0;
        NormalCdf(z, &lower, nullptr);
        // The normal density over the lower tail probability at z = x / sqrt(v). Both partials are
        // this ratio times the derivative of z, which is -z / (2v) in v and 1 / sqrt(v) in x.
        const double m = kInvSqrt2Pi * std::exp(-0.5 * z * z) / lower;
        c[0] = -0.5 * m * z / x[0];
        c[1] = m / s;
        break;
    }
    case 114: {                                                             // %TDENSITY (x, nu)
        const double t = x[0], nu = x[1], q = 1.0 + t * t / nu;
        c[0] = -v * (nu + 1.0) * t / (nu + t * t);
        c[1] = v * ((nu + 1.0) * t * t / (2.0 * nu * nu * q) - 0.5 * Digamma(0.5 * nu) - 0.5 / nu +
                    0.5 * Digamma(0.5 * (nu + 1.0)) - 0.5 * std::log(q));
        break;
    }
    case 117:                                                               // %LOGTDENSITY
        for (int k = 0; k < 3; ++k) numeric(k);
        break;
    case 120:                                                               // %TTEST (x, nu)
        // The two-tailed probability falls by twice the density as x moves away from 0, so the
        // sign follows the side x is on. There is no closed form here for the degrees of freedom,
        // which go to differences.
        c[0] = (x[0] >= 0.0 ? -2.0 : 2.0) * TDensity(x[0], x[1]);
        numeric(1);
        break;
    case 121:                                                               // %INVTTEST (p, nu)
        // The inverse of %TTEST: its slope is 1 over -2 times the density, taken at the result v
        // and not at p.
        c[0] = -0.5 / TDensity(v, x[1]);
        numeric(1);
        break;
    case 125:                                                               // %CHISQR (x, nu)
        c[0] = -ChiSquareDensity(x[0], x[1]);
        numeric(1);
        break;
    case 126:                                                               // %CHISQRNC (x, nu, lambda)
        c[0] = NoncentralChiSquareWithDensity(x[0], args[1].value, x[2]).density;
        // The degrees of freedom are INTEGER here and can depend on no parameter.
        c[1] = 0.0;
        numeric(2);
        break;
    case 128:                                                               // %CHISQRNCDENSITY
        numeric(0);
        c[1] = 0.0;
        numeric(2);
        break;
    case 127:                                                               // %CHISQRDENSITY (x, nu)
        c[0] = ((0.5 * x[1] - 1.0) / x[0] - 0.5) * v;
        c[1] = (0.5 * std::log(x[0]) - 0.5 * Digamma(0.5 * x[1]) - kHalfLog2) * v;
        break;
    case 129:                                                               // %INVCHISQR (p, nu)
        c[0] = -1.0 / ChiSquareDensity(v, x[1]);
        numeric(1);
        break;
    case 131:                                                               // %POISSON (mean, k)
        // In the derivative of the cumulative sum neighbouring terms cancel and one probability
        // remains. For mean 2 and k = 1 it is -2 exp(-2) = -0.2707. In k the function is a step,
        // hence the 0 below.
        c[0] = -PoissonProbability(x[0], std::floor(x[1]));
        c[1] = 0.0;
        break;
    case 144:                                                               // %LNBETA (a, b)
        c[0] = Digamma(x[0]) - Digamma(x[0] + x[1]);
        c[1] = Digamma(x[1]) - Digamma(x[0] + x[1]);
        break;
    case 145:                                                               // %BETAINC (x, a, b)
        // The integrand at the upper limit x, built from logarithms so that large powers and the
        // beta function are combined before the single exp.
        c[0] = std::exp((x[1] - 1.0) * std::log(x[0]) + (x[2] - 1.0) * std::log1p(-x[0]) - LogBeta(x[1], x[2]));
        numeric(1);
        numeric(2);
        break;
    case 148:                                                               // %GAMMAINC (x, a)
        c[0] = std::exp((x[1] - 1.0) * std::log(x[0]) - x[0] - LogGamma(x[1]));
        numeric(1);
        break;
    case 151:                                                               // %NEGBIN (x, r, p)
    case 152: {                                                             // %LOGNEGBIN
        // The formulas below are derivatives of the log probability. %NEGBIN multiplies them by
        // its own value v, as p' = p (ln p)', and %LOGNEGBIN uses them unchanged.
        const double scale = record.opcode == 151 ? v : 1.0;
        c[0] = scale * (Digamma(x[0] + x[1]) - Digamma(x[0] + 1.0) + std::log1p(-x[2]));
        c[1] = scale * (Digamma(x[0] + x[1]) - Digamma(x[1]) + std::log(x[2]));
        c[2] = scale * (x[1] / x[2] - x[0] / (1.0 - x[2]));
        break;
    }
    default:
        // The caller turns this into the error that names the built-in.
        return false;
    }
    return true;
}

// Built-ins with INTEGER results or arguments only: their value is all there is.
bool IsIntegerBuiltin(std::int32_t opcode) {
    return opcode == 32 || opcode == 57 || opcode == 62;  // FIX, %IDIV, %CAL
}

[[noreturn]] void Unsupported(std::uint32_t opcode) {
    // An opcode without a name is reported by number, through a buffer that lives until the error
    // is raised.
    const char* name = BuiltinName(static_cast<std::int32_t>(opcode));
    char text[48];
    if (!name) {
        std::snprintf(text, sizeof text, "operation %u", opcode);
        name = text;
    }
    RaiseErrorHere(Msg::CannotBeDifferentiatedAnalytically, name);
}

void RunBuiltin(const GradientRun& run, const BuiltinRecord& record) {
    const std::int32_t opcode = record.opcode;
    if (opcode == 31 || IsIntegerBuiltin(opcode)) {  // FLOAT and the INTEGER ones: no derivative
        record.compute(record);
        // The result can land in an argument's position, whose vector would otherwise still hold
        // that argument's gradient.
        run.Clear(Top());
        return;
    }
    if (opcode == 367) {  // %SERIESENTRY: a load through the entry's address
        ValueStackEntry* a = Top() - 1;
        // The built-in's own compute is not used here, because it is the address that lets Seed
        // recognise an entry that is itself a parameter. A null address gives a missing value and
        // a zero gradient.
        const double* p = SeriesEntryOfArguments(a);
        Pop();
        a->type = kTypeReal;
        a->SetReal(p ? *p : MissingValue);
        run.Seed(a, p);
        return;
    }
    const int count = ArgumentCount(record);
    // Three is the limit set by the fixed arrays saved, needs and c. The check comes before the
    // built-in runs.
    if (count < 1 || count > 3) Unsupported(static_cast<std::uint32_t>(opcode));
    ValueStackEntry* args = Top() - (count - 1);
    for (int k = 0; k < count; ++k)
        if (args[k].type != kTypeReal && args[k].type != kTypeInteger) Unsupported(static_cast<std::uint32_t>(opcode));
    // The arguments and their gradients, before the built-in replaces them by its value.
    const ValueStackEntry saved[3] = {args[0], count > 1 ? args[1] : args[0], count > 2 ? args[2] : args[0]};
    std::vector<double> gradients(static_cast<std::size_t>(count * run.n));
    std::vector<bool> dependent(static_cast<std::size_t>(count));
    bool needs[3] = {false, false, false};
    for (int k = 0; k < count; ++k) {
        // An INTEGER argument is treated as a constant. A REAL one counts when its vector has a
        // nonzero component.
        needs[k] = args[k].type == kTypeReal && !run.IsZero(&args[k]);
        dependent[static_cast<std::size_t>(k)] = needs[k];
        if (run.n > 0)
            std::memcpy(gradients.data() + static_cast<std::ptrdiff_t>(k) * run.n, run.Of(&args[k]),
                        static_cast<std::size_t>(run.n) * sizeof(double));
    }
    // From here on args no longer holds the arguments, so what follows works from saved and
    // gradients.
    record.compute(record);
    ValueStackEntry* result = Top();
    if (result->type != kTypeReal) Unsupported(static_cast<std::uint32_t>(opcode));
    const double value = result->Real();
    double c[3] = {0.0, 0.0, 0.0};
    // This exit comes before Coefficients, so a built-in outside its table is still accepted while
    // its arguments depend on no parameter.
    if (!needs[0] && !needs[1] && !needs[2]) {
        run.Clear(result);
        return;
    }
    if (!Coefficients(record, saved, count, value, needs, c)) Unsupported(static_cast<std::uint32_t>(opcode));
    CombineSaved(run, result, gradients, dependent, c, count);
}

// a op b for REAL operands with their partials (ca, cb).
void RealBinary(const GradientRun& run, std::uint32_t opcode) {
    ValueStackEntry* t = Top();
    ValueStackEntry* l = t - 1;
    const double a = l->Real(), b = t->Real();
    double value = 0.0, ca = 0.0, cb = 0.0;
    switch (opcode) {
    case op::kAddReal: value = RealArith(a, b, 0); ca = 1.0; cb = 1.0; break;
    case op::kSubReal: value = RealArith(a, b, 1); ca = 1.0; cb = -1.0; break;
    // For 3 * 4 the coefficients are 4 and 3: each operand's gradient is scaled by the other
    // operand's value.
    case op::kMulReal: value = RealArith(a, b, 2); ca = b; cb = a; break;
    // For 6 / 3 the coefficients are 1/3 and -6/9.
    case op::kDivReal: value = RealArith(a, b, 3); ca = 1.0 / b; cb = -a / (b * b); break;
    default:  // kPowReal
        value = IsValidValue(a) ? std::pow(a, b) : MissingValue;
        // d/da is b a^(b-1) everywhere it exists (a = 0 included: 1 for b = 1); d/db is
        // ln a a^b for a > 0 and 0 at and below 0, where only whole exponents have values.
        ca = b == 0.0 ? 0.0 : b * std::pow(a, b - 1.0);
        // For 2 ** 3, ca is 3 * 2^2 = 12 and cb is ln(2) * 8 = 5.545.
        cb = a > 0.0 ? std::log(a) * value : 0.0;
        break;
    }
    // The left operand's vector is both input and output. The tests for dependence are made before
    // the loop starts to overwrite it.
    double* ga = run.Of(l);
    const double* gb = run.Of(t);
    const bool da = !run.IsZero(l), db = !run.IsZero(t);
    // Components that are zero stay out of the sums: 0 times a coefficient that is not
    // defined (a division by 0, say) is still no dependence.
    for (std::int64_t i = 0; i < run.n; ++i)
        ga[i] = 0.0 + (da && ga[i] != 0.0 ? ca * ga[i] : 0.0) + (db && gb[i] != 0.0 ? cb * gb[i] : 0.0);
    l->SetReal(value);
    l->type = kTypeReal;
    Pop();
}

double RealComparison(std::uint32_t opcode, double a, double b) {
    switch (opcode) {
    case op::kEqReal: return RealEqual(a, b);
    case op::kNeReal: return 1.0 - RealEqual(a, b);
    case op::kGtReal: return RealStrict(a, b, true);
    case op::kLtReal: return RealStrict(a, b, false);
    case op::kGeReal: return RealOrder(a, b, true, true);
    case op::kLeReal: return RealOrder(a, b, false, true);
    case op::kAndReal: return RealAnd(a, b);
    case op::kOrReal: return RealOr(a, b);
    default: return RealXor(a, b);
    }
}

bool IntegerComparison(std::uint32_t opcode, std::int64_t a, std::int64_t b) {
    switch (opcode) {
    case op::kEqInt: return a == b;
    case op::kNeInt: return a != b;
    case op::kGtInt: return a > b;
    case op::kGeInt: return a >= b;
    case op::kLtInt: return a < b;
    case op::kLeInt: return a <= b;
    case op::kAndInt: return a != 0 && b != 0;
    case op::kOrInt: return a != 0 || b != 0;
    default: return (a != 0) != (b != 0);
    }
}

Word Run(const GradientRun& run, ValueStackEntry* entryTop) {
    // A reference to the shared code pointer: operand words read here with *cp++ also move it for
    // the helpers that use it. EvaluateWithGradient restores the caller's position afterwards.
    const Word*& cp = CodePointer();
    for (;;) {
        const Word w = *cp++;
        // The opcode is the low half of the word; a word whose low half is out of range is
        // skipped.
        const std::uint32_t opcode = static_cast<std::uint32_t>(w & 0xFFFFFFFF);
        if (opcode >= static_cast<std::uint32_t>(op::kOpcodeCount)) continue;
        ValueStackEntry* t = Top();
        switch (opcode) {
        case op::kEnd:
            // The result and its vector stay on top of the stack for EvaluateWithGradient to
            // collect.
            return t->type;
        case op::kNop: case op::kNop15: case op::kNop20: case op::kNop23: case op::kNop25:
            break;
        case op::kReset:
            // Discards what the expression has pushed so far and keeps the caller's entries.
            SetValueStackTop(entryTop);
            break;
        case op::kPushReal:
        case op::kPushInteger: {
            ValueStackEntry& e = Push(run);
            e.type = opcode == op::kPushReal ? kTypeReal : kTypeInteger;
            e.value = *cp++;
            break;
        }
        case op::kPushTyped: {
            ValueStackEntry& e = Push(run);
            e.value = *cp++;
            e.type = *cp++;
            break;
        }
        case op::kPushLocalAddress: {
            // The slot is addressed in the local frame, as the ordinary evaluator does.
            const Word index = *cp++;
            const Word type = *cp++;
            Word* frame = LocalFrame();
            ValueStackEntry& e = Push(run);
            e.SetPointer(frame ? frame + index : nullptr);
            // Without a local frame the address is null and its type 0. A later load then gives a
            // missing value, and an assignment raises an error.
            e.type = frame ? type : 0;
            break;
        }
        case op::kPushEntry: {
            ValueStackEntry& e = Push(run);
            e.type = kTypeInteger;
            e.value = CurrentEntry;
            break;
        }
        case op::kNullCheck:
            // A null object is an error when something is still to be done with it; directly
            // before the end it may stand as the result.
            if (t->value == 0 && PeekOpcode() != op::kEnd) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
            break;
        case op::kPop:
            Pop();
            break;
        // Turns x, y into x, x, y. The top entry is copied up before its old place is overwritten,
        // and each vector is copied along with its entry.
        case op::kDuplicateBelow: {
            ValueStackEntry& above = PushValue();
            ValueStackEntry* b = &above - 1;
            above = *b;
            run.Copy(&above, b);
            *b = b[-1];
            run.Copy(b, b - 1);
            break;
        }

        // INTEGER entries already have zero vectors, since pushes and INTEGER loads clear them.
        // Integer arithmetic and comparisons can therefore leave the vectors alone.
        case op::kAddInt: case op::kSubInt: case op::kMulInt: case op::kDivInt: {
            const int which = opcode == op::kAddInt ? 0 : opcode == op::kSubInt ? 1 : opcode == op::kMulInt ? 2 : 3;
            t[-1].value = IntArith(t[-1].value, t->value, which);
            t[-1].type = kTypeInteger;
            Pop();
            break;
        }
        case op::kPowInt: {
            const double p = std::pow(static_cast<double>(t[-1].value), static_cast<double>(t->value));
            Pop();
            ValueStackEntry* r = Top();
            // When a conversion to REAL comes next, it is consumed here and the power stays as
            // computed: 2 ** -1 gives 0.5 without passing through an INTEGER.
            if (PeekOpcode() == op::kIntegerToReal) {
                ++cp;
                r->SetReal(p);
                r->type = kTypeReal;
            } else {
                r->value = IntegerPower(p);
                r->type = kTypeInteger;
            }
            run.Clear(r);
            break;
        }
        case op::kNegInt:
            t->value = IntSub(0, t->value);
            break;
        case op::kLag:
            // The operand is a lag counted back from the current entry: at entry 10 a lag of 2
            // gives 8.
            t->value = IntSub(CurrentEntry, t->value);
            t->type = kTypeInteger;
            break;
        case op::kDateYearPeriod:
            t[-1].value = EntryOfYearPeriod(TheWorkspace().calendar, t[-1].value, t->value);
            t[-1].type = kTypeInteger;
            Pop();
            break;
        case op::kDateYearMonthDay:
            t[-2].value = EntryOfDate(TheWorkspace().calendar, t[-2].value, t[-1].value, t->value);
            t[-2].type = kTypeInteger;
            Pop(2);
            break;
        case op::kAddReal: case op::kSubReal: case op::kMulReal: case op::kDivReal: case op::kPowReal:
            RealBinary(run, opcode);
            break;
        case op::kNegReal:
            // A missing value stays as it is, while the gradient changes sign in either case.
            if (IsValidValue(t->Real())) t->SetReal(-t->Real());
            for (double* g = run.Of(t), *end = g + run.n; g < end; ++g) *g = -*g;
            break;

        case op::kEqInt: case op::kNeInt: case op::kGtInt: case op::kGeInt: case op::kLtInt: case op::kLeInt:
        case op::kAndInt: case op::kOrInt: case op::kXorInt:
            t[-1].value = IntegerComparison(opcode, t[-1].value, t->value) ? 1 : 0;
            t[-1].type = kTypeInteger;
            Pop();
            break;
        case op::kEqReal: case op::kNeReal: case op::kGtReal: case op::kGeReal: case op::kLtReal: case op::kLeReal:
        case op::kAndReal: case op::kOrReal: case op::kXorReal:
            t[-1].SetReal(RealComparison(opcode, t[-1].Real(), t->Real()));
            t[-1].type = kTypeReal;
            // A comparison is flat between its jumps, so its derivative is taken as 0 even when
            // both sides depend on parameters.
            run.Clear(t - 1);
            Pop();
            break;
        case op::kNotInt:
            t->value = t->value == 0 ? 1 : 0;
            break;
        case op::kNotReal:
            if (IsValidValue(t->Real())) t->SetReal(TruthValue(t->Real() == 0.0));
            run.Clear(t);
            break;

        case op::kAssignInt: {
            auto* p = t[-1].Pointer<std::int64_t>();
            if (!p || t[-1].type == 0) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
            *p = t->value;
            t[-1].value = t->value;
            t[-1].type = kTypeInteger;
            run.Clear(t - 1);
            Pop();
            break;
        }
        case op::kAssignReal: {
            double* p = t[-1].Pointer<double>();
            if (!p || t[-1].type == 0) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
            *p = t->Real();
            t[-1].value = t->value;
            t[-1].type = kTypeReal;
            // The value of an assignment is the value assigned, so its gradient moves down with it
            // into the position that held the address.
            run.Copy(t - 1, t);
            Pop();
            break;
        }

        case op::kIntegerToReal:
            t->SetReal(static_cast<double>(t->value));
            t->type = kTypeReal;
            run.Clear(t);
            break;
        case op::kLoadInteger:
            // A null or untyped address gives an untyped zero instead of being read.
            if (t->type == 0 || t->value == 0) {
                t->type = 0;
                t->value = 0;
            } else {
                t->value = *t->Pointer<std::int64_t>();
                t->type = kTypeInteger;
            }
            run.Clear(t);
            break;
        case op::kLoadReal: {
            // The address has to be taken before SetReal overwrites the entry, as Seed still needs
            // it to find the parameter.
            const double* p = t->type == 0 ? nullptr : t->Pointer<double>();
            t->type = p ? kTypeReal : 0;
            t->SetReal(p ? *p : MissingValue);
            run.Seed(t, p);
            break;
        }
        case op::kVectorElement: case op::kArrayElement: case op::kSymmetricElement:
            OpAccess(static_cast<std::int32_t>(opcode));
            // The access leaves its result in a position used by an operand, so the vector there
            // is reset.
            run.Clear(Top());
            break;
        case op::kSeriesEntry:
            if (t[-1].type == 0) {
                // No series: the whole evaluation gives no value.
                Pop();
                Top()->type = 0;
                // Type 0 makes EvaluateWithGradient return a zero gradient.
                return 0;
            }
            OpSeriesEntry();
            run.Clear(Top());
            break;
        default:
            if (const BuiltinRecord* builtin = BuiltinOfOpcode(static_cast<std::int32_t>(opcode))) {
                // This low range of built-in opcodes is refused before anything is run.
                if (opcode >= static_cast<std::uint32_t>(op::kFirstBuiltin) && opcode <= 28) Unsupported(opcode);
                RunBuiltin(run, *builtin);
            } else {
                Unsupported(opcode);
            }
            break;
        }
    }
}

}  // namespace

// Runs the code, leaves its value in ResultEntry() and its type in resultType, and writes n
// partial derivatives to gradient. The caller's stack top and code position are restored on
// return. With n of 0 or less the expression is still evaluated, but gradient is not written.
Word EvaluateWithGradient(Word* resultType, ExpressionCode* code, double* const* parameters, std::int64_t n,
                          double* gradient) {
    if (n < 0) n = 0;
    // One vector per stack position with two to spare, and at least one double each, so the area
    // is not empty when n is 0.
    std::vector<double> area(static_cast<std::size_t>((kValueStackSize + 2) * (n > 0 ? n : 1)), 0.0);
    const GradientRun run{parameters, n, area.data()};
    const Word* const savedCode = CodePointer();
    ValueStackEntry* const entryTop = ValueStackTop();
    const bool ownLevel = (code->kind & kCodeOwnTempLevel) != 0;
    // Code marked with its own temporary level has its temporaries released as soon as the run
    // ends; the push and the pop must stay paired.
    if (ownLevel) MemPushTemp();
    CodePointer() = code->CodeWords();
    const Word type = Run(run, entryTop);
    if (ownLevel) MemPopTemp();
    const ValueStackEntry* const top = ValueStackTop();
    if (n > 0) {
        const double* g = run.Of(top);
        // A result that is not REAL has a zero gradient, whatever its position holds.
        for (std::int64_t i = 0; i < n; ++i) gradient[i] = type == kTypeReal ? g[i] : 0.0;
    }
    // Taken before the stack top moves back, because the result lies above the caller's entries.
    const ValueStackEntry value = *top;
    SetValueStackTop(entryTop);
    ResultEntry() = value;
    *resultType = type;
    // Set again so that the caller finds its own stack top after the use of ResultEntry().
    SetValueStackTop(entryTop);
    CodePointer() = savedCode;
    return type;
}
