// WRITE's values: one row a scalar, one row an array row (broken after 5 integers or
// reals, 2 complex values, 4 labels or 1 text), each element array of an array of arrays
// in turn with a block break after it when skip is on. WriteWalker walks the values in
// that layout; what a row and an item look like is its subclass's: WriteValues writes the
// free format, the data formats write through their writers.
#pragma once
#include "eval/evaluator.h"

class UNIT;
class MATRIX;

struct WriteValue {
    Word type;  // 0 ends the list
    Word value;
    Word second;
};

class WriteWalker {
public:
    virtual ~WriteWalker() = default;
    // The values in order, up to one of type 0.
    void Walk(const WriteValue* values, int count, bool skip);

protected:
    virtual void BeginRow() {}
    // An item: INTEGER and REAL 8 bytes, COMPLEX two doubles, LABEL 16 characters, STRING
    // its text.
    virtual void Item(int type, const void* value) = 0;
    virtual void EndRow() = 0;
    // Inside an array row after a full line of items.
    virtual void LineBreak() = 0;
    // After each element array of an array of arrays (skip on).
    virtual void BlockBreak() = 0;
    // A value WRITE has no form for ("WRITE cannot show <type>").
    virtual void Unshowable(const char* text) = 0;

private:
    void Array(MATRIX* m, bool skip);
};

// WRITE in the free format to the unit.
void WriteValues(UNIT* unit, const WriteValue* values, int count, bool skip);
