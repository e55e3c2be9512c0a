// The built-ins on objects (records in eval/builtins.def): names, array sizes, parameter
// sets, hash keys, series entries and saved copies of the last regression.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "eval/builtins.h"
#include "eval/evaluator.h"

// A saved regression is a VECTOR[INTEGER] of this many words. It holds no addresses: only a
// mark, a handle into the regression code's table of saved copies and a check word, all of
// which that code verifies before it restores anything (eval/hooks.h).
inline constexpr std::int64_t kSavedRegressionWords = 84;


// %LABEL(object): its 16-character name; blanks for a value that is no object.
void BuiltinObjectLabel(const BuiltinRecord& self);
// %L(series number): the series' name; blanks for -32765.
void BuiltinSeriesLabel(const BuiltinRecord& self);
// %VALID(A): 1 when no element of A is missing, else 0.
void BuiltinArrayValid(const BuiltinRecord& self);
// %SCALAR(A): A's first stored element; NA when A has none.
void BuiltinScalar(const BuiltinRecord& self);
// %ROWS, %COLS, %SIZE, %DIMS of an array of any element type: rows and columns of its view,
// stored elements by its shape, and the vector (rows, columns).
void BuiltinRows(const BuiltinRecord& self);
void BuiltinColumns(const BuiltinRecord& self);
void BuiltinSize(const BuiltinRecord& self);
void BuiltinDims(const BuiltinRecord& self);
// %PARMSET(): a new temporary parameter set with the members of NONLIN's set.
void BuiltinParmset(const BuiltinRecord& self);
// %PARMSPEEK(P), %PARMSPOKE(P, v), %PARMSLABELS(P): 902 for a set that was never filled.
void BuiltinParmsPeek(const BuiltinRecord& self);
void BuiltinParmsPoke(const BuiltinRecord& self);
void BuiltinParmsLabels(const BuiltinRecord& self);
// %REGSAVE(): a saved copy of the last regression. %REGLOAD(v): makes it the last regression
// again (605 for a vector not 84 x 1, 1425 for one that holds no saved regression).
void BuiltinRegSave(const BuiltinRecord& self);
void BuiltinRegLoad(const BuiltinRecord& self);
// %REGSTART(), %REGEND(): the ends of the last regression's range.
void BuiltinRegStart(const BuiltinRecord& self);
void BuiltinRegEnd(const BuiltinRecord& self);
// %SERIESENTRY(series, entry): the value at the entry, NA where the series has none; reads
// across the individuals of a panel.
void BuiltinSeriesEntry(const BuiltinRecord& self);
// The address of the entry that %SERIESENTRY's arguments (series, entry) name, looked up
// in any individual of a panel; null where the series has no value. 615 without a series.
const double* SeriesEntryOfArguments(const ValueStackEntry* args);
// %SELSERIES(): the numbers of the series selected in the Series window, in list order, as
// an n x 1 integer vector (0 x 0 without a window, as in a batch run).
void BuiltinSelectedSeries(const BuiltinRecord& self);
// Where %SELSERIES reads the selection (called on the interpreter thread): false when there
// is no Series window. Null: there is none.
using SelectedSeriesSource = bool (*)(std::vector<std::int64_t>& numbers);
void SetSelectedSeriesSource(SelectedSeriesSource source);
// %KEYS(H): the keys of the hash, in its order.
void BuiltinKeys(const BuiltinRecord& self);
// %XT(a, t): each series of the array a at entry t (missing where it has no value), in an
// array of a's shape. %PT(a, t, x): stores x's elements at entry t of a's series (extending
// them as needed); the result is x.
void BuiltinSeriesArrayEntries(const BuiltinRecord&);
void BuiltinPutSeriesArrayEntries(const BuiltinRecord&);
// %S(label): the series of the name (upper case, 16 characters), declared as a new series
// when the name is free.
void BuiltinSeriesNamed(const BuiltinRecord&);
// The graph settings that GRPARM and the graph instructions keep, in their table order.
inline constexpr int kGraphSettingCount = 14;
std::array<std::int64_t, kGraphSettingCount>& GraphSettings();
// %GRPARM(): a copy of the graph settings.
void BuiltinGraphSettings(const BuiltinRecord&);
