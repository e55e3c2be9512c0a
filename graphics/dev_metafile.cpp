/*
 * Writes a played picture as a placeable Windows metafile held in memory. Prepare saves the shared
 * drawing state and appends the opening records, the drawing methods append theirs to records_
 * through Record, and Finish puts the shared state back; FileBytes then adds the headers and the
 * end record. Objects are known by slot numbers that must match the ones a reader assigns, so
 * creation and deletion go through TakeSlot and Delete. Dashes are cut into separate solid
 * segments here, with their state carried from line to line.
 */
#include "graphics/dev_metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/fontmetrics.h"
#include "graphics/little_endian.h"
#include "graphics/picture.h"
#include "graphics/transform.h"

namespace {

// Record functions of the metafile format.
constexpr std::uint16_t kEof = 0x0000;
constexpr std::uint16_t kSetBkColor = 0x0201;
constexpr std::uint16_t kSetBkMode = 0x0102;
constexpr std::uint16_t kSetMapMode = 0x0103;
constexpr std::uint16_t kSetPolyFillMode = 0x0106;
constexpr std::uint16_t kSetTextColor = 0x0209;
constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::uint16_t kLineTo = 0x0213;
constexpr std::uint16_t kMoveTo = 0x0214;
constexpr std::uint16_t kSetTextAlign = 0x012E;
constexpr std::uint16_t kSelectObject = 0x012D;
constexpr std::uint16_t kDeleteObject = 0x01F0;
constexpr std::uint16_t kTextOut = 0x0521;
constexpr std::uint16_t kEllipse = 0x0418;
constexpr std::uint16_t kRectangle = 0x041B;
constexpr std::uint16_t kSetPixel = 0x041F;
constexpr std::uint16_t kPolygon = 0x0324;
constexpr std::uint16_t kCreatePen = 0x02FA;
constexpr std::uint16_t kCreateFont = 0x02FB;
constexpr std::uint16_t kCreateBrush = 0x02FC;

constexpr int kMapAnisotropic = 8;
constexpr int kPenSolid = 0, kPenNull = 5;
constexpr int kBrushSolid = 0, kBrushHatched = 2;
constexpr int kTransparent = 1, kOpaque = 2;
constexpr int kAlternate = 1, kWinding = 2;
constexpr int kAlignLeft = 0, kAlignRight = 2, kAlignCenter = 6;  // each with the top at the point
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
// One inch is 25.4 mm, so a unit is 0.01 mm, the same as the frame's.
constexpr int kUnitsPerInch = 2540;

// The metafile's hatch style for fill patterns 1 to 6.
int HatchStyle(std::int64_t pattern) {
    // Pattern 0 is solid and is handled by SelectAreaStyle before this is called.
    switch (pattern) {
        case kHatchDiagCross: return 5;
        case kHatchBDiagonal: return 3;
        case kHatchFDiagonal: return 2;
        case kHatchCross: return 4;
        case kHatchVertical: return 1;
        default: return 0;  // horizontal
    }
}

}  // namespace

// Gives 1 or a value from 3 to 32767, never 2. With scale 1, width 1 gives 1.83 and so 1, while
// width 1.5 gives 2.5 and is raised to 3. The drawing-context device uses it too, so both devices
// draw equal widths.
int MetafilePenWidth(double lineScale, double width) {
    const double p = lineScale * width * 4 / 3 + 0.5;
    if (p >= 2 && p < 3) return 3;
    // Written as a negated comparison so that a NaN also ends here, before the cast.
    if (!(p < 32767)) return 32767;
    const int w = static_cast<int>(p);
    return w < 1 ? 1 : w;
}

void WMFPlayer::Record(std::uint16_t function, const std::vector<std::uint16_t>& words) {
    // Sizes count 16-bit words and include the record's own head: two words of size and one of
    // function. A move with its two coordinates is 5 words long.
    const std::uint32_t size = static_cast<std::uint32_t>(3 + words.size());
    Put32(records_, size);
    Put16(records_, function);
    for (std::uint16_t w : words) Put16(records_, w);
    // The file header has to state the longest record, so it is tracked as records are added.
    largestRecord_ = std::max(largestRecord_, size);
}

void WMFPlayer::Record(std::uint16_t function, std::initializer_list<std::int32_t> words) {
    std::vector<std::uint16_t> w;
    w.reserve(words.size());
    // Keeps the low 16 bits, so -1 is written as 0xFFFF. Values beyond 16 bits would lose their
    // upper part; coordinates are therefore clamped before they get here.
    for (std::int32_t v : words) w.push_back(static_cast<std::uint16_t>(v & 0xFFFF));
    Record(function, w);
}

// Metafile coordinates are signed 16-bit numbers. A point at 40000 stays at the edge, 32767, where
// a plain cast would wrap it to -25536 on the other side of the picture.
WMFPlayer::Point16 WMFPlayer::Clamp(DevicePoint d) {
    Point16 p;
    p.x = static_cast<std::int16_t>(std::clamp<std::int32_t>(d.x, -32768, 32767));
    p.y = static_cast<std::int16_t>(std::clamp<std::int32_t>(d.y, -32768, 32767));
    return p;
}

WMFPlayer::Point16 WMFPlayer::Device(GPoint p) { return Clamp(MapPoint(p)); }

// A create record does not name its slot: a reader puts the object in the lowest free one. This
// search follows the same rule, so it must run once for each create record and in the same order,
// or later selects would pick the wrong object. The list never shrinks, and its length becomes the
// object count in the header.
int WMFPlayer::TakeSlot() {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i]) {
            slots_[i] = true;
            return static_cast<int>(i);
        }
    slots_.push_back(true);
    return static_cast<int>(slots_.size() - 1);
}

int WMFPlayer::CreatePen(int style, int width, std::uint32_t colour) {
    // The width is stored as a point whose second coordinate is unused, hence the 0. The colour
    // follows as its low word, then its high word.
    Record(kCreatePen, {style, width, 0, static_cast<std::int32_t>(colour & 0xFFFF), static_cast<std::int32_t>(colour >> 16)});
    return TakeSlot();
}

int WMFPlayer::CreateBrush(int style, std::uint32_t colour, int hatch) {
    Record(kCreateBrush, {style, static_cast<std::int32_t>(colour & 0xFFFF), static_cast<std::int32_t>(colour >> 16), hatch});
    return TakeSlot();
}

int WMFPlayer::CreateFontObject() {
    const GraphFontDesc& f = GraphFont;
    std::vector<std::uint16_t> w;
    // The record holds 5 words of numbers, 4 of flags and 16 of face name, which with the head
    // makes 28 words.
    for (std::int32_t v : {f.height, f.width, f.escapement, f.orientation, f.weight})
        w.push_back(static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, -32768, 32767) & 0xFFFF));
    // Italic, underline, strike-out, character set (ANSI), output and clip precision,
    // quality, pitch and family; then the face name in 32 bytes, ending in a zero.
    const std::uint8_t flags[8] = {static_cast<std::uint8_t>(f.italic ? 1 : 0), 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; i += 2) w.push_back(static_cast<std::uint16_t>(flags[i] | (flags[i + 1] << 8)));
    char face[32] = {};
    // At most 31 bytes are copied, so the last byte of the cleared array remains the ending zero.
    std::memcpy(face, f.face, std::min(sizeof face - 1, std::strlen(f.face)));
    for (int i = 0; i < 32; i += 2)
        w.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(face[i]) |
                                               (static_cast<std::uint8_t>(face[i + 1]) << 8)));
    Record(kCreateFont, w);
    return TakeSlot();
}

void WMFPlayer::Select(int slot) {
    // A negative slot stands for no object and writes nothing; Delete treats it the same way.
    if (slot >= 0) Record(kSelectObject, {slot});
}

void WMFPlayer::Delete(int slot) {
    if (slot < 0 || slot >= static_cast<int>(slots_.size())) return;
    Record(kDeleteObject, {slot});
    // The slot is free again at the point where the reader frees it, and the next object created
    // may take it.
    slots_[static_cast<std::size_t>(slot)] = false;
}

// The caller has already created the new pen, so it sits in a different slot from the old one. It
// is selected before the old pen is deleted, so that the pen in use is never the one removed.
void WMFPlayer::ReplacePen(int slot) {
    Select(slot);
    Delete(pen_);
    pen_ = slot;
}

void WMFPlayer::ReplaceBrush(int slot) {
    Select(slot);
    Delete(brush_);
    brush_ = slot;
}

void WMFPlayer::EnsureFont() {
    // The font is written when text first needs it, so several changes of name, size or style
    // between two texts cost one font object.
    if (GraphFontValid) return;
    const int slot = CreateFontObject();
    Select(slot);
    Delete(font_);
    font_ = slot;
    GraphFontValid = 1;
}

// The mode is remembered so that an unchanged one adds no record. Changes must go through this
// method, or the remembered value no longer matches the file; the background and fill modes work
// alike.
void WMFPlayer::SetTextAlign(int align) {
    if (align != textAlign_) Record(kSetTextAlign, {align});
    textAlign_ = align;
}

void WMFPlayer::SetBackgroundMode(int mode) {
    if (mode != backgroundMode_) Record(kSetBkMode, {mode});
    backgroundMode_ = mode;
}

void WMFPlayer::SetFillMode(int mode) {
    if (mode != fillMode_) Record(kSetPolyFillMode, {mode});
    fillMode_ = mode;
}

void WMFPlayer::Prepare(int frameWidth, int frameHeight) {
    GraphTransformState& x = GraphXf;
    // Taken before anything below is changed. The caller holds the graph state lock from here to
    // Finish.
    saved_ = Saved{x.placement, x.fit, x.base, x.view, x.composed, x.stack, x.deviceWidth, x.deviceHeight,
                   x.nominalWidth, x.nominalHeight, x.penCount, x.ratioX, x.ratioY, x.downwardY, x.rotated,
                   SymbolOutline, GraphFont, GraphFontValid};
    // The sizes go into signed 16-bit fields of the header and the window extent, and must not be
    // zero.
    width_ = std::clamp(frameWidth, 1, 32767);
    height_ = std::clamp(frameHeight, 1, 32767);
    colourOutput_ = 1;
    // The device size is the frame itself, so mapped points are already metafile units and are
    // written without further scaling.
    x.deviceWidth = width_;
    x.deviceHeight = height_;
    x.downwardY = 1;
    x.rotated = 0;
    GraphFontValid = 0;
    Record(kSetMapMode, {kMapAnisotropic});
    Record(kSetWindowOrg, {0, 0});
    // Most of these calls take their arguments last one first, so height comes before width here,
    // as y comes before x in moves and lines.
    Record(kSetWindowExt, {height_, width_});
    Record(kSetBkColor, {static_cast<std::int32_t>(kWhite & 0xFFFF), static_cast<std::int32_t>(kWhite >> 16)});
    Record(kSetTextColor, {0, 0});
    // The objects that stay for the whole play, and a first pen and brush.
    nullPen_ = CreatePen(kPenNull, 0, kWhite);
    blackPen_ = CreatePen(kPenSolid, 1, kBlack);
    whiteBrush_ = CreateBrush(kBrushSolid, kWhite, 0);
    ReplacePen(CreatePen(kPenSolid, 1, kBlack));
    ReplaceBrush(CreateBrush(kBrushSolid, kWhite, 0));
}

// Touches the shared state and leaves the records alone, so FileBytes can be called afterwards. It
// must run even when the play failed.
void WMFPlayer::Finish() {
    GraphTransformState& x = GraphXf;
    x.placement = saved_.placement, x.fit = saved_.fit, x.base = saved_.base, x.view = saved_.view;
    x.composed = saved_.composed, x.stack = saved_.stack;
    x.deviceWidth = saved_.deviceWidth, x.deviceHeight = saved_.deviceHeight;
    x.nominalWidth = saved_.nominalWidth, x.nominalHeight = saved_.nominalHeight, x.penCount = saved_.penCount;
    x.ratioX = saved_.ratioX, x.ratioY = saved_.ratioY, x.downwardY = saved_.downwardY, x.rotated = saved_.rotated;
    SymbolOutline = saved_.symbol;
    GraphFont = saved_.font;
    GraphFontValid = saved_.fontValid;
}

std::vector<std::uint8_t> WMFPlayer::FileBytes() const {
    std::vector<std::uint8_t> out;
    // The placeable header: key, no handle, the bounds, units per inch, a reserved word
    // pair, and the exclusive or of the ten words before the checksum.
    Put32(out, kPlaceableKey);
    Put16(out, 0);
    for (int v : {0, 0, width_, height_}) Put16(out, static_cast<std::uint32_t>(v));
    Put16(out, kUnitsPerInch);
    Put32(out, 0);
    std::uint16_t checksum = 0;
    // Takes the bytes in pairs, low byte first, which are the words just as they stand in the
    // file.
    for (std::size_t i = 0; i < out.size(); i += 2) checksum ^= static_cast<std::uint16_t>(out[i] | (out[i + 1] << 8));
    Put16(out, checksum);
    // The metafile header: a metafile in memory, nine words, version 3; the size in words
    // with the end record, the object slots, the largest record.
    const std::uint32_t words = static_cast<std::uint32_t>(9 + records_.size() / 2 + 3);
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, words);
    Put16(out, static_cast<std::uint32_t>(slots_.size()));
    // The end record is appended below without Record, so its 3 words are allowed for here.
    Put32(out, std::max<std::uint32_t>(largestRecord_, 3));
    Put16(out, 0);
    out.insert(out.end(), records_.begin(), records_.end());
    Put32(out, 3);
    Put16(out, kEof);
    return out;
}

int WMFPlayer::BeginPage() {
    // Lines are solid until a line style is selected, so dashes of an earlier page do not carry
    // over.
    dashes_.clear();
    dashSolid_ = true;
    FitAspect(1, 1);
    GraphTransformReset();
    return 1;
}

int WMFPlayer::EndPage() { return 1; }

void WMFPlayer::LineSegment(Point16 from, Point16 to) {
    // A move is written only when the segment does not start where the last one ended. The path
    // (0,0), (10,0), (10,5) takes one move and two lines. Before the first segment positioned_
    // forces the move, whatever last_ holds.
    if (from.x != last_.x || from.y != last_.y || !positioned_) Record(kMoveTo, {from.y, from.x});
    Record(kLineTo, {to.y, to.x});
    last_ = to;
    positioned_ = true;
}

void WMFPlayer::MoveTo(GPoint p) {
    // Nothing is written yet; LineSegment adds the move if a line really follows.
    at_ = Device(p);
    // A dash under way goes on from the new point, not across the move.
    dashStart_ = at_;
}

void WMFPlayer::LineTo(GPoint p) {
    const Point16 to = Device(p);
    if (dashSolid_ || dashes_.empty())
        LineSegment(at_, to);
    else
        DashedLine(to);
    at_ = to;
}

void WMFPlayer::RestartDashes() {
    // An index past the end means that no entry has begun: the next DashStep wraps to entry 0, and
    // DashedLine's closing test draws nothing.
    dashIndex_ = dashes_.size();
    dashLeft_ = 0;
}

// Advances the pattern by one unit; even entries are drawn and odd ones are gaps. With entries 3
// and 2, a dash starts at unit 0, is drawn when the gap begins at unit 4, and the next dash starts
// at unit 7. The dash list must not be empty, which LineTo makes sure of.
void WMFPlayer::DashStep(int x, int y) {
    if (dashLeft_ > 0) {
        --dashLeft_;
        return;
    }
    dashIndex_ = dashIndex_ + 1 >= dashes_.size() ? 0 : dashIndex_ + 1;
    dashLeft_ = dashes_[dashIndex_];
    const Point16 here{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    // A dash is written when it ends, since its length is not known to fit on the line before
    // that.
    if (dashIndex_ % 2 == 1)
        LineSegment(dashStart_, here);
    else
        dashStart_ = here;
}

void WMFPlayer::DashedLine(Point16 to) {
    // Every unit of the line from the current point up to (not including) its end.
    const int dx = to.x - at_.x, dy = to.y - at_.y;
    // One step for each unit of the longer axis, so dash lengths are measured along that axis. A
    // line of no length takes no steps, and the division by n is not reached.
    const int n = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i < n; ++i)
        DashStep(at_.x + static_cast<int>(std::lround(static_cast<double>(dx) * i / n)),
                 at_.y + static_cast<int>(std::lround(static_cast<double>(dy) * i / n)));
    // A dash still open at the end of the line is drawn up to the corner and continued from there.
    // Left open, it would later be drawn as a straight cut across the corner.
    if (dashIndex_ < dashes_.size() && dashIndex_ % 2 == 0) {
        LineSegment(dashStart_, to);
        dashStart_ = to;
    }
}

// The segments were written as the lines came in, so just the dash pattern starts over.
void WMFPlayer::StrokePath() { RestartDashes(); }

void WMFPlayer::DrawDot(GPoint p) {
    const Point16 d = Device(p);
    // The first two words are the colour, black, and the point follows with y first.
    Record(kSetPixel, {0, 0, d.y, d.x});
}

void WMFPlayer::DrawRectangle(GPoint a, GPoint b, int outline) {
    const Point16 p = Device(a), q = Device(b);
    // Written with top above bottom on the page (y grows downwards), as every reader
    // takes a rectangle.
    int left = std::min(p.x, q.x), right = std::max(p.x, q.x);
    int top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
    if (!outline) {
        // Without a border, the area moves one unit right and down, to where the inside of an
        // outlined rectangle lies.
        ++left, ++right, ++top, ++bottom;
        Select(nullPen_);
    }
    Record(kRectangle, {bottom, right, top, left});
    // Within DrawBox the pen in use is the black one, not pen_, and selectedPen_ says so;
    // otherwise it is negative.
    if (!outline) Select(selectedPen_ >= 0 ? selectedPen_ : pen_);
}

void WMFPlayer::PolygonRecord(const std::vector<Point16>& points) {
    std::vector<std::uint16_t> w;
    // The points follow the count with x before y, unlike the coordinates of the other records.
    w.push_back(static_cast<std::uint16_t>(points.size()));
    for (const Point16& p : points) {
        w.push_back(static_cast<std::uint16_t>(p.x));
        w.push_back(static_cast<std::uint16_t>(p.y));
    }
    Record(kPolygon, w);
}

void WMFPlayer::FillPolygon(const GPoint* four) {
    std::vector<Point16> points;
    for (int i = 0; i < 4; ++i) points.push_back(Device(four[i]));
    SetFillMode(kAlternate);
    // The null pen keeps the area free of a border; the current pen returns after the polygon.
    Select(nullPen_);
    PolygonRecord(points);
    Select(pen_);
}

void WMFPlayer::DrawBox(GPoint a, GPoint b, int outline) {
    Select(blackPen_);
    Select(whiteBrush_);
    // Tells DrawRectangle which pen to put back when it draws without an outline. It is reset at
    // once afterwards, as other rectangles must return to pen_.
    selectedPen_ = blackPen_;
    DrawRectangle(a, b, outline);
    selectedPen_ = -1;
    Select(pen_);
    Select(brush_);
}

void WMFPlayer::SetTextDirection(int code) { SetFontDirection(code); }

void WMFPlayer::DrawText(const char* text, int h, int v, int background, GPoint p) {
    if (!text || !*text) return;
    EnsureFont();
    DevicePoint d = MapPoint(p);
    double cx = 0, cy = 0;
    // There is no context to ask, so the height comes from the font metrics; one character is
    // enough for it.
    FontTextExtent(GraphFont, text, 1, cx, cy);
    const int height = static_cast<int>(cy);
    // Text is aligned by its top, so it is moved up by its full height to stand on the point, by
    // half to be centred, or not at all to hang below.
    const int shift = v == 1 ? height / 2 : v == 2 ? 0 : height;
    switch (GraphFont.escapement) {
        case 900: d.x -= shift; break;
        case 1800: d.y += shift; break;
        case 2700: d.x += shift; break;
        default: d.y -= shift; break;
    }
    SetTextAlign(h == 2 ? kAlignRight : h == 3 ? kAlignLeft : kAlignCenter);
    SetBackgroundMode(background == 2 ? kTransparent : kOpaque);
    // At most 255 bytes of a text are written; the rest is dropped.
    const std::size_t length = std::min<std::size_t>(std::strlen(text), 255);
    std::vector<std::uint16_t> w;
    w.push_back(static_cast<std::uint16_t>(length));
    // The text is packed two bytes to a word, and an odd length is filled up with a zero. "abc"
    // gives the length 3 and two words, and with the point and the head the record is 8 words
    // long.
    for (std::size_t i = 0; i < length; i += 2) {
        const std::uint8_t lo = static_cast<std::uint8_t>(text[i]);
        const std::uint8_t hi = i + 1 < length ? static_cast<std::uint8_t>(text[i + 1]) : 0;
        w.push_back(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    // Clamped after the shift, which could itself push the point out of the 16-bit range.
    const Point16 at = Clamp(d);
    w.push_back(static_cast<std::uint16_t>(at.y));
    w.push_back(static_cast<std::uint16_t>(at.x));
    Record(kTextOut, w);
}

GSize WMFPlayer::MeasureText(const char* text) {
    double cx = 0, cy = 0;
    // The text must not be null, unlike in DrawText, because its length is taken at once.
    FontTextExtent(GraphFont, text, static_cast<int>(std::strlen(text)), cx, cy);
    double ex = std::trunc(cx), ey = std::trunc(cy);
    if (GraphFont.escapement == 900 || GraphFont.escapement == 2700) {
        // A quarter turn swaps the sides, so 80 by 16 becomes 17 by 81. Both axes have the same
        // unit here, so no density has to be allowed for.
        const double swapped = ex;
        ex = ey + 1;
        ey = swapped + 1;
    }
    return DeviceExtentInFrame(ex, ey);
}

void WMFPlayer::SetFontSize(int points) { ComputeFontHeight(points, kFontDeviceForm); }

void WMFPlayer::SetFontStyle(int bold, int italic) { SetGraphFontStyle(bold, italic); }

void WMFPlayer::SetFontName(const char* name) {
    std::snprintf(GraphFont.face, sizeof GraphFont.face, "%s", name ? name : "");
    // Makes the next text create a font object with the new name; a name too long for the field is
    // cut.
    GraphFontValid = 0;
}

void WMFPlayer::OneUnitPen() { ReplacePen(CreatePen(kPenSolid, 1, penColour_)); }

// The pen is solid even for dashed styles, because LineTo cuts the dashes itself.
void WMFPlayer::LinePen() { ReplacePen(CreatePen(kPenSolid, penWidth_, penColour_)); }

void WMFPlayer::SetLineWidth(int thick) {
    penWidth_ = MetafilePenWidth(lineScale_, thick ? 1.5 : 1.0);
    LinePen();
}

void WMFPlayer::SelectLineStyle(int style, int colour, int kind) {
    const GraphLineStyle& row = LineStyleRow(style);
    const bool inColour = colour == 1 && colourOutput_ == 1;
    std::int64_t pattern = inColour ? row.colourDash : row.monoDash;
    double width = inColour ? row.colourWidth : row.monoWidth;
    // Kind 1 sets a minimum width of 1.5, and kind 2 uses dash pattern 7 in place of the row's.
    if (kind == 1) width = std::max(width, 1.5);
    if (kind == 2) pattern = 7;
    penColour_ = DeviceColour(inColour ? row.colour : GreyColour(row.grey));
    penWidth_ = MetafilePenWidth(lineScale_, width);
    // The unit grows with the pen, so that thick lines keep visible dashes. With lineScale_ 5 and
    // width 3 the pen is 20 and the scale alone gives 10, so the unit is 20 and a table length of
    // 2 becomes 41.
    const int unit = std::max(static_cast<int>(2 * lineScale_ + 0.5), penWidth_);
    const GraphDashPattern& dash = DashPattern(static_cast<int>(pattern));
    dashes_.clear();
    for (int i = 0; i < dash.count; ++i) dashes_.push_back(dash.lengths[i] * unit + 1);
    dashSolid_ = dashes_.empty();
    // The index may lie outside the new list or in the middle of the old pattern, so the pattern
    // begins again.
    RestartDashes();
    LinePen();
}

std::uint32_t WMFPlayer::Lightened(std::uint32_t colour, double t) const {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const double c = (colour >> shift) & 0xFF;
        // The result is cut, not rounded: a channel of 0 with t = 0.25 becomes 63.75 and so 63.
        // The share must lie between 0 and 1 for the channel to stay within its 8 bits.
        out |= (static_cast<std::uint32_t>(static_cast<std::int64_t>(c * (1 - t) + 255 * t)) & 0xFF) << shift;
    }
    return out;
}

void WMFPlayer::SelectAreaStyle(int style, int colour, int shade, int shades) {
    const GraphFillStyle& row = FillStyleRow(style);
    const bool inColour = colour == 1 && colourOutput_ == 1;
    const std::int64_t pattern = inColour ? row.colourHatch : row.monoHatch;
    std::uint32_t c = DeviceColour(inColour ? row.colour : GreyColour(row.grey));
    // Shade -1 is the plain fill.
    if (shade >= 0) c = Lightened(c, (shade + 1.0) / (shades + 1.0));
    // Kept for SelectFillStyle, which gives the pen the same colour.
    fillColour_ = c;
    ReplaceBrush(pattern == 0 ? CreateBrush(kBrushSolid, c, 0) : CreateBrush(kBrushHatched, c, HatchStyle(pattern)));
}

void WMFPlayer::SelectFillStyle(int style, int colour) {
    // Shade -1 skips the lightening, so the 0 for shades is not used.
    SelectAreaStyle(style, colour, -1, 0);
    penColour_ = fillColour_;
    OneUnitPen();
}

void WMFPlayer::SelectSymbol(int style, int colour, int fillTable) {
    const bool inColour = colour == 1 && colourOutput_ == 1;
    std::int64_t rgb;
    int shape;
    if (fillTable) {
        const GraphFillStyle& row = FillStyleRow(style);
        rgb = inColour ? row.colour : GreyColour(row.grey);
        shape = 0;
        // With the fill table the symbol is shape 0 and filled, whatever the symbol table holds
        // for that style.
        symbolFill_ = 1;
    } else {
        const GraphSymbolStyle& row = SymbolStyleRow(style);
        rgb = inColour ? row.colour : GreyColour(row.grey);
        shape = static_cast<int>(inColour ? row.colourShape : row.monoShape);
        symbolFill_ = static_cast<int>(inColour ? row.colourFill : row.monoFill);
    }
    SymbolOutline.shape = shape;
    SymbolOutline.built = 0;
    // The line colour is replaced too, so a line style must be selected again before lines are
    // drawn in their own colour.
    fillColour_ = penColour_ = DeviceColour(rgb);
    ReplaceBrush(CreateBrush(kBrushSolid, fillColour_, 0));
    OneUnitPen();
}

void WMFPlayer::DrawSymbol(GPoint p) {
    OneUnitPen();
    BuildSymbolOutline();
    const DevicePoint c = MapPoint(p);
    std::vector<Point16> list;
    // Follows the drawing position inside the symbol; a line with no move before it would start at
    // the centre.
    Point16 pen = Clamp(c);
    const SymbolOutlineState& o = SymbolOutline;
    // The shared outline holds at most 12 steps around the centre, and code 0 ends it early.
    for (int i = 0; i < o.count && i < 12; ++i) {
        const int code = o.codes[i];
        if (code == 0) break;
        const Point16 q = Clamp({c.x + o.dx[i], c.y + o.dy[i]});
        switch (code) {
            // The cleared fill stays in force for later symbols until SelectSymbol sets it again.
            case kSymUnfilledMove: symbolFill_ = 0; [[fallthrough]];
            case kSymMove:
                list.assign(1, q);
                pen = q;
                break;
            case kSymLine:
                list.push_back(q);
                // An unfilled outline is written line by line, while a filled one waits for the
                // polygon below.
                if (!symbolFill_) LineSegment(pen, q);
                pen = q;
                break;
            // Corners shape the filled area and draw no line themselves.
            case kSymCorner: list.push_back(q); break;
            case kSymEllipse:
                if (!list.empty())
                    Record(kEllipse, {std::max(list[0].y, q.y), std::max(list[0].x, q.x), std::min(list[0].y, q.y),
                                      std::min(list[0].x, q.x)});
                // The ellipse is complete, so its corner points must not reach the polygon below.
                list.clear();
                break;
            case kSymPixel:
                Record(kSetPixel, {static_cast<std::int32_t>(fillColour_ & 0xFFFF), static_cast<std::int32_t>(fillColour_ >> 16),
                                   q.y, q.x});
                list.clear();
                break;
            default: break;
        }
    }
    // A filled symbol is its outline's area in the fill colour, without a border.
    if (list.size() > 1 && symbolFill_) {
        // With the winding rule, parts of an outline that overlap in the same direction stay
        // filled, where the alternate rule would leave holes.
        SetFillMode(kWinding);
        Select(nullPen_);
        PolygonRecord(list);
        Select(pen_);
    }
    // Lines that follow need their full width again; the one-unit pen was for the symbol.
    LinePen();
}

bool PlayToMetafile(VKGPicture& picture, std::FILE* out, int flags) {
    // Held until the function returns, because Prepare, Play and Finish all work on the shared
    // drawing state and another play in between would mix with this one.
    auto hold = LockGraphState();
    WMFPlayer device;
    device.Attach(&picture);
    device.Prepare(kMetafileFrameWidth, kMetafileFrameHeight);
    const int played = device.Play(flags);
    // Runs before the result is looked at, so that a failed play also leaves the shared state as
    // it was.
    device.Finish();
    const std::vector<std::uint8_t> bytes = device.FileBytes();
    // A failed play writes nothing to the file, and a short write also answers false. The file
    // stays open for the caller.
    return played && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}
