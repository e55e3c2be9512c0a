/*
 * Writes the picture as an encapsulated PostScript file by playing it twice through one device.
 * The first pass writes nothing and gathers the extent of the plots, which the second needs for
 * the bounding box at the head of the file. Lines collect in an open path, and whatever changes
 * the pen or draws something else strokes that path first. Font and fill choices are held as state
 * and written only when text or an area is drawn, while much of the drawing uses words defined by
 * the shipped prolog.
 */
#include "graphics/dev_postscript.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <strings.h>

#include "core/files.h"

#include "core/shipped.h"
#include "graphics/output.h"
#include "graphics/picture.h"

const char* PostScriptPrologName = "prolog.pst";
const char* PostScriptTrailerName = "postlog.pst";
// The creation date takes its time through this pointer, so pointing it at a fixed time makes the
// header repeatable.
std::time_t (*GraphClock)() = [] { return std::time(nullptr); };

// Fixed English names keep the date independent of the locale. The afternoon is noted before the
// hour is rewritten to twelve-hour form: 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 01 PM.
// Weekday and month wrap, so the tables are not read out of bounds.
std::string PostScriptCreationDate(const std::tm& local) {
    char text[64];
    std::tm t = local;
    const bool pm = t.tm_hour >= 12;
    t.tm_hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %s", kDays[((t.tm_wday % 7) + 7) % 7],
                  kMonths[((t.tm_mon % 12) + 12) % 12], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, pm ? "PM" : "AM");
    return text;
}

// Makes a face name fit for a PostScript name, which a space or bracket would end: "Times New
// Roman" gives Times-New-Roman. Other characters are dropped and the result stops at 40. A null
// pointer or a face with no usable character gives Helvetica.
std::string PostScriptFontName(const char* face) {
    std::string name;
    for (const char* p = face; p && *p && name.size() < 40; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == ' ')
            name += '-';
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            name += static_cast<char>(c);
    }
    return name.empty() ? "Helvetica" : name;
}

namespace {
const char* const kFillProcedures[7] = {"fill", "HATCHCROSS", "HATCHUP", "HATCHDOWN", "HATCHCHECK", "HATCHVERT", "HATCHHORIZ"};
// A pattern outside the table falls back to the solid fill.
const char* FillProcedure(std::int64_t pattern) { return kFillProcedures[pattern >= 0 && pattern <= 6 ? pattern : 0]; }
int Channel(std::int64_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }
// Truncates, so a level of 0.5 gives 127.
int GreyValue(double level) { return static_cast<int>(level * 255) & 0xFF; }
}  // namespace

// The scale turns device units into points. The page of 3600 by 2400 units becomes 576 by 384
// points in portrait and 720 by 480 in landscape.
PostScriptFile::PostScriptFile(std::FILE* out, bool portrait)
    : out_(out), portrait_(portrait), scale_(portrait ? 0.16 : 0.2) {}

// All output passes through here, so this one test keeps the first pass silent.
void PostScriptFile::Write(const char* text) {
    if (pass == 2 && out_) std::fputs(text, out_);
}

// Text beyond the 511 characters the buffer holds is cut, so text of unknown length, such as
// labels and prolog lines, goes through Write instead.
void PostScriptFile::Writef(const char* format, ...) {
    if (pass != 2) return;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Write(buffer);
}

// The extent is noted in both passes, before the mapping. The word comes last because PostScript
// operators follow their operands.
void PostScriptFile::Point(GPoint p, const char* word) {
    NoteTransform();
    const DevicePoint d = MapPoint(p);
    Writef("%.2f %.2f %s", d.x * scale_, d.y * scale_, word);
}

// A changed transformation widens the bounding box by the corners of its plot.
void PostScriptFile::NoteTransform() {
    if (GraphXf.changed) {
        // Two opposite corners are enough, since minimum and maximum are taken of each and it does
        // not matter which way the plot is turned. Clearing the flag makes the points that follow
        // skip this until the next change.
        for (GPoint corner : {GPoint{0, 1}, GPoint{1, 0}}) {
            const DevicePoint d = MapPoint(corner);
            minX_ = std::min(minX_, d.x), maxX_ = std::max(maxX_, d.x);
            minY_ = std::min(minY_, d.y), maxY_ = std::max(maxY_, d.y);
        }
        GraphXf.changed = 0;
    }
}

namespace {
// A coordinate to two decimals without the zeros that end it ("246.8", "12"): the same
// number when read back, in fewer characters.
void AppendShort(std::string& out, double v) {
    char text[32];
    // Stripping stops at the decimal point, so 100.00 becomes 100 and not 1. A number that fails
    // to format, or is too long for the buffer, is written as 0.
    int n = std::snprintf(text, sizeof text, "%.2f", v);
    if (n <= 0 || n >= static_cast<int>(sizeof text)) n = 0;
    while (n > 0 && text[n - 1] == '0') --n;
    if (n > 0 && text[n - 1] == '.') --n;
    if (n == 2 && text[0] == '-' && text[1] == '0') n = 0;  // -0.00 is 0
    if (n == 0) text[n++] = '0';
    out.append(text, static_cast<std::size_t>(n));
}
}  // namespace

// A segment to p: "x y L", or "y V" when x is that of the last L, which the prolog keeps.
// A graph of many points mostly steps up and down at one x, so most segments are short.
void PostScriptFile::LinePoint(GPoint p) {
    // Comes before the pass test because the first pass needs the extent too.
    NoteTransform();
    if (pass != 2) return;
    const DevicePoint d = MapPoint(p);
    std::string line;
    // Compares whole device units, and only L updates the kept x. In landscape, (500, 200) then
    // (500, 250) give "100 40 L" and "50 V".
    if (!vxKnown_ || d.x != vx_) {
        AppendShort(line, d.x * scale_);
        line += ' ';
        AppendShort(line, d.y * scale_);
        line += " L\n";
        vx_ = d.x;
        vxKnown_ = true;
    } else {
        AppendShort(line, d.y * scale_);
        line += " V\n";
    }
    Write(line.c_str());
}

// PostScript paints a whole path with the width, dash and colour in force when it is stroked, so
// this must run before any of them changes. Stroking also discards the path; currentpoint saves
// the position and moveto restores it, and the next line carries on from there.
void PostScriptFile::StrokeOpen() {
    if (openPath_) Write("currentpoint stroke moveto\n");
    openPath_ = false;
    linesSinceStroke_ = 0;
}

// Runs in both passes although the first discards the lines, so a missing file raises its alert
// before anything has been written.
bool PostScriptFile::CopyShippedFile(const char* name) {
    const std::string path = FindShippedFile(name);
    char message[600];
    if (path.empty()) {
        std::snprintf(message, sizeof message, "Can't find PostScript file %s\nShould be in same folder as executable", name);
        GraphAlert(message);
        return false;
    }
    std::FILE* in = std::fopen(path.c_str(), "r");
    if (!in) {
        SetFileErrorFromErrno(errno, path.c_str());
        std::snprintf(message, sizeof message, "PostScript file %s\n%s", path.c_str(), LastFileErrorText());
        GraphAlert(message);
        return false;
    }
    // A longer line arrives in pieces, which join again because Write adds no line break.
    char line[512];
    while (std::fgets(line, sizeof line, in)) Write(line);
    // The error flag has to be read before the stream is closed.
    const bool ok = !std::ferror(in);
    std::fclose(in);
    if (!ok) {
        std::snprintf(message, sizeof message, "Error copying PostScript file %s", path.c_str());
        GraphAlert(message);
    }
    return ok;
}

// Leaves a margin of 3 percent on each side, hence the factor 1.06. A full portrait page of 576 by
// 384 points gets a box of 611 by 408 and offsets of 17 and 12. Landscape swaps width and height
// in the box because the picture lies turned on the page. Writef takes a format, so each percent
// sign is doubled.
void PostScriptFile::BoundingBoxLines() {
    const double s = scale_;
    const double w = (maxX_ - minX_) * s, h = (maxY_ - minY_) * s;
    if (portrait_) {
        Writef("%%%%BoundingBox: 0 0 %.0f %.0f\n%%%%EndComments\n", std::ceil(1.06 * w), std::ceil(1.06 * h));
        Writef("/VKGHORZ %.0f def/VKGVERT %.0f def/ROTATE 0 def\n", 0.03 * w - minX_ * s, 0.03 * h - minY_ * s);
    } else {
        Writef("%%%%BoundingBox: 0 0 %.0f %.0f\n%%%%EndComments\n", std::ceil(1.06 * h), std::ceil(1.06 * w));
        Writef("/VKGHORZ %.0f def/VKGVERT %.0f def\n", -(maxX_ * s + 0.03 * w), 0.03 * h - minY_ * s);
    }
}

int PostScriptFile::BeginDocument(int) {
    Write("%!PS-Adobe-3.0 EPSF-3.0\n");
    Write("%%Creator: Vosk\n");
    std::time_t now = GraphClock();
    std::tm local{};
    localtime_r(&now, &local);
    Writef("%%%%CreationDate: %s\n", PostScriptCreationDate(local).c_str());
    Write("%%Pages: 1\n");
    // Uses the extent left by the first pass, so it has to come before BeginPage resets it.
    if (pass == 2) BoundingBoxLines();
    if (!CopyShippedFile(PostScriptPrologName)) {
        failed_ = true;
        return 0;
    }
    return 1;
}

int PostScriptFile::EndDocument() {
    // The first pass checks the trailer as well, so its absence is known before the second pass
    // starts writing.
    if (!CopyShippedFile(PostScriptTrailerName)) {
        failed_ = true;
        return 0;
    }
    Write("%%EOF\n");
    return failed_ ? 0 : 1;
}

int PostScriptFile::BeginPage() {
    // The alert waits for the second pass, otherwise each further graph would raise it twice.
    if (++pageCount_ > 1) {
        // An encapsulated file holds one page: the first graph.
        if (pass == 2) GraphAlert("Exporting First Graph Only");
        return 0;
    }
    // The page is drawn between save and restore, so no font or colour carries into it. The first
    // text must select its font, and the first line must give its x in full.
    fontChanged_ = true;
    openPath_ = false;
    colourSet_ = false;
    direction_ = 0;
    vxKnown_ = false;
    GraphXf.deviceWidth = 3600;
    GraphXf.deviceHeight = 2400;
    GraphXf.nominalWidth = 720;
    GraphXf.nominalHeight = 576;
    GraphXf.downwardY = 0;
    GraphXf.rotated = 0;
    GraphXf.penCount = 1;
    colourOutput_ = 1;
    FitAspect(1, 1);
    GraphTransformReset();
    // The extent starts inside out, so the first corner noted replaces these values.
    minX_ = 3600, minY_ = 2400, maxX_ = 0, maxY_ = 0;
    Writef("%%%%Page: ? %d\nsave\nnewpath\n", pageCount_);
    return 1;
}

// The last path must be stroked before showpage, or its lines would be missing from the page.
int PostScriptFile::EndPage() {
    StrokeOpen();
    Write("showpage\nrestore\n");
    return 1;
}

void PostScriptFile::MoveTo(GPoint p) { Point(p, "moveto\n"); }

void PostScriptFile::LineTo(GPoint p) {
    LinePoint(p);
    openPath_ = true;
    // Interpreters can limit the length of a path, so a long curve is stroked every 1500 segments
    // and taken up again at the same point.
    if (++linesSinceStroke_ >= 1500) {
        Write("currentpoint stroke moveto\n");
        linesSinceStroke_ = 0;
    }
}

void PostScriptFile::StrokePath() { StrokeOpen(); }
void PostScriptFile::SelectPen(int) { StrokeOpen(); }

void PostScriptFile::DrawDot(GPoint p) {
    Point(p, "moveto\n");
    Point(p, "DOT\n");
}

void PostScriptFile::SetLineWidth(int thick) {
    StrokeOpen();
    Writef("%s\n", thick ? "1.0 THICK" : "THIN");
}

// Besides building the text, notes that the colour may no longer be black, which DrawText checks.
// Grey 0 is black already and leaves the flag alone, while a colour sets it whatever its value.
// FF8000 hex gives 1.0000 0.5020 0.0000.
std::string PostScriptFile::ColourText(std::int64_t rgb, bool colour, int grey) {
    char text[80];
    if (colour) {
        std::snprintf(text, sizeof text, "%6.4f %6.4f %6.4f setrgbcolor", Channel(rgb, 16) / 255.0, Channel(rgb, 8) / 255.0,
                      Channel(rgb, 0) / 255.0);
        colourSet_ = true;
    } else {
        std::snprintf(text, sizeof text, "%6.4f setgray", grey / 255.0);
        if (grey != 0) colourSet_ = true;
    }
    return text;
}

void PostScriptFile::SelectLineStyle(int style, int colour, int kind) {
    StrokeOpen();
    const GraphLineStyle& row = LineStyleRow(style);
    const bool inColour = colour == 1;
    std::int64_t pattern = inColour ? row.colourDash : row.monoDash;
    double width = inColour ? row.colourWidth : row.monoWidth;
    // Kind 1 widens the line to at least 1.5 and kind 2 replaces the style's own dashes with
    // pattern 7.
    if (kind == 1) width = std::max(width, 1.5);
    if (kind == 2) pattern = 7;
    const double u = scale_ * lineScale_;
    // The width in points, never below 1. With u at 0.2, a width of 10 gives 2.67.
    const double t = std::max(1.0, u * width * 4 / 3);
    // Dash lengths are multiples of the line width, so thick lines get longer dashes: a length of
    // 3 at that width is 8 points. A THIN line has t = 1 and takes its dashes from that.
    const double unit = std::max(2 * u, t);
    if (width == 0)
        Write("THIN");
    else
        Writef("%g THICK", t);
    const std::string colourText = ColourText(row.colour, inColour, GreyValue(row.grey));
    const GraphDashPattern& dash = DashPattern(static_cast<int>(pattern));
    if (dash.count > 0) {
        Write(" [");
        for (int i = 0; i < dash.count; ++i) Writef("%6.2f ", dash.lengths[i] * unit);
        Writef("] 0 setdash %s\n", colourText.c_str());
    } else {
        // Without LINESOLID the dashes of an earlier style would stay in force.
        Writef(" LINESOLID %s\n", colourText.c_str());
    }
}

void PostScriptFile::SelectFillStyle(int style, int colour) { SelectAreaStyle(style, colour, -1, 0); }

// Writes nothing: colour and fill procedure are kept in fillText_ until a rectangle or polygon is
// drawn, so the open path need not be stroked here.
void PostScriptFile::SelectAreaStyle(int style, int colour, int shade, int shades) {
    const GraphFillStyle& row = FillStyleRow(style);
    // Shades move in equal steps towards white without reaching it while shade is below shades.
    // Shade 0 of 3 gives t = 0.25, and a channel of 100 becomes 75 + 63.75, truncated to 138.
    const bool inColour = colour == 1;
    // Shade -1 is the plain fill: t = 0 leaves the colour as it is.
    const double t = shade < 0 ? 0 : (shade + 1.0) / (shades + 1.0);
    auto lighten = [&](int c) { return static_cast<int>(c * (1 - t) + 255 * t) & 0xFF; };
    std::string colourText;
    if (inColour) {
        const std::int64_t rgb = (lighten(Channel(row.colour, 16)) << 16) | (lighten(Channel(row.colour, 8)) << 8) |
                                 lighten(Channel(row.colour, 0));
        colourText = ColourText(rgb, true, 0);
    } else {
        colourText = ColourText(0, false, lighten(GreyValue(row.grey)));
    }
    fillText_ = colourText + " " + FillProcedure(inColour ? row.colourHatch : row.monoHatch);
}

// Redefines the word SYMBOL in the output for this style, as a shape of radius 1 about the origin.
// DrawSymbol then needs only angle, size and place for each point.
void PostScriptFile::SelectSymbol(int style, int colour, int fillTable) {
    StrokeOpen();
    const bool inColour = colour == 1;
    std::string colourText;
    int shape;
    if (fillTable) {
        const GraphFillStyle& row = FillStyleRow(style);
        colourText = ColourText(row.colour, inColour, GreyValue(row.grey));
        shape = 0;
        symbolFill_ = 1;
    } else {
        const GraphSymbolStyle& row = SymbolStyleRow(style);
        colourText = ColourText(row.colour, inColour, GreyValue(row.grey));
        shape = static_cast<int>(inColour ? row.colourShape : row.monoShape);
        symbolFill_ = static_cast<int>(inColour ? row.colourFill : row.monoFill);
    }
    SymbolOutline.shape = shape;
    SymbolOutline.built = 0;
    Writef("/SYMBOL {SYMBOLIN %s\n", colourText.c_str());
    int codes[12], angles[12];
    const int n = SymbolShapeItems(shape, codes, angles, 12);
    for (int i = 0; i < n; ++i) {
        // Angles count in 64ths of a full turn, so 16 is 90 degrees. Rounding leaves a tiny cosine
        // there, which is set to 0 so that it is not printed with an exponent.
        const double a = angles[i] * M_PI / 32;
        const double c = std::fabs(std::cos(a)) < 1e-12 ? 0 : std::cos(a), s = std::fabs(std::sin(a)) < 1e-12 ? 0 : std::sin(a);
        switch (codes[i]) {
            // An unfilled move overrides the fill chosen by the style and then acts as an ordinary
            // move. The choice between fill and stroke therefore waits until the loop has ended.
            case kSymUnfilledMove: symbolFill_ = 0; [[fallthrough]];
            case kSymMove: Writef("%g %g moveto\n", c, s); break;
            case kSymLine: Writef("%g %g lineto\n", c, s); break;
            case kSymEllipse: Write("0.0 0.0 1.0 0 360 arc closepath\n"); break;
            default: break;
        }
    }
    Write(symbolFill_ ? "fill\n" : "stroke\n");
    Write("SYMBOLOUT } def\n");
}

void PostScriptFile::SetSymbolSize(double size) {
    GraphPlayer::SetSymbolSize(size);
    const GraphAffine m = GraphTransformExtent(size, size, false);
    // The smaller of the two extents keeps the symbol within both. Sizes are cut to whole points,
    // and what would become 0 is drawn at 0.5: 30 units in landscape give 6, 4 units give 0.5.
    const double e = std::min(std::fabs(m[0] + m[1]), std::fabs(m[3] + m[4]));
    const double scaled = std::trunc(e * scale_);
    symbolScale_ = scaled > 0 ? scaled : 0.5;
}

void PostScriptFile::DrawSymbol(GPoint p) {
    StrokeOpen();
    // Angle and size come before the point, in the order SYMBOL finds them on the stack.
    Writef("%2d %.2f ", GraphXf.rotated ? 90 : 0, symbolScale_);
    Point(p, "SYMBOL\n");
}

// The size is cut to whole points, at least 1. Like the style and name setters it only marks the
// font as changed, so several changes in a row cost one findfont.
void PostScriptFile::SetFontSize(int points) {
    ComputeFontHeight(points, kFontMeasuringForm);
    const GraphAffine m = GraphTransformExtent(points, points, true);
    const double x = std::fabs(m[0] + m[1]);
    fontScale_ = std::trunc(x * scale_);
    if (fontScale_ < 1) fontScale_ = 1;
    fontChanged_ = true;
}

void PostScriptFile::SetFontStyle(int bold, int italic) {
    SetGraphFontStyle(bold, italic);
    // Bit 0 is italic and bit 1 bold, which is the index into the suffix tables of DrawText: bold
    // alone is 2, "-Bold".
    styleCode_ = (italic ? 1 : 0) + 2 * (bold ? 1 : 0);
    fontChanged_ = true;
}

void PostScriptFile::SetFontName(const char* name) {
    // The shared font's face is cut to its array, while fontName_ keeps the whole name for the
    // output.
    std::snprintf(GraphFont.face, sizeof GraphFont.face, "%s", name ? name : "");
    fontName_ = name ? name : "";
    GraphFontValid = 0;
    fontChanged_ = true;
}

void PostScriptFile::SetTextDirection(int code) {
    SetFontDirection(code);
    direction_ = code;
}

void PostScriptFile::DrawText(const char* text, int h, int v, int, GPoint p) {
    StrokeOpen();
    const bool r = GraphXf.rotated != 0;
    const char* direction = direction_ == 0 ? (r ? "LEFTAXIS " : "") : direction_ == 12 ? (r ? "UPSIDEDOWN " : "LEFTAXIS ")
                                                                                         : (r ? "" : "RIGHTAXIS ");
    if (fontChanged_) {
        const std::string name = PostScriptFontName(fontName_.c_str());
        // The slanted forms of Helvetica and Courier are named Oblique, not Italic, and findfont
        // needs the exact name.
        const bool oblique = name == "Helvetica" || name == "Courier" || strcasecmp(name.c_str(), "helvetica") == 0 ||
                             strcasecmp(name.c_str(), "courier") == 0;
        static const char* const kSuffix[4] = {"", "-Italic", "-Bold", "-BoldItalic"};
        static const char* const kObliqueSuffix[4] = {"", "-Oblique", "-Bold", "-BoldOblique"};
        Writef("/%s%s findfont %f scalefont setfont\n", name.c_str(), (oblique ? kObliqueSuffix : kSuffix)[styleCode_ & 3],
               fontScale_);
        fontChanged_ = false;
    }
    // Labels are black, so a colour left by a line, fill or symbol is reset first.
    if (colourSet_) {
        Write("0 0 0 setrgbcolor 0 setgray\n");
        colourSet_ = false;
    }
    // Brackets and backslashes would end or alter a PostScript string, so they get a backslash.
    // Control bytes become three octal digits, a tab being \011.
    std::string s = "(";
    for (const char* c = text; *c; ++c) {
        const unsigned char b = static_cast<unsigned char>(*c);
        if (b == '(' || b == ')' || b == '\\') {
            s += '\\';
            s += static_cast<char>(b);
        } else if (b < 0x20 || b == 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", b);
            s += octal;
        } else {
            s += static_cast<char>(b);
        }
    }
    s += ") ";
    Write(s.c_str());
    Point(p, "BEGTEXT ");
    static const char* const kH[4] = {"HCENTER ", "HCENTER ", "HRIGHT ", "HLEFT "};
    static const char* const kV[4] = {"VBOTTOM ", "VCENTER ", "VTOP ", "VBOTTOM "};
    // Codes outside 1 to 3 fall back to centred horizontally and bottom aligned vertically.
    Writef("%s%s%sENDTEXT\n", direction, kH[h >= 1 && h <= 3 ? h : 1], kV[v >= 1 && v <= 3 ? v : 3]);
}

// The colour and pattern are those of the latest area selection. Stroking first keeps pending
// lines out of the path that gets filled.
void PostScriptFile::DrawRectangle(GPoint a, GPoint b, int outline) {
    StrokeOpen();
    Point(a, " ");
    Point(b, "BOX");
    Writef(" %s%s newpath\n", fillText_.c_str(), outline ? " THIN OUTLINE" : "");
}

void PostScriptFile::FillPolygon(const GPoint* q) {
    StrokeOpen();
    for (int i = 0; i < 4; ++i) Point(q[i], " ");
    Writef("POLYGON %s newpath\n", fillText_.c_str());
}

void PostScriptFile::DrawBox(GPoint a, GPoint b, int outline) {
    StrokeOpen();
    // Without an outline, a side lying exactly on the plot's edge is drawn in by 0.002, so the
    // white area stops short of lines drawn along that edge. The points are copies, and the
    // caller's stay as they were.
    if (!outline) {
        if (a.x == 0) a.x = 0.002;
        if (a.y == 0) a.y = 0.002;
        if (b.x == 1) b.x = 0.998;
        if (b.y == 1) b.y = 0.998;
    }
    Point(a, " ");
    Point(b, "BOX ");
    Writef(" WHITEOUT %s\n", outline ? "THIN OUTLINE" : "newpath");
}

// One device serves both passes because the extent has to survive from the first to the second. A
// failure in the first returns before any text is written, and the file is left open for the
// caller.
bool PlayToPostScript(VKGPicture& picture, std::FILE* out, bool portrait, int flags) {
    PostScriptFile device(out, portrait);
    for (int pass = 1; pass <= 2; ++pass) {
        device.pass = pass;
        device.Attach(&picture);
        if (!device.Play(flags)) return false;
    }
    return true;
}
