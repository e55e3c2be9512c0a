/*
 * Keeps the arrays of equations and the workspace's numbered equation table in order while
 * equations are sized, copied, shared, looked up and listed. An equation either owns its term and
 * first coefficient arrays or points at arrays lent through ShareArrays; sharedArrays tells which,
 * and it is tested before those arrays are released. The copying and listing code reads
 * coefficients through Coefficients(), so a second array takes precedence over the first. A term
 * count of -1 marks an undefined equation, for which the term loops run zero times. Looking up a
 * number creates the table entries missing below it.
 */
#include "core/equation.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/series.h"
#include "core/state.h"
#include "core/termacc.h"
#include "sources/formatio/printf.h"

// The kind is tested first because only a kSeries term carries a series pointer; the
// error-correction codes leave it null.
bool IsConstantTerm(const TermRef& ref) {
    return ref.kind == TermRef::kSeries && SeriesNumberOf(ref.series) == kConstantSeriesNumber;
}

bool IsMvgAvgeTerm(const TermRef& ref) {
    return ref.kind == TermRef::kSeries && SeriesNumberOf(ref.series) == kMvgAvgeSeriesNumber;
}

void Univariate::SetSeries(Univariate* object, const double* values, std::int64_t start, std::int64_t end) {
    if (!object) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    // The own series is made on first use. If that fails it stays null and the values are not
    // stored.
    if (!object->ownSeries) object->ownSeries = NewSeriesObject(object->Pool());
    if (object->ownSeries) SetSeriesValues(object->ownSeries, values, start, end);
}

void Univariate::CopySeries(Univariate* object, const SERIES* series) {
    if (!object) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    if (!object->ownSeries) object->ownSeries = NewSeriesObject(object->Pool());
    if (!object->ownSeries) return;
    // A null source is accepted here and empties the own series, whereas a null object raises an
    // error.
    if (series)
        CopySeriesValues(object->ownSeries, series);
    else
        SetSeriesValues(object->ownSeries, nullptr, 0, 0);
}

EQUATION::EQUATION(PoolCode pool) : Univariate(pool) {
    SetTypeCode(kTypeEquation);
}

EQUATION::~EQUATION() {
    // Lent arrays stay with their lender. The second coefficient array is released in either case,
    // since ShareArrays never lends one.
    if (!sharedArrays) {
        Release(terms);
        Release(coefficients);
    }
    Release(coefficients2);
}

EQUATION* NewEQUATION(PoolCode pool) {
    return NewInPool<EQUATION, EQUATION_TEMP, EQUATION_PERM, EQUATION_LOCKED>(pool);
}

bool EQUATION::CheckDefined(const EQUATION* e, bool coefficientsRequired) {
    if (!e) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return false;
    }
    if (e->termCount < 0) {
        RaiseError(Msg::EquationNotDefined, e->Name());
        return false;
    }
    // An equation with zero terms passes even when coefficients are required. The scan stops at
    // the first coefficient that is missing.
    if (coefficientsRequired && e->termCount > 0) {
        const double* b = e->Coefficients();
        bool ok = b != nullptr;
        for (std::int64_t k = 0; ok && k < e->termCount; ++k) ok = IsValidValue(b[k]);
        if (!ok) {
            RaiseError(Msg::EquationLacksRequiredCoefficient, e->Name());
            return false;
        }
    }
    return true;
}

void EQUATION::SetSize(EQUATION* e, std::int64_t n) {
    if (!e || n < 0) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    // Growing leaves ten spare entries: capacity 0 with n = 5 gives room for 15, so later sizes up
    // to 15 only change termCount. A smaller n never shrinks the arrays.
    if (e->capacity < n) {
        if (e->sharedArrays) ReportWarning(Msg::ArraysOfEquationWereShared);
        const std::int64_t room = n + 10;
        // A term count of -1 must count as no old terms, and the minimum keeps the copy inside the
        // old arrays.
        const std::int64_t old = e->termCount > 0 ? std::min(e->termCount, e->capacity) : 0;
        auto* terms = static_cast<EquationTerm*>(e->Allocate(room, sizeof(EquationTerm)));
        auto* b = static_cast<double*>(e->Allocate(room, sizeof(double)));
        // The old arrays and the count are still in force here, so a failed allocation leaves them
        // as they were.
        if (!terms || !b) return;
        // This may be the second array, whose values then move into the new first array. Nothing
        // can be released before the loop below has read it.
        const double* oldB = e->Coefficients();
        for (std::int64_t k = 0; k < room; ++k) {
            terms[k] = k < old ? e->terms[k] : EquationTerm{};
            b[k] = k < old && oldB ? oldB[k] : MissingValue;
        }
        // Lent arrays are left alone. Clearing sharedArrays below makes the equation the owner of
        // the new ones, so that the destructor releases them.
        if (!e->sharedArrays) {
            e->Release(e->terms);
            e->Release(e->coefficients);
        }
        e->Release(e->coefficients2);
        e->terms = terms;
        e->coefficients = b;
        e->coefficients2 = nullptr;
        e->capacity = room;
        e->sharedArrays = 0;
    }
    e->termCount = n;
}

// The lender must keep both arrays alive while the equation uses them. The capacity is exactly n,
// with no spare entries, so SetSize with n + 1 moves to owned copies while n or less goes on using
// the lent arrays.
void EQUATION::ShareArrays(EQUATION* e, EquationTerm* terms, double* coefficients, std::int64_t n) {
    if (!e) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    if (!e->sharedArrays) {
        e->Release(e->terms);
        e->Release(e->coefficients);
    }
    e->Release(e->coefficients2);
    e->terms = terms;
    e->coefficients = coefficients;
    e->coefficients2 = nullptr;
    e->capacity = n;
    e->termCount = n;
    e->sharedArrays = 1;
}

void EQUATION::Assign(EQUATION* target, const EQUATION* source) {
    if (!target || !source) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    // Self-assignment has to stop here, because CopySeries empties the own series before it copies
    // into it.
    if (target == source) return;
    const std::int64_t n = source->termCount;
    // SetSize refuses a negative count, so an undefined source is sized as 0 and its count of -1
    // is put back on the next line.
    SetSize(target, n < 0 ? 0 : n);
    target->termCount = n;
    const double* b = source->Coefficients();
    double* tb = target->Coefficients();
    for (std::int64_t k = 0; k < n; ++k) {
        target->terms[k] = source->terms[k];
        tb[k] = b ? b[k] : MissingValue;
    }
    target->dependent = source->dependent;
    target->variance = source->variance;
    target->varianceStatus = source->varianceStatus;
    target->identity = source->identity;
    target->formula = source->formula;
    if (source->ownSeries)
        CopySeries(target, source->ownSeries);
    else if (target->ownSeries)
        SetSeriesValues(target->ownSeries, nullptr, 0, 0);
}

void EQUATION::CopyCoefficientsByTerm(EQUATION* e, const EQUATION* other) {
    if (!e || !other) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    double* b = e->Coefficients();
    const double* ob = other->Coefficients();
    if (!b || !ob) return;
    // The series or code and the lag must both match, and the first match in the other equation
    // wins. Terms without a match keep their coefficient: with X{1} and X{2} here and only X{2}
    // there, just the second one changes.
    for (std::int64_t k = 0; k < e->termCount; ++k)
        for (std::int64_t m = 0; m < other->termCount; ++m)
            if (e->terms[k].ref == other->terms[m].ref && e->terms[k].lag == other->terms[m].lag) {
                b[k] = ob[m];
                break;
            }
}

void EQUATION::AccumulateTerms(const EQUATION* e, double factor) {
    if (!e) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    const double* b = e->Coefficients();
    for (std::int64_t k = 0; k < e->termCount; ++k)
        TermAccumulatorAdd(e->terms[k].ref, e->terms[k].lag, (b ? b[k] : MissingValue) * factor);
    // Once a dependent variable has been recorded, later equations added with factor 1 do not
    // replace it.
    if (factor == 1.0 && !TermAccumulatorDependent()) TermAccumulatorRecord(e->dependent, e->variance);
}

// The equation table, the workspace's. The equations are permanent objects; the table
// itself only holds pointers and is emptied by the workspace reset together with the
// memory they live in.
namespace {

std::vector<EQUATION*>& Table() {
    return TheWorkspace().equations;
}

EQUATION* NewTableEquation() {
    EQUATION* e = NewEQUATION(kPoolPermanent);
    if (!e) return nullptr;
    std::vector<EQUATION*>& t = Table();
    t.push_back(e);
    // The size after the push is the number, so the third equation has number 3 and sits at index
    // 2.
    e->number = static_cast<std::int64_t>(t.size());
    e->inTable = 1;
    char label[32];
    std::snprintf(label, sizeof label, "No Label(%ld)", static_cast<long>(e->number));
    e->SetNameExact(label);
    return e;
}

}  // namespace

EQUATION* AllEquationsMarker() {
    // Built on the first call and never deleted, so its address can serve as the identity that
    // IsAllEquationsMarker compares.
    static EQUATION_LOCKED* const marker = new EQUATION_LOCKED();
    return marker;
}

bool IsAllEquationsMarker(const EQUATION* equation) {
    return equation != nullptr && equation == AllEquationsMarker();
}

EQUATION* EquationByNumber(std::int64_t number) {
    // This comes before the test for negative numbers, which would otherwise raise an error for
    // the marker's number.
    if (number == -32766) return AllEquationsMarker();
    if (number == 0) return nullptr;
    if (number < 0) {
        RaiseError(Msg::EquationNumberNegative, number);
        return nullptr;
    }
    // Both conditions are needed, because EnterEquation has no limit and numbers above 10000 can
    // be in the table. With 12 equations present, 500 creates 13 to 500, while 10001 raises the
    // error.
    if (number > EquationTableSize() && number > kMostEquationNumber) {
        RaiseError(Msg::EquationNumberTooLarge, static_cast<long>(number), static_cast<long>(kMostEquationNumber));
        return nullptr;
    }
    CreateEquations(number);
    std::vector<EQUATION*>& t = Table();
    // When creation stopped early the table is still shorter than the number, and the result is
    // null.
    return number <= static_cast<std::int64_t>(t.size()) ? t[static_cast<std::size_t>(number - 1)] : nullptr;
}

void CreateEquations(std::int64_t n) {
    while (static_cast<std::int64_t>(Table().size()) < n)
        if (!NewTableEquation()) return;
}

std::int64_t EquationTableSize() {
    return static_cast<std::int64_t>(Table().size());
}

std::int64_t EnterEquation(EQUATION* equation) {
    if (!equation) return 0;
    // Entering an equation twice gives back the number it already has. A result of 0 means it was
    // not entered.
    if (equation->inTable) return equation->number;
    if (equation->Pool() >= 0) return 0;  // a temporary equation would outlive its level
    std::vector<EQUATION*>& t = Table();
    t.push_back(equation);
    equation->number = static_cast<std::int64_t>(t.size());
    equation->inTable = 1;
    return equation->number;
}

// The equations themselves are not touched, not even their inTable flags, because their memory may
// already be gone.
void ResetEquationTable() {
    Table().clear();
}

namespace {

// A term as the listing names it: the series with its lag in braces, or the code of an
// error-correction system.
void TermName(const EquationTerm& term, char* out, std::size_t capacity) {
    // The label is built without the lag, which is added only when it is not zero: X at lag 1
    // reads X{1}, at lag 0 just X, and error-correction term 2 reads EC(2).
    char label[64];
    switch (term.ref.kind) {
    case TermRef::kSeries: term.ref.series->LabelText(label, sizeof label); break;
    case TermRef::kDiffOfMember: BufPrintf(label, "D(Member %ld)", static_cast<long>(term.ref.index)); break;
    case TermRef::kECTerm: BufPrintf(label, "EC(%ld)", static_cast<long>(term.ref.index)); break;
    default: BufPrintf(label, "%s", "(none)"); break;
    }
    if (term.lag != 0)
        BufPrintf(out, capacity, "%s{%ld}", label, static_cast<long>(term.lag));
    else
        BufPrintf(out, capacity, "%s", label);
}

}  // namespace

void ListEquation(const EQUATION* equation) {
    if (!equation) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return;
    }
    OutputPrintf("Equation Listing\n");
    char label[64];
    if (equation->dependent)
        OutputPrintf("Dependent Variable %s\n", equation->dependent->LabelText(label, sizeof label));
    OutputPrintf("Equation: %s\n", equation->Name());
    const double* b = equation->Coefficients();
    // An undefined equation prints its headings and no terms.
    for (std::int64_t t = 0; t < equation->termCount; ++t) {
        char name[96];
        TermName(equation->terms[t], name, sizeof name);
        const double coefficient = b ? b[t] : MissingValue;
        OutputPrintf("%ld. %-24s %15.8lg\n", static_cast<long>(t + 1), name, coefficient);
    }
}
