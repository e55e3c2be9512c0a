// The bottom layers of every window, list and table: the focus box, the drop feedback,
// the event zone (the rectangle of a window that receives events) and the display (the
// drawing surface of a zone). The classes combine by virtual inheritance, so a document
// holds one of each, shared by its window part, its scroll axes and its lists.
#pragma once
#include <cstdint>
#include <string>

#include "platform/gui/win.h"

class QFont;
class QPainter;
namespace plat {
class DocumentWindow;
}

using plat::WinRect;

// A zone rectangle: the corners of a window rectangle with the two coordinates of each
// exchanged, (top, left, bottom, right).
struct ZoneRect {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const ZoneRect&) const = default;
};

// Readiness bits of a zone.
inline constexpr int kReadyContents = 1;
inline constexpr int kReadyMetrics = 2;
inline constexpr int kReadyLaidOut = 4;
inline constexpr int kReadyAll = 7;

class EFocusBoxHandler {
public:
    virtual ~EFocusBoxHandler() = default;
    // The rectangle of the current item (window coordinates); false when none is visible.
    virtual bool GetFocusBox(WinRect&) { return false; }
    virtual bool GetPreviousFocusBox(WinRect&) { return false; }

    int shown = 0;
    int hasItem = 0;
    // 0 nothing happened, 1 shown afresh, 2 the current item moved, -1 to be hidden.
    int pending = 0;
    WinRect lastBox;
};

class EDropTargetHandler {
public:
    int dropShown = 0;
    WinRect dropRect;
};

class EEventZone : public virtual EFocusBoxHandler, public virtual EDropTargetHandler {
public:
    virtual void Redraw();
    virtual void CreateControls(std::int64_t) {}
    virtual void Resize(const ZoneRect&) {}
    virtual int HandleMouse(int, int, std::int64_t) { return 0; }
    virtual void HandleHScroll(int, std::int64_t) {}
    virtual void HandleVScroll(int, std::int64_t) {}
    virtual void SetFocus();
    virtual int HandleKey(int, int, int) { return 0; }
    virtual void Paint() {}
    virtual void UpdateMetrics() {}
    virtual ZoneRect WindowToZoneRect(const WinRect& r) const { return {r.top, r.left, r.bottom, r.right}; }
    virtual WinRect ZoneToWindowRect(const ZoneRect& r) const { return {r.left, r.top, r.right, r.bottom}; }
    // Repaints the focus box where it moved: after keys, mouse, scrolling, activation.
    void RefreshFocusBox(int force);
    // Marks a window rectangle for repainting (the whole window when null).
    virtual void InvalidateWindow(const WinRect* rect);
    bool Ready() const { return readiness == kReadyAll; }

    plat::DocumentWindow* ownerWindow = nullptr;
    plat::DocumentWindow* window = nullptr;
    int readiness = 0;
    // While collecting (non-null), the rectangles uncovered by scrolling go here instead
    // of being repainted at once.
    WinRect* updateRegion = nullptr;
    ZoneRect paintRect;
    int paintMode = 0;
    int holdCount = 0;
    int layoutPending = 0;

protected:
    void InvalidateWhenReady();
};

// Colours of cell text.
inline constexpr int kCellNormal = 0;
inline constexpr int kCellButton = 1;
inline constexpr int kCellHighlight = 2;

// Where a cell text starts: alignment 1 right, 2 centred, 5 on the decimal point (which
// lies decimals widths of "0" left of the right edge; right-aligned without a point),
// otherwise left. pointOffset is the text's width up to its decimal point, or -1.
int CellTextLeft(int alignment, int decimals, const WinRect& rect, int textWidth, int pointOffset, int zeroWidth);

class SpecificDisplay {
public:
    plat::DocumentWindow* window = nullptr;
    QPainter* dc = nullptr;
    QPainter* lentDC = nullptr;
    std::int64_t dcUseCount = 0;
    int fontSelectCount = 0;
};

struct FontMeasure {
    int characterWidth = 0;
    int lineHeight = 0;
    int unused = 0;
};

class EDisplay : public SpecificDisplay, public virtual EFocusBoxHandler, public virtual EDropTargetHandler {
public:
    virtual ~EDisplay();
    // Scrolls a window rectangle by (dx, dy) and repaints what was uncovered (all of it
    // when both are 0).
    virtual void InvalidateScrolled(const WinRect& rect, int dx, int dy);
    // Scrolls the pixels; returns the uncovered rectangle.
    virtual WinRect ScrollPixels(const WinRect& rect, int dx, int dy);

    // Borrowing the drawing context: during a paint the lent one, used by the outermost
    // borrowing only.
    QPainter* AcquireDC();
    void ReturnDC();
    // Selects the display font (only the outermost selection makes it); null when nested.
    const QFont* SelectFont();
    void ReleaseFont();
    FontMeasure MeasureFont();
    int TextWidth(int count, char character);
    void DrawCellText(int offset, const WinRect& textRect, const WinRect& clipRect, int colourKind, int alignment,
                      int decimals, int borders, const std::string& text);
    // Inverts a one-pixel frame; the rectangle is shrunk by one pixel on every side.
    void InvertFrame(WinRect& rect);
    // The rectangle of the anchor of a selection (window coordinates); false when none.
    virtual bool GetAnchorBox(WinRect&) { return false; }
    // During a paint: the current item's frame inverted, the anchor's dotted.
    void DrawFocusRects();

private:
    QFont* font_ = nullptr;
    QPainter* own_ = nullptr;
};

class EEventHandler : public virtual EEventZone, public virtual EDisplay {
public:
    virtual void Draw() {}
};
