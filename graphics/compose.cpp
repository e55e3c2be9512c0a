/*
 * Turns series, axis scales, titles and keys into the records of a GraphRecorder. An Emit function
 * typically writes an opcode and then its operands in a fixed order, so whatever reads the records
 * depends on that order and on the end marks of the variable-length lists. Data values are tested
 * for use first and then mapped through an AxisMap to positions. ValueRange and ScatterValueRanges
 * find the limits of the data, while the later functions draw box plots and find free room for
 * labels beside the lines.
 */
#include "graphics/compose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

#include "core/missing.h"
#include "core/series.h"
#include "eval/fn_objects.h"
#include "graphics/picture_code.h"
#include "numeric/fractiles.h"

// The font is held in the low 16 bits of the setting; the higher bits are dropped here.
int GraphSettingFont(GraphFontRole role) { return static_cast<int>(GraphSettings()[role] & 0xFFFF); }

// Three offsets are in play: a raw values array counts from the record's first entry, the mask
// counts from the block's first entry, and the series storage takes the entry number itself. With
// a block starting at 10, entry 12 is tested against mask[2]. An entry beyond the end of the mask
// counts as masked out. The value argument may be overwritten even when the result is false, so
// callers must test the result before using it.
bool GraphSeriesBlock::Usable(std::int64_t i, Entry t, double& value) const {
    const GraphSeriesRecord& s = records[static_cast<std::size_t>(i)];
    if ((!s.series && !s.values) || t < s.first || t > s.last) return false;
    if (mask && (t - first < 0 || t - first >= static_cast<Entry>(mask->size()) || !(*mask)[t - first])) return false;
    if (!s.series) {
        value = s.values[t - s.first];
        return IsValidValue(value);
    }
    if (s.series->IsMissingAt(t, 0)) return false;
    const double* v = s.series->Storage().at(t);
    if (!v || !IsValidValue(*v)) return false;
    value = *v;
    return true;
}

// For the stacked style the positive and negative values of an entry are summed apart, because
// they pile up on opposite sides of zero: 3, 2 and -1 at one entry give a high of 5 and a low of
// -1. As low and high start at 0 there, zero is always within a stacked range. In the other styles
// the first usable value starts the range, so zero is not forced in, and a block without usable
// values gives 0, 0 and false.
bool GraphSeriesBlock::ValueRange(double& low, double& high) const {
    bool any = false;
    const bool stacked = styleCode == 4;
    low = high = 0;
    for (Entry t = first; t <= last; ++t) {
        double positive = 0, negative = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            double v;
            if (!Usable(i, t, v)) continue;
            if (stacked) {
                (v > 0 ? positive : negative) += v;
            } else if (!any) {
                low = high = v;
                any = true;
            } else {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        if (stacked) {
            low = std::min(low, negative);
            high = std::max(high, positive);
            any = true;
        }
    }
    if (!any) low = high = 0;
    return any;
}

double MapPosition(double value, const AxisMap& map) { return AxisMapValue(value, map); }

namespace {
// The last operand is the position of the zero line, or -1 when zero lies outside the axis and
// there is no such position.
void EmitBlockHeader(GraphRecorder& r, int opcode, const GraphSeriesBlock& b) {
    r.EmitByte(opcode);
    r.EmitShort(static_cast<int>(b.count));
    r.EmitInt(static_cast<std::int32_t>(b.first));
    r.EmitInt(static_cast<std::int32_t>(b.last));
    r.EmitShort(b.styleCode);
    r.EmitShort(b.colour);
    r.EmitShort(b.option);
    const bool zeroInside = b.map.valueMin <= 0 && b.map.valueMax >= 0;
    r.EmitScaled(zeroInside ? MapPosition(0, b.map) : -1);
}
// A series without a style of its own takes its number counted from 1, so the third one gets style
// 3.
int StyleOf(const GraphSeriesBlock& b, std::int64_t i) {
    return i < static_cast<std::int64_t>(b.styles.size()) ? b.styles[static_cast<std::size_t>(i)] : static_cast<int>(i + 1);
}
}  // namespace

// Writes the block series by series: the style, then pairs of entry and position, then -1.
// Unusable entries are left out without a mark, so a gap shows only as a jump in the entry
// numbers.
void EmitSeriesBlock(GraphRecorder& r, const GraphSeriesBlock& b) {
    EmitBlockHeader(r, kOpSeriesBlock, b);
    for (std::int64_t i = 0; i < b.count; ++i) {
        r.EmitShort(StyleOf(b, i));
        for (Entry t = b.first; t <= b.last; ++t) {
            double v;
            if (!b.Usable(i, t, v)) continue;
            r.EmitInt(static_cast<std::int32_t>(t));
            r.EmitCoord(MapPosition(v, b.map));
        }
        r.EmitInt(-1);
    }
}

// Writes the same data entry by entry: all the styles come first, then for each entry the pairs of
// series index and position, closed by -1. An entry with no usable value still gets its -1, which
// keeps the reader in step with the entries.
void EmitSeriesBlock38(GraphRecorder& r, const GraphSeriesBlock& b) {
    EmitBlockHeader(r, kOpEntryBlock, b);
    for (std::int64_t i = 0; i < b.count; ++i) r.EmitShort(StyleOf(b, i));
    for (Entry t = b.first; t <= b.last; ++t) {
        double positive = 0, negative = 0;
        for (std::int64_t i = 0; i < b.count; ++i) {
            double v;
            if (!b.Usable(i, t, v)) continue;
            // A stacked value is replaced by the running sum of its sign, so each position is the
            // outer end of its piece: 3, 2 and -1 are written as the positions of 3, 5 and -1.
            // ValueRange sums in the same way, so the limits it finds cover these sums.
            if (b.styleCode == 4) v = (v > 0 ? positive : negative) += v;
            r.EmitShort(static_cast<int>(i));
            r.EmitCoord(MapPosition(v, b.map));
        }
        r.EmitShort(-1);
    }
}

// Null gives an empty text, which lets callers pass absent titles straight through. Spaces are
// removed at both ends before the cut to 255 bytes, so leading blanks don't use up that length.
std::string StripGraphText(const char* text) {
    if (!text) return {};
    const char* p = text;
    while (*p == ' ') ++p;
    std::size_t n = std::strlen(p);
    while (n > 0 && p[n - 1] == ' ') --n;
    return std::string(p, std::min<std::size_t>(n, 255));
}

namespace {
// The format must take exactly one double. Padding from a field width is stripped again, and the
// buffer limits the text to 63 characters.
std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return StripGraphText(text);
}
}  // namespace

// The arguments low and high go in as the range for choosing the scale and come back as the ends
// of the chosen axis, even when noRecord suppresses the record. With first 3, unit 10 and four
// intervals of 10, they come back as 30 and 70.
void EmitAxisEndLabels(GraphRecorder& r, double& low, double& high, AxisScale& scale, int fewest, int most, bool noRecord,
                       int side, int tickStyle, int wide, const char* format) {
    ChooseAxisScale(low, high, fewest, most, scale, false);
    low = static_cast<double>(scale.first) * scale.unit;
    high = low + scale.intervals * scale.Interval();
    // Rounding can leave a tiny remainder where the axis should end at zero. It is cleared before
    // the power is taken, so a logarithmic axis then ends at exactly 1.
    if (std::fabs(high) <= 1e-12 * std::fabs(scale.Interval())) high = 0;
    if (scale.logBase > 1) {
        low = std::pow(scale.logBase, low);
        high = std::pow(scale.logBase, high);
    }
    char chosen[32];
    const char* f = format ? format : AxisLabelFormat(scale, chosen);
    if (!noRecord) EmitEndLabelRecord(r, side, tickStyle, wide, f, low, high);
}

void EmitEndLabelRecord(GraphRecorder& r, int side, int tickStyle, int wide, const char* format, double low,
                        double high) {
    r.EmitByte(kOpEndLabels);
    r.EmitFont(GraphSettingFont(kFontAxisLabels));
    r.EmitShort(side);
    r.EmitShort(tickStyle);
    r.EmitShort(wide);
    r.EmitText(Format(format, low).c_str());
    r.EmitText(Format(format, high).c_str());
}

// Placement 0 writes a vertical axis; other values write a horizontal one and are recorded with
// it. On a logarithmic scale low, high and the ticks are exponents, and only the printed labels
// are raised to the base. The interval count is written early because it tells how many tick
// labels follow: one more than the intervals.
void EmitTickAxis(GraphRecorder& r, const AxisScale& scale, int side, int placement, int tickStyle, int zeroLine,
                  const AxisMap* map, const char* format) {
    char chosen[32];
    const char* f = format ? format : AxisLabelFormat(scale, chosen);
    const double low = static_cast<double>(scale.first) * scale.unit;
    const double interval = scale.Interval();
    const double high = low + scale.intervals * interval;
    const bool log = scale.logBase > 1;
    auto shown = [&](double v) { return log ? std::pow(scale.logBase, v) : v; };
    if (placement == 0) {
        r.EmitByte(kOpVerticalAxis);
        r.EmitFont(GraphSettingFont(kFontAxisLabels));
    } else {
        r.EmitByte(kOpHorizontalAxis);
        r.EmitFont(GraphSettingFont(kFontAxisLabels));
        r.EmitShort(placement);
    }
    r.EmitShort(scale.intervals);
    r.EmitShort(side);
    r.EmitShort(tickStyle);
    r.EmitText(Format(f, shown(low)).c_str());
    r.EmitText(Format(f, shown(high)).c_str());
    // These two sides carry two more operands, the start of the axis and its length: an axis
    // mapped from 0.5 to 0.9 gives 0.5 and 0.4.
    if ((side == 201 || side == 202) && map) {
        r.EmitScaled(map->deviceMin);
        r.EmitScaled(map->deviceMax - map->deviceMin);
    }
    double t = low;
    for (int k = 0; k <= scale.intervals; ++k, t += interval) {
        // Repeated addition drifts: from -0.3 in steps of 0.1 the fourth tick comes out near 3e-17
        // instead of 0. A value that small beside the interval is taken as zero, so its label
        // prints cleanly.
        const double v = std::fabs(t) <= 1e-12 * std::fabs(interval) ? 0 : t;
        r.EmitText(Format(f, shown(v)).c_str());
    }
    // The zero line is wanted only strictly inside a linear axis; when zero is itself an end of
    // the axis, -1 is written.
    if (map && !log && low < 0 && high > 0) {
        r.EmitShort(zeroLine);
        r.EmitCoord(MapPosition(0, *map));
    } else {
        r.EmitShort(-1);
    }
}

// A null text is skipped altogether, whereas an empty one still gets its record. The end opcode is
// written in either case, so the reader can rely on it to close the block.
void EmitHeaderTexts(GraphRecorder& r, const char* header, const char* subheader, const char* footer) {
    const struct {
        const char* text;
        int opcode;
        GraphFontRole font;
    } texts[] = {{header, kOpHeader, kFontHeader}, {subheader, kOpSubheader, kFontSubheader}, {footer, kOpFooter, kFontFooter}};
    for (const auto& t : texts) {
        if (!t.text) continue;
        r.EmitByte(t.opcode);
        r.EmitFont(GraphSettingFont(t.font));
        r.EmitText(StripGraphText(t.text).c_str());
        r.EmitByte(kOpApplyWindowScaled);
    }
    r.EmitByte(kOpHeaderBlockEnd);
}

void EmitAxisTitles(GraphRecorder& r, const char* horizontal, const char* left, const char* right, int side) {
    if (horizontal) {
        r.EmitByte(kOpHorizontalLabel);
        r.EmitFont(GraphSettingFont(kFontHorizontalTitle));
        r.EmitText(StripGraphText(horizontal).c_str());
        r.EmitByte(kOpApplyWindowScaled);
    }
    // Both vertical titles share one record, so when just one is given the other is written as an
    // empty text to keep the operands in place.
    if (left || right) {
        r.EmitByte(kOpVerticalLabels);
        r.EmitFont(GraphSettingFont(kFontVerticalTitle));
        r.EmitShort(side);
        r.EmitText(StripGraphText(left).c_str());
        r.EmitText(StripGraphText(right).c_str());
        r.EmitByte(kOpApplyWindowScaled);
    }
}

// Scales a fraction to 0..65535, cutting off the remainder: 0.5 gives 32767. The negated test also
// sends a NaN to 0, which keeps it away from the integer conversion.
static std::int32_t LimitWord(double v) {
    if (!(v > 0)) return 0;
    if (v > 1) return 65535;
    return static_cast<std::int32_t>(v * 65535);
}

void EmitKey(GraphRecorder& r, const std::vector<std::string>& labels, const std::vector<int>& styles, int colour,
             int position, int overlayEntries, int mainKind, int overlayKind, double height, double width, int box) {
    const int count = static_cast<int>(labels.size());
    // Blank labels are left out of the key, so they have to be counted before the entries are
    // written. The remaining ones keep their original index for the style and the kind: labels A,
    // blank and C without given styles write a count of 2 and styles 1 and 3. The last
    // overlayEntries labels, blanks included, belong to the overlay.
    int k = 0;
    for (const std::string& l : labels)
        if (!StripGraphText(l.c_str()).empty()) ++k;
    r.EmitByte(kOpKey);
    r.EmitFont(GraphSettingFont(kFontKeyLabels));
    r.EmitShort(k);
    r.EmitShort(position);
    r.EmitShort(colour);
    r.EmitShort(box);
    r.EmitInt(LimitWord(height));
    r.EmitInt(LimitWord(width));
    for (int i = 0; i < count; ++i) {
        const std::string label = StripGraphText(labels[static_cast<std::size_t>(i)].c_str());
        if (label.empty()) continue;
        r.EmitShort(i < static_cast<int>(styles.size()) ? styles[static_cast<std::size_t>(i)] : i + 1);
        r.EmitShort(i < count - overlayEntries ? mainKind : overlayKind);
        r.EmitText(label.c_str());
    }
}

// The calendar is written out field by field beside the entry range, so the record keeps the dates
// as they were at this moment, whatever happens to the calendar later.
void EmitDateAxis(GraphRecorder& r, const CalendarInfo& c, int kind, Entry first, Entry last) {
    r.EmitByte(kOpDateAxis);
    r.EmitFont(GraphSettingFont(kFontAxisLabels));
    r.EmitShort(kind);
    r.EmitInt(static_cast<std::int32_t>(first));
    r.EmitInt(static_cast<std::int32_t>(last));
    r.EmitInt(c.base);
    r.EmitShort(c.panelKind);
    r.EmitInt(c.entriesPerIndividual);
    r.EmitShort(c.type);
    r.EmitInt(c.frequency);
    r.EmitShort(c.labelWidth);
    r.EmitShort(c.startYear);
    r.EmitShort(c.startPeriod);
    r.EmitShort(c.startDay);
}

static bool On(const std::vector<double>& v, std::size_t i) { return IsValidValue(v[i]) && v[i] != 0; }

// Writes pairs of offsets, the start of a run and the one just past its end, closed by -1. The
// values 0, 1, 1, 0, 1 give 1, 3, 4, 5, -1; the 5 comes from closing a run that reaches the end.
// Missing values count as off.
void EmitShadeRuns(GraphRecorder& r, const std::vector<double>* values) {
    if (values) {
        bool inRun = false;
        for (std::size_t i = 0; i < values->size(); ++i) {
            if (On(*values, i) != inRun) {
                r.EmitInt(static_cast<std::int32_t>(i));
                inRun = !inRun;
            }
        }
        if (inRun) r.EmitInt(static_cast<std::int32_t>(values->size()));
    }
    r.EmitInt(-1);
}

// Lists each offset that is on by itself rather than as runs: 0, 1, 1, 0, 1 gives 1, 2, 4, -1.
void EmitGridEntries(GraphRecorder& r, const std::vector<double>* values) {
    if (values)
        for (std::size_t i = 0; i < values->size(); ++i)
            if (On(*values, i)) r.EmitInt(static_cast<std::int32_t>(i));
    r.EmitInt(-1);
}

namespace {
// A usable value of a record at entry t (its range, the block's mask, not missing).
bool UsableIn(const GraphSeriesBlock& b, const GraphSeriesRecord& s, Entry t, double& value) {
    // Only records with a series pass here; one that holds just a raw values array is refused,
    // unlike in Usable.
    if (!s.series || t < s.first || t > s.last) return false;
    if (b.mask && (t - b.first < 0 || t - b.first >= static_cast<Entry>(b.mask->size()) || !(*b.mask)[t - b.first])) return false;
    const double* v = s.series->Storage().at(t);
    if (!v || !IsValidValue(*v)) return false;
    value = *v;
    return true;
}
}  // namespace

// The two axes are ranged independently, so an x value counts even where its y value is missing
// and no point will be drawn. The result is true only when both axes have a usable value; an axis
// without one is set to 0, 0.
bool ScatterValueRanges(const GraphSeriesBlock& b, double& xLow, double& xHigh, double& yLow, double& yHigh, bool bars) {
    bool anyX = false, anyY = false;
    Entry widest = 0;
    for (std::int64_t i = 0; i < b.count; ++i) {
        const GraphSeriesRecord& x = b.records[static_cast<std::size_t>(i)];
        const GraphSeriesRecord& y = b.yRecords[static_cast<std::size_t>(i)];
        widest = std::max(widest, x.last - x.first + 1);
        for (Entry t = x.first; t <= x.last; ++t) {
            double v;
            if (!UsableIn(b, x, t, v)) continue;
            xLow = anyX ? std::min(xLow, v) : v;
            xHigh = anyX ? std::max(xHigh, v) : v;
            anyX = true;
        }
        for (Entry t = y.first; t <= y.last; ++t) {
            double v;
            if (!UsableIn(b, y, t, v)) continue;
            yLow = anyY ? std::min(yLow, v) : v;
            yHigh = anyY ? std::max(yHigh, v) : v;
            anyY = true;
        }
    }
    if (!anyX) xLow = xHigh = 0;
    if (!anyY) yLow = yHigh = 0;
    // Bars are centred on their x values, so half a spacing is added at each end. With x from 0 to
    // 10 and 6 entries, half is 1 and the range becomes -1 to 11. A single entry has no spacing
    // and would divide by zero.
    if (bars && widest > 1) {
        const double half = (xHigh - xLow) / 2 / static_cast<double>(widest - 1);
        xLow -= half;
        xHigh += half;
    }
    return anyX && anyY;
}

// Each entry of the block writes something here: 1 with both positions, or -1 for a gap, and 0
// ends the series. A point needs x and y usable at the same entry; x goes through xMap and y
// through map.
void EmitScatterBlock(GraphRecorder& r, const GraphSeriesBlock& b) {
    r.EmitByte(kOpXYBlock);
    r.EmitShort(b.styleCode);
    r.EmitShort(b.colour);
    r.EmitInt(static_cast<std::int32_t>(b.last - b.first + 1));
    r.EmitShort(static_cast<int>(b.count));
    if (b.styleCode >= 4 && b.styleCode <= 7) {
        const bool zeroInside = b.map.valueMin <= 0 && b.map.valueMax >= 0;
        r.EmitScaled(zeroInside ? MapPosition(0, b.map) : -1);
    }
    for (std::int64_t i = 0; i < b.count; ++i) {
        r.EmitShort(StyleOf(b, i));
        const GraphSeriesRecord& x = b.records[static_cast<std::size_t>(i)];
        const GraphSeriesRecord& y = b.yRecords[static_cast<std::size_t>(i)];
        for (Entry t = b.first; t <= b.last; ++t) {
            double xv, yv;
            if (UsableIn(b, x, t, xv) && UsableIn(b, y, t, yv)) {
                r.EmitShort(1);
                r.EmitCoord(MapPosition(xv, b.xMap));
                r.EmitCoord(MapPosition(yv, b.map));
            } else {
                r.EmitShort(-1);
            }
        }
        r.EmitShort(0);
    }
}

void EmitReferenceLines(GraphRecorder& r, bool vertical, const double* values, std::int64_t count, const AxisMap& map) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (!IsValidValue(values[i])) continue;
        const double p = MapPosition(values[i], map);
        if (vertical)
            r.EmitLine(p, 0, p, 1);
        else
            r.EmitLine(0, p, 1, p);
    }
}

// The array holds all the starts followed by all the ends, so with 3 rows band 1 runs from
// values[1] to values[4].
void EmitShadeBands(GraphRecorder& r, bool vertical, const double* values, std::int64_t rows, const AxisMap& map) {
    for (std::int64_t i = 0; i < rows; ++i) {
        const double p = MapPosition(values[i], map), q = MapPosition(values[rows + i], map);
        if (vertical)
            r.EmitFilledBox(p, 0, q, 1);
        else
            r.EmitFilledBox(0, p, 1, q);
    }
}

// Cuts the line y = a + b * x to the axis rectangle. It starts with the points at both x limits
// and moves one that is too high or too low along the line to the limit it crosses. With a 0, b 2
// and both axes from 0 to 10, the right end moves from (10, 20) to (5, 10). A level line is tested
// apart, as the crossings divide by b.
void EmitClippedLine(GraphRecorder& r, double a, double b, const AxisMap& x, const AxisMap& y) {
    const double xlo = x.valueMin, xhi = x.valueMax, ylo = y.valueMin, yhi = y.valueMax;
    double x0 = xlo, y0 = a + b * xlo, x1 = xhi, y1 = a + b * xhi;
    if (b != 0) {
        if (y0 < ylo) x0 = (ylo - a) / b, y0 = ylo;
        else if (y0 > yhi) x0 = (yhi - a) / b, y0 = yhi;
        if (y1 > yhi) x1 = (yhi - a) / b, y1 = yhi;
        else if (y1 < ylo) x1 = (ylo - a) / b, y1 = ylo;
        // A start pushed left of the axis means that the line is already leaving the rectangle
        // there; the later test catches crossings beyond the other limits.
        if (x0 < xlo) return;
    } else if (a < ylo || a > yhi) {
        return;
    }
    if (x0 > xhi || x1 < xlo) return;
    r.EmitLine(MapPosition(x0, x), MapPosition(y0, y), MapPosition(x1, x), MapPosition(y1, y));
}

// The values must be in ascending order and there must be at least one, since the ends of the
// vector are taken as the extremes. The box spans the quartiles with a line at the median.
void EmitBoxPlot(GraphRecorder& r, const std::vector<double>& sorted, double left, double right, const AxisMap& map) {
    const std::int64_t n = static_cast<std::int64_t>(sorted.size());
    std::vector<const double*> pointers;
    for (const double& v : sorted) pointers.push_back(&v);
    r.EmitByte(kOpSymbolScale);
    r.EmitShort(0);
    const double m = FractileSorted(pointers.data(), n, 0.5);
    const double q3 = FractileSorted(pointers.data(), n, 0.75);
    const double q1 = FractileSorted(pointers.data(), n, 0.25);
    // The fences lie one and a half box lengths beyond the quartiles: quartiles 10 and 20 give -5
    // and 35.
    const double s = 1.5 * (q3 - q1);
    const double lowerFence = q1 - s, upperFence = q3 + s;
    auto at = [&](double v) { return MapPosition(v, map); };
    const double c = (left + right) / 2;
    // The caps cover the middle quarter of the box width: a box from 0 to 8 has caps from 3 to 5.
    const double capLeft = (3 * right + 5 * left) / 8, capRight = (5 * right + 3 * left) / 8;
    r.EmitByte(kOpLineWidth);
    r.EmitShort(1);
    r.EmitOutline(at(q3), left, at(q1), right);
    r.EmitSegment(left, at(m), right, at(m));
    r.EmitSegment(capLeft, at(sorted[n - 1]), capRight, at(sorted[n - 1]));
    r.EmitSegment(capLeft, at(sorted[0]), capRight, at(sorted[0]));
    for (std::int64_t k = 1; k < n; ++k) {
        const double v = sorted[k];
        // Ascending order puts all later values above this fence too, so the walk can stop here;
        // the values passed before it were drawn as symbols. The second walk mirrors this from the
        // top.
        if (v >= lowerFence) {
            if (v < q1) r.EmitSegment(c, at(v), c, at(q1));
            break;
        }
        r.EmitByte(kOpSymbol);
        r.EmitPoint(c, at(v));
    }
    for (std::int64_t k = n - 2; k >= 1; --k) {
        const double v = sorted[k];
        if (v <= upperFence) {
            if (v > q3) r.EmitSegment(c, at(v), c, at(q3));
            break;
        }
        r.EmitByte(kOpSymbol);
        r.EmitPoint(c, at(v));
    }
}

namespace {

// The bands of one line: over the window of the last R entries, the highest and lowest
// position, and the room above and below it still left.
struct LabelBand {
    // All four are indexed by the offset from the block's first entry. The first window - 1
    // elements cover a shorter stretch, which is why PlaceSeriesLabels starts after them.
    std::vector<double> top, bottom, above, below;
};

LabelBand BandOf(const GraphSeriesBlock& b, std::int64_t i, std::int64_t n, std::int64_t window) {
    LabelBand band;
    band.top.assign(static_cast<std::size_t>(n), 0);
    band.bottom.assign(static_cast<std::size_t>(n), 0);
    std::vector<double> pos(static_cast<std::size_t>(n), 0);
    for (std::int64_t k = 0; k < n; ++k) {
        double v;
        if (b.Usable(i, b.first + k, v)) pos[static_cast<std::size_t>(k)] = MapPosition(v, b.map);
    }
    // Running extremes over the window, by queues of offsets whose positions decrease
    // (for the maximum) or increase (for the minimum).
    std::deque<std::int64_t> highs, lows;
    // The front of each queue is the extreme of the current window, and values that can no longer
    // become one are dropped from the back. With a window of 2 the positions 0.2, 0.5, 0.3, 0.1
    // give the tops 0.2, 0.5, 0.5, 0.3. The window moves by one, so at most one front expires in a
    // step.
    for (std::int64_t k = 0; k < n; ++k) {
        const double p = pos[static_cast<std::size_t>(k)];
        while (!highs.empty() && pos[static_cast<std::size_t>(highs.back())] <= p) highs.pop_back();
        while (!lows.empty() && pos[static_cast<std::size_t>(lows.back())] >= p) lows.pop_back();
        highs.push_back(k);
        lows.push_back(k);
        if (highs.front() <= k - window) highs.pop_front();
        if (lows.front() <= k - window) lows.pop_front();
        band.top[static_cast<std::size_t>(k)] = pos[static_cast<std::size_t>(highs.front())];
        band.bottom[static_cast<std::size_t>(k)] = pos[static_cast<std::size_t>(lows.front())];
    }
    for (std::int64_t k = 0; k < n; ++k) {
        band.above.push_back(1 - band.top[static_cast<std::size_t>(k)]);
        band.below.push_back(band.bottom[static_cast<std::size_t>(k)]);
    }
    return band;
}

}  // namespace

// Works in three passes: the band of each line, the room left to it by the other lines, and then
// the best spot for its label. Labels are matched to series by index, and surplus ones on either
// side are ignored.
void PlaceSeriesLabels(GraphRecorder& r, const GraphSeriesBlock& b, const std::vector<std::string>& labels) {
    const std::int64_t n = b.last - b.first + 1;
    if (n <= 0 || b.count <= 0) return;
    // A label is given about a twelfth of the entries: 48 entries make a window of 5, and the
    // search starts at offset 4.
    const std::int64_t window = n / 12 + 1;
    const std::int64_t from = window - 1;  // the first entry whose window is full
    std::vector<LabelBand> bands;
    for (std::int64_t i = 0; i < b.count; ++i) bands.push_back(BandOf(b, i, n, window));
    constexpr double kClose = 0.0625;
    for (std::size_t s = 0; s < bands.size(); ++s) {
        LabelBand& a = bands[s];
        for (std::size_t u = 0; u < bands.size(); ++u) {
            if (u == s) continue;
            const LabelBand& o = bands[u];
            for (std::int64_t k = from; k < n; ++k) {
                const auto j = static_cast<std::size_t>(k);
                const double topS = a.top[j], bottomS = a.bottom[j], topU = o.top[j], bottomU = o.bottom[j];
                double above, below;
                // A line wholly above limits the room above, and one wholly below limits the room
                // below. A band of 0.3 to 0.4 under one of 0.6 to 0.7 has 0.2 above and 0.3 below.
                // Where the bands overlap, a side has room only if this line sticks out there by
                // more than kClose.
                if (bottomU > topS) {
                    above = bottomU - topS;
                    below = bottomS;
                } else if (topU < bottomS) {
                    above = 1 - topS;
                    below = bottomS - topU;
                } else {
                    below = bottomS < bottomU - kClose ? std::min(bottomS, bottomU - bottomS) : 0;
                    above = topS > topU + kClose ? std::min(topS - topU, 1 - topS) : 0;
                }
                // Taking the minimum over all the other lines leaves the room up to the nearest
                // obstacle.
                a.above[j] = std::min(a.above[j], above);
                a.below[j] = std::min(a.below[j], below);
            }
        }
    }
    const double slot = 0.9 / static_cast<double>(n);
    constexpr double kGap = 0.008125;
    for (std::size_t s = 0; s < bands.size() && s < labels.size(); ++s) {
        const LabelBand& a = bands[s];
        double bestA = -1, bestB = -1, bestM = -1;
        std::int64_t atA = from, atB = from, atM = from;
        bool aboveAtM = false;
        for (std::int64_t k = from; k < n; ++k) {
            const auto j = static_cast<std::size_t>(k);
            // Three candidates are kept: most room above, most below, and the best of the smaller
            // side. Strict comparisons keep the earliest entry on a tie.
            const double up = a.above[j], down = a.below[j], m = std::min(up, down);
            if (up > bestA) bestA = up, atA = k;
            if (down > bestB) bestB = down, atB = k;
            if (m > bestM) bestM = m, atM = k, aboveAtM = up > m;
        }
        std::int64_t at;
        bool above;
        // A spot with room on both sides comes first, using its roomier side; next comes the side
        // with more room. A line with no room anywhere gets no label.
        if (bestM > 0)
            at = atM, above = aboveAtM;
        else if (bestA > bestB)
            at = atA, above = true;
        else if (bestB > 0)
            at = atB, above = false;
        else
            continue;
        std::string text = labels[s];
        const auto lead = text.find_first_not_of(' ');
        text = lead == std::string::npos ? "" : text.substr(lead, text.find_last_not_of(' ') - lead + 1);
        const auto j = static_cast<std::size_t>(at);
        r.EmitByte(kOpFreeText);
        r.EmitFont(GraphSettingFont(kFontKeyLabels));
        r.EmitShort(above ? 32 : 22);
        // The entries share the stretch from 0.05 to 0.95 and the label sits at the middle of its
        // slot: with 9 entries, offset 2 gives 0.3. The gap keeps the text off the line's extreme
        // within the window.
        r.EmitPoint(0.05 + (static_cast<double>(at) + 0.5) * slot, above ? a.top[j] + kGap : a.bottom[j] - kGap);
        r.EmitText(text.c_str());
    }
}
