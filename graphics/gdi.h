// A device context in the terms of the Windows graphics interface: the calls the graph
// device draws with, whatever it draws on (a window or a printer page through the window
// layer, an enhanced metafile through its record writer).
//
// The context keeps what a device context keeps: the logical pens, brushes and fonts made
// on it (handles are the lowest free numbers from 1, stock objects have the top bit set),
// the one pen, brush and font selected, the mapping, the text alignment, the background
// mode and the current position. A surface derives and draws: every drawing call takes
// logical coordinates and the selected objects.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/styles.h"

// Capability indices.
inline constexpr int kCapsHorzSize = 4;  // millimetres
inline constexpr int kCapsVertSize = 6;
inline constexpr int kCapsHorzRes = 8;  // pixels
inline constexpr int kCapsVertRes = 10;
inline constexpr int kCapsBitsPixel = 12;
inline constexpr int kCapsPlanes = 14;
inline constexpr int kCapsNumColors = 24;
inline constexpr int kCapsLogPixelsX = 88;
inline constexpr int kCapsLogPixelsY = 90;

// Mapping modes.
inline constexpr int kMapText = 1;
inline constexpr int kMapAnisotropic = 8;

// Pen styles and flags.
inline constexpr std::uint32_t kPenSolid = 0;
inline constexpr std::uint32_t kPenNull = 5;
inline constexpr std::uint32_t kPenUserStyle = 7;
inline constexpr std::uint32_t kPenStyleMask = 0xF;
inline constexpr std::uint32_t kPenEndCapFlat = 0x200;
inline constexpr std::uint32_t kPenJoinMiter = 0x2000;
inline constexpr std::uint32_t kPenGeometric = 0x10000;

// Brush styles and hatches (the hatch numbers of the interface).
inline constexpr std::uint32_t kBrushSolid = 0;
inline constexpr std::uint32_t kBrushNull = 1;
inline constexpr std::uint32_t kBrushHatched = 2;
inline constexpr std::uint32_t kHatchHorizontalLines = 0;
inline constexpr std::uint32_t kHatchVerticalLines = 1;
inline constexpr std::uint32_t kHatchForwardDiagonal = 2;   // "\\\\", down from left to right
inline constexpr std::uint32_t kHatchBackwardDiagonal = 3;  // "////", up from left to right
inline constexpr std::uint32_t kHatchCrossLines = 4;
inline constexpr std::uint32_t kHatchDiagonalCross = 5;

// Text alignment (always with the top at the reference point), background modes, fill modes.
inline constexpr int kAlignLeftTop = 0;
inline constexpr int kAlignRightTop = 2;
inline constexpr int kAlignCentreTop = 6;
inline constexpr int kBackgroundTransparent = 1;
inline constexpr int kBackgroundOpaque = 2;
inline constexpr int kFillAlternate = 1;
inline constexpr int kFillWinding = 2;

// Stock objects.
inline constexpr int kStockWhiteBrush = 0;
inline constexpr int kStockBlackBrush = 4;
inline constexpr int kStockNullBrush = 5;
inline constexpr int kStockBlackPen = 7;
inline constexpr int kStockNullPen = 8;
inline constexpr int kStockSystemFont = 13;

inline constexpr std::uint32_t kColourBlack = 0x000000;
inline constexpr std::uint32_t kColourWhite = 0xFFFFFF;

using GdiHandle = std::uint32_t;
inline constexpr GdiHandle kStockHandle = 0x80000000u;

// Colours are device colours, red in the low byte.
struct GdiBrush {
    std::uint32_t style = kBrushSolid;
    std::uint32_t colour = kColourBlack;
    std::uint32_t hatch = 0;
};
struct GdiPen {
    std::uint32_t style = kPenSolid;  // style and flags
    std::uint32_t width = 1;
    GdiBrush brush;
    std::vector<std::uint32_t> dashes;  // dash and gap lengths with kPenUserStyle
};
struct GdiPoint {
    std::int32_t x = 0, y = 0;
};

class GdiContext {
public:
    GdiContext();
    virtual ~GdiContext() = default;
    GdiContext(const GdiContext&) = delete;
    GdiContext& operator=(const GdiContext&) = delete;

    virtual int DeviceCaps(int index) const = 0;

    // Objects. A font that cannot be made answers 0.
    GdiHandle CreatePen(const GdiPen& pen);
    GdiHandle CreateBrush(const GdiBrush& brush);
    GdiHandle CreateFont(const GraphFontDesc& font);
    static GdiHandle Stock(int object) { return kStockHandle | static_cast<GdiHandle>(object); }
    // Selects an object; answers the object of its kind it replaces (0 for an unknown one).
    GdiHandle Select(GdiHandle object);
    // False for an object that is selected or unknown. A stock object stays and answers true.
    bool Delete(GdiHandle object);

    virtual void SetMapMode(int mode) { mapMode_ = mode; }
    virtual void SetWindowExt(int width, int height);
    virtual void SetViewportExt(int width, int height);
    // Where logical (0, 0) lands on the device.
    virtual void SetViewportOrg(int x, int y);
    virtual void RemoveClip() {}
    virtual void SetTextAlign(int align) { textAlign_ = align; }
    virtual void SetBkMode(int mode) { bkMode_ = mode; }

    virtual void BeginPath() { inPath_ = true; }
    virtual void EndPath() { inPath_ = false; }
    virtual void StrokePath() {}
    virtual void MoveTo(int x, int y) { position_ = {x, y}; }
    virtual void LineTo(int x, int y) { position_ = {x, y}; }
    // The rectangle's outline in the pen, its inside in the brush; right and bottom are
    // outside it (with the null pen the area filled ends one unit before them).
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void SetPixel(int x, int y, std::uint32_t colour) = 0;
    // Paints the inside of a polygon in the brush (a polygon region painted), no outline.
    virtual void PaintPolygon(const GdiPoint* points, int count, int fillMode) = 0;
    virtual void FillRect(int left, int top, int right, int bottom, GdiHandle brush) = 0;
    // Text of 8-bit characters at the reference point, in the text alignment.
    virtual void TextOut(int x, int y, const char* text, int length) = 0;
    // Width and height of the text in the selected font, in logical units.
    virtual void TextExtent(const char* text, int length, int& cx, int& cy) = 0;

    // What is selected, and an object's description (null for an unknown handle).
    GdiHandle SelectedPen() const { return pen_; }
    GdiHandle SelectedBrush() const { return brush_; }
    GdiHandle SelectedFont() const { return font_; }
    const GdiPen* PenOf(GdiHandle h) const;
    const GdiBrush* BrushOf(GdiHandle h) const;
    const GraphFontDesc* FontOf(GdiHandle h) const;
    int MapMode() const { return mapMode_; }
    int TextAlign() const { return textAlign_; }
    int BkMode() const { return bkMode_; }
    bool InPath() const { return inPath_; }
    GdiPoint Position() const { return position_; }
    GdiPoint WindowExt() const { return windowExt_; }
    GdiPoint ViewportExt() const { return viewportExt_; }
    GdiPoint ViewportOrg() const { return viewportOrg_; }
    // The number of objects made and not deleted.
    int LiveObjects() const;

protected:
    // A surface that records its objects (the metafile) hears of each step.
    virtual void ObjectMade(GdiHandle) {}
    virtual void ObjectSelected(GdiHandle) {}
    virtual void ObjectDeleted(GdiHandle) {}
    // A surface refuses fonts it cannot make.
    virtual bool CanMakeFont(const GraphFontDesc&) { return true; }

private:
    enum Kind { kNone, kPen, kBrush, kFont };
    struct Object {
        Kind kind = kNone;
        GdiPen pen;
        GdiBrush brush;
        GraphFontDesc font;
    };
    GdiHandle Add(Object object);
    const Object* Find(GdiHandle h) const;
    Kind KindOf(GdiHandle h) const;

    std::vector<Object> objects_;  // index + 1 is the handle
    GdiHandle pen_, brush_, font_;
    int mapMode_ = kMapText;
    GdiPoint windowExt_{1, 1}, viewportExt_{1, 1}, viewportOrg_;
    int textAlign_ = kAlignLeftTop;
    int bkMode_ = kBackgroundOpaque;
    bool inPath_ = false;
    GdiPoint position_;
};
