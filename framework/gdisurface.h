// The device context of the graph device (graphics/gdi.h) over the toolkit's painter: a
// window's client area while it paints, a printer's page, an image.
//
// The context draws in the painter's device pixels; its mapping puts logical (0, 0) at
// the viewport origin (and scales by the extents in the anisotropic mode). Pens, brushes
// and fonts become the painter's: geometric pens with flat ends, mitred joins and their
// dash arrays in device units, one-pixel cosmetic pens, solid and hatched brushes (the
// hatches 8 pixels apart at 96 pixels per inch, and as far apart on a finer device),
// graph faces in the URW fonts that the PostScript device's metrics describe. The
// painter's state is saved when the context is made and put back when it goes.
#pragma once
#include <QFont>
#include <QPainterPath>
#include <QPen>

#include "graphics/gdi.h"

class QPainter;

class PainterContext : public GdiContext {
public:
    // monochrome: the device prints in black and white (a printer set to grey scale).
    explicit PainterContext(QPainter* painter, bool monochrome = false);
    ~PainterContext() override;

    int DeviceCaps(int index) const override;
    void SetMapMode(int mode) override;
    void SetWindowExt(int width, int height) override;
    void SetViewportExt(int width, int height) override;
    void SetViewportOrg(int x, int y) override;
    void RemoveClip() override;
    void BeginPath() override;
    void EndPath() override;
    void StrokePath() override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void SetPixel(int x, int y, std::uint32_t colour) override;
    void PaintPolygon(const GdiPoint* points, int count, int fillMode) override;
    void FillRect(int left, int top, int right, int bottom, GdiHandle brush) override;
    void TextOut(int x, int y, const char* text, int length) override;
    void TextExtent(const char* text, int length, int& cx, int& cy) override;

    // The toolkit's forms of the graph's objects.
    static QColor ColourOf(std::uint32_t deviceColour);
    static QFont FontOf(const GraphFontDesc& font);
    QPen PenOf(const GdiPen& pen) const;
    QBrush BrushOf(const GdiBrush& brush) const;

protected:
    void ObjectSelected(GdiHandle h) override;

private:
    void ApplyMapping();
    void ApplyBackground();

    QPainter* painter_;
    bool monochrome_;
    QPen pen_;
    QBrush brush_;
    QFont font_;
    QPainterPath path_;
};
