// The built-in function table shared by the expression compiler and the evaluator, and
// the operator names messages print.
#pragma once
#include <cstdint>

struct BuiltinEntry {
    std::int32_t opcode;
    const char* name;
};

// The table in opcode order, and its length.
const BuiltinEntry* BuiltinTable();
int BuiltinCount();
// The entries of a name (without regard to case), in table order: up to capacity of them
// go to out; returns how many the table holds (0 for an unknown name).
int FindBuiltins(const char* name, const BuiltinEntry** out, int capacity);
// The name of a built-in opcode, or null.
const char* BuiltinName(std::int32_t opcode);

// The name an error message prints for an operator or built-in: the first record of the
// operator name table with that opcode, or "Left out of table".
const char* OperatorName(std::int32_t opcode);
