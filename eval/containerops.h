// Operators on complex arrays (sums, differences, scaling by a COMPLEX, products) and on
// lists (joining, appending an element, assignment), internal to the evaluator.
#pragma once
#include <cstdint>

// Carries out the operator variant on the value stack; false when the opcode is none of
// these.
bool OpContainerOperator(std::int32_t opcode);
