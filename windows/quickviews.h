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

// Each graph in a graph window; the selected-series forms take the first series.
void ShowSelectedAutocorrelations(const std::vector<QuickSeries>& series);
void ShowSelectedFrequencyPlots(const std::vector<QuickSeries>& series);
void ShowSelectedBoxPlots(const std::vector<QuickSeries>& series);
void GraphSelectedSeries(const std::vector<QuickSeries>& series);
void ShowQuickGraph(QuickGraph graph);
