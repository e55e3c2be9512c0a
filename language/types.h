// Type names as the command language writes them. The data-type table itself lives in
// the runtime core (core/typeinfo.h), so data objects can be made before the language runs.
#pragma once
#include "core/typeinfo.h"

// The type code of a type name as written in a declaration (INTEGER, VECTOR[REAL],
// RECT[COMPLEX], SERIES, VECTOR[SERIES] ...), matched without regard to case; kind names
// may be abbreviated to three letters and an array without brackets has REAL elements.
// -1 when the text is not a type.
TypeCode ParseTypeName(const char* text);
