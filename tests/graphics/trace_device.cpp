/*
 * Writes one text line to a log for each device call, so a played picture can be compared as plain
 * text. Most overrides only log. Those for rotation, text direction, symbols, font size and style,
 * and measuring also update or consult the shared drawing state or the base player, because later
 * calls depend on it. Where the base runs after the line is written, the device calls it makes in
 * turn appear below that line.
 */
#include "trace_device.h"

#include <cstdarg>
#include <cstdio>

TraceDevice::TraceDevice(int w, int h, bool downwardY, bool logMeasures)
    : deviceWidth_(w), deviceHeight_(h), downwardY_(downwardY), logMeasures_(logMeasures) {}

void TraceDevice::Line(const char* format, ...) {
    // Longer text is cut at 511 characters. The newline is added separately, so a cut entry still
    // ends its line.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    log_ += buffer;
    log_ += '\n';
}

// Joins with neighbouring string literals and takes two doubles, x then y. Differences below the
// fourth decimal mostly vanish: 1/3 prints as 0.3333.
#define PT "(%.4f,%.4f)"

int TraceDevice::BeginDocument(int flags) {
    Line("BeginDocument %d", flags);
    return 1;
}
int TraceDevice::EndDocument() {
    Line("EndDocument");
    return 1;
}
int TraceDevice::BeginPage() {
    // The page geometry goes into the shared GraphXf before FitAspect is called, so the fit is
    // made for this page and not for the one before.
    GraphXf.deviceWidth = deviceWidth_;
    GraphXf.deviceHeight = deviceHeight_;
    GraphXf.nominalWidth = 720;
    GraphXf.nominalHeight = 576;
    GraphXf.downwardY = downwardY_ ? 1 : 0;
    GraphXf.rotated = 0;
    ++pageCount_;
    FitAspect(1, 1);
    Line("BeginPage %d", pageCount_);
    return 1;
}
int TraceDevice::EndPage() {
    Line("EndPage");
    return endPageAnswer;
}
void TraceDevice::NopHook() { Line("Nop"); }
void TraceDevice::GraphEndHook() { Line("GraphEnd"); }
void TraceDevice::MoveTo(GPoint p) { Line("MoveTo " PT, p.x, p.y); }
void TraceDevice::LineTo(GPoint p) { Line("LineTo " PT, p.x, p.y); }
void TraceDevice::DrawDot(GPoint p) { Line("DrawDot " PT, p.x, p.y); }
void TraceDevice::DrawRectangle(GPoint a, GPoint b, int outline) {
    Line("DrawRectangle " PT " " PT " %d", a.x, a.y, b.x, b.y, outline);
}
// Reads q[0] to q[3], so the caller must pass four points.
void TraceDevice::FillPolygon(const GPoint* q) {
    Line("FillPolygon " PT " " PT " " PT " " PT, q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y);
}
void TraceDevice::SetTextDirection(int code) {
    // The log keeps the code as given, while the resulting angle also depends on the page rotation
    // and is found only in GraphFont.
    SetFontDirection(code);
    Line("SetTextDirection %d", code);
}
void TraceDevice::DrawText(const char* text, int h, int v, int background, GPoint p) {
    Line("DrawText \"%s\" %d %d %d " PT, text, h, v, background, p.x, p.y);
}
void TraceDevice::SetPageRotation(int flag) {
    GraphPlayer::SetPageRotation(flag);
    Line("SetPageRotation %d", flag);
}
void TraceDevice::SetLineWidth(int thick) { Line("SetLineWidth %d", thick); }
void TraceDevice::DrawSymbol(GPoint p) { Line("DrawSymbol " PT, p.x, p.y); }
void TraceDevice::SetSymbolSize(double size) {
    GraphPlayer::SetSymbolSize(size);
    Line("SetSymbolSize %.6f", size);
}
void TraceDevice::SelectSymbolScale(int points) {
    Line("SelectSymbolScale %d", points);
    GraphPlayer::SelectSymbolScale(points);
}
void TraceDevice::SelectLineStyle(int style, int colour, int kind) { Line("SelectLineStyle %d %d %d", style, colour, kind); }
void TraceDevice::SelectFillStyle(int style, int colour) { Line("SelectFillStyle %d %d", style, colour); }
void TraceDevice::SelectAreaStyle(int style, int colour, int shade, int shades) {
    Line("SelectAreaStyle %d %d %d %d", style, colour, shade, shades);
}
void TraceDevice::SelectSymbol(int style, int colour, int fillTable) {
    const GraphSymbolStyle& row = SymbolStyleRow(style);
    // Any nonzero colour picks the colour shape. Clearing built marks the outline as not yet made
    // for the new shape.
    SymbolOutline.shape = static_cast<std::int32_t>(colour ? row.colourShape : row.monoShape);
    SymbolOutline.built = 0;
    Line("SelectSymbol %d %d %d", style, colour, fillTable);
}
void TraceDevice::SelectPen(int pen) { Line("SelectPen %d", pen); }
GSize TraceDevice::MeasureText(const char* text) {
    // The base's answer is returned whether or not it is logged, so turning the logging on does
    // not move any text.
    const GSize s = GraphPlayer::MeasureText(text);
    if (logMeasures_) Line("MeasureText \"%s\" %.4f %.4f", text, s.width, s.height);
    return s;
}
void TraceDevice::StrokePath() { Line("StrokePath"); }
void TraceDevice::SetFontSize(int points) {
    ComputeFontHeight(points, kFontMeasuringForm);
    Line("SetFontSize %d", points);
}
void TraceDevice::SetFontStyle(int bold, int italic) {
    SetGraphFontStyle(bold, italic);
    Line("SetFontStyle %d %d", bold, italic);
}
// Unlike size and style, the name changes no font state here.
void TraceDevice::SetFontName(const char* name) { Line("SetFontName \"%s\"", name); }
void TraceDevice::DrawBox(GPoint a, GPoint b, int outline) {
    Line("DrawBox " PT " " PT " %d", a.x, a.y, b.x, b.y, outline);
    GraphPlayer::DrawBox(a, b, outline);
}
