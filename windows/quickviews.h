// Quick views of series, without an instruction: the statistics tables of the View menu's
// Statistics command and its four graphs (time graph, histogram, box plots and
// autocorrelations). A series list hands over the selected series in list order; a series
// editor the one series it shows, over its range.
//
// The tables are built here and shown by whoever holds report windows; the graphs go to
// graph windows as every finished graph does (InstallGraphWindows). Both run on the GUI
// thread and never raise an error: what cannot be shown is an alert.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "graphics/picture.h"
#include "sources/category/axisscale.h"

class SPREADREPORT;

// A series as a list or an editor hands it over: name, values by entry from entry 0
// (missing values as the missing value) and, for the time graphs, its calendar.
struct QuickSeries {
    std::string name;
    std::vector<double> values;
    CalendarInfo calendar;
};

struct ReportDeleter {
    void operator()(SPREADREPORT* report) const;
};
using QuickReport = std::unique_ptr<SPREADREPORT, ReportDeleter>;

// "Descriptive Statistics": a row per series with a valid value (Series, Obs, Mean, Std
// Error (the standard deviation), Minimum, Maximum). Null for no series.
QuickReport DescriptiveStatisticsReport(const std::vector<QuickSeries>& series);
// "Statistics: name" of entries first..last of the values (indexed by entry): counts,
// mean, variance, the mean's t test, skewness (3 or more values), kurtosis and Jarque-Bera
// (4 or more) with their significance levels, the extremes.
QuickReport SeriesStatisticsReport(const char* name, const double* values, Entry first, Entry last);

// The graphs' pictures with their window titles; null (after an alert) when there is
// nothing to draw.
struct QuickGraph {
    std::unique_ptr<PictureMem> picture;
    std::string title;
};
// "Autocorrelations of name": min(entries / 6, 30) lags of the autocorrelations (lower
// half) and the partial autocorrelations (upper half) as bars, with two-standard-error bands.
QuickGraph AutocorrelationGraph(const double* values, Entry first, Entry last, const char* name);
// "Frequency Plot: name": counts of the valid values in k to 3k/2 intervals,
// k = max(6, sqrt(1.4 entries)); "No Data" without a valid value.
QuickGraph FrequencyPlot(const double* values, Entry first, Entry last, const char* name);
// "Box Plot": a box for each series side by side, on one value axis.
QuickGraph BoxPlots(const std::vector<QuickSeries>& series);
// "Time:name..": at most nine series as lines, each entry at its date on the first
// series' calendar; "Sorry.  I Can Graph At Most 9" for more, an alert for a calendar of
// another kind.
QuickGraph TimeSeriesGraph(const std::vector<QuickSeries>& series);
// "Graph: name": one series of an editor over first..last of its calendar.
QuickGraph SeriesGraph(const char* name, const double* values, Entry first, Entry last, const CalendarInfo& calendar);

// What the graphs are drawn from.
// Lags of the autocorrelation graph of that many entries: min(entries / 6, 30).
int AutocorrelationLags(Entry entries);
// Lags 0..K: autocorrelations r (r(0) = 1), partial autocorrelations p (p(0) = 1), the
// band of r (0 at lag 0, 2 / sqrt(n) at lag 1, then widening with the squares of the
// earlier r), and the count n of valid values. False when there is none.
struct CorrelationPanels {
    std::vector<double> r, p, band;
    std::int64_t n = 0;
};
bool CorrelationPanelsOf(const double* values, Entry first, Entry last, CorrelationPanels& out);
// The fewest intervals of a histogram of that many entries: max(6, sqrt(1.4 entries)).
int HistogramFewestIntervals(Entry entries);
// The histogram's intervals over the valid values' range (from the fewest to 3/2 of
// them) and the count of each; false when there is no valid value.
bool FrequencyBinsOf(const double* values, Entry first, Entry last, AxisScale& bins, std::vector<std::int64_t>& counts);
// The space left on each side of a box inside its slot of 1 / count of the width.
double BoxPlotMargin(std::size_t count);
// The series of a time graph on the first series' calendar, re-based so that the earliest
// entry is entry 1: values[i] holds series i over entries 1..span, missing where it has
// none. Empty, with the reason, when a calendar is of another kind.
struct CommonCalendar {
    CalendarInfo calendar;
    Entry span = 0;
    std::vector<std::vector<double>> values;
};
std::string PutOnFirstCalendar(const std::vector<QuickSeries>& series, CommonCalendar& out);

// Each graph in a graph window; the selected-series forms take the first series.
void ShowSelectedAutocorrelations(const std::vector<QuickSeries>& series);
void ShowSelectedFrequencyPlots(const std::vector<QuickSeries>& series);
void ShowSelectedBoxPlots(const std::vector<QuickSeries>& series);
void GraphSelectedSeries(const std::vector<QuickSeries>& series);
void ShowQuickGraph(QuickGraph graph);
