/*
 * Turns the drawing calls of a played picture into calls on a device context. Prepare saves the
 * shared transform, symbol and font state, binds the context and sets its mapping; Finish undoes
 * this, so the two must bracket a play. In between, the style selectors turn table rows into pens
 * and brushes, and the drawing methods map points through the shared transform and draw with what
 * is selected. Lines gather in a path that is stroked before other shapes are drawn, so pathOpen_
 * ties the line methods to the rest.
 */
#include "graphics/dev_gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "graphics/dev_metafile.h"
#include "graphics/output.h"
#include "graphics/picture.h"
#include "graphics/transform.h"

namespace {

// The hatch of fill patterns 1 to 6.
std::uint32_t HatchOf(std::int64_t pattern) {
    // AreaBrush handles pattern 0 (solid) before calling this; a value outside the named cases
    // ends up as horizontal lines.
    switch (pattern) {
        case kHatchDiagCross: return kHatchDiagonalCross;
        case kHatchBDiagonal: return kHatchBackwardDiagonal;
        case kHatchFDiagonal: return kHatchForwardDiagonal;
        case kHatchCross: return kHatchCrossLines;
        case kHatchVertical: return kHatchVerticalLines;
        default: return kHatchHorizontalLines;
    }
}

// Moves each 8-bit channel towards white by the share t: 0 leaves the colour, 1 gives white. A
// channel of 100 with t = 0.5 becomes 50 + 127.5 = 177.5, cut to 177.
std::uint32_t Lightened(std::uint32_t colour, double t) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const double c = (colour >> shift) & 0xFF;
        const double v = c * (1 - t) + 255 * t;
        // Converting a double that the integer cannot hold is undefined, so a NaN, infinite or
        // huge value becomes 0 first.
        const std::int64_t whole = std::isfinite(v) && std::fabs(v) < 1e15 ? static_cast<std::int64_t>(v) : 0;
        out |= (static_cast<std::uint32_t>(whole) & 0xFF) << shift;
    }
    return out;
}

GdiPoint At(DevicePoint d) { return {d.x, d.y}; }

constexpr std::uint32_t kGeometricFlags = kPenGeometric | kPenEndCapFlat | kPenJoinMiter;

}  // namespace

// The font and its valid flag are taken as a pair: the flag says whether the described font has
// been made and selected, so restoring one without the other would mislead the next EnsureFont.
void GraphStateSnapshot::Take() {
    transform = GraphXf;
    symbol = SymbolOutline;
    font = GraphFont;
    fontValid = GraphFontValid;
}

void GraphStateSnapshot::Restore() const {
    GraphXf = transform;
    SymbolOutline = symbol;
    GraphFont = font;
    GraphFontValid = fontValid;
}

// The picture is used here once more, so it must outlive the player.
GdiPlayer::~GdiPlayer() {
    if (attached_ && picture_) picture_->Seek(tag_);
}

// The position is noted before the base class gets the picture, so that nothing done there can
// shift the mark the destructor returns to.
void GdiPlayer::Attach(VKGPicture* picture) {
    attached_ = picture != nullptr;
    tag_ = picture ? picture->position : 0;
    GraphPlayer::Attach(picture);
}

// The snapshot has to come first, as the lines below overwrite the shared state. A second Prepare
// without a Finish between would save the already changed state and lose the caller's.
void GdiPlayer::Prepare(GdiContext& dc, const GdiBounds& bounds, int mode) {
    saved_.Take();
    dc_ = &dc;
    mode_ = mode;
    colourOutput_ = 1;
    // Only a pixel context with one plane, one bit per pixel and at most two colours counts as
    // monochrome; the selectors then take the mono columns and greys of the style tables, whatever
    // colour is asked for.
    if (mode == kGdiModePixels && dc.DeviceCaps(kCapsPlanes) == 1 && dc.DeviceCaps(kCapsBitsPixel) == 1 &&
        dc.DeviceCaps(kCapsNumColors) <= 2)
        colourOutput_ = 0;
    bounds_ = bounds;
    GraphTransformState& x = GraphXf;
    if (mode == kGdiModeMetafile) {
        // Here right and bottom are the frame's size, and left and top are not used. The minimum
        // of 1 keeps the extents from being zero.
        x.deviceWidth = std::max(bounds.right, 1);
        x.deviceHeight = std::max(bounds.bottom, 1);
        // The mapping mode is set before the extents because the Windows interface ignores extents
        // in its fixed modes.
        dc.SetMapMode(kMapAnisotropic);
        dc.SetWindowExt(x.deviceWidth, x.deviceHeight);
        // The context gives its size in whole millimetres, so 100 turns it into the frame's 0.01
        // mm. On a screen 508 mm and 1920 pixels wide, a frame of 15240 becomes 15240 / 50800 *
        // 1920 = 576 pixels. A context that reports no size gets a viewport equal to the window.
        const double mmX = dc.DeviceCaps(kCapsHorzSize) * 100.0, mmY = dc.DeviceCaps(kCapsVertSize) * 100.0;
        dc.SetViewportExt(mmX > 0 ? static_cast<int>(x.deviceWidth / mmX * dc.DeviceCaps(kCapsHorzRes)) : x.deviceWidth,
                          mmY > 0 ? static_cast<int>(x.deviceHeight / mmY * dc.DeviceCaps(kCapsVertRes)) : x.deviceHeight);
    } else {
        dc.SetMapMode(kMapText);
        x.deviceWidth = std::max(bounds.right - bounds.left, 1);
        x.deviceHeight = std::max(bounds.bottom - bounds.top, 1);
        // The picture's (0, 0) is the bounds' corner (a printed graph is centred on its page).
        dc.SetViewportOrg(bounds.left, bounds.top);
    }
    x.downwardY = 1;
    x.rotated = 0;
    dc.RemoveClip();
    // A font made for another device is not selected in this context, so the first text has to
    // create its own.
    GraphFontValid = 0;
}

// Prepare must have run, because the snapshot is put back even before the context is checked.
void GdiPlayer::Finish() {
    saved_.Restore();
    if (!dc_) return;
    // The stock objects back in, the device's own deleted.
    dc_->Delete(dc_->Select(GdiContext::Stock(kStockBlackPen)));
    dc_->Delete(dc_->Select(GdiContext::Stock(kStockBlackBrush)));
    dc_->Delete(dc_->Select(GdiContext::Stock(kStockSystemFont)));
}

int GdiPlayer::BeginPage() {
    // Pixels may be wider than high, so the fit takes the context's densities; a metafile's units
    // are equal on both axes.
    if (mode_ == kGdiModePixels && dc_)
        FitAspect(dc_->DeviceCaps(kCapsLogPixelsX), dc_->DeviceCaps(kCapsLogPixelsY));
    else
        FitAspect(1, 1);
    // The transform is ready before the hook runs, so a subclass that draws in PageHook finds the
    // page set up.
    GraphTransformReset();
    PageHook(1);
    return 1;
}

int GdiPlayer::EndPage() {
    // The last line must be on the page before the hook, which may close a printer's page.
    StrokeOpenPath();
    PageHook(0);
    return 1;
}

// Select answers the object it pushes out, and that one is deleted. The order matters: an object
// still selected in a context cannot be deleted.
void GdiPlayer::ReplacePen(GdiHandle pen) { dc_->Delete(dc_->Select(pen)); }

void GdiPlayer::ReplaceBrush(GdiHandle brush) { dc_->Delete(dc_->Select(brush)); }

// Does nothing when no path is open, so the drawing methods can call it freely before they draw.
void GdiPlayer::StrokeOpenPath() {
    if (!pathOpen_) return;
    dc_->EndPath();
    dc_->StrokePath();
    pathOpen_ = false;
}

void GdiPlayer::MoveTo(GPoint p) {
    // The mapped point is kept even without a context.
    last_ = MapPoint(p);
    if (!dc_) return;
    // A new path; one still open keeps what it drew, as the subpaths of the PostScript
    // device do.
    StrokeOpenPath();
    // The path is opened before the move, so that the starting point belongs to it.
    dc_->BeginPath();
    pathOpen_ = true;
    pathPoints_ = 0;
    dc_->MoveTo(last_.x, last_.y);
}

void GdiPlayer::LineTo(GPoint p) {
    last_ = MapPoint(p);
    if (!dc_) return;
    dc_->LineTo(last_.x, last_.y);
    // The count passes 1500 at the 1501st line of a path. That path is stroked and a new one
    // starts at the same point, so the line goes on without a gap while no path grows without
    // limit.
    if (++pathPoints_ > kGdiPathPoints && pathOpen_) {
        dc_->EndPath();
        dc_->StrokePath();
        dc_->BeginPath();
        dc_->MoveTo(last_.x, last_.y);
        pathPoints_ = 0;
    }
}

void GdiPlayer::StrokePath() {
    if (dc_) StrokeOpenPath();
}

void GdiPlayer::DrawDot(GPoint p) {
    if (!dc_) return;
    StrokeOpenPath();
    const DevicePoint d = MapPoint(p);
    // Dots are black whatever style is selected.
    dc_->SetPixel(d.x, d.y, kColourBlack);
}

void GdiPlayer::DrawRectangle(GPoint a, GPoint b, int outline) {
    if (!dc_) return;
    StrokeOpenPath();
    const DevicePoint p = MapPoint(a), q = MapPoint(b);
    // The corners may come in any order and the mapping may flip an axis, so the sides are sorted
    // after mapping. The selected brush fills the inside in both cases.
    int left = std::min(p.x, q.x), right = std::max(p.x, q.x);
    int top = std::min(p.y, q.y), bottom = std::max(p.y, q.y);
    if (outline) {
        dc_->Rectangle(left, top, right, bottom);
        return;
    }
    // No border: the null pen, and the area one unit right and down, as the outlined
    // rectangle's inside lies.
    GdiPen none;
    none.style = kPenNull;
    none.width = 0;
    none.brush = {kBrushSolid, kColourWhite, 0};
    const GdiHandle nullPen = dc_->CreatePen(none);
    const GdiHandle previous = dc_->Select(nullPen);
    // Corners mapped to 10 and 20 are drawn from 11 to 21.
    dc_->Rectangle(left + 1, top + 1, right + 1, bottom + 1);
    // The earlier pen goes back in before the null pen is deleted, since a selected pen cannot be
    // deleted.
    dc_->Select(previous);
    dc_->Delete(nullPen);
}

void GdiPlayer::FillPolygon(const GPoint* four) {
    if (!dc_) return;
    StrokeOpenPath();
    GdiPoint points[4];
    // The caller must pass four points; they are read without a count.
    for (int i = 0; i < 4; ++i) points[i] = At(MapPoint(four[i]));
    dc_->PaintPolygon(points, 4, kFillAlternate);
}

void GdiPlayer::DrawBox(GPoint a, GPoint b, int outline) {
    if (!dc_) return;
    // The player's own pen and brush are only set aside and stay alive, so they are selected again
    // afterwards and not deleted. Without an outline, DrawRectangle swaps the pen once more and
    // returns to this black one.
    const GdiHandle pen = dc_->Select(GdiContext::Stock(kStockBlackPen));
    const GdiHandle brush = dc_->Select(GdiContext::Stock(kStockWhiteBrush));
    DrawRectangle(a, b, outline);
    dc_->Select(pen);
    dc_->Select(brush);
}

void GdiPlayer::SetTextDirection(int code) { SetFontDirection(code); }

// Fonts are made late: setters change the shared description and clear the flag, and the first
// text drawn or measured afterwards creates the font.
void GdiPlayer::EnsureFont() {
    if (GraphFontValid || !dc_) return;
    if (const GdiHandle font = dc_->CreateFont(GraphFont)) {
        if (!dc_->Delete(dc_->Select(font))) GraphAlert("Delete font fails");
    } else {
        GraphAlert("Couldn't Create Font");
    }
    // Set after a failure too, so that the alert is not raised again for each text; drawing then
    // goes on with the font already selected.
    GraphFontValid = 1;
}

void GdiPlayer::DrawText(const char* text, int h, int v, int background, GPoint p) {
    if (!dc_ || !text || !*text) return;
    StrokeOpenPath();
    EnsureFont();
    DevicePoint d = MapPoint(p);
    int cx = 0, cy = 0;
    // One character is enough, as just the height is needed here.
    dc_->TextExtent(text, 1, cx, cy);
    // The text is aligned by its top, so this shift sets the vertical placing: v = 1 centres it on
    // the point, 2 hangs it below, and other values stand it above. A height of 21 with v = 1
    // gives 10.
    const int shift = v == 1 ? cy / 2 : v == 2 ? 0 : cy;
    // The escapement is in tenths of a degree. The shift follows the text's own upward direction,
    // which for text turned by 90 degrees points left on the page.
    switch (GraphFont.escapement) {
        case 900: d.x -= shift; break;
        case 1800: d.y += shift; break;
        case 2700: d.x += shift; break;
        default: d.y -= shift; break;
    }
    dc_->SetTextAlign(h == 2 ? kAlignRightTop : h == 3 ? kAlignLeftTop : kAlignCentreTop);
    dc_->SetBkMode(background == 2 ? kBackgroundTransparent : kBackgroundOpaque);
    const std::size_t length = std::strlen(text);
    dc_->TextOut(d.x, d.y, text, static_cast<int>(std::min<std::size_t>(length, 255)));
}

GSize GdiPlayer::MeasureText(const char* text) {
    if (!dc_ || !text) return GraphPlayer::MeasureText(text ? text : "");
    EnsureFont();
    int cx = 0, cy = 0;
    dc_->TextExtent(text, static_cast<int>(std::min<std::size_t>(std::strlen(text), 255)), cx, cy);
    double ex = cx, ey = cy;
    if (GraphFont.escapement == 900 || GraphFont.escapement == 2700) {
        // The context measures along the unturned text, so a quarter turn swaps the sides, and
        // unequal densities rescale them. At 600 by 300 pixels per inch, an extent of 80 by 16
        // becomes 16 * 600 / 300 + 1 = 33 wide and 80 * 300 / 600 + 1 = 41 high.
        const std::int64_t px = mode_ == kGdiModePixels ? std::max(dc_->DeviceCaps(kCapsLogPixelsX), 1) : 1;
        const std::int64_t py = mode_ == kGdiModePixels ? std::max(dc_->DeviceCaps(kCapsLogPixelsY), 1) : 1;
        ex = static_cast<double>(cy * px / py + 1);
        ey = static_cast<double>(cx * py / px + 1);
    }
    return DeviceExtentInFrame(ex, ey);
}

void GdiPlayer::SetFontSize(int points) { ComputeFontHeight(points, kFontDeviceForm); }

void GdiPlayer::SetFontStyle(int bold, int italic) { SetGraphFontStyle(bold, italic); }

void GdiPlayer::SetFontName(const char* name) {
    std::snprintf(GraphFont.face, sizeof GraphFont.face, "%s", name ? name : "");
    GraphFontValid = 0;
}

// The context is not checked here or in MakeOneUnitPen, so callers must have one. An empty dash
// list means a solid line.
void GdiPlayer::MakeLinePen() {
    GdiPen pen;
    pen.style = kGeometricFlags | (dashes_.empty() ? kPenSolid : kPenUserStyle);
    pen.width = penWidth_;
    pen.brush = penBrush_;
    pen.dashes = dashes_;
    ReplacePen(dc_->CreatePen(pen));
}

void GdiPlayer::MakeOneUnitPen() {
    GdiPen pen;
    pen.style = kPenSolid;  // cosmetic
    pen.width = 1;
    pen.brush = penBrush_;
    ReplacePen(dc_->CreatePen(pen));
}

void GdiPlayer::SetLineWidth(int thick) {
    penWidth_ = static_cast<std::uint32_t>(MetafilePenWidth(lineScale_, thick ? 1.5 : 1.0));
    if (dc_) MakeLinePen();
}

void GdiPlayer::SelectLineStyle(int style, int colour, int kind) {
    if (!dc_) return;
    const GraphLineStyle& row = LineStyleRow(style);
    const bool inColour = colour == 1 && colourOutput_ == 1;
    std::int64_t pattern = inColour ? row.colourDash : row.monoDash;
    double width = inColour ? row.colourWidth : row.monoWidth;
    // Kind 1 asks for a line at least 1.5 wide; kind 2 replaces the row's dash pattern by number
    // 7.
    if (kind == 1) width = std::max(width, 1.5);
    if (kind == 2) pattern = 7;
    penBrush_ = {kBrushSolid, DeviceColour(inColour ? row.colour : GreyColour(row.grey)), 0};
    penWidth_ = static_cast<std::uint32_t>(MetafilePenWidth(lineScale_, width));
    const double u = 2 * lineScale_ + 0.5;
    // A dash unit is never shorter than the pen is wide. With lineScale_ 10 and width 1, u is 20.5
    // and the pen 13, so the unit is 20 and a table length of 3 becomes 61. The range test comes
    // before the cast, which is undefined for values that do not fit.
    const std::uint32_t unit = std::max(u > 0 && u < 1e9 ? static_cast<std::uint32_t>(u) : 0u, penWidth_);
    const GraphDashPattern& dash = DashPattern(static_cast<int>(std::clamp<std::int64_t>(pattern, 0, 7)));
    dashes_.clear();
    for (int i = 0; i < dash.count; ++i) dashes_.push_back(static_cast<std::uint32_t>(dash.lengths[i]) * unit + 1);
    MakeLinePen();
}

GdiBrush GdiPlayer::AreaBrush(int style, int colour, double lighten) {
    const GraphFillStyle& row = FillStyleRow(style);
    // Colour needs both the request and a context that can show it; otherwise the grey and the
    // mono hatch are used.
    const bool inColour = colour == 1 && colourOutput_ == 1;
    const std::int64_t pattern = inColour ? row.colourHatch : row.monoHatch;
    std::uint32_t c = DeviceColour(inColour ? row.colour : GreyColour(row.grey));
    if (lighten != 0) c = Lightened(c, lighten);
    if (pattern == 0) return {kBrushSolid, c, 0};
    return {kBrushHatched, c, HatchOf(pattern)};
}

void GdiPlayer::SelectFillStyle(int style, int colour) {
    if (!dc_) return;
    fillBrush_ = AreaBrush(style, colour, 0);
    ReplaceBrush(dc_->CreateBrush(fillBrush_));
    // The pen takes the fill's brush so that edges match the area. This overwrites the line
    // colour, which stays lost until SelectLineStyle is called again.
    penBrush_ = fillBrush_;
    MakeOneUnitPen();
}

void GdiPlayer::SelectAreaStyle(int style, int colour, int shade, int shades) {
    if (!dc_) return;
    // Shade 0 of 3 gives 1/4 and shade 2 gives 3/4, so the lightest shade stays short of white.
    // Shade -1 gives 0, the plain colour, and the test avoids dividing by zero when shades is -1.
    const double t = shades + 1 != 0 ? (shade + 1.0) / (shades + 1.0) : 0;
    fillBrush_ = AreaBrush(style, colour, t);
    ReplaceBrush(dc_->CreateBrush(fillBrush_));
}

void GdiPlayer::SelectSymbol(int style, int colour, int fillTable) {
    const bool inColour = colour == 1 && colourOutput_ == 1;
    std::int64_t rgb;
    if (fillTable) {
        const GraphFillStyle& row = FillStyleRow(style);
        rgb = inColour ? row.colour : GreyColour(row.grey);
        SymbolOutline.shape = 0;
        symbolFill_ = 1;
    } else {
        const GraphSymbolStyle& row = SymbolStyleRow(style);
        rgb = inColour ? row.colour : GreyColour(row.grey);
        SymbolOutline.shape = static_cast<std::int32_t>(inColour ? row.colourShape : row.monoShape);
        symbolFill_ = static_cast<std::int32_t>(inColour ? row.colourFill : row.monoFill);
    }
    // The shape may have changed, so the outline is marked as not built for the next DrawSymbol.
    SymbolOutline.built = 0;
    if (!dc_) return;
    fillBrush_ = {kBrushSolid, DeviceColour(rgb), 0};
    ReplaceBrush(dc_->CreateBrush(fillBrush_));
    penBrush_ = fillBrush_;
    MakeOneUnitPen();
}

void GdiPlayer::DrawSymbol(GPoint p) {
    if (!dc_) return;
    // The open path is stroked while the line's own pen is still selected; the one-unit pen below
    // would otherwise draw it.
    StrokeOpenPath();
    MakeOneUnitPen();
    BuildSymbolOutline();
    const DevicePoint c = MapPoint(p);
    std::vector<GdiPoint> list;
    std::size_t count = 0;
    const SymbolOutlineState& o = SymbolOutline;
    // The outline is a list of at most 12 coded steps relative to the symbol's centre, ended early
    // by code 0.
    for (int i = 0; i < o.count && i < 12; ++i) {
        const int code = o.codes[i];
        if (code == 0) break;
        const GdiPoint q{c.x + o.dx[i], c.y + o.dy[i]};
        switch (code) {
            // This clears the fill for the symbols that follow as well, until SelectSymbol sets it
            // again.
            case kSymUnfilledMove: symbolFill_ = 0; [[fallthrough]];
            case kSymMove:
                list.assign(1, q);
                count = 0;
                // An unfilled symbol is drawn as its steps are read; a filled one just collects
                // its points for the polygon at the end.
                if (!symbolFill_) dc_->MoveTo(q.x, q.y);
                break;
            case kSymLine:
                list.push_back(q);
                ++count;
                if (!symbolFill_) dc_->LineTo(q.x, q.y);
                break;
            case kSymCorner:
                // The first corner after a move takes the place of the move's point, since count
                // is still 0. A move and corners A, B, C leave A, B, C in the list.
                if (count < list.size()) list[count] = q;
                else list.push_back(q);
                ++count;
                break;
            case kSymEllipse:
                // The last move and this point are opposite corners of the ellipse's box. Clearing
                // the list keeps the final polygon from using them.
                if (!list.empty())
                    dc_->Ellipse(std::min(list[0].x, q.x), std::min(list[0].y, q.y), std::max(list[0].x, q.x),
                                 std::max(list[0].y, q.y));
                list.clear();
                count = 0;
                break;
            case kSymPixel:
                dc_->SetPixel(q.x, q.y, fillBrush_.colour);
                list.clear();
                count = 0;
                break;
            default: break;
        }
    }
    // A filled symbol is the area of its outline, without a border.
    if (count > 0 && symbolFill_)
        dc_->PaintPolygon(list.data(), static_cast<int>(std::min(count + 1, list.size())), kFillWinding);
    // Lines drawn after the symbol need the wide, dashed pen back.
    MakeLinePen();
}
