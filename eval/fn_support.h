// What the scalar built-in functions share: reading their arguments off the value stack
// and leaving their result in the first argument's entry, and the missing-value rules of
// REAL results.
//
// A call of n arguments finds them in the top n entries, the first deepest; Result(n) pops
// all but the first and returns that entry, which the caller fills (a call without
// arguments pushes a new entry). Internal to the families of built-in functions in eval/.
#pragma once
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/missing.h"
#include "core/typeinfo.h"
#include "eval/evaluator.h"
#include "eval/views.h"

namespace builtin {

// The entry of argument k (from 0) of a call of n arguments.
inline ValueStackEntry& Arg(int n, int k) {
    return ValueStackTop()[k - (n - 1)];
}
inline double RealArg(int n, int k) {
    return Arg(n, k).Real();
}
inline std::int64_t IntArg(int n, int k) {
    return Arg(n, k).value;
}

// The view of a REAL array argument: 615 for none, 601 with its name when it is not
// dimensioned, 1216 when its elements are not REAL.
ValueDescriptor RealArrayArg(int n, int k);
// Its elements column by column (a packed array in full).
std::vector<double> RealElements(const ValueDescriptor& view);
// The number of stored elements of a view (a packed array's lower triangle); 0 without
// data.
std::int64_t StoredCount(const ValueDescriptor& view);
// Whether the view is a single row or column.
inline bool IsLine(const ValueDescriptor& view) {
    return view.rows == 1 || view.columns == 1;
}
// A REAL array result of the wanted shape, dimensions and orientation in the entry of a
// call of n arguments (placed by PrepareResultArray, which may reuse a temporary operand
// that is not fixed), receiving the values in storage order.
void ReturnArrayValues(int n, ValueDescriptor wanted, const std::vector<double>& values,
                       const ValueDescriptor* first, const ValueDescriptor* second);
// A new INTEGER vector holding the values in the entry of a call of n arguments.
void ReturnIntegerVector(int n, const std::vector<std::int64_t>& values);

// The entries of a call's n arguments: [0] the first (deepest), [n-1] the top.
inline ValueStackEntry* Arguments(int n) {
    return ValueStackTop() - (n - 1);
}

// The entry that takes the result of a call of n arguments (the first argument's, the
// others popped; a new one without arguments).
inline ValueStackEntry& Result(int n) {
    if (n == 0) return PushValue();
    ValueStackEntry* first = Arguments(n);
    SetValueStackTop(first);
    return *first;
}

// A REAL result that is not a finite number is missing.
inline double Checked(double x) {
    return IsValidValue(x) ? x : MissingValue;
}

// Results left in a given entry, which becomes the stack top.
inline void ReturnInteger(ValueStackEntry* e, std::int64_t v) {
    e->type = kTypeInteger;
    e->value = v;
    e->second = 0;
    SetValueStackTop(e);
}
inline void ReturnReal(ValueStackEntry* e, double x) {
    e->type = kTypeReal;
    e->SetReal(Checked(x));
    e->second = 0;
    SetValueStackTop(e);
}
inline void ReturnString(ValueStackEntry* e, const char* text) {
    e->type = kTypeString;
    e->SetPointer(text);
    e->second = 0;
    SetValueStackTop(e);
}
inline void ReturnObject(ValueStackEntry& e, const void* object, Word type) {
    e.type = type;
    e.SetPointer(object);
    e.second = 0;
    SetValueStackTop(&e);
}
// A LABEL: the first 16 characters of the text, blank-padded.
inline void ReturnLabel(ValueStackEntry* e, const char* text) {
    char field[16];
    std::memset(field, ' ', sizeof field);
    if (text)
        for (int k = 0; k < 16 && text[k]; ++k) field[k] = text[k];
    e->type = kTypeLabel;
    std::memcpy(e->LabelChars(), field, sizeof field);
    SetValueStackTop(e);
}

// Results of a call of n arguments.
inline void ReturnReal(int n, double x) {
    ReturnReal(&Result(n), x);
}
inline void ReturnInteger(int n, std::int64_t v) {
    ReturnInteger(&Result(n), v);
}
inline void ReturnComplex(int n, std::complex<double> z) {
    ValueStackEntry& e = Result(n);
    e.type = kTypeComplex;
    e.SetComplex(z);
}

// f of the REAL arguments, missing when one of them is missing.
template <class F>
void Real1(F f) {
    const double x = RealArg(1, 0);
    ReturnReal(1, IsValidValue(x) ? f(x) : MissingValue);
}
template <class F>
void Real2(F f) {
    const double x = RealArg(2, 0), y = RealArg(2, 1);
    ReturnReal(2, IsValidValue(x) && IsValidValue(y) ? f(x, y) : MissingValue);
}

// f of the arguments as they are: the library routines do their own missing-value tests.
template <class F>
void Library1(F f) {
    ReturnReal(1, f(RealArg(1, 0)));
}
template <class F>
void Library2(F f) {
    ReturnReal(2, f(RealArg(2, 0), RealArg(2, 1)));
}
template <class F>
void Library3(F f) {
    ReturnReal(3, f(RealArg(3, 0), RealArg(3, 1), RealArg(3, 2)));
}
template <class F>
void Library4(F f) {
    ReturnReal(4, f(RealArg(4, 0), RealArg(4, 1), RealArg(4, 2), RealArg(4, 3)));
}

}  // namespace builtin
