// Scrolling axes. Every scrollable view scrolls along a horizontal and a vertical axis:
// the range of positions, the position shown first (top), step and page sizes, the current
// item, the pixel size of a position and the view rectangle, driving one scroll bar.
#pragma once
#include <cstdint>

#include "framework/zone.h"

class EScrollObject {
public:
    virtual ~EScrollObject() = default;
    virtual void Init(std::int64_t lastTopPosition, std::int64_t firstPosition);
    virtual std::int64_t PageBackSize(std::int64_t) { return page; }
    virtual std::int64_t PageForwardSize(std::int64_t) { return page; }
    virtual void SetTop(std::int64_t position) { top = position; }
    virtual void ScrollTo(std::int64_t position) { SetTop(position); }
    // A scroll-bar code; true when top changed.
    virtual bool HandleScrollCode(int code, std::int64_t thumb);

    void SetExtent(std::int64_t lastPosition);
    void PageForward();
    void PageBack();
    void UpdateScrollBar();

    std::int64_t first = 0;
    std::int64_t lastTop = 0;
    std::int64_t last = 0;
    std::int64_t top = 0;
    std::int64_t step = 1;
    std::int64_t page = 0;
    plat::DocumentWindow* barWindow = nullptr;
    int barKind = 0;
};

class EFocusObject : public EScrollObject, public virtual EFocusBoxHandler {
public:
    void Init(std::int64_t lastTopPosition, std::int64_t firstPosition) override;
    // Makes an item current (clamped to the range); modes 0-2 scroll it into view with
    // no, one or the previous item's margin; mode 3 does not scroll.
    virtual void SetCurrent(std::int64_t index, int mode);
    void ScrollIntoView(int mode);
    // Navigation keys; 1 when the key was consumed.
    int NavigateByKey(int key, bool enabled);

    std::int64_t current = 0;
    std::int64_t previous = 0;
};

class EViewScroll : public EFocusObject, public virtual EDisplay, public virtual EEventZone {
public:
    void ScrollTo(std::int64_t position) override;
    virtual void SetViewRect(const ZoneRect& rect) { viewRect = rect; }
    virtual void InvalidateView(std::int64_t from);
    virtual std::int64_t FirstVisible() { return top; }
    virtual ZoneRect RectFrom(int pixels) = 0;
    virtual ZoneRect RectTo(int pixels) = 0;
    virtual void ScrollViewPixels(const ZoneRect& rect, int pixels) = 0;
    virtual std::int64_t PositionsToPixels(std::int64_t n) { return n * pixelsPerUnit; }
    virtual std::int64_t StepsToPixels(std::int64_t n) { return (n / step) * pixelsPerUnit; }
    virtual std::int64_t PixelsToPositions(std::int64_t pixels) { return static_cast<std::int32_t>((pixels / pixelsPerUnit) * step); }
    virtual std::int64_t PixelDistance(std::int64_t a, std::int64_t b) { return StepsToPixels(b - a); }
    virtual std::int64_t PixelDistanceAlt(std::int64_t a, std::int64_t b) { return PixelDistance(a, b); }
    virtual void ScrollBy(std::int64_t from, std::int64_t to);

    ZoneRect viewRect;
    int pixelsPerUnit = 1;
    int viewExtent = 0;

protected:
    void ScrollPixelsOf(const ZoneRect& rect, int dx, int dy);
};

class HViewScroll : public EViewScroll {
public:
    ZoneRect RectFrom(int p) override;
    ZoneRect RectTo(int p) override;
    void ScrollViewPixels(const ZoneRect& rect, int p) override { ScrollPixelsOf(rect, p, 0); }
};

class VViewScroll : public EViewScroll {
public:
    ZoneRect RectFrom(int p) override;
    ZoneRect RectTo(int p) override;
    void ScrollViewPixels(const ZoneRect& rect, int p) override { ScrollPixelsOf(rect, 0, p); }
};
