// Axis scaling: tick units of 1, 2 or 5 times a power of ten, the label format of an axis,
// and histogram counts over its intervals.
#pragma once
#include <cstdint>

struct AxisScale {
    double unit = 1.0;                   // tick unit: 1, 2 or 5 times a power of ten
    std::int64_t first = 0;              // lowest tick, in units
    std::int32_t unitsPerInterval = 1;   // interval = unitsPerInterval * unit
    std::int32_t intervals = 1;          // number of intervals
    double logBase = 1.0;                // above 1: a log axis (the ends are exponents)
    std::int32_t subdivisions = 5;       // minor ticks within an interval

    double LowEnd() const { return static_cast<double>(first) * unit; }
    double Interval() const { return unitsPerInterval * unit; }
    double HighEnd() const { return LowEnd() + intervals * Interval(); }
};

// Chooses the scale for data from low to high with between fewest and most intervals:
// each interval count in the bounds gives a candidate whose unit is the smallest of 1, 2, 5
// times a power of ten that covers the range; the candidate that covers the data most
// tightly wins (ties keep the first). Equal ends are first moved apart by 1 each way. With
// scale.logBase above 1 the ends are replaced by their logarithms, the units are whole and
// fewest becomes 1; a low end of 0 or less makes the axis linear (logBase 1). With
// integerOnly the unit is at least 1. Answers false (scale 0..1) for ends that are missing
// or too far apart to scale.
bool ChooseAxisScale(double low, double high, int fewest, int most, AxisScale& scale, bool integerOnly);

// One printf format for a double that shows the scale's low end, its first interval and its
// high end (buffer: at least 20 bytes). Values within 1e-10 of the interval count as 0; on a
// log axis the base is raised to them.
const char* AxisLabelFormat(const AxisScale& scale, char* buffer);

// Counts the valid values into the scale's intervals (counts: intervals entries, zeroed
// first) and returns the largest count. The high end goes into the last interval; values
// outside the scale's ends are not counted. On a log axis the values' logarithms are binned
// and values of 0 or less are not counted.
std::int64_t HistogramCounts(const AxisScale& scale, const double* values, std::int64_t count, std::int64_t* counts);
