/*
 * Turns scroll-bar codes, navigation keys and content sizes into a new top position and moves the
 * picture to match. SetExtent derives last and lastTop from page and step, so both must be set
 * before it runs. Requests go through the virtual ScrollTo: the view version clamps and rounds the
 * position, then ScrollBy shifts or repaints the pixels, stores top and refreshes the bar. The
 * focus layer adds a current item and picks a top that keeps it in view.
 */
#include "framework/scroll.h"

#include <algorithm>

#include "platform/gui/docwindow.h"
#include "platform/gui/guicall.h"

void EScrollObject::Init(std::int64_t lastTopPosition, std::int64_t firstPosition) {
    first = top = firstPosition;
    lastTop = lastTopPosition;
    UpdateScrollBar();
}

void EScrollObject::UpdateScrollBar() {
    plat::DocumentWindow* w = barWindow;
    if (!w) return;
    // A range that fits leaves the bar shown but disabled.
    const bool fits = !(first < lastTop);
    plat::GuiCall([&] { w->SetScrollInfo(barKind, first, last, page, top, fits); });
}

void EScrollObject::SetExtent(std::int64_t lastPosition) {
    // Counts whole steps, then leaves one page after the last top. With first 0, step 1 and page
    // 10, a lastPosition of 99 gives lastTop 90; a lastPosition of 4 gives -5, and a lastTop below
    // first means that everything fits.
    const std::int64_t a = step * ((lastPosition - first) / step + 1);
    last = first + a - 1;
    const std::int64_t b = PageBackSize(last + 1);
    lastTop = first + step * ((step + last - first - b) / step);
    UpdateScrollBar();
}

void EScrollObject::PageForward() {
    ScrollTo(top + PageForwardSize(top));
}

void EScrollObject::PageBack() {
    ScrollTo(top - PageBackSize(top));
}

bool EScrollObject::HandleScrollCode(int code, std::int64_t thumb) {
    const std::int64_t before = top;
    switch (code) {
        case plat::kScrollLineUp: ScrollTo(top - step); break;
        case plat::kScrollLineDown: ScrollTo(top + step); break;
        case plat::kScrollPageUp: PageBack(); break;
        case plat::kScrollPageDown: PageForward(); break;
        case plat::kScrollThumbPosition:
        case plat::kScrollThumbTrack: ScrollTo(static_cast<std::int32_t>(thumb)); break;
        case plat::kScrollTop: ScrollTo(first); break;
        case plat::kScrollBottom: ScrollTo(lastTop); break;
        default: break;
    }
    return top != before;
}

void EFocusObject::Init(std::int64_t lastTopPosition, std::int64_t firstPosition) {
    current = previous = firstPosition;
    EScrollObject::Init(lastTopPosition, firstPosition);
}

void EFocusObject::SetCurrent(std::int64_t index, int mode) {
    previous = current;
    // NavigateByKey relies on this clamp: Home passes first - 1 and End passes last + 1.
    current = index < first ? first : std::min(index, last);
    if (mode != 3) ScrollIntoView(mode);
    if (current != previous) pending = 2;
}

void EFocusObject::ScrollIntoView(int mode) {
    std::int64_t margin = mode == 0 ? 0 : 1;
    // Mode 2 keeps the current item on the row the previous one had. With top 10, page 10,
    // previous 19 and current 20 the margin is 9 and the new top 11, so Down at the bottom edge
    // scrolls by one line.
    if (mode == 2) {
        const std::int64_t row = previous - top;
        margin = (row >= 0 && row < PageForwardSize(top)) ? row : 1;
    }
    if (top <= current && current < top + PageForwardSize(top)) return;
    std::int64_t t = std::clamp(current - margin, first, std::max(first, lastTop));
    if (current >= t + PageForwardSize(t)) t = current;
    ScrollTo(t);
}

int EFocusObject::NavigateByKey(int key, bool enabled) {
    if (!enabled) return 0;
    switch (key) {
        case plat::kKeyUp: SetCurrent(current - 1, 2); return 1;
        case plat::kKeyDown: SetCurrent(current + 1, 2); return 1;
        case plat::kKeyPageUp: SetCurrent(current - PageBackSize(top), 2); return 1;
        case plat::kKeyPageDown: SetCurrent(current + PageForwardSize(top), 2); return 1;
        case plat::kKeyHome: SetCurrent(first - 1, 0); return 1;
        case plat::kKeyEnd: SetCurrent(last + 1, 1); return 1;
        case plat::kKeyLeft:
        case plat::kKeyRight: return 1;
        default: return 0;
    }
}

void EViewScroll::ScrollTo(std::int64_t position) {
    std::int64_t target = first;
    // When lastTop lies below first the content fits and the target stays first. Targets before
    // lastTop are rounded down to a whole step; lastTop itself is kept, so the end stays
    // reachable.
    if (first <= lastTop) {
        target = std::clamp(position, first, lastTop);
        if (target < lastTop) target = first + step * ((target - first) / step);
    }
    if (target == top) UpdateScrollBar();
    else ScrollBy(top, target);
}

void EViewScroll::ScrollBy(std::int64_t from, std::int64_t to) {
    // Negative when moving forward: from 10 to 13 with step 1 and 16 pixels per unit gives -48, so
    // the picture moves up. A shift of viewExtent or more leaves no pixels to reuse, and the whole
    // view is invalidated.
    const std::int64_t d = PixelDistance(to, from);
    if ((d > 0 && d < viewExtent) || (d < 0 && d > -viewExtent)) ScrollViewPixels(viewRect, static_cast<int>(d));
    else InvalidateView(0);
    // The bar is set from top, so top has to change before the refresh.
    SetTop(to);
    RefreshFocusBox(0);
    UpdateScrollBar();
}

void EViewScroll::InvalidateView(std::int64_t) {
    const WinRect r = ZoneToWindowRect(viewRect);
    InvalidateWindow(&r);
}

void EViewScroll::ScrollPixelsOf(const ZoneRect& rect, int dx, int dy) {
    const WinRect uncovered = ScrollPixels(ZoneToWindowRect(rect), dx, dy);
    if (updateRegion) {
        WinRect& u = *updateRegion;
        // An empty region is replaced, not merged: a union would stretch to its meaningless
        // corners.
        if (u.Width() <= 0 || u.Height() <= 0) {
            u = uncovered;
        } else {
            u = {std::min(u.left, uncovered.left), std::min(u.top, uncovered.top), std::max(u.right, uncovered.right),
                 std::max(u.bottom, uncovered.bottom)};
        }
    } else {
        InvalidateWindow(&uncovered);
    }
}

ZoneRect HViewScroll::RectFrom(int p) {
    ZoneRect r = viewRect;
    r.left += p;
    return r;
}

ZoneRect HViewScroll::RectTo(int p) {
    ZoneRect r = viewRect;
    r.right = r.left + p;
    return r;
}

ZoneRect VViewScroll::RectFrom(int p) {
    ZoneRect r = viewRect;
    r.top += p;
    return r;
}

ZoneRect VViewScroll::RectTo(int p) {
    ZoneRect r = viewRect;
    r.bottom = r.top + p;
    return r;
}
