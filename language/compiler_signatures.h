// Argument and result classes of the built-in functions, for the compiler's choice among
// the entries of a name. Classes: I INTEGER, R REAL, C COMPLEX, S STRING, B LABEL, A real
// array, SER a series, * any type (passed as it is); a result of "=" has the type of the
// first argument.
#pragma once

struct BuiltinSignature {
    const char* name;
    int entry;           // which entry of the name (0 the first in table order)
    const char* result;  // result class
    const char* args;    // argument classes separated by blanks; "..." repeats the last
};

// The signatures, in no particular order; null name at the end.
const BuiltinSignature* BuiltinSignatures();
