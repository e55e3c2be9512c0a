/*
 * Turns the picture byte stream into calls on a device. Play takes the state lock, seeks past the
 * header and runs PlayPage until it answers 0; PlayPage reads an opcode, then its operands, and
 * calls a virtual drawing operation or a record handler. The operand readers share ended_: once it
 * is set they answer zeros without touching the picture, and the page loop stops at its next
 * opcode.
 */
#include "graphics/player.h"

#include <cmath>
#include <cstring>

#include "graphics/picture.h"
#include "graphics/picture_code.h"

DateAxisSlotState DateAxisSlots;
int GraphBackgroundStyle = 0;

// The size is copied because FitAspect works from these members, not from the picture. A null
// picture detaches the current one and leaves the earlier size in place.
void GraphPlayer::Attach(VKGPicture* picture) {
    picture_ = picture;
    if (!picture_) return;
    picture_->ReadHeader();
    hasSize_ = picture_->hasSize;
    width_ = picture_->width;
    height_ = picture_->height;
}

int GraphPlayer::PictureTag(int request) { return request && picture_ ? picture_->colour : 0; }

int GraphPlayer::BeginDocument(int) { return 1; }

// A refused BeginDocument answers 0 without EndDocument; otherwise the answer is EndDocument's,
// also when no picture is attached. The fit is reset before the device gets control.
int GraphPlayer::Play(int flags) {
    auto hold = LockGraphState();
    GraphXf.fit = kGraphIdentity;
    pageCount_ = 0;
    ended_ = false;
    if (!BeginDocument(flags)) return 0;
    suppressHeaders_ = flags & kPlayNoHeaders;
    suppressFooters_ = flags & kPlayNoFooter;
    if (picture_) {
        picture_->Seek(kGraphHeaderBytes);
        while (PlayPage()) {
        }
    }
    return EndDocument();
}

// A read past the end yields 255, which is also a possible data byte, so the end is recognised by
// the position standing still, not by the value.
int GraphPlayer::ReadByte() {
    if (ended_) return 0;
    const std::int64_t before = picture_->position;
    const int b = picture_->ReadByte();
    if (picture_->position == before) {
        ended_ = true;
        return 0;
    }
    return b;
}

// The value is sign-extended, so bytes FE FF give -2. A short read sets the end flag.
int GraphPlayer::ReadShort() {
    std::uint8_t b[2] = {};
    if (ended_ || picture_->ReadBlock(2, b) < 2) {
        ended_ = true;
        return 0;
    }
    return static_cast<std::int16_t>(b[0] | (b[1] << 8));
}

std::int32_t GraphPlayer::ReadInt() {
    std::uint8_t b[4] = {};
    if (ended_ || picture_->ReadBlock(4, b) < 4) {
        ended_ = true;
        return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// The cast undoes ReadShort's sign extension: bytes FF FF arrive as -1, become 65535 and give 1.0.
double GraphPlayer::ReadCoord() { return static_cast<std::uint16_t>(ReadShort()) / kGraphUnit; }

GPoint GraphPlayer::ReadPoint() {
    GPoint p;
    p.x = ReadCoord();
    p.y = ReadCoord();
    return p;
}

double GraphPlayer::ReadScaled() { return ReadInt() / kGraphUnit; }

std::string GraphPlayer::ReadText() {
    std::string s;
    for (;;) {
        const int c = ReadByte();
        if (ended_ || c == 0) break;
        // Bytes beyond 255 are dropped but still consumed, so the next opcode is read from after
        // the zero byte.
        if (s.size() < 255) s.push_back(static_cast<char>(c));
    }
    return s;
}

void GraphPlayer::ReadFont(int direction) {
    const int style = static_cast<std::uint16_t>(ReadShort());
    const std::string name = ReadText();
    SetFontName(name.c_str());
    SetFontStyle(FontBold(style), FontItalic(style));
    SetFontSize(FontPoints(style));
    SetTextDirection(direction);
    lastFontStyle_ = style;
}

void GraphPlayer::SetPageRotation(int flag) { GraphSetView(flag); }

void GraphPlayer::SetDeviceExtent(int a, int b, int c, int d, int e, int f) {
    if (a == 0 || b == 0) return;
    GraphXf.placement = {static_cast<double>(d) / b, 0, static_cast<double>(c) / b, 0, static_cast<double>(f) / a,
                         static_cast<double>(e) / a};
    GraphComposeTransform();
}

void GraphPlayer::SetSymbolSize(double size) {
    SymbolOutline.size = size;
    SymbolOutline.built = 0;
}

// The size is 3/256 until the count reaches 456, then shrinks as 0.25 / sqrt(n): 1600 points give
// 0.00625.
void GraphPlayer::SelectSymbolScale(int n) {
    // A negative count (a damaged stream) is taken as no count.
    double size = 3.0 / 256;
    if (n > 0) size = std::fmin(size, std::sqrt(1.0 / (16.0 * n)));
    SetSymbolSize(size);
    SelectSymbol(1, 0, 1);
}

GSize GraphPlayer::MeasureText(const char* text) {
    GSize s;
    MeasureTextNominal(text, s.width, s.height);
    return s;
}

void GraphPlayer::DrawBox(GPoint a, GPoint b, int outline) {
    if (!outline) return;
    SelectLineStyle(0, 0, 0);
    MoveTo(a);
    LineTo({b.x, a.y});
    LineTo(b);
    LineTo({a.x, b.y});
    LineTo(a);
    StrokePath();
}

void GraphPlayer::UpdateLineScale() {
    const GraphAffine& w = GraphXf.composed;
    // For an upright or quarter-turned frame one term of each difference is zero, so the other
    // gives the scale. The whole frame on a 1200 by 1200 device gives 2, half its width and height
    // gives 1.
    lineScale_ = (std::fabs(w[4] - w[3]) * GraphXf.deviceHeight + std::fabs(w[1] - w[0]) * GraphXf.deviceWidth) / 1200;
}

static std::int32_t Truncate32(double v) {
    // The negated test also catches NaN, which fails every ordered comparison; converting NaN or
    // an out-of-range double to an integer is undefined.
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

// Scaling by the device size less one puts 1.0 on the last unit, and the added 0.5 rounds: on a
// width of 1001, a page x of 0.25 gives 250.5 and so 250. Points outside the page are not clipped.
DevicePoint GraphPlayer::MapPoint(GPoint p) {
    const GraphAffine& w = GraphXf.composed;
    DevicePoint d;
    d.x = Truncate32((w[0] * p.x + w[1] * p.y + w[2]) * (GraphXf.deviceWidth - 1) + 0.5);
    d.y = Truncate32((w[3] * p.x + w[4] * p.y + w[5]) * (GraphXf.deviceHeight - 1) + 0.5);
    return d;
}

// On a rotated page the frame's x runs along the page's y, so the two quotients change places. A
// frame under one device unit across gives 0 instead of a division by zero. In an upright frame
// 500 units wide, an ex of 50 is a width of 0.1.
GSize DeviceExtentInFrame(double ex, double ey) {
    const GraphAffine& w = GraphXf.composed;
    const double sx = std::trunc(std::fabs(w[1] - w[0]) * GraphXf.deviceWidth);
    const double sy = std::trunc(std::fabs(w[4] - w[3]) * GraphXf.deviceHeight);
    GSize s;
    if (!GraphXf.rotated) {
        s.width = sx ? ex / sx : 0;
        s.height = sy ? ey / sy : 0;
    } else {
        s.width = sy ? ey / sy : 0;
        s.height = sx ? ex / sx : 0;
    }
    return s;
}

GLines GraphPlayer::MeasureLines(const char* text) {
    GLines m;
    ForEachTextLine(text, [&](const std::string& line) {
        const GSize s = MeasureText(line.c_str());
        if (s.width > m.widest) m.widest = s.width;
        m.total += s.height;
        // The height kept is that of the last line; a text without lines leaves all three values
        // zero.
        m.lineHeight = s.height;
    });
    return m;
}

void GraphPlayer::DrawLines(const char* text, int h, int v, int background, double x, double top) {
    double y = top;
    ForEachTextLine(text, [&](const std::string& line) {
        const GSize s = MeasureText(line.c_str());
        DrawText(line.c_str(), h, v, background, {x, y});
        y -= s.height;
    });
}

void GraphPlayer::Segment(GPoint a, GPoint b) {
    MoveTo(a);
    LineTo(b);
    StrokePath();
}

// Answers non-zero only when another graph follows and EndPage agrees. A refused BeginPage ends
// the run without an EndPage call.
int GraphPlayer::PlayPage() {
    if (!BeginPage()) return 0;
    GraphTransformReset();
    UpdateLineScale();
    for (;;) {
        const int op = ReadByte();
        if (ended_ || op >= kOpEndOfData) break;
        // A break in a case leaves only the switch; after a cut-off operand the next ReadByte
        // finds ended_ still set and the loop ends.
        switch (op) {
            case kOpNop: NopHook(); break;
            case kOpGraphEnd: GraphEndHook(); break;
            case kOpPush: GraphPushTransform(); break;
            case kOpPop:
                GraphPopTransform();
                UpdateLineScale();
                break;
            case kOpPlacement: {
                GraphAffine m;
                for (double& v : m) v = ReadScaled();
                GraphApplyPlacement(m);
                top_ = 1, left_ = 0, bottom_ = 0, right_ = 1;
                UpdateLineScale();
                break;
            }
            case kOpRotation: SetPageRotation(ReadShort()); break;
            case kOpMoveTo:
            case kOpLineTo:
            case kOpDot:
            case kOpSymbol: {
                const GPoint p = ReadPoint();
                if (ended_) break;
                if (op == kOpMoveTo) MoveTo(p);
                if (op == kOpLineTo) LineTo(p);
                if (op == kOpDot) DrawDot(p);
                if (op == kOpSymbol) DrawSymbol(p);
                break;
            }
            case kOpRectangle: {
                const GPoint a = ReadPoint(), b = ReadPoint();
                if (!ended_) DrawRectangle(a, b, 0);
                break;
            }
            case kOpBox: {
                const GPoint a = ReadPoint(), b = ReadPoint();
                if (ended_) break;
                SelectFillStyle(0, 0);
                DrawRectangle(a, b, 1);
                break;
            }
            case kOpPolygon: {
                GPoint q[4];
                for (GPoint& p : q) p = ReadPoint();
                if (!ended_) FillPolygon(q);
                break;
            }
            case kOpFontSize: SetFontSize(ReadShort()); break;
            case kOpFontStyle: {
                // Bold goes into a local first because C++ does not fix the order in which call
                // arguments are evaluated, and the stream has bold before italic.
                const int bold = ReadShort();
                SetFontStyle(bold, ReadShort());
                break;
            }
            case kOpTextDirection: SetTextDirection(ReadShort()); break;
            case kOpLineWidth: SetLineWidth(ReadShort()); break;
            case kOpSymbolScale: SelectSymbolScale(ReadShort()); break;
            case kOpText: {
                const int h = ReadShort(), v = ReadShort();
                const GPoint p = ReadPoint();
                const std::string t = ReadText();
                if (!ended_) DrawText(t.c_str(), h, v, 2, p);
                break;
            }
            case kOpApplyWindow: GraphSetWindow(top_, left_, bottom_, right_); break;
            case kOpApplyWindowScaled:
                GraphSetWindow(top_, left_, bottom_, right_);
                UpdateLineScale();
                break;
            case kOpStroke: StrokePath(); break;
            case kOpLine: {
                const GPoint a = ReadPoint(), b = ReadPoint();
                if (ended_) break;
                SelectLineStyle(0, 0, 0);
                Segment(a, b);
                break;
            }
            case kOpHeaderBlockEnd: suppressHeaders_ = suppressFooters_ = 0; break;
            case kOpEndLabels: RecordEndLabels(); break;
            case kOpVerticalAxis: RecordVerticalAxis(); break;
            case kOpHorizontalAxis: RecordHorizontalAxis(); break;
            case kOpVerticalAxisAt: RecordVerticalAxisAt(); break;
            case kOpHorizontalAxisAt: RecordHorizontalAxisAt(); break;
            case kOpCategoryAxis: RecordCategoryAxis(); break;
            case kOpDateAxis: RecordDateAxis(); break;
            case kOpShading: RecordShading(); break;
            case kOpXYBlock: RecordXYBlock(); break;
            case kOpSeriesBlock: RecordSeriesBlock(); break;
            case kOpEntryBlock: RecordEntryBlock(); break;
            case kOpKey: RecordKey(); break;
            case kOpHeader:
            case kOpSubheader:
            case kOpHorizontalLabel:
            case kOpFooter: RecordTextBand(op); break;
            case kOpVerticalLabels: RecordVerticalLabels(); break;
            case kOpFrame: RecordFrame(); break;
            case kOpFreeText: RecordFreeText(); break;
            case kOpPaneLabels: RecordPaneLabels(); break;
            // A following graph's header starts with the magic's low byte, 0x56 or 86, which is
            // why it reads as this opcode. The size in that header is skipped, so the attached
            // picture's size stays in force.
            case kOpNextGraph: {
                for (int i = 0; i < kGraphHeaderBytes - 1; ++i) ReadByte();
                if (ended_) break;
                return EndPage();
            }
            default: break;  // opcodes without operands or effect
        }
    }
    EndPage();
    return 0;
}
