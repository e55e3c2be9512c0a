// Objects an instruction writes into or defines, named by the program: an existing object
// of the name, or a new global one.
#pragma once

#include "core/typeinfo.h"

class EObject;
class MATRIX;

// The real vector the name gives, declared as a new global VECTOR when the name is not
// known. Null when the name is known as something else.
MATRIX* RealVectorForResults(const char* name);

// The object an instruction defines under a name: the name's object when it has one of
// the type (error 125 when it is of another type), else a new permanent object of the type
// declared under the name (keeping the kind of a name already reserved).
EObject* GlobalObjectForDefinition(const char* name, TypeCode type);
