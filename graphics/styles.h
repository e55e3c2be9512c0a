// Graph drawing styles and the drawing state the devices share.
//
// The style tables give each numbered line, fill and symbol style its colour form and its
// black-and-white form; the graph parameters may overwrite rows. The shared state (font
// description, pen, symbol outline) lives for the process beside the transform state and,
// like it, serves one play at a time (LockGraphState).
#pragma once
#include <cstdint>

struct GraphLineStyle {
    std::int64_t colourDash;
    double colourWidth;   // in line-scale units
    std::int64_t colour;  // 0xRRGGBB
    std::int64_t monoDash;
    double monoWidth;
    double grey;
};
struct GraphFillStyle {
    std::int64_t colourHatch;
    std::int64_t colour;
    std::int64_t monoHatch;
    double grey;
};
struct GraphSymbolStyle {
    std::int64_t colourShape;
    std::int64_t colour;
    std::int64_t colourFill;
    std::int64_t monoShape;
    double grey;
    std::int64_t monoFill;
};

inline constexpr int kGraphLineStyleFirst = -1;
inline constexpr int kGraphLineStyleLast = 30;
inline constexpr int kGraphFillStyles = 31;       // 0 to 30
inline constexpr int kGraphSymbolStyleLast = 30;  // 1 to 30
inline constexpr int kGraphSymbolShapes = 13;

// Rows of the tables; an index out of range gives the nearest end row, so a damaged stream
// never reads outside them.
GraphLineStyle& LineStyleRow(int style);
GraphFillStyle& FillStyleRow(int style);
GraphSymbolStyle& SymbolStyleRow(int style);
// Restores the tables' initial contents.
void ResetGraphStyleTables();

// Dash patterns 0 to 7 (0 solid): lengths in dash units, dash and gap alternating.
struct GraphDashPattern {
    int count;
    int lengths[6];
};
const GraphDashPattern& DashPattern(int pattern);
// Hatch kinds of fill patterns 1 to 6 (0 is solid).
enum GraphHatch { kHatchSolid = 0, kHatchDiagCross = 1, kHatchBDiagonal, kHatchFDiagonal, kHatchCross, kHatchVertical, kHatchHorizontal };

// A grey level 0 (black) .. 1 (white) as 0xRRGGBB.
std::int64_t GreyColour(double grey);
// 0xRRGGBB as a device colour with red in the low byte.
std::uint32_t DeviceColour(std::int64_t rgb);

// The font description, in the fields a device font needs.
struct GraphFontDesc {
    std::int32_t height = 0;  // negative: character height in logical units
    std::int32_t width = 0;
    std::int32_t escapement = 0;  // tenths of a degree
    std::int32_t orientation = 0;
    std::int32_t weight = 400;
    std::uint8_t italic = 0;
    char face[32] = {};
};
extern GraphFontDesc GraphFont;
extern int GraphFontValid;

// Symbol outline drawing codes.
enum SymbolCode { kSymMove = 1, kSymLine = 2, kSymCorner = 3, kSymNop = 4, kSymEllipse = 5, kSymPixel = 6, kSymUnfilledMove = 7 };
struct SymbolOutlineState {
    std::int32_t shape = -1;  // none after a page reset
    double size = 0;
    std::int32_t codes[12] = {};
    std::int32_t dx[12] = {};
    std::int32_t dy[12] = {};
    std::int32_t count = 0;
    std::int32_t built = 0;
};
extern SymbolOutlineState SymbolOutline;

// The items of a symbol shape (0 to 12): drawing codes and angles in 64ths of a turn.
// Answers the number of items (0 for a shape out of range).
int SymbolShapeItems(int shape, int* codes, int* angles, int capacity);

// Builds the outline of the current shape at the current size (nothing while built). A
// shape of none or out of range, or one whose offsets all vanish, is one pixel.
void BuildSymbolOutline();
// Sets the font height for a size in points: device form (0) or measuring form (1).
inline constexpr int kFontDeviceForm = 0;
inline constexpr int kFontMeasuringForm = 1;
void ComputeFontHeight(double size, int form);
// Sets the font's weight (700 bold, else 400) and italic flag; the font is no longer valid.
void SetGraphFontStyle(int bold, int italic);
// Text direction 0 horizontal, 12 and 13 the two vertical directions; a rotated page adds a
// quarter turn.
void SetFontDirection(int code);

// The width and height of a text in frame units on the nominal measuring page, by the
// metrics of FontTextExtent (graphics/fontmetrics.h).
void MeasureTextNominal(const char* text, double& width, double& height);
