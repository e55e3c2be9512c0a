// WRITE's values in the free data format: one line a scalar, one line a row of an array
// (broken after 5 integers or reals, 2 complex values, 4 labels or 1 text), an empty line
// after each element of an array of arrays when skip is on.
#pragma once
#include "eval/evaluator.h"

class UNIT;

struct WriteValue {
    Word type;  // 0 ends the list
    Word value;
    Word second;
};

void WriteValues(UNIT* unit, const WriteValue* values, int count, bool skip);
