/*
 * Draws the graph's device calls with a QPainter. Selecting a pen, brush or font by handle turns
 * it into its Qt form and keeps it in pen_, brush_ or font_, which the drawing methods then use.
 * The mapping setters let the base class store the new value and then rebuild the painter's world
 * transform from it. While the base reports an open path, MoveTo and LineTo collect into path_,
 * and StrokePath draws what was gathered. The painter must stay active until the context is
 * destroyed, because the destructor restores its state.
 */
#include "framework/gdisurface.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "platform/gui/qtext.h"

namespace {

Qt::BrushStyle HatchPattern(std::uint32_t hatch) {
    switch (hatch) {
        case kHatchHorizontalLines: return Qt::HorPattern;
        case kHatchVerticalLines: return Qt::VerPattern;
        case kHatchForwardDiagonal: return Qt::FDiagPattern;
        case kHatchBackwardDiagonal: return Qt::BDiagPattern;
        case kHatchCrossLines: return Qt::CrossPattern;
        default: return Qt::DiagCrossPattern;
    }
}

// The URW faces that stand for the graph font names (their metrics are those of the
// PostScript device); other names go to the font matcher as they are.
QString GraphFace(const char* face) {
    // The name is compared trimmed and in lower case, so " Times " matches. A name outside the
    // lists is passed on with its own spelling, and an empty one takes the sans face.
    const QString key = QString::fromLatin1(face).trimmed().toLower();
    if (key.isEmpty() || key == "helvetica" || key == "arial" || key == "swiss") return "Nimbus Sans";
    if (key == "times" || key == "times new roman" || key == "times-roman" || key == "roman") return "Nimbus Roman";
    if (key == "courier" || key == "courier new") return "Nimbus Mono PS";
    return plat::ToQt(face);
}

}  // namespace

// The save here is paired with the restore in the destructor. The base's current objects are
// converted explicitly, since a virtual call made while the base is being constructed cannot reach
// this class's ObjectSelected.
PainterContext::PainterContext(QPainter* painter, bool monochrome) : painter_(painter), monochrome_(monochrome) {
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setBackground(Qt::white);
    ObjectSelected(SelectedPen());
    ObjectSelected(SelectedBrush());
    ObjectSelected(SelectedFont());
}

PainterContext::~PainterContext() { painter_->restore(); }

int PainterContext::DeviceCaps(int index) const {
    const QPaintDevice* d = painter_->device();
    switch (index) {
        case kCapsHorzRes: return d->width();
        case kCapsVertRes: return d->height();
        case kCapsHorzSize: return d->widthMM();
        case kCapsVertSize: return d->heightMM();
        case kCapsLogPixelsX: return d->logicalDpiX();
        case kCapsLogPixelsY: return d->logicalDpiY();
        case kCapsPlanes: return 1;
        // A monochrome context reports one bit and two colours even when the paint device itself
        // is deeper; more than two colours are reported as -1.
        case kCapsBitsPixel: return monochrome_ || d->depth() == 1 ? 1 : d->depth();
        case kCapsNumColors: return monochrome_ || d->depth() == 1 ? 2 : -1;
        default: return 0;
    }
}

// The scale is applied to a point before the shift. With origin 10, window extent 100 and viewport
// extent 50, logical 40 lands at 10 + 40 * 0.5 = 30. A zero window extent leaves the scale out,
// which avoids a division by zero.
void PainterContext::ApplyMapping() {
    QTransform t;
    const GdiPoint o = ViewportOrg();
    t.translate(o.x, o.y);
    if (MapMode() == kMapAnisotropic) {
        const GdiPoint w = WindowExt(), v = ViewportExt();
        if (w.x && w.y) t.scale(static_cast<double>(v.x) / w.x, static_cast<double>(v.y) / w.y);
    }
    painter_->setWorldTransform(t);
}

void PainterContext::SetMapMode(int mode) {
    GdiContext::SetMapMode(mode);
    ApplyMapping();
}

void PainterContext::SetWindowExt(int width, int height) {
    GdiContext::SetWindowExt(width, height);
    ApplyMapping();
}

void PainterContext::SetViewportExt(int width, int height) {
    GdiContext::SetViewportExt(width, height);
    ApplyMapping();
}

void PainterContext::SetViewportOrg(int x, int y) {
    GdiContext::SetViewportOrg(x, y);
    ApplyMapping();
}

void PainterContext::RemoveClip() { painter_->setClipping(false); }

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. The top byte is ignored.
QColor PainterContext::ColourOf(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QPen PainterContext::PenOf(const GdiPen& pen) const {
    if ((pen.style & kPenStyleMask) == kPenNull) return QPen(Qt::NoPen);
    QPen p(ColourOf(pen.brush.colour));
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (!(pen.style & kPenGeometric)) {
        // A cosmetic pen: one device pixel, whatever the mapping.
        p.setCosmetic(true);
        p.setWidth(1);
        return p;
    }
    // At least 1, because the dash lengths below are divided by it.
    const double width = std::max<std::uint32_t>(pen.width, 1);
    p.setWidthF(width);
    if ((pen.style & kPenStyleMask) == kPenUserStyle && !pen.dashes.empty()) {
        // The toolkit counts dashes in pen widths; the context in device units.
        QList<qreal> pattern;
        // With width 4, dashes of 8 and 4 become 2 and 1. A zero dash counts as one unit.
        for (std::uint32_t d : pen.dashes) pattern.append(std::max(d, 1u) / width);
        // Qt wants dash and gap in pairs, so an odd list repeats its last length as the closing
        // gap.
        if (pattern.size() % 2) pattern.append(pattern.back());
        p.setDashPattern(pattern);
    }
    return p;
}

QBrush PainterContext::BrushOf(const GdiBrush& brush) const {
    if (brush.style == kBrushNull) return QBrush(Qt::NoBrush);
    if (brush.style != kBrushHatched) return QBrush(ColourOf(brush.colour));
    QBrush b(ColourOf(brush.colour), HatchPattern(brush.hatch));
    // Hatches grow by a whole factor: at 300 dpi the ratio 3.125 rounds to 3, while 144 dpi gives
    // exactly 1.5 and stays unscaled.
    const double scale = painter_->device()->logicalDpiX() / 96.0;
    if (scale > 1.5) b.setTransform(QTransform::fromScale(std::round(scale), std::round(scale)));
    return b;
}

QFont PainterContext::FontOf(const GraphFontDesc& font) {
    QFont f(GraphFace(font.face));
    // The sign of the height is dropped, so -13 and 13 both give 13 pixels. Qt refuses a pixel
    // size of 0, hence the lower limit.
    f.setPixelSize(std::max(1, std::abs(font.height)));
    f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(font.italic != 0);
    f.setKerning(false);
    return f;
}

// The qualified calls look an object up by its handle; the unqualified ones of the same name
// convert it. A handle that is none of the three kinds changes nothing. What is kept is a
// converted copy, so an object altered later must be selected again to take effect.
void PainterContext::ObjectSelected(GdiHandle h) {
    if (const GdiPen* pen = GdiContext::PenOf(h)) pen_ = PenOf(*pen);
    else if (const GdiBrush* brush = GdiContext::BrushOf(h)) brush_ = BrushOf(*brush);
    else if (const GraphFontDesc* font = GdiContext::FontOf(h)) font_ = FontOf(*font);
}

// Called before drawing because this class keeps no copy of the mode. In opaque mode Qt fills the
// gaps of dashes and hatches with the white set in the constructor.
void PainterContext::ApplyBackground() {
    painter_->setBackgroundMode(BkMode() == kBackgroundOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
}

void PainterContext::BeginPath() {
    GdiContext::BeginPath();
    path_ = QPainterPath();
}

void PainterContext::EndPath() { GdiContext::EndPath(); }

// The path takes the pen selected now, not the one in use when its lines were added. It is emptied
// afterwards, so a second call draws nothing.
void PainterContext::StrokePath() {
    if (path_.isEmpty()) return;
    painter_->strokePath(path_, pen_);
    path_ = QPainterPath();
}

void PainterContext::MoveTo(int x, int y) {
    GdiContext::MoveTo(x, y);
    if (InPath()) path_.moveTo(x, y);
}

void PainterContext::LineTo(int x, int y) {
    // Read before the base call, which is handed the new end point.
    const GdiPoint from = Position();
    GdiContext::LineTo(x, y);
    if (InPath()) {
        // A path begun without MoveTo starts at the current position; otherwise Qt would start it
        // at (0, 0).
        if (path_.elementCount() == 0) path_.moveTo(from.x, from.y);
        path_.lineTo(x, y);
        return;
    }
    ApplyBackground();
    painter_->setPen(pen_);
    painter_->drawLine(from.x, from.y, x, y);
}

void PainterContext::Rectangle(int left, int top, int right, int bottom) {
    ApplyBackground();
    if (pen_.style() == Qt::NoPen) {
        // Without a border the area ends one unit before the right and bottom edges.
        painter_->fillRect(QRect(left, top, right - left - 1, bottom - top - 1), brush_);
        return;
    }
    // For 0, 0, 10, 10 the fill covers 10 by 10 units. The outline runs from 0.5 to 9.5, so a pen
    // one unit wide stays inside that same area.
    painter_->fillRect(QRect(left, top, right - left, bottom - top), brush_);
    painter_->setPen(pen_);
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1));
}

void PainterContext::Ellipse(int left, int top, int right, int bottom) {
    ApplyBackground();
    painter_->setPen(pen_);
    painter_->setBrush(brush_);
    painter_->drawEllipse(QRectF(left, top, right - left, bottom - top));
}

// The pixel is one logical unit, so it is scaled along with the mapping.
void PainterContext::SetPixel(int x, int y, std::uint32_t colour) { painter_->fillRect(x, y, 1, 1, ColourOf(colour)); }

// Paints the interior alone, without an outline. A fill mode other than winding means odd-even.
void PainterContext::PaintPolygon(const GdiPoint* points, int count, int fillMode) {
    if (count < 2) return;
    QPolygon polygon;
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
    ApplyBackground();
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(brush_);
    painter_->drawPolygon(polygon, fillMode == kFillWinding ? Qt::WindingFill : Qt::OddEvenFill);
}

void PainterContext::FillRect(int left, int top, int right, int bottom, GdiHandle brush) {
    if (const GdiBrush* b = GdiContext::BrushOf(brush)) painter_->fillRect(QRect(left, top, right - left, bottom - top), BrushOf(*b));
}

void PainterContext::TextExtent(const char* text, int length, int& cx, int& cy) {
    // Measured against the painter's device, so that the extents agree with what TextOut draws
    // there.
    const QFontMetrics m(font_, painter_->device());
    cx = m.horizontalAdvance(plat::ToQt(std::string_view(text, static_cast<std::size_t>(std::max(length, 0)))));
    cy = m.height();
}

void PainterContext::TextOut(int x, int y, const char* text, int length) {
    if (length <= 0) return;
    const QString s = plat::ToQt(std::string_view(text, static_cast<std::size_t>(length)));
    const QFontMetrics m(font_, painter_->device());
    const int width = m.horizontalAdvance(s);
    const GraphFontDesc* font = GdiContext::FontOf(SelectedFont());
    painter_->save();
    painter_->translate(x, y);
    // Escapement is in tenths of a degree counter-clockwise, while Qt turns clockwise for positive
    // angles: 900 becomes -90 and the text runs upwards. Rotating after the translation makes (x,
    // y) the pivot.
    if (font && font->escapement) painter_->rotate(-font->escapement / 10.0);
    const int align = TextAlign();
    // The offset lies along the possibly rotated text: a width of 50 gives -50 for right and -25
    // for centre alignment.
    const int left = align == kAlignRightTop ? -width : align == kAlignCentreTop ? -width / 2 : 0;
    if (BkMode() == kBackgroundOpaque) painter_->fillRect(QRect(left, 0, width, m.height()), Qt::white);
    painter_->setFont(font_);
    painter_->setPen(Qt::black);
    // Qt places text by its baseline; going down by the ascent makes y the top of the text.
    painter_->drawText(QPoint(left, m.ascent()), s);
    painter_->restore();
}
