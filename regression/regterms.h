// Regressor lists and terms: the expansion of a regressor card into terms, term buffers
// and sets, the data of terms, cross products of terms and rows of a stored cross-product
// matrix.
//
// A regressor card arrives as 8-byte items: outside braces a series number, inside braces
// a lag, and the marks kListOpenBrace "{", kListCloseBrace "}" and kListTo (the word TO).
// X{0 TO 2} is X at lags 0, 1, 2 (ranges ascend whatever the order written, and the lag
// range {1 TO 0} is empty); 1 TO 3 outside braces is series 1, 2, 3.
#pragma once
#include <cstdint>
#include <vector>

#include "core/entryrange.h"
#include "sources/himemory/memhandle.h"
#include "sources/linreg/linreg.h"

inline constexpr std::int64_t kListOpenBrace = -32763;
inline constexpr std::int64_t kListCloseBrace = -32764;
inline constexpr std::int64_t kListTo = -32766;

// The number of terms a list expands to. Errors 128 ("{" or "}" out of place), 129 (the
// list ends inside braces), 508 (TO not between two items), and 501/503/504 for series
// numbers. -1 after an error that returned.
std::int64_t CountRegressorList(const std::int64_t* items, std::int64_t count);
// Writes the terms; the caller sized the array from CountRegressorList.
void ExpandRegressorList(RegressorTerm* terms, const std::int64_t* items, std::int64_t count);
// CountRegressorList and ExpandRegressorList into a vector; the instruction is abandoned
// after an error of the count.
std::vector<RegressorTerm> RegressorListTerms(const std::int64_t* items, std::int64_t count);
// The same for an estimator that allows work series in its list: a number below 0 is
// first given to special, which returns the work series of that number or null (then the
// number is refused as in any list).
using WorkSeriesFn = SERIES* (*)(Entry number);
std::vector<RegressorTerm> RegressorListTerms(const std::int64_t* items, std::int64_t count, WorkSeriesFn special);
// The same expansion appended to a term buffer.
void AppendRegressorList(EMemoryHandle* buffer, const std::int64_t* items, std::int64_t count);

// Term buffers: temporary growable buffers of 16-byte terms (capacity and step 25).
EMemoryHandle* NewTermBuffer();
void AppendTerm(EMemoryHandle* buffer, SERIES* series, Entry lag);
void AppendTerms(EMemoryHandle* buffer, const RegressorTerm* terms, std::int64_t n);
inline RegressorTerm* TermsOf(EMemoryHandle* buffer) { return buffer->As<RegressorTerm>(); }

// A term set is a term buffer (NewTermBuffer) that holds each pair once: a pair is added
// unless an equal one (same series, same lag) is in it.
void AddTermToSet(EMemoryHandle* set, SERIES* series, Entry lag);

// A new temporary array of the terms {series[i], 0}.
RegressorTerm* MakeLagZeroTerms(SERIES* const* series, std::int64_t n);

class EQUATION;
class MODEL;
// The variable lists that instructions take from elsewhere: the last regression's
// regressors, its dependent variable last when asked (error 1401 without a last
// regression); the distinct terms of a model's equations, each equation's dependent
// variable before its terms when asked (error-correction and difference terms name no
// series: their series is null); an equation's terms, its dependent variable last when
// asked.
std::vector<RegressorTerm> LastRegressionTerms(bool withDependent);
std::vector<RegressorTerm> ModelTerms(const MODEL* model, bool withDependents);
std::vector<RegressorTerm> EquationTermsWithDependent(const EQUATION* equation, bool withDependent);
// Narrows the range to the terms' data (TrimRangeToSeries), or with mask clears the mask
// where a term is missing (MaskMissingEntries); the constant is skipped. The instruction
// is abandoned after an error that returned.
void TrimOrMaskRangeToTerms(EntryRange& range, const std::vector<RegressorTerm>& terms, bool mask);

// The column data of each term (its values read at t - lag): the constant series reads 1;
// the moving-average and variance work series read the caller's arrays.
void ResolveTermDataPointers(const RegressorTerm* terms, std::int64_t n, ColumnData* out,
                             const EntryArray<double>& movingAverage, const EntryArray<double>& variance);

// The averaged moment matrix of the terms over the range (packed), centred about the means
// when a means array is given. The range's SPREAD applies; its WEIGHT does not (and is left
// as it is). Returns the number of entries used.
std::int64_t CrossProductsOfTerms(double* packed, const RegressorTerm* terms, std::int64_t n,
                                  const EntryRange& range, double* means);

// From a stored packed cross-product matrix over stored terms: with the append flag, the
// index of (series, lag) is added to the index list (capacity the caller's); then the
// elements (i, c) for every index c of the list go to row in list order. 0 when found,
// -1 when the term is not among the stored terms.
int ExtractCrossProductRow(const double* stored, const RegressorTerm* storedTerms, std::int64_t storedCount,
                           double* row, std::int64_t* indexList, std::int64_t& indexCount, bool append,
                           const SERIES* series, Entry lag);
