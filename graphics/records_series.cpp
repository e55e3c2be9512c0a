// Series block records: series one after the other (37), entry by entry (38) and x-y
// points (36). The composition has mapped every value to a frame coordinate already; these
// handlers place entries in their slots and draw.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "graphics/player.h"

namespace {
// Entry slots of records 37 and 38: 90% of the width with 5% margins, the slot width
// halved with the entry count until at most 30000 slots remain.
struct EntrySlots {
    std::int64_t first = 0, count = 0;
    double width = 0;
    // last is inclusive, so first 1 and last 10 give 10 slots. A last below first gives a count of
    // 0 or less, and the width is then 0 instead of a division by zero.
    EntrySlots(std::int64_t f, std::int64_t last) : first(f), count(last - f + 1) {
        std::int64_t g = count;
        double h = 0.9;
        // Both are halved together, so the width stays close to 0.9 / count: 40000 entries end as
        // 0.45 / 20000, the same 0.0000225.
        while (g > 30000) {
            g /= 2;
            h /= 2;
        }
        width = g > 0 ? h / static_cast<double>(g) : 0;
    }
    // Slots are counted from first, and e is not checked against the range. With first 1 and last
    // 10, slot 1 runs from 0.05 to 0.14 and slot 10 ends at 0.95.
    double Left(std::int64_t e) const { return 0.05 + static_cast<double>(e - first) * width; }
    double Right(std::int64_t e) const { return Left(e) + width; }
    double Centre(std::int64_t e) const { return Left(e) + width / 2; }
};

// The size falls with the square root of the count, which bounds the area the symbols take
// together. The 3 / 256 cap holds up to 455 points; 10000 points give 1 / 400 = 0.0025.
double SmallSymbol(std::int64_t count) {
    return count <= 0 ? 3.0 / 256 : std::fmin(3.0 / 256, std::sqrt(1.0 / (16.0 * static_cast<double>(count))));
}

enum SeriesStyle { kLines = 1, kPolygon, kBars, kStacked, kOverlap, kHighLow, kSteps, kSymbols, kFilled, kFan, kDots, kSpikes };
// RecordXYBlock tests ranges of these codes: kXYBars to kXYSpikes carry a base value, kXYBars to
// kXYFilled use a fill style. The order therefore matters as much as the values.
enum XYStyle { kXYDots = 1, kXYSymbols, kXYLines, kXYBars, kXYPolygon, kXYFilled, kXYSpikes, kXYSteps, kXYNone };
}  // namespace

GraphPlayer::SeriesHeader GraphPlayer::ReadSeriesHeader() {
    SeriesHeader h;
    h.count = ReadShort();
    h.first = ReadInt();
    h.last = ReadInt();
    h.style = ReadShort();
    h.colour = PictureTag(ReadShort());
    h.option = ReadShort();
    h.base = ReadScaled();
    // A base below the frame is raised to its bottom edge, so bars and areas do not start outside
    // it.
    if (h.base < 0) h.base = 0;
    return h;
}

// After the header, each series has a style and a list of entry number and value pairs that a
// negative entry number ends. Entries left out of the list are missing values.
void GraphPlayer::RecordSeriesBlock() {
    const SeriesHeader header = ReadSeriesHeader();
    const int k = header.count, u = header.style, c = header.colour, option = header.option;
    const double b = header.base;
    const EntrySlots slots(header.first, header.last);
    const std::int64_t F = slots.count;
    // Symbols go on entries whose number divides by mark, which keeps them to about 42: 100
    // entries give mark 3, and fewer than 42 entries give mark 1.
    const std::int64_t mark = F > 0 ? F / 42 + 1 : 1;
    if (u == kSymbols) SetSymbolSize(3.0 / 256);
    if (u == kDots) SetSymbolSize(F == 0 ? 3.0 / 256 : SmallSymbol(F));
    double w = slots.width, g = 0, d = 0;
    bool touching = false;
    if (u == kBars || u == kOverlap || u == kSpikes) {
        // Below 21 entries, or with an option other than 0 and 2, the bars use the middle 80% of
        // the slot. Otherwise they fill it and touch those of the next entry.
        if (F < 21 || (option != 0 && option != 2)) {
            g = 0.1 * w;
            w *= 0.8;
        } else {
            touching = true;
        }
        if (k > 1 && u == kOverlap) {
            // w is the step between series and d the width of a bar. Three series sharing 0.8 of a
            // slot get w = 0.2 and d = 0.4: bars at 0 to 0.4, 0.2 to 0.6 and 0.4 to 0.8.
            w /= k + 1;
            d = 2 * w;
        } else {
            if (k > 1) w /= k;
            d = w;
        }
    }
    for (int i = 0; i < k && !AtEnd(); ++i) {
        const int style = ReadShort();
        auto select = [&] {
            if (u == kPolygon || u == kBars || u == kOverlap || u == kFilled)
                SelectFillStyle(style, c);
            else if (u == kSymbols)
                SelectSymbol(style, c, 0);
            else if (u == kDots)
                SelectSymbol(style, c, 1);
            else
                SelectLineStyle(style, c, u == kSpikes ? 1 : 0);
        };
        select();
        bool have = false;
        std::int64_t prevE = 0;
        GPoint prev;
        for (;;) {
            const std::int32_t e = ReadInt();
            if (AtEnd() || e < 0) break;
            const double y = ReadCoord();
            if (AtEnd()) break;
            const GPoint p{slots.Centre(e), y};
            // Entry 5 after entry 3 makes a gap, entry 4 after entry 3 does not.
            const bool gap = have && e > prevE + 1;
            switch (u) {
                case kLines:
                case kSymbols:
                    if (!have) {
                        MoveTo(p);
                    } else if (gap) {
                        // The path so far must be stroked before the style changes. The bridge
                        // over the missing entries is then drawn on its own, and select() brings
                        // back the series' style before the path restarts at p.
                        StrokePath();
                        SelectLineStyle(style, c, 2);
                        MoveTo(prev);
                        LineTo(p);
                        StrokePath();
                        select();
                        MoveTo(p);
                    } else {
                        LineTo(p);
                    }
                    if (u == kSymbols && e % mark == 0) {
                        // The symbol interrupts the path, so the line is stroked up to p first and
                        // resumed from p.
                        StrokePath();
                        DrawSymbol(p);
                        MoveTo(p);
                    }
                    break;
                case kPolygon:
                case kFilled:
                    // The area is built from one quadrilateral for each pair of adjacent entries,
                    // down to the base. A gap stays unfilled.
                    if (have && !gap) {
                        const GPoint q[4] = {prev, {prev.x, b}, {p.x, b}, p};
                        FillPolygon(q);
                    }
                    break;
                case kBars:
                case kOverlap: {
                    const double x0 = slots.Left(e) + i * w + g;
                    // When bars touch, the last series ends on the slot's own edge, so rounding in
                    // the sum of widths leaves no sliver there.
                    const double x1 = touching && i == k - 1 ? slots.Right(e) : x0 + d;
                    DrawRectangle({x0, b}, {x1, y}, 1);
                    break;
                }
                case kSteps:
                    // A step spans its entry's whole slot. Adjacent entries are joined by a riser
                    // at the left edge; after a gap the path restarts there without one.
                    if (!have) {
                        MoveTo({slots.Left(e), y});
                    } else if (gap) {
                        StrokePath();
                        MoveTo({slots.Left(e), y});
                    } else {
                        LineTo({slots.Left(e), y});
                    }
                    LineTo({slots.Right(e), y});
                    break;
                case kDots: DrawSymbol(p); break;
                case kSpikes: {
                    const double x = slots.Left(e) + (i + 0.5) * w + g;
                    Segment({x, b}, {x, y});
                    break;
                }
                default: break;
            }
            have = true;
            prevE = e;
            prev = p;
        }
        StrokePath();
    }
}

// After the header come k style codes, then for each entry from first to last a list of series
// index and value pairs ended by a negative index. An entry without values still needs that end
// mark.
void GraphPlayer::RecordEntryBlock() {
    constexpr int kMaxSeries = 20;
    const SeriesHeader header = ReadSeriesHeader();
    const int k = header.count, u = header.style, c = header.colour, option = header.option;
    const double b = header.base;
    const std::int64_t first = header.first, last = header.last;
    int styles[kMaxSeries] = {};
    for (int i = 0; i < k && !AtEnd(); ++i) {
        const int s = ReadShort();
        // Codes past the twentieth are read to keep the position but not stored; styleOf answers 0
        // for them.
        if (i < kMaxSeries) styles[i] = s;
    }
    const EntrySlots slots(first, last);
    const std::int64_t F = slots.count;
    if (u == kHighLow) {
        SelectSymbol(1, c, 1);
        SetSymbolSize(SmallSymbol(std::max<std::int64_t>(25, F)));
    }
    SelectLineStyle(0, 0, 0);
    double gap = 0.1 * slots.width, width = 0.8 * slots.width;
    bool touching = false;
    if (u == kStacked && !(F < 21 || (option != 0 && option != 2))) {
        gap = 0;
        width = slots.width;
        touching = true;
    }
    auto styleOf = [&](int index) { return index >= 0 && index < kMaxSeries ? styles[index] : 0; };
    // Fans keep each series' point at the previous entry that had values.
    GPoint prevPts[kMaxSeries], curPts[kMaxSeries];
    bool prevHas[kMaxSeries] = {}, curHas[kMaxSeries] = {};
    bool havePrev = false;
    for (std::int64_t e = first; e <= last && !AtEnd(); ++e) {
        std::vector<double> values;
        // Without this reset, a series that has no value here would lend the fan its point from an
        // earlier entry.
        std::fill(curHas, curHas + kMaxSeries, false);
        double level = b;
        bool down = false;
        const double x0 = slots.Left(e) + gap;
        const double x1 = touching ? slots.Right(e) : x0 + width;
        for (;;) {
            const int index = ReadShort();
            if (AtEnd() || index < 0) break;
            const double v = ReadCoord();
            if (AtEnd()) break;
            values.push_back(v);
            if (u == kStacked) {
                SelectFillStyle(styleOf(index), c);
                // Values are the tops of the pieces, not their heights. The first one below the
                // current level starts a second pile from the base: with base 0.5, the values 0.6,
                // 0.8, 0.4, 0.3 draw 0.5 to 0.6, 0.6 to 0.8, 0.5 to 0.4 and 0.4 to 0.3.
                if (!down && v < level) {
                    down = true;
                    level = b;
                }
                DrawRectangle({x0, level}, {x1, v}, 1);
                level = v;
            } else if (u == kHighLow) {
                if (values.size() > 1) Segment({x0, v}, {x0 + width, v});
            } else if (u == kFan && index < kMaxSeries) {
                curPts[index] = {slots.Centre(e), v};
                curHas[index] = true;
            }
        }
        // prevPts is left as it was, so a fan reaches across entries without values.
        if (values.empty()) continue;
        if (u == kHighLow) {
            const double hi = *std::max_element(values.begin(), values.end());
            const double lo = *std::min_element(values.begin(), values.end());
            const double mid = x0 + width / 2;
            if (values.size() > 1 && hi != lo) Segment({mid, lo}, {mid, hi});
            // Two values are both drawn as ticks. Otherwise the first is a symbol: 0.5, 0.7, 0.3
            // give a line from 0.3 to 0.7, ticks at both ends and a symbol at 0.5.
            if (values.size() == 2)
                Segment({x0, values[0]}, {x0 + width, values[0]});
            else
                DrawSymbol({mid, values[0]});
        } else if (u == kFan) {
            if (havePrev && k > 1) {
                const int bands = std::min(k, kMaxSeries) - 1;
                for (int j = 0; j < bands; ++j) {
                    if (!(prevHas[j] && prevHas[j + 1] && curHas[j] && curHas[j + 1])) continue;
                    // The shade depends on the band's distance from the middle, so the two halves
                    // mirror each other: k = 5 gives 1, 0, 0, 1 out of 2.
                    SelectAreaStyle(styles[0], c, std::abs((k - 2 * j - 2) / 2), k / 2);
                    const GPoint q[4] = {prevPts[j], prevPts[j + 1], curPts[j + 1], curPts[j]};
                    FillPolygon(q);
                }
            }
            std::copy(curPts, curPts + kMaxSeries, prevPts);
            std::copy(curHas, curHas + kMaxSeries, prevHas);
        }
        havePrev = true;
    }
}

void GraphPlayer::RecordXYBlock() {
    const int a = ReadShort();
    const int c = PictureTag(ReadShort());
    const std::int32_t n = ReadInt();
    const int series = ReadShort();
    double b = 0;
    // The base is present in the record for these styles alone; reading it for another would shift
    // all later reads.
    if (a >= kXYBars && a <= kXYSpikes) {
        b = ReadScaled();
        if (b < 0) b = 0;
    }
    if (a == kXYDots || a == kXYSymbols) SetSymbolSize(SmallSymbol(n));
    for (int s = 0; s < series && !AtEnd(); ++s) {
        const int style = ReadShort();
        if (a == kXYDots || a == kXYSymbols)
            SelectSymbol(style, c, a == kXYDots ? 1 : 0);
        else if (a >= kXYBars && a <= kXYFilled)
            SelectFillStyle(style, c);
        else
            SelectLineStyle(style, c, 0);
        bool have = false, anyBar = false;
        GPoint prev;
        double barLeft = 0, barRight = 0;
        for (;;) {
            const int marker = ReadShort();
            if (AtEnd() || marker == 0) break;
            // have and prev are kept, so a line or area runs on across the skipped place.
            if (marker == -1) continue;
            if (marker != 1) break;
            const GPoint p = ReadPoint();
            if (AtEnd()) break;
            switch (a) {
                case kXYDots:
                case kXYSymbols: DrawSymbol(p); break;
                case kXYLines:
                    if (have)
                        LineTo(p);
                    else
                        MoveTo(p);
                    break;
                case kXYBars:
                    if (have) {
                        // A bar ends halfway to the next point, so it is drawn one point late. For
                        // x at 0.2, 0.4 and 0.8 the first bar spans 0.1 to 0.3, mirroring its
                        // right half, and the second 0.3 to 0.6.
                        const double left = anyBar ? barRight : prev.x - (p.x - prev.x) / 2;
                        const double right = (prev.x + p.x) / 2;
                        DrawRectangle({left, b}, {right, prev.y}, 1);
                        barLeft = left;
                        barRight = right;
                        anyBar = true;
                    }
                    break;
                case kXYPolygon:
                case kXYFilled:
                    if (have) {
                        const GPoint q[4] = {prev, {prev.x, b}, {p.x, b}, p};
                        FillPolygon(q);
                    }
                    break;
                case kXYSpikes: Segment({p.x, b}, p); break;
                case kXYSteps:
                    if (have) {
                        LineTo({p.x, prev.y});
                        LineTo(p);
                    } else {
                        MoveTo(p);
                    }
                    break;
                default: break;
            }
            have = true;
            prev = p;
        }
        // The last bar extends past its point by half the width of the bar before it, in the
        // example to 0.8 + 0.3 / 2 = 0.95. A single point has no neighbour to set a width and
        // draws no bar.
        if (a == kXYBars && anyBar) DrawRectangle({barRight, b}, {prev.x + (barRight - barLeft) / 2, prev.y}, 1);
        StrokePath();
    }
}
