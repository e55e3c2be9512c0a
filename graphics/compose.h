// The composition writers the graph instructions share: value ranges and value axes, the
// series blocks, headers and axis titles, the key, the date axis, shading and grid lines,
// and reference lines. They turn data into picture code through a recorder; the player
// draws what they record.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "graphics/recorder.h"
#include "graphics/transform.h"
#include "sources/category/axisscale.h"

class SERIES;

// Font roles of the graph settings (their first nine words).
enum GraphFontRole {
    kFontHeader = 0,
    kFontSubheader,
    kFontHorizontalTitle,
    kFontVerticalTitle,
    kFontAxisLabels,
    kFontMonthLabels,
    kFontKeyLabels,
    kFontMatrixLabels,
    kFontFooter,
};
int GraphSettingFont(GraphFontRole role);

// One series of a block: its values and the first and last entry of its own range.
struct GraphSeriesRecord {
    const SERIES* series = nullptr;
    Entry first = 0, last = -1;
    // Without a series: the values of entries first..last.
    const double* values = nullptr;
};

// A block of series drawn by one series-block record.
struct GraphSeriesBlock {
    int colour = 1;
    std::int64_t count = 0;
    Entry first = 0, last = -1;
    const std::vector<std::int32_t>* mask = nullptr;  // by entry offset from first; 0 leaves out
    std::vector<int> styles;
    std::vector<GraphSeriesRecord> records;
    AxisMap map;
    int styleCode = 1;
    int option = 2;
    // x-y blocks: the y series (records holds the x series) and the horizontal map.
    std::vector<GraphSeriesRecord> yRecords;
    AxisMap xMap;

    // The value usable at entry t of series i, or false.
    bool Usable(std::int64_t i, Entry t, double& value) const;
    // The smallest and largest usable value (stacked blocks: the sums of the negative and
    // of the positive values at each entry). False, with 0 and 0, when nothing counted.
    bool ValueRange(double& low, double& high) const;
};

// The position of a value through the map, clamped to its frame range.
double MapPosition(double value, const AxisMap& map);

// The x and y ranges of an x-y block; with bars the x range is widened by half a step
// between observations at each end. False unless both an x and a y value were found.
bool ScatterValueRanges(const GraphSeriesBlock& block, double& xLow, double& xHigh, double& yLow, double& yHigh,
                        bool bars);
// Record 36 of an x-y block.
void EmitScatterBlock(GraphRecorder& r, const GraphSeriesBlock& block);
// Lines across the frame at the values (vertical lines with the vertical flag).
void EmitReferenceLines(GraphRecorder& r, bool vertical, const double* values, std::int64_t count, const AxisMap& map);
// Bands between the two values of each row of a two-column array (column after column).
void EmitShadeBands(GraphRecorder& r, bool vertical, const double* values, std::int64_t rows, const AxisMap& map);
// The part of y = intercept + slope x inside the rectangle of the two maps' value ranges.
void EmitClippedLine(GraphRecorder& r, double intercept, double slope, const AxisMap& x, const AxisMap& y);

// One box of a box plot from its sorted values (smallest first) between left and right:
// quartile box, median, caps at the extremes, whiskers to the fences, symbols beyond.
void EmitBoxPlot(GraphRecorder& r, const std::vector<double>& sorted, double left, double right, const AxisMap& map);

// Records 37 and 38 of a block.
void EmitSeriesBlock(GraphRecorder& r, const GraphSeriesBlock& block);
void EmitSeriesBlock38(GraphRecorder& r, const GraphSeriesBlock& block);
// Labels attached to the lines of the block (label i names series i): each goes above or
// below its line where the line's band over a sliding window of entries leaves the most
// room to the neighbouring lines and the frame edges; a line with no room gets none.
void PlaceSeriesLabels(GraphRecorder& r, const GraphSeriesBlock& block, const std::vector<std::string>& labels);

// Chooses the tick scale of a value axis with fewest..most intervals, rounds low and high
// out to it and records the end labels (record 26) unless noRecord.
void EmitAxisEndLabels(GraphRecorder& r, double& low, double& high, AxisScale& scale, int fewest, int most,
                       bool noRecord, int side, int tickStyle, int wide, const char* format);
// Record 26 with the low and high end labels in the format.
void EmitEndLabelRecord(GraphRecorder& r, int side, int tickStyle, int wide, const char* format, double low,
                        double high);
// Records the value axis with its tick labels: 27 (placement 0) or 28.
void EmitTickAxis(GraphRecorder& r, const AxisScale& scale, int side, int placement, int tickStyle, int zeroLine,
                  const AxisMap* map, const char* format);

// Header, subheader and footer when given, then opcode 52.
void EmitHeaderTexts(GraphRecorder& r, const char* header, const char* subheader, const char* footer);
// The horizontal title and the vertical titles (left, right) when given.
void EmitAxisTitles(GraphRecorder& r, const char* horizontal, const char* left, const char* right, int side);
// The key: labels that are given and not blank, each with its style and sample kind.
void EmitKey(GraphRecorder& r, const std::vector<std::string>& labels, const std::vector<int>& styles, int colour,
             int position, int overlayEntries, int mainKind, int overlayKind, double height, double width, int box);
// The date axis of the entries first..last.
void EmitDateAxis(GraphRecorder& r, const CalendarInfo& calendar, int kind, Entry first, Entry last);
// The two halves of record 44 (after the caller's opcode 44): runs of entries whose value
// is on (neither 0 nor missing), then single entries. Arrays by offset from first.
void EmitShadeRuns(GraphRecorder& r, const std::vector<double>* values);
void EmitGridEntries(GraphRecorder& r, const std::vector<double>* values);
// A text stripped of blanks at both ends, cut to 255 characters.
std::string StripGraphText(const char* text);
