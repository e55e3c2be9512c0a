/*
 * Keeps the tables of line, fill and symbol styles and prepares the symbol outline and font that
 * drawing uses. The row functions build the tables on first use, clamp the style number and return
 * a reference into the working tables, so a caller's change lasts until ResetGraphStyleTables
 * copies the initial values back. The outline, font height, font direction and text measure depend
 * on the current transform, which has to be set before they are computed. Functions here that
 * change GraphFont clear GraphFontValid.
 */
#include "graphics/styles.h"

#include <cmath>
#include <cstring>

#include "graphics/fontmetrics.h"
#include "graphics/transform.h"

namespace {
const std::int64_t kNine[9] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFF8000, 0x804000};
// LineStyleRow adds 1 to the style number, so row 1 of this table serves style 0 and row 2 serves
// style 1.
constexpr GraphLineStyle kLineInit[32] = {
    {7, 0, 0x000000, 7, 0, 0},     {0, 0, 0x000000, 0, 0, 0},     {0, 1, 0x000000, 0, 1, 0},
    {0, 1, 0x0000FF, 1, 1, 0},     {0, 1, 0x00FF00, 2, 1, 0},     {0, 1, 0xFF0000, 4, 1, 0},
    {0, 1, 0x00FFFF, 3, 1, 0},     {0, 1, 0xFF00FF, 5, 1, 0},     {0, 1, 0xFFFF00, 6, 1, 0},
    {0, 1, 0x808080, 0, 2.5, 0.5}, {0, 1, 0xFF8000, 0, 2.5, 0.7}, {0, 1, 0x804000, 0, 2.5, 0.9},
    {1, 1, 0x000000, 0, 2.5, 0},   {1, 1, 0x0000FF, 1, 2.5, 0},   {1, 1, 0x00FF00, 2, 2.5, 0},
    {1, 1, 0xFF0000, 4, 2.5, 0},   {1, 1, 0x00FFFF, 3, 2.5, 0},   {1, 1, 0xFF00FF, 5, 2.5, 0},
    {1, 1, 0xFFFF00, 6, 2.5, 0},   {1, 1, 0x808080, 1, 2.5, 0.5}, {1, 1, 0xFF8000, 2, 2.5, 0.5},
    {1, 1, 0x804000, 4, 2.5, 0.5}, {3, 1, 0x000000, 3, 2.5, 0.5}, {3, 1, 0x0000FF, 5, 2.5, 0.5},
    {3, 1, 0x00FF00, 6, 2.5, 0.5}, {3, 1, 0xFF0000, 1, 2.5, 0.7}, {3, 1, 0x00FFFF, 2, 2.5, 0.7},
    {3, 1, 0xFF00FF, 4, 2.5, 0.7}, {3, 1, 0xFFFF00, 3, 2.5, 0.7}, {3, 1, 0x808080, 5, 2.5, 0.7},
    {3, 1, 0xFF8000, 6, 2.5, 0.7}, {3, 1, 0x804000, 1, 2.5, 0.9},
};
constexpr GraphFillStyle kFillInit[kGraphFillStyles] = {
    {0, 0xF0F0F0, 0, 0.9}, {0, 0x000000, 0, 0},   {0, 0x0000FF, 0, 0.85}, {0, 0x00FF00, 0, 0.5},
    {0, 0xFF0000, 0, 0.75}, {0, 0x00FFFF, 1, 0},  {0, 0xFF00FF, 2, 0},    {0, 0xFFFF00, 3, 0},
    {0, 0x808080, 4, 0},   {0, 0xFF8000, 5, 0},   {0, 0x804000, 6, 0},    {1, 0x000000, 1, 0.7},
    {1, 0x0000FF, 2, 0.7}, {1, 0x00FF00, 3, 0.7}, {1, 0xFF0000, 4, 0.7},  {1, 0x00FFFF, 5, 0.7},
    {1, 0xFF00FF, 6, 0.7}, {1, 0xFFFF00, 1, 0.85}, {1, 0x808080, 2, 0.85}, {1, 0xFF8000, 3, 0.85},
    {1, 0x804000, 4, 0.85}, {2, 0x000000, 5, 0.85}, {2, 0x0000FF, 6, 0.85}, {2, 0x00FF00, 1, 0.5},
    {2, 0xFF0000, 2, 0.5}, {2, 0x00FFFF, 3, 0.5}, {2, 0xFF00FF, 4, 0.5},  {2, 0xFFFF00, 5, 0.5},
    {2, 0x808080, 6, 0.5}, {2, 0xFF8000, 0, 1},   {2, 0x804000, 1, 0.9},
};

GraphLineStyle gLine[32];
GraphFillStyle gFill[kGraphFillStyles];
GraphSymbolStyle gSymbol[kGraphSymbolStyleLast + 1];  // row 0 unused
bool gTablesMade = false;

// Each row has one look for colour output and one for monochrome, set by separate rules. Style 20
// is in group 2: shape 2, unfilled, second colour of kNine; in monochrome it is shape 20 - 18 = 2,
// filled, grey 0.5.
void MakeSymbolTable() {
    for (int s = 1; s <= kGraphSymbolStyleLast; ++s) {
        GraphSymbolStyle& r = gSymbol[s];
        const int group = (s - 1) / 9;  // 1-9, 10-18, 19-27, 28-30
        r.colourShape = group < 2 ? 1 : 2;
        r.colourFill = group == 1 || group == 3 ? 1 : 0;
        r.colour = kNine[(s - 1) % 9];
        if (s <= 12) {
            r.monoShape = s, r.grey = 0, r.monoFill = 0;
        } else if (s <= 18) {
            r.monoShape = s - 12, r.grey = 0, r.monoFill = 1;
        } else if (s <= 24) {
            r.monoShape = s - 18, r.grey = 0.5, r.monoFill = 1;
        }
    }
    // The monochrome looks of styles 25 to 30 follow no formula. The leading zeros are
    // placeholders: copying whole rows would wipe out the colour fields set by the loop.
    const GraphSymbolStyle tail[6] = {{0, 0, 0, 7, 0.5, 0}, {0, 0, 0, 9, 0.5, 0}, {0, 0, 0, 10, 0.5, 0},
                                      {0, 0, 0, 11, 0, 1},  {0, 0, 0, 12, 0, 1},  {0, 0, 0, 1, 0.9, 1}};
    for (int s = 25; s <= 30; ++s) {
        gSymbol[s].monoShape = tail[s - 25].monoShape;
        gSymbol[s].grey = tail[s - 25].grey;
        gSymbol[s].monoFill = tail[s - 25].monoFill;
    }
}

void EnsureTables() {
    if (!gTablesMade) ResetGraphStyleTables();
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

constexpr GraphDashPattern kDash[8] = {
    {0, {}}, {2, {1, 1}}, {2, {4, 4}}, {6, {5, 2, 1, 2, 5, 2}}, {4, {6, 2, 1, 2}}, {6, {6, 2, 1, 2, 1, 2}}, {2, {1, 3}}, {2, {1, 9}},
};

// Shapes as byte strings: an angle byte alone is a line (a move when it comes first);
// 0x40 move, 0x41 corner, 0x42 ellipse, 0x43 no operation, 0x44 unfilled move, each
// followed by its angle. Angles are 64ths of a turn.
const std::uint8_t kShape0[] = {0x41, 56, 0x42, 24};
const std::uint8_t kShape1[] = {8, 24, 40, 56, 8};
const std::uint8_t kShape2[] = {0, 16, 32, 48, 0};
const std::uint8_t kShape3[] = {16, 37, 59, 16};
const std::uint8_t kShape4[] = {5, 27, 48, 5};
const std::uint8_t kShape5[] = {11, 32, 53, 11};
const std::uint8_t kShape6[] = {0, 21, 43, 0};
const std::uint8_t kShape7[] = {0x44, 0, 32, 0x40, 8, 40, 0x40, 16, 48, 0x40, 24, 56};
const std::uint8_t kShape8[] = {16, 42, 3, 29, 54, 16};
const std::uint8_t kShape9[] = {0x44, 16, 48, 0x40, 0, 32};
const std::uint8_t kShape10[] = {0x44, 8, 40, 0x40, 24, 56};
const std::uint8_t kShape11[] = {16, 29, 42, 54, 3, 16};
const std::uint8_t kShape12[] = {0, 8, 16, 24, 32, 40, 48, 56, 0};
// The length is stored because 0 is a valid angle, so no byte value could mark the end.
struct ShapeBytes {
    const std::uint8_t* bytes;
    int length;
};
// sizeof counts the bytes only when s is an array; a pointer would give the pointer's size.
#define VOSK_SHAPE(s) {s, static_cast<int>(sizeof s)}
const ShapeBytes kShapes[kGraphSymbolShapes] = {
    VOSK_SHAPE(kShape0), VOSK_SHAPE(kShape1), VOSK_SHAPE(kShape2),  VOSK_SHAPE(kShape3),  VOSK_SHAPE(kShape4),
    VOSK_SHAPE(kShape5), VOSK_SHAPE(kShape6), VOSK_SHAPE(kShape7),  VOSK_SHAPE(kShape8),  VOSK_SHAPE(kShape9),
    VOSK_SHAPE(kShape10), VOSK_SHAPE(kShape11), VOSK_SHAPE(kShape12),
};
#undef VOSK_SHAPE
}  // namespace

void ResetGraphStyleTables() {
    std::memcpy(gLine, kLineInit, sizeof gLine);
    std::memcpy(gFill, kFillInit, sizeof gFill);
    MakeSymbolTable();
    gTablesMade = true;
}

GraphLineStyle& LineStyleRow(int style) {
    EnsureTables();
    return gLine[Clamp(style, kGraphLineStyleFirst, kGraphLineStyleLast) + 1];
}
GraphFillStyle& FillStyleRow(int style) {
    EnsureTables();
    return gFill[Clamp(style, 0, kGraphFillStyles - 1)];
}
GraphSymbolStyle& SymbolStyleRow(int style) {
    EnsureTables();
    return gSymbol[Clamp(style, 1, kGraphSymbolStyleLast)];
}

const GraphDashPattern& DashPattern(int pattern) { return kDash[Clamp(pattern, 0, 7)]; }

// The grey level is expected in 0 to 1 and is truncated: 0.5 gives 127 in all three channels,
// 0x7F7F7F.
std::int64_t GreyColour(double grey) {
    const int g = static_cast<int>(grey * 255) & 0xFF;
    return (static_cast<std::int64_t>(g) << 16) | (g << 8) | g;
}

// Swaps red and blue, as the tables keep red in the high byte and the device form has it in the
// low one: 0xFF8000 becomes 0x0080FF.
std::uint32_t DeviceColour(std::int64_t rgb) {
    const std::uint32_t v = static_cast<std::uint32_t>(rgb);
    return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
}

GraphFontDesc GraphFont;
int GraphFontValid = 0;
SymbolOutlineState SymbolOutline;

// Expands a shape's bytes into code and angle pairs and returns how many were written, at most
// capacity; an unknown shape gives 0. The bytes 0x44, 16, 48 become an unfilled move to 16 and a
// line to 48.
int SymbolShapeItems(int shape, int* codes, int* angles, int capacity) {
    if (shape < 0 || shape >= kGraphSymbolShapes) return 0;
    const ShapeBytes& bytes = kShapes[shape];
    int n = 0;
    for (int i = 0; i < bytes.length && n < capacity; ++i) {
        const std::uint8_t b = bytes.bytes[i];
        // Angles stay below 0x40, so a byte from there up is a code and uses up the byte after it.
        if (b >= 0x40 && i + 1 < bytes.length) {
            static const int kCodes[5] = {kSymMove, kSymCorner, kSymEllipse, kSymNop, kSymUnfilledMove};
            codes[n] = b - 0x40 < 5 ? kCodes[b - 0x40] : kSymNop;
            angles[n] = bytes.bytes[++i];
        } else {
            codes[n] = i == 0 ? kSymMove : kSymLine;
            angles[n] = b;
        }
        ++n;
    }
    return n;
}

static double Signed(double magnitude, double v) { return v > 0 ? magnitude : v < 0 ? -magnitude : 0; }

// The result is kept until o.built is cleared, so a change of shape, size or transform has no
// effect on the outline before that.
void BuildSymbolOutline() {
    SymbolOutlineState& o = SymbolOutline;
    if (o.built) return;
    o.built = 1;
    GraphAffine m = GraphTransformExtent(o.size, o.size, false);
    // The smaller of the two axis scales is used for both, so a symbol is not stretched when the
    // axes differ. Signed keeps signs and zeros, and with them the direction of the transform.
    const double s = std::fmin(std::fabs(m[0] + m[1]), std::fabs(m[3] + m[4]));
    for (int i : {0, 1, 3, 4}) m[i] = Signed(s, m[i]);
    o.count = 0;
    bool any = false;
    int codes[12], angles[12];
    // The longest shape has 9 items, so 12 places are enough.
    const int items = SymbolShapeItems(o.shape, codes, angles, 12);
    for (int i = 0; i < items; ++i) {
        // 64ths of a turn to radians: 16 becomes pi / 2.
        const double t = angles[i] * M_PI / 32;
        o.codes[o.count] = codes[i];
        o.dx[o.count] = static_cast<std::int32_t>(std::cos(t) * m[0] + std::sin(t) * m[1]);
        o.dy[o.count] = static_cast<std::int32_t>(std::cos(t) * m[3] + std::sin(t) * m[4]);
        if (o.dx[o.count] || o.dy[o.count]) any = true;
        ++o.count;
    }
    // Offsets are truncated to whole device units, so a very small symbol can shrink to nothing.
    // It is then drawn as one pixel, as is a shape without items.
    if (!any) {
        o.count = 1;
        o.codes[0] = kSymPixel;
        o.dx[0] = o.dy[0] = 0;
    }
}

// Works out the height allowed by each axis and keeps the smaller one. The results are negative,
// so fmax picks it: in device form, x = y = 12 gives -12 and -16, and the height is -12.
void ComputeFontHeight(double size, int form) {
    GraphFontValid = 0;
    const GraphAffine m = GraphTransformExtent(size, size, true);
    const double x = std::fabs(m[0] + m[1]), y = std::fabs(m[3] + m[4]);
    double xs, ys;
    if (form == kFontDeviceForm) {
        xs = -x;
        ys = -y * 4 / 3;
    } else {
        xs = GraphXf.deviceHeight ? -x * 4800 / GraphXf.deviceHeight : 0;
        ys = GraphXf.deviceWidth ? -y * 8533.333333333332 / GraphXf.deviceWidth : 0;
    }
    GraphFont.width = 0;
    const double h = std::fmax(xs, ys);
    // A value that is not finite or is too large would not fit the integer, so it becomes 0.
    GraphFont.height = std::isfinite(h) && h > -1e9 ? static_cast<std::int32_t>(h) : 0;
}

void SetGraphFontStyle(int bold, int italic) {
    GraphFont.weight = bold ? 700 : 400;
    GraphFont.italic = static_cast<std::uint8_t>(italic != 0);
    GraphFontValid = 0;
}

// Angles are in tenths of a degree. A rotated page adds a quarter turn, so 2700 wraps round to 0.
// Other codes keep the current angle.
void SetFontDirection(int code) {
    const bool r = GraphXf.rotated != 0;
    switch (code) {
        case 0: GraphFont.escapement = r ? 900 : 0; break;
        case 12: GraphFont.escapement = r ? 1800 : 900; break;
        case 13: GraphFont.escapement = r ? 0 : 2700; break;
        default: break;
    }
    GraphFont.orientation = GraphFont.escapement;
    GraphFontValid = 0;
}

void MeasureTextNominal(const char* text, double& width, double& height) {
    double cx = 0, cy = 0;
    FontTextExtent(GraphFont, text, static_cast<int>(std::strlen(text)), cx, cy);
    // Text turned by 90 or 270 degrees runs along the device's vertical axis, so its extents trade
    // places.
    const bool vertical = GraphFont.escapement == 900 || GraphFont.escapement == 2700;
    const double px = vertical ? cy : cx, py = vertical ? cx : cy;
    const GraphAffine& w = GraphXf.composed;
    // The window's share of a nominal 6400 by 4800 page: a span of 0.5 gives sx = 3200, and text
    // 320 wide measures 0.1. The cast turns a span below one unit into 0, which the tests below
    // catch before dividing.
    const double sx = static_cast<std::int64_t>(std::fabs(w[1] - w[0]) * 6400);
    const double sy = static_cast<std::int64_t>(std::fabs(w[4] - w[3]) * 4800);
    if (!GraphXf.rotated) {
        width = sx ? px / sx : 0;
        height = sy ? py / sy : 0;
    } else {
        // On a rotated page the width lies along the device's vertical axis, so it is divided by
        // sy and the height by sx.
        width = sy ? py / sy : 0;
        height = sx ? px / sx : 0;
    }
}
