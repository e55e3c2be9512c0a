// Text and frame records: header, subheader, horizontal axis label and footer (32, 33, 34,
// 45), vertical axis labels (35), frame and background (39), free text (41) and the row and
// column labels of a multi-pane page (43).
#include <algorithm>
#include <string>
#include <vector>

#include "graphics/picture.h"
#include "graphics/picture_code.h"
#include "graphics/player.h"

namespace {
// Space kept between free text and the graph when the text gets a band of its own.
constexpr double kBandGap = 0.01625;
}

// A drawn band takes 1.25 times its text height off the page, at the top for a header or
// subheader, else at the bottom: a header 0.04 high leaves top_ at 0.95. Font and text are read
// before the suppress test, so a suppressed record still moves the position on; it leaves the
// edges alone.
void GraphPlayer::RecordTextBand(int opcode) {
    ReadFont(0);
    const std::string text = ReadText();
    const GLines m = MeasureLines(text.c_str());
    const bool footer = opcode == kOpFooter;
    if (footer ? suppressFooters_ : suppressHeaders_) return;
    if (opcode == kOpHeader || opcode == kOpSubheader) {
        DrawLines(text.c_str(), 1, 2, 2, 0.5, 1);
        top_ = 1 - 1.25 * m.total, left_ = 0, bottom_ = 0, right_ = 1;
    } else {
        // The last argument of DrawLines is the top of the text, so m.total rests the last line on
        // the page's bottom edge.
        if (footer)
            DrawLines(text.c_str(), 3, 2, 2, 0, m.total);
        else
            DrawLines(text.c_str(), 1, 2, 2, 0.5, m.total);
        top_ = 1, left_ = 0, bottom_ = 1.25 * m.total, right_ = 1;
    }
}

void GraphPlayer::RecordVerticalLabels() {
    ReadFont(12);
    const int side = ReadShort();
    const std::string leftLabel = ReadText();
    std::string rightLabel = ReadText();
    if (rightLabel.empty()) rightLabel = leftLabel;
    double extent = 0;
    if (side == 1 || side == 3 || side == 4) {
        const GLines m = MeasureLines(leftLabel.c_str());
        DrawLines(leftLabel.c_str(), 1, 2, 2, 0, 0.5);
        extent = m.widest;
    }
    if (side == 2 || side == 3) {
        SetTextDirection(13);
        const GLines m = MeasureLines(rightLabel.c_str());
        DrawLines(rightLabel.c_str(), 1, 2, 2, 1, 0.5);
        extent = m.widest;
    }
    // Room is taken off both sides even when one carries the label: an extent of 0.04 gives 0.05
    // and 0.95.
    const double r = 1.25 * extent;
    top_ = 1, bottom_ = 0, left_ = r, right_ = 1 - r;
}

// One path starts at the lower right corner, and the style decides where it stops: 4 after the
// bottom line, 3 after the left one, others back at the start. Style 2 draws no lines but still
// gets the background.
void GraphPlayer::RecordFrame() {
    const int style = ReadShort();
    if (GraphBackgroundStyle != 0) {
        SelectFillStyle(GraphBackgroundStyle, PictureTag(1));
        DrawRectangle({0, 0}, {1, 1}, 0);
    }
    if (style == 2) return;
    SelectLineStyle(0, 0, 0);
    MoveTo({1, 0});
    LineTo({0, 0});
    if (style != 4) {
        LineTo({0, 1});
        if (style != 3) {
            LineTo({1, 1});
            LineTo({1, 0});
        }
    }
    StrokePath();
}

void GraphPlayer::RecordFreeText() {
    ReadFont(0);
    const int code = ReadShort();
    const GPoint at = ReadPoint();
    const std::string text = ReadText();
    const GLines m = MeasureLines(text.c_str());
    const int magnitude = code < 0 ? -code : code;
    // Each decimal digit is a setting of its own: 1121 asks for a band at the side, a box, v = 2
    // (text below the point) and h = 1 (centred on it). The sign is ignored.
    const int bandY = magnitude / 10000 % 10, bandX = magnitude / 1000 % 10, box = magnitude / 100 % 10;
    int v = magnitude / 10 % 10;
    const int h = magnitude % 10;
    if (v == 0) v = 1;
    // Tens digits beyond 3 have no placement of their own: they are taken as centred.
    double top = at.y + m.total / 2;
    if (v == 2) top = at.y;
    if (v == 3) top = at.y + m.total;
    // c is the left edge of the text, needed for the box, while drawCode aligns the text to drawX:
    // 1 centres it there, 2 ends it there, 3 starts it there.
    double c = at.x - m.widest;
    int drawCode = 3;
    double drawX = c;
    if (h == 1) c = at.x - m.widest / 2, drawCode = 1, drawX = at.x;
    if (h == 2) c = at.x - m.widest, drawCode = 2, drawX = at.x;
    if (h == 3) c = at.x, drawCode = 3, drawX = at.x;
    if (box) {
        // The box stands half a line off the text, and a side that would pass the page edge stops
        // on it.
        const double mg = m.lineHeight / 2;
        const double left = c < mg ? 0 : c - mg;
        const double right = c + m.widest >= 1 - mg ? 1 : c + m.widest + mg;
        const double boxTop = top >= 1 - mg ? 1 : top + mg;
        const double boxBottom = top - m.total < mg ? 0 : top - m.total - mg;
        DrawBox({left, boxTop}, {right, boxBottom}, 1);
    }
    DrawLines(text.c_str(), drawCode, 2, 0, drawX, top);
    if (bandX || bandY) {
        double wt = 1, wl = 0, wb = 0, wr = 1;
        if (bandX) {
            // The band is cut from the side nearer to the point: text 0.2 wide at x = 0.1 puts wl
            // at 0.21625.
            if (at.x < 0.5)
                wl = m.widest + kBandGap;
            else
                wr = 1 - m.widest - kBandGap;
        }
        if (bandY) {
            if (at.y < 0.5)
                wb = m.total + kBandGap;
            else
                wt = 1 - m.total - kBandGap;
        }
        // The transform is popped before the window changes and pushed again after, which keeps
        // pushes and pops balanced.
        GraphPopTransform();
        GraphSetWindow(wt, wl, wb, wr);
        GraphPushTransform();
    }
}

// Works in two passes, since the placing of any label depends on the largest of both kinds: the
// first measures, the second seeks back to mark and draws. Labels are read even when their side
// code shows none.
void GraphPlayer::RecordPaneLabels() {
    ReadFont(0);
    const int r = ReadShort();
    const int rows = ReadShort();
    const int rowSide = ReadShort();
    const int c = ReadShort();
    const int columns = ReadShort();
    const int columnSide = ReadShort();
    const std::int64_t mark = picture_->position;
    picture_->savedPosition = mark;
    double P = 0, Q = 0;
    for (int i = 0; i < r && !AtEnd(); ++i) P = std::max(P, MeasureLines(ReadText().c_str()).widest);
    for (int i = 0; i < c && !AtEnd(); ++i) Q = std::max(Q, MeasureLines(ReadText().c_str()).total);
    if (AtEnd()) return;
    const bool rowLeft = rowSide == 1 || rowSide == 3, rowRight = rowSide == 2 || rowSide == 3;
    const bool colBelow = columnSide == 1 || columnSide == 3, colAbove = columnSide == 2 || columnSide == 3;
    const double left = rowLeft ? P : 0, right = rowRight ? 1 - P : 1;
    const double bottom = colBelow ? Q : 0, top = colAbove ? 1 - Q : 1;
    picture_->Seek(mark);
    for (int k = 0; k < r && !AtEnd(); ++k) {
        const std::string label = ReadText();
        const GLines m = MeasureLines(label.c_str());
        // Label k is centred on row k from the top: two rows between 1 and 0 put them at 0.75 and
        // 0.25.
        const double y = rows > 0 ? top - (2.0 * k + 1) * (top - bottom) / (2.0 * rows) : top;
        if (rowLeft) DrawLines(label.c_str(), 2, 2, 2, left, y + m.total / 2);
        if (rowRight) DrawLines(label.c_str(), 3, 2, 2, right, y + m.total / 2);
    }
    for (int k = 0; k < c && !AtEnd(); ++k) {
        const std::string label = ReadText();
        const GLines m = MeasureLines(label.c_str());
        const double x = columns > 0 ? left + (2.0 * k + 1) * (right - left) / (2.0 * columns) : left;
        if (colBelow) DrawLines(label.c_str(), 1, 2, 2, x, bottom);
        if (colAbove) DrawLines(label.c_str(), 1, 2, 2, x, top + m.total);
    }
    GraphSetWindow(top, left, bottom, right);
}
