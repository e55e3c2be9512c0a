// The drawing-context device: plays a picture onto a device context (graphics/gdi.h) with
// the calls of the Windows graphics interface. Every picture of a graph on the screen, on
// a printer page, on the clipboard and in an enhanced metafile is drawn by this class;
// the window layer gives it a context over the toolkit's painter, the metafile writer one
// that records.
//
// Lines are geometric pens with flat ends and mitred joins, dashed by dash arrays; every
// line is drawn as a path, stroked at StrokePath, before a new one starts, before anything
// else is drawn, and after every 1500 points. Areas and
// symbols use the fill brush (solid or hatched), drawn without outline by a one-unit pen.
//
// The drawing state the devices share (graphics/styles.h, graphics/transform.h) is saved
// by Prepare and put back by Finish; the caller holds the graph state lock around the
// whole play (LockGraphState), so that a repaint and an export never overlap.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/gdi.h"
#include "graphics/player.h"

// Modes of Prepare: a context in device pixels (a window, a printer page), or a metafile
// whose bounds are its frame in 0.01 mm.
inline constexpr int kGdiModePixels = 0;
inline constexpr int kGdiModeMetafile = 2;

// The points a path takes before it is stroked and opened again.
inline constexpr int kGdiPathPoints = 1500;

// The rectangle a graph window's picture is drawn in; right and bottom outside it.
struct GdiBounds {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The shared drawing state a play changes: taken before it, put back after.
struct GraphStateSnapshot {
    void Take();
    void Restore() const;

    GraphTransformState transform;
    SymbolOutlineState symbol;
    GraphFontDesc font;
    int fontValid = 0;
};

class GdiPlayer : public GraphPlayer {
public:
    GdiPlayer() = default;
    // Moves the picture back to where it stood at Attach, so that it can be played again.
    ~GdiPlayer() override;

    void Attach(VKGPicture* picture) override;
    // Binds the device to the context: saves the shared state, reads the context's colour
    // depth (mode 0), sets its mapping (pixels with the bounds' corner as origin, or 0.01 mm
    // on the screen's scale in mode 2).
    void Prepare(GdiContext& dc, const GdiBounds& bounds, int mode);
    // Puts the shared state back and the context's stock pen, brush and font.
    void Finish();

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

    // Called with 1 when a page begins and 0 when it ends: a window fills its bounds
    // white, a printer starts and ends its page.
    virtual void PageHook(int /*begin*/) {}

    int Mode() const { return mode_; }
    const GdiBounds& Bounds() const { return bounds_; }
    GdiContext* Context() const { return dc_; }

protected:
    // The pen of the current line style again (after a symbol or a width change).
    void MakeLinePen();
    // The one-unit pen in the pen brush's colour that areas and symbols draw with.
    void MakeOneUnitPen();
    // Selects a new pen or brush and deletes the one it replaces.
    void ReplacePen(GdiHandle pen);
    void ReplaceBrush(GdiHandle brush);
    void EnsureFont();
    // A path still open when something else is drawn is stroked first and goes on from
    // its last point afterwards.
    void StrokeOpenPath();
    GdiBrush AreaBrush(int style, int colour, double lighten);

    GdiContext* dc_ = nullptr;
    int mode_ = kGdiModePixels;
    std::int64_t pathPoints_ = 0;
    bool pathOpen_ = false;
    DevicePoint last_;
    GdiBounds bounds_;
    std::int64_t tag_ = 0;
    bool attached_ = false;
    GraphStateSnapshot saved_;

    // The line pen's description and the fill brush.
    std::uint32_t penWidth_ = 1;
    std::vector<std::uint32_t> dashes_;
    GdiBrush penBrush_;
    GdiBrush fillBrush_{kBrushSolid, kColourWhite, 0};
};
