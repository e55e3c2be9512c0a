// The graphs of the quick views: composed on a recorder of their own (a graph an
// instruction composes meanwhile on the interpreter thread is not touched), then shown
// as every finished graph is.
#include <algorithm>
#include <cmath>

#include "core/dates.h"
#include "core/missing.h"
#include "core/uicallbacks.h"
#include "graphics/compose.h"
#include "graphics/graph_page.h"
#include "graphics/picture_code.h"
#include "graphics/value_axis.h"
#include "numeric/fractiles.h"
#include "regression/moments.h"
#include "tsstats/autocorr.h"
#include "windows/graphwin.h"
#include "windows/quickviews.h"

namespace {

// Turns plain arrays of values into pictures for the quick views and passes them to the installed
// graph handler. Each graph function computes and checks its data first, returning an empty graph
// when nothing can be drawn. It then holds the GUI graph lock while it emits axes, window, frame
// and data blocks to a page of its own. The axis end labels come first, because the scale they
// fill is what the ticks are drawn from. Finished ends the recording and pairs the picture with
// its title, and ShowQuickGraph ignores a graph without a picture.
constexpr int kBarsStyle = 3;
constexpr int kLinesStyle = 1;
constexpr int kFullFrame = 1;
constexpr int kLeftSide = 1;
constexpr int kBelow = 1;
constexpr int kTicksOut = 1;
// Split value axes: the lower and the upper part of the frame.
constexpr int kLowerPart = 202;
constexpr int kUpperPart = 201;

// Without an installed alert callback the message is dropped, and the caller still returns its
// empty graph.
void Alert(const char* text) {
    if (UICallbacks().Alert) UICallbacks().Alert(text);
}

EntryRange RangeOf(Entry first, Entry last) {
    EntryRange range;
    range.start = first;
    range.end = last;
    return range;
}

// The pointer is moved to the value of entry first, since values is indexed from entry 0: entries
// 3..9 start at values[3]. The cast only satisfies the constructor's parameter type.
EntryArray<double> ByEntry(const double* values, Entry first, Entry last) {
    return EntryArray<double>(const_cast<double*>(values) + first, first, last);
}

// A free-size page, turned by nothing, inset as every quick graph is, without headers.
std::unique_ptr<GraphRecorder> QuickPage(bool headers = true) {
    auto r = CreateGraphRecorder(0, 0);
    r->EmitByte(kOpRotation);
    r->EmitShort(0);
    r->EmitFrame(0.95, 0, 0.025, 0, 0.9, 0.05);
    // The header codes are emitted with null texts; SeriesGraph is the one caller that leaves them
    // out.
    if (headers) EmitHeaderTexts(*r, nullptr, nullptr, nullptr);
    return r;
}

// The end code must be in the recorder before the picture is built from it. The recorder belongs
// to the calling graph function and goes away when that returns, while the picture leaves with the
// result.
QuickGraph Finished(GraphRecorder& r, std::string title) {
    r.EmitGraphEnd();
    return {std::make_unique<PictureMem>(r), std::move(title)};
}

// A block of series given by their values over entries first..last.
GraphSeriesBlock ValueBlock(const std::vector<const double*>& values, Entry first, Entry last, int styleCode,
                            std::vector<int> styles, const AxisMap& map) {
    GraphSeriesBlock b;
    b.colour = GraphColourDefault;
    b.count = static_cast<std::int64_t>(values.size());
    b.first = first;
    b.last = last;
    b.styleCode = styleCode;
    b.styles = std::move(styles);
    b.map = map;
    // Each pointer must address the value of entry first, not of entry 0, which is why SeriesGraph
    // passes values + first. No values are copied here, so the arrays have to live until the block
    // has been emitted.
    for (const double* v : values) b.records.push_back({nullptr, first, last, v});
    return b;
}

// The date axis of entries first..last with its ticks and labels, without shading or grid
// lines.
void DateAxis(GraphRecorder& r, const CalendarInfo& calendar, Entry first, Entry last) {
    EmitDateAxis(r, calendar, 1, first, last);
    r.EmitByte(kOpShading);
    EmitShadeRuns(r, nullptr);
    EmitGridEntries(r, nullptr);
}

void EmitWindowAndFrame(GraphRecorder& r) {
    r.EmitByte(kOpApplyWindow);
    r.EmitByte(kOpFrame);
    r.EmitShort(kFullFrame);
}

// A value axis from low to high (rounded out to its ticks) on the left, with its map
// over the whole height.
AxisMap ValueAxis(GraphRecorder& r, double low, double high, AxisScale& scale) {
    // Fills scale, which the callers then pass to EmitTickAxis, so this has to run before the
    // ticks are drawn. low and high are this function's own copies, and the caller's bounds stay
    // as they were.
    EmitAxisEndLabels(r, low, high, scale, 3, 9, false, kLeftSide, kTicksOut, 0, nullptr);
    AxisMap map;
    AxisMapInit(map, 0, 1, low, high, 0);
    return map;
}

// Whether a series' calendar can share the first series' one: the same panel kind (and,
// for panels, entries per individual or per day) and the same kind of calendar, unless
// both are undated.
bool SameCalendarKind(const CalendarInfo& a, const CalendarInfo& b) {
    if (a.panelKind != b.panelKind) return false;
    if (a.panelKind != kPanelNone && a.entriesPerIndividual != b.entriesPerIndividual) return false;
    // Undated and irregular calendars count as one kind here, so series of either sort can be
    // graphed together by entry number.
    const auto undated = [](const CalendarInfo& c) { return c.type == kCalUndated || c.type == kCalIrregular; };
    return a.type == b.type || (undated(a) && undated(b));
}

}  // namespace

// The division drops the remainder: 100 entries give 16 lags, 180 or more give 30, and fewer than
// 6 give 0, which leaves lag 0 alone in the graph.
int AutocorrelationLags(Entry entries) { return static_cast<int>(std::clamp<Entry>(entries / 6, 0, 30)); }

// Computes what both halves of the autocorrelation graph show. The lags follow from the number of
// entries, missing ones included, whereas the bands follow from the count n of valid values. The
// arrays may already be sized when the result is false, so callers must go by the result and not
// by their lengths.
bool CorrelationPanelsOf(const double* values, Entry first, Entry last, CorrelationPanels& out) {
    out = CorrelationPanels();
    if (!values || last < first) return false;
    const int lags = AutocorrelationLags(last - first + 1);
    const auto size = static_cast<std::size_t>(lags + 1);
    out.r.assign(size, 0.0);
    out.p.assign(size, 0.0);
    out.band.assign(size, 0.0);
    ComputeAutocorrelations(ByEntry(values, first, last), RangeOf(first, last), lags, true, out.r.data(), out.p.data(),
                            nullptr, false, &out.n);
    if (out.n < 1) return false;
    // Lag 0 is set to 1 by definition; its band keeps the 0 it was assigned above.
    out.r[0] = out.p[0] = 1;
    // Two standard errors of r(k) when the correlations from lag k on are 0.
    double squares = 0;
    for (std::size_t k = 1; k < size; ++k) {
        // The band is taken before r(k) joins the sum, so lag k depends on lags 1..k-1 only. With
        // n = 100 and r(1) = 0.5 the band is 2 * sqrt(1 / 100) = 0.2 at lag 1 and 2 * sqrt(1.5 /
        // 100), about 0.245, at lag 2.
        out.band[k] = 2 * std::sqrt((1 + 2 * squares) / static_cast<double>(out.n));
        squares += out.r[k] * out.r[k];
    }
    return true;
}

// Draws two panels over one lag axis, both on the value range -1 to 1. The data is checked before
// the lock is taken, so the alert is given without holding it.
QuickGraph AutocorrelationGraph(const double* values, Entry first, Entry last, const char* name) {
    CorrelationPanels c;
    if (!CorrelationPanelsOf(values, first, last, c)) {
        Alert("No Data");
        return {};
    }
    const int lags = static_cast<int>(c.r.size()) - 1;
    std::vector<double> lower(c.band.size());
    for (std::size_t k = 0; k < c.band.size(); ++k) lower[k] = -c.band[k];
    // The partial correlations' bands are those of lag 1 throughout.
    const double firstBand = 2 / std::sqrt(static_cast<double>(c.n));
    const std::vector<double> partialUpper(c.band.size(), firstBand), partialLower(c.band.size(), -firstBand);

    auto hold = GuiGraphLock();
    auto page = QuickPage();
    GraphRecorder& g = *page;
    double low = -1, high = 1;
    AxisScale scale;
    char format[32];
    // Room for the labels of both parts: the lower on the left, the upper on the right.
    EmitAxisEndLabels(g, low, high, scale, 4, 5, false, kLowerPart, kTicksOut, 0, nullptr);
    EmitEndLabelRecord(g, kUpperPart, kTicksOut, 0, AxisLabelFormat(scale, format), low, high);
    // The horizontal axis numbers the lags.
    CalendarInfo lagAxis;
    lagAxis.type = kCalIrregular;
    lagAxis.base = 0;
    lagAxis.startYear = 0;
    DateAxis(g, lagAxis, 0, lags);
    AxisMap lowerHalf, upperHalf;
    // Both maps cover the same values but different halves of the height, so with the range -1 to
    // 1 the zero lines lie at a quarter and at three quarters.
    AxisMapInit(lowerHalf, 0, 0.5, low, high, 0);
    AxisMapInit(upperHalf, 0.5, 1, low, high, 0);
    EmitTickAxis(g, scale, kLowerPart, 0, kTicksOut, 1, &lowerHalf, nullptr);
    EmitTickAxis(g, scale, kUpperPart, 0, kTicksOut, 1, &upperHalf, nullptr);
    EmitWindowAndFrame(g);
    // The panels hold references, so the vectors and maps they name must outlive the loop below.
    const struct {
        const std::vector<double>& values;
        const std::vector<double>& upper;
        const std::vector<double>& lower;
        const AxisMap& map;
    } panels[] = {{c.r, c.band, lower, lowerHalf}, {c.p, partialUpper, partialLower, upperHalf}};
    for (const auto& panel : panels) {
        // The blocks run over entries 0..lags, so the bar of entry 0 is the fixed correlation of
        // 1. The bars are emitted before their two band lines.
        EmitSeriesBlock(g, ValueBlock({panel.values.data()}, 0, lags, kBarsStyle, {1}, panel.map));
        EmitSeriesBlock(g, ValueBlock({panel.upper.data(), panel.lower.data()}, 0, lags, kLinesStyle, {2, 2}, panel.map));
    }
    return Finished(g, std::string("Autocorrelations of ") + (name ? name : ""));
}

// The root is cut to a whole number: 100 entries give sqrt(140), about 11.8, hence 11, while 20
// entries give 5 and are raised to 6. A negative count is treated as 0, which keeps the root
// defined.
int HistogramFewestIntervals(Entry entries) {
    return std::max(6, static_cast<int>(std::sqrt(1.4 * static_cast<double>(std::max<Entry>(entries, 0)))));
}

// Takes the range of the valid values, lets ChooseAxisScale pick the intervals within it, and
// counts the values into them. When the result is false, bins and counts are left as the caller
// passed them.
bool FrequencyBinsOf(const double* values, Entry first, Entry last, AxisScale& bins, std::vector<std::int64_t>& counts) {
    double low = 0, high = 0;
    if (!values || last < first || !SeriesMinMax(ByEntry(values, first, last), RangeOf(first, last), &low, &high))
        return false;
    const Entry n = last - first + 1;
    const int k = HistogramFewestIntervals(n);
    bins = AxisScale();
    // For 100 entries the scale is asked for 11 to 16 intervals, as 11 * 3 / 2 is 16 in whole
    // numbers.
    ChooseAxisScale(low, high, k, k * 3 / 2, bins, false);
    // At least one count is kept, so FrequencyPlot can take the largest element without testing
    // for an empty vector.
    counts.assign(static_cast<std::size_t>(std::max(bins.intervals, 1)), 0);
    HistogramCounts(bins, values + first, n, counts.data());
    return true;
}

QuickGraph FrequencyPlot(const double* values, Entry first, Entry last, const char* name) {
    AxisScale bins;
    std::vector<std::int64_t> counts;
    if (!FrequencyBinsOf(values, first, last, bins, counts)) {
        Alert("No Data");
        return {};
    }
    const std::int64_t most = *std::max_element(counts.begin(), counts.end());
    // ValueBlock takes doubles, so the counts are converted; the copy has to last until the bars
    // are emitted.
    std::vector<double> heights(counts.begin(), counts.end());

    auto hold = GuiGraphLock();
    auto page = QuickPage();
    GraphRecorder& g = *page;
    AxisScale scale;
    // The value axis starts at 0 rather than at the smallest count, so the bar heights stay in
    // proportion to the counts.
    const AxisMap map = ValueAxis(g, 0, static_cast<double>(most), scale);
    // The bins are the entries of the block: their slots lie between the axis' ticks.
    EmitTickAxis(g, bins, kBelow, 2, kTicksOut, 0, nullptr, nullptr);
    EmitTickAxis(g, scale, kLeftSide, 0, kTicksOut, 0, &map, nullptr);
    g.EmitByte(kOpApplyWindow);
    EmitSeriesBlock(g, ValueBlock({heights.data()}, 0, static_cast<Entry>(heights.size()) - 1, kBarsStyle, {1}, map));
    // The frame follows the bars here, so EmitWindowAndFrame, which emits it together with the
    // window ahead of the data, does not fit.
    g.EmitByte(kOpFrame);
    g.EmitShort(kFullFrame);
    return Finished(g, std::string("Frequency Plot: ") + (name ? name : ""));
}

// Below four boxes each box is 2 / (count + 8) wide, so that a single one does not fill the page:
// one box takes 0.222 of the width with margins of 0.389. From four on a box takes two thirds of
// its slot. Both rules give 0.1667 at four boxes, so the width does not jump.
double BoxPlotMargin(std::size_t count) {
    const double slot = 1.0 / static_cast<double>(std::max<std::size_t>(count, 1));
    return count < 4 ? (slot - 2.0 / (static_cast<double>(count) + 8)) / 2 : slot / 6;
}

// Sorts the valid values of each series, finds the common range of all of them for the value axis,
// then draws one box per slot. An empty list returns without an alert, while series without a
// valid value between them give "No Data".
QuickGraph BoxPlots(const std::vector<QuickSeries>& series) {
    if (series.empty()) return {};
    const std::size_t count = series.size();
    std::vector<std::vector<double>> sorted(count);
    std::vector<std::string> names;
    double low = 0, high = 0;
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        const QuickSeries& s = series[i];
        // The name is kept even when the series turns out to have no valid value, so labels and
        // slots stay in step.
        names.push_back(s.name.substr(0, 32));
        const auto n = static_cast<std::int64_t>(s.values.size());
        std::int64_t valid = 0;
        const std::vector<const double*> order =
            n > 0 ? SortValidValues(s.values.data(), 0, n - 1, nullptr, true, nullptr, &valid) : std::vector<const double*>{};
        // The sort yields pointers in order, of which only the first valid ones are read. The
        // copies run in ascending order, so front and back below are the extremes.
        for (std::int64_t j = 0; j < valid; ++j) sorted[i].push_back(*order[static_cast<std::size_t>(j)]);
        if (sorted[i].empty()) continue;
        low = any ? std::min(low, sorted[i].front()) : sorted[i].front();
        high = any ? std::max(high, sorted[i].back()) : sorted[i].back();
        any = true;
    }
    if (!any) {
        Alert("No Data");
        return {};
    }

    auto hold = GuiGraphLock();
    auto page = QuickPage();
    GraphRecorder& g = *page;
    AxisScale scale;
    const AxisMap map = ValueAxis(g, low, high, scale);
    EmitLabelAxis(g, names, 3, kBelow, 0, 1, static_cast<int>(count));
    EmitTickAxis(g, scale, kLeftSide, 0, kTicksOut, 0, &map, nullptr);
    EmitWindowAndFrame(g);
    const double slot = 1.0 / static_cast<double>(count);
    const double margin = BoxPlotMargin(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!sorted[i].empty())
            EmitBoxPlot(g, sorted[i], static_cast<double>(i) * slot + margin, static_cast<double>(i + 1) * slot - margin, map);
    return Finished(g, "Box Plot");
}

// Works in two passes: the first maps every entry to the first calendar and finds the full span,
// the second places the values. The span must be known first, since a later series may begin
// before the first one does.
std::string PutOnFirstCalendar(const std::vector<QuickSeries>& series, CommonCalendar& out) {
    out = CommonCalendar();
    if (series.empty()) return {};
    const CalendarInfo& base = series.front().calendar;
    for (const QuickSeries& s : series)
        if (!SameCalendarKind(base, s.calendar))
            return "The calendar of " + s.name + " is not of the kind of " + series.front().name +
                   "'s: they cannot be graphed together";
    // Each entry goes to its date on the first series' calendar (entry 1 is values[0]).
    std::vector<std::vector<Entry>> at(series.size());
    Entry earliest = 0, latest = -1;
    bool any = false;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const QuickSeries& s = series[i];
        for (std::size_t j = 0; j < s.values.size(); ++j) {
            // The first series defines the calendar, so its entries keep their numbers; entries of
            // the others can come out at 0 or below.
            const Entry e = i == 0 ? static_cast<Entry>(j) + 1
                                   : MapEntryToCalendar(static_cast<Entry>(j) + 1, s.calendar, base, true);
            at[i].push_back(e);
            earliest = any ? std::min(earliest, e) : e;
            latest = any ? std::max(latest, e) : e;
            any = true;
        }
    }
    // Series without entries are no calendar conflict: the reason stays empty and span stays 0,
    // which TimeSeriesGraph reports as "No Data".
    if (!any) return {};
    // Entries 1..10 of the first series with another mapped to -2..5 give earliest = -2 and span =
    // 13, and the first series then begins at index 3. Missing values count towards the span as
    // well.
    out.span = latest - earliest + 1;
    // Where entries of a series meet at one date (a monthly series on a quarterly
    // calendar), the last of them is shown.
    out.values.assign(series.size(), std::vector<double>(static_cast<std::size_t>(out.span), MissingValue));
    for (std::size_t i = 0; i < series.size(); ++i)
        for (std::size_t j = 0; j < series[i].values.size(); ++j)
            if (IsValidValue(series[i].values[j]))
                out.values[i][static_cast<std::size_t>(at[i][j] - earliest)] = series[i].values[j];
    out.calendar = base;
    // The calendar is moved by the same offset as the values, so that entry 1 of the result
    // carries the date of index 0.
    CalendarShiftStart(out.calendar, earliest);
    return {};
}

QuickGraph TimeSeriesGraph(const std::vector<QuickSeries>& series) {
    if (series.empty()) return {};
    if (series.size() >= 10) {
        Alert("Sorry.  I Can Graph At Most 9");
        return {};
    }
    CommonCalendar common;
    const std::string problem = PutOnFirstCalendar(series, common);
    if (!problem.empty()) {
        Alert(problem.c_str());
        return {};
    }
    if (common.span < 1) {
        Alert("No Data");
        return {};
    }
    std::vector<const double*> columns;
    std::vector<int> styles;
    for (std::size_t i = 0; i < common.values.size(); ++i) {
        columns.push_back(common.values[i].data());
        // Style numbers start at 1, one per series, so the limit above keeps them within 1..9.
        styles.push_back(static_cast<int>(i) + 1);
    }
    const Entry span = common.span;
    const CalendarInfo& calendar = common.calendar;
    // The map is a placeholder: the value range is read from the block itself, and the real map is
    // set once the axis exists, before the block is emitted.
    GraphSeriesBlock block = ValueBlock(columns, 1, span, kLinesStyle, styles, AxisMap());
    double low = 0, high = 0;
    block.ValueRange(low, high);
    // The title names the last series in the list, with two dots when there are others.
    std::string title = "Time:" + series.back().name + (series.size() >= 2 ? ".." : "");
    title = title.substr(0, 60);

    auto hold = GuiGraphLock();
    auto page = QuickPage();
    GraphRecorder& g = *page;
    AxisScale scale;
    block.map = ValueAxis(g, low, high, scale);
    DateAxis(g, calendar, 1, span);
    EmitTickAxis(g, scale, kLeftSide, 0, kTicksOut, 0, &block.map, nullptr);
    EmitWindowAndFrame(g);
    EmitSeriesBlock(g, block);
    return Finished(g, title);
}

// Keeps the editor's own entry numbers first..last on the date axis, where TimeSeriesGraph
// renumbers from 1, so the calendar is used unshifted.
QuickGraph SeriesGraph(const char* name, const double* values, Entry first, Entry last, const CalendarInfo& calendar) {
    if (!values || last < first) {
        Alert("No Data");
        return {};
    }
    GraphSeriesBlock block = ValueBlock({values + first}, first, last, kLinesStyle, {1}, AxisMap());
    double low = 0, high = 0;
    block.ValueRange(low, high);

    auto hold = GuiGraphLock();
    auto page = QuickPage(false);
    GraphRecorder& g = *page;
    AxisScale scale;
    block.map = ValueAxis(g, low, high, scale);
    DateAxis(g, calendar, first, last);
    EmitTickAxis(g, scale, kLeftSide, 0, kTicksOut, 0, &block.map, nullptr);
    EmitWindowAndFrame(g);
    EmitSeriesBlock(g, block);
    return Finished(g, std::string("Graph: ") + (name ? name : ""));
}

// The picture is moved to the handler, which owns it from then on. Without a handler the graph is
// simply discarded.
void ShowQuickGraph(QuickGraph graph) {
    if (graph.picture && GraphFinished) GraphFinished(std::move(graph.picture), graph.title);
}

void ShowSelectedAutocorrelations(const std::vector<QuickSeries>& series) {
    if (series.empty()) return;
    const QuickSeries& s = series.front();
    // A series without values gives last = -1, below first, which the graph function answers with
    // "No Data".
    ShowQuickGraph(AutocorrelationGraph(s.values.data(), 0, static_cast<Entry>(s.values.size()) - 1, s.name.c_str()));
}

void ShowSelectedFrequencyPlots(const std::vector<QuickSeries>& series) {
    if (series.empty()) return;
    const QuickSeries& s = series.front();
    ShowQuickGraph(FrequencyPlot(s.values.data(), 0, static_cast<Entry>(s.values.size()) - 1, s.name.c_str()));
}

void ShowSelectedBoxPlots(const std::vector<QuickSeries>& series) { ShowQuickGraph(BoxPlots(series)); }

void GraphSelectedSeries(const std::vector<QuickSeries>& series) { ShowQuickGraph(TimeSeriesGraph(series)); }
