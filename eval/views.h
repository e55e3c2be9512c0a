// Flat views of real arrays, result arrays, and the conversions between array shapes.
//
// A ValueDescriptor shows an array as rows x columns elements whatever its storage: a
// vector, a rectangular array (column by column), a packed symmetric or packed lower
// triangular array (lower triangle by rows), or a transposed view of any of them.
#pragma once
#include <cstdint>

class MATRIX;

inline constexpr std::int32_t kViewVector = 1;
inline constexpr std::int32_t kViewRectangular = 2;
inline constexpr std::int32_t kViewSymmetric = 3;
inline constexpr std::int32_t kViewPackedLower = 4;

struct ValueDescriptor {
    MATRIX* object = nullptr;
    void* data = nullptr;      // null while the array is not dimensioned
    std::int32_t shape = 0;    // 1-4 as above; in a wanted result 0 rectangular, < 0 the target's own
    std::int32_t elementType = 0;
    std::int64_t rows = 0;     // logical dimensions
    std::int64_t columns = 0;
    std::int32_t transposed = 0;
    std::int32_t level = 0;    // pool code of the object
    std::int32_t fixed = 0;    // the result must not be written over this operand
};

// The view of an array: 1 when it has data, 0 when it is not dimensioned (0 x 0). 615 for
// no array or a released one. The fixed flag is left clear.
int ReadValueDescriptor(MATRIX* array, ValueDescriptor& view);

// Error 621 for the operands of an array operator whose dimensions do not fit together:
// names both (a temporary as the left or right operand) with their dimensions and says
// which sizes must agree (for a product, the inner ones).
[[noreturn]] void RaiseOperandsDoNotFit(std::int32_t opcode, const ValueDescriptor& a, const ValueDescriptor& b);

// Chooses the storage of an array result (result: the wanted shape, rows, columns and
// transposed flag). In order: fusion into the matrix assignment that follows in the code
// (the target then becomes the top entry), a temporary operand of this statement that is
// not fixed, a new temporary array. The top entry receives the result and its type unless
// it was fused. Returns the result's type code.
int PrepareResultArray(ValueDescriptor& result, const ValueDescriptor* first, const ValueDescriptor* second);

// Address of element (i, j), zero-based, unchecked (above the diagonal of a packed lower
// view: a shared read-only zero).
const double* ViewElement(const ValueDescriptor& view, std::int64_t i, std::int64_t j);
// Address of element (i, j) of any element type, or null when it lies outside the view.
void* ViewElementChecked(const ValueDescriptor& view, std::int64_t i, std::int64_t j);

// Dimensions the target to the view's size and copies the view into it in the target's
// shape and element type. 606 (rows, columns) for a matrix view stored into a vector.
void CopyViewIntoArray(MATRIX* target, const ValueDescriptor& view);

// Reshapes the array of the stack entry at depth (0 the top) to the shape of the opcode
// (557 vector, 556 rectangular, 555 packed symmetric), keeping its element type.
void ConvertArrayShape(std::int32_t opcode, int depth);

// The type code of an array type of the shape (1-4) and element type, added when new.
int ArrayTypeOf(std::int32_t shape, int elementType);
