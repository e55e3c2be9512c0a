// Sorting of valid values, fractiles, ranks and row sorting.
//
// Values are addressed "by entry": values[t] is the value at entry t, so a range
// start..end indexes the array directly. A mask, when given, is indexed the same way;
// an entry takes part when its mask element is non-zero.
#pragma once
#include <cstdint>
#include <vector>

// Pointers to the values of entries start..end: the valid values with mask on sorted
// (ascending or descending; equal values keep entry order), then the entries with mask
// on whose value is missing, then the entries with mask off. *maskOnCount receives the
// number of entries with mask on, *validCount the number of valid values among them
// (either may be null). Called with the range 0..n-1 and no mask it sorts n work values.
std::vector<const double*> SortValidValues(const double* valuesByEntry, std::int64_t start,
                                           std::int64_t end, const std::int32_t* maskByEntry,
                                           bool ascending, std::int64_t* maskOnCount,
                                           std::int64_t* validCount);

// Fractile q of v sorted values: position (v-1)q + 1e-10, k its integer part,
// f = position - k - 1e-10; (1-f)s[k] + f s[k+1] when f > 1e-11 and k < v-1, else s[k].
// Missing for v < 1 or a missing q.
double FractileSorted(const double* const* sorted, std::int64_t v, double q);

// Fractiles q[0..count-1] of v valid values (in entry order) into out, each the value
// FractileSorted gives over the values sorted (zeros of either sign included), found by
// selection instead of a sort.
void SelectFractiles(const double* values, std::int64_t v, const double* q, std::size_t count, double* out);

// Fractile p of the valid values with mask on over start..end, by selection, with the
// rule of FractileSorted. work, when given, holds at least end-start+1 doubles.
double FractileOfRange(const double* valuesByEntry, double* work, std::int64_t start,
                       std::int64_t end, const std::int32_t* maskByEntry, double p);

// out[k] = the sum of the weights of the first k+1 sorted values divided by the total
// weight; the weight of a sorted value is weights[pointer - base]. Missing shares when
// the total is not positive or a weight is missing.
void CumulativeWeightShares(const double* const* sorted, const double* base,
                            const double* weights, double* out, std::int64_t v);

// The sorted value at the first position whose share reaches q; missing for v < 1.
double WeightedFractileSorted(const double* const* sorted, const double* shares, std::int64_t v,
                              double q);

// 1-based ranks of the first validCount sorted values written by entry into
// outByEntry[pointer - base] (ties share the mean of their positions); the other
// n - validCount pointers get the missing value.
void AssignMidRanks(const double* const* sorted, double* outByEntry, const double* base,
                    std::int64_t n, std::int64_t validCount);

// Row numbers (0-based) of a column-major rows x columns array sorted by the keys in
// order: key j > 0 sorts column j ascending, key -j descending (columns numbered from
// 1); keys beyond the column count (or 0) are skipped. A comparison that involves a
// missing value counts as equal. The sort is stable.
std::vector<std::int64_t> SortRowsByKeys(const double* data, std::int64_t rows,
                                         std::int64_t columns, std::int64_t keyCount,
                                         const std::int64_t* keys);

// Median of the absolute valid values with mask on over start..end times
// 1.4825796886582654. scratch, when given, holds end-start+1 doubles.
double RobustScaleMad(const double* valuesByEntry, double* scratch, std::int64_t start,
                      std::int64_t end, const std::int32_t* maskByEntry);
