// Arrays an instruction writes its results into, named by the program: an existing real
// vector, or a new global VECTOR of the name.
#pragma once

class MATRIX;

// The real vector the name gives, declared as a new global VECTOR when the name is not
// known. Null when the name is known as something else.
MATRIX* RealVectorForResults(const char* name);
