// Linear lag filters y(t) = sum over k of w(k) x(t - lag(k)): the record, its builders
// (difference operators, centred, Henderson, Spencer and one-sided averages, filters from a
// weight vector, an equation or the supplementary card), the strict and the tolerant
// appliers, the Hodrick-Prescott trend and fractional differencing.
//
// A positive lag reads the past, a negative one the future. Terms are kept in the order
// built and never merged. Output entry t needs input from t - highestLag to t - lowestLag.
#pragma once
#include <cstdint>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"

class EQUATION;
class MATRIX;

struct LagFilter {
    std::vector<Entry> lags;
    std::vector<double> weights;
    Entry highestLag = 0;
    Entry lowestLag = 0;

    std::int64_t Count() const { return static_cast<std::int64_t>(lags.size()); }
    // Appends a term and widens the lag bounds (the first term sets them).
    void Add(Entry lag, double weight);
};

// (1 - L)^d (1 - L^s)^sd: for i = 0..d (outer) and j = 0..sd (inner) the term i + j s with
// the product of the signed binomial coefficients.
LagFilter BuildDifferenceFilter(int d, int sd, int s);
// The centred convolution of an m1-term and an m2-term equal-weight average; of an odd
// and an even width the even one becomes a 2 x m average. Weights sum to 1.
LagFilter CentredMovingAverage(std::int64_t m1, std::int64_t m2);
// Henderson's n-term symmetric trend average.
LagFilter HendersonWeights(std::int64_t n);
// Spencer's 15- or 21-term average (any other n gives the 15-term one).
LagFilter SpencerWeights(std::int64_t n);
// k = max(width, 1) equal weights at lags 0..k-1.
LagFilter OneSidedAverage(std::int64_t width);
// Terms from a real vector: lag i weight v(i), or centred at lag 0 with v(i) at +i and -i;
// with unit, scaled to sum 1. Errors 615 (no vector) and 601 (no storage).
LagFilter FilterFromWeightVector(MATRIX* vector, const char* name, bool centred, bool unit);
// From an equation's coefficients (1 - sum a(k) L^k for an autoregression of its dependent
// variable), or without one from the supplementary card: the lags, then one weight per lag
// (1 at lag 0 put in front when every lag is positive). Errors 803, 804, 1224.
LagFilter BuildFilterWeights(const EQUATION* equation);

// Strict application over the range: y(t) is missing where the mask is off, where any term
// reads a missing value, or (panel calendar) a lag crosses into another individual. The
// caller narrows the range so that every read lies in x's storage.
void ApplyLagFilter(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                    const LagFilter& filter, const CalendarInfo* calendar);

// Treatment of the terms that cannot be used near the ends of the data.
enum class MissingTermMode : int { Drop = 1, Nearest = 2, Rescale = 3, MinimumRevision = 4 };
// Tolerant application: a term is usable when t - lag lies in the range, in t's
// individual, and x there is not missing; with some but not all usable the mode decides
// (ratio: R of the minimum-revision weights).
void ApplyFilterWithMissing(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                            const LagFilter& filter, const CalendarInfo* calendar, MissingTermMode mode, double ratio);

// The Hodrick-Prescott trend of x over the range with smoothing value lambda, as the first
// smoothed state of a two-state model (trend(t) = 2 trend(t-1) - trend(t-2) + shock,
// observed with noise of variance lambda) from a diffuse start; missing values inside the
// range are filled by the smoother. False when the range has fewer than three values.
bool HodrickPrescottFilter(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                           double lambda);

// x minus seasonal means (span s, positions from the range start) and, with trend, a
// linear trend, fitted by least squares over the range's entries with values.
void RemoveSeasonalMeans(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                         std::int64_t span, bool trend);

// (1 - L)^delta applied to the range: the convolution of the data with the weights of
// (1 - L)^delta through transforms of twice the covering power of two; entries before the
// range and masked or missing ones are taken as pad.
void FractionalDifference(const EntryArray<double>& x, const EntryArray<double>& y, const EntryRange& range,
                          double delta, double pad);
