// Operators on whole real arrays and the built-ins of array arithmetic: element-wise sums,
// differences, products and quotients, arrays with a REAL, matrix products and powers,
// concatenation, comparisons with a REAL, array assignments (internal to the evaluator).
//
// Every operand is read through its ValueDescriptor, so any shape is accepted: vectors,
// rectangular, packed symmetric and packed lower-triangular arrays, and transposed views.
// Results are placed by PrepareResultArray and so may fuse into a following assignment.
#pragma once
#include <cstdint>
#include <vector>

#include "eval/builtins.h"
#include "eval/views.h"

// Carries out the operator variant on the value stack; false when the opcode is none of
// the array operators.
bool OpArrayOperator(std::int32_t opcode);

// TR(A): the transpose, as a transposed view of A's storage (a symmetric array is its own
// transpose).
void BuiltinTranspose(const BuiltinRecord& self);
// %INNERXX(A) = A'A and %OUTERXX(A) = AA', packed symmetric.
void BuiltinInnerXX(const BuiltinRecord& self);
void BuiltinOuterXX(const BuiltinRecord& self);
// %DMULT(A, v) = A diag(v) and %DDIVIDE(A, v) = A diag(v)^-1, rectangular.
void BuiltinDiagonalMultiply(const BuiltinRecord& self);
void BuiltinDiagonalDivide(const BuiltinRecord& self);

// Shared with the other array built-ins. PlaceArrayResult leaves the rows x columns
// column-major values as an array result of the shape on the stack top (which must be
// the entry that receives it); the target of a following assignment may take it.
void PlaceArrayResult(std::int32_t shape, std::int64_t rows, std::int64_t columns, const double* values);
// The inverse of a square view as a full block: a singular symmetric matrix gets its
// generalised inverse with warning 614, any other singular matrix raises error 614.
std::vector<double> InverseOfView(const ValueDescriptor& a);
