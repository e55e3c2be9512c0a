// Operations of the evaluator on arrays, series, formulas, lists and hashes (internal to
// the evaluator).
#pragma once
#include <cstdint>

#include "eval/evaluator.h"

// Opcode 10: the array object as RECTANGULAR[its element type] in the entry.
void OpPushArray(ValueStackEntry& entry, Word object);
// Opcode 11: stores the top entry into element (row, column), zero-based, of the array in
// the entry below it (the caller pops the top).
void OpStoreElement(Word row, Word column);
// Opcode 571: series, entry -> reference to the entry's value.
void OpSeriesEntry();
// The address of a real series' value at an entry (null when the series holds none
// there), as opcode 571 reads it: a read outside the entries the series has been given
// is noted for DISPLAY's warning (and *noted, when given, tells whether it was).
class SERIES;
double* RealSeriesEntry(const SERIES* series, std::int64_t entry, bool* noted = nullptr);
// Opcode 572: formula, entry -> the formula's value at the entry.
void OpFormulaCall();
// The other conversions and element accesses (546-548, 551, 553-562, 568-570, 573, 574);
// error 619 for an operator variant not built.
void OpAccess(std::int32_t opcode);
// A RECTANGULAR[REAL] result that is a transposed view becomes a plain temporary array.
void MaterializeTransposed(ValueStackEntry& entry);
