/*
 * Turns array arguments on the value stack into views or plain vectors, and puts array results
 * back in the entry of the call's first argument. RealArrayArg checks an operand, StoredCount
 * sizes its data, and one of the two return functions pops the arguments and stores the values.
 */
#include "eval/fn_support.h"

#include <algorithm>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"

namespace builtin {

ValueDescriptor RealArrayArg(int n, int k) {
    MATRIX* array = Arg(n, k).Pointer<MATRIX>();
    ValueDescriptor view;
    if (!ReadValueDescriptor(array, view)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
    if (view.elementType != kTypeReal) RaiseErrorHere(Msg::ArgumentMustBeRealArray);
    return view;
}

std::vector<double> RealElements(const ValueDescriptor& view) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(view.rows * view.columns));
    for (std::int64_t j = 0; j < view.columns; ++j)
        for (std::int64_t i = 0; i < view.rows; ++i) values.push_back(*ViewElement(view, i, j));
    return values;
}

std::int64_t StoredCount(const ValueDescriptor& view) {
    // A packed 3 x 3 view counts its 6 stored elements, not 9.
    return view.data ? ShapeElementCount(view.rows, view.columns, view.shape) : 0;
}

void ReturnArrayValues(int n, ValueDescriptor wanted, const std::vector<double>& values,
                       const ValueDescriptor* first, const ValueDescriptor* second) {
    // The arguments are popped first, so the operands reach PrepareResultArray through the
    // caller's views.
    Result(n);
    wanted.object = nullptr;
    wanted.data = nullptr;
    wanted.fixed = 0;
    PrepareResultArray(wanted, first, second);
    if (!wanted.data) return;
    // The smaller count keeps the copy inside both the result's storage and the vector.
    const auto count = std::min<std::int64_t>(StoredCount(wanted), static_cast<std::int64_t>(values.size()));
    std::copy_n(values.begin(), count, static_cast<double*>(wanted.data));
}

void ReturnIntegerVector(int n, const std::vector<std::int64_t>& values) {
    const int type = ArrayTypeOf(kViewVector, kTypeInteger);
    MATRIX* vector = NewTempArray(type);
    auto* data = static_cast<std::int64_t*>(DimensionArray(vector, static_cast<std::int64_t>(values.size()), 1));
    std::copy(values.begin(), values.end(), data);
    // The vector is complete before the arguments are popped.
    ValueStackEntry& e = Result(n);
    e.type = type;
    e.SetPointer(vector);
}

}  // namespace builtin
