// The two views of the Series window's selected series that open report windows of their
// own: the covariance and correlation matrix over the series' common sample, and the data
// table of their values by date.
//
// The series are read on the interpreter's side (the Read functions, which may raise the
// series table's errors); the tables are then built from the copies on the GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "windows/quickviews.h"

// Moments of series over the entries of their common range that every one of them has.
struct SeriesCovariance {
    std::vector<std::string> names;
    std::vector<double> means;
    std::vector<double> packed;  // n(n+1)/2 covariances, the lower triangle by rows
    std::int64_t used = 0;       // the entries kept (the divisor)
};
// Engine side. The common range is narrowed by each series (within a SMPL range when one is
// in force, whose excluded entries are dropped: 511 for a reversed range then), and every
// entry at which a series has no value is dropped for all; the covariances divide by the
// count of entries kept. False, with nothing computed, when no entry is left.
bool ReadSeriesCovariance(const std::vector<std::int64_t>& numbers, SeriesCovariance& out);
// "Covariance\Correlation Matrix": a row and a column per series, covariances on and
// below the diagonal, correlations above (0 where a variance is 0).
QuickReport CovarianceReport(const SeriesCovariance& moments);

// A series over its defined range (first..last, kEmpty for a series without a value).
struct RangeSeries {
    std::string name;
    Entry first = kEmpty;
    Entry last = kEmpty;
    std::vector<double> values;  // entries first..last
};
// Engine side: the series by number, each over its defined range.
std::vector<RangeSeries> ReadRangeSeries(const std::vector<std::int64_t>& numbers);
// "Data View": an Entry column of date labels on the calendar, then a column per series,
// over the union of their ranges; cells outside a series' range stay empty. Null when a
// series has no value (or there is none).
QuickReport DataViewReport(const std::vector<RangeSeries>& series, const CalendarInfo& calendar);
inline constexpr const char* kNoDataToDisplay = "No data to display";
inline constexpr const char* kNoDataForCalculation = "No data for calculation";
