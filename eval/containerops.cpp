// Operators on complex arrays and lists.
#include "eval/containerops.h"

#include <algorithm>
#include <complex>
#include <cstring>

#include "core/errors.h"
#include "core/list_hash.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_6xx.h"
#include "core/parmset.h"
#include "core/typeinfo.h"
#include "eval/builtins.h"
#include "eval/evaluator.h"
#include "eval/hooks.h"
#include "eval/opcodes.h"
#include "eval/views.h"
#include "numeric/matops.h"
#include "sources/himemory/himemory.h"

namespace {

using Cx = std::complex<double>;

ValueDescriptor ComplexView(const ValueStackEntry& entry) {
    MATRIX* m = entry.Pointer<MATRIX>();
    ValueDescriptor v;
    if (!ReadValueDescriptor(m, v)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, m->Name());
    return v;
}

// Element (i, j) of a complex view of any shape; 0 above the diagonal of a packed lower one.
Cx ComplexAt(const ValueDescriptor& v, std::int64_t i, std::int64_t j) {
    if (v.shape == kViewPackedLower && i < j) return {0.0, 0.0};
    const double* p = static_cast<const double*>(ViewElementChecked(v, i, j));
    return p ? Cx(p[0], p[1]) : Cx(0.0, 0.0);
}

// A new temporary rows x columns complex array in the entry.
Cx* ComplexResult(ValueStackEntry& entry, std::int64_t rows, std::int64_t columns) {
    MATRIX* r = NewTempArray(kTypeRectComplex);
    void* data = DimensionArray(r, rows, columns);
    entry.SetPointer(r);
    entry.type = kTypeRectComplex;
    return static_cast<Cx*>(data);
}

// A + B and A - B of complex arrays, element by element through both views (a transposed
// or packed right operand is read as what it shows, not as its storage).
void ComplexSum(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    const ValueDescriptor a = ComplexView(top[-1]), b = ComplexView(top[0]);
    if (a.rows != b.rows || a.columns != b.columns) RaiseOperandsDoNotFit(opcode, a, b);
    SetValueStackTop(top - 1);
    Cx* out = ComplexResult(top[-1], a.rows, a.columns);
    const bool add = opcode == op::kAddComplexArray;
    for (std::int64_t j = 0; j < a.columns; ++j)
        for (std::int64_t i = 0; i < a.rows; ++i) {
            const Cx x = ComplexAt(a, i, j), y = ComplexAt(b, i, j);
            out[i + j * a.rows] = add ? x + y : x - y;
        }
}

// 1/c, with (1/c.re, 0) when c is real (so that 0 gives an infinite real part).
Cx Reciprocal(Cx c) {
    if (c.imag() == 0.0) return {1.0 / c.real(), 0.0};
    const double r = c.real() / c.imag();
    const double m = 1.0 / (c.imag() + c.real() * r);
    return {r * m, -m};
}

// c * A, A * c and A / c.
void ComplexScale(std::int32_t opcode) {
    ValueStackEntry* top = ValueStackTop();
    const bool arrayRight = opcode == op::kMulComplexCArray;
    const ValueDescriptor a = ComplexView(arrayRight ? top[0] : top[-1]);
    Cx c = (arrayRight ? top[-1] : top[0]).Complex();
    if (opcode == op::kDivCArrayComplex) c = Reciprocal(c);
    SetValueStackTop(top - 1);
    Cx* out = ComplexResult(top[-1], a.rows, a.columns);
    for (std::int64_t j = 0; j < a.columns; ++j)
        for (std::int64_t i = 0; i < a.rows; ++i) {
            const Cx x = ComplexAt(a, i, j);
            out[i + j * a.rows] = {x.real() * c.real() - x.imag() * c.imag(), x.real() * c.imag() + x.imag() * c.real()};
        }
}

// The view as a plain column-major block of complex values.
const Cx* DenseComplex(const ValueDescriptor& v) {
    Cx* d = static_cast<Cx*>(MemAllocTemp(std::max<std::int64_t>(v.rows * v.columns, 1), sizeof(Cx)));
    for (std::int64_t j = 0; j < v.columns; ++j)
        for (std::int64_t i = 0; i < v.rows; ++i) d[i + j * v.rows] = ComplexAt(v, i, j);
    return d;
}

void ComplexProduct() {
    ValueStackEntry* top = ValueStackTop();
    const ValueDescriptor a = ComplexView(top[-1]), b = ComplexView(top[0]);
    if (a.columns != b.rows) RaiseOperandsDoNotFit(op::kMulComplexArray, a, b);
    SetValueStackTop(top - 1);
    const Cx* x = DenseComplex(a);
    const Cx* y = DenseComplex(b);
    Cx* out = ComplexResult(top[-1], a.rows, b.columns);
    ComplexMatMul(x, y, out, static_cast<long>(a.columns), static_cast<long>(b.columns), static_cast<long>(a.rows));
}

LIST* ListOf(const ValueStackEntry& entry) {
    LIST* list = entry.Pointer<LIST>();
    if (!list) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    return list;
}

[[noreturn]] void NoCombination(int left, int right) {
    char a[80], b[80];
    FormatTypeName(left, a, sizeof a);
    FormatTypeName(right, b, sizeof b);
    RaiseErrorHere(Msg::OperandTypesCannotBeCombined, a, b);
}

// Appends an element stored as the list's elements are (a text record for STRING).
void AppendStored(LIST* list, const char* element) {
    if (list->elementType == kTypeString) {
        const std::uint64_t word = reinterpret_cast<std::uintptr_t>(reinterpret_cast<const StringStorage*>(element)->text);
        LIST::Append(list, &word);
        return;
    }
    std::uint64_t words[2] = {};
    std::memcpy(words, element, static_cast<std::size_t>(std::min<std::int64_t>(TypeValueSize(list->elementType), 16)));
    LIST::Append(list, words);
}

// L1 + L2: a copy of L1 followed by L2's elements.
void ListSum() {
    ValueStackEntry* top = ValueStackTop();
    const LIST* left = ListOf(top[-1]);
    const LIST* right = ListOf(top[0]);
    if (left->elementType != right->elementType) NoCombination(static_cast<int>(top[-1].type), static_cast<int>(top[0].type));
    LIST* sum = LIST::TempCopy(left);
    const std::int64_t n = right->Count();
    for (std::int64_t k = 0; k < n; ++k) {
        const char* data = static_cast<const char*>(right->elements->Data());
        AppendStored(sum, data + k * right->elements->ElementSize());
    }
    SetValueStackTop(top - 1);
    top[-1].SetPointer(sum);
}

// L + x: a copy of L with x appended (an INTEGER joins a list of REALs as a REAL and the
// other way round).
void ListAppend() {
    ValueStackEntry* top = ValueStackTop();
    const LIST* left = ListOf(top[-1]);
    ValueStackEntry x = top[0];
    const int type = static_cast<int>(x.type);
    if (left->elementType == kTypeReal && type == kTypeInteger) x.SetReal(static_cast<double>(x.value));
    else if (left->elementType == kTypeInteger && type == kTypeReal) x.value = static_cast<Word>(x.Real());
    else if (left->elementType != type) NoCombination(static_cast<int>(top[-1].type), type);
    LIST* sum = LIST::TempCopy(left);
    std::uint64_t words[2];
    std::memcpy(words, &x.value, sizeof words);
    LIST::Append(sum, words);
    SetValueStackTop(top - 1);
    top[-1].SetPointer(sum);
}

void ListAssign() {
    ValueStackEntry* top = ValueStackTop();
    LIST* target = top[-1].Pointer<LIST>();
    if (!target || top[-1].type == 0) RaiseErrorHere(Msg::AssignmentRefersToNoVariable);
    const LIST* source = ListOf(top[0]);
    if (target->elementType != source->elementType)
        NoCombination(static_cast<int>(top[-1].type), static_cast<int>(top[0].type));
    LIST::Assign(target, source);
    SetValueStackTop(top - 1);
}

// The parameter-set operators, through the estimation code that owns the members' layout.
PARMSET* ParameterSetOf(const ValueStackEntry& e) {
    auto* set = e.Pointer<PARMSET>();
    if (!set) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    return set;
}

// P1 + P2: a new set in the current temporary level with P1's members, then P2's.
void ParameterSetSum() {
    const EvalHooks& hooks = EvaluatorHooks();
    if (!hooks.clearParameterSet || !hooks.appendParameterSet) RaiseErrorHere(Msg::NotAvailableInThisVersion, "+");
    ValueStackEntry* top = ValueStackTop();
    PARMSET* left = ParameterSetOf(top[-1]);
    PARMSET* right = ParameterSetOf(top[0]);
    PARMSET* sum = NewPARMSET(kPoolCurrentTemp);
    hooks.clearParameterSet(sum);
    hooks.appendParameterSet(sum, left);
    hooks.appendParameterSet(sum, right);
    SetValueStackTop(top - 1);
    top[-1].SetPointer(sum);
}

// P1 = P2: P1 emptied, then given P2's members (nothing to do when both are one set).
void ParameterSetAssign() {
    const EvalHooks& hooks = EvaluatorHooks();
    if (!hooks.clearParameterSet || !hooks.appendParameterSet) RaiseErrorHere(Msg::NotAvailableInThisVersion, "=");
    ValueStackEntry* top = ValueStackTop();
    PARMSET* target = ParameterSetOf(top[-1]);
    PARMSET* source = ParameterSetOf(top[0]);
    if (target != source) {
        hooks.clearParameterSet(target);
        hooks.appendParameterSet(target, source);
    }
    SetValueStackTop(top - 1);
}

}  // namespace

bool OpContainerOperator(std::int32_t opcode) {
    switch (opcode) {
    case op::kAddComplexArray:
    case op::kSubComplexArray:
        ComplexSum(opcode);
        return true;
    case op::kMulComplexCArray:
    case op::kMulCArrayComplex:
    case op::kDivCArrayComplex:
        ComplexScale(opcode);
        return true;
    case op::kMulComplexArray:
        ComplexProduct();
        return true;
    case op::kAddList:
        ListSum();
        return true;
    case op::kAddListElement:
        ListAppend();
        return true;
    case op::kAssignList:
        ListAssign();
        return true;
    case op::kAddParmset:
        ParameterSetSum();
        return true;
    case op::kAssignParmset:
        ParameterSetAssign();
        return true;
    default:
        return false;
    }
}
