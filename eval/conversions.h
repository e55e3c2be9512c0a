// Conversions of stack values and walks over the elements of arrays.
#pragma once
#include <cstdint>

class MATRIX;

// Converts the value of the stack entry at offset (0 the top, 1 the entry above it) to the
// target type in place. Leaves the type word to the caller, except when a REAL becomes a
// 1 x 1 array (type 14). 122 with both type names when there is no such conversion.
void ConvertStackValue(int target, int offset);

// Starts a walk over the array's elements, each converted to the target type. 615 when
// there is no array, 601 with its name when it is not dimensioned.
void BeginAggregateIteration(MATRIX* array, int target);
// The next element, left in the entry above the stack top: returns the target type, or 0
// when the walk is over.
int NextAggregateElement();

// True for types whose values are objects held by pointer (arrays, series, formulas,
// lists, hashes, equations, models, parameter sets, regressions, reports).
bool IsObjectValueType(int type);
// The reference type of an element of the type (kind 16, base 2).
int ReferenceTypeOf(int elementType);
