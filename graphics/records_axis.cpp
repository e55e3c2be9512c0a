// Axis records: end-label room (26), tick axes (27, 28), axes with labels at given
// positions (53, 54) and the category axis with staggered labels (42).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "graphics/player.h"

namespace {
// Plays the axis records of a picture: reads their fields in stored order and draws labels, ticks
// and grid lines around a plot area inside the unit square. RecordEndLabels has to run first,
// since it sets charWidth_, halfCharHeight_, left_ and right_, which serve the other records as
// lengths and limits. The horizontal and category records then set top_ and bottom_ from the
// height of their labels, and the vertical records spread their labels between those two. Labels
// are read even where the side code draws nothing, which keeps the reading position right for
// whatever follows.
bool LeftSide(int kind) { return kind == 1 || kind == 3 || kind == 202; }
bool RightSide(int kind) { return kind == 2 || kind == 3 || kind == 201; }
bool Below(int side) { return side == 1 || side == 3; }
bool Above(int side) { return side == 2 || side == 3; }
// Every k-th tick gets a label, k chosen so labels of the given room do not crowd.
long LabelStep(double spacing, double room) {
    // With spacing 0.1 and room 0.25 the quotient 2.5 truncates to 2, so k is 3 and the labels
    // stand 0.3 apart.
    if (spacing > room) return 1;
    const double k = room / spacing;
    // Zero spacing makes the quotient infinite or not a number; neither is below 1e9, so the cast
    // is not reached and the huge step leaves just the label at index 0.
    return k < 1e9 ? static_cast<long>(k) + 1 : 1000000000L;
}
}  // namespace

// Closes the two tick axis records with an optional zero line. The value -1 means that no position
// follows; after other values a position is read, even if no line is drawn because the value is
// not 1.
void GraphPlayer::ReadZeroLine(bool vertical) {
    const int zero = ReadShort();
    if (zero == -1 || AtEnd()) return;
    const double p = ReadCoord();
    if (zero != 1 || AtEnd()) return;
    SelectLineStyle(0, 0, 0);
    if (vertical) {
        // p is a fraction of the plot area: with bottom_ 0.1, top_ 0.9 and p 0.25 the line runs at
        // 0.1 + 0.25 * 0.8 = 0.3.
        const double y = bottom_ + p * (top_ - bottom_);
        Segment({left_, y}, {right_, y});
    } else {
        const double x = left_ + p * (right_ - left_);
        Segment({x, top_}, {x, bottom_});
    }
}

void GraphPlayer::RecordEndLabels() {
    ReadFont(0);
    const int side = ReadShort();
    const int tickStyle = ReadShort();
    const int wide = ReadShort();
    const std::string low = ReadText(), high = ReadText();
    double e = std::max(MeasureText(low.c_str()).width, MeasureText(high.c_str()).width);
    // The flag reserves at least the width of this text, so short end labels do not pull the axis
    // outwards.
    if (wide) e = std::max(e, MeasureText("-10000.0").width);
    const GSize zero = MeasureText("0");
    charWidth_ = zero.width;
    halfCharHeight_ = zero.height / 2;
    // Outward ticks need one more character width. The sum matches g + charWidth_, the distance
    // the vertical axes keep between label and axis.
    const double d = tickStyle == 1 ? 2 * charWidth_ : charWidth_;
    // Sides 201 and 202 change one limit and leave the other alone, so one record of each can
    // build up both margins. Other sides set both limits, with 0 or 1 where no labels go: e 0.08
    // and d 0.02 on side 1 give left_ 0.1 and right_ 1.
    if (side == 1 || side == 3 || side == 202)
        left_ = e + d;
    else if (side != 201)
        left_ = 0;
    if (side == 2 || side == 3 || side == 201)
        right_ = 1 - e - d;
    else if (side != 202)
        right_ = 1;
}

// Draws n + 1 evenly spaced labels from the bottom up. The first and last label also come ahead of
// the list, so the label step and the column width are known before drawing starts.
void GraphPlayer::RecordVerticalAxis() {
    ReadFont(0);
    const int n = ReadShort();
    const int kind = ReadShort();
    const int tickStyle = ReadShort();
    const std::string first = ReadText(), last = ReadText();
    const GSize s1 = MeasureText(first.c_str()), s2 = MeasureText(last.c_str());
    double b = bottom_, len = top_ - bottom_;
    // These kinds cover a part of the height: with bottom_ 0.1, top_ 0.9, s 0.5 and l 0.25 the
    // axis starts at 0.5 and is 0.2 long.
    if (kind == 201 || kind == 202) {
        const double s = ReadScaled(), l = ReadScaled();
        b = bottom_ + s * len;
        len = l * len;
    }
    // With n 0 there is a single label at b, and the division by n must be avoided.
    const long k = n > 0 ? LabelStep(len / n, 1.25 * s1.height) : 1;
    SelectLineStyle(0, 0, 0);
    const double g = tickStyle == 1 ? charWidth_ : 0;
    const double wider = std::max(s1.width, s2.width);
    for (int i = 0; i <= n && !AtEnd(); ++i) {
        const std::string label = ReadText();
        if (kind == 4) continue;
        const double y = b + (n > 0 ? i * len / n : 0);
        // Thinning applies to the labels alone; the ticks and grid lines below are drawn at
        // skipped positions too.
        if (i % k == 0) {
            if (LeftSide(kind)) DrawText(label.c_str(), 2, 1, 2, {left_ - (g + charWidth_), y});
            // The text is right-aligned at its point, so the width of the wider end label is added
            // to keep the column clear of the axis.
            if (RightSide(kind)) DrawText(label.c_str(), 2, 1, 2, {right_ + (g + charWidth_) + wider, y});
        }
        // Inward ticks and grid lines leave out both ends, which on a full-height axis coincide
        // with the edges of the plot area.
        const bool end = i == 0 || i == n;
        if (tickStyle == 1) {
            if (LeftSide(kind)) Segment({left_, y}, {left_ - charWidth_, y});
            if (RightSide(kind)) Segment({right_, y}, {right_ + charWidth_, y});
        } else if (tickStyle == 2 && !end) {
            if (LeftSide(kind)) Segment({left_, y}, {left_ + charWidth_, y});
            if (RightSide(kind)) Segment({right_, y}, {right_ - charWidth_, y});
        } else if (tickStyle == 3 && !end) {
            SelectLineStyle(-1, 0, 0);
            Segment({left_, y}, {right_, y});
            SelectLineStyle(0, 0, 0);
        }
    }
    ReadZeroLine(true);
}

// Sets top_ and bottom_ before drawing, so it has to run before a vertical axis that spans them.
void GraphPlayer::RecordHorizontalAxis() {
    ReadFont(0);
    const int placement = ReadShort();
    const int n = ReadShort();
    const int side = ReadShort();
    const int tickStyle = ReadShort();
    const std::string first = ReadText(), last = ReadText();
    const GSize s1 = MeasureText(first.c_str()), s2 = MeasureText(last.c_str());
    const double width = right_ - left_;
    // Placement 2 insets the positions by 5% on both sides: with left_ 0.1 and right_ 0.9 they run
    // from 0.14 to 0.86.
    const double m = placement == 2 ? 0.05 * width : 0;
    const double len = width - 2 * m;
    const double t = tickStyle == 1 ? halfCharHeight_ : halfCharHeight_ / 2;
    // With halfCharHeight_ 0.02, label height 0.04, outward ticks and placement 1 the band is 0.02
    // + 0.06 = 0.08.
    const double band = t + (placement == 2 ? s1.height : 1.5 * s1.height);
    top_ = Above(side) ? 1 - band : 1;
    bottom_ = Below(side) ? band : 0;
    const long k = n > 0 ? LabelStep(len / n, 2 * std::max(s1.width, s2.width)) : 1;
    SelectLineStyle(0, 0, 0);
    for (int i = 0; i <= n && !AtEnd(); ++i) {
        const std::string label = ReadText();
        // Unlike on the vertical axis, a skipped label loses its tick or grid line as well.
        if (i % k != 0 || side == 4) continue;
        const double x = left_ + m + (n > 0 ? i * len / n : 0);
        if (Below(side)) DrawText(label.c_str(), 1, 3, 2, {x, 0});
        if (Above(side)) DrawText(label.c_str(), 1, 2, 2, {x, 1});
        // With placement 2 the end positions lie inside the plot area, so they keep their ticks.
        const bool end = placement != 2 && (i == 0 || i == n);
        if (tickStyle == 3 && !end) {
            SelectLineStyle(-1, 0, 0);
            Segment({x, top_}, {x, bottom_});
            SelectLineStyle(0, 0, 0);
        } else if (tickStyle == 1 || (tickStyle == 2 && !end)) {
            const double dir = tickStyle == 1 ? 1 : -1;
            if (Below(side)) Segment({x, bottom_}, {x, bottom_ - dir * halfCharHeight_});
            if (Above(side)) Segment({x, top_}, {x, top_ + dir * halfCharHeight_});
        }
    }
    ReadZeroLine(false);
}

// Draws labels at stored positions. A 1 precedes each entry and another value ends the list;
// labels are not thinned out, and no zero line follows.
void GraphPlayer::RecordVerticalAxisAt() {
    ReadFont(0);
    const int kind = ReadShort();
    const int tickStyle = ReadShort();
    double b = bottom_, len = top_ - bottom_;
    if (kind == 201 || kind == 202) {
        const double s = ReadScaled(), l = ReadScaled();
        b = bottom_ + s * len;
        len = l * len;
    }
    SelectLineStyle(0, 0, 0);
    const double g = tickStyle == 1 ? charWidth_ : 0;
    while (!AtEnd() && ReadShort() == 1) {
        const double p = ReadCoord();
        const std::string label = ReadText();
        if (kind == 4) continue;
        const double y = b + p * len;
        if (LeftSide(kind)) DrawText(label.c_str(), 2, 1, 2, {left_ - (g + charWidth_), y});
        // Left-aligned, because this record has no end labels from which a common column width
        // could be measured.
        if (RightSide(kind)) DrawText(label.c_str(), 3, 1, 2, {right_ + g + charWidth_, y});
        if (tickStyle == 1 || tickStyle == 2) {
            const double dir = tickStyle == 1 ? 1 : -1;
            if (LeftSide(kind)) Segment({left_, y}, {left_ - dir * charWidth_, y});
            if (RightSide(kind)) Segment({right_, y}, {right_ + dir * charWidth_, y});
        } else if (tickStyle == 3) {
            SelectLineStyle(-1, 0, 0);
            Segment({left_, y}, {right_, y});
            SelectLineStyle(0, 0, 0);
        }
    }
}

// The height of "0" stands in for the label height. A limit on a side without labels keeps its
// earlier value, whereas RecordHorizontalAxis resets it.
void GraphPlayer::RecordHorizontalAxisAt() {
    ReadFont(0);
    const int placement = ReadShort();
    const int side = ReadShort();
    const int tickStyle = ReadShort();
    const double h = MeasureText("0").height;
    const double band = (tickStyle == 1 ? halfCharHeight_ : halfCharHeight_ / 2) + (placement == 2 ? h : 1.5 * h);
    if (Above(side)) top_ = 1 - band;
    if (Below(side)) bottom_ = band;
    const double width = right_ - left_;
    const double m = placement == 2 ? 0.05 * width : 0;
    SelectLineStyle(0, 0, 0);
    while (!AtEnd() && ReadShort() == 1) {
        const double p = ReadCoord();
        const std::string label = ReadText();
        if (side == 4) continue;
        const double x = left_ + m + p * (width - 2 * m);
        if (Below(side)) DrawText(label.c_str(), 1, 3, 2, {x, 0});
        if (Above(side)) DrawText(label.c_str(), 1, 2, 2, {x, 1});
        if (tickStyle == 1 || tickStyle == 2) {
            const double dir = tickStyle == 1 ? 1 : -1;
            if (Below(side)) Segment({x, bottom_}, {x, bottom_ - dir * halfCharHeight_});
            if (Above(side)) Segment({x, top_}, {x, top_ + dir * halfCharHeight_});
        } else if (tickStyle == 3) {
            SelectLineStyle(-1, 0, 0);
            Segment({x, top_}, {x, bottom_});
            SelectLineStyle(0, 0, 0);
        }
    }
}

// Reads the labels twice, first to count the rows they need and then, after returning to mark, to
// draw them. They go below the plot area whatever side says; side governs the ticks alone.
void GraphPlayer::RecordCategoryAxis() {
    ReadFont(0);
    const int placement = ReadShort();
    const int side = ReadShort();
    const int tickStyle = ReadShort();
    const int centred = ReadShort();
    const int intervals = ReadShort();
    const int count = ReadShort();
    const double width = right_ - left_;
    const double m = placement == 2 ? 0.05 * width : 0;
    const double len = width - 2 * m;
    double offset = m;
    // By default the labels reach from end to end, so count labels make count - 1 steps. A count
    // of 1 gives divisor 0, and xAt then stays at offset.
    double divisor = count - 1;
    if (placement == 3) {
        offset = m + (intervals ? len / (2.0 * intervals) : 0);
        divisor = intervals;
    } else if (centred) {
        // Centres each label in its share of the width: with len 0.8 and count 4 the offsets are
        // 0.1, 0.3, 0.5 and 0.7.
        offset = m + (count ? len / (2.0 * count) : 0);
        divisor = count;
    }
    auto xAt = [&](int j) { return left_ + offset + (divisor > 0 ? j * len / divisor : 0); };
    // First pass: measure every label and find how many rows keep them apart.
    const std::int64_t mark = picture_->position;
    picture_->savedPosition = mark;
    std::vector<double> lefts, rights;
    double tallest = 0;
    bool overlap[5] = {};
    for (int j = 0; j < count && !AtEnd(); ++j) {
        const std::string label = ReadText();
        const GLines l = MeasureLines(label.c_str());
        tallest = std::max(tallest, l.total);
        const double x = xAt(j);
        lefts.push_back(x - l.widest / 2);
        rights.push_back(x + l.widest / 2);
        for (int r = 1; r <= 4 && r <= j; ++r)
            if (lefts[j] < rights[j - r]) overlap[r] = true;
    }
    if (AtEnd()) return;
    picture_->Seek(mark);
    int rows = 1;
    // Labels in one row are rows places apart, so rows must exceed the largest distance that
    // overlaps. Labels 0.25 wide at spacing 0.1 overlap at distances 1 and 2, which gives 3 rows;
    // the limit is 5.
    for (int r = 4; r >= 1; --r)
        if (overlap[r]) {
            rows = r + 1;
            break;
        }
    const double t = tickStyle == 1 ? halfCharHeight_ : halfCharHeight_ / 2;
    top_ = 1;
    bottom_ = t + rows * tallest;
    for (int j = 0; j < count && !AtEnd(); ++j) {
        const std::string label = ReadText();
        const GLines l = MeasureLines(label.c_str());
        const int row = j % rows + 1;
        const double x = xAt(j);
        // The floor of the last row is 0; adding the label's own height puts a short label on the
        // floor of its row.
        DrawLines(label.c_str(), 1, 2, 2, x, bottom_ - t - row * tallest + l.total);
        const bool end = placement != 2 && (j == 0 || j == count - 1);
        if (tickStyle == 3 && !end) {
            SelectLineStyle(-1, 0, 0);
            Segment({x, top_}, {x, bottom_});
        } else if (tickStyle == 1 || (tickStyle == 2 && !end)) {
            SelectLineStyle(0, 0, 0);
            const double dir = tickStyle == 1 ? 1 : -1;
            if (Below(side)) Segment({x, bottom_}, {x, bottom_ - dir * halfCharHeight_});
            if (Above(side)) Segment({x, top_}, {x, top_ + dir * halfCharHeight_});
        }
    }
}
