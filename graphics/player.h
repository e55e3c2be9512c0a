// The graph player: replays picture code onto a device.
//
// GraphPlayer is the base of every device. It reads the stream, keeps the transform state
// current, decodes the device-level opcodes and hands the records to its record handlers,
// which draw through the device operations below. A device overrides the operations it
// draws with; the others keep the base behaviour (mostly nothing). Points handed to the
// device are frame points (0..1, y up); MapPoint turns them into device units.
//
// Call order: construct, Attach, prepare the device, Play, finish, destroy. Play holds the
// graph state lock for its whole run. A damaged stream never reads past its end: every
// reader stops at the end of the data and the page ends there.
#pragma once
#include <cstdint>
#include <string>

#include "graphics/styles.h"
#include "graphics/transform.h"

class VKGPicture;

struct GPoint {
    double x = 0, y = 0;
};
struct GSize {
    double width = 0, height = 0;
};
struct DevicePoint {
    std::int32_t x = 0, y = 0;
};
// Measured lines of a text split at double backslashes.
struct GLines {
    double total = 0, widest = 0, lineHeight = 0;
};

// Calls f with each line of a text split at double backslashes; an empty line ends the
// text (it and everything after it are neither measured nor drawn).
template <class F>
void ForEachTextLine(const std::string& text, F&& f) {
    std::size_t p = 0;
    while (p < text.size()) {
        const std::size_t end = text.find("\\\\", p);
        const std::string line = text.substr(p, end == std::string::npos ? std::string::npos : end - p);
        if (line.empty()) break;
        f(line);
        if (end == std::string::npos) break;
        p = end + 2;
    }
}

// A text's extent in device units (ex along the page's x, ey along its y) as a width and
// height in units of the current frame, on a page that may be rotated.
GSize DeviceExtentInFrame(double ex, double ey);

// Play flags of exports.
inline constexpr int kPlayNoHeaders = 1;
inline constexpr int kPlayNoFooter = 2;

// The widest entry range the date axis draws ticks and labels for; wider axes only set
// the entry slots (their ticks would be far below a device unit apart).
inline constexpr std::int64_t kDateAxisMaxEntries = 1000000;

class GraphPlayer {
public:
    GraphPlayer() = default;
    virtual ~GraphPlayer() = default;
    GraphPlayer(const GraphPlayer&) = delete;
    GraphPlayer& operator=(const GraphPlayer&) = delete;

    virtual void Attach(VKGPicture* picture);
    virtual int PictureTag(int request);
    virtual int Play(int flags);
    virtual int BeginDocument(int flags);
    virtual int EndDocument() { return 1; }
    virtual int BeginPage() { return 1; }
    virtual int EndPage() { return 1; }
    virtual void NopHook() {}
    virtual void GraphEndHook() {}
    virtual void MoveTo(GPoint) {}
    virtual void LineTo(GPoint) {}
    virtual void DrawDot(GPoint) {}
    virtual void DrawRectangle(GPoint, GPoint, int /*outline*/) {}
    virtual void FillPolygon(const GPoint* /*four*/) {}
    virtual void SetTextDirection(int /*code*/) {}
    // h: 2 ends at the point, 3 starts there, other values centred. v: 1 centred, 2 top at
    // the point, other values bottom at it. background 2 transparent, other values opaque.
    virtual void DrawText(const char* /*text*/, int /*h*/, int /*v*/, int /*background*/, GPoint) {}
    virtual void SetPageRotation(int flag);
    virtual void SetDeviceExtent(int a, int b, int c, int d, int e, int f);
    virtual void SetLineWidth(int /*thick*/) {}
    virtual void DrawSymbol(GPoint) {}
    virtual void SetSymbolSize(double size);
    virtual void SelectSymbolScale(int points);
    virtual void SelectLineStyle(int /*style*/, int /*colour*/, int /*kind*/) {}
    virtual void SelectFillStyle(int /*style*/, int /*colour*/) {}
    virtual void SelectAreaStyle(int /*style*/, int /*colour*/, int /*shade*/, int /*shades*/) {}
    virtual void SelectSymbol(int /*style*/, int /*colour*/, int /*fillTable*/) {}
    virtual void SelectPen(int /*pen*/) {}
    virtual GSize MeasureText(const char* text);
    virtual void StrokePath() {}
    virtual void SetFontSize(int /*points*/) {}
    virtual void SetFontStyle(int /*bold*/, int /*italic*/) {}
    virtual void SetFontName(const char* /*name*/) {}
    virtual void DrawBox(GPoint a, GPoint b, int outline);
    virtual void UpdateLineScale();
    virtual DevicePoint MapPoint(GPoint p);

    // Page fit for the attached picture (devices call it from BeginPage).
    void FitAspect(double ppiX, double ppiY) { GraphFitAspect(hasSize_ != 0, width_, height_, ppiX, ppiY); }
    GLines MeasureLines(const char* text);

    struct Window {
        double top, left, bottom, right;
    };
    // The window of the current frame that records narrow and opcodes 30 and 31 apply.
    Window CurrentWindow() const { return {top_, left_, bottom_, right_}; }
    double LineScale() const { return lineScale_; }
    int ColourOutput() const { return colourOutput_; }
    VKGPicture* Picture() const { return picture_; }

protected:
    int PlayPage();

    // Operand readers; at the end of the data they answer zeros and set the end flag.
    int ReadByte();
    int ReadShort();
    std::int32_t ReadInt();
    double ReadCoord();
    GPoint ReadPoint();
    double ReadScaled();
    // A text up to its zero byte (at most 255 bytes kept).
    std::string ReadText();
    void ReadFont(int direction);
    bool AtEnd() const { return ended_; }

    // Draws the lines of a text from the first line's top at y, each one line lower.
    void DrawLines(const char* text, int h, int v, int background, double x, double top);
    void Segment(GPoint a, GPoint b);

    // The header of records 37 and 38 (a negative base line means the frame's bottom).
    struct SeriesHeader {
        int count, style, colour, option;
        std::int64_t first, last;
        double base;
    };
    SeriesHeader ReadSeriesHeader();
    // The zero-line flag of records 27 and 28, its position and the line across the window.
    void ReadZeroLine(bool vertical);

    // Record handlers.
    void RecordEndLabels();
    void RecordVerticalAxis();
    void RecordHorizontalAxis();
    void RecordVerticalAxisAt();
    void RecordHorizontalAxisAt();
    void RecordCategoryAxis();
    void RecordDateAxis();
    void RecordShading();
    void RecordSeriesBlock();
    void RecordEntryBlock();
    void RecordXYBlock();
    void RecordKey();
    void RecordTextBand(int opcode);
    void RecordVerticalLabels();
    void RecordFrame();
    void RecordFreeText();
    void RecordPaneLabels();

    // Key layout.
    void MeasureKeyFont(int size);
    GSize LayoutKey(int entries, int columnChoice);

    // Window of the current frame: top, left, bottom, right.
    double top_ = 1, left_ = 0, bottom_ = 0, right_ = 1;
    std::int32_t lastFontStyle_ = 0;
    std::int32_t suppressHeaders_ = 0;
    std::int32_t suppressFooters_ = 0;
    std::int32_t hasSize_ = 0;
    double width_ = 0, height_ = 0;
    std::int32_t pageCount_ = 0;
    double halfCharHeight_ = 0, charWidth_ = 0;
    std::int32_t colourOutput_ = 0;
    std::int32_t symbolFill_ = 0;
    double lineScale_ = 0;
    VKGPicture* picture_ = nullptr;
    bool ended_ = false;

    // Key metrics and the entries of the key being drawn.
    struct KeyEntry {
        int style = 0, kind = 4;
        std::string label;
    };
    std::string keySample_ = "MM";
    int keyKind_ = 4;
    double keyLineHeight_ = 0, keySampleWidth_ = 0, keySampleGap_ = 0, keyMargin_ = 0;
    KeyEntry keyEntries_[20];
    int keyCount_ = 0;
};

// The entry slots the latest date axis set, read by the shading record.
struct DateAxisSlotState {
    double width = 0.9;
    std::int64_t count = 1;
    double start = 0.05;
};
extern DateAxisSlotState DateAxisSlots;
// The graph background fill style (0 none), set by the graph parameters.
extern int GraphBackgroundStyle;
