// Regressor lists (the encoded VECTOR[INTEGER] form of supplementary cards) and lag tables
// (2 x n RECTANGULAR[INTEGER]: series numbers over lags).
#include "eval/fn_reglist.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_8xx.h"
#include "core/messages_15xx.h"
#include "core/series.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"
#include "eval/fn_equation.h"
#include "eval/fn_support.h"
#include "eval/hooks.h"

namespace {

constexpr std::int64_t kOpenBrace = -32763;
constexpr std::int64_t kCloseBrace = -32764;
constexpr std::int64_t kTo = -32766;
constexpr std::int64_t kNoSeries = -32765;

using Codes = std::vector<std::int64_t>;
using Term = std::pair<std::int64_t, std::int64_t>;  // series number, lag
using Terms = std::vector<Term>;

// Every element of an INTEGER array, in storage order (none while it is not dimensioned).
Codes CodesOf(const ValueStackEntry& entry) {
    const MATRIX* m = entry.Pointer<MATRIX>();
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!m->data) return {};
    const auto* d = static_cast<const std::int64_t*>(m->data);
    return Codes(d, d + MATRIX::ElementCount(m));
}

// The columns of a lag table; 1513 unless it has two rows.
Terms TableOf(const ValueStackEntry& entry) {
    const MATRIX* m = entry.Pointer<MATRIX>();
    if (!m) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!m->data) return {};
    if (m->shape != kShapeRectangular || m->rows != 2) RaiseErrorHere(Msg::LagTableMustHave2Rows, static_cast<long>(m->rows));
    const auto* d = static_cast<const std::int64_t*>(m->data);
    Terms out;
    for (std::int64_t k = 0; k < m->columns; ++k) out.push_back({d[2 * k], d[2 * k + 1]});
    return out;
}

void SetIntegers(ValueStackEntry& entry, const Codes& codes) {
    MATRIX* v = NewTempArray(kTypeVectorInteger);
    void* d = DimensionArray(v, static_cast<std::int64_t>(codes.size()), 1);
    if (!codes.empty()) std::memcpy(d, codes.data(), codes.size() * sizeof(std::int64_t));
    entry.type = kTypeVectorInteger;
    entry.SetPointer(v);
}

void SetTable(ValueStackEntry& entry, const Terms& terms) {
    MATRIX* t = NewTempArray(kTypeRectInteger);
    auto* d = static_cast<std::int64_t*>(DimensionArray(t, 2, static_cast<std::int64_t>(terms.size())));
    for (std::size_t k = 0; k < terms.size(); ++k) {
        d[2 * k] = terms[k].first;
        d[2 * k + 1] = terms[k].second;
    }
    entry.type = kTypeRectInteger;
    entry.SetPointer(t);
}

void SetInteger(ValueStackEntry& entry, std::int64_t value) {
    entry.type = kTypeInteger;
    entry.value = value;
    entry.second = 0;
}

// One code for a term at lag 0, four otherwise.
void Encode(Codes& codes, std::int64_t series, std::int64_t lag) {
    codes.push_back(series);
    if (lag == 0) return;
    codes.insert(codes.end(), {kOpenBrace, lag, kCloseBrace});
}

// The terms an encoded list stands for, expanded as the regression instructions expand it.
Terms Expand(const Codes& codes) {
    auto expand = EvaluatorHooks().expandRegressorList;
    if (!expand) RaiseErrorHere(Msg::NotAvailableInThisVersion, "regressor lists");
    const std::int64_t n = expand(codes.data(), static_cast<std::int64_t>(codes.size()), nullptr, nullptr);
    std::vector<std::int64_t> series(static_cast<std::size_t>(n > 0 ? n : 0)), lags(series.size());
    if (n > 0) expand(codes.data(), static_cast<std::int64_t>(codes.size()), series.data(), lags.data());
    Terms out;
    for (std::size_t k = 0; k < series.size(); ++k) out.push_back({series[k], lags[k]});
    return out;
}

// The terms of an equation, encoded.
Codes EncodeEquation(const EQUATION* q) {
    Codes codes;
    for (std::int64_t k = 0; k < q->termCount; ++k) {
        const TermRef& ref = q->terms[k].ref;
        const std::int64_t number = ref.kind == TermRef::kSeries && ref.series ? ref.series->number : kNoSeries;
        Encode(codes, number, q->terms[k].lag);
    }
    return codes;
}

bool Contains(const Terms& terms, const Term& t) {
    for (const Term& u : terms)
        if (u == t) return true;
    return false;
}

}  // namespace

void BuiltinRlEmpty(const BuiltinRecord&) {
    SetIntegers(PushValue(), {});
}

void BuiltinRlConcat(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    Codes codes = CodesOf(top[-1]);
    const Codes more = CodesOf(top[0]);
    codes.insert(codes.end(), more.begin(), more.end());
    SetIntegers(builtin::Result(2), codes);
}

void BuiltinRlAddOne(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    Codes codes = CodesOf(top[-1]);
    codes.push_back(top[0].value);
    SetIntegers(builtin::Result(2), codes);
}

void BuiltinRlAddLag(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    Codes codes = CodesOf(top[-2]);
    codes.insert(codes.end(), {top[-1].value, kOpenBrace, top[0].value, kCloseBrace});
    SetIntegers(builtin::Result(3), codes);
}

void BuiltinRlAddLagList(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    Codes codes = CodesOf(top[-2]);
    const Codes lags = CodesOf(top[0]);
    codes.push_back(top[-1].value);
    codes.push_back(kOpenBrace);
    codes.insert(codes.end(), lags.begin(), lags.end());
    codes.push_back(kCloseBrace);
    SetIntegers(builtin::Result(3), codes);
}

void BuiltinRlFromTable(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    Codes codes;
    for (const Term& term : TableOf(t)) Encode(codes, term.first, term.second);
    SetIntegers(t, codes);
}

void BuiltinRlFromEqn(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const EQUATION* q = t.Pointer<EQUATION>();
    if (!q) q = LastRegressionOrRaise();
    if (IsAllEquationsMarker(q)) RaiseErrorHere(Msg::EquationNotDefined, "-32766");
    EQUATION::CheckDefined(q, false);
    SetIntegers(t, EncodeEquation(q));
}

void BuiltinRegList(const BuiltinRecord&) {
    const Codes codes = EncodeEquation(LastRegressionOrRaise());
    SetIntegers(PushValue(), codes);
}

void BuiltinInstList(const BuiltinRecord&) {
    const Codes codes = EncodeEquation(InstrumentsOrRaise());
    SetIntegers(PushValue(), codes);
}

void BuiltinRlCount(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetInteger(t, static_cast<std::int64_t>(Expand(CodesOf(t)).size()));
}

// %RLVERIFY(list): 1 when the list is well formed, so that the regression instructions and
// %RLCOUNT can read it: braces open after a series number, close before the next one and
// hold only lags and TO marks, TO stands between two items of the same kind, and nothing
// is left open at the end; else 0.
void BuiltinRlVerify(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    const Codes codes = CodesOf(t);
    bool inBraces = false, ok = true;
    bool after = false;  // an item (a series outside, a lag inside) stands just before
    bool pendingTo = false;
    for (std::size_t k = 0; k < codes.size() && ok; ++k) {
        const std::int64_t c = codes[k];
        if (c == kOpenBrace) {
            ok = !inBraces && after && !pendingTo;
            inBraces = true;
            after = false;
        } else if (c == kCloseBrace) {
            ok = inBraces && after && !pendingTo;
            inBraces = false;
            after = false;  // TO cannot join a series to a lag list
        } else if (c == kTo) {
            ok = after && !pendingTo;
            pendingTo = true;
            after = false;
        } else {
            ok = inBraces || c >= 0;  // outside braces only series numbers
            after = true;
            pendingTo = false;
        }
    }
    SetInteger(t, ok && !inBraces && !pendingTo ? 1 : 0);
}

void BuiltinTableFromRl(const BuiltinRecord&) {
    ValueStackEntry& t = *ValueStackTop();
    SetTable(t, Expand(CodesOf(t)));
}

void BuiltinTableMerge(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    Terms merged = TableOf(top[-1]);
    const Terms first = merged;
    for (const Term& term : TableOf(top[0]))
        if (!Contains(first, term)) merged.push_back(term);
    SetTable(builtin::Result(2), merged);
}

void BuiltinTableFind(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    const Terms table = TableOf(top[-2]);
    const Term wanted{top[-1].value, top[0].value};
    std::int64_t found = 0;
    for (std::size_t k = 0; k < table.size() && !found; ++k)
        if (table[k] == wanted) found = static_cast<std::int64_t>(k) + 1;
    SetInteger(builtin::Result(3), found);
}

namespace {

// The numbers of the columns of the first table that occur (or do not occur) in the second.
void FindColumns(bool occurring) {
    ValueStackEntry* top = ValueStackTop();
    const Terms table = TableOf(top[-1]), other = TableOf(top[0]);
    Codes numbers;
    for (std::size_t k = 0; k < table.size(); ++k)
        if (Contains(other, table[k]) == occurring) numbers.push_back(static_cast<std::int64_t>(k) + 1);
    SetIntegers(builtin::Result(2), numbers);
}

}  // namespace

void BuiltinTableFindAll(const BuiltinRecord&) {
    FindColumns(true);
}

void BuiltinTableFindMiss(const BuiltinRecord&) {
    FindColumns(false);
}

void BuiltinTableFindLags(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    const Terms table = TableOf(top[-1]);
    Codes lags;
    for (const Term& term : table)
        if (term.first == top[0].value) lags.push_back(term.second);
    SetIntegers(builtin::Result(2), lags);
}

void BuiltinTableExtract(const BuiltinRecord&) {
    ValueStackEntry* top = ValueStackTop();
    const Terms table = TableOf(top[-1]);
    Terms out;
    for (const std::int64_t n : CodesOf(top[0]))
        if (n >= 1 && n <= static_cast<std::int64_t>(table.size())) out.push_back(table[static_cast<std::size_t>(n - 1)]);
    SetTable(builtin::Result(2), out);
}
