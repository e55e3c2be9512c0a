// Arrays: vectors, rectangular arrays (column by column), packed symmetric and packed
// lower triangular arrays, of reals, integers, complex values, texts or objects.
//
// Storage: a vector holds n values in order (n x 1); a rectangular array element (r, c)
// at c * rows + r (0-based); a packed array its lower triangle by rows, element (i, j),
// i >= j, at i(i+1)/2 + j (0-based). Reals are doubles, integers 64-bit, texts 264-byte
// records. An array whose elements are objects (series, arrays) holds one pointer per
// element to an object in the array's pool.
//
// The accessors raise the numbered errors 615 (no array), 601 (not dimensioned) and 605
// (other dimensions). Off the interpreter thread a raise returns; the accessors then
// return null, which callers there must test.
#pragma once
#include <cstdint>

#include "core/objects.h"
#include "core/typeinfo.h"

class SERIES;

inline constexpr std::int32_t kShapeVector = 1;
inline constexpr std::int32_t kShapeRectangular = 2;
inline constexpr std::int32_t kShapeSymmetric = 3;
inline constexpr std::int32_t kShapePackedLower = 4;

class MATRIX : public EObject {
public:
    // An empty array (0 x 0, no data) of the type; shape and element size come from the
    // type table.
    MATRIX(PoolCode pool, int typeCode);
    ~MATRIX() override;

    void* data = nullptr;              // null while not dimensioned
    int elementType = kTypeReal;
    std::int32_t elementSize = 8;
    std::int64_t elementCount = 0;     // stored elements
    std::int32_t shape = kShapeRectangular;
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    std::int32_t transposed = 0;       // a transposed view of the stored elements
    bool ownsData = true;              // false while the array shows data it does not own

    bool IsDimensioned() const { return data != nullptr; }
    bool HoldsObjects() const { return elementsAreObjects_; }

    // Data pointer and current dimensions; 615 for no array, 601 when not dimensioned.
    static void* DataAndSize(MATRIX* array, std::int64_t* rowsOut, std::int64_t* columnsOut);
    // Data of an array that must have exactly these dimensions (a vector: one column or
    // none given); 615, 601, 605 (expected rows, columns, actual rows, columns).
    static void* CheckedData(MATRIX* array, std::int64_t rows, std::int64_t columns);
    // Data of an array of at least n elements; none for no array; 601, 605.
    static void* CheckedVector(MATRIX* array, std::int64_t n);
    // Addresses of elements, 1-based; null outside the array; 615 for no array.
    static void* VectorElement(MATRIX* array, std::int64_t i);
    static void* Element(MATRIX* array, std::int64_t i, std::int64_t j);
    static void* SymmetricElement(MATRIX* array, std::int64_t i, std::int64_t j);
    // True when no element of the real array is missing.
    static bool AllValid(const MATRIX* array);
    static std::int64_t ElementCount(const MATRIX* array);
    // Copies element data into the array at its current size and shape.
    static void CopyDataFrom(MATRIX* array, const void* source);
    // Dimensions the array and copies the data into it.
    static void* DimensionAndCopy(MATRIX* array, std::int64_t rows, std::int64_t columns, const void* source);
    // Dimensions the array over the caller's data without copying, so that the array
    // shows that data. The data's pool must outlive the array; when it does not (a
    // permanent array over data in a temporary level, or an older level over a newer
    // one) the array receives a copy instead, so that it can never outlive its data.
    static void* DimensionAndAlias(MATRIX* array, std::int64_t rows, std::int64_t columns, void* source,
                                   PoolCode sourcePool);
    // A temporary copy at the level (0: the current level) of the same type, shape and
    // contents; none gives none.
    static MATRIX* TempCopy(const MATRIX* array, int level = 0);
    // Frees the storage: texts are emptied, element arrays and series released first.
    static void ReleaseStorage(MATRIX* array);

private:
    bool elementsAreObjects_ = false;
    bool sharesElements_ = false;  // a copy that refers to another array's element objects
    friend void* DimensionArray(MATRIX*, std::int64_t, std::int64_t);
};

VOSK_POOL_VARIANTS(MATRIX);

// The most storage one array may have (2 GiB); DimensionArray refuses larger sizes with
// error 1501 before allocating any of it.
inline constexpr std::int64_t kMaxArrayBytes = std::int64_t{1} << 31;

// Stored element count: a vector max(rows, columns) (0 when either is 0), rectangular
// rows * columns, packed n(n+1)/2.
std::int64_t ShapeElementCount(std::int64_t rows, std::int64_t columns, std::int32_t shape);
// (Re)dimensions the array as its shape requires: a vector rows x 1 (1 x n becomes
// n x 1), rectangular rows x columns, packed n(n+1)/2 values for n = rows. Storage is
// reallocated only when the number of values or the shape changes; otherwise the values
// stay. Size 0 is allowed. An array of series gets one new series per element, an array
// of arrays one new empty array per element. 615 for no array or negative sizes, 1501 for
// more than kMaxArrayBytes of storage.
void* DimensionArray(MATRIX* array, std::int64_t rows, std::int64_t columns);
// A new array of the type in the pool.
MATRIX* NewArray(int typeCode, PoolCode pool);
// A new empty temporary array of the type.
MATRIX* NewTempArray(int typeCode);
// The array a value of the evaluator holds (its type and first word): null when the type
// is no array type, so that a number or another object is never read as an array.
inline MATRIX* ArrayValue(int type, std::int64_t word) {
    return IsArrayKind(KindOf(type)) ? reinterpret_cast<MATRIX*>(word) : nullptr;
}
// A new temporary 1 x 1 real array labelled "Scalar" holding the value.
MATRIX* MakeScalarArray(double value);
// Dimensions an option's output array and returns its data, or temporary storage of that
// shape when no array was given.
void* AllocArrayStorage(MATRIX* array, std::int64_t rows, std::int64_t columns, int typeCode);
// Dimensions an array of series and returns a temporary array of rows x columns pointers
// to its series in storage order, null past the array's own elements (an array too small
// for the shape, such as a vector, gets no series there); none for no array.
SERIES** ArrayElementPointers(MATRIX* array, std::int64_t rows, std::int64_t columns);
