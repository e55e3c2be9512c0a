/*
 * Describes arrays of different storage uniformly as rows x columns, and uses that to address
 * elements, copy between storage layouts and choose where an operator's result is written. A
 * descriptor is a snapshot of the array's pointer and sizes, so it has to be read again after the
 * array is dimensioned. Packed shapes keep the lower triangle row by row, an order that the
 * element lookups and the copying loops share. Choosing a result's storage can also move the code
 * pointer and the value stack top, when the result goes straight into an assignment's target.
 */
#include "eval/views.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/linalg_small.h"
#include "core/matrix.h"
#include "core/messages_1xx.h"
#include "core/messages_6xx.h"
#include "core/typeinfo.h"
#include "eval/builtins.h"
#include "eval/evaluator.h"
#include "eval/opcodes.h"
#include "sources/himemory/himemory.h"

namespace {

const double kSharedZero = 0.0;

std::int32_t LevelOf(const MATRIX* array) {
    const PoolCode pool = array->Pool();
    return pool < 0 ? pool : std::max(array->Level(), static_cast<int>(pool));
}

// Where element (i, j) of the stored lower triangle lies.
std::int64_t PackedIndex(std::int64_t i, std::int64_t j) {
    // Row i starts after the i * (i + 1) / 2 elements of the rows above it: (2, 1) is 3 + 1 = 4,
    // and (1, 2) is mirrored to the same place.
    return i >= j ? j + i * (i + 1) / 2 : i + j * (j + 1) / 2;
}

// An operand without the fixed flag never blocks writing into the target, even when it is the
// target.
bool SharesData(const ValueDescriptor* operand, const MATRIX* target) {
    return operand && operand->fixed &&
           (operand->object == target || (operand->data && operand->data == target->data));
}

}  // namespace

int ArrayTypeOf(std::int32_t shape, int elementType) {
    return InternTypeCode(shape, elementType, 0);
}

// Sets everything but the fixed flag, so a descriptor used a second time keeps the flag it had.
int ReadValueDescriptor(MATRIX* array, ValueDescriptor& view) {
    if (!array) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    view.object = array;
    view.data = array->data;
    view.shape = array->shape;
    view.elementType = array->elementType;
    view.transposed = array->transposed;
    view.level = LevelOf(array);
    if (!array->data) {
        view.rows = view.columns = 0;
        return 0;
    }
    switch (array->shape) {
    case kViewVector: {
        // An empty vector (0 x 1) has no element, whichever its orientation.
        const std::int64_t n = ShapeElementCount(array->rows, array->columns, kShapeVector);
        view.rows = array->transposed ? 1 : n;
        view.columns = array->transposed ? n : 1;
        break;
    }
    case kViewSymmetric:
    case kViewPackedLower:
        view.rows = view.columns = array->rows;
        break;
    default:
        // The array keeps its stored dimensions: one stored as 2 x 3 with the transposed flag
        // shows as 3 x 2.
        view.rows = array->transposed ? array->columns : array->rows;
        view.columns = array->transposed ? array->rows : array->columns;
        break;
    }
    return 1;
}

const double* ViewElement(const ValueDescriptor& view, std::int64_t i, std::int64_t j) {
    const double* d = static_cast<const double*>(view.data);
    switch (view.shape) {
    case kViewVector:
        // One of the two indices is 0 in a vector, so the larger one is the position in either
        // orientation.
        return d + std::max(i, j);
    case kViewSymmetric:
        return d + PackedIndex(i, j);
    case kViewPackedLower:
        return i >= j ? d + PackedIndex(i, j) : &kSharedZero;
    default:
        // A transposed view reads stored element (j, i), and its column count is the length of a
        // stored column. For a 2 x 3 array seen as 3 x 2, element (2, 1) is at 1 + 2 * 2 = 5, the
        // last of six.
        return view.transposed ? d + j + i * view.columns : d + i + j * view.rows;
    }
}

void* ViewElementChecked(const ValueDescriptor& view, std::int64_t i, std::int64_t j) {
    if (!view.data || i < 0 || j < 0) return nullptr;
    const std::int64_t size = TypeValueSize(view.elementType);
    char* d = static_cast<char*>(view.data);
    switch (view.shape) {
    case kViewVector: {
        const std::int64_t k = view.transposed ? j : i;
        const std::int64_t other = view.transposed ? i : j;
        if (other != 0 || k >= std::max(view.rows, view.columns)) return nullptr;
        return d + k * size;
    }
    case kViewSymmetric:
    case kViewPackedLower:
        if (i >= view.rows || j >= view.rows) return nullptr;
        return d + PackedIndex(std::max(i, j), std::min(i, j)) * size;
    default:
        if (i >= view.rows || j >= view.columns) return nullptr;
        return d + (view.transposed ? j + i * view.columns : i + j * view.rows) * size;
    }
}

void CopyViewIntoArray(MATRIX* target, const ValueDescriptor& source) {
    if (!target) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    ValueDescriptor view = source;
    const std::int64_t rows = view.rows, columns = view.columns;
    // Raised before the target is touched; a view with a single row or column does fit a vector.
    if (target->shape == kViewVector && rows > 1 && columns > 1) RaiseErrorHere(Msg::ArrayCannotBeStoredInVector, rows, columns);
    const std::int64_t size = TypeValueSize(view.elementType);
    // A transposed rectangular view becomes a plain view of a transposed copy first.
    if (view.transposed && view.shape == kViewRectangular && view.data && rows > 0 && columns > 0) {
        // The block also keeps the source's elements apart from the target, whose storage may
        // change in DimensionArray when both are the same array.
        void* block = MemAllocTemp(rows * columns, size);
        if (size == 8) {
            TransposeCopy(static_cast<const double*>(view.data), static_cast<double*>(block), columns, rows);
        } else {
            const char* from = static_cast<const char*>(view.data);
            char* to = static_cast<char*>(block);
            for (std::int64_t j = 0; j < columns; ++j)
                for (std::int64_t i = 0; i < rows; ++i)
                    std::memcpy(to + (i + j * rows) * size, from + (j + i * columns) * size, size);
        }
        view.data = block;
        view.transposed = 0;
    } else if (view.shape == kViewVector) {
        view.transposed = 0;  // a vector's storage is the same either way
    }
    // Set when source and target store their elements in the same order, so that one block copy is
    // enough.
    bool straight = false;
    switch (target->shape) {
    case kViewVector:
        straight = true;
        break;
    case kViewRectangular:
        straight = view.shape == kViewRectangular || view.shape == kViewVector || rows == 1 || columns == 1;
        if (view.shape == kViewSymmetric || view.shape == kViewPackedLower) straight = rows <= 1;
        break;
    case kViewSymmetric:
        straight = view.shape == kViewSymmetric;
        break;
    case kViewPackedLower:
        // Both packed shapes store the same triangle, so a lower target takes a symmetric source's
        // elements as they stand.
        straight = view.shape == kViewSymmetric || view.shape == kViewPackedLower;
        break;
    default:
        break;
    }
    if (target->shape == kViewSymmetric || target->shape == kViewPackedLower) {
        if (rows != columns) RaiseErrorHere(Msg::ArgumentLiesOutsideValues, "A SYMMETRIC array");
    }
    if (view.data == target->data && straight && view.object == target) return;  // already in place
    DimensionArray(target, rows, columns);
    if (rows == 0 || columns == 0 || !view.data) return;
    const std::int64_t targetSize = TypeValueSize(target->elementType);
    // Sizes are compared, not types: elements of equal size are copied bit for bit, without
    // conversion.
    if (targetSize != size) RaiseErrorHere(Msg::OperandTypesCannotBeCombined, "array", "array");
    const bool texts = target->elementType == kTypeString;
    char* to = static_cast<char*>(target->data);
    if (straight) {
        // A packed lower view stores as many elements as a symmetric one of the same size, 6 for 3
        // x 3, and is counted as such.
        const std::int64_t count = ShapeElementCount(rows, columns, view.shape == kViewPackedLower ? kViewSymmetric : view.shape);
        if (texts) {
            const StringStorage* from = static_cast<const StringStorage*>(view.data);
            StringStorage* t = static_cast<StringStorage*>(target->data);
            for (std::int64_t k = 0; k < count; ++k) std::memcpy(t[k].text, from[k].text, sizeof t[k].text);
        } else {
            std::memmove(to, view.data, static_cast<std::size_t>(count * size));
        }
        return;
    }
    // Element by element through the view (a packed source expands into both halves).
    ValueDescriptor plain = view;
    auto element = [&](std::int64_t i, std::int64_t j) -> const void* {
        // The double pointer serves only as an address: other 8-byte elements pass through
        // unchanged because memcpy moves their bytes. A packed lower source yields zeros above its
        // diagonal.
        if (size == 8) return ViewElement(plain, i, j);
        return ViewElementChecked(plain, i, j);
    };
    if (target->shape == kViewRectangular) {
        for (std::int64_t j = 0; j < columns; ++j)
            for (std::int64_t i = 0; i < rows; ++i) {
                const void* from = element(i, j);
                if (from) std::memcpy(to + (i + j * rows) * size, from, size);
            }
    } else {
        // k follows the order of PackedIndex: (0, 0), (1, 0), (1, 1), (2, 0), (2, 1) give 0 to 4.
        // What a rectangular source holds above its diagonal is not read.
        std::int64_t k = 0;
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j <= i; ++j, ++k) {
                const void* from = element(i, j);
                if (from) std::memcpy(to + k * size, from, size);
            }
    }
}

void ConvertArrayShape(std::int32_t opcode, int depth) {
    ValueStackEntry& entry = ValueStackTop()[-depth];
    MATRIX* array = entry.Pointer<MATRIX>();
    const std::int32_t shape = opcode == op::kToVector        ? kViewVector
                               : opcode == op::kToRectangular ? kViewRectangular
                                                              : kViewSymmetric;
    ValueDescriptor view;
    if (!ReadValueDescriptor(array, view)) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, array->Name());
    // Already in the wanted layout, so the entry keeps the same array. A transposed one is copied
    // even when its shape fits.
    if (array->shape == shape && !array->transposed) return;
    const int type = ArrayTypeOf(shape, array->elementType);
    MATRIX* result = NewTempArray(type);
    CopyViewIntoArray(result, view);
    entry.SetPointer(result);
    entry.type = type;
}

int PrepareResultArray(ValueDescriptor& result, const ValueDescriptor* first, const ValueDescriptor* second) {
    // 1. Fusion into the matrix assignment that follows.
    if (!result.transposed && !result.fixed && PeekOpcode() == op::kAssignArray && ValueStackDepth() >= 2) {
        // The assignment's target lies just below the entry meant for the result.
        ValueStackEntry& targetEntry = ValueStackTop()[-1];
        MATRIX* target = targetEntry.Pointer<MATRIX>();
        // A wanted shape of 0 or less fits any target. A rectangular result of one row or one
        // column also fits a vector, because its elements lie in the same order.
        bool shapeFits = target && (result.shape <= 0 || result.shape == target->shape ||
                                    (target->shape == kViewVector && result.shape == kViewRectangular &&
                                     (result.rows == 1 || result.columns == 1)));
        // Results prepared here are REAL, so a target of another element type is left to the
        // ordinary assignment.
        if (target && target->elementType != kTypeReal) shapeFits = false;
        if (shapeFits && !SharesData(first, target) && !SharesData(second, target)) {
            ++CodePointer();  // the assignment is done by writing into the target
            SetValueStackTop(ValueStackTop() - 1);
            if (result.shape < 0) {
                ValueDescriptor own;
                // A negative shape takes the target's dimensions as they are, so nothing is
                // dimensioned.
                ReadValueDescriptor(target, own);
                result.rows = own.rows;
                result.columns = own.columns;
            } else {
                DimensionArray(target, result.rows, result.columns);
            }
            ReadValueDescriptor(target, result);
            result.fixed = 0;
            return targetEntry.type > 0 ? static_cast<int>(targetEntry.type) : target->TypeCode();
        }
    }
    const int level = MemTempLevel();
    const std::int32_t wantedShape = result.shape <= 0 ? kViewRectangular : result.shape;
    auto reusable = [&](const ValueDescriptor* d) {
        // A positive level at or above the current one marks a temporary of this statement. The
        // element count has to match, not the dimensions: a 2 x 6 operand can hold a 3 x 4 result.
        return d && !d->fixed && d->level > 0 && d->level >= level && d->data && d->object &&
               d->shape == wantedShape && d->rows * d->columns == result.rows * result.columns &&
               d->object->elementType == kTypeReal;
    };
    // Kept aside because result is overwritten with the operand's descriptor below.
    const std::int64_t rows = result.rows, columns = result.columns;
    const std::int32_t transposed = result.transposed;
    const ValueDescriptor* reuse = reusable(first) ? first : reusable(second) ? second : nullptr;
    if (reuse) {
        result = *reuse;
        MATRIX* m = result.object;
        m->transposed = transposed;
        // The stored dimensions are the swapped ones: a 3 x 2 result marked transposed is stored
        // as 2 x 3. The operand's elements are still in this storage, so the caller has to read
        // each one before writing over it.
        if (transposed) {
            m->rows = columns;
            m->columns = rows;
        } else {
            m->rows = rows;
            m->columns = columns;
        }
        ReadValueDescriptor(m, result);
    } else {
        MATRIX* m = NewTempArray(ArrayTypeOf(wantedShape, kTypeReal));
        if (transposed) {
            DimensionArray(m, columns, rows);
            m->transposed = 1;
        } else {
            DimensionArray(m, rows, columns);
        }
        ReadValueDescriptor(m, result);
    }
    const int type = ArrayTypeOf(wantedShape, kTypeReal);
    // The current top entry is overwritten and nothing is pushed, so the caller must already have
    // moved the top to the result's position.
    ValueStackEntry& top = *ValueStackTop();
    top.SetPointer(result.object);
    top.type = type;
    return type;
}

void RaiseOperandsDoNotFit(std::int32_t opcode, const ValueDescriptor& a, const ValueDescriptor& b) {
    const auto name = [](const ValueDescriptor& v, const char* side) {
        const char* own = v.object ? v.object->Name() : nullptr;
        return std::string(own && *own ? own : side);
    };
    char need[96];
    if (opcode == op::kMulArray || opcode == op::kMulComplexArray)
        std::snprintf(need, sizeof need, "the columns of the first (%ld) must equal the rows of the second (%ld)",
                      static_cast<long>(a.columns), static_cast<long>(b.rows));
    else if (opcode == op::kSideBySide)
        std::snprintf(need, sizeof need, "side by side they need the same number of rows");
    else if (opcode == op::kStacked)
        std::snprintf(need, sizeof need, "stacked they need the same number of columns");
    else
        std::snprintf(need, sizeof need, "they need the same dimensions");
    // The strings returned by name() live until the end of this statement, so their c_str()
    // pointers stay valid during the call.
    RaiseErrorHere(Msg::OperandsDoNotFit, OperatorName(opcode), name(a, "the left operand").c_str(), static_cast<long>(a.rows),
                   static_cast<long>(a.columns), name(b, "the right operand").c_str(), static_cast<long>(b.rows),
                   static_cast<long>(b.columns), need);
}
