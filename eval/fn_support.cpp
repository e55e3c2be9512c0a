#include "eval/fn_support.h"

#include "core/errors.h"
#include "core/matrix.h"

namespace builtin {

ValueDescriptor RealArrayArg(int n, int k) {
    MATRIX* array = Arg(n, k).Pointer<MATRIX>();
    ValueDescriptor view;
    if (!ReadValueDescriptor(array, view)) RaiseErrorHere(601, array->Name());
    if (view.elementType != kTypeReal) RaiseErrorHere(1216);
    return view;
}

std::vector<double> RealElements(const ValueDescriptor& view) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(view.rows * view.columns));
    for (std::int64_t j = 0; j < view.columns; ++j)
        for (std::int64_t i = 0; i < view.rows; ++i) values.push_back(*ViewElement(view, i, j));
    return values;
}

}  // namespace builtin
