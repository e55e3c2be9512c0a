// The metafile device: writes a picture as a placeable Windows metafile (WMF), the graph
// export with format code 209 and the automatic saving of graphs in the format WMF.
//
// The metafile's logical units are 0.01 mm on a frame of 15240 by 10160 (6 by 4 inches),
// y growing downwards. A metafile has no paths and no pens with dash patterns of their
// own, so lines are plain pens and dashes are stepped along each line by the device, one
// unit at a time; each dash becomes a line of its own. Every page of the picture is drawn
// into the one metafile.
//
// The records are collected in memory and written at the end with the header, whose sizes
// and object count they give. Object slots are reused as the metafile format assigns them:
// a new pen, brush or font takes the lowest free slot, a deleted one frees its slot.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/player.h"

// The metafile frame in 0.01 mm when no window gives one: 6 by 4 inches.
inline constexpr int kMetafileFrameWidth = 15240;
inline constexpr int kMetafileFrameHeight = 10160;

// The pen-width rule: p = scale times width times 4/3 plus 0.5; 2 <= p < 3 gives 3,
// otherwise p truncated, and at least 1.
int MetafilePenWidth(double lineScale, double width);

class WMFPlayer : public GraphPlayer {
public:
    WMFPlayer() = default;

    // Saves the shared drawing state and binds the device to a frame of the given size in
    // 0.01 mm; Finish puts the state back. Play runs between the two.
    void Prepare(int frameWidth, int frameHeight);
    void Finish();
    // The whole file: the placeable header, the metafile header, the records and the end
    // record.
    std::vector<std::uint8_t> FileBytes() const;

    int BeginPage() override;
    int EndPage() override;
    void MoveTo(GPoint p) override;
    void LineTo(GPoint p) override;
    void DrawDot(GPoint p) override;
    void DrawRectangle(GPoint a, GPoint b, int outline) override;
    void FillPolygon(const GPoint* four) override;
    void SetTextDirection(int code) override;
    void DrawText(const char* text, int h, int v, int background, GPoint p) override;
    void SetLineWidth(int thick) override;
    void DrawSymbol(GPoint p) override;
    void SelectLineStyle(int style, int colour, int kind) override;
    void SelectFillStyle(int style, int colour) override;
    void SelectAreaStyle(int style, int colour, int shade, int shades) override;
    void SelectSymbol(int style, int colour, int fillTable) override;
    GSize MeasureText(const char* text) override;
    void StrokePath() override;
    void SetFontSize(int points) override;
    void SetFontStyle(int bold, int italic) override;
    void SetFontName(const char* name) override;
    void DrawBox(GPoint a, GPoint b, int outline) override;

private:
    struct Point16 {
        std::int16_t x = 0, y = 0;
    };
    // Records: the function, then the parameters as 16-bit words in file order.
    void Record(std::uint16_t function, const std::vector<std::uint16_t>& words);
    void Record(std::uint16_t function, std::initializer_list<std::int32_t> words);
    Point16 Device(GPoint p);
    static Point16 Clamp(DevicePoint d);
    void PolygonRecord(const std::vector<Point16>& points);

    // Objects: created into the lowest free slot, selected, deleted.
    int CreatePen(int style, int width, std::uint32_t colour);
    int CreateBrush(int style, std::uint32_t colour, int hatch);
    int CreateFontObject();
    int TakeSlot();
    void Select(int slot);
    void Delete(int slot);
    // Selects a new pen (or brush) and deletes the one it replaces.
    void ReplacePen(int slot);
    void ReplaceBrush(int slot);
    void EnsureFont();
    void SetTextAlign(int align);
    void SetBackgroundMode(int mode);
    void SetFillMode(int mode);

    // Line drawing with dashes stepped by the device.
    void LineSegment(Point16 from, Point16 to);
    void DashedLine(Point16 to);
    void DashStep(int x, int y);
    void RestartDashes();
    // The one-unit pen that fills and symbols draw with, in the colour of the pen brush.
    void OneUnitPen();
    // The line pen again from the pen state.
    void LinePen();
    std::uint32_t Lightened(std::uint32_t colour, double t) const;

    std::vector<std::uint8_t> records_;
    std::uint32_t largestRecord_ = 0;
    std::vector<bool> slots_;
    int pen_ = -1, brush_ = -1, font_ = -1;
    int nullPen_ = -1, blackPen_ = -1, whiteBrush_ = -1;
    int textAlign_ = -1, backgroundMode_ = -1, fillMode_ = -1;
    int selectedPen_ = -1;  // a pen selected for the time of one drawing (-1: the line pen)
    int width_ = 0, height_ = 0;
    Point16 at_;    // the end of the latest move or line
    Point16 last_;  // the metafile's current position
    bool positioned_ = false;

    // The pen state: the pen's colour (the last line, fill or symbol colour), the line
    // style's width and dash lengths, and where the dash stepping stands.
    std::uint32_t penColour_ = 0, fillColour_ = 0xFFFFFF;
    int penWidth_ = 1;
    std::vector<int> dashes_;
    bool dashSolid_ = true;
    std::size_t dashIndex_ = 0;
    int dashLeft_ = 0;
    Point16 dashStart_;

    // The shared state saved by Prepare.
    struct Saved {
        GraphAffine placement, fit, base, view, composed;
        std::vector<GraphAffine> stack;
        std::int32_t deviceWidth, deviceHeight, nominalWidth, nominalHeight, penCount;
        double ratioX, ratioY;
        std::int16_t downwardY, rotated;
        SymbolOutlineState symbol;
        GraphFontDesc font;
        int fontValid;
    } saved_{};
};

// Plays the picture into a placeable metafile on the open file (binary). False when the
// file could not be written.
bool PlayToMetafile(VKGPicture& picture, std::FILE* out, int flags);
