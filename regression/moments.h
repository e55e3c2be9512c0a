// Moments of one series over an entry range: power sums (the total weight, the mean and
// central or raw moments, optionally weighted), the sums of the weights and the extremes.
//
// An entry counts when the range's mask is set there (or there is no mask) and the value
// is not missing. The range's WEIGHT array, when present, weights each entry.
#pragma once
#include <cstdint>

#include "core/entryarray.h"
#include "core/entryrange.h"

// out[0] = total weight, out[1] = (weighted) mean, out[k] = the k-th moment about the mean
// (centre set) or about zero, each divided by the total weight, for k = 2..order. With a
// total weight of 0 out[1] holds the unscaled sum (0). order is at least 1. Returns the
// number of entries that count.
std::int64_t SeriesPowerSums(const EntryArray<double>& data, const EntryRange& range, int order, bool centre,
                             double* out);
// out[0] = 0, out[1] = sum of the weights, out[2] = sum of their squares (each weight 1
// without weights). Returns the number of entries that count.
std::int64_t SumWeightsOverRange(const EntryArray<double>& data, const EntryRange& range, double* out);
// The smallest and largest value; false (outputs untouched) when no entry counts.
bool SeriesMinMax(const EntryArray<double>& data, const EntryRange& range, double* min, double* max);
