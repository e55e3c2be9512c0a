// What the matrix built-ins share: the checks of square, symmetric and conforming arguments,
// the packed lower triangle, and the
// placing of a computed block as the array result. Internal to the matrix families
// (fn_decomp, fn_linalg, fn_reduce, fn_cxlinalg).
#pragma once
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "core/messages_6xx.h"
#include "eval/arrayops.h"
#include "eval/builtins.h"
#include "eval/fn_support.h"
#include "eval/views.h"

namespace builtin {

// Error 603 unless rows == columns.
inline void RequireSquare(std::int64_t rows, std::int64_t columns, const BuiltinRecord& self) {
    if (rows != columns)
        RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(rows), static_cast<long>(columns), OperatorName(self.opcode), "NxN");
}

inline void RequireSquare(const ValueDescriptor& a, const BuiltinRecord& self) {
    RequireSquare(a.rows, a.columns, self);
}

// Error 607 unless the argument can stand for a symmetric array: a packed symmetric one,
// or any square one, which is read through its lower triangle as the conversion to
// SYMMETRIC does.
inline void RequireSymmetric(const ValueDescriptor& a, const BuiltinRecord& self) {
    if (a.shape != kViewSymmetric && a.rows != a.columns) RaiseErrorHere(Msg::NeedsArray, OperatorName(self.opcode), "SYMMETRIC");
}

// The lower triangle of a square view, packed by rows.
inline std::vector<double> PackedLower(const ValueDescriptor& v) {
    std::vector<double> p;
    p.reserve(static_cast<std::size_t>(v.rows > 0 ? v.rows * (v.rows + 1) / 2 : 0));
    for (std::int64_t i = 0; i < v.rows; ++i)
        for (std::int64_t j = 0; j <= i; ++j) p.push_back(*ViewElement(v, i, j));
    return p;
}

// Error 602: operands of r1 x c1 and r2 x c2 that do not conform.
[[noreturn]] inline void RaiseMismatch(const BuiltinRecord& self, std::int64_t r1, std::int64_t c1, std::int64_t r2,
                                       std::int64_t c2) {
    RaiseErrorHere(Msg::ArrayHasDimensions, OperatorName(self.opcode), static_cast<long>(r1), static_cast<long>(c1), static_cast<long>(r2),
                   static_cast<long>(c2));
}

// The call of n arguments leaves the column-major rows x columns block as its array
// result of the shape.
inline void ReturnArray(int n, std::int32_t shape, std::int64_t rows, std::int64_t columns,
                        const std::vector<double>& values) {
    Result(n);
    PlaceArrayResult(shape, rows, columns, values.data());
}

}  // namespace builtin
