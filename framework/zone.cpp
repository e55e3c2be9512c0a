/*
 * Decides when a zone's window needs repainting and does the drawing and measuring of its text
 * cells and focus boxes. Redraw raises the readiness bits, and once they are complete and nothing
 * holds the zone, the window and the focus box are invalidated. EDisplay draws with a painter lent
 * for a paint, or with its own on a tiny image for measuring. Painter and font are counted, so
 * each acquire or select needs its matching return or release.
 */
#include "framework/zone.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>

#include "framework/fonts.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/fonts.h"
#include "platform/gui/guicall.h"
#include "platform/gui/qtext.h"

// A zone may be changed on the interpreter thread; its window only on the GUI thread.
void EEventZone::InvalidateWindow(const WinRect* rect) {
    // The closure holds only the address of rect, which may be a local of the caller, as in
    // RefreshFocusBox. This relies on GuiCall finishing before it returns.
    if (plat::DocumentWindow* w = window) plat::GuiCall([w, rect] { w->Invalidate(rect); });
}

void EEventZone::SetFocus() {
    if (plat::DocumentWindow* w = window) plat::GuiCall([w] { w->SetKeyboardFocus(); });
}

void EEventZone::InvalidateWhenReady() {
    if (readiness != kReadyAll || holdCount > 0) return;
    InvalidateWindow(nullptr);
    RefreshFocusBox(1);
}

void EEventZone::Redraw() {
    readiness |= kReadyContents;
    InvalidateWhenReady();
    UpdateMetrics();
    // Raised only after UpdateMetrics, so that a first redraw does not count as ready while its
    // metrics are still missing.
    readiness |= kReadyMetrics;
    InvalidateWhenReady();
}

void EEventZone::RefreshFocusBox(int force) {
    if (pending == 0 && force == 0) return;
    WinRect box;
    bool haveOld = false;
    ZoneRect oldBox;
    if (shown == 1 && pending == 2 && GetPreviousFocusBox(box)) {
        oldBox = WindowToZoneRect(box);
        haveOld = true;
    }
    // Cleared only after the test above has used it. It becomes 1 again when there is a focus box
    // and pending is not -1, the value that keeps the box hidden.
    shown = 0;
    ZoneRect newBox;
    if (GetFocusBox(box)) {
        lastBox = box;
        newBox = WindowToZoneRect(box);
        if (pending != -1) shown = 1;
    }
    // A box that only moved in place (same first corner) is repainted, not erased.
    if (haveOld && !(shown == 1 && pending != -1 && oldBox.top == newBox.top && oldBox.left == newBox.left)) {
        const WinRect r = ZoneToWindowRect(oldBox);
        InvalidateWindow(&r);
    }
    if (shown == 1) {
        const WinRect r = ZoneToWindowRect(newBox);
        InvalidateWindow(&r);
    }
    pending = 0;
}

int CellTextLeft(int alignment, int decimals, const WinRect& rect, int textWidth, int pointOffset, int zeroWidth) {
    if (alignment == 5) {
        // Lines up the decimal points of a column. With right edge 100, two decimals and zeros 8
        // wide, the point falls at 84: "12.34" (offset 16) starts at 68 and "1.5" (offset 8) at
        // 76. Text without a point is set to the right.
        if (pointOffset >= 0) return rect.right - decimals * zeroWidth - pointOffset;
        alignment = 1;
    }
    if (alignment == 2) return rect.left + (rect.Width() - textWidth) / 2;
    if (alignment == 1) return rect.right - textWidth;
    return rect.left;
}

EDisplay::~EDisplay() {
    delete font_;
    delete own_;
}

QPainter* EDisplay::AcquireDC() {
    if (dcUseCount == 0) {
        // The lent painter is looked at only on the outermost acquire; nested calls get the one
        // already in use.
        if (lentDC) {
            dc = lentDC;
        } else {
            // Outside a paint nothing reaches the screen: the context serves measuring.
            static thread_local QImage measuring(1, 1, QImage::Format_RGB32);
            if (!own_) own_ = new QPainter;
            if (!own_->isActive()) own_->begin(&measuring);
            dc = own_;
        }
    }
    ++dcUseCount;
    return dc;
}

void EDisplay::ReturnDC() {
    // The last return forgets the lent painter without ending it, as it belongs to the lender. A
    // paint that draws several things must therefore hold an acquire around them all, or the
    // drawing after the first goes to the measuring image.
    if (dcUseCount == 1) {
        if (lentDC) lentDC = nullptr;
        else if (own_ && own_->isActive()) own_->end();
        dc = nullptr;
    }
    if (dcUseCount > 0) --dcUseCount;
}

const QFont* EDisplay::SelectFont() {
    // Only the outermost call makes the font and returns it. Nested calls get null and must use
    // font_.
    if (fontSelectCount++ != 0) return nullptr;
    delete font_;
    font_ = new QFont(plat::FontFromLogFont(DisplayLogFont()));
    if (dc) dc->setFont(*font_);
    return font_;
}

void EDisplay::ReleaseFont() {
    if (fontSelectCount == 0) return;
    if (--fontSelectCount == 0) {
        delete font_;
        font_ = nullptr;
    }
}

FontMeasure EDisplay::MeasureFont() {
    AcquireDC();
    SelectFont();
    const QFontMetrics metrics(font_ ? *font_ : QFont());
    FontMeasure m;
    // The mean of average and maximum width, rounded up: 7 and 12 give 10.
    m.characterWidth = (metrics.averageCharWidth() + metrics.maxWidth() + 1) / 2;
    m.lineHeight = metrics.height() + metrics.leading();
    ReleaseFont();
    ReturnDC();
    return m;
}

int EDisplay::TextWidth(int count, char character) {
    if (count < 1) return 0;
    count = std::min(count, 255);
    const QFont font = plat::FontFromLogFont(DisplayLogFont());
    return QFontMetrics(font).horizontalAdvance(plat::ToQt(std::string(static_cast<size_t>(count), character)));
}

void EDisplay::DrawCellText(int offset, const WinRect& textRect, const WinRect& clipRect, int colourKind, int alignment,
                            int decimals, int borders, const std::string& text) {
    QPainter* p = AcquireDC();
    SelectFont();
    const QPalette palette;
    QColor background = palette.color(QPalette::Base), foreground = palette.color(QPalette::Text);
    if (colourKind == kCellButton) {
        background = palette.color(QPalette::Button);
        foreground = palette.color(QPalette::ButtonText);
    } else if (colourKind == kCellHighlight) {
        background = palette.color(QPalette::Highlight);
        foreground = palette.color(QPalette::HighlightedText);
    } else if (colourKind != kCellNormal) {
        foreground = palette.color(QPalette::WindowText);
    }
    const QFontMetrics metrics(*font_);
    const QString q = plat::ToQt(text);
    const auto point = text.find('.');
    // Width of the text before the first point, or -1 when there is none, which CellTextLeft takes
    // as a reason to align right.
    const int pointOffset = point == std::string::npos ? -1 : metrics.horizontalAdvance(q.left(static_cast<int>(point)));
    const int left = CellTextLeft(alignment, decimals, textRect, metrics.horizontalAdvance(q), pointOffset,
                                  metrics.horizontalAdvance(QChar('0')));
    const QRect clip(clipRect.left, clipRect.top, clipRect.Width(), clipRect.Height());
    p->save();
    p->setClipRect(clip);
    // The background fills only the part of the text rectangle inside the clip, while the border
    // lines below follow the edges of the clip itself.
    p->fillRect(clip.intersected(QRect(textRect.left, textRect.top, textRect.Width(), textRect.Height())), background);
    p->setPen(foreground);
    p->drawText(left - offset, textRect.top + metrics.ascent(), q);
    p->setPen(palette.color(QPalette::Text));
    // Each bit draws one edge: 1 bottom, 2 left, 4 right, 8 top. A value of 9 gives lines above
    // and below.
    if (borders & 2) p->drawLine(clip.left(), clip.top(), clip.left(), clip.bottom());
    if (borders & 4) p->drawLine(clip.right(), clip.top(), clip.right(), clip.bottom());
    if (borders & 8) p->drawLine(clip.left(), clip.top(), clip.right(), clip.top());
    if (borders & 1) p->drawLine(clip.left(), clip.bottom(), clip.right(), clip.bottom());
    p->restore();
    ReleaseFont();
    ReturnDC();
}

void EDisplay::InvertFrame(WinRect& rect) {
    QPainter* p = AcquireDC();
    const QPalette palette;
    // Exclusive-or with this mix turns base colour into highlight and highlight into base, so
    // drawing the same frame a second time removes it.
    const QRgb mix = palette.color(QPalette::Base).rgb() ^ palette.color(QPalette::Highlight).rgb();
    p->save();
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const auto invert = [&](const WinRect& r) { p->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), QColor(mix)); };
    invert(rect);
    // The second fill, one pixel smaller on each side, restores the inside and leaves a frame one
    // pixel wide. The caller's rect keeps the smaller size: 10, 10, 50, 30 becomes 11, 11, 49, 29.
    rect = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    invert(rect);
    p->restore();
    ReturnDC();
}

void EDisplay::DrawFocusRects() {
    WinRect box;
    if (GetFocusBox(box)) InvertFrame(box);
    if (!GetAnchorBox(box)) return;
    QPainter* p = AcquireDC();
    p->save();
    p->setPen(QPen(QPalette().color(QPalette::Text), 1, Qt::DotLine));
    p->setBrush(Qt::NoBrush);
    // A pen of width 1 draws one pixel beyond the given size. For left 10 and width 40 the
    // vertical lines lie at 10 and 49, inside the box.
    p->drawRect(QRect(box.left, box.top, box.Width() - 1, box.Height() - 1));
    p->restore();
    ReturnDC();
}

WinRect EDisplay::ScrollPixels(const WinRect& rect, int dx, int dy) {
    plat::DocumentWindow* w = window;
    // With no window or no movement the whole rect comes back as uncovered, so InvalidateScrolled
    // with a zero shift repaints all of it.
    if (!w || (dx == 0 && dy == 0)) return rect;
    WinRect uncovered = rect;
    plat::GuiCall([&] { uncovered = w->ScrollPixels(rect, dx, dy); });
    return uncovered;
}

void EDisplay::InvalidateScrolled(const WinRect& rect, int dx, int dy) {
    const WinRect uncovered = ScrollPixels(rect, dx, dy);
    if (plat::DocumentWindow* w = window) plat::GuiCall([&] { w->Invalidate(&uncovered); });
}
