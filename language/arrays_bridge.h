// Arrays for the language, made through the array objects of the runtime core (kept in a
// unit of their own, apart from the language's type names).
#pragma once
#include <cstdint>

class EObject;

// A new permanent array of the type, named.
EObject* NewDeclaredArray(int typeCode, const char* name);
// A new temporary array of the type, rows x columns (array literals).
EObject* NewTempArrayOfSize(int typeCode, std::int64_t rows, std::int64_t columns);
// (Re)dimensions an array.
void DimensionArrayObject(EObject* array, std::int64_t rows, std::int64_t columns);
