// DECLARE: global variables of a type.
#pragma once
#include <cstdint>

class EObject;

// The handler of DECLARE.
void InstrDeclare();
// DIMENSION name(rows[,columns]) ...: sizes arrays (a name not declared yet becomes a
// VECTOR or RECTANGULAR array).
void InstrDimension();
// Dimensions an array object made for DECLARE A(rows, columns); set by the subsystem that
// owns arrays.
using ArrayDimensioner = void (*)(EObject* array, std::int64_t rows, std::int64_t columns);
void SetArrayDimensioner(ArrayDimensioner fn);
