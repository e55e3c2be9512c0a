/*
 * Turns drawing calls into pen commands on an open file, as HP-GL text or as binary PIC records. A
 * page starts by setting the shared GraphXf page size before the aspect fit and the transformation
 * reset, since later points are mapped through that state. Points then pass through the clamping
 * Device step and are written at once, so output order is drawing order. Style selections end in
 * SelectPen, and symbols are walked here as an outline that each format strokes through its own
 * PenUp and PenDown.
 */
#include "graphics/dev_plotter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "graphics/output.h"
#include "graphics/picture.h"
#include "graphics/transform.h"

// Counts each page, so the alert comes again for every graph after the first. BeginPage asks here
// before it writes a header or touches GraphXf, so a refused page leaves both alone.
bool PenDevice::FirstGraph() {
    if (++pageCount_ == 1) return true;
    GraphAlert("Exporting First Graph Only");
    return false;
}

// Clamping matters because HP-GL prints coordinates as unsigned numbers and PIC stores two bytes
// each. With a maximum of 65535, -5 becomes 0 and 70000 becomes 65535.
DevicePoint PenDevice::Device(GPoint p, int maxCoordinate) {
    DevicePoint d = MapPoint(p);
    d.x = std::clamp(d.x, 0, maxCoordinate);
    d.y = std::clamp(d.y, 0, maxCoordinate);
    return d;
}

// The byte 3 that ends an HP-GL label is among those dropped. The cast keeps bytes from 0x80 up,
// which would compare as negative where char is signed.
std::string PenDevice::Printable(const char* text) {
    std::string s;
    for (const char* c = text; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F) s += *c;
    return s;
}

// Style 0 and below share pen 1 with style 1, so SelectPen never gets the 0 that means no pen in
// HP-GL.
void PenDevice::SelectLineStyle(int style, int, int) { SelectPen(style > 0 ? style : 1); }
void PenDevice::SelectFillStyle(int style, int) { SelectPen(style > 0 ? style : 1); }
void PenDevice::SelectAreaStyle(int style, int, int, int) { SelectPen(style > 0 ? style : 1); }

// The shape goes into the shared SymbolOutline, and built is cleared because the outline held
// there belongs to the previous shape. DrawSymbol asks for the outline before it reads it.
void PenDevice::SelectSymbol(int style, int colour, int fillTable) {
    SelectPen(style > 0 ? style : 1);
    const GraphSymbolStyle& row = SymbolStyleRow(style);
    SymbolOutline.shape = fillTable ? 0 : static_cast<std::int32_t>(colour == 1 ? row.colourShape : row.monoShape);
    SymbolOutline.built = 0;
}

void PenDevice::SetTextDirection(int code) {
    SetFontDirection(code);
    direction_ = code;
}

// Moves go with the pen up, lines with it down; a corner marks the box of the ellipse
// that follows, which is drawn as a twelve-sided outline around the symbol's centre.
void PenDevice::DrawSymbol(GPoint p) {
    BuildSymbolOutline();
    const DevicePoint c = MapPoint(p);
    const SymbolOutlineState& o = SymbolOutline;
    const int max = MaxCoordinate();
    // Offsets are added to the mapped centre in device units and truncated: centre 100 with offset
    // -2.5 gives 97.
    auto at = [&](double dx, double dy) {
        DevicePoint d{static_cast<std::int32_t>(c.x + dx), static_cast<std::int32_t>(c.y + dy)};
        d.x = std::clamp(d.x, 0, max);
        d.y = std::clamp(d.y, 0, max);
        return d;
    };
    double radius = 0;
    for (int i = 0; i < o.count && o.codes[i] != 0; ++i) {
        switch (o.codes[i]) {
            case kSymMove:
            case kSymUnfilledMove: PenUp(at(o.dx[i], o.dy[i])); break;
            // A corner draws nothing and only sets the radius for the ellipse after it, from the
            // larger offset: -8 and 6 give 8.
            case kSymCorner: radius = std::max(std::abs(o.dx[i]), std::abs(o.dy[i])); break;
            case kSymEllipse:
                // Starts at angle 0 and steps by 30 degrees; the twelfth step returns to the start
                // and closes the outline.
                PenUp(at(radius, 0));
                for (int k = 1; k <= 12; ++k) PenDown(at(radius * std::cos(k * M_PI / 6), radius * std::sin(k * M_PI / 6)));
                break;
            case kSymNop: break;
            default: PenDown(at(o.dx[i], o.dy[i])); break;
        }
    }
}

// ---- HP-GL

void HPGL::Writef(const char* format, ...) {
    if (!out_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out_, format, args);
    va_end(args);
}

// No semicolon follows the numbers, because in HP-GL the letters of the next command end them.
void HPGL::Point(const char* prefix, GPoint p) {
    const DevicePoint d = Device(p, MaxCoordinate());
    Writef("%s%u,%u", prefix, static_cast<unsigned>(d.x), static_cast<unsigned>(d.y));
}

void HPGL::PenUp(DevicePoint d) { Writef("PU%u,%u", static_cast<unsigned>(d.x), static_cast<unsigned>(d.y)); }
void HPGL::PenDown(DevicePoint d) { Writef("PD%u,%u", static_cast<unsigned>(d.x), static_cast<unsigned>(d.y)); }

int HPGL::BeginPage() {
    if (!FirstGraph()) return 0;
    GraphXf.deviceWidth = 10365;
    GraphXf.deviceHeight = 7962;
    GraphXf.nominalWidth = 756;
    GraphXf.nominalHeight = 576;
    GraphXf.downwardY = 0;
    GraphXf.rotated = 0;
    GraphXf.penCount = 6;
    direction_ = 0;
    FitAspect(1, 1);
    GraphTransformReset();
    colourOutput_ = GraphXf.penCount > 1;
    Writef("INSP1;");
    return 1;
}

int HPGL::EndPage() {
    Writef("SP0");
    return 1;
}

void HPGL::MoveTo(GPoint p) { Point("PAPU", p); }
void HPGL::LineTo(GPoint p) { Point("PAPD", p); }

// Lowering the pen without coordinates marks the spot where it stands.
void HPGL::DrawDot(GPoint p) {
    Point("PU", p);
    Writef("PD");
}

// RA and EA both take the pen position as the opposite corner and leave the pen there, so one move
// to a serves both.
void HPGL::DrawRectangle(GPoint a, GPoint b, int outline) {
    Point("PU", a);
    Point("RA", b);
    if (outline) Point("EA", b);
}

// Between PM and PM2 the pen moves define a polygon instead of drawing, and FP then fills it. The
// return to q[0] closes the edge.
void HPGL::FillPolygon(const GPoint* q) {
    Writef("PM");
    Point("PU", q[0]);
    for (int i = 1; i < 4; ++i) Point("PD", q[i]);
    Point("PD", q[0]);
    Writef("PM2FP");
}

// Pen 0 puts the pen away. Others wrap into 1 to the pen count: with six pens, 7 gives 1 and -1
// gives 5. The second modulo handles negative remainders, and a count below 1 is taken as 1 to
// avoid dividing by zero.
void HPGL::SelectPen(int n) {
    const int pens = GraphXf.penCount > 0 ? GraphXf.penCount : 1;
    Writef("SP%u", n == 0 ? 0u : static_cast<unsigned>(((n - 1) % pens + pens) % pens + 1));
}

void HPGL::SetFontStyle(int bold, int italic) {
    SetGraphFontStyle(bold, italic);
    Writef("SL%d", italic ? 1 : 0);
}

void HPGL::SetFontSize(int points) {
    // The em of the font in plotter units (0.025 mm); HP-GL sizes a character by its cap
    // height and its width (the spacing is 1.5 widths), in centimetres.
    const GraphAffine m = GraphTransformExtent(points, points, true);
    // One unit is 0.0025 cm, so an em of 200 units is 0.5 cm and gives SI0.210,0.300. The test
    // below also turns away a NaN.
    const double em = std::fabs(m[3] + m[4]) * 0.0025;
    if (!(em > 0.0)) return;
    Writef("SI%.3f,%.3f;", 0.42 * em, 0.6 * em);
}

void HPGL::SelectFillStyle(int style, int colour) {
    PenDevice::SelectFillStyle(style, colour);
    // Shading: parallel lines 45 degrees up, 2.5 mm (100 plotter units) apart.
    Writef(style > 0 ? "FT1;" : "FT3,100,45;");
}

void HPGL::DrawText(const char* text, int h, int v, int, GPoint p) {
    SelectPen(1);
    const bool r = GraphXf.rotated != 0;
    // DI sets the baseline direction, plain DI being horizontal. A rotated page adds a quarter
    // turn to each of the three text directions.
    Writef("%s", direction_ == 0 ? (r ? "DI0,1" : "DI") : direction_ == 12 ? (r ? "DI-1,0" : "DI0,1") : (r ? "DI" : "DI0,-1"));
    MoveTo(p);
    const std::string label = Printable(text);
    if (labelOrigins_) {
        // Label origins run from 1 to 9, in columns of three for left, centre and right, each
        // counting bottom, middle, top. Right aligned and vertically centred is 6 + 2 = 8.
        const int column = h == 3 ? 0 : h == 2 ? 6 : 3;
        const int row = v == 1 ? 2 : v == 2 ? 3 : 1;
        Writef("LO%1d", column + row);
    } else {
        // CP moves in character cells. A cell is 1.5 character widths, so the gap after the last
        // letter is a third of a cell and is left out of the length. Four centred letters move
        // back 3.6667 / 2, about 1.8 cells.
        double c = static_cast<double>(label.size()) - 0.3333;
        if (h == 3) c = 0;
        else if (h != 2) c /= 2;
        const double d = v == 1 ? -0.25 : v == 2 ? -0.5 : 0;
        Writef("CP%4.1f,%4.1f;", -c, d);
    }
    Writef("LB%s\003;", label.c_str());
}

void PlayToPlotter(VKGPicture& picture, std::FILE* out, bool labelOrigins) {
    HPGL device(out, labelOrigins);
    device.Attach(&picture);
    device.Play(0);
}

// ---- PIC

void PicFile::Byte(int b) {
    if (out_) std::fputc(b & 0xFF, out_);
}

// Coordinates go high byte first: 3200 is written as 0C 80.
void PicFile::Record(int code, DevicePoint d) {
    Byte(code);
    for (int v : {d.x, d.y}) {
        Byte(v >> 8);
        Byte(v);
    }
}

// The count byte is one less than the number of corners, hence 3 for four points.
void PicFile::Polygon(int code, const DevicePoint* q) {
    Byte(code);
    Byte(3);
    for (int i = 0; i < 4; ++i)
        for (int v : {q[i].x, q[i].y}) {
            Byte(v >> 8);
            Byte(v);
        }
}

int PicFile::BeginPage() {
    if (!FirstGraph()) return 0;
    static const int kHeader[17] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44,
                                    0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06};
    for (int b : kHeader) Byte(b);
    direction_ = 0;
    GraphXf.deviceWidth = 3200;
    GraphXf.deviceHeight = 2311;
    GraphXf.nominalWidth = 720;
    GraphXf.nominalHeight = 576;
    GraphXf.downwardY = 0;
    GraphXf.rotated = 0;
    GraphXf.penCount = 1;
    FitAspect(1, 1);
    GraphTransformReset();
    return 1;
}

int PicFile::EndPage() {
    Byte(0x60);
    return 1;
}

void PicFile::MoveTo(GPoint p) { Record(0xA0, Device(p, MaxCoordinate())); }
void PicFile::LineTo(GPoint p) { Record(0xA2, Device(p, MaxCoordinate())); }

void PicFile::DrawDot(GPoint p) {
    MoveTo(p);
    LineTo(p);
}

void PicFile::DrawRectangle(GPoint a, GPoint b, int outline) {
    const DevicePoint p = Device(a, MaxCoordinate()), q = Device(b, MaxCoordinate());
    // The corners go round the rectangle, so that neighbours in the list share an edge.
    const DevicePoint corners[4] = {{p.x, p.y}, {p.x, q.y}, {q.x, q.y}, {q.x, p.y}};
    Polygon(outline ? 0xD0 : 0x30, corners);
}

void PicFile::FillPolygon(const GPoint* four) {
    DevicePoint corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = Device(four[i], MaxCoordinate());
    Polygon(0x30, corners);
}

// The number wraps at sixteen to stay in the low half of the byte: pen 1 gives B0, and so does pen
// 17.
void PicFile::SelectPen(int n) { Byte(0xB0 + ((n - 1) & 0x0F)); }

void PicFile::SetFontStyle(int bold, int italic) {
    SetGraphFontStyle(bold, italic);
    Byte(0xA7);
    Byte(italic ? 1 : 0);
}

void PicFile::DrawText(const char* text, int h, int v, int, GPoint p) {
    const bool r = GraphXf.rotated != 0;
    // Quarter turns of the text, page rotation included. They fill the high half of the byte after
    // A8 and the alignment the low half: direction 12 on an unrotated page, left and bottom
    // aligned, gives 17 hex.
    const int turns = direction_ == 0 ? (r ? 1 : 0) : direction_ == 12 ? (r ? 2 : 1) : (r ? 0 : 3);
    // Alignment by horizontal code (rows: centre, right, left) and vertical code.
    static const int kAlign[3][3] = {{0, 2, 4}, {3, 6, 8}, {1, 5, 7}};
    const int hi = h == 2 ? 1 : h == 3 ? 2 : 0;
    const int vi = v == 1 ? 0 : v == 2 ? 1 : 2;
    SelectPen(1);
    MoveTo(p);
    Byte(0xA8);
    Byte((turns << 4) | kAlign[hi][vi]);
    for (char c : Printable(text)) Byte(c);
    Byte(0);
}

void PlayToPicFile(VKGPicture& picture, std::FILE* out) {
    PicFile device(out);
    device.Attach(&picture);
    device.Play(0);
}
