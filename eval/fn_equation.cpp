// Equation functions and the operators on equations.
#include "eval/fn_equation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/messages_14xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "core/termacc.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"
#include "eval/fn_support.h"
#include "eval/hooks.h"
#include "eval/opcodes.h"
#include "eval/views.h"

// An unset hook and a hook that returns null raise the same error, so callers can use the result
// without testing it.
const EQUATION* LastRegressionOrRaise() {
    const auto last = EvaluatorHooks().lastRegressionEquation;
    const EQUATION* q = last ? last() : nullptr;
    if (!q) RaiseErrorHere(Msg::NoLastRegression);
    return q;
}

// Works like LastRegressionOrRaise for the instrument list, which is itself held as an equation
// whose terms are the instruments.
const EQUATION* InstrumentsOrRaise() {
    const auto instruments = EvaluatorHooks().instrumentEquation;
    const EQUATION* q = instruments ? instruments() : nullptr;
    if (!q) RaiseErrorHere(Msg::NoInstrumentsHaveBeenSet);
    return q;
}

namespace {

// The series number a term table shows for a term without a series.
constexpr std::int64_t kNoSeriesNumber = -32765;

// The equation of an argument entry, checked to have its terms (and, when asked, all its
// coefficients). Equation 0 stands for the last regression.
const EQUATION* EquationArgument(const ValueStackEntry& entry, bool coefficientsRequired) {
    const EQUATION* q = entry.Pointer<EQUATION>();
    // The substitution comes before the tests below, so the last regression is checked like any
    // other equation. The marker has to be refused before CheckDefined gets the pointer.
    if (!q) q = LastRegressionOrRaise();
    if (IsAllEquationsMarker(q)) RaiseErrorHere(Msg::EquationNotDefined, "-32766");
    EQUATION::CheckDefined(q, coefficientsRequired);
    return q;
}

// For functions that change the equation. Unlike EquationArgument, a null pointer is an error here
// and does not stand for the last regression, so a setter cannot change that one by way of
// equation 0.
EQUATION* OwnEquation(const ValueStackEntry& entry) {
    EQUATION* q = entry.Pointer<EQUATION>();
    if (!q || IsAllEquationsMarker(q)) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    return q;
}

std::int64_t SeriesNumberOf(const TermRef& ref) {
    return ref.kind == TermRef::kSeries && ref.series ? ref.series->number : kNoSeriesNumber;
}

// The value of the term's series at entry - lag; false where the series has none.
bool TermValue(const EquationTerm& term, std::int64_t entry, double* value) {
    // A lag of 2 at entry 10 reads entry 8, and a lead, stored as lag -1, reads entry 11. When the
    // result is false, *value is left as it was.
    if (term.ref.kind != TermRef::kSeries || !term.ref.series) return false;
    const double* p = SeriesEntryAddress(term.ref.series, entry - term.lag);
    if (!p) return false;
    *value = *p;
    return true;
}

// Sum of coefficient times term value at the entry; missing when a term has no value.
double Projection(const EQUATION* q, std::int64_t entry, const double* coefficients) {
    // With no terms the result is 0. Without stored coefficients each term is weighted by
    // MissingValue, and the closing test returns the missing value for a sum that is not valid.
    double sum = 0.0;
    for (std::int64_t k = 0; k < q->termCount; ++k) {
        double x = 0.0;
        if (!TermValue(q->terms[k], entry, &x)) return MissingValue;
        const double b = coefficients ? coefficients[k] : MissingValue;
        sum += b * x;
    }
    return IsValidValue(sum) ? sum : MissingValue;
}

// Without a dependent variable the fitted value itself is returned. Otherwise the result is
// missing as soon as the actual value is absent or missing, or the fit is missing.
double Residual(const EQUATION* q, std::int64_t entry, const double* coefficients) {
    const double fitted = Projection(q, entry, coefficients);
    if (!q->dependent) return fitted;
    const double* y = SeriesEntryAddress(q->dependent, entry);
    if (!y || !IsValidValue(*y) || !IsValidValue(fitted)) return MissingValue;
    return *y - fitted;
}

// The coefficient vector argument of %EQNVALUE and %EQNRVALUE: term count x 1.
const double* CoefficientArgument(const ValueStackEntry& entry, std::int64_t count) {
    // The returned pointer leads into the array's own data, so nothing is copied or owned here. A
    // 1 x count row is refused even though it has the right number of elements.
    MATRIX* m = entry.Pointer<MATRIX>();
    ValueDescriptor v;
    if (!ReadValueDescriptor(m, v)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    if (v.rows != count || v.columns != 1)
        RaiseErrorHere(Msg::ArrayShouldHaveDimensions, static_cast<long>(count), 1L, static_cast<long>(v.rows), static_cast<long>(v.columns));
    return static_cast<const double*>(v.data);
}

// This and the setters below overwrite an entry that often still holds an argument, so whatever is
// needed from it must be read first.
void SetInteger(ValueStackEntry& e, std::int64_t value) {
    e.type = kTypeInteger;
    e.value = value;
    e.second = 0;
}

void SetReal(ValueStackEntry& e, double value) {
    e.type = kTypeReal;
    e.SetReal(value);
    e.second = 0;
}

void SetEquation(ValueStackEntry& e, EQUATION* q) {
    e.type = kTypeEquation;
    e.SetPointer(q);
}

// A new temporary real vector of n elements in the entry.
double* NewVector(ValueStackEntry& e, std::int64_t n) {
    // The elements are not set here; the caller fills all n of them through the returned pointer.
    MATRIX* v = NewTempArray(kTypeVectorReal);
    double* d = static_cast<double*>(DimensionArray(v, n, 1));
    e.type = kTypeVectorReal;
    e.SetPointer(v);
    return d;
}

// The term table of an equation's terms in the entry.
void SetTermTable(ValueStackEntry& t, const EQUATION* q) {
    MATRIX* m = NewTempArray(kTypeRectInteger);
    // The table has two rows and one column per term, stored column by column: the third term (k =
    // 2) has its series number in d[4] and its lag in d[5].
    auto* d = static_cast<std::int64_t*>(DimensionArray(m, 2, q->termCount));
    for (std::int64_t k = 0; k < q->termCount; ++k) {
        d[2 * k] = SeriesNumberOf(q->terms[k].ref);
        d[2 * k + 1] = q->terms[k].lag;
    }
    t.type = kTypeRectInteger;
    t.SetPointer(m);
}

// The term values at the entry in the entry, 0 where a series has no value.
void SetTermValues(ValueStackEntry& t, const EQUATION* q, std::int64_t entry) {
    // Unlike in Projection, a term without a value does not spoil the result. A value that is
    // found is copied as it stands, even if it is missing. Since NewVector replaces the entry, q
    // must already be resolved by the caller.
    double* d = NewVector(t, q->termCount);
    for (std::int64_t k = 0; k < q->termCount; ++k) {
        double x = 0.0;
        d[k] = TermValue(q->terms[k], entry, &x) ? x : 0.0;
    }
}

}  // namespace

// Asks the hook directly and not through LastRegressionOrRaise, so having no last regression
// yields 0 and no error. The all-equations marker and an equation without a dependent variable
// also yield 0.
void BuiltinEqnDepVar(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const EQUATION* q = t.Pointer<EQUATION>();
    if (!q && EvaluatorHooks().lastRegressionEquation) q = EvaluatorHooks().lastRegressionEquation();
    SetInteger(t, q && !IsAllEquationsMarker(q) && q->dependent ? q->dependent->number : 0);
}

// The count needs only the terms, so an equation whose coefficients are not yet set is accepted.
void BuiltinEqnSize(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetInteger(t, EquationArgument(t, false)->termCount);
}

void BuiltinEqnVariance(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetReal(t, EquationArgument(t, false)->variance);
}

// The equation has to be resolved before NewVector replaces the entry that names it. The values
// are copied, so later changes to the vector do not reach the equation.
void BuiltinEqnCoeffs(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const EQUATION* q = EquationArgument(t, true);
    double* d = NewVector(t, q->termCount);
    if (q->termCount > 0) std::memcpy(d, q->Coefficients(), static_cast<std::size_t>(q->termCount) * sizeof(double));
}

void BuiltinEqnTable(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetTermTable(t, EquationArgument(t, false));
}

// Lag 0 shows the bare name and other lags add braces: X at lag 1 becomes X{1}, and at a lead of
// one X{-1}. A term without a series has an empty name, so its label is empty at lag 0 and {2} at
// lag 2.
void BuiltinEqnRegLabels(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const EQUATION* q = EquationArgument(t, false);
    MATRIX* m = NewTempArray(kTypeVectorString);
    auto* d = static_cast<StringStorage*>(DimensionArray(m, q->termCount, 1));
    for (std::int64_t k = 0; k < q->termCount; ++k) {
        const EquationTerm& term = q->terms[k];
        // Room for sixteen characters and the terminator; snprintf cuts a longer name.
        char name[17] = {};
        if (term.ref.kind == TermRef::kSeries && term.ref.series) std::snprintf(name, sizeof name, "%s", term.ref.series->Name());
        char label[34];
        if (term.lag == 0) std::snprintf(label, sizeof label, "%s", name);
        else std::snprintf(label, sizeof label, "%s{%ld}", name, static_cast<long>(term.lag));
        std::snprintf(d[k].text, sizeof d[k].text, "%s", label);
    }
    t.type = kTypeVectorString;
    t.SetPointer(m);
}

// The entry number lies on top and is read before Result(2) is called. The slot this gives still
// holds the equation and then receives the vector, so it serves as both input and output.
void BuiltinEqnXVector(const BuiltinRecord&) {
    const std::int64_t entry = ValueStackTop()->value;
    ValueStackEntry& t = builtin::Result(2);
    SetTermValues(t, EquationArgument(t, false), entry);
}

// All coefficients are demanded because the fit uses the equation's own; BuiltinEqnResid does the
// same.
void BuiltinEqnPrj(const BuiltinRecord&) {
    const std::int64_t entry = ValueStackTop()->value;
    ValueStackEntry& t = builtin::Result(2);
    const EQUATION* q = EquationArgument(t, true);
    SetReal(t, Projection(q, entry, q->Coefficients()));
}

void BuiltinEqnResid(const BuiltinRecord&) {
    const std::int64_t entry = ValueStackTop()->value;
    ValueStackEntry& t = builtin::Result(2);
    const EQUATION* q = EquationArgument(t, true);
    SetReal(t, Residual(q, entry, q->Coefficients()));
}

namespace {

// %EQNVALUE and %EQNRVALUE: the fitted value or the residual with given coefficients.
void ValueWithCoefficients(bool residual) {
    // The stack holds equation, entry and coefficients in that order, and all three are read
    // before Result(3) gives the slot for the answer. The equation's own coefficients are not
    // demanded, since b takes their place.
    ValueStackEntry* top = ValueStackTop();
    const std::int64_t entry = top[-1].value;
    const EQUATION* q = EquationArgument(top[-2], false);
    const double* b = CoefficientArgument(top[0], q->termCount);
    ValueStackEntry& t = builtin::Result(3);
    SetReal(t, residual ? Residual(q, entry, b) : Projection(q, entry, b));
}

}  // namespace

void BuiltinEqnValue(const BuiltinRecord&) {
    ValueWithCoefficients(false);
}

void BuiltinEqnRValue(const BuiltinRecord&) {
    ValueWithCoefficients(true);
}

// Element k of the result belongs to lag k, so the length is the highest lag plus one. For an
// equation y = 0.5 y{1} + 0.3 y{2} the polynomial of y is 1, -0.5, -0.3: what acts on y once its
// terms are moved to the left.
void BuiltinEqnLagPoly(const BuiltinRecord&) {
    const std::int64_t s = ValueStackTop()->value;
    ValueStackEntry& t = builtin::Result(2);
    const EQUATION* q = EquationArgument(t, false);
    std::int64_t most = 0;
    for (std::int64_t k = 0; k < q->termCount; ++k) {
        if (SeriesNumberOf(q->terms[k].ref) != s) continue;
        // A negative lag would index before the start of the vector, so it is refused in this
        // first pass, and the second pass relies on that.
        if (q->terms[k].lag < 0) RaiseErrorHere(Msg::LagPolynomialCannotHoldLead);
        most = std::max(most, q->terms[k].lag);
    }
    // A series that does not occur leaves most at 0, so the result still has one element.
    double* d = NewVector(t, most + 1);
    // Lags without a term stay 0. If a lag occurs twice, the later term replaces the earlier one.
    std::fill(d, d + most + 1, 0.0);
    const double* b = q->Coefficients();
    for (std::int64_t k = 0; k < q->termCount; ++k)
        if (SeriesNumberOf(q->terms[k].ref) == s) d[q->terms[k].lag] = b ? b[k] : MissingValue;
    // Moving the lags of the dependent variable to the left side turns their signs, and the
    // variable itself supplies the leading 1.
    if (q->dependent && q->dependent->number == s) {
        for (std::int64_t k = 0; k <= most; ++k) d[k] = -d[k];
        d[0] = 1.0;
    }
    // The moving average part also gets a leading 1 but keeps its signs: a coefficient of 0.4 at
    // lag 1 gives 1, 0.4.
    if (s == kMvgAvgeSeriesNumber) d[0] = 1.0;
}

// A null pointer gives 0 here; it does not stand for the last regression.
void BuiltinEqnGetIdentity(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const EQUATION* q = t.Pointer<EQUATION>();
    SetInteger(t, q && !IsAllEquationsMarker(q) ? q->identity : 0);
}

// Only an equation that is in the table has a number to report; a null pointer, the marker and an
// equation outside the table give 0.
void BuiltinEqnHandle(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const EQUATION* q = t.Pointer<EQUATION>();
    SetInteger(t, q && !IsAllEquationsMarker(q) && q->inTable ? q->number : 0);
}

void BuiltinEqnLag(const BuiltinRecord&) {
    const std::int64_t shift = ValueStackTop()->value;
    ValueStackEntry& t = builtin::Result(2);
    const EQUATION* q = EquationArgument(t, false);
    // The accumulator is shared state: it must be reset before the first term and turned into an
    // equation after the last, with no other use in between. A shift of 1 moves lags 0 and 1 to 1
    // and 2, and the source equation stays as it was.
    TermAccumulatorReset(nullptr);
    const double* b = q->Coefficients();
    for (std::int64_t k = 0; k < q->termCount; ++k)
        TermAccumulatorAdd(q->terms[k].ref, q->terms[k].lag + shift, b ? b[k] : MissingValue);
    SetEquation(t, TermAccumulatorToEquation(nullptr));
}

void BuiltinEqnSeriesLag(const BuiltinRecord&) {
    const std::int64_t lag = ValueStackTop()->value;
    ValueStackEntry& t = builtin::Result(2);
    // The series number is read from the slot before SetEquation reuses it for the result, an
    // equation with one term of coefficient 1.
    SERIES* series = SeriesByNumber(t.value);
    TermAccumulatorReset(nullptr);
    TermAccumulatorAdd(TermRef::Series(series), lag, 1.0);
    SetEquation(t, TermAccumulatorToEquation(nullptr));
}

void BuiltinEqnSetCoeffs(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    EQUATION* q = OwnEquation(top[-1]);
    EQUATION::CheckDefined(q, false);
    // The size is checked before anything is written, so a vector of the wrong length leaves the
    // equation's coefficients alone. An equation without coefficient storage first gets it from
    // SetSize.
    const double* b = CoefficientArgument(top[0], q->termCount);
    if (!q->Coefficients()) EQUATION::SetSize(q, q->termCount);
    if (q->termCount > 0) std::memcpy(q->Coefficients(), b, static_cast<std::size_t>(q->termCount) * sizeof(double));
    // Dropping only the top entry leaves the equation on the stack as the result; the other
    // setters end the same way.
    SetValueStackTop(top - 1);
}

void BuiltinEqnSetVariance(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    OwnEquation(top[-1])->variance = top[0].Real();
    SetValueStackTop(top - 1);
}

// Any non-zero value is stored as 1, so BuiltinEqnGetIdentity reports 0 or 1 for a flag set here.
void BuiltinEqnSetIdentity(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    OwnEquation(top[-1])->identity = top[0].value != 0 ? 1 : 0;
    SetValueStackTop(top - 1);
}

// The one slot serves twice: t.value is taken as the entry number when the call is made, before
// SetTermValues replaces it with the vector.
void BuiltinInstXVector(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetTermValues(t, InstrumentsOrRaise(), t.value);
}

// There is no argument slot to reuse, so one is pushed, and only after the instruments are found,
// so that the error leaves the stack unchanged.
void BuiltinInstTable(const BuiltinRecord&) {
    const EQUATION* q = InstrumentsOrRaise();
    SetTermTable(PushValue(), q);
}

void BuiltinEqnSetResids(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    EQUATION* q = OwnEquation(top[-1]);
    const SERIES* series = top[0].Pointer<SERIES>();
    // Both the equation and the series are tested before CopySeries gets them.
    if (!series) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    Univariate::CopySeries(q, series);
    SetValueStackTop(top - 1);
}

// The left operand is in top[-1] and the right one in top[0]; each operator leaves its result in
// the left slot and the stack one entry shorter. For an opcode not handled here it returns false
// with the stack untouched.
bool OpEquationOperator(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    switch (opcode) {
    case op::kAddEquation:
    case op::kSubEquation: {
        const EQUATION* a = EquationArgument(top[-1], false);
        const EQUATION* b = EquationArgument(top[0], false);
        // The accumulator starts out from a, so the loop below adds only the terms of b.
        TermAccumulatorReset(a);
        // A sum whose left side has no dependent variable takes over that of b together with its
        // variance; a difference does not.
        if (opcode == op::kAddEquation && !a->dependent) TermAccumulatorRecord(b->dependent, b->variance);
        const double* c = b->Coefficients();
        const double sign = opcode == op::kAddEquation ? 1.0 : -1.0;
        for (std::int64_t k = 0; k < b->termCount; ++k)
            TermAccumulatorAdd(b->terms[k].ref, b->terms[k].lag, (c ? c[k] : MissingValue) * sign);
        SetValueStackTop(top - 1);
        SetEquation(top[-1], TermAccumulatorToEquation(nullptr));
        return true;
    }
    case op::kMulRealEquation:
    case op::kMulEquationReal: {
        // Both orders share this code, and realLeft only tells which entry is the number and which
        // the equation.
        const bool realLeft = opcode == op::kMulRealEquation;
        const double factor = (realLeft ? top[-1] : top[0]).Real();
        const EQUATION* q = EquationArgument(realLeft ? top[0] : top[-1], false);
        TermAccumulatorReset(nullptr);
        EQUATION::AccumulateTerms(q, factor);
        SetValueStackTop(top - 1);
        SetEquation(top[-1], TermAccumulatorToEquation(nullptr));
        return true;
    }
    // Neither side falls back to the last regression: a null target or source is an error. The
    // target's entry stays on the stack as the value of the assignment.
    case op::kAssignEquation: {
        EQUATION* target = top[-1].Pointer<EQUATION>();
        if (!target || top[-1].type == 0 || IsAllEquationsMarker(target)) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
        const EQUATION* source = top[0].Pointer<EQUATION>();
        if (!source || IsAllEquationsMarker(source)) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        EQUATION::Assign(target, source);
        SetValueStackTop(top - 1);
        return true;
    }
    default:
        return false;
    }
}
