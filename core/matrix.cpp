/*
 * Manages array storage: dimensioning, element addressing, copying, borrowing and release.
 * DimensionArray is the central path; it normalizes the dimensions to the array's shape, checks
 * the size, and replaces the block only when the element count changes or the present block is not
 * the array's own. Three flags govern what release may touch: whether the block is owned, whether
 * its slots are pointers to objects, and whether those objects are shared with another array.
 * Subscripts are 1-based and storage is column-major, or the lower triangle by rows for the packed
 * shapes. Null data means not dimensioned, so even an empty dimensioned array holds a block.
 */
#include "core/matrix.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "core/errors.h"
#include "core/series.h"
#include "core/hooks.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"

namespace {

bool MulOverflows(std::int64_t a, std::int64_t b, std::int64_t* out) {
    return __builtin_mul_overflow(a, b, out);
}

// Bytes of count elements of the size; false (after 1504) when it cannot be represented.
bool StorageBytes(std::int64_t count, std::int64_t size, std::int64_t* bytes) {
    if (MulOverflows(count, size, bytes)) {
        // The true size does not fit in 64 bits, so the largest representable number is reported
        // instead.
        RaiseError(Msg::OutOfMemory, std::numeric_limits<std::int64_t>::max());
        return false;
    }
    return true;
}

void* ElementAddress(MATRIX* a, std::int64_t index) {
    return static_cast<char*>(a->data) + index * a->elementSize;
}

bool ElementKindIsSeries(int elementType) {
    return KindOf(elementType) == kKindSeries;
}

bool ElementKindIsArray(int elementType) {
    return IsArrayKind(KindOf(elementType));
}

// A new object for element slot of an array of objects (null for other object kinds).
void* NewElementObject(const MATRIX* a) {
    if (ElementKindIsSeries(a->elementType)) return NewSeriesObject(a->Pool());
    if (ElementKindIsArray(a->elementType)) return NewArray(a->elementType, a->Pool());
    return nullptr;
}

// An array element gives up its storage whatever its pool, and ReleaseStorage may come back here
// for arrays nested inside it. The element object itself is deleted only when its pool code is
// negative.
void ReleaseElementObject(const MATRIX* a, void* object) {
    if (!object) return;
    if (ElementKindIsSeries(a->elementType)) {
        ReleaseSeriesObject(static_cast<SERIES*>(object));
        return;
    }
    if (ElementKindIsArray(a->elementType)) {
        MATRIX* element = static_cast<MATRIX*>(object);
        MATRIX::ReleaseStorage(element);
        if (element->Pool() < 0) delete element;
    }
}

}  // namespace

MATRIX::MATRIX(PoolCode pool, int typeCode) : EObject(pool) {
    SetTypeCode(typeCode);
    const int element = ElementTypeOf(typeCode);
    // A type code that yields no element type falls back to reals, and one that yields no shape
    // falls back to rectangular below.
    elementType = element > 0 ? element : kTypeReal;
    elementsAreObjects_ = IsObjectType(elementType);
    // Elements that are objects (arrays, series, ...) are held by pointer, whatever the
    // size of the values inside them.
    const int size = elementsAreObjects_ ? static_cast<int>(sizeof(void*)) : static_cast<int>(TypeValueSize(elementType));
    elementSize = size > 0 ? size : 8;
    const int s = ArrayShapeOfType(typeCode);
    shape = s > 0 ? s : kShapeRectangular;
}

MATRIX::~MATRIX() {
    ReleaseStorage(this);
}

// Returns -1 when the product overflows, which callers must tell apart from 0 for an empty or
// negative size. A vector counts its longer side, so 1 x 5 has 5 elements; a packed shape uses
// rows alone, so 4 rows give 4 * 5 / 2 = 10.
std::int64_t ShapeElementCount(std::int64_t rows, std::int64_t columns, std::int32_t shape) {
    if (rows < 0 || columns < 0) return 0;
    std::int64_t n = 0;
    switch (shape) {
    case kShapeVector:
        return rows == 0 || columns == 0 ? 0 : std::max(rows, columns);
    case kShapeRectangular:
        return MulOverflows(rows, columns, &n) ? -1 : n;
    default:
        if (MulOverflows(rows, rows + 1, &n)) return -1;
        return n / 2;
    }
}

std::int64_t MATRIX::ElementCount(const MATRIX* a) {
    if (!a) return 0;
    return a->data ? a->elementCount : 0;
}

void* MATRIX::DataAndSize(MATRIX* a, std::int64_t* rowsOut, std::int64_t* columnsOut) {
    if (!a) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    if (!a->data) {
        RaiseError(Msg::ArrayHasNotBeenDimensioned, a->Name());
        return nullptr;
    }
    if (rowsOut) *rowsOut = a->rows;
    if (columnsOut) *columnsOut = a->columns;
    return a->data;
}

void* MATRIX::CheckedData(MATRIX* a, std::int64_t rows, std::int64_t columns) {
    if (!a) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    if (!a->data) {
        RaiseError(Msg::ArrayHasNotBeenDimensioned, a->Name());
        return nullptr;
    }
    bool fits;
    // A vector is stored as one column, and a caller may give that column count as 0 or 1.
    if (a->shape == kShapeVector)
        fits = a->rows == rows && (columns == 0 || columns == 1);
    else
        fits = a->rows == rows && a->columns == columns;
    if (!fits) {
        RaiseError(Msg::ArrayShouldHaveDimensions, rows, columns, a->rows, a->columns);
        return nullptr;
    }
    return a->data;
}

void* MATRIX::CheckedVector(MATRIX* a, std::int64_t n) {
    if (!a) return nullptr;
    if (!a->data) {
        RaiseError(Msg::ArrayHasNotBeenDimensioned, a->Name());
        return nullptr;
    }
    // Only a minimum length is required, unlike the exact match in CheckedData, and any shape is
    // accepted. A null array returns null without an error.
    if (a->elementCount < n) {
        RaiseError(Msg::ArrayShouldHaveDimensions, n, static_cast<std::int64_t>(1), a->rows, a->columns);
        return nullptr;
    }
    return a->data;
}

void* MATRIX::VectorElement(MATRIX* a, std::int64_t i) {
    if (!a) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    // A subscript out of range gives null without raising an error, so the caller must test the
    // result.
    if (!a->data || i < 1 || i > a->rows || i > a->elementCount) return nullptr;
    return ElementAddress(a, i - 1);
}

void* MATRIX::Element(MATRIX* a, std::int64_t i, std::int64_t j) {
    if (!a) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    // This comes before the transposed swap because SymmetricElement puts the subscripts in order
    // itself.
    if (a->shape == kShapeSymmetric || a->shape == kShapePackedLower) return SymmetricElement(a, i, j);
    // Rows and columns describe the stored layout, so a transposed array swaps the subscripts back
    // before they are checked. With 3 stored rows, element (1, 2) is read at stored (2, 1), index
    // 1.
    if (a->transposed) std::swap(i, j);
    const std::int64_t columns = a->columns < 1 ? 1 : a->columns;
    if (!a->data || i < 1 || j < 1 || i > a->rows || j > columns) return nullptr;
    // With 3 rows, element (2, 3) lies at 2 * 3 + 1 = 7.
    const std::int64_t index = (j - 1) * a->rows + (i - 1);
    if (index >= a->elementCount) return nullptr;
    return ElementAddress(a, index);
}

void* MATRIX::SymmetricElement(MATRIX* a, std::int64_t i, std::int64_t j) {
    if (!a) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    if (!a->data || i < 1 || j < 1 || i > a->rows || j > a->rows) return nullptr;
    // Only the lower triangle is stored, so (2, 4) is looked up as (4, 2), at index 4 * 3 / 2 + 2
    // - 1 = 7.
    if (i < j) std::swap(i, j);
    const std::int64_t index = i * (i - 1) / 2 + j - 1;
    if (index >= a->elementCount) return nullptr;
    return ElementAddress(a, index);
}

bool MATRIX::AllValid(const MATRIX* a) {
    // An array that is not dimensioned, or whose elements are not reals, counts as valid; only a
    // null array gives false here.
    if (!a || !a->data || a->elementType != kTypeReal) return a != nullptr;
    const double* x = static_cast<const double*>(a->data);
    for (std::int64_t k = 0; k < a->elementCount; ++k)
        if (!IsValidValue(x[k])) return false;
    return true;
}

void* DimensionArray(MATRIX* a, std::int64_t rows, std::int64_t columns) {
    if (!a || rows < 0 || columns < 0) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    std::int64_t newRows = rows, newColumns = columns;
    switch (a->shape) {
    case kShapeVector:
        // A vector always ends up as a single column of the longer side: 1 x 5 becomes 5 x 1. Zero
        // rows make it empty whatever the column count.
        if (columns == 0) columns = 1;
        newRows = rows == 0 ? 0 : std::max(rows, columns);
        newColumns = 1;
        break;
    case kShapeRectangular:
        break;
    default:
        newColumns = rows;
        break;
    }
    const std::int64_t count = ShapeElementCount(newRows, newColumns, a->shape);
    std::int64_t bytes = 0;
    if (count < 0 || !StorageBytes(count, a->elementSize, &bytes)) {
        // StorageBytes raises its own error, so only the overflow found by ShapeElementCount is
        // reported here.
        if (count < 0) RaiseError(Msg::OutOfMemory, std::numeric_limits<std::int64_t>::max());
        return nullptr;
    }
    // Refused before anything is allocated: memory the machine may not have would
    // otherwise be taken, and touched, element by element.
    const std::int64_t most = kMaxArrayBytes / std::max<std::int64_t>(a->elementSize, 1);
    if (count > most) {
        const std::string what = std::string("Size of ") + (a->Name() && *a->Name() ? a->Name() : "the array");
        RaiseError(Msg::OutsideBounds, what.c_str(), count, std::int64_t{0}, most);
        return nullptr;
    }
    // An owned block with the same element count is kept with its values: going from 2 x 6 to 3 x
    // 4 only relabels the 12 elements in storage order. Callers that need zeros cannot rely on
    // this call for them. A borrowed block is never kept, so the array ends up with storage of its
    // own.
    const bool keep = a->data && a->ownsData && count == a->elementCount;
    if (!keep) {
        // The new block is obtained before the old one is touched, so a failed allocation leaves
        // the array as it was. At least one byte is requested, because null data would mean not
        // dimensioned.
        void* block = a->Allocate(1, bytes > 0 ? bytes : 1);
        if (!block) return nullptr;
        std::memset(block, 0, static_cast<std::size_t>(bytes > 0 ? bytes : 1));
        // Matters for object arrays only; other element types start from zeros when the block is
        // replaced. Going from 3 series to 5 keeps slots 0 to 2 and creates 3 and 4, while going
        // from 5 to 3 releases slots 3 and 4.
        const std::int64_t kept = a->data ? std::min(a->elementCount, count) : 0;
        if (a->elementsAreObjects_ && a->data) {
            // Element objects carry over by position; those beyond the new size go.
            void** oldSlots = static_cast<void**>(a->data);
            std::memcpy(block, oldSlots, static_cast<std::size_t>(kept) * sizeof(void*));
            if (a->ownsData && !a->sharesElements_)
                for (std::int64_t k = kept; k < a->elementCount; ++k) ReleaseElementObject(a, oldSlots[k]);
        }
        if (a->data && a->ownsData) a->Release(a->data);
        a->data = block;
        a->ownsData = true;
        if (a->elementsAreObjects_) {
            void** slots = static_cast<void**>(block);
            for (std::int64_t k = kept; k < count; ++k) slots[k] = NewElementObject(a);
        }
    }
    a->elementCount = count;
    a->rows = newRows;
    a->columns = newColumns;
    a->transposed = 0;
    return a->data;
}

void MATRIX::CopyDataFrom(MATRIX* a, const void* source) {
    if (!a || !a->data || !source || a->data == source) return;
    // The length comes from the destination, so the source must hold at least that many bytes. The
    // blocks may overlap.
    std::memmove(a->data, source, static_cast<std::size_t>(a->elementCount * a->elementSize));
}

void* MATRIX::DimensionAndCopy(MATRIX* a, std::int64_t rows, std::int64_t columns, const void* source) {
    void* data = DimensionArray(a, rows, columns);
    // A null source only dimensions the array, and its contents are then whatever DimensionArray
    // left.
    if (data && source) CopyDataFrom(a, source);
    return data;
}

void* MATRIX::DimensionAndAlias(MATRIX* a, std::int64_t rows, std::int64_t columns, void* source,
                                PoolCode sourcePool) {
    if (!a || rows < 0 || columns < 0) {
        RaiseError(Msg::ObjectOrArrayDoesNotExist);
        return nullptr;
    }
    // Borrowing needs a source whose pool outlives the array's, or the array could be left
    // pointing at released memory. Object elements are excluded too, since the slots carry
    // ownership questions of their own. In these cases the array takes a copy instead.
    if (!source || a->elementsAreObjects_ || !PoolOutlives(sourcePool, a->Pool()))
        return DimensionAndCopy(a, rows, columns, source);
    // The same normalization as in DimensionArray, which is not called on this path because it
    // would allocate a block.
    std::int64_t newRows = rows, newColumns = columns;
    if (a->shape == kShapeVector) {
        newRows = rows == 0 ? 0 : std::max(rows, columns == 0 ? 1 : columns);
        newColumns = 1;
    } else if (a->shape != kShapeRectangular) {
        newColumns = rows;
    }
    const std::int64_t count = ShapeElementCount(newRows, newColumns, a->shape);
    if (count < 0) {
        RaiseError(Msg::OutOfMemory, std::numeric_limits<std::int64_t>::max());
        return nullptr;
    }
    if (a->data && a->ownsData) a->Release(a->data);
    a->data = source;
    // Marks the block as borrowed: writes through the array change the source, and ReleaseStorage
    // and DimensionArray will not release it.
    a->ownsData = false;
    a->elementCount = count;
    a->rows = newRows;
    a->columns = newColumns;
    a->transposed = 0;
    return a->data;
}

MATRIX* MATRIX::TempCopy(const MATRIX* a, int level) {
    if (!a) return nullptr;
    // A level of 0 or below means the current temporary level.
    const PoolCode pool = level > 0 ? level : MemTempLevel();
    MATRIX* copy = NewInPool<MATRIX, MATRIX_TEMP, MATRIX_PERM, MATRIX_LOCKED>(pool, a->TypeCode());
    if (!copy) return nullptr;
    copy->SetNameExact(a->Name());
    copy->elementType = a->elementType;
    copy->elementSize = a->elementSize;
    copy->shape = a->shape;
    // A source that is not dimensioned gives a copy that is not dimensioned either.
    if (a->data) {
        std::int64_t bytes = a->elementCount * a->elementSize;
        void* block = copy->Allocate(1, bytes > 0 ? bytes : 1);
        if (!block) return nullptr;
        if (bytes > 0) std::memcpy(block, a->data, static_cast<std::size_t>(bytes));
        copy->data = block;
    }
    copy->elementsAreObjects_ = a->elementsAreObjects_;
    // Object slots are copied as pointers, so both arrays refer to the same objects. This flag
    // keeps the copy from releasing objects that belong to the source.
    copy->sharesElements_ = a->elementsAreObjects_;
    copy->ownsData = true;
    copy->elementCount = a->elementCount;
    copy->rows = a->rows;
    copy->columns = a->columns;
    copy->transposed = a->transposed;
    return copy;
}

void MATRIX::ReleaseStorage(MATRIX* a) {
    if (!a || !a->data) return;
    if (a->ownsData) {
        // Text elements are overwritten with zeros before their block is given back.
        if (a->elementType == kTypeString)
            std::memset(a->data, 0, static_cast<std::size_t>(a->elementCount * a->elementSize));
        // Element objects go only with an array that owns them and lives in a pool with a negative
        // code; in other pools only the block of slots is released.
        if (a->elementsAreObjects_ && !a->sharesElements_ && a->Pool() < 0) {
            void** slots = static_cast<void**>(a->data);
            for (std::int64_t k = 0; k < a->elementCount; ++k) ReleaseElementObject(a, slots[k]);
        }
        a->Release(a->data);
    }
    // Back to the undimensioned state, which makes a second call do nothing. That matters when
    // ReleaseElementObject releases the storage and then deletes the array, whose destructor calls
    // this again.
    a->data = nullptr;
    a->ownsData = true;
    a->elementCount = 0;
    a->rows = 0;
    a->columns = 0;
    a->transposed = 0;
}

MATRIX* NewArray(int typeCode, PoolCode pool) {
    return NewInPool<MATRIX, MATRIX_TEMP, MATRIX_PERM, MATRIX_LOCKED>(pool, typeCode);
}

MATRIX* NewTempArray(int typeCode) {
    return NewArray(typeCode, kPoolCurrentTemp);
}

MATRIX* MakeScalarArray(double value) {
    MATRIX* a = NewTempArray(kTypeRectReal);
    if (!a) return nullptr;
    a->SetNameExact("Scalar");
    double* data = static_cast<double*>(DimensionArray(a, 1, 1));
    if (data) data[0] = value;
    return a;
}

// The type code is used only when no array is given. The temporary made in that case is not
// returned, only the address of its data.
void* AllocArrayStorage(MATRIX* a, std::int64_t rows, std::int64_t columns, int typeCode) {
    if (a) return DimensionArray(a, rows, columns);
    MATRIX* temp = NewTempArray(typeCode);
    return temp ? DimensionArray(temp, rows, columns) : nullptr;
}

SERIES** ArrayElementPointers(MATRIX* a, std::int64_t rows, std::int64_t columns) {
    if (!a) return nullptr;
    if (!DimensionArray(a, rows, columns)) return nullptr;
    // The callers index rows x columns slots whatever shape the array took.
    const std::int64_t wanted = rows > 0 && columns > 0 ? rows * columns : 0;
    // A symmetric 3 x 3 array holds 6 elements while 9 slots are wanted, so the first 6 are filled
    // in storage order and the last 3 stay null.
    const std::int64_t n = std::min(a->elementCount, wanted);
    SERIES** out = static_cast<SERIES**>(MemAllocTemp(wanted > 0 ? wanted : 1, sizeof(SERIES*)));
    if (!out) return nullptr;
    for (std::int64_t k = 0; k < wanted; ++k) out[k] = nullptr;
    // The result is a temporary copy of the pointers: changing an entry does not change the array.
    // Arrays of anything but series give only nulls.
    if (n > 0 && a->HoldsObjects() && ElementKindIsSeries(a->elementType))
        std::memcpy(out, a->data, static_cast<std::size_t>(n) * sizeof(SERIES*));
    return out;
}
