// The built-in functions: one record per overload (name, opcode, signature, the function
// that computes it), read by the expression compiler to resolve a call and by the
// evaluator to run it, and the names messages print for operations.
//
// The records are written once, in eval/builtins.def; adding a built-in is one record
// there and one function in eval/builtin_functions.cpp. A built-in not built yet has a
// record whose function is BuiltinNotAvailable (error 619 when it runs).
#pragma once
#include <cstdint>

struct BuiltinRecord;

// Computes a built-in on the value stack: its arguments are the top entries (the first
// argument deepest); it leaves the result in the first argument's entry, which becomes
// the top.
using BuiltinFunction = void (*)(const BuiltinRecord& self);

// A signature "R(I I)": the result class, then the argument classes separated by blanks,
// in parentheses. Classes: I INTEGER, R REAL, C COMPLEX, S STRING, B LABEL, E EQUATION,
// M MODEL, P parameter set, A real array, CA complex array, AI integer array, SER a
// series, RA a REAL or a real array (the function tells them apart by the entry's type),
// * any value (passed as it is; as a result, the type of the first argument). A
// result may also be a type name (VECTOR[INTEGER]). kAnyArguments: none recorded; the
// call takes any arguments, numbers passed as REAL.
inline constexpr const char* kAnyArguments = nullptr;

struct BuiltinRecord {
    std::int32_t opcode;
    const char* name;
    const char* signature;
    BuiltinFunction compute;
};

// The records in opcode order, and their number.
const BuiltinRecord* BuiltinTable();
int BuiltinCount();
// The records of a name (without regard to case), in table order: up to capacity of them
// go to out; returns how many the table holds (0 for an unknown name).
int FindBuiltins(const char* name, const BuiltinRecord** out, int capacity);
// The record of a built-in opcode, or null.
const BuiltinRecord* BuiltinOfOpcode(std::int32_t opcode);
// The name of a built-in opcode, or null.
const char* BuiltinName(std::int32_t opcode);

// The name an error message prints for an operation: a built-in's name; an operator's
// name from the operator name table (eval/opnames.def), else its token; "Left out of
// table" for other opcodes.
const char* OperatorName(std::int32_t opcode);
