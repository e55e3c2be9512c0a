/*
 * Makes and dimensions the core's MATRIX arrays for callers that know them only as EObject.
 */
#include "language/arrays_bridge.h"

#include "core/matrix.h"

EObject* NewDeclaredArray(int typeCode, const char* name) {
    MATRIX* array = NewArray(typeCode, kPoolPermanent);
    if (array) array->SetName(name);
    return array;
}

// Null when no array could be made; dimensioning is then skipped.
EObject* NewTempArrayOfSize(int typeCode, std::int64_t rows, std::int64_t columns) {
    MATRIX* array = NewTempArray(typeCode);
    if (array) DimensionArray(array, rows, columns);
    return array;
}

void DimensionArrayObject(EObject* array, std::int64_t rows, std::int64_t columns) {
    // The cast is unchecked: the object must be a MATRIX.
    DimensionArray(static_cast<MATRIX*>(array), rows, columns);
}
