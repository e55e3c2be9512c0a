/*
 * Runs built-ins on complex matrices by copying the argument into a dense block held column by
 * column, handing that block to the numeric routines and leaving a new array as the result of the
 * call. Because ComplexArg copies, a routine can overwrite its input without touching the caller's
 * array. Single matrices go back through ReturnComplexArray, while the singular value
 * decomposition fills a list of three arrays and returns it through ReturnObject.
 */
#include "eval/fn_cxlinalg.h"

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/missing.h"
#include "core/typeinfo.h"
#include "eval/fn_matrix.h"
#include "eval/fn_support.h"
#include "eval/views.h"
#include "numeric/complexla.h"
#include "numeric/lapack_binding.h"

using builtin::Arg;
using builtin::Result;

namespace {

using Values = std::vector<Complex>;

// values holds rows * columns elements, with element (i, j) at i + j * rows: in a 2 x 3 matrix,
// (1, 2) is at 5.
struct ComplexMatrix {
    std::int64_t rows = 0, columns = 0;
    Values values;  // column by column
};

// The complex array argument k of a call of n arguments, its elements in view order.
ComplexMatrix ComplexArg(int n, int k) {
    MATRIX* array = Arg(n, k).Pointer<MATRIX>();
    ValueDescriptor view;
    if (!ReadValueDescriptor(array, view)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
    if (view.elementType != kTypeComplex) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
    ComplexMatrix m{view.rows, view.columns, {}};
    m.values.reserve(static_cast<std::size_t>(m.rows * m.columns));
    // The column loop is the outer one, which gives column order whatever way the view itself is
    // laid out.
    for (std::int64_t j = 0; j < m.columns; ++j)
        for (std::int64_t i = 0; i < m.rows; ++i)
            m.values.push_back(*static_cast<const Complex*>(ViewElementChecked(view, i, j)));
    return m;
}

// values must hold exactly rows * columns elements, since the length of the copy comes from values
// and not from the array. The array may also be an existing one, such as an element of a list.
MATRIX* NewComplexArray(MATRIX* array, std::int64_t rows, std::int64_t columns, const Values& values) {
    void* data = DimensionArray(array, rows, columns);
    if (data && !values.empty()) std::memcpy(data, values.data(), values.size() * sizeof(Complex));
    return array;
}

// The call of n arguments leaves the new array (or list of arrays) of the type.
void ReturnObject(int n, MATRIX* array, int type) {
    ValueStackEntry& e = Result(n);
    e.SetPointer(array);
    e.type = type;
    e.second = 0;
}

void ReturnComplexArray(int n, std::int64_t rows, std::int64_t columns, const Values& values) {
    ReturnObject(n, NewComplexArray(NewTempArray(kTypeRectComplex), rows, columns, values), kTypeRectComplex);
}

Values Adjoint(const Values& a, std::int64_t rows, std::int64_t columns) {
    Values h(a.size());
    if (!a.empty()) ConjugateTranspose(a.data(), h.data(), static_cast<long>(rows), static_cast<long>(columns));
    return h;
}

}  // namespace

void BuiltinComplexAdjoint(const BuiltinRecord&) {
    const ComplexMatrix a = ComplexArg(1, 0);
    ReturnComplexArray(1, a.columns, a.rows, Adjoint(a.values, a.rows, a.columns));
}

void BuiltinComplexInverse(const BuiltinRecord& self) {
    ComplexMatrix a = ComplexArg(1, 0);
    builtin::RequireSquare(a.rows, a.columns, self);
    // The inverse replaces the copy in a.values. A 0 x 0 matrix skips the routine and comes back
    // empty.
    if (a.rows > 0 && ComplexInvertInPlace(a.values.data(), static_cast<long>(a.rows), nullptr, nullptr) > 0)
        RaiseErrorHere(Msg::MatrixSingular);
    ReturnComplexArray(1, a.rows, a.rows, a.values);
}

// The argument may have any shape, as its elements are taken in column order. With n = 3 the
// diagonal lands at 0, 4 and 8, and the rest stays zero.
void BuiltinComplexDiagonal(const BuiltinRecord&) {
    const ComplexMatrix v = ComplexArg(1, 0);
    const std::int64_t n = static_cast<std::int64_t>(v.values.size());
    Values d(static_cast<std::size_t>(n * n), Complex(0, 0));
    for (std::int64_t i = 0; i < n; ++i) d[static_cast<std::size_t>(i + i * n)] = v.values[static_cast<std::size_t>(i)];
    ReturnComplexArray(1, n, n, d);
}

// A decomposition that fails (a missing element, no convergence) leaves missing values.
void BuiltinComplexSvd(const BuiltinRecord&) {
    ComplexMatrix a = ComplexArg(1, 0);
    const std::int64_t m = a.rows, n = a.columns, k = std::min(m, n);
    std::vector<double> s(static_cast<std::size_t>(k));
    Values u(static_cast<std::size_t>(m * k)), vh(static_cast<std::size_t>(k * n));
    const bool failed =
        k > 0 && ComplexSVD(a.values.data(), static_cast<long>(m), static_cast<long>(n), s.data(), u.data(), vh.data()) != 0;
    // The routine gives V^H as k x n, so its adjoint is V, n x k. The singular values become
    // complex numbers with a zero imaginary part, because the list holds complex arrays only.
    Values singular(s.begin(), s.end()), v = Adjoint(vh, k, n);
    if (failed)
        for (Values* part : {&u, &singular, &v}) std::fill(part->begin(), part->end(), Complex(MissingValue, MissingValue));
    MATRIX* list = NewTempArray(kTypeVectorRectComplex);
    // The list has to be dimensioned first: its data then holds the three array pointers that are
    // filled below.
    DimensionArray(list, 3, 1);
    MATRIX** elements = static_cast<MATRIX**>(list->data);
    NewComplexArray(elements[0], m, k, u);
    NewComplexArray(elements[1], k, 1, singular);
    NewComplexArray(elements[2], n, k, v);
    ReturnObject(1, list, kTypeVectorRectComplex);
}
